#include "app/ShellRoot.h"

#include <cstring>
#include <memory>

#include "app/CompletionSource.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Hooks.h"
#include "docwindow/Hooks.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "formats/html/HtmlWriter.h"
#include "foundation/Colors.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/Hooks.h"
#include "panels/AutocorrectForms.h"
#include "panels/BrowseStrList.h"
#include "panels/ClipLibPanel.h"
#include "panels/ClipNamePopupForm.h"
#include "panels/ControlBoardForm.h"
#include "panels/DictionaryForms.h"
#include "panels/FilePreviewPanel.h"
#include "panels/FormatPalette.h"
#include "panels/GoToForm.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/ListManager.h"
#include "panels/OverusedWordsForm.h"
#include "panels/PageNumFrm.h"
#include "panels/PanelCommands.h"
#include "panels/PanelDialogRequests.h"
#include "panels/ProofingDialogs.h"
#include "panels/SectionPanel.h"
#include "panels/ToolbarGalleries.h"
#include "platform/gdi/Bitmap.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "proofing/AutocorrectEngine.h"
#include "proofing/DocProofing.h"
#include "proofing/DocumentSpellcheck.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/FileAssoc.h"
#include "shell/FloatingToolbar.h"
#include "shell/HelpManager.h"
#include "shell/HotKeys.h"
#include "shell/IdleProcessing.h"
#include "shell/Instance.h"
#include "shell/KeyCode.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/MainTimers.h"
#include "shell/ProgramHosts.h"
#include "shell/ProgramSounds.h"
#include "shell/SoundManager.h"
#include "shell/SoundMixer.h"
#include "shell/SystemSound.h"
#include "shell/SpellingMenuHost.h"
#include "shell/StatusBar.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/WindowCommands.h"

