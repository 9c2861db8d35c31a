// Runs the start-up root headless and checks that it leaves no library hook at its default,
// except the ones a later subsystem installs (listed by name below, so that a new hook
// without an installer fails here).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Services.h"
#include "docwindow/Hooks.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/ui/EncPswdForOpening.h"
#include "files/ui/EncPswdForSaving.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/Formats.h"
#include "foundation/Hooks.h"
#include "foundation/Kerning.h"
#include "foundation/Languages.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "foundation/TextUtils.h"
#include "foundation/ui/Hooks.h"
#include "foundation/ui/MessageDlgForm.h"
#include "layout/DocLayout.h"
#include "layout/Hooks.h"
#include "panels/DictionaryForms.h"
#include "panels/PanelDialogRequests.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Picture.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "proofing/Autocorrect.h"
#include "proofing/Hyphenator.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckServices.h"
#include "shell/DocDispatcher.h"
#include "shell/FileDialogs.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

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

// Installed later, by the subsystems that are still to come, or never on this desktop (the
// reason stands beside each name).
const TNames DocumentLater = {
    "SpacingSets", // autocorrect (proofing)
};
const TNames LayoutLater = {
    "LexiconForm", // proofing (spellchecker)
};
const TNames FoundationLater = {
    "HasSchemeSound",     // sound manager (sound schemes)
    // Never here: the desktop keeps screen and work-area positions in one coordinate system,
    // tells no program about auto-hiding panels, and its window manager owns its animations.
    "NormalPositionReference",
    "AutoHideTaskbar",
    "SetWindowAnimation",
};
const TNames FilesLater = {
    // Test seams: empty is the built-in code, which the program runs.
    "DocReader", "DocWriter", "RtfWriter", "OutputWrite", "PictureConversion",
};
const TNames DocWindowLater = {};
const TNames FoundationUiLater = {};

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
        ExpectInstalled("TDocWindowServices", DocWindowServices(), DocWindowLater);
        ExpectInstalled("TFileDialogHooks", FileDialogHooks(), {});
        // The shell's commands reach the dialogs above it.
        EXPECT_NE(dynamic_cast<TPanelDialogRequests*>(MainServices().Dialogs), nullptr);
    }
    EXPECT_EQ(dynamic_cast<TPanelDialogRequests*>(MainServices().Dialogs), nullptr);
    // The root puts every hook back when it ends.
    EXPECT_EQ(InstalledNames(DocumentHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FoundationHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FoundationUiHooks()), TNames{});
    EXPECT_EQ(InstalledNames(LayoutHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FilesHooks()), TNames{});
    EXPECT_EQ(InstalledNames(DocWindowServices()), TNames{});
    EXPECT_EQ(InstalledNames(FileDialogHooks()), TNames{});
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
    EXPECT_EQ(DocumentHooks().PageViewState->ScrollPos(Doc).Y, 7);
    // Program cursors reach the window layer.
    ASSERT_NE(LoadAppCursor(1), nullptr);
    EXPECT_TRUE(platform::Screen->HasCursor(1));
    UnloadAppCursors();
    // Portable paths of hyperlinks are expanded.
    EXPECT_EQ(LinkHost().ExpandPortablePath("/plain/path"), "/plain/path");
    // Line breaking hyphenates through proofing's data.
    EXPECT_EQ(&Hyphenator(), &ProofingHyphenator());
    // Words take their dictionary case from the spellcheck manager, which is made only when
    // first asked, so no lexicon is read on the way to the first window.
    // (the program's root adds the proofing dialogs to the spellcheck services).
    EXPECT_NE(dynamic_cast<TSpellcheckDocServices*>(DocumentHooks().Proofing), nullptr);
    EXPECT_FALSE(SpellcheckManagerExists());
    EXPECT_FALSE(SpellcheckHooks().UserDataFolder.empty());
    // Adding a word asks for its capitalisation, and dictionaries are edited, in dialogs.
    EXPECT_EQ(SpellcheckHooks().Dialogs, &SpellcheckDialogs());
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

