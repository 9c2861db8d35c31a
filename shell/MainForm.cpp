#include "shell/MainForm.h"
#include "shell/UpdateCheck.h"

#include <algorithm>
#include <filesystem>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "docwindow/FindReplaceForm.h"
#include "files/DocFiles.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/Files.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SysFuncs.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"
#include "platform/system/InstanceChannel.h"
#include "platform/system/Keyboard.h"
#include "platform/system/Shell.h"
#include "platform/system/Signals.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MdiClient.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SocketWatch.h"
#include "shell/CommandLine.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/Emergency.h"
#include "shell/FileAssoc.h"
#include "shell/FileDialogs.h"
#include "shell/FloatingToolbar.h"
#include "shell/HotKeys.h"
#include "shell/IdleProcessing.h"
#include "shell/ListPreviews.h"
#include "shell/MainMenu.h"
#include "shell/MainTimers.h"
#include "shell/SoundManager.h"
#include "shell/StatusBar.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

std::string BaseCaption;
int32_t MonitorLeft = 0, MonitorTop = 0;

namespace {

TMainForm* GMainForm = nullptr;

// Heights and widths of the regions before the units that fill them exist.
constexpr int32_t ToolbarAreaHeight = 28;
constexpr int32_t StatusBarHeight = 22;
// The window's initial client size.
constexpr int32_t InitialClientWidth = 592, InitialClientHeight = 434;

uint8_t HotKeyShift(platform::TShiftState Shift) {
    uint8_t S = 0;
    if (Shift.Contains(platform::ssShift)) S |= kcShift;
    if (Shift.Contains(platform::ssAlt)) S |= kcAlt;
    if (Shift.Contains(platform::ssCtrl)) S |= kcCtrl;
    return S;
}

TDocForm* FormOfDoc(TDoc& Doc) {
    return DocFormOf(Doc);
}

TDoc* DocOfForm(platform::TForm* Form) {
    auto* F = dynamic_cast<TDocForm*>(Form);
    return F ? &F->Doc() : nullptr;
}

} // namespace

// The main window's answers to other instances: the rules common to every request are the
// receiver's, the state and the actions the main window's.
class TMainForm::TAnswers : public TInstanceReceiver {
public:
    explicit TAnswers(TMainForm& AMain) : Main(AMain) {}
    TMainForm& Main;

protected:
    bool Terminating() override { return Main.IsTerminating(); }
    bool EmergencyInProgress() override { return Main.EmergencyInProgress(); }
    bool MainWindowEnabled() override { return Main.Enabled(); }
    int32_t OpenDocCount() override { return int32_t(GetDocDispatcher().Docs.size()); }
    int32_t MaxOpenDocs() override { return mv::MaxOpenDocs; }
    bool ActiveDocInMouseOperation() override {
        // A document window that holds the mouse (a drag or a selection under way).
        TDoc* D = GetActiveDoc();
        TDocForm* F = D ? FormOfDoc(*D) : nullptr;
        return F && F->HasCapture();
    }
    bool OnlyDocIsNewUntitled() override {
        auto& Docs = GetDocDispatcher().Docs;
        return Docs.size() == 1 && Docs[0]->Flag(dfNewDocument) && !Docs[0]->Modified;
    }
    bool InTray() override { return Main.Tray.InTray; }
    bool Minimized() override { return Main.Minimized(); }
    bool NewDocAtStartUp() override { return Options.General.NewDocAtStartUp; }
    bool AdviseAtStartUp() override { return Options.Internal.AdviseAtStartUp; }
    std::string OwnEndpoint() override { return Main.InstanceEndpoint(); }
    void RestoreFromTray() override { Main.RestoreFromTray(); }
    void RestoreApplication() override { Main.RestoreApplication(); }
    void BringToFront() override { Main.BringToFront(); }
    void ExecuteCommand(int32_t Command) override { Main.ExecuteCommand(Command); }
    void RequestTipOfTheDay() override { Main.RequestTipOfTheDay(); }
    int32_t OpenFile(const std::string& Path) override {
        return GetDocDispatcher().OpenFile(Path) ? 1 : 0;
    }
    void MinimizeApplication() override { Main.MinimizeApplication(); }
    void MinimizeToTray() override { Main.MinimizeToTray(); }
    void Quit() override { Main.PostQuit(); }
    bool ModalWindowShown() override {
        return platform::Application && platform::Application->ModalWindowShown();
    }
};

// Files dragged from the desktop onto the document area open as documents.
class TMainForm::TFileDrop : public platform::TDropTarget {
public:
    explicit TFileDrop(TMainForm& AMain) : Main(AMain) {}
    TMainForm& Main;
    bool Accepting = false;

    uint32_t DragEnter(const platform::TDataObject& Data, uint32_t, TPoint, uint32_t) override {
        Accepting = Options.Edit.DragDrop && !Data.FilePaths().empty();
        return Accepting ? platform::deCopy : platform::deNone;
    }
    uint32_t DragOver(uint32_t, TPoint, uint32_t) override {
        return Accepting ? platform::deCopy : platform::deNone;
    }
    void DragLeave() override { Accepting = false; }
    uint32_t Drop(const platform::TDataObject& Data, uint32_t, TPoint, uint32_t) override {
        Accepting = false;
        const std::vector<std::string> Files = Data.FilePaths();
        if (!Options.Edit.DragDrop || Files.empty()) return platform::deNone;
        Main.DropFiles(Files);
        return platform::deCopy;
    }
};

// What the status bar shows of the active document and of the main window's modes.
class TMainForm::TStatusHost : public TStatusBarHost {
public:
    explicit TStatusHost(TMainForm& AMain) : Main(AMain) {}
    TMainForm& Main;