namespace mv {

// The shell's services with the tool windows of the panels that close when header or footer
// editing begins, the edited area scrolled into view, and the document an undo across two
// documents brings to the front at the next idle pass.
class TPanelsShellServices : public TProgramShellServices {
public:
    void CloseOverusedWordsWindow() override { HideOverusedWordsWindow(); }
    void CloseGoToWindow() override {
        if (TGoToForm* W = GoToWindow(); W && W->Visible()) W->Hide();
    }
    void SetDocToActivate(TDoc* Doc) override {
        if (TMainForm* M = GetMainForm()) M->Idle().Requests.DocToActivate = Doc;
    }
    // The document's state changed what its window's pointer shape should be: the next idle
    // pass sets it again.
    void RequestCursorRefresh() override {
        if (TMainForm* M = GetMainForm()) M->Idle().Requests.CursorRefreshRequested = true;
    }
    // A header or footer is being edited: the next idle pass scrolls it into view.
    void MarkHeaderFooterToolbar() override {
        if (TMainForm* M = GetMainForm()) M->Idle().Requests.HeaderFooterScrollRequested = true;
    }
    // The control board's lists and sections tabs rebuild their rows at the next refresh.
    void RefreshListsPanel() override {
        MarkListPanelStale();
        RequestUpdateUI();
    }
    void RefreshSectionsPanel() override {
        MarkSectionPanelStale();
        RequestUpdateUI();
    }
};

// Saving, with the clip library's panel rescanning the folders a save added clips to.
class TAppSaveHost : public TProgramSaveHost {
public:
    void ClipLibraryChanged() override {
        MarkClipLibraryForRescan();
        MainServices().Refresh->RequestUpdateUI();
    }
};

// What the spellcheck manager asks of the open documents: a changed dictionary restarts
// their background checks, and the active document repaints its marks.
class TProgramSpellcheckHost : public TSpellcheckHost {
public:
    void RestartBackgroundChecks() override {
        for (const auto& Doc : GetDocDispatcher().Docs)
            if (Doc && FindDocProofing(*Doc) && DocProofing(*Doc).SpellState != 1)
                DocProofing(*Doc).RestartBackgroundSpellcheck();
    }
    void RefreshSpellingMarks() override {
        if (TDoc* Doc = GetActiveDoc()) DocProofing(*Doc).RefreshSpellingMarks();
    }
    // The active document is checking the word the user has just typed; the words of
    // encrypted documents are kept out of the completion lists when the user asked so.
    bool CheckingTypedWord() override {
        const TDoc* Doc = GetActiveDoc();
        if (!Doc || !Doc->Flag(dfSpellCheckTracked)) return false;
        return !Options.Edit.ViduzIrir_DontCollectEncDoc || Doc->FormatCode != dfmtEncrypted;
    }
};

// The spellcheck timer's step: one background call on the active document.
class TProgramBackgroundSpellcheck : public TBackgroundSpellcheck {
public:
    bool Checking(TDoc& Doc) override { return BackgroundSpellcheckRunning(Doc); }
    void Step(TDoc& Doc) override { BackgroundSpellcheckStep(Doc); }
};

// The shell's hot-key host, with the format palette's items bound to keys.
class TAppHotKeyHost : public TProgramHotKeyHost {
public:
    // Plain and shifted keys type text: only a key with Ctrl or Alt may reach the palette
    // (which is read on that first use).
    int32_t FormatPaletteItemOfKey(KeyCode Key) override {
        if ((KeyCodeShift(Key) & (kcCtrl | kcAlt)) == 0) return -1;
        return GetFormatPalette().ItemOfKey(Key);
    }
    void ApplyFormatPaletteItem(int32_t Index) override { mv::ApplyFormatPaletteItem(Index); }
};

// The objects behind the shell's interface hooks, owned for the run.
class TShellRoot {
public:
    TPanelsShellServices Shell;
    TProgramWindowHost WindowHost;
    TProgramLoadHost LoadHost;
    TAppSaveHost SaveHost;
    TProgramEditHooks EditHooks;
    TProgramMsgDlgHost MsgDlgHost;
    TProgramLinkHost LinkHost;
    TAppHotKeyHost HotKeyHost;
    TProgramCommandHost CommandHost;
    // The commands the dialogs, panels and tool windows carry out.
    TPanelCommandWindows PanelWindows;
    // The toolbar drop-downs drawn from the galleries, the palette and the column presets.
    TToolbarGalleries ToolbarGalleries;
    // The document's questions that the dialogs answer.
    TPanelUserPrompts UserPrompts;
    // The dialogs the shell's commands ask for.
    TPanelDialogRequests DialogRequests;
    // The control board: the side panels of the main window and of the document windows.
    TControlBoardHost Board;
    // The clip-name popup at the caret.
    TClipNamePopupHost ClipPopup;
    TProgramSpellcheckHost SpellcheckHost;
    TProgramBackgroundSpellcheck BackgroundSpellcheck;
    // The document windows' spelling menu.
    TProgramSpelling Spelling;
    // Steps of the progress display that the foundation's forms advance one at a time.
    int32_t ProgressDone = 0;
    // The sound manager over the program's mixer (silent without a sound server), and the
    // document windows' questions about it.
    TSoundMixer Mixer;
    TSystemSoundPlayer SystemSound;
    TSoundManager Sounds;
    TProgramSounds SoundRole;
    // The Spellcheck command's toolbar image, marking languages with a spellchecker in the
    // language boxes; made on first use.
    std::unique_ptr<platform::TGdiBitmap> SpellcheckerMark;
};

namespace {

// A command's toolbar image on its olive background (the bottom-left pixel then names the
// colour to leave out); null when the command has no image.
std::unique_ptr<platform::TGdiBitmap> CommandImageBitmap(int32_t Command) {
    TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    Images.LoadImages(false);
    if (Images.ImageIndexOf(Command) < 0) return nullptr;
    const platform::TBitmapPixels Pixels = Images.CommandImage(Command);
    if (Pixels.Empty()) return nullptr;
    auto Bitmap = std::make_unique<platform::TGdiBitmap>(Pixels.Width, Pixels.Height);
    // The image is opaque, so its pixels are already premultiplied.
    for (int Y = 0; Y < Pixels.Height; ++Y)
        std::memcpy(Bitmap->Pixels() + size_t(Y) * size_t(Bitmap->Stride()),
                    Pixels.Pixels.data() + size_t(Y) * size_t(Pixels.Width),
                    size_t(Pixels.Width) * sizeof(uint32_t));
    return Bitmap;
}

// The show commands a window can be given.
enum : int32_t {
    ShowHide = 0,
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    Show = 5,
    Minimize = 6,
    Restore = 9
};

void ShowFormAs(void* Window, int32_t ShowCmd) {
    auto* Form = static_cast<platform::TForm*>(Window);
    if (!Form) return;
    switch (ShowCmd) {
    case ShowHide:
        Form->Hide();
        return;
    case ShowMinimized:
    case Minimize:
        Form->SetWindowState(platform::wsMinimized);
        break;
    case ShowMaximized:
        Form->SetWindowState(platform::wsMaximized);
        break;
    case ShowNormal:
    case Restore:
        Form->SetWindowState(platform::wsNormal);
        break;
    default:
        break;
    }
    Form->Show();
}

bool BrowseFolder(const std::string& Title, std::string& Folder) {
    platform::TOpenDialog Dialog(nullptr);
    Dialog.Title = Title;
    Dialog.InitialDir = Folder;
    Dialog.Options |= platform::ofPickFolder;
    if (!Dialog.Execute()) return false;
    Folder = Dialog.FileName;
    return true;
}

bool PickColor(int32_t& Color) {
    platform::TColorDialog Dialog(nullptr);
    Dialog.Color = Color;
    if (!Dialog.Execute()) return false;
    Color = Dialog.Color;
    return true;
}

uint32_t HeldShiftState() {
    const uint32_t Buttons = platform::MouseButtonsDown();
    return (platform::IsKeyDown(platform::VK_SHIFT) ? ssShift : 0) |
           (platform::IsKeyDown(platform::VK_MENU) ? ssAlt : 0) |
           (platform::IsKeyDown(platform::VK_CONTROL) ? ssCtrl : 0) | ((Buttons & 1) ? ssLeft : 0) |
           ((Buttons & 2) ? ssRight : 0);
}

// Fonts came or went, or the system colours changed: every document window lays out and
// paints again.
void RefreshDocWindows() {
    GetDocDispatcher().RefreshAllDocWindows();
}

// The font manager read the system's fonts again: the documents are laid out with them, and
// the symbol window offers them.
void FontsRefreshed() {
    GetDocDispatcher().ReformatAllDocs();
    if (TInsertSymbolForm* Symbols = InsertSymbolWindow()) Symbols->RefreshFonts();
    RefreshDocWindows();
}

bool AnotherInstanceRuns() {
    const TMainForm* Main = GetMainForm();
    return !FindInstanceWindow(isAny, Main ? Main->InstanceEndpoint() : std::string()).empty();
}

void InstallShellHooks(TShellRoot& R) {
    TDocumentHooks Doc = DocumentHooks();
    Doc.SetShell(&R.Shell);
    Doc.UserPrompts = &R.UserPrompts;
    Doc.Edit = &R.EditHooks;
    Doc.Proofing = &ProofingDialogServices(); // the spellcheck services with the dialogs
    SetDocumentHooks(Doc);

    // The spellchecker asks for a word's capitalisation and edits user dictionaries through
    // the dialogs.
    TSpellcheckHooks Spell = SpellcheckHooks();
    Spell.Dialogs = &SpellcheckDialogs();
    SetSpellcheckHooks(Spell);

    // The shell's commands reach the dialogs above it through the main-window services.
    TMainServices Main = MainServices();
    Main.Dialogs = &R.DialogRequests;
    SetMainServices(Main);

    TFilesHooks Files = FilesHooks();
    Files.Load = &R.LoadHost;
    Files.Save = &R.SaveHost;
    SetFilesHooks(Files);

    // One object serves every role of the document windows that the shell answers.
    TDocWindowServices Window = DocWindowServices();
    Window.Use(R.WindowHost);
    // Copies offer HTML through the HTML writer's clipboard mode.
    Window.ClipboardHtml = &HtmlClipboardWriter();
    Window.Panels = &R.Board;
    Window.ClipPopup = &R.ClipPopup;
    Window.Completion = &CompletionSource(); // word completion of the spellcheckers' lists
    Window.Spelling = &R.Spelling;
    Window.Sounds = &R.SoundRole;
    Window.Bullets = &GetFloatingToolbars(); // the main window's floating bullets toolbar
    SetDocWindowServices(Window);
    // The main window's interface pass fills its place for the board; the board then serves
    // the side-panel role of the main window's services.
    SetControlBoardUpdater([&R](platform::TPanel& Place, bool Wanted) {
        if (MainServices().Panels != &R.Board) {
            TMainServices S = MainServices();
            S.Panels = &R.Board;
            SetMainServices(S);
        }
        R.Board.Update(Place, Wanted);
    });

    // The document spellcheck: its dialog, the timer's background step and the host the
    // spellcheck manager reports dictionary changes to.
    Spell = SpellcheckHooks();
    Spell.Host = &R.SpellcheckHost;
    SetSpellcheckHooks(Spell);
    SetBackgroundSpellcheck(&R.BackgroundSpellcheck);
    InstallFileDialogPanels();

    TFoundationHooks F = FoundationHooks();
    F.MsgDlgHost = &R.MsgDlgHost;
    F.LinkHost = &R.LinkHost;
    F.PlayEvent = &PlayProgramEvent;
    F.FontsChanged = &RefreshDocWindows;
    F.FontsRefreshed = &FontsRefreshed;
    F.RefreshDocuments = &RefreshDocWindows;
    F.StyleHotKeyText = [](uint32_t Key) { return GetHotKeyManager().KeyCodeToText(Key); };
    F.OtherInstanceRunning = &AnotherInstanceRuns;
    F.IsKeyDown = [](int32_t Key) { return Key >= 0 && platform::IsKeyDown(uint16_t(Key)); };
    F.AsyncShiftState = &HeldShiftState;
    F.Beep = [](uint32_t Type) { platform::MessageBeep(Type); };
    F.SpellcheckerMark = [&R]() -> const platform::TGdiBitmap* {
        if (!R.SpellcheckerMark) R.SpellcheckerMark = CommandImageBitmap(cmSpellcheck);
        return R.SpellcheckerMark.get();
    };
    F.ShowWindow = &ShowFormAs;
    F.BrowseForFolder = &BrowseFolder;
    F.RunColorDialog = &PickColor;
    SetFoundationHooks(F);

    // The whole-document AutoCorrect run asks through its notice; automatic lists come from
    // the list gallery.
    TAutocorrectHooks Autocorrect = AutocorrectHooks();
    Autocorrect.Notice = [](TDoc& Doc, const std::string& Text, const std::string& Word,
                            uint32_t Lang, bool PollOnly) {
        // The main window's menus and toolbars are not refreshed while the notice runs: its
        // blink undoes and redoes the correction, which would make their states flicker.
        TUIUpdatesLock Held;
        return AutocorrectNotice().Ask(Doc, Text, Word, Lang, PollOnly);
    };
    Autocorrect.HideNotice = [] { AutocorrectNotice().Hide(); };
    // While a run asks, no periodic backup starts: it would save half-corrected documents.
    Autocorrect.DocumentRunning = [BackupWasRunning = false](bool Running) mutable {
        AutocorrectNotice().DocumentRunning(Running);
        if (TMainForm* Main = GetMainForm()) {
            bool& Round = Main->Timers().BackupRoundRunning;
            if (Running) {
                BackupWasRunning = Round;
                Round = true;
            } else {
                Round = BackupWasRunning;
            }
        }
    };
    Autocorrect.ListGallery = [](int Kind) { return MainServices().Panels->ListGallery(Kind); };
    Autocorrect.DefaultGalleryIndex = [](int Kind) {
        return Kind == 0 ? Options.Internal.DefBulList : Options.Internal.DefNumList;
    };
    SetAutocorrectHooks(std::move(Autocorrect));

    TFoundationUiHooks Ui = FoundationUiHooks();
    Ui.PlaceFormAtBottom = [](platform::TForm* Form, bool AboveStatusBar) {
        if (!Form) return;
        if (TMainForm* Main = GetMainForm())
            Main->PlaceFormAtBottom(*Form, AboveStatusBar);
        else
            Form->SetPosition(platform::poScreenCenter);
    };
    Ui.ScreenOrigin = [] {
        return platform::Screen ? platform::Screen->DesktopOrigin() : TPoint{};
    };
    Ui.RunCommand = [](int32_t Command) { GetCommandManager().Execute(Command); };
    Ui.ShowHelpTopic = [](int32_t Topic) { GetHelpManager().ShowTopic(Topic); };
    Ui.BeginProgress = [&R](int32_t Steps, const std::string& Text) {
        R.ProgressDone = 0;
        MainServices().Progress->BeginProgress(Steps, Text);
    };
    Ui.StepProgress = [&R] { MainServices().Progress->SetProgress(++R.ProgressDone); };
    Ui.EndProgress = [] { MainServices().Progress->EndProgress(); };
    Ui.CommandText = [](int32_t Command) {
        return GetCommandManager().GetCommandCaption(Command, true);
    };
    Ui.SetMenuImages = [](platform::TMenu* Menu, bool Show) {
        GetCommandManager().SetMenuImages(Menu, Show);
    };
    // The toolbars' boxes: where they stand, and whether their previews show.
    Ui.IsToolbarCombo = [](TAdvComboBox* Combo, bool& OnMainWindow) {
        auto* Box = dynamic_cast<TToolbarComboBox*>(Combo);
        if (!Box) return false;
        auto* Row = dynamic_cast<TToolbarRow*>(Box->Owner());
        OnMainWindow = Row && Row->Index() == 0;
        return true;
    };
    Ui.ComboBoxHintsEnabled = [] { return GetToolbarManager().Settings.ComboBoxHints; };
    Ui.KeepOverflowWindowsOpen = [] { GetToolbarManager().PopupOpen = true; };
    // A combo's preview stands on the page colour of the colour scheme in use, as the page.
    Ui.HintColor = [] {
        return ColorManager ? ColorManager->GetCurrentPalette()[csPageBackground].Color
                            : platform::clInfoBk;
    };
    Ui.AddFoldersToHistory = [](const std::vector<std::string>& Folders) {
        for (const std::string& Folder : Folders)
            TDocDispatcher::OpenFolders().Add(Folder);
    };
    SetFoundationUiHooks(Ui);
    SetStringBrowserShow(ShowStringBrowser);
}

} // namespace

TShellRootPtr MakeShellRoot() {
    TShellRootPtr R(new TShellRoot);
    R->Sounds.SetOutput(&R->Mixer);
    R->Sounds.SetSystemOutput(&R->SystemSound);
    SetSoundManager(&R->Sounds);
    // The managers exist before the options are read (their stored parts load with them).
    InitHotKeyManager();
    GetHotKeyManager().SetHost(&R->HotKeyHost);
    InitToolbarManager();
    GetToolbarManager().SetDropDownSource(&R->ToolbarGalleries);
    TCommandManager& Commands = GetCommandManager();
    Commands.SetHost(&R->CommandHost);
    Commands.SetCommandWindows(&R->PanelWindows);
    RegisterCommandHandlers(Commands);
    SetAboutVersionText(ProgramVersionText);
    InstallShellHooks(*R);
    // The file associations reach the user's desktop through its XDG folders.
    SetDesktopAssociations(&XdgDesktopAssociations());

    // Keys reach the hot-key machinery's state before any control sees them.
    platform::InstallKeyStateFilter();
    return R;
}

void FreeShellRoot(TShellRoot* Root) {
    if (!Root) return;
    // The symbol window lives until the program ends (its face and character are kept).
    FreeInsertSymbolWindow();
    FreeAutocorrectNotice();
    SetControlBoardUpdater({});
    TMainServices Main = MainServices();
    if (Main.Dialogs == &Root->DialogRequests) Main.Dialogs = nullptr;
    if (Main.Panels == &Root->Board) Main.Panels = nullptr;
    SetMainServices(Main);
    SetBackgroundSpellcheck(nullptr);
    TFoundationHooks F = FoundationHooks();
    if (F.LinkHost == &Root->LinkHost) {
        F.LinkHost = nullptr;
        SetFoundationHooks(F);
    }
    SetFileDialogHooks({});
    SetDesktopAssociations(nullptr);
    TSpellcheckHooks Spell = SpellcheckHooks();
    if (Spell.Host == &Root->SpellcheckHost) {
        Spell.Host = nullptr;
        SetSpellcheckHooks(Spell);
    }
    // The palette was saved with the options; its hidden document goes before the managers.
    FreeFormatPalette();
    InitFormatPaletteSettings(nullptr, false);
    // The managers go with their references to the hosts.
    if (GetSoundManager() == &Root->Sounds) SetSoundManager(nullptr);
    FreeHelpManager();
    SetStringBrowserShow(nullptr);
    FreeCommandManager();
    DoneToolbarManager();
    DoneHotKeyManager();
    delete Root;
}

} // namespace mv