// The shell's answers reach the shell: a key in a document window runs its command, texts come
// from the hot-key and command managers, and the desktop's dialogs answer.
TEST(StartupRoot, ShellHooksReachTheShell) {
    TStartupRoot Root;
    struct TRecorder : TCommandHandler {
        std::vector<int32_t> Run;
        bool Execute(TCommandManager&, int32_t Command, const void*) override {
            Run.push_back(Command);
            return true;
        }
        bool IsEnabled(TCommandManager&, int32_t) override { return true; }
    };
    auto Owned = std::make_unique<TRecorder>();
    TRecorder& Recorder = *Owned;
    GetCommandManager().AddHandler(std::move(Owned), {TCommandRange::File});
    // Ctrl+S in a document window saves through the hot-key and command managers.
    EXPECT_NE(DocWindowServices().Keys->HandleKey(kcCtrl, 'S'), 0);
    EXPECT_EQ(Recorder.Run, std::vector<int32_t>{180});
    FoundationUiHooks().RunCommand(200);
    EXPECT_EQ(Recorder.Run, (std::vector<int32_t>{180, 200}));
    // The command manager reads key texts from the hot-key manager.
    EXPECT_EQ(GetCommandManager().GetCommandMenuText(180), "&Save Document\tCtrl+S");
    // Progress of the foundation's forms reaches the main window step by step; fonts and
    // colours changing lay the document windows out again and refresh the interface.
    struct TMain : TInterfaceRefresh, TProgressDisplay {
        std::vector<int32_t> Steps;
        int Updates = 0;
        void BeginProgress(int32_t Total, const std::string&) override { Steps = {-Total}; }
        void SetProgress(int32_t Done) override { Steps.push_back(Done); }
        void UpdateUI() override { ++Updates; }
    } Main;
    SetMainServices(RolesOf(Main));
    FoundationUiHooks().BeginProgress(3, "Working");
    FoundationUiHooks().StepProgress();
    FoundationUiHooks().StepProgress();
    FoundationUiHooks().EndProgress();
    EXPECT_EQ(Main.Steps, (std::vector<int32_t>{-3, 1, 2}));
    FoundationHooks().RefreshDocuments();
    FoundationHooks().FontsChanged();
    EXPECT_EQ(Main.Updates, 2);
    SetMainServices({});
    // Style hot keys and the customisation texts.
    EXPECT_EQ(FoundationHooks().StyleHotKeyText(MakeKeyCode(kcCtrl | kcShift, 'N')),
              "Ctrl+Shift+N");
    EXPECT_EQ(FoundationUiHooks().CommandText(180), "&Save Document");
    // Key state as the key events left it.
    platform::SetKeyDownState(platform::VK_SHIFT, true);
    EXPECT_TRUE(FoundationHooks().IsKeyDown(platform::VK_SHIFT));
    EXPECT_EQ(FoundationHooks().AsyncShiftState() & ssShift, ssShift);
    platform::ClearKeyDownStates();
    EXPECT_EQ(FoundationHooks().AsyncShiftState() & ssShift, 0u);
    // Folders of the file dialogs join the open dialog's history.
    FoundationUiHooks().AddFoldersToHistory({"/tmp/history-folder"});
    const auto& Folders = TDocDispatcher::OpenFolders().Items;
    EXPECT_NE(std::find(Folders.begin(), Folders.end(), "/tmp/history-folder"), Folders.end());
    // The folder browser and the colour dialog run modally and give the choice back.
    platform::Application->OnModalBegin = [](platform::TComponent* Modal) {
        if (auto* D = dynamic_cast<platform::TOpenDialog*>(Modal))
            D->CloseDialog(true, "/tmp");
        else if (auto* C = dynamic_cast<platform::TColorDialog*>(Modal))
            C->CloseDialog(true, 0x123456);
    };
    std::string Folder = "/";
    EXPECT_TRUE(FoundationHooks().BrowseForFolder("Pick", Folder));
    EXPECT_EQ(Folder, "/tmp");
    int32_t Color = 0;
    EXPECT_TRUE(FoundationHooks().RunColorDialog(Color));
    EXPECT_EQ(Color, 0x123456);
    platform::Application->OnModalBegin = nullptr;
}

// The files library asks for passwords through the dialogs.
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
    // The file whose Save As dialog is open (a preview of it) opens with the password kept
    // for it, without the dialog.
    SaveHost().RememberSavingDoc("/x/kept.cod", GetEncryptionManager().ScrambleString("kept"));
    EXPECT_EQ(GetEncryptionManager().UnscrambleString(LoadHost().RememberedPassword("/x/kept.cod")),
              "kept");
    SaveHost().RememberSavingDoc({}, {});
    EXPECT_EQ(LoadHost().RememberedPassword("/x/kept.cod"), "");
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