    bool GetActiveDocInfo(TStatusDocInfo& Info) override {
        TDoc* Doc = GetActiveDoc();
        if (!Doc) return false;
        FillStatusDocInfo(*Doc, Info);
        // The counts are the idle pass's, summed a slice at a time between keystrokes.
        const TCountTotals Totals = Main.Idle().CountTotals(*Doc);
        Info.Words = Totals.Words;
        Info.CharsWithSpaces = Totals.CharsWithSpaces;
        Info.CharsNoSpaces = Totals.CharsWithoutSpaces;
        Info.DididoVori = IsStandingDididoVoriDoc(*Doc);
        return true;
    }
    bool StatusBarWanted() override {
        return Options.View.Flags.StatusBar &&
               (!Main.FullScreen || (Options.View.FS_GUI & fsgStatusBar) != 0);
    }
    bool InsertMode() override { return Main.InsertMode; }
    void ShowSpellingMenuAtCaret() override { MainServices().Upkeep->ShowSpellingMenuAtCaret(); }
    void ShowBookmarkBrowser(TPoint ScreenPos) override {
        TDoc* Doc = GetActiveDoc();
        if (!Doc || !StringBrowserShow()) return;
        std::vector<std::string> Names = SortedBookmarkNames(*Doc);
        if (Names.empty()) return;
        // The names are in the program's code page; the browser shows UTF-8.
        for (std::string& N : Names)
            N = platform::WideToUtf8(platform::TStrings::ToWide(N));
        StringBrowserShow()(Names, ScreenPos,
                            [](int Index) { GetCommandManager().GoToBookmarkByIndex(Index); });
    }
    // The status bar's menus: its own, the spellcheck panel's and the writing-data panels'.
    // The language panel has no menu here: the language button's drop-down lists the
    // languages.
    void ShowPopup(TStatusPopup Popup, TPoint ScreenPos) override {
        const char* Name = Popup == TStatusPopup::General       ? "STATBAR"
                           : Popup == TStatusPopup::Spellcheck  ? "STATBAR_SPLCHCK"
                           : Popup == TStatusPopup::WritingData ? "STATBAR_WRITINGDATA"
                                                                : nullptr;
        if (!Name) return;
        platform::TPopupMenu* Menu =
            GetResourcePopupMenu(Main, Name, Popup != TStatusPopup::General);
        if (Menu && Menu->Items()->Count() > 0) Menu->Popup(ScreenPos.X, ScreenPos.Y);
    }
};

TMainForm* GetMainForm() {
    return GMainForm;
}

namespace {
struct TMainFormImage {
    platform::TBitmapPixels Pixels;
    TPoint Origin{};
};
std::unique_ptr<TMainFormImage> GMainFormImage;
} // namespace

void CaptureMainFormImage() {
    GMainFormImage.reset();
    TMainForm* M = GetMainForm();
    if (!M || !M->Visible()) return;
    auto Image = std::make_unique<TMainFormImage>();
    const platform::TBitmapPixels Grabbed = platform::GrabPixels(M, true);
    const int W = M->ClientWidth(), H = M->ClientHeight();
    if (Grabbed.Empty() || W <= 0 || H <= 0) return;
    // On a scaled desktop the picture has device pixels: it is brought to the window's
    // logical pixels, which the document windows paint in.
    Image->Pixels.Width = W;
    Image->Pixels.Height = H;
    Image->Pixels.Pixels.resize(size_t(W) * size_t(H));
    for (int Y = 0; Y < H; ++Y) {
        const int SY = std::min(Grabbed.Height - 1, int(int64_t(Y) * Grabbed.Height / H));
        for (int X = 0; X < W; ++X) {
            const int SX = std::min(Grabbed.Width - 1, int(int64_t(X) * Grabbed.Width / W));
            Image->Pixels.Pixels[size_t(Y) * size_t(W) + size_t(X)] =
                Grabbed.Pixels[size_t(SY) * size_t(Grabbed.Width) + size_t(SX)];
        }
    }
    Image->Origin = M->ClientOrigin();
    GMainFormImage = std::move(Image);
}

void FreeMainFormImage() {
    GMainFormImage.reset();
}

const platform::TBitmapPixels* MainFormImage(TPoint& ScreenOrigin) {
    if (!GMainFormImage) return nullptr;
    ScreenOrigin = GMainFormImage->Origin;
    return &GMainFormImage->Pixels;
}

TMainForm::TMainForm(platform::TComponent* AOwner)
    : TCommandForm(AOwner), FAnswers(std::make_unique<TAnswers>(*this)),
      FFileDrop(std::make_unique<TFileDrop>(*this)),
      FStatusHost(std::make_unique<TStatusHost>(*this)), FIdle(std::make_unique<TIdleProcessing>()),
      FTimers(std::make_unique<TMainTimers>()) {
    GMainForm = this;
    if (platform::Application) SetCaption(platform::Application->Title());
    SetClientSize(InitialClientWidth, InitialClientHeight);

    // The regions in the order they are aligned: top ones first, the document area last.
    ToolbarArea = new platform::TPanel(this);
    ToolbarArea->SetParent(this);
    ToolbarArea->SetBevelOuter(platform::bvNone);
    ToolbarArea->SetHeight(ToolbarAreaHeight);
    ToolbarArea->SetAlign(platform::alTop);

    CreateDocBar();

    StatusBar = new TMainStatusBar(this);
    StatusBar->SetHost(FStatusHost.get());
    StatusBar->SetParent(this);
    StatusBar->SetHeight(StatusBarHeight);
    StatusBar->SetAlign(platform::alBottom);

    ControlBoard = new platform::TPanel(this);
    ControlBoard->SetParent(this);
    ControlBoard->SetBevelOuter(platform::bvNone);
    ControlBoard->SetWidth(Options.View.ControlBoardWidth);
    ControlBoard->SetAlign(platform::alLeft);

    MdiClient = new platform::TMdiClient(this);
    MdiClient->SetParent(this);
    MdiClient->SetAlign(platform::alClient);
    MdiClient->OnActiveChildChange = [this](platform::TForm* Child) { ActiveChildChanged(Child); };

    ArrangeRegions();
    UpdateDropTarget();

    OnCloseQuery = [this](platform::TObject*, bool& CanClose) { CanClose = FormCloseQuery(); };
    // The instance channel finds the most recently active instance first.
    OnActivate = [this](platform::TObject*) {
        if (FServer) FServer->MarkActive();
    };

    // The timers run from now on, idle until start-up is over.
    FTimers->Start(this);
}

bool TMainForm::EmergencyInProgress() {
    return mv::EmergencyInProgress();
}

