/*
 * Shows HTML help pages in one reused window. A topic number becomes a page name through the id
 * table and goes on to Display, which the contents and index calls reach directly with fixed page
 * names. Display checks that help is present, makes the window when there is none and places it
 * from the options; CloseWindow writes the place back before it frees the window. THelpWindow's
 * constructor takes its search folder from GetHelpManager, so the manager in use must be installed
 * there before its window is made.
 */
#include "shell/HelpManager.h"

#include <algorithm>
#include <system_error>

#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/SoundIds.h"
#include "platform/base/Folders.h"
#include "platform/ui/HtmlViewer.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

namespace {

// Button n starts at 4 + n * 84, so the four stand at 4, 88, 172 and 256; a height of 24 with 4
// above and below fills the row of 32.
constexpr int ButtonRowHeight = 32, HelpButtonWidth = 80, HelpButtonHeight = 24, HelpMargin = 4;
constexpr int DefaultWidth = 640, DefaultHeight = 520;
// Kept in the options as hlpwnd_ShowCmd, so other values here would misread what is already
// stored.
constexpr int32_t ShowMaximized = 3, ShowNormal = 1;

// MakeHelpAvailable passes the position of "%s" straight to replace, so the text must contain it.
constexpr const char* MissingHelpText =
    "Cannot find the Help file\r\"%s\".\rYou might have to reinstall it.";

std::unique_ptr<THelpManager>& TheManager() {
    static std::unique_ptr<THelpManager> Manager;
    return Manager;
}

} // namespace

THelpWindow::THelpWindow(platform::TComponent* AOwner) : platform::TForm(AOwner) {
    SetCaption("Mervolin Help");
    SetBorderStyle(platform::bsSizeable);
    SetClientSize(DefaultWidth, DefaultHeight);
    auto MakeButton = [this](const char* Caption, int Index) {
        auto* B = new platform::TButton(this);
        B->SetParent(this);
        B->SetCaption(Caption);
        B->SetBounds(HelpMargin + Index * (HelpButtonWidth + HelpMargin), HelpMargin, HelpButtonWidth,
                     HelpButtonHeight);
        return B;
    };
    ContentsBtn = MakeButton("&Contents", 0);
    IndexBtn = MakeButton("&Index", 1);
    BackBtn = MakeButton("< &Back", 2);
    ForwardBtn = MakeButton("&Forward >", 3);
    Viewer = new platform::THtmlViewer(this);
    Viewer->SetParent(this);
    Viewer->SetSearchFolders({GetHelpManager().Folder().string()});
    ContentsBtn->OnClick = [this](platform::TObject*) { Viewer->OpenPage(HelpContentsPage); };
    IndexBtn->OnClick = [this](platform::TObject*) { Viewer->OpenPage(HelpIndexPage); };
    BackBtn->OnClick = [this](platform::TObject*) { Viewer->GoBack(); };
    ForwardBtn->OnClick = [this](platform::TObject*) { Viewer->GoForward(); };
    Viewer->OnPageChange = [this](platform::TObject*) { PageChanged(); };
    // Web addresses open in the browser, never in the help window.
    Viewer->OnExternalLink = [](const std::string& Address) { OpenURLOrFile(Address); };
    OnResize = [this](platform::TObject*) { Arrange(); };
    // The first layout and button states are set by hand, once the viewer and buttons they touch
    // exist.
    Arrange();
    PageChanged();
}

void THelpWindow::Arrange() {
    // A client area lower than the button row gives height 0: 20 - 32 would be -12.
    Viewer->SetBounds(0, ButtonRowHeight, ClientWidth(),
                      std::max(0, ClientHeight() - ButtonRowHeight));
}

void THelpWindow::PageChanged() {
    BackBtn->SetEnabled(Viewer->CanGoBack());
    ForwardBtn->SetEnabled(Viewer->CanGoForward());
    const std::string Title = Viewer->Title();
    SetCaption(Title.empty() ? "Mervolin Help" : "Mervolin Help - " + Title);
}

void THelpManager::TFormDeleter::operator()(platform::TForm* F) const {
    delete F;
}

std::filesystem::path ProgramHelpFolder() {
    return platform::ProgramDataFolder() / "help";
}

THelpManager::THelpManager()
    : THelpManager(GetResourceData(rnHelpIndex, rtHelpIndex), ProgramHelpFolder()) {}