// The six process-wide managers live exactly as long as the root that owns them.
TEST(StartupRoot, OwnsTheProcessWideManagers) {
    const auto Managers = [] {
        return std::vector<const void*>{FontManager,  ColorManager, KerningManager,
                                        StyleManager, TabManager,   LayoutManager};
    };
    const std::vector<const void*> None(6, nullptr);
    ASSERT_EQ(Managers(), None);
    {
        TStartupRoot Root;
        for (const void* M : Managers())
            EXPECT_NE(M, nullptr);
        // Combo previews stand on the page colour of the scheme in use, printing or not.
        TColorPalette& Scheme = ColorManager->GetSchemePalette();
        Scheme[csPageBackground].SetColor(0x00123456);
        EXPECT_EQ(FoundationUiHooks().HintColor(), TColor(0x00123456));
        ColorManager->UseDefaultPalette();
        EXPECT_EQ(FoundationUiHooks().HintColor(),
                  ColorManager->GetDefaultPalette()[csPageBackground].Color);
        ColorManager->UseSchemePalette();
        // Language boxes mark spellchecked languages with the Spellcheck command's image.
        const platform::TGdiBitmap* Mark = FoundationHooks().SpellcheckerMark();
        ASSERT_NE(Mark, nullptr);
        EXPECT_EQ(Mark->Width(), 16);
        EXPECT_EQ(Mark->Height(), 16);
        EXPECT_EQ(FoundationHooks().SpellcheckerMark(), Mark);
    }
    EXPECT_EQ(Managers(), None);
}

// The windowless mode (converter, renderer, windowless tests): units, managers and every hook
// that needs no window, and none of the window layer's or the shell's.
TEST(StartupRoot, WindowlessModeStartsEverythingBelowTheWindows) {
    {
        TWindowlessRoot Root;
        ASSERT_NE(FontManager, nullptr);
        EXPECT_NE(TabManager, nullptr);
        EXPECT_EQ(DefaultCharFormat.Font, FontManager->TimesFont);
        EXPECT_NE(platform::TPicture::FindFileFormat("png"), nullptr);
        // Documents paginate through the layout; pictures convert; lines hyphenate.
        EXPECT_NE(DocumentHooks().LineBuilding, nullptr);
        EXPECT_NE(DocumentHooks().Pagination, nullptr);
        EXPECT_NE(DocumentHooks().Files, nullptr);
        EXPECT_TRUE(static_cast<bool>(FilesHooks().PictureConverter));
        EXPECT_EQ(&Hyphenator(), &ProofingHyphenator());
        EXPECT_NE(FoundationHooks().LinkHost, nullptr);
        // Nothing of the windows or the shell.
        EXPECT_EQ(FoundationHooks().MsgDlgPresenter, nullptr);
        EXPECT_FALSE(static_cast<bool>(FoundationHooks().MousePosition));
        EXPECT_EQ(FilesHooks().Load, nullptr);
        EXPECT_EQ(InstalledNames(DocWindowServices()), TNames{});
        EXPECT_EQ(InstalledNames(FoundationUiHooks()), TNames{});
        // French comparisons drop the capitals' accents while the French autocorrect options
        // accept unaccented capitals, and only then.
        uint32_t& Flags = GetAutocorrectManager().GetLangOptions(0x040C).Flags;
        const uint32_t Saved = Flags;
        Flags |= acfFrenchUnaccentedCaps;
        EXPECT_TRUE(SameTextForLocale(0x040C, "\xC9" "DITION", "EDITION"));
        Flags &= ~acfFrenchUnaccentedCaps;
        EXPECT_FALSE(SameTextForLocale(0x040C, "\xC9" "DITION", "EDITION"));
        Flags = Saved;
    }
    EXPECT_EQ(FontManager, nullptr);
    EXPECT_EQ(InstalledNames(DocumentHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FoundationHooks()), TNames{});
    EXPECT_EQ(InstalledNames(FilesHooks()), TNames{});
    EXPECT_EQ(InstalledNames(LayoutHooks()), TNames{});
    EXPECT_EQ(platform::TPicture::FindFileFormat("png"), nullptr);
}

// A root started where managers exist (a test's own) uses its own while it lives and gives
// the global pointers back as it found them.
TEST(StartupRoot, WindowlessModeGivesBackTheManagersItFound) {
    TFontManager Outer;
    ASSERT_EQ(FontManager, &Outer);
    {
        TWindowlessRoot Root;
        EXPECT_NE(FontManager, &Outer);
        EXPECT_NE(FontManager, nullptr);
    }
    EXPECT_EQ(FontManager, &Outer);
    EXPECT_EQ(TabManager, nullptr);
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