TMainForm::~TMainForm() {
    FTimers->Stop();
    Tray.RemoveTrayIcon();
    GetFloatingToolbars().Clear();
    GetListPreviews().Clear();
    // The toolbar rows go with the area they stand on.
    if (ToolbarManagerExists()) GetToolbarManager().SetToolbarArea(nullptr);
    // The idle pass never runs on a window half gone (a no-op once the install went).
    FIdle->InstallIdleHandler(false);
    // The status bar is freed with the form's components, after the host is gone.
    StatusBar->SetHost(nullptr);
    // The document area outlives this part of the form: it must not call back.
    MdiClient->OnActiveChildChange = nullptr;
    StopInstanceServer();
    StopWatchingSessionEnd();
    platform::RevokeDropTarget(MdiClient);
    if (GMainForm == this) GMainForm = nullptr;
}

TMainFormInstall::TMainFormInstall(TMainForm& Main) : FMain(Main) {
    if (platform::Application) {
        platform::Application->OnActivate = [&Main](platform::TObject*) {
            Main.ApplicationActivated(true);
        };
        platform::Application->OnDeactivate = [&Main](platform::TObject*) {
            Main.ApplicationActivated(false);
        };
        // The desktop's session manager asks before a log-out or shutdown; without its leave
        // to ask, the documents leave safe copies as at a termination signal.
        platform::Application->OnQueryEndSession = [&Main](bool MayAsk) {
            if (MayAsk) return Main.QueryEndSession();
            Main.EndSessionWithoutQuestions();
            return true;
        };
        platform::Application->OnSystemColorsChange = [&Main](platform::TObject*) {
            Main.SystemColorsChanged();
        };
        // Installed or removed fonts: the font manager reads them anew, and the documents are
        // laid out with them.
        platform::Application->OnFontChange = [](platform::TObject*) {
            if (FontManager) FontManager->RefreshFonts();
        };
    }
    // Keys of controls marked for the hot keys (the control board's pages) reach the
    // hot-key manager.
    platform::SetControlKeyHandler([&Main](platform::TWinControl* C, platform::TControlKeyKind Kind,
                                           uint16_t Key, platform::TShiftState Shift) {
        return Main.RoutedControlKey(C, int(Kind), Key, Shift);
    });
    // Program-wide hot keys arrive at the main window.
    platform::SetHotKeyHandler([&Main](int32_t Id) { Main.HotKeyPressed(Id); });
    // Mouse captures and drags make Escape a program-wide hot key, so that it ends them
    // wherever the keyboard is.
    platform::SetEscHotKeyHooks([] { GetHotKeyManager().RegisterEscHotKey(); },
                                [] { GetHotKeyManager().UnregisterEscHotKey(); });
    platform::SetClipboardChangeHandler([&Main] { Main.ClipboardContentChanged(); });
    // A switch of the desktop's keyboard layout: every open document reads it again before
    // the next character typed.
    platform::SetKeyboardLayoutChangeHandler([] {
        for (const auto& Doc : GetDocDispatcher().Docs)
            if (TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr) Form->MarkKeyboardLayoutChanged();
    });
    // The roles the main window does not serve keep what the start-up root installed.
    TMainServices Roles = RolesOf(Main);
    const TMainServices& Installed = MainServices();
    std::apply(
        [&](auto... Slot) { ((Roles.*Slot = Roles.*Slot ? Roles.*Slot : Installed.*Slot), ...); },
        MainServiceSlots);
    SetMainServices(Roles);
    // The idle pass carries out the requests (and shows queued message boxes).
    Main.Idle().InstallIdleHandler();
    // Exceptions that escape a handler reach the unexpected-error handler.
    InstallExceptionHandler();
}

TMainFormInstall::~TMainFormInstall() {
    FMain.Idle().InstallIdleHandler(false);
    if (platform::Application) {
        platform::Application->OnActivate = nullptr;
        platform::Application->OnDeactivate = nullptr;
        platform::Application->OnQueryEndSession = nullptr;
        platform::Application->OnSystemColorsChange = nullptr;
        platform::Application->OnFontChange = nullptr;
    }
    platform::SetControlKeyHandler({});
    platform::SetHotKeyHandler(nullptr);
    platform::SetEscHotKeyHooks(nullptr, nullptr);
    platform::SetClipboardChangeHandler({});
    platform::SetKeyboardLayoutChangeHandler({});
    // Roles another owner installed meanwhile stay.
    if (MainServices().Refresh == static_cast<TInterfaceRefresh*>(&FMain)) {
        // Only the main window's own roles go; those of other owners stay.
        TMainServices Roles = MainServices();
        const TMainServices Own = RolesOf(FMain);
        std::apply([&](auto... Slot) { ((Roles.*Slot = Own.*Slot ? nullptr : Roles.*Slot), ...); },
                   MainServiceSlots);
        SetMainServices(Roles);
    }
}

void TMainForm::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TCommandForm::Notification(AComponent, Operation);
    if (Operation == platform::opRemove && AComponent == FHiddenMenu) FHiddenMenu = nullptr;
}

// ---- Regions ---------------------------------------------------------------------------------

void TMainForm::FormatBrushFormatChanged() {
    GetCommandManager().FormatBrushFormatChanged();
}

namespace {
std::function<void(platform::TPanel&, bool)>& ControlBoardUpdater() {
    static std::function<void(platform::TPanel&, bool)> Updater;
    return Updater;
}
} // namespace

void SetControlBoardUpdater(std::function<void(platform::TPanel& Place, bool Wanted)> Updater) {
    ControlBoardUpdater() = std::move(Updater);
}

void TMainForm::UpdateControlBoard() {
    const bool Wanted =
        Options.View.ControlBoard && (!FullScreen || (Options.View.FS_GUI & fsgControlBoard));
    if (ControlBoardUpdater()) ControlBoardUpdater()(*ControlBoard, Wanted);
}