// The table is held as a span, not a copy, so it must outlive the manager.
THelpManager::THelpManager(std::span<const uint8_t> IndexTable, std::filesystem::path Folder)
    : FIndex(IndexTable), FFolder(std::move(Folder)) {}

THelpManager::~THelpManager() = default;

std::string THelpManager::TopicPage(int32_t Topic) const {
    return LookupIdTableText(FIndex, Topic);
}

// The contents page stands for the whole help: without it no page is opened. With the error_code
// overload a failed file check counts as missing instead of throwing.
bool THelpManager::MakeHelpAvailable() {
    std::error_code Ec;
    if (std::filesystem::is_regular_file(FFolder / HelpContentsPage, Ec)) return true;
    std::string Text = MissingHelpText;
    Text.replace(Text.find("%s"), 2, FFolder.string());
    ShowMsgDlg(Text, mtWarning, mbOKOnly);
    return false;
}

bool THelpManager::Display(const std::string& Page) {
    if (!MakeHelpAvailable()) return false;
    // A window that exists but is hidden counts as opened anew and is placed again; a visible one
    // stays where the user has it.
    const bool Existed = FWindow && FWindow->Visible();
    if (!FWindow) FWindow.reset(platform::TForm::Create<THelpWindow>(nullptr));
    // A page that cannot be opened falls back to the contents page, and Display still reports
    // success.
    if (!FWindow->Viewer->OpenPage(Page)) FWindow->Viewer->OpenPage(HelpContentsPage);
    if (!Existed) {
        // A window opened anew takes the place the user gave it last time.
        const auto& O = Options.Internal;
        // An empty or reversed rectangle means no stored place. Corners (100, 50) and (740, 570)
        // give a window of 640 by 520.
        const bool Placed = O.hlpwnd_x2 > O.hlpwnd_x1 && O.hlpwnd_y2 > O.hlpwnd_y1;
        if (Placed)
            FWindow->SetBounds(O.hlpwnd_x1, O.hlpwnd_y1, O.hlpwnd_x2 - O.hlpwnd_x1,
                               O.hlpwnd_y2 - O.hlpwnd_y1);
        else
            FWindow->SetPosition(platform::poScreenCenter);
        FWindow->Show();
        if (Placed && O.hlpwnd_ShowCmd == ShowMaximized)
            FWindow->SetWindowState(platform::wsMaximized);
    }
    FWindow->BringToFront();
    return true;
}

bool THelpManager::ShowTopic(int32_t Topic) {
    const std::string Page = TopicPage(Topic);
    if (Page.empty()) return false;
    if (!Display(Page)) return false;
    PlayEvent(seHelpShown);
    return true;
}

bool THelpManager::ShowContents() {
    if (!Display(HelpContentsPage)) return false;
    PlayEvent(seHelpShown);
    return true;
}

bool THelpManager::ShowIndex() {
    if (!Display(HelpIndexPage)) return false;
    PlayEvent(seHelpShown);
    return true;
}

void THelpManager::SaveHelpWindowPlacement() {
    if (!FWindow || !FWindow->Visible()) return;
    auto& O = Options.Internal;
    O.hlpwnd_ShowCmd = FWindow->WindowState() == platform::wsMaximized ? ShowMaximized : ShowNormal;
    // A maximised window stores only its state, so the last normal rectangle stays in the options
    // for the next opening.
    if (O.hlpwnd_ShowCmd == ShowMaximized) return;
    O.hlpwnd_x1 = FWindow->Left();
    O.hlpwnd_y1 = FWindow->Top();
    O.hlpwnd_x2 = FWindow->Left() + FWindow->Width();
    O.hlpwnd_y2 = FWindow->Top() + FWindow->Height();
}

void THelpManager::CloseWindow() {
    // Must come before the reset, because the place is read from the live window.
    SaveHelpWindowPlacement();
    FWindow.reset();
}

THelpManager& GetHelpManager() {
    auto& M = TheManager();
    if (!M) M = std::make_unique<THelpManager>();
    return *M;
}

THelpManager* ExistingHelpManager() {
    return TheManager().get();
}

void FreeHelpManager() {
    // The manager's destructor does not save the window's place, so the window is closed
    // explicitly first.
    if (auto& M = TheManager()) M->CloseWindow();
    TheManager().reset();
}

std::unique_ptr<THelpManager> ReplaceHelpManager(std::unique_ptr<THelpManager> Manager) {
    // The caller receives the former manager and owns it; after passing null, the next
    // GetHelpManager makes a default one.
    std::swap(TheManager(), Manager);
    return Manager;
}

} // namespace mv
