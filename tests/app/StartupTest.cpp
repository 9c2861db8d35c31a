// Runs the start-up root headless and checks that it leaves no library hook at its default,
// except the ones a later subsystem installs (listed by name below, so that a new hook
// without an installer fails here).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "docwindow/Hooks.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Services.h"
#include "files/Hooks.h"
#include "files/ui/EncPswdForOpening.h"
#include "files/ui/EncPswdForSaving.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/Formats.h"
#include "foundation/Hooks.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/ui/Hooks.h"
#include "foundation/ui/MessageDlgForm.h"
#include "layout/DocLayout.h"
#include "layout/Hooks.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Picture.h"
#include "platform/ui/Forms.h"
#include "proofing/Hyphenator.h"

namespace mv {
namespace {

using TNames = std::set<std::string>;

// Every member of a hook set is installed, except the ones in Later, which must still be at
// their defaults (take a name off the list when its installer comes). The members' sizes
// must add up to the set's size, so that ForEach cannot leave a member out.
template <class THooks>
void ExpectInstalled(const char* Library, const THooks& Hooks, TNames Later) {
    size_t Bytes = 0;
    Hooks.ForEach([&](const char* Name, const auto& Member) {
        Bytes += sizeof(Member);
        const bool Installed = static_cast<bool>(Member);
        if (Later.erase(Name))
            EXPECT_FALSE(Installed)
                << Library << "." << Name << " is installed now: take it off the later list";
        else
            EXPECT_TRUE(Installed)
                << Library << "." << Name << " is left at its default by the start-up root";
    });
    EXPECT_EQ(Bytes, sizeof(THooks)) << Library << ": ForEach does not visit every member";
    for (const std::string& Name : Later)
        ADD_FAILURE() << Library << ": no hook named " << Name;
}

// Installed later by the layout, the document window, the shell, proofing and the field code.
const TNames DocumentLater = {
    "Shell",       // shell
    "Proofing",    // proofing
    "Edit",        // shell (with proofing's answers)
    "SpacingSets", // autocorrect (proofing)
};
const TNames LayoutLater = {
    "LexiconForm", // proofing (spellchecker)
};
const TNames FoundationLater = {
    "MsgDlgHost",              // shell
    "PlayEvent",               // shell (sound manager)
    "BrowseForFolder",         // window layer (folder browser)
    "RunColorDialog",          // window layer (colour dialog)
    "FontsChanged",            // shell (font-change broadcast)
    "FontsRefreshed",          // shell
    "RefreshDocuments",        // document window
    "NormalPositionReference", // shell (find-and-replace window)
    "StyleHotKeyText",         // shell (hot-key manager)
    "SpellcheckerLanguages",   // proofing
    "HasSpellchecker",         // proofing
    "SpellcheckerMark",        // shell (toolbar images)
    "UnaccentedCapitals",      // proofing (autocorrect options)
    "AutoHideTaskbar",         // window layer
    "IsKeyDown",               // window layer
    "AsyncShiftState",         // window layer
    "Beep",                    // window layer
    "HasSchemeSound",          // shell (sound schemes)
    "SetWindowAnimation",      // window layer
    "ShowWindow",              // window layer
    "OtherInstanceRunning",    // shell (single-instance hand-over)
};
const TNames FilesLater = {
    "Load", // shell (open-document list)
    "Save", // shell (save dialogs, open-document list)
};
const TNames DocWindowLater = {
    "Host",          // shell (hot keys, commands, sounds, main window) with proofing's completions
    "ClipboardHtml", // interchange formats (the HTML writer's clipboard mode)
};
const TNames FoundationUiLater = {
    "ShowHelpTopic",           // shell (help)
    "PlaceFormAtBottom",       // shell (main window)
    "ScreenOrigin",            // window layer
    "RunCommand",              // shell (command manager)
    "BeginProgress",           // shell (status bar)
    "StepProgress",            // shell
    "EndProgress",             // shell
    "IsToolbarCombo",          // shell (toolbars)
    "ComboBoxHintsEnabled",    // shell (toolbars)
    "KeepOverflowWindowsOpen", // shell (toolbars)
    "HintColor",               // shell (colour palette)
    "AddFoldersToHistory",     // shell (file dialogs)
    "SetMenuImages",           // shell (command manager)
    "CommandText",             // shell (command manager)
};

template <class THooks> TNames InstalledNames(const THooks& Hooks) {
    TNames Names;
    Hooks.ForEach([&](const char* Name, const auto& Member) {
        if (Member) Names.insert(Name);
    });
    return Names;
}

TEST(StartupRoot, InstallsEveryHookOrListsItsLaterInstaller) {
    {
        TStartupRoot Root;
        ExpectInstalled("TDocumentHooks", DocumentHooks(), DocumentLater);
        ExpectInstalled("TFoundationHooks", FoundationHooks(), FoundationLater);
        ExpectInstalled("TFoundationUiHooks", FoundationUiHooks(), FoundationUiLater);
        ExpectInstalled("TLayoutHooks", LayoutHooks(), LayoutLater);
        ExpectInstalled("TFilesHooks", FilesHooks(), FilesLater);
        ExpectInstalled("TDocWindowHooks", DocWindowHooks(), DocWindowLater);
    }
    // The root puts every hook back when it ends.
    EXPECT_EQ(InstalledNames(DocumentHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FoundationHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FoundationUiHooks()), TNames{});
    EXPECT_EQ(InstalledNames(LayoutHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FilesHooks()), TNames{});
    EXPECT_EQ(InstalledNames(DocWindowHooks()), TNames{});
}

TEST(StartupRoot, HooksReachTheirImplementations) {
    TStartupRoot Root;
    // Message boxes show through the window.
    EXPECT_EQ(MsgDlgPresenter(), &MessageDlgWindowPresenter());
    // Fonts: the variants of one face share the face's id.
    ASSERT_NE(FontManager, nullptr);
    ASSERT_GE(FontManager->ArialFont, 0);
    EXPECT_EQ(FontIdOf(FontManager->ArialFont),
              FontManager->RegFont(FontManager->ArialFont)->FontId);
    EXPECT_EQ(DefaultCharFormat.Font, FontManager->TimesFont);
    // The document asks the font manager which fonts show a character, and the layout
    // companion for its page view.
    EXPECT_TRUE(DocumentHooks().FontCovers(FontManager->ArialFont, u'A'));
    EXPECT_FALSE(DocumentHooks().FontCovers(FontManager->ArialFont, u'\uE0FF'));
    TDoc Doc(true);
    DocLayout(Doc).ScrollPos = TPoint{3, 7};
    EXPECT_EQ(DocumentHooks().Layout->ScrollPos(Doc).Y, 7);
    // Program cursors reach the window layer.
    ASSERT_NE(LoadAppCursor(1), nullptr);
    EXPECT_TRUE(platform::Screen->HasCursor(1));
    UnloadAppCursors();
    // Portable paths of hyperlinks are expanded.
    EXPECT_EQ(LinkHost().ExpandPortablePath("/plain/path"), "/plain/path");
    // Line breaking hyphenates through proofing's data.
    EXPECT_EQ(&Hyphenator(), &ProofingHyphenator());
    // Picture colours are reduced by the colour quantizer, into the smallest palette.
    platform::TBitmap Picture;
    Picture.SetPixelFormat(platform::TPixelFormat::pf24bit);
    Picture.SetSize(64, 8);
    for (int32_t X = 0; X < 64; ++X)
        for (int32_t Y = 0; Y < 8; ++Y)
            Picture.SetPixel(X, Y, TColor(X * 4 + (Y * 32 << 8)));
    platform::TBitmap Reduced;
    ASSERT_TRUE(DocumentHooks().ReducePictureColors(Picture, 2, Reduced, {}));
    EXPECT_EQ(Reduced.Width(), 64);
    EXPECT_EQ(Reduced.PixelFormat(), platform::TPixelFormat::pf4bit); // 8 colours
}

// Without the shell's hosts, the files library asks for passwords through the dialogs.
TEST(StartupRoot, PasswordsComeFromTheDialogs) {
    TStartupRoot Root;
    std::vector<std::string> Shown;
    platform::Application->OnModalBegin = [&](platform::TComponent* Modal) {
        if (auto* F = dynamic_cast<TEncPswdForOpeningForm*>(Modal)) {
            Shown.push_back("opening");
            F->PasswordEdt->SetText("typed");
            F->SetModalResult(platform::mrOk);
        } else if (auto* F = dynamic_cast<TEncPswdForSavingForm*>(Modal)) {
            Shown.push_back("saving");
            F->SetModalResult(platform::mrCancel);
        }
    };
    std::string Password;
    EXPECT_TRUE(LoadHost().QueryOpenPassword("doc.cod", Password));
    EXPECT_EQ(Password, "typed");
    EXPECT_FALSE(SaveHost().QueryPasswordForSaving(Password));
    platform::Application->OnModalBegin = nullptr;
    EXPECT_EQ(Shown, (std::vector<std::string>{"opening", "saving"}));
}

TEST(StartupRoot, TheIdleStepShowsQueuedMessageBoxesInTheWindow) {
    TStartupRoot Root;
    int Shown = 0;
    platform::Application->OnModalBegin = [&](platform::TComponent* Modal) {
        auto* Window = dynamic_cast<TMessageDlgWindow*>(Modal);
        ASSERT_NE(Window, nullptr);
        ++Shown;
        Window->SetModalResult(platform::mrOk);
    };
    PostMsgDlg("Queued", mtInformation, mbOKOnly);
    bool Done = true;
    platform::Application->DoIdle(Done);
    platform::Application->OnModalBegin = nullptr;
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(PendingMsgDlgCount(), 0u);
}

// The picture formats are registered while the root lives.
TEST(StartupRoot, RegistersThePictureFormats) {
    {
        TStartupRoot Root;
        EXPECT_NE(platform::TPicture::FindFileFormat("png"), nullptr);
    }
    EXPECT_EQ(platform::TPicture::FindFileFormat("png"), nullptr);
}

} // namespace
} // namespace mv