// The toolbar manager's rows stand on the toolbar area, which is as high as they are; they are
// built again when the window's width or the set of shown toolbars changed (not under an open
// drop-down).
void TMainForm::UpdateToolbars() {
    TToolbarManager& M = GetToolbarManager();
    M.SetToolbarArea(ToolbarArea);
    M.RefreshToolbars();
    GetFloatingToolbars().Update(GetDocDispatcher().HasFlag(ddfSideBySide), Tray.InTray);
    const int Height = M.ToolbarsHeight();
    if (ToolbarArea->Height() != Height) {
        ToolbarArea->SetHeight(Height);
        AlignControls();
    }
}

void TMainForm::ArrangeRegions() {
    const uint8_t Keep = Options.View.FS_GUI;
    auto Shown = [&](bool ByOption, uint8_t Bit) {
        return ByOption && (!FullScreen || (Keep & Bit));
    };
    // The toolbars are always there until the toolbar manager says which are shown.
    ToolbarArea->SetVisible(Shown(true, fsgToolbars));
    PlaceDocBar(Shown(Options.View.DocBar, fsgDocBar));
    // The status bar follows the view settings the active document uses now (the print
    // preview's own while it is in preview).
    const TDoc* Active = GetActiveDoc();
    const TViewFlags& Flags =
        Active && DocLayout(*Active).PrintPreview ? Options.Preview.Flags : Options.View.Flags;
    StatusBar->SetVisible(Shown(Flags.StatusBar, fsgStatusBar));
    ControlBoard->SetVisible(Shown(Options.View.ControlBoard, fsgControlBoard));
    AlignControls();
}

bool TMainForm::DocBarVisible() {
    return DocBar && DocBar->Visible();
}

TPoint TMainForm::GetDocumentArea() {
    // The document area is what the regions leave of the client area.
    ArrangeRegions();
    return TPoint{MdiClient->Width(), MdiClient->Height()};
}

// ---- Placement -----------------------------------------------------------------------------

void TMainForm::TrackPlacement() {
    if (FPlacing) return;
    // A window the desktop shows over the whole screen (its own full-screen key) has no
    // restored place to remember either.
    if (WindowState() == platform::wsNormal && !FullScreen && !CoversScreen())
        FRestoredRect = TRect{Left(), Top(), Left() + Width(), Top() + Height()};
    UpdateMonitorOrigin();
}

void TMainForm::Moved() {
    TCommandForm::Moved();
    // The restored place and the monitor origin follow every move, as they follow a resize.
    TrackPlacement();
}

void TMainForm::Resize() {
    // The window is never made smaller than the smallest size.
    if (!FPlacing && (Width() < MainWindowMinSize || Height() < MainWindowMinSize) &&
        WindowState() == platform::wsNormal) {
        FPlacing = true;
        SetBounds(Left(), Top(), std::max(Width(), MainWindowMinSize),
                  std::max(Height(), MainWindowMinSize));
        FPlacing = false;
    }
    TCommandForm::Resize();
    // The shared off-screen bitmaps serve paints of windows up to the frame's size. They grow
    // when a paint needs them to: filling a frame-sized bitmap ahead costs the start far more
    // than the few line-sized growths of the first paints.
    for (TServiceBitmap* B : {ServiceBitmap, ServiceBitmap2})
        if (B) B->RaiseMaxSize(Width(), Height());
    TrackPlacement();
    if (!FStartupPending && !FPlacing) UpdateUI();
}

void TMainForm::RestorePlacement() {
    const TMainWndOptions& W = Options.Internal.MainWnd;
    FPlacing = true;
    SetWindowState(platform::wsNormal);
    const int32_t CX = std::max(W.cx, MainWindowMinSize), CY = std::max(W.cy, MainWindowMinSize);
    SetBounds(W.x, W.y, CX, CY);
    FRestoredRect = TRect{W.x, W.y, W.x + CX, W.y + CY};
    // A stored minimised state opens normal.
    SetWindowState(W.State == 2 ? platform::wsMaximized : platform::wsNormal);
    FPlacing = false;
    UpdateMonitorOrigin();
    // The options are in place now: safe copies follow their interval.
    FTimers->UpdateSafeCopyTimer();
}

void TMainForm::SavePlacement() {
    SavePlacementTo(Options.Internal.MainWnd);
}

void TMainForm::SavePlacementTo(TMainWndOptions& W) {
    // Full-screen mode is no state of its own: the window is stored as it was before.
    switch (FullScreen ? platform::wsMaximized : WindowState()) {
    case platform::wsMaximized:
        W.State = 2;
        break;
    case platform::wsMinimized:
        W.State = 1;
        break;
    default:
        W.State = 0;
        break;
    }
    if (FRestoredRect.Width() > 0 && FRestoredRect.Height() > 0) {
        W.x = FRestoredRect.Left;
        W.y = FRestoredRect.Top;
        W.cx = FRestoredRect.Width();
        W.cy = FRestoredRect.Height();
    }
}

void TMainForm::UpdateMonitorOrigin() {
    const int32_t SW = platform::Screen ? platform::Screen->Width() : 0;
    const int32_t SH = platform::Screen ? platform::Screen->Height() : 0;
    if (SW <= 0 || SH <= 0) return;
    auto Floor = [](int32_t V, int32_t Step) {
        // Rounded down, also for positions left of or above the primary screen.
        return (V >= 0 ? V / Step : -((-V + Step - 1) / Step)) * Step;
    };
    MonitorLeft = Floor(Left() + Width() / 2, SW);
    MonitorTop = Floor(Top() + Height() / 2, SH);
}

// ---- Full-screen mode ----------------------------------------------------------------------

void TMainForm::SetFullScreenMode(bool On) {
    if (On == FullScreen) return;
    if (On && WindowState() == platform::wsNormal) TrackPlacement();
    FullScreen = On;
    FullScreenRecompute = On;
    FPlacing = true;
    // The menu bar stays only when the option keeps it.
    if (On && Menu() && !(Options.View.FS_GUI & fsgMenu)) {
        FHiddenMenu = Menu();
        FreeNotification(FHiddenMenu);
        SetMenu(nullptr);
    } else if (!On && FHiddenMenu) {
        RemoveFreeNotification(FHiddenMenu);
        SetMenu(FHiddenMenu);
        FHiddenMenu = nullptr;
    }
    if (On)
        ShowFullScreenWindow();
    else
        SetWindowState(Options.Internal.MainWnd.State == 2 ? platform::wsMaximized
                                                           : platform::wsNormal);
    FPlacing = false;
    ArrangeRegions();
    FullScreenRecompute = false;
    // The document windows show their rulers and scroll bars as the mode keeps them.
    GetDocDispatcher().RefreshAllDocWindows();
    RequestUpdateUI();
}

