/*
 * Runs the shell's file commands through a real TCommandManager and checks what they do to
 * documents, options, files and the main window. The fixture registers the command handlers and
 * puts recorders in place of dialogs, message boxes, sounds, the Ctrl key, printing and program
 * starts; a test executes a command and then reads the recorders. Commands act on the dispatcher's
 * active document, so a test picks its target with ActivateDocument. Options, hooks and the format
 * clipboards are shared by the whole program, which is why the fixture copies hooks and clipboards
 * before changing them and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Sections.h"
#include "document/SmallCommands.h"
#include "docwindow/DocForm.h"
#include "files/DocFiles.h"
#include "files/UnpackedZip.h"
#include "foundation/CommandIds.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/FormatDescr.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "layout/DocLayout.h"
#include "platform/system/Process.h"
#include "proofing/SpellcheckManager.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"
#include "shell/commands/CommandWindows.h"
#include "shell/commands/FileCommands.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace file_commands_test {

namespace fs = std::filesystem;

// The main window as the file commands see it.
struct TFileMain : TInterfaceRefresh, TWindowModes, TProgramState, TPrompts, TDialogRequests {
    // The tool codes the tests rely on: 0 no tool, 1 Easy Hand, 2 Format Brush, 3 Magnifying
    // Glass, 4 Highlight.
    int32_t Tool = 0;
    // Requested and immediate refreshes are counted apart, so a test can tell which of the two a
    // command used.
    int Refreshes = 0, ImmediateRefreshes = 0, ToolRepaints = 0, Closes = 0;
    bool Enabled = true;
    std::vector<std::string> DialogTitles;
    int32_t ToolMode() override { return Tool; }
    void SetToolMode(int32_t Mode) override { Tool = Mode; }
    void RequestUpdateUI() override { ++Refreshes; }
    void UpdateUI() override { ++ImmediateRefreshes; }
    void RepaintToolStates() override { ++ToolRepaints; }
    void CloseMainWindow() override { ++Closes; }
    int MisspellingRequests = 0;
    void RequestNextMisspelling() override { ++MisspellingRequests; }
    bool MainWindowEnabled() override { return Enabled; }
    std::vector<std::string> FavoriteFolders;
    std::string FavoriteChoice; // empty: the dialog is cancelled
    bool ShowAddToFavoritesDialog(const std::vector<std::string>& Folders,
                                  std::string& Chosen) override {
        // Recorded before the cancel check, so a test can look at the offered folders even when
        // the dialog is cancelled.
        FavoriteFolders = Folders;
        if (FavoriteChoice.empty()) return false;
        Chosen = FavoriteChoice;
        return true;
    }
    bool OpenDocumentDialog(TOpenDocDialog& Dialog) override {
        // This dialog is always cancelled: the title shows that it was asked for, and no document
        // comes of it.
        DialogTitles.push_back(Dialog.Title);
        return false;
    }
    // The project dialogs answer with ProjectChoice (empty: cancelled); Proposed records what
    // they were given.
    std::string ProjectChoice, ZipChoice;
    std::vector<std::string> Proposed;
    bool SaveZipDialog(std::string& FileName) override {
        // The prefixes "zip ", "save " and "open " keep the dialogs apart in the one list. The
        // proposal is noted before the answer overwrites FileName.
        Proposed.push_back("zip " + FileName);
        if (ZipChoice.empty()) return false;
        FileName = ZipChoice;
        return true;
    }
    bool DocProjectDialog(bool Save, std::string& FileName) override {
        Proposed.push_back((Save ? "save " : "open ") + FileName);
        if (ProjectChoice.empty()) return false;
        FileName = ProjectChoice;
        return true;
    }
};

struct TFileHost : TCommandHost {
    // Ties the command document to the active one, so activating a document chooses what the next
    // command works on.
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

struct TRecordingServices : TFileCommandServices {
    std::vector<std::string> Log;
    void PrintDocument(TDoc& Doc) override { Log.push_back("Print " + Doc.FileName); }
    void BackupOptionsDialog() override { Log.push_back("BackupOptions"); }
    void OpenFolder(const std::string& Folder) override { Log.push_back("Open " + Folder); }
};

// Records the commands of one range instead of running them.
struct TRangeRecorder : TCommandHandler {
    std::vector<int32_t> Ran;
    std::vector<uint8_t> KindsSeen;
    bool Execute(TCommandManager& M, int32_t Command, const void*) override {
        Ran.push_back(Command);
        // The kind override has to be read while the command runs, because it may be taken back as
        // soon as Execute returns. Without a command document nothing is noted, so this list can
        // be shorter than Ran.
        if (TDoc* Doc = M.GetCommandDoc()) KindsSeen.push_back(Doc->KindOverride());
        return true;
    }
};

class FileCommandsTest : public ::testing::Test {
protected:
    FileCommandsTest() {
        // Templates, backups and favourites all point into the scratch folder, so commands that
        // create folders or files leave the user's own alone.
        GetDocDispatcher().TemplatesFolder = (Env.Dir / "Templates").string() + "/";
        Options.BackupFolder = (Env.Dir / "Backups").string();
        Options.Internal.FavFolder = (Env.Dir / "Favorites").string();
        RegisterCommandHandlers(Manager);
        Manager.SetHost(&Host);
        SetFileCommandServices(&Services);
        test::SetFoundationHook(&TFoundationHooks::PlayEvent,
                                [this](int32_t Id) { Sounds.push_back(Id); });
        // Only the Ctrl key is ever reported as down, and only while CtrlDown is set; the state of
        // the real keyboard has no influence.
        test::SetFoundationHook(&TFoundationHooks::IsKeyDown,
                                [this](int32_t Key) { return Key == 0x11 && CtrlDown; });
    }
    ~FileCommandsTest() override {
        // Services and the hook lambdas belong to this object, so they must be unhooked before its
        // members are destroyed.
        SetFileCommandServices(nullptr);
        SetFoundationHooks(OldFoundation);
        FontFormatClipboard = SavedFontClip;
        ParFormatClipboard = SavedParClip;
        TDocDispatcher::WritingStats().clear();
    }
    TDocDispatcher& D() { return GetDocDispatcher(); }
    TDoc& Open(int Pars = 2) { return Env.OpenGenerated(Pars); }

    // These three copies are initialised before Env and before the constructor body, so they hold
    // the state from before the fixture touched anything.
    TFoundationHooks OldFoundation = FoundationHooks();
    TFontFormatClipboard SavedFontClip = FontFormatClipboard;
    TParFormatClipboard SavedParClip = ParFormatClipboard;
    TFileMain Main;
    // Built from Main, so Main has to be declared first; it is then also destroyed after Env.
    test::TShellTestEnv Env{Main};
    TFileHost Host;
    TRecordingServices Services;
    TCommandManager Manager;
    std::vector<int32_t> Sounds;
    bool CtrlDown = false;
    // No program is started: the e-mail commands hand their files to a recorder.
    platform::TRecordingLauncher Launcher;
    // Declared after Launcher, whose address it holds, so that it is gone before the recorder is.
    platform::TScopedProcessLauncher LauncherScope{&Launcher};
    // The initialiser is here for its side effect: it sets exit code 0 in the recorder's result,
    // so a command that starts a helper sees it succeed. It must follow Launcher, since members
    // are initialised in order.
    bool LauncherAnswers = [this] { return Launcher.Result.ExitCode = 0, true; }();
};

// The commands whose worker is not part of the program: shown, never enabled.
const std::set<int32_t> Unavailable{cmCreatePersonalSettings,
                                    cmSpellMoreAutocorrect,
                                    cmAutoCorrect,
                                    cmAutocorrectOptions,
                                    cmViduzIrir,
                                    cmAddToViduzIrir,
                                    cmThesaurus,
                                    cmOrganizeFavorites};

// Enabled without any document open.
const std::set<int32_t> AlwaysEnabled{cmNewDocument,
                                      cmCustomizeStatusBar,
                                      cmNewDocumentFromTemplate,
                                      cmOpenDocument,
                                      cmViewBackups,
                                      cmBackupOptions,
                                      cmDocumentTemplates,
                                      cmRecentDocsRemoveObsolete,
                                      cmRecentDocsRemoveAll,
                                      cmInsertedFilesRemoveObsolete,
                                      cmInsertedFilesRemoveAll,
                                      cmFolderHistoryRemoveObsolete,
                                      cmFolderHistoryRemoveAll,
                                      cmExit,
                                      cmFavoritesSubmenu,
                                      cmFavoritesList,
                                      cmAddToFavorites,
                                      cmDocProjectCommands,
                                      cmNewDocProject,
                                      cmOpenDocProject,
                                      cmNewRtfDocument,
                                      cmNewDocDocument,
                                      cmNewDocxDocument,
                                      cmNewEncryptedDocument,
                                      cmNewTextDocument,
                                      cmToolPickFormat};

// Enabled with an unmodified document open that was read from a file, no selection, no
// print preview and no editing time.
const std::set<int32_t> DisabledWithDocument{
    cmSaveDocument, cmSaveAllDocuments, cmToolSwitchGlassHand, cmNoSpellingSuggestions,
    cmNoSpellchecker, cmResetWritingStats, cmResetAllWritingStats, cmUnderlineMisspellings,
    // no document project open
    cmSaveDocProject, cmSaveDocProjectAs, cmCloseDocProject};

std::vector<int32_t> RangeCommands() {
    std::vector<int32_t> Ids;
    // Both ends count: 100 and 2999 are in the range. Order follows AllCommandIds, which is also
    // the order in which the test below runs the commands.
    for (int32_t Id : AllCommandIds)
        if (Id >= 100 && Id <= 2999) Ids.push_back(Id);
    return Ids;
}

TEST_F(FileCommandsTest, EnabledStatesWithAndWithoutADocumentAndEveryCommandRuns) {
    // Underline Misspellings depends on this bit; with it off the command belongs to
    // DisabledWithDocument. The cast brings the int-sized mask back to the width of the flags.
    Options.Spellcheck.Flags2 &= uint16_t(~0x80u); // spellcheck as you type off
    // The comparison works both ways, so a command added to the range must be entered in the sets
    // above if it is enabled without a document or disabled with one. Left out of all of them, it
    // is expected to be disabled now and enabled once a document is open.
    for (int32_t Id : RangeCommands())
        EXPECT_EQ(Manager.IsCommandEnabled(Id), AlwaysEnabled.count(Id) != 0) << Id;

    TDoc& Doc = Open();
    for (int32_t Id : RangeCommands())
        EXPECT_EQ(Manager.IsCommandEnabled(Id),
                  !Unavailable.count(Id) && !DisabledWithDocument.count(Id))
            << Id;

    // A disabled command that is executed does nothing and still counts as dealt with.
    const size_t Before = D().Docs.size();
    // True is the answer even though nothing ran. That nothing ran shows in the unchanged number
    // of documents and the absence of messages.
    for (int32_t Id : Unavailable)
        EXPECT_TRUE(Manager.Execute(Id)) << Id;
    EXPECT_EQ(D().Docs.size(), Before);
    EXPECT_TRUE(Env.Messages.Texts.empty());
    (void)Doc;

    // Every enabled command runs on a small document without an error; closing and the new
    // documents change the list, so each runs on the documents open at its turn.
    Env.Messages.Answer = mbNo;
    // The enabled state is asked again at each turn because earlier commands change it. When a
    // command has closed the last document a new one is opened, since otherwise most of the
    // remaining commands would be skipped as disabled.
    for (int32_t Id : RangeCommands()) {
        if (D().Docs.empty()) Open();
        if (Manager.IsCommandEnabled(Id)) {
            EXPECT_TRUE(Manager.Execute(Id)) << Id;
        }
    }
    EXPECT_TRUE(Env.Messages.Errors.empty());
    // Exactly one command in the whole range closes the main window.
    EXPECT_EQ(Main.Closes, 1);
}

// The dialogs of the libraries above take some commands of the range.
struct TWindowTable : TCommandWindows {
    std::vector<int32_t> Ran;
    // The table claims two commands, one that must lead to a refresh and one that must not, so the
    // difference cannot come from the dialog route itself.
    bool Takes(int32_t Command) const override {
        return Command == cmOptions || Command == cmInsertSymbol;
    }
    bool IsEnabled(TCommandManager&, int32_t) override { return true; }
    bool Execute(TCommandManager&, int32_t Command, const void*) override {
        Ran.push_back(Command);
        return true;
    }
};

TEST_F(FileCommandsTest, EveryCommandOfTheRangeAsksForARefreshAlsoThroughADialog) {
    TWindowTable Windows;
    // Windows is a local object, so the manager has to let go of it again at the end of the test.
    Manager.SetCommandWindows(&Windows);
    Open();
    struct TCase {
        int32_t Command;
        bool Refreshes;
    };
    for (const TCase& C : {TCase{cmOptions, true}, TCase{cmNewRtfDocument, true},
                           TCase{cmInsertSymbol, false}, TCase{cmClearClipboardHistory, true}}) {
        // The counter runs on from case to case, so each case needs its own starting value. The
        // comparison is "more than", as a command may ask for a refresh more than once.
        const int Before = Main.Refreshes;
        EXPECT_TRUE(Manager.Execute(C.Command)) << C.Command;
        EXPECT_EQ(Main.Refreshes > Before, C.Refreshes) << C.Command;
    }
    EXPECT_EQ(Windows.Ran, (std::vector<int32_t>{cmOptions, cmInsertSymbol}));
    Manager.SetCommandWindows(nullptr);
}

TEST_F(FileCommandsTest, WordCountReportsTheDocumentsStatistics) {
    TDoc& Doc = Open();
    // A print time later than the creation time gives the report its "Last printed" line.
    Doc.Printed = Doc.Created + 1;
    Env.Messages.Texts.clear();
    ASSERT_TRUE(Manager.Execute(cmWordCount));
    ASSERT_EQ(Env.Messages.Texts.size(), 1u);
    const std::string& Text = Env.Messages.Texts[0];
    // rfind with position 0 can match only at the very start, so this checks how the text begins.
    // The two generated paragraphs make up the four words.
    EXPECT_EQ(Text.rfind("Pages: 1\rWords: 4\r", 0), 0u) << Text; // Print Layout view
    EXPECT_NE(Text.find("\rFormat: "), std::string::npos) << Text;
    EXPECT_NE(Text.find("\rLast printed: "), std::string::npos) << Text;
    // Searched for instead of compared, because other sounds may have been recorded before this
    // one.
    EXPECT_NE(std::find(Sounds.begin(), Sounds.end(), 2160), Sounds.end());
}

TEST_F(FileCommandsTest, NewDocumentsTakeTheirFormatOrGoThroughTheTemplateChooser) {
    ASSERT_TRUE(Manager.Execute(cmNewTextDocument));
    ASSERT_EQ(D().Docs.size(), 1u);
    // Format code 6 belongs to plain text; it has to be set on the new document before anything is
    // saved.
    EXPECT_EQ(D().Docs[0]->FormatCode, 6);
    EXPECT_TRUE(D().Docs[0]->Flag(dfNewDocument));
    EXPECT_EQ(Sounds, std::vector<int32_t>{2000});
    EXPECT_GT(Main.Refreshes, 0);

    // With "AlwaysShowTemplWnd" New Document asks for a template; cancelled, nothing is made.
    Options.General.AlwaysShowTemplWnd = true;
    // TFileMain cancels the chooser, so the list keeps its one document. The sound count at the
    // end shows that neither cancelled chooser made a sound.
    Manager.Execute(cmNewDocument);
    EXPECT_EQ(D().Docs.size(), 1u);
    ASSERT_EQ(Main.DialogTitles.size(), 1u);
    EXPECT_EQ(Main.DialogTitles[0], "Create Document From Template");
    // Uses the same dialog as above, told apart by its title alone.
    Manager.Execute(cmDocumentTemplates);
    EXPECT_EQ(Main.DialogTitles.back(), "Choose Document Template");
    EXPECT_EQ(Sounds.size(), 1u);
}

TEST_F(FileCommandsTest, CloseAllAsksEveryWindowFirstAndCtrlKeepsTheActiveDocument) {
    TDoc& A = Open();
    Open();
    TDoc& C = Open();
    A.Modified = 1;
    // The document opened last is the active one, and the Ctrl case below relies on C being it.
    ASSERT_EQ(GetActiveDoc(), &C);
    Sounds.clear();

    // The first document refuses (Cancel): every document stays open, nothing sounds.
    Env.Messages.Answer = mbCancel;
    Manager.Execute(cmCloseAll);
    EXPECT_EQ(D().Docs.size(), 3u);
    // Only A is modified, so there is one question. The unmodified documents stay open too, which
    // shows that all windows are asked before the first one is closed.
    EXPECT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_EQ(std::count(Sounds.begin(), Sounds.end(), 2040), 0);

    // Ctrl held on a click keeps the active document; a hot key with Ctrl does not.
    Env.Messages.Answer = mbNo;
    // mbNo now drops the changes in A, so A and the unmodified second document close and C stays.
    CtrlDown = true;
    Manager.Execute(cmCloseAll);
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0].get(), &C);
    EXPECT_EQ(std::count(Sounds.begin(), Sounds.end(), 2040), 1); // once for all
    EXPECT_GT(Main.ImmediateRefreshes, 0);
    Open();
    // CtrlDown is still set, but while a hot key is being dispatched Ctrl counts as part of the
    // key, so the active document closes as well. The manager outlives this test, so the flag is
    // reset straight after the command.
    GetHotKeyManager().Dispatching = true;
    Manager.Execute(cmCloseAll);
    GetHotKeyManager().Dispatching = false;
    EXPECT_TRUE(D().Docs.empty());

    // Close closes the command document alone.
    TDoc& E = Open();
    Open();
    // The document opened after E would otherwise be the active one, and closing it would look the
    // same as closing the last document in the list.
    D().ActivateDocument(E);
    Manager.Execute(cmClose);
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_NE(D().Docs[0].get(), &E);
}

TEST_F(FileCommandsTest, SavingWritesModifiedDocumentsAndSoundsOnce) {
    TDoc& A = Open();
    TDoc& B = Open();
    Open();
    Sounds.clear();
    // Freshly opened documents are unmodified, so neither save command has anything to do yet.
    EXPECT_FALSE(Manager.IsCommandEnabled(cmSaveDocument));
    EXPECT_FALSE(Manager.IsCommandEnabled(cmSaveAllDocuments));
    A.SetModified(true);
    B.SetModified(true);
    EXPECT_TRUE(Manager.IsCommandEnabled(cmSaveAllDocuments));
    // Two documents are written and the third is left alone, yet one sound is expected: it belongs
    // to the command, not to each file.
    Manager.Execute(cmSaveAllDocuments);
    EXPECT_FALSE(A.Modified);
    EXPECT_FALSE(B.Modified);
    EXPECT_EQ(Sounds, std::vector<int32_t>{2060});

    // Save Document saves the command document; Save To Backups files a copy of its text.
    D().ActivateDocument(B);
    B.SetModified(true);
    Manager.Execute(cmSaveDocument);
    EXPECT_FALSE(B.Modified);
    EXPECT_EQ(Sounds.size(), 2u);
    Manager.Execute(cmSaveToBackups);
    std::vector<fs::path> Backups;
    // Searched with subfolders, so the check does not depend on how the copies are arranged below
    // the backup folder.
    for (const auto& E : fs::recursive_directory_iterator(Options.BackupFolder))
        if (E.is_regular_file()) Backups.push_back(E.path());
    ASSERT_EQ(Backups.size(), 1u);
    EXPECT_NE(Backups[0].filename().string().find(fs::path(B.FileName).stem().string()),
              std::string::npos);
    // The copy leaves the document as it was.
    EXPECT_FALSE(B.Modified);
    // The copy is written beside the open documents and not opened as a fourth one.
    EXPECT_EQ(D().Docs.size(), 3u);
}

TEST_F(FileCommandsTest, ToolModesToggleSwitchAndActAtOnceOnASelection) {
    TRangeRecorder* Font = nullptr;
    {
        // The recorder takes over the Font and Sections ranges, so the commands a tool issues are
        // noted and change no text. The manager becomes the owner, while the raw pointer stays
        // usable because moving a unique_ptr does not move the object.
        auto Recorder = std::make_unique<TRangeRecorder>();
        Font = Recorder.get();
        Manager.AddHandler(std::move(Recorder), {TCommandRange::Font, TCommandRange::Sections});
    }
    TDoc& Doc = Open();
    // The switch between Magnifying Glass and Easy Hand needs print preview.
    DocLayout(Doc).SetPrintPreview(true);
    struct TSwitch {
        int32_t From, Command, To;
    };
    // The switch goes to 3 from 0 or 1, and from 3 to 1. Easy Hand turns itself off from 1 and
    // takes over from 0 or 3. cmToolNone ends at 0 wherever it starts.
    for (const TSwitch& S :
         {TSwitch{0, cmToolSwitchGlassHand, 3}, TSwitch{1, cmToolSwitchGlassHand, 3},
          TSwitch{3, cmToolSwitchGlassHand, 1}, TSwitch{0, cmToolEasyHand, 1},
          TSwitch{1, cmToolEasyHand, 0}, TSwitch{3, cmToolEasyHand, 1}, TSwitch{3, cmToolNone, 0},
          TSwitch{0, cmToolNone, 0}}) {
        // Set directly, so a row does not depend on where the previous one ended.
        Main.Tool = S.From;
        Manager.Execute(S.Command);
        EXPECT_EQ(Main.Tool, S.To) << S.From << " " << S.Command;
        // The tool is kept with the print preview's view settings.
        EXPECT_EQ(Options.Preview.Flags.MouseMode, S.To);
    }
    // Outside print preview the tool is kept in Options.View, as the checks below show, and no
    // longer in Options.Preview.
    DocLayout(Doc).SetPrintPreview(false);

    // Highlight without a selection arms the tool; with one it highlights at once.
    Main.Tool = 0;
    Manager.Execute(cmToolHighlight);
    EXPECT_EQ(Main.Tool, 4);
    EXPECT_EQ(Options.View.Flags.MouseMode, 4);
    EXPECT_TRUE(Font->Ran.empty());
    Main.Tool = 0;
    // With a selection the tool command hands over to cmApplyHighlight and leaves the tool at 0,
    // both in the main window and in the options.
    Doc.SetSelection(0, 0, 0, 4, 0);
    Manager.Execute(cmToolHighlight);
    EXPECT_EQ(Main.Tool, 0);
    EXPECT_EQ(Options.View.Flags.MouseMode, 0);
    EXPECT_EQ(Font->Ran, std::vector<int32_t>{cmApplyHighlight});
    // The override is 11 while the command runs and reads 255 again afterwards. If it were left in
    // place, later changes to this document would carry it too.
    EXPECT_EQ(Font->KindsSeen, std::vector<uint8_t>{11});
    EXPECT_EQ(Doc.KindOverride(), 255);

    // The Format Brush: empty at first (loaded with nothing set); with a stored format and
    // a selection it applies the format at once.
    FontFormatClipboard.Filled = false;
    Main.Tool = 0;
    // The selection made above still stands, so it is the empty brush that decides here: there is
    // no format to apply, and the command arms the tool instead.
    Manager.Execute(cmToolFormatBrush);
    EXPECT_EQ(Main.Tool, 2);
    EXPECT_TRUE(FontFormatClipboard.Filled);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Bold, NotSet);
    // While it is on, Highlight and Font Color only take their colour out of the brush.
    FontFormatClipboard.CharFormat.Highlight = 5;
    // The colour goes from 5 to NotSet and the tool stays at 2, so the highlight command neither
    // switches tools nor touches the selected text while the brush is on.
    Manager.Execute(cmToolHighlight);
    EXPECT_EQ(Main.Tool, 2);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Highlight, NotSet);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmToolPickFormat));
    Main.Tool = 0;
    // The clipboard is still filled from the step before, so this time the selection gets the
    // format at once through cmApplyBrushFormat. The flag that marks the applying must be cleared
    // again when the command returns.
    Manager.Execute(cmToolFormatBrush);
    EXPECT_EQ(Font->Ran.back(), cmApplyBrushFormat);
    EXPECT_FALSE(Manager.StateFlag(TCommandStateFlags::BrushApplying));
}

TEST_F(FileCommandsTest, SpellcheckAsYouTypeAsksBeforeTakingViduzIrirWithIt) {
    Open();
    Options.Spellcheck.Flags2 |= 0x80;
    Options.Edit.ViduzIrir = true;
    Options.Edit.ViduzIrir_AutoDisabled = false;
    // State 0 means switched on and 1 switched off, the reverse of what the numbers suggest. The
    // print preview command reports its state the same way.
    EXPECT_EQ(Manager.GetCommandState(cmSpellcheckAsYouType), 0);

    // No: both stay on and the interface is not refreshed.
    Env.Messages.Answer = mbNo;
    // Opening the document may already have asked for refreshes, so the count is taken just before
    // the command.
    const int Refreshes = Main.Refreshes;
    Manager.Execute(cmSpellcheckAsYouType);
    EXPECT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_NE(Env.Messages.Questions[0].find("Do you still want to disable"), std::string::npos);
    EXPECT_EQ(Manager.GetCommandState(cmSpellcheckAsYouType), 0);
    EXPECT_TRUE(Options.Edit.ViduzIrir);
    EXPECT_EQ(Main.Refreshes, Refreshes);

    // Yes: both go off, and the spelling results are looked for again; switching it on
    // again offers Viduz Irir back.
    const TSpellcheckHooks SavedSpellHooks = SpellcheckHooks();
    const TSpellcheckOptions SavedSpellOptions = Options.Spellcheck;
    // A working spellchecker with the single word "a", so that the command has results to look for
    // again. The hooks and options were copied first because this replaces them.
    proofing_test::UseSpellchecker(Env.Dir.path(), 1033, {"a"});
    const uint32_t Results = GetSpellcheckManager().ChangeCount();
    Env.Messages.Answer = mbYes;
    Manager.Execute(cmSpellcheckAsYouType);
    // A higher change count is the sign that the earlier results no longer hold.
    EXPECT_GT(GetSpellcheckManager().ChangeCount(), Results);
    FreeSpellcheckGlobals();
    SetSpellcheckHooks(SavedSpellHooks);
    // Only the list of systems is put back. Restoring the whole group would also bring back the
    // old Flags2 and undo the switch the command has just made, which the next check reads.
    Options.Spellcheck.Systems = SavedSpellOptions.Systems;
    EXPECT_EQ(Manager.GetCommandState(cmSpellcheckAsYouType), 1);
    EXPECT_FALSE(Options.Edit.ViduzIrir);
    // The flag marks that Viduz Irir went off together with the spellcheck. It is what lets the
    // next run offer it back, and it is cleared once that is accepted.
    EXPECT_TRUE(Options.Edit.ViduzIrir_AutoDisabled);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmUnderlineMisspellings));
    Manager.Execute(cmSpellcheckAsYouType);
    // The third question in all: the first was answered No, the second Yes, and this one offers
    // Viduz Irir again.
    ASSERT_EQ(Env.Messages.Questions.size(), 3u);
    EXPECT_NE(Env.Messages.Questions[2].find("is now enabled"), std::string::npos);
    EXPECT_TRUE(Options.Edit.ViduzIrir);
    EXPECT_FALSE(Options.Edit.ViduzIrir_AutoDisabled);

    // Underline Misspellings toggles its bit.
    const bool Underlined = (Options.Spellcheck.Flags2 & 0x100) != 0;
    // Needs spellcheck as you type, which the command above has just switched on again; while it
    // was off this command was disabled.
    Manager.Execute(cmUnderlineMisspellings);
    EXPECT_EQ((Options.Spellcheck.Flags2 & 0x100) != 0, !Underlined);
}

TEST_F(FileCommandsTest, WritingStatisticsResetForOneOrAllDocuments) {
    TDoc& A = Open();
    TDoc& B = Open();
    auto& Stats = TDocDispatcher::WritingStats();
    Stats.push_back({A.FileName, {}});
    std::string Upper = B.FileName;
    for (char& c : Upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The entry for B is stored in capitals although the document's own name is not, so resetting
    // B finds it only if case is ignored.
    Stats.push_back({Upper, {}});
    // A gets time and revisions, B time alone, so the reset of all documents can be checked on
    // both values.
    A.SetWritingStats(1500, 3);
    B.SetWritingStats(700, 0);
    // Typing counts a character and starts the time counting at the test's tick.
    static uint32_t Tick = 4000;
    // Time stands still at 4000 until the test moves it, so the expected sums are exact. Tick is
    // static, which lets the lambda read it without a capture.
    const TEditingTickSource OldTick = SetEditingTickSource([] { return Tick; });
    TDocForm* FormB = DocFormOf(B);
    ASSERT_NE(FormB, nullptr);
    FormB->TypeCharacter('x');
    ASSERT_EQ(FormB->TypedCharCount(), 1);
    // The first action has no earlier one to measure from, so it adds the fixed EditingActionMs to
    // the 700 already there.
    ASSERT_EQ(B.EditingTime(), 700 + EditingActionMs);

    D().ActivateDocument(B);
    ASSERT_TRUE(Manager.IsCommandEnabled(cmResetWritingStats));
    // Has to clear three things: the document's time, the form's count of typed characters and the
    // stored entry under the file name.
    Manager.Execute(cmResetWritingStats);
    EXPECT_EQ(B.EditingTime(), 0);
    EXPECT_EQ(FormB->TypedCharCount(), 0);
    // The time counting starts afresh with the next edit: its first action counts a second,
    // not the time since the typing.
    Tick += 5000;
    B.AddEditingTime();
    EXPECT_EQ(B.EditingTime(), EditingActionMs);
    // Removes the time just added, so that the command is expected to be disabled again below.
    B.ResetWritingStats();
    SetEditingTickSource(OldTick);
    ASSERT_EQ(Stats.size(), 1u); // the entry is matched without regard to case
    EXPECT_EQ(Stats[0].FileName, A.FileName);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmResetWritingStats));

    // B has nothing left, but A still has its 1500 and its entry, and that is enough to enable the
    // command for all documents.
    ASSERT_TRUE(Manager.IsCommandEnabled(cmResetAllWritingStats));
    Manager.Execute(cmResetAllWritingStats);
    EXPECT_EQ(A.EditingTime(), 0);
    EXPECT_EQ(A.RevisionCount(), 0);
    EXPECT_TRUE(Stats.empty());
    EXPECT_FALSE(Manager.IsCommandEnabled(cmResetAllWritingStats));
}

TEST_F(FileCommandsTest, PageOrientationPreviewAndHyphenationChangeTheDocument) {
    TDoc& Doc = Open(3);
    Sounds.clear();
    // A copy, because the command changes the live settings. The reference taken below follows the
    // section, and after Undo the settings are read through the section again instead.
    const TPageSetup Old = Doc.Sections[0]->PageSetup;
    ASSERT_FALSE(Old.Landscape());
    Manager.Execute(cmChangePageOrientation);
    const TPageSetup& New = Doc.Sections[0]->PageSetup;
    EXPECT_TRUE(New.Landscape());
    // Width and height change places while the left margin keeps its value; the margins do not
    // turn with the page.
    EXPECT_EQ(New.PageWidth, Old.PageHeight);
    EXPECT_EQ(New.PageHeight, Old.PageWidth);
    EXPECT_EQ(New.LeftMargin, Old.LeftMargin);
    // One Undo must take back the whole change, the orientation as well as the page size.
    Doc.Undo();
    EXPECT_FALSE(Doc.Sections[0]->PageSetup.Landscape());
    EXPECT_EQ(Doc.Sections[0]->PageSetup.PageWidth, Old.PageWidth);

    // Two sections of different page settings: the caret's section alone turns.
    const fs::path Two = Env.Dir / "two.rtf";
    {
        // The stream lives in its own block so that the file is flushed and closed before OpenFile
        // reads it. Only the second section sets a left margin, which makes the two page settings
        // differ.
        std::ofstream Out(Two, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 "
               "\\sectd\\sbkpage One\\par\\sect\\sectd\\sbkpage\\margl2000 Two\\par}";
    }
    ASSERT_TRUE(D().OpenFile(Two.string()));
    TDoc& Sections = *D().Docs.back();
    ASSERT_EQ(Sections.Sections.size(), 2u);
    // The caret goes into the second section, so turning the first one by mistake would show.
    Sections.SetCaretAt(Sections.Sections[1]->FirstPar, 0, 0, 0);
    Manager.Execute(cmChangePageOrientation);
    EXPECT_FALSE(Sections.Sections[0]->PageSetup.Landscape());
    EXPECT_TRUE(Sections.Sections[1]->PageSetup.Landscape());
    // The remaining checks are about the first document, and the commands follow the active one.
    D().ActivateDocument(Doc);

    Manager.Execute(cmPrintPreview);
    EXPECT_EQ(Manager.GetCommandState(cmPrintPreview), 0);
    // The second run leaves print preview again, as state 1 shows. The sound list is compared
    // whole, so nothing since it was cleared, page orientation included, may have sounded.
    Manager.Execute(cmPrintPreview);
    EXPECT_EQ(Manager.GetCommandState(cmPrintPreview), 1);
    EXPECT_EQ(Sounds, (std::vector<int32_t>{2100, 2100}));

    // Kept as a copy of all three values, so the comparison after Undo also catches a change in a
    // value the command should not touch.
    const std::array<int32_t, 3> Hyph = Doc.HyphenationSettings;
    Manager.Execute(cmAutomaticHyphenation);
    // The command turns automatic hyphenation over and leaves the capitals bit as it was.
    EXPECT_EQ(Manager.IsCommandChecked(cmAutomaticHyphenation),
              (Hyph[0] & TDoc::HyphAutomatic) == 0);
    EXPECT_EQ(Doc.HyphenationSettings[0] & TDoc::HyphCapitals, Hyph[0] & TDoc::HyphCapitals);
    Doc.Undo();
    EXPECT_EQ(Doc.HyphenationSettings, Hyph);

    Manager.Execute(cmPrintDocument);
    EXPECT_EQ(Services.Log, std::vector<std::string>{"Print " + Doc.FileName});
    EXPECT_EQ(Sounds.back(), 2080);
}

TEST_F(FileCommandsTest, FileListsBackupsAndExit) {
    const std::string Kept = Env.WriteRtf("kept.rtf");
    TFileList& Recent = TDocDispatcher::RecentDocs();
    // The first file was written just above and the second never existed, so only the second
    // counts as obsolete.
    Recent.Items = {Kept, (Env.Dir / "gone.rtf").string()};
    // Cleared so that the stale flag found below can only come from the command.
    Manager.StateFlags = 0;
    Manager.Execute(cmRecentDocsRemoveObsolete);
    EXPECT_EQ(Recent.Items, std::vector<std::string>{Kept});
    EXPECT_TRUE(Manager.StateFlag(TCommandStateFlags::RecentDocsStale));
    TDocDispatcher::InsertedDocs().Items = {Kept};
    Manager.Execute(cmInsertedFilesRemoveAll);
    EXPECT_TRUE(TDocDispatcher::InsertedDocs().Items.empty());
    // Emptying the list of inserted files must not touch the recent documents, although both named
    // the same file.
    EXPECT_EQ(Recent.Items.size(), 1u);
    Manager.Execute(cmRecentDocsRemoveAll);
    EXPECT_TRUE(Recent.Items.empty());

    // View Backups makes the folder before it is opened.
    Manager.Execute(cmViewBackups);
    // The folder did not exist before, as no backup was written in this test.
    EXPECT_TRUE(fs::is_directory(Options.BackupFolder));
    Manager.Execute(cmBackupOptions);
    EXPECT_EQ(Services.Log,
              (std::vector<std::string>{"Open " + Options.BackupFolder, "BackupOptions"}));

    // Exit closes the main window unless a modal window is over it.
    Main.Enabled = false;
    // A disabled main window stands for one with a modal window over it.
    Manager.Execute(cmExit);
    EXPECT_EQ(Main.Closes, 0);
    Main.Enabled = true;
    Manager.Execute(cmExit);
    EXPECT_EQ(Main.Closes, 1);
}

// Records the favourites the parameterised command is asked to add.
struct TFavoriteRecorder : TCommandHandler {
    std::vector<TAddToFavorites_Options> Added;
    bool Execute(TCommandManager&, int32_t Command, const void* Param) override {
        // Param points to a TAddToFavorites_Options for this command only, so no other command of
        // the range may reach the cast. The options are copied, since they need not outlive the
        // call.
        if (Command == cmAddFavorite)
            Added.push_back(*static_cast<const TAddToFavorites_Options*>(Param));
        return true;
    }
};

TEST_F(FileCommandsTest, AddToFavoritesAsksForAFolderOnlyWhenThereAreSubfolders) {
    TFavoriteRecorder* Param = nullptr;
    {
        auto Recorder = std::make_unique<TFavoriteRecorder>();
        Param = Recorder.get();
        // Add To Favorites does not store anything itself but passes file and folder on to
        // cmAddFavorite, which belongs to this range; the recorder catches it there.
        Manager.AddHandler(std::move(Recorder), {TCommandRange::ParamFile});
    }
    // Without a document nothing is added.
    Manager.Execute(cmAddToFavorites);
    EXPECT_TRUE(Param->Added.empty());

    TDoc& Doc = Open();
    // The folder exists but has no subfolders, so there is nothing to choose: the document goes to
    // the top folder, named "", and no dialog appears.
    fs::create_directories(Options.Internal.FavFolder);
    Manager.Execute(cmAddToFavorites);
    ASSERT_EQ(Param->Added.size(), 1u);
    EXPECT_EQ(Param->Added[0].FileName, Doc.FileName);
    EXPECT_EQ(Param->Added[0].Folder, "");
    EXPECT_TRUE(Main.FavoriteFolders.empty());

    fs::create_directories(fs::path(Options.Internal.FavFolder) / "Work" / "Old");
    fs::create_directories(fs::path(Options.Internal.FavFolder) / "Home");
    const int Refreshes = Main.Refreshes;
    Manager.Execute(cmAddToFavorites); // cancelled: nothing added, no refresh
    // The empty string comes first and stands for the favourites folder itself. Then follow the
    // subfolders in sorted order, nested ones as a path with a slash.
    EXPECT_EQ(Main.FavoriteFolders, (std::vector<std::string>{"", "Home", "Work", "Work/Old"}));
    EXPECT_EQ(Param->Added.size(), 1u);
    EXPECT_EQ(Main.Refreshes, Refreshes);
    Main.FavoriteChoice = "Work/Old";
    Manager.Execute(cmAddToFavorites);
    ASSERT_EQ(Param->Added.size(), 2u);
    EXPECT_EQ(Param->Added[1].Folder, "Work/Old");
    // The choice is remembered in the options.
    EXPECT_EQ(Options.Internal.LastFavSubfolder, "Work/Old");
}

// "Show next misspelling" (the desktop-wide hot key's command) asks the main window for the next
// misspelling; it needs a document that is not in print preview.
TEST_F(FileCommandsTest, ShowNextMisspellingAsksTheMainWindowForIt) {
    EXPECT_FALSE(Manager.IsCommandEnabled(cmShowNextMisspelling));
    TDoc& Doc = Open();
    // A document alone is enough to enable the command; the check in print preview below uses the
    // same document, so only the view makes the difference.
    ASSERT_TRUE(Manager.IsCommandEnabled(cmShowNextMisspelling));
    Manager.Execute(cmShowNextMisspelling);
    EXPECT_EQ(Main.MisspellingRequests, 1);
    DocLayout(Doc).SetPrintPreview(true);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmShowNextMisspelling));
    DocLayout(Doc).SetPrintPreview(false);
}

// With a project open the command asks: Yes adds the project file, No the document alone,
// Cancel nothing.
TEST_F(FileCommandsTest, AddToFavoritesOffersTheOpenProject) {
    auto Recorder = std::make_unique<TFavoriteRecorder>();
    TFavoriteRecorder* Param = Recorder.get();
    // The pointer had to be taken before this line, since Recorder is empty once it has been moved
    // into the manager.
    Manager.AddHandler(std::move(Recorder), {TCommandRange::ParamFile});
    fs::create_directories(Options.Internal.FavFolder);
    TDoc& Doc = Open();
    const std::string Project = (Env.Dir / "work.mvdp").string();
    Main.ProjectChoice = Project;
    // The save dialog answers with work.mvdp, so the new project is open under that name and the
    // question below calls it "work".
    ASSERT_TRUE(Manager.Execute(cmNewDocProject));
    struct TCase {
        TMessageButton Answer;
        std::string Added; // "" nothing
    } Cases[] = {{mbYes, Project}, {mbNo, Doc.FileName}, {mbCancel, ""}};
    for (const TCase& C : Cases) {
        // Both recorders collect across the cases, so they are emptied for the exact counts that
        // follow.
        Param->Added.clear();
        Env.Messages.Texts.clear();
        Env.Messages.Answer = C.Answer;
        Manager.Execute(cmAddToFavorites);
        ASSERT_EQ(Env.Messages.Texts.size(), 1u);
        EXPECT_EQ(Env.Messages.Texts[0],
                  "Would you like to add the active document project \"work\" to your Mervolin "
                  "Favorites?\r\rIf you click \"No\", only the active document (\"" +
                      Doc.FileName + "\") will be added to your Mervolin Favorites.");
        // For Cancel the command must not reach cmAddFavorite at all, not even with an empty file
        // name.
        if (C.Added.empty()) {
            EXPECT_TRUE(Param->Added.empty());
            continue;
        }
        ASSERT_EQ(Param->Added.size(), 1u);
        EXPECT_EQ(Param->Added[0].FileName, C.Added);
    }
}

TEST_F(FileCommandsTest, ProjectCommandsMakeSaveReopenAndCloseAProject) {
    TDoc& A = Open();
    TDoc& B = Open();
    const std::string Project = (Env.Dir / "work.mvdp").string();
    Main.ProjectChoice = Project;
    ASSERT_TRUE(Manager.Execute(cmNewDocProject));
    ASSERT_NE(CurrentDocProject(), nullptr);
    // The proposal is the default document folder followed by "New project", without an extension.
    EXPECT_EQ(Main.Proposed.back(), "save " + GetDefaultDocFolder() + "New project");
    EXPECT_TRUE(Manager.IsCommandEnabled(cmSaveDocProject));
    // B was opened last and is active, so A is activated to show that the mark in the file follows
    // the active document and not the order.
    D().ActivateDocument(A);
    ASSERT_TRUE(Manager.Execute(cmSaveDocProject));
    // One file name per line in the order of the open documents, with a star before the active
    // one. CR LF stands between the names and not after the last.
    const std::string Expected = "*" + A.FileName + "\r\n" + B.FileName;
    std::ifstream In(Project, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Expected);

    // Closing the last document offers to close the project; Yes closes it.
    ASSERT_TRUE(Manager.Execute(cmCloseDocProject));
    EXPECT_EQ(CurrentDocProject(), nullptr);
    EXPECT_TRUE(D().Docs.empty());
    Main.ProjectChoice = Project;
    ASSERT_TRUE(Manager.Execute(cmOpenDocProject));
    ASSERT_EQ(D().Docs.size(), 2u);
    ASSERT_NE(CurrentDocProject(), nullptr);
    Env.Messages.Answer = mbYes;
    // One of the two documents goes, the project stays open and nothing is asked, because a
    // document is still left in it.
    ASSERT_TRUE(Manager.Execute(cmClose));
    EXPECT_NE(CurrentDocProject(), nullptr);
    ASSERT_EQ(D().Docs.size(), 1u);
    D().ActivateDocument(*D().Docs[0]);
    ASSERT_TRUE(Manager.Execute(cmClose));
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_NE(Env.Messages.Questions[0].find("project \"work\""), std::string::npos);
    EXPECT_EQ(CurrentDocProject(), nullptr);
}

TEST_F(FileCommandsTest, ZipCommandsNameTheArchiveAndZipOneOrAllDocuments) {
    Open();
    TDoc& Second = Open();
    Open();
    // The middle document is made active, so the proposed name and the attachment can be told from
    // those of the first and the last one.
    D().ActivateDocument(Second);
    const std::string Stem = fs::path(Second.FileName).stem().string();
    const std::string Folder = fs::path(Second.FileName).parent_path().string();
    Main.ZipChoice = (Env.Dir / "one.zip").string();
    ASSERT_TRUE(Manager.Execute(cmSaveDocumentAsZip));
    // The proposal is the document's own folder and name with .zip for its extension; for all
    // documents the name is their number, here "3_Documents.zip".
    EXPECT_EQ(Main.Proposed.back(), "zip " + Folder + "/" + Stem + ".zip");
    Main.ZipChoice = (Env.Dir / "all.zip").string();
    ASSERT_TRUE(Manager.Execute(cmSaveAllDocumentsAsZip));
    EXPECT_EQ(Main.Proposed.back(), "zip " + Folder + "/3_Documents.zip");
    // 202 with three documents open zips the command document only; 225 all three.
    auto EntriesOf = [](const fs::path& Zip) {
        // Kept in a named string because TUnpackedZip is given a span over these bytes, which must
        // stay alive until the entries are counted.
        const std::string Bytes = test::ReadFileBytes(Zip);
        TUnpackedZip Unpacked(
            std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()), "/");
        return Unpacked.Count();
    };
    EXPECT_EQ(EntriesOf(Env.Dir / "one.zip"), 1);
    EXPECT_EQ(EntriesOf(Env.Dir / "all.zip"), 3);
    // Sending: the e-mail helper gets the files as separate arguments.
    ASSERT_TRUE(Manager.Execute(cmSendDocumentByEmail));
    ASSERT_FALSE(Launcher.Requests.empty());
    // The file name is an argument of its own, so spaces in a path need no quoting.
    EXPECT_EQ(Launcher.Requests.back().Argv,
              (std::vector<std::string>{"xdg-email", "--attach", Second.FileName}));
}

} // namespace file_commands_test
} // namespace mv