// ---- Caption ---------------------------------------------------------------------------------

std::string TMainForm::MainCaptionText() {
    std::string Text = BaseCaption;
    if (const TDocProject* Project = CurrentDocProject()) {
        const std::string Name = std::filesystem::path(Project->FileName).stem().string();
        Text += " - [Project \"" + Name + "\"]";
    } else if (TDoc* D = ActiveChildDoc(); D && ActiveDocWindowMaximized()) {
        // A maximised document window has no title bar of its own: the frame names it.
        Text += " - [" + DocCaptionText(*D) + "]";
    }
    return Text;
}

void TMainForm::UpdateMainCaption() {
    SetCaption(MainCaptionText());
}

std::string TMainForm::DocCaptionText(TDoc& Doc) {
    std::string Name = Doc.FileName;
    if (Name.empty()) Doc.MakeNewDocName(Name);
    std::string Text;
    MinimizePathText(
        Name, [](std::string_view S) { return int32_t(S.size()); }, 0, Text,
        Options.General.FullPaths);
    if (Text.empty()) Text = Name;
    const TDocFiles& F = DocFiles(Doc);
    if (F.ReadFromCopy)
        Text += " (copy)";
    else if (F.ReadOnly)
        Text += " (read-only)";
    else if (F.RestoredSafeCopy)
        Text += " (restored)";
    return Text;
}

void TMainForm::UpdateDocCaptions() {
    for (auto& D : GetDocDispatcher().Docs)
        if (TDocForm* F = FormOfDoc(*D)) F->SetCaption(DocCaptionText(*D));
    GetCommandManager().SetStateFlag(
        TCommandStateFlags::RecentDocsStale | TCommandStateFlags::FavoritesStale, true);
    // A renamed document's button shows its new name.
    RequestDocBarRebuild();
    UpdateMainCaption();
    RequestUpdateUI();
}

// ---- Progress, document bar and requests -----------------------------------------------------

// Progress and status texts are the status bar's.
void TMainForm::BeginProgress(int32_t Total, const std::string& Message) {
    StatusBar->BeginProgress(Total, Message);
}

void TMainForm::SetProgress(int32_t Done) {
    StatusBar->SetProgress(Done);
}

void TMainForm::EndProgress() {
    StatusBar->EndProgress(true);
}

void TMainForm::SetStatusMode(int Mode) {
    StatusBar->SetStatusMode(uint8_t(Mode));
}

std::string TMainForm::GetStatusText() {
    return StatusBar->GetStatusText();
}

void TMainForm::SetStatusText(const std::string& Text) {
    StatusBar->SetStatusText(Text);
}

void TMainForm::RepaintStatusBar() {
    StatusBar->Repaint();
}

void TMainForm::ResetStatusNesting() {
    StatusBar->ResetStatusNesting();
}

int32_t TMainForm::MainWindowState() {
    switch (WindowState()) {
    case platform::wsMinimized:
        return MainWindowMinimized;
    case platform::wsMaximized:
        return MainWindowMaximized;
    default:
        return MainWindowNormal;
    }
}

void TMainForm::SetMainWindowState(int32_t State) {
    SetWindowState(State == MainWindowMinimized   ? platform::wsMinimized
                   : State == MainWindowMaximized ? platform::wsMaximized
                                                  : platform::wsNormal);
}

bool TMainForm::ApplicationActive() {
    return platform::Application && platform::Application->Active();
}

void TMainForm::SaveStatusBarState() {
    StatusBar->SaveStatusBarState();
}

void TMainForm::RestoreStatusBarState() {
    StatusBar->RestoreStatusBarState();
}

void TMainForm::SaveProgressState() {
    StatusBar->SaveProgressState();
}

void TMainForm::RestoreProgressState() {
    StatusBar->RestoreProgressState();
}

bool TMainForm::ProgressShown() {
    return StatusBar->ProgressShown();
}

void TMainForm::ClearProgressShown() {
    StatusBar->ClearProgressShown();
}

void TMainForm::UpdateStatusPanels() {
    StatusBar->UpdateStatusPanels();
}

void TMainForm::StatusBarBlink(int) {
    // The bar keeps its own phase; each tick moves it one step.
    StatusBar->SpellcheckIconStep();
}

void TMainForm::AllDocumentsClosed() {
    UpdateMainCaption();
    // Windows that work on a document have none left to work on.
    if (TFindReplaceForm* Find = FindReplaceForm(); Find && Find->Visible()) Find->Hide();
    MainServices().Dialogs->HideDocumentToolWindows();
    RequestUpdateUI();
}

bool TMainForm::OpenDocumentDialog(TOpenDocDialog& Dialog) {
    TExOpenDialog D(this, true);
    D.FolderHistory = &TDocDispatcher::OpenFolders();
    D.FilterFormat = [](int Index) { return int32_t(Index - 1); };
    if (Dialog.TemplatePreview) D.PreviewMode = &Options.Internal.TemplateDlgPreview;
    D.Title = Dialog.Title.empty() ? "Open Document" : Dialog.Title;
    D.DefaultExt = "rtf";
    D.Filter = OpenDocumentFilter();
    D.InitialDir = Dialog.Folder;
    D.FileName = Dialog.FileName;
    D.Options |= platform::ofPathMustExist | platform::ofFileMustExist;
    if (!D.Execute()) return false;
    Dialog.FileName = D.FileName;
    return true;
}

// ---- Interface refresh -----------------------------------------------------------------------

// The request flags are the idle pass's: it carries them out when the event queue runs empty.
void TMainForm::RequestUpdateUI() {
    FIdle->RequestUpdateUI();
}

void TMainForm::UpdateUI() {
    FIdle->UpdateUI(); // the caption follows at idle time
}

bool TMainForm::LockUIUpdates(bool Locked) {
    return std::exchange(FIdle->Requests.UIUpdatesLocked, Locked);
}

void TMainForm::UpdateUIIfRequested() {
    if (FIdle->Requests.UIUpdateRequested) FIdle->UpdateUI();
}

void TMainForm::RequestTipOfTheDay() {
    FIdle->Requests.TipRequested = true;
}

void TMainForm::UpdateMenus() {
    UpdateMainFormMenus();
}

void TMainForm::RepaintToolStates() {
    FIdle->Requests.ToolbarStatesStale = true;
}

void TMainForm::RequestStyleListRefresh() {
    GetToolbarManager().Combos().RequestStyleListRefresh();
    RequestUpdateUI();
}

void TMainForm::RequestDocBarRebuild() {
    FIdle->Requests.DocBarRebuildRequested = true;
}

void TMainForm::RequestActiveDocButton() {
    FIdle->Requests.DocBarActiveChanged = true;
}

void TMainForm::RequestDididoVoriStart() {
    FIdle->Requests.DididoVoriStartRequested = true;
}

void TMainForm::RequestNextMisspelling() {
    // Called from the desktop-wide hot key while another program has the focus: the program
    // comes to the front first, so that the spelling menu opens where the user looks.
    if (WindowState() == platform::wsMinimized) SetWindowState(platform::wsNormal);
    BringToFront();
    FIdle->Requests.SpellMenuRequested = true;
}

// ---- Document windows ------------------------------------------------------------------------

void TMainForm::ShowDocWindow(TDoc& Doc, bool Maximize) {
    TDocForm* F = FormOfDoc(Doc);
    if (!F) return;
    F->UpdateIcon();
    MdiClient->AddChild(F, Maximize || ActiveDocWindowMaximized());
    F->SetVisible(true);
    MdiClient->ActivateChild(F);
    UpdateMainCaption();
}

void TMainForm::HideDocWindow(TDoc& Doc) {
    if (TDocForm* F = FormOfDoc(Doc)) MdiClient->RemoveChild(F);
    UpdateMainCaption();
}

bool TMainForm::DocWindowMaximized(TDoc& Doc) {
    TDocForm* F = FormOfDoc(Doc);
    return F && MdiClient->ChildState(F) == platform::wsMaximized;
}

bool TMainForm::IsActiveDocWindow(TDoc& Doc) {
    TDocForm* F = FormOfDoc(Doc);
    return F && MdiClient->ActiveChild() == F;
}

void TMainForm::ActivateDocWindow(TDoc& Doc) {
    if (TDocForm* F = FormOfDoc(Doc); F && MdiClient->HasChild(F)) MdiClient->ActivateChild(F);
}

void TMainForm::FocusDocWindow(TDoc& Doc) {
    if (TDocForm* F = FormOfDoc(Doc); F && MdiClient->HasChild(F)) F->SetFocus();
}

TDoc* TMainForm::ActiveChildDoc() const {
    return MdiClient ? DocOfForm(MdiClient->ActiveChild()) : nullptr;
}

bool TMainForm::IsDocWindowMinimized(TDoc& Doc) {
    TDocForm* F = FormOfDoc(Doc);
    return F && MdiClient->ChildState(F) == platform::wsMinimized;
}

void TMainForm::RestoreDocWindow(TDoc& Doc) {
    if (TDocForm* F = FormOfDoc(Doc)) MdiClient->SetChildState(F, platform::wsNormal);
}

void TMainForm::MaximizeDocWindow(TDoc& Doc) {
    if (TDocForm* F = FormOfDoc(Doc)) MdiClient->SetChildState(F, platform::wsMaximized);
    UpdateMainCaption();
}

bool TMainForm::ActiveDocWindowMaximized() {
    platform::TForm* F = MdiClient ? MdiClient->ActiveChild() : nullptr;
    return F && MdiClient->ChildState(F) == platform::wsMaximized;
}

int32_t TMainForm::DocWindowCount() const {
    return MdiClient->ChildCount();
}

void TMainForm::NextDocWindow() {
    MdiClient->ActivateNext();
}

void TMainForm::PreviousDocWindow() {
    MdiClient->ActivatePrevious();
}

void TMainForm::ActiveChildChanged(platform::TForm* Child) {
    // The document window's own activation handler told the open-document list already;
    // a window that left the area leaves no active document behind.
    if (!Child) GetDocDispatcher().SetActiveDoc(nullptr);
    UpdateMainCaption();
    RequestUpdateUI();
}

// ---- Helpers of other windows ----------------------------------------------------------------

std::string TMainForm::ShortenFileName(const std::string& FileName) {
    platform::TCanvas& C = Canvas();
    std::string Text;
    MinimizePathText(
        FileName,
        [&C](std::string_view S) {
            return int32_t(C.TextWidth(platform::TStrings::ToWide(std::string(S))));
        },
        350, Text, Options.General.FullPaths);
    return Text;
}

void TMainForm::PlaceFormAtBottom(platform::TForm& Form, bool AboveStatusBar) {
    const int32_t Bottom =
        Top() + Height() - (AboveStatusBar && StatusBar->Visible() ? StatusBar->Height() : 0);
    Form.SetBounds(Left() + (Width() - Form.Width()) / 2, Bottom - Form.Height(), Form.Width(),
                   Form.Height());
}

void TMainForm::ShowDocCaret() {
    if (TDoc* D = GetActiveDoc())
        if (TDocForm* F = FormOfDoc(*D)) F->ShowDocCaret();
}

void TMainForm::HideDocCaret() {
    if (TDoc* D = GetActiveDoc())
        if (TDocForm* F = FormOfDoc(*D)) F->HideDocCaret();
}

// ---- Closing ---------------------------------------------------------------------------------

bool TMainForm::FormCloseQuery() {
    Closing = true;
    // The open project is written while its documents are still open; when it cannot be,
    // the window stays.
    bool CanClose = true;
    if (TDocProject* Project = CurrentDocProject())
        CanClose = Project->SaveToFile(Project->FileName);
    // The documents open now are the ones the next start reopens: the options are written
    // once they are closed.
    ReloadListKept = false;
    if (CanClose) GetDocDispatcher().PutReloadListIntoOptions();
    // Every document asks its own question, last first; one refusal keeps the window open.
    if (CanClose) CanClose = GetDocDispatcher().CloseAllDocuments();
    // The clipboard manager asks about private or encrypted data left on the clipboard and
    // saves the Didido Vori.
    if (CanClose) CanClose = ClipboardManager().QueryExit();
    // The monthly reminder to check for updates (an update it starts ends the program with
    // this close).
    if (CanClose && !EndingSession && !RunsFromRemovableMedia() &&
        IsUpdateCheckDue(UpdateDayNumber(NowDateTime())))
        MainServices().Commands->ExecuteCommand(cmCheckForUpdates);
    // The stored window state must not be the full-screen one; a program waiting in the
    // notification area comes back from it first (quietly), so that the windows it hid there
    // are left as the user had them.
    if (CanClose && FullScreen) {
        if (Tray.InTray) {
            struct TQuiet {
                TMainForm& Main;
                explicit TQuiet(TMainForm& M) : Main(M) { Main.MuteSounds(true); }
                ~TQuiet() { Main.MuteSounds(false); }
            } Quiet(*this);
            RestoreFromTray();
        }
        SetFullScreenMode(false);
    }
    if (CanClose) SavePlacement();
    ReloadListKept = CanClose;
    Closing = false;
    EndingSession = false;
    return CanClose;
}

bool TMainForm::QueryEndSession() {
    EndingSession = true;
    if (!CloseQuery()) return false;
    if (OptionsHolder) OptionsHolder->SaveOptions();
    auto& Docs = GetDocDispatcher().Docs;
    while (!Docs.empty())
        GetDocDispatcher().CloseDocument(*Docs.back(), false);
    return true;
}

void TMainForm::EndSessionWithoutQuestions() {
    EndingSession = true;
    auto& Docs = GetDocDispatcher().Docs;
    for (auto& Doc : Docs)
        DocFiles(*Doc).KeepSafeCopyForNextStart();
    if (OptionsHolder) OptionsHolder->SaveOptions();
    while (!Docs.empty())
        GetDocDispatcher().CloseDocument(*Docs.back(), false);
}

void TMainForm::EndSessionBySignal() {
    // A signal that comes while a modal window is up (a file dialog, a message box) ends every
    // modal loop first, answering Cancel, and refuses later ones; the session ends once the
    // code that opened them has returned, so that no document goes from under it and no
    // dialog is left waiting for a save that could no longer happen.
    if (platform::Application && platform::Application->InModalLoop()) {
        platform::Application->CancelModals();
        PostCall([this] {
            if (!IsTerminating()) EndSessionBySignal();
        });
        return;
    }
    EndSessionWithoutQuestions();
    PostQuit();
}

void TMainForm::SystemColorsChanged() {
    // The colour manager refreshes every document window itself; the side panels that draw
    // with the scheme's colours (the format palette among them) are drawn again.
    if (ColorManager) ColorManager->SystemColorsChanged();
    MainServices().Panels->RefreshControlBoardPanels();
    Invalidate();
    RequestUpdateUI();
}

void TMainForm::WatchSessionEnd() {
    if (FTermination) return;
    FTermination = std::make_unique<platform::TTerminationSignal>();
    FTerminationWatch =
        std::make_unique<platform::TSocketWatch>(FTermination->ReadHandle(), [this] {
            if (FTermination && FTermination->Take() && !IsTerminating()) EndSessionBySignal();
        });
}

void TMainForm::StopWatchingSessionEnd() {
    FTerminationWatch.reset();
    FTermination.reset();
}

// ---- Messages of the program -----------------------------------------------------------------

void TMainForm::AfterStart(int32_t ProgramVersion) {
    FStartupPending = false;
    if (Options.Internal.AdviseAtStartUp && CommandLineFiles().empty()) RequestTipOfTheDay();
    if (DocBarVisible() && GetActiveDoc()) DocBar->Invalidate();
    GetCommandManager().CollectNewCommands(ProgramVersion);
}

void TMainForm::HotKeyPressed(int32_t Id) {
    TCommandManager& M = GetCommandManager();
    bool CancelRequested = false;
    const bool Cancellable = M.CancellableRun();
    if (!GetHotKeyManager().HotKeyPressed(Id, Cancellable, CancelRequested)) return;
    // Escape: a running long operation is only asked to stop.
    if (Cancellable) {
        if (CancelRequested && platform::Application && platform::Application->Active())
            M.RequestCancel();
        return;
    }
    // Otherwise a running drag ends cancelled, the control that holds the mouse (wherever the
    // focus is) ends its mouse mode and lets it go, and the focused control sees Escape as well.
    platform::TWinControl* Focused = platform::Screen ? platform::Screen->ActiveControl() : nullptr;
    if (platform::DragRunning()) {
        platform::CancelDrag();
    } else if (platform::TWinControl* Holder = platform::CaptureControl()) {
        // A focused holder that takes Escape itself ends its mouse mode with the key below
        // (one press must not also close its dialog).
        if (Holder != Focused || !Holder->WantsKey(platform::VK_ESCAPE)) {
            Holder->CancelMode();
            if (Holder->HasCapture()) Holder->ReleaseCapture();
        }
    }
    if (Focused) platform::SendKey(Focused, platform::VK_ESCAPE);
}

void TMainForm::ApplicationActivated(bool Active) {
    THotKeyManager& H = GetHotKeyManager();
    if (!Active) {
        // Inactive, only "Restore from system tray" stays a program-wide key.
        if (!IsTerminating()) H.RegisterSystemHotKeys({SystemHotKeyCommands.back()});
        return;
    }
    if (FServer) FServer->MarkActive();
    GetCommandManager().SetStateFlag(TCommandStateFlags::FavoritesStale, true);
    RequestUpdateUI();
    H.RegisterSystemHotKeys(SystemHotKeyCommands);
}

void TMainForm::ClipboardContentChanged() {
    if (IsTerminating() || EmergencyInProgress()) return;
    GetCommandManager().SetStateFlag(TCommandStateFlags::ClipboardChanged, true);
    // The history takes the content now: a second copy before the pause would replace it.
    CollectClipboardIntoHistory();
    FIdle->ClipboardNotified();
    LastActivityTick();
    RequestUpdateUI();
}

void TMainForm::ServeDeferredHandOvers() {
    FAnswers->ServeDeferredFiles();
}

void TMainForm::UpdateDropTarget() {
    platform::RegisterDropTarget(MdiClient, Options.Edit.DragDrop ? FFileDrop.get() : nullptr);
}

void TMainForm::DropFiles(const std::vector<std::string>& Files) {
    GetDocDispatcher().OpenDroppedFiles(Files, 0);
}

// ---- The instance channel --------------------------------------------------------------------

bool TMainForm::StartInstanceServer() {
    if (FServer && FServer->Listening()) return true;
    FServer = std::make_unique<platform::TInstanceServer>();
    if (!FServer->Listen()) {
        FServer.reset();
        return false;
    }
    FWatch = std::make_unique<platform::TSocketWatch>(FServer->Fd(),
                                                      [this] { ServeInstanceRequests(); });
    return true;
}

void TMainForm::StopInstanceServer() {
    FWatch.reset();
    if (FServer) FServer->Close();
    FServer.reset();
}

void TMainForm::ServeInstanceRequests() {
    if (!FServer) return;
    FServer->ServePending(
        [this](uint32_t Code, const std::string& Text) { return AnswerInstance(Code, Text); });
}

const std::string& TMainForm::InstanceEndpoint() const {
    static const std::string None;
    return FServer ? FServer->Endpoint() : None;
}

int32_t TMainForm::AnswerInstance(uint32_t Code, const std::string& Text) {
    return FAnswers->Answer(Code, Text);
}

void TMainForm::RestoreFromTray() {
    Tray.RestoreFromTray(*this);
}

void TMainForm::UpdateListPreviewButton() {
    const TPoint Mouse = platform::GetCursorPos();
    GetListPreviews().UpdateButton(platform::ControlAtScreenPoint(Mouse), Mouse, false);
}

void TMainForm::AddListPreview(TListPreviewEntry& Entry) {
    GetListPreviews().Add(&Entry);
}

void TMainForm::RemoveListPreview(TListPreviewEntry& Entry) {
    GetListPreviews().Remove(&Entry);
}

void TMainForm::RestoreToolMode(TDoc& Doc) {
    GetDocDispatcher().RestoreToolMode(Doc);
}

void TMainForm::AddToSystemRecentDocs(const std::string& FileName) {
    const std::string Ext = std::filesystem::path(FileName).extension().string();
    platform::AddToRecentlyUsed(FileName,
                                Ext.empty() ? "application/octet-stream" : MimeTypeOfExtension(Ext),
                                "Mervolin", "mervolin %u");
}

void TMainForm::ReassociateExtension(const std::string& Ext) {
    AssociateFileType(Ext, true);
}

void TMainForm::MinimizeToTray() {
    // Only one instance at a time waits in the notification area.
    if (Tray.InTray || IsInstanceInTray(InstanceEndpoint())) return;
    UpdateUI();
    Tray.MinimizeToTray(*this);
}

void TMainForm::RestoreApplication() {
    if (FullScreen)
        ShowFullScreenWindow();
    else
        SetWindowState(Options.Internal.MainWnd.State == 2 ? platform::wsMaximized
                                                           : platform::wsNormal);
    SetVisible(true);
}

void TMainForm::ShowFullScreenWindow() {
    SetWindowState(platform::wsMaximized);
    if (!(Options.View.FS_GUI & fsgWorkArea)) SetCoversScreen(true);
}

void TMainForm::MinimizeApplication() {
    SetWindowState(platform::wsMinimized);
}

bool TMainForm::Minimized() const {
    return WindowState() == platform::wsMinimized;
}

// ---- Commands and the program's end ----------------------------------------------------------

bool TMainForm::ExecuteCommand(int32_t Command) {
    return GetCommandManager().Execute(Command);
}

bool TMainForm::IsTerminating() {
    return platform::Application && platform::Application->Terminated();
}

void TMainForm::PostQuit() {
    if (platform::Application) platform::Application->Terminate();
}

// ---- Keys ------------------------------------------------------------------------------------

void TMainForm::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
    THotKeyMessage Msg;
    Msg.Key = Key;
    Msg.Shift = HotKeyShift(Shift);
    if (Shift.Contains(platform::ssAlt))
        GetHotKeyManager().WMSysKeyDown(Msg);
    else
        GetHotKeyManager().CNKeyDown(Msg);
    if (Msg.Result) {
        Key = 0;
        return;
    }
    TCommandForm::KeyDown(Key, Shift);
}

void TMainForm::KeyUp(uint16_t& Key, platform::TShiftState Shift) {
    THotKeyMessage Msg;
    Msg.Key = Key;
    Msg.Shift = HotKeyShift(Shift);
    if (Shift.Contains(platform::ssAlt))
        GetHotKeyManager().WMSysKeyUp(Msg);
    else
        GetHotKeyManager().CNKeyUp(Msg);
    if (Msg.Result) {
        Key = 0;
        return;
    }
    TCommandForm::KeyUp(Key, Shift);
}

bool TMainForm::RoutedControlKey(platform::TWinControl*, int Kind, uint16_t Key,
                                 platform::TShiftState Shift) {
    THotKeyMessage Msg;
    Msg.Key = Key;
    Msg.Shift = HotKeyShift(Shift);
    THotKeyManager& H = GetHotKeyManager();
    switch (platform::TControlKeyKind(Kind)) {
    case platform::ckKeyDown:
        H.CNKeyDown(Msg);
        break;
    case platform::ckKeyUp:
        H.CNKeyUp(Msg);
        break;
    case platform::ckSysKeyDown:
        H.WMSysKeyDown(Msg);
        break;
    case platform::ckSysChar:
        H.WMSysChar(Msg);
        break;
    }
    return Msg.Result != 0;
}

void TMainForm::MuteSounds(bool Mute) {
    SoundsMuted += Mute ? 1 : -1;
    if (TSoundManager* M = GetSoundManager()) Mute ? M->DisableSounds() : M->EnableSounds();
}

} // namespace mv
