#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Hooks.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/LoadState.h"
#include "foundation/Files.h"
#include "foundation/Hooks.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "layout/LayoutServices.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/MainServices.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace DocDispatcherTest {

namespace fs = std::filesystem;

// Records what the open-document list asks of the main window.
struct TRecordingMain : TDocumentBar,
                        TDocWindowArea,
                        TMainCommandSink,
                        TProgramState,
                        TDesktop,
                        TPrompts {
    std::vector<std::string> Log;
    bool BarVisible = true;
    void AddDocBarButton(TDoc&, const std::string& Caption, const std::string&) override {
        Log.push_back("AddButton " + Caption);
    }
    bool FailDeleteButton = false;
    void DeleteDocBarButton(TDoc&) override {
        if (FailDeleteButton) throw std::runtime_error("button gone");
        Log.push_back("DeleteButton");
    }
    bool DocBarVisible() override { return BarVisible; }
    void ShowDocWindow(TDoc&, bool) override { Log.push_back("ShowDocWindow"); }
    void ReassociateExtension(const std::string& Ext) override { Log.push_back("Assoc " + Ext); }
    bool ExecuteCommand(int32_t Command) override {
        Log.push_back("Execute " + std::to_string(Command));
        return false;
    }
    void PostQuit() override { Log.push_back("PostQuit"); }
    std::vector<std::string> Choices; // what the Open dialog answers, one per run
    std::vector<TOpenDocDialog> Dialogs;
    bool OpenDocumentDialog(TOpenDocDialog& Dialog) override {
        Dialogs.push_back(Dialog);
        if (Dialogs.size() > Choices.size()) return false;
        Dialog.FileName = Choices[Dialogs.size() - 1];
        return true;
    }
};

class DocDispatcherTest : public ::testing::Test {
protected:
    DocDispatcherTest() : OldFolder(fs::current_path()) {
        GetDocDispatcher().TemplatesFolder = (Dir / "Templates").string() + "/";
    }
    ~DocDispatcherTest() override {
        DestroyDocDispatcher();
        fs::current_path(OldFolder);
    }

    // A small RTF document with Pars body paragraphs, written into the scratch folder.
    std::string WriteRtf(const std::string& Name, int Pars = 1) { return Env.WriteRtf(Name, Pars); }
    TDocDispatcher& D() { return GetDocDispatcher(); }

    TRecordingMain Main;
    test::TShellTestEnv Env{Main};
    test::TMessageRecorder& Messages = Env.Messages;
    test::TempDir& Dir = Env.Dir;
    TDocDispatcherShell& Shell = Env.Shell;
    fs::path OldFolder;
};

TEST_F(DocDispatcherTest, OpensActivatesAndAsksBeforeReloadingAnOpenFile) {
    const std::string A = WriteRtf("a.rtf"), B = WriteRtf("b.rtf", 2);
    ASSERT_TRUE(D().OpenFile(A));
    ASSERT_TRUE(D().OpenFile(B));
    ASSERT_EQ(D().Docs.size(), 2u);
    EXPECT_EQ(GetActiveDoc(), D().Docs[1].get());
    EXPECT_NE(DocFormOf(*D().Docs[0]), nullptr); // every document has its window
    EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "AddButton b.rtf"), 1);

    D().ActivateDocument(*D().Docs[0]);
    EXPECT_EQ(GetActiveDoc(), D().Docs[0].get());

    // Open again, No: the open document is activated and stays; the file moves to the top
    // of the recent list.
    TDoc* OldB = D().Docs[1].get();
    Messages.Answer = mbNo;
    EXPECT_FALSE(D().OpenFile(B));
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("You are trying to open \"" + B + "\""),
              std::string::npos);
    EXPECT_EQ(D().Docs.size(), 2u);
    EXPECT_EQ(D().Docs[1].get(), OldB);
    EXPECT_EQ(GetActiveDoc(), OldB);
    EXPECT_EQ(TDocDispatcher::RecentDocs().Items.front(), B);

    // Yes: the document is closed without a save question and read anew from the file.
    WriteRtf("b.rtf", 5);
    Messages.Answer = mbYes;
    OldB->Modified = 1;
    EXPECT_TRUE(D().OpenFile(B));
    ASSERT_EQ(D().Docs.size(), 2u);
    EXPECT_EQ(D().Docs[1]->FileName, B);
    EXPECT_GE(D().Docs[1]->StoryCounts[stBody], 5);
    EXPECT_EQ(Messages.Questions.size(), 2u);

    // During start-up an open file is activated without a question.
    D().Flags |= ddfStartingUp;
    EXPECT_FALSE(D().OpenFile(A));
    EXPECT_EQ(Messages.Questions.size(), 2u);
    EXPECT_EQ(GetActiveDoc(), D().Docs[0].get());
}

TEST_F(DocDispatcherTest, RefusesTheFiftyFirstDocument) {
    EXPECT_EQ(MaxOpenDocs, 50);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(D().OpenFile(WriteRtf("n" + std::to_string(i) + ".rtf")));
    const std::string Last = WriteRtf("n50.rtf");
    EXPECT_FALSE(D().OpenFile(Last));
    EXPECT_FALSE(D().NewDocument({}, 0, false));
    EXPECT_EQ(D().Docs.size(), 50u);
    ASSERT_EQ(Messages.Infos.size(), 2u);
    EXPECT_EQ(Messages.Infos[0],
              "In order to spare your system resources and to ensure that editing in Mervolin "
              "remains fluid, no more than 50 documents can be opened together. Please close "
              "some of the presently opened documents before opening or creating any new "
              "document.");
    // A safe copy being restored is not held back by the limit.
    EXPECT_TRUE(D().OpenDocument(Last, dfmtDetect, odfSafeCopy));
    EXPECT_EQ(D().Docs.size(), 51u);
}

TEST_F(DocDispatcherTest, ClosingAllAsksForModifiedDocumentsAndStopsOnCancel) {
    const std::string A = WriteRtf("first.rtf"), B = WriteRtf("second.rtf");
    ASSERT_TRUE(D().OpenFile(A));
    ASSERT_TRUE(D().OpenFile(B));
    D().Docs[0]->Modified = 1;

    // The unmodified last document closes without a question; Cancel keeps the first.
    Messages.Answer = mbCancel;
    EXPECT_FALSE(D().CloseAllDocuments());
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0]->FileName, A);
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_EQ(Messages.Questions[0], "Document \"first.rtf\" has been modified. Save changes?");

    Messages.Answer = mbNo;
    EXPECT_TRUE(D().CloseAllDocuments());
    EXPECT_TRUE(D().Docs.empty());
    EXPECT_EQ(GetActiveDoc(), nullptr);
    EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "DeleteButton"), 2);
}

// A failing main-window step neither keeps the document listed nor goes unreported, and the
// steps after it still run.
TEST_F(DocDispatcherTest, AFailingWindowStepOfClosingIsReportedAndTheDocumentGoes) {
    ASSERT_NE(platform::Application, nullptr);
    const platform::TExceptionEvent Old = platform::Application->OnException;
    std::vector<std::string> Reported;
    platform::Application->OnException = [&](platform::TObject*, const std::exception& E) {
        Reported.push_back(E.what());
    };
    ASSERT_TRUE(D().OpenFile(WriteRtf("first.rtf")));
    Main.FailDeleteButton = true;
    D().CloseDocument(*D().Docs[0], false);
    platform::Application->OnException = Old;
    EXPECT_TRUE(D().Docs.empty());
    EXPECT_EQ(GetActiveDoc(), nullptr);
    EXPECT_EQ(Reported, std::vector<std::string>{"button gone"});
}

TEST_F(DocDispatcherTest, RecentFilesNewestFirstCappedAndStoredUnderTheirKeys) {
    Options.General.DocsToKeep = 3;
    std::vector<std::string> Files;
    for (const char* N : {"r1.rtf", "r2.rtf", "r3.rtf", "sub/r4.rtf"})
        Files.push_back(WriteRtf(N));
    for (const std::string& F : Files)
        ASSERT_TRUE(D().OpenFile(F));
    EXPECT_FALSE(D().OpenFile(Files[1])); // already open (No: kept), moves to the top again
    const std::vector<std::string> Expected = {Files[1], Files[3], Files[2]};
    EXPECT_EQ(TDocDispatcher::RecentDocs().Items, Expected);
    const std::vector<std::string> Folders = {Dir.path().string(), (Dir / "sub").string()};
    EXPECT_EQ(TDocDispatcher::OpenFolders().Items, Folders);

    // The options store them under "RecentDocs" and read them back.
    TOptionsHolder Holder;
    const fs::path Registry = Dir / "registry";
    {
        TRegistryEx Reg(Registry);
        Reg.Path = OptionsRootKey;
        Holder.WriteOptions(Options, Reg);
    }
    TDocDispatcher::RecentDocs().Items.clear();
    {
        TRegistryEx Reg(Registry);
        Reg.Path = OptionsRootKey;
        Reg.OpenKey("RecentDocs");
        EXPECT_EQ(Reg.ReadString("A", ""), Files[1]);
        Reg.Path = OptionsRootKey;
        Holder.ReadOptions(Options, Reg);
    }
    EXPECT_EQ(TDocDispatcher::RecentDocs().Items, Expected);

    // Documents restored as safe copies and opened with flag 4 stay out of the list.
    const std::string Quiet = WriteRtf("quiet.rtf");
    ASSERT_TRUE(D().OpenDocument(Quiet, dfmtDetect, odfNoRecent));
    EXPECT_EQ(TDocDispatcher::RecentDocs().Items, Expected);
}

// Safe copies are kept where a reboot leaves them; No keeps them for the next start, and so
// does a remembered No ("Do not ask again"): a crashed run's work is never deleted unseen.
TEST_F(DocDispatcherTest, SafeCopiesFoundOfferedAndRestoredOrKept) {
    std::string Temp;
    GetSafeCopyFolder(Temp);
    ASSERT_EQ(Temp, platform::UserStateFolder().string() + "/");
    EXPECT_EQ(GetTempFileNameOfKind(1).rfind(Temp, 0), 0u);
    for (const auto& E : fs::directory_iterator(Temp))
        if (E.path().extension() == ".aad") fs::remove(E.path());
    auto Write = [&](const std::string& Name, const std::string& Text) {
        std::ofstream(Temp + Name, std::ios::binary) << Text;
        return Temp + Name;
    };
    const std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Restored text\\par}";
    const std::string Good = Write("~Vuz1001.aad", Rtf);
    const std::string Empty = Write("~Vuz1002.aad", "");
    const std::string Held = Write("~Vuz1003.aad", Rtf);
    // Another instance keeps its safe copy open for writing.
    platform::TOpenFileResult R;
    const int HeldFd = platform::OpenSharedFile(Held, true, R);
    ASSERT_GE(HeldFd, 0);

    EXPECT_TRUE(D().FindSafeCopies());
    EXPECT_EQ(D().SafeCopies, std::vector<std::string>{Good});
    EXPECT_FALSE(fs::exists(Empty)); // empty ones go without a question

    Messages.Answer = mbYes;
    D().OpenStartupDocuments(0, {});
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_EQ(Messages.Questions[0], SafeCopyQuestion(1));
    EXPECT_EQ(SafeCopyQuestion(2).rfind("Mervolin has found Safe Copies (2). Restore documents?"
                                        "\r\rThey hold work that was not saved when Mervolin "
                                        "last ended unexpectedly. Press \"No\" to keep them for "
                                        "later: they stay in \"" +
                                            Temp.substr(0, Temp.size() - 1) + "\"",
                                        0),
              0u);
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_TRUE(DocFiles(*D().Docs[0]).RestoredSafeCopy);
    EXPECT_TRUE(TDocDispatcher::RecentDocs().Items.empty());
    EXPECT_TRUE(D().SafeCopies.empty());
    EXPECT_FALSE(D().HasFlag(ddfStartingUp));
    D().CloseDocument(*D().Docs[0], false);

    // No: the copies stay and are offered again; the held one is neither offered nor touched.
    const std::string Other = Write("~Vuz1004.aad", Rtf);
    EXPECT_TRUE(D().FindSafeCopies());
    Messages.Answer = mbNo;
    D().OpenStartupDocuments(0, {});
    EXPECT_TRUE(fs::exists(Other));
    EXPECT_TRUE(fs::exists(Held));
    EXPECT_TRUE(D().Docs.empty());
    // "Do not ask again" with No: no question, and still nothing deleted.
    Messages.Questions.clear();
    TMemory Stored;
    TOptionalAnswerBuffer Answers(Stored);
    TOptionalAnswers* Saved = OptionalAnswers();
    test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &Answers);
    Answers.SetAnswer(4, uint8_t(0x80 | mbNo));
    EXPECT_TRUE(D().FindSafeCopies());
    D().OpenStartupDocuments(0, {});
    test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, Saved);
    EXPECT_TRUE(Messages.Questions.empty());
    EXPECT_TRUE(fs::exists(Other));
    EXPECT_TRUE(D().Docs.empty());
    fs::remove(Other);
    platform::CloseFileHandle(HeldFd);
    fs::remove(Held);
    if (fs::exists(Good)) fs::remove(Good);
}

TEST_F(DocDispatcherTest, CommandLineFilesResolveFromTheCurrentFolder) {
    const std::string File = WriteRtf("sub/doc.rtf");
    fs::current_path(Dir.path());
    EXPECT_EQ(TDocDispatcher::ResolveCommandLineFile("sub/doc.rtf"), File);
    EXPECT_EQ(TDocDispatcher::ResolveCommandLineFile("./sub/../sub/doc.rtf"), File);
    EXPECT_EQ(TDocDispatcher::ResolveCommandLineFile(File), File);

    D().OpenStartupDocuments(1, {"sub/doc.rtf", "missing.rtf", "sub/doc.rtf"});
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0]->FileName, File);
    EXPECT_EQ(D().DocToActivate, File); // the failed second file ended the loop
}

TEST_F(DocDispatcherTest, PreviousRunsDocumentsReopenOnceAndPrintStartsPrintEach) {
    const std::string A = WriteRtf("one.rtf"), B = WriteRtf("two.rtf");
    Options.LoadSave.DocsToReload = A + ";;" + B + ";" + A;
    Options.LoadSave.ReloadDoc_ToActivate = A;
    D().TakeReloadListFromOptions();
    D().OpenStartupDocuments(0, {});
    ASSERT_EQ(D().Docs.size(), 2u); // the second mention of A activates the first
    EXPECT_TRUE(Messages.Questions.empty());
    EXPECT_EQ(GetActiveDoc(), D().Docs[0].get());
    EXPECT_TRUE(TDocDispatcher::RecentDocs().Items.empty());
    D().PutReloadListIntoOptions();
    EXPECT_EQ(Options.LoadSave.DocsToReload, A + ";" + B);
    EXPECT_EQ(Options.LoadSave.ReloadDoc_ToActivate, A);

    // Printing from the command line: each document is activated and printed, then the
    // program ends; the previous run's documents are not reopened.
    DestroyDocDispatcher();
    GetDocDispatcher().TemplatesFolder = (Dir / "Templates").string() + "/";
    Main.Log.clear();
    D().DocsToReload = A;
    D().OpenStartupDocuments(2, {B});
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "Execute 280"), 1);
    EXPECT_EQ(Main.Log.back(), "PostQuit");

    // Two arguments that name no file, the second with a document extension: the broken
    // association is offered for repair.
    Messages.Answer = mbYes;
    D().OpenStartupDocuments(1, {Dir.path().string() + "/My", "Letter.RTF"});
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("reassociate Mervolin with \".RTF\" documents"),
              std::string::npos);
    EXPECT_EQ(Main.Log.back(), "Assoc .RTF");
}

TEST_F(DocDispatcherTest, ExtensionsMatchWithoutRegardToCaseAndMasksHaveDots) {
    struct TCase {
        const char* Ext;
        int32_t Format;
    };
    for (const TCase& C : {TCase{"rtf", 0}, TCase{"RTF", 0}, TCase{".Docx", 2}, TCase{"TxT", 6},
                           TCase{"wri", 5}, TCase{"dot", int32_t(0x80000000u)}, TCase{"DotX", 2}})
        EXPECT_EQ(FormatFromExtension(C.Ext), C.Format) << C.Ext;
    EXPECT_TRUE(IsDocumentFileName("/x/REPORT.RTF"));
    EXPECT_FALSE(IsDocumentFileName("/x/report"));
    EXPECT_EQ(PictureFormatFromFileName("/x/Cat.JPEG"), 3);
    EXPECT_EQ(PictureFormatFromFileName("/x/cat.rtf"), 255);
    EXPECT_TRUE(IsWebOrMediaFileName("page.HTML"));
    EXPECT_TRUE(IsProjectFile("set.MVDP"));
    EXPECT_EQ(FormatToSaveFilterIndex(4), 4); // RTF DOC DOCX COD: ODT is not saveable
    EXPECT_EQ(SaveFilterIndexToFormat(5), 6);

    // Every mask of both filters carries its dot (fields alternate: text, masks).
    for (const std::string& Filter : {OpenDocumentFilter(), SaveDocumentFilter()}) {
        std::vector<std::string> Fields;
        size_t Start = 0;
        for (size_t Bar; (Bar = Filter.find('|', Start)) != std::string::npos; Start = Bar + 1)
            Fields.push_back(Filter.substr(Start, Bar - Start));
        Fields.push_back(Filter.substr(Start));
        ASSERT_EQ(Fields.size() % 2, 0u) << Filter;
        for (size_t i = 1; i < Fields.size(); i += 2) {
            size_t From = 0;
            for (size_t Semi; From <= Fields[i].size(); From = Semi + 1) {
                Semi = Fields[i].find(';', From);
                if (Semi == std::string::npos) Semi = Fields[i].size();
                EXPECT_EQ(Fields[i].substr(From, 2), "*.") << Fields[i];
            }
        }
    }
    EXPECT_NE(OpenDocumentFilter().find(";*.docx;"), std::string::npos);
    // DOCX templates open among all document types and are never offered for saving.
    EXPECT_NE(OpenDocumentFilter().find(";*.dotx;"), std::string::npos);
    EXPECT_EQ(SaveDocumentFilter().find("dotx"), std::string::npos);

    // A file with an upper-case extension opens as a document.
    const std::string Upper = WriteRtf("LOUD.RTF");
    ASSERT_TRUE(D().OpenFile(Upper));
    EXPECT_EQ(D().Docs.back()->FormatCode, dfmtRtf);
}

TEST_F(DocDispatcherTest, NewDocumentsComeFromTemplatesAndGiveWayToTheFirstOpenedFile) {
    // No template files exist: the built-in ones serve, without a message.
    std::unique_ptr<TDoc> Owned;
    TDoc* Plain = D().OpenTemplateDoc("Plain.rtf", Owned);
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(Plain, Owned.get());
    EXPECT_EQ(Plain->FileName, D().TemplatesFolder + "Plain.rtf");
    TDoc Normal(true);
    EXPECT_TRUE(D().LoadBuiltinTemplate(D().TemplatesFolder + "Normal.rtf", Normal));
    EXPECT_FALSE(D().LoadBuiltinTemplate(D().TemplatesFolder + "Other.rtf", Normal));
    EXPECT_TRUE(Messages.Texts.empty());
    // A missing template of another name: an error, and Normal instead.
    Owned.reset();
    TDoc* Missing = D().OpenTemplateDoc("Gone.rtf", Owned);
    ASSERT_NE(Missing, nullptr);
    EXPECT_EQ(Messages.Errors.size(), 1u);
    EXPECT_EQ(Missing->FileName, D().TemplatesFolder + "Normal.rtf");

    // Start-up writes the built-in templates and makes the new document.
    Options.General.NewDocAtStartUp = true;
    D().OpenStartupDocuments(0, {});
    EXPECT_TRUE(fs::exists(D().TemplatesFolder + "Normal.rtf"));
    EXPECT_TRUE(fs::exists(D().TemplatesFolder + "Didido Vori.rtf"));
    std::vector<std::string> Templates;
    D().ListTemplates(Templates);
    EXPECT_EQ(Templates.size(), 3u);
    ASSERT_EQ(D().Docs.size(), 1u);
    TDoc& New = *D().Docs[0];
    EXPECT_TRUE(New.Flag(dfNewDocument));
    EXPECT_FALSE(New.Modified);
    EXPECT_FALSE(New.CanUndo());
    EXPECT_EQ(GetActiveDoc(), &New);

    // The untouched new document is replaced by the first file opened.
    const std::string A = WriteRtf("a.rtf");
    ASSERT_TRUE(D().OpenFile(A));
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0]->FileName, A);
}

TEST_F(DocDispatcherTest, DroppedFilesOpenOrGoInAsHyperlinksUndoneTogether) {
    const std::string A = WriteRtf("d1.rtf"), B = WriteRtf("d2.rtf"), C = WriteRtf("d3.rtf");
    D().OpenDroppedFiles({A, B}, 0);
    ASSERT_EQ(D().Docs.size(), 2u);

    ASSERT_TRUE(D().NewDocument({}, 0, false));
    TDoc& Doc = *D().Docs.back();
    ASSERT_EQ(GetActiveDoc(), &Doc);
    const size_t FieldsBefore = Doc.Fields.size();
    D().OpenDroppedFiles({A, B, C}, 2);
    EXPECT_EQ(Doc.Fields.size(), FieldsBefore + 3);
    const int32_t Chars = Doc.Par(0).CharCount();
    EXPECT_GT(Chars, 3 * 20); // three paths and two spaces
    Doc.Undo();
    EXPECT_EQ(Doc.Fields.size(), FieldsBefore);
    EXPECT_FALSE(Doc.CanUndo());
}

TEST_F(DocDispatcherTest, AWindowClosingItselfClosesItsDocument) {
    TDocDispatcherWindowHost Host;
    const TDocWindowServices OldWindowServices = DocWindowServices();
    TDocWindowServices H;
    H.Use(Host);
    SetDocWindowServices(H);
    const std::string A = WriteRtf("w1.rtf"), B = WriteRtf("w2.rtf");
    ASSERT_TRUE(D().OpenFile(A));
    ASSERT_TRUE(D().OpenFile(B));
    TDoc& Second = *D().Docs[1];
    Second.Modified = 1;
    Messages.Answer = mbNo;
    DocFormOf(Second)->Close();
    EXPECT_EQ(Messages.Questions.size(), 1u);
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0]->FileName, A);
    EXPECT_EQ(Host.OpenDocuments(), std::vector<TDoc*>{D().Docs[0].get()});
    // The window goes once the events queued so far are handled.
    if (platform::Application) platform::Application->ProcessMessages();
    SetDocWindowServices(OldWindowServices);
}

TEST_F(DocDispatcherTest, HostsAnswerFromTheListsModeBitsAndKeptPassword) {
    TDocDispatcherLoadHost Load;
    EXPECT_FALSE(Load.OpenReadOnly());
    D().Flags |= ddfOpenReadOnly | ddfInsertingFile;
    EXPECT_TRUE(Load.OpenReadOnly());
    EXPECT_TRUE(Load.SuppressCopyQuestion());
    EXPECT_FALSE(Load.ClipInsertion());
    EXPECT_EQ(Load.DefaultTemplateFile(dfmtText), D().TemplatesFolder + "Plain.rtf");

    TDocDispatcherSaveHost Save;
    const std::string Secret = "open sesame";
    Save.RememberSavingDoc("/x/locked.cod", GetEncryptionManager().ScrambleString(Secret));
    // Kept while the dialog is open, for that file alone (names compared without case).
    EXPECT_EQ(GetEncryptionManager().UnscrambleString(Load.RememberedPassword("/x/LOCKED.cod")),
              Secret);
    EXPECT_EQ(Load.RememberedPassword("/x/other.cod"), "");
    Save.RememberSavingDoc({}, {});
    EXPECT_EQ(Load.RememberedPassword("/x/locked.cod"), "");

    // A file saved as a copy joins the recent documents: their menu and the favourites' are
    // built again when next shown.
    const uint32_t Menus = TCommandStateFlags::RecentDocsStale | TCommandStateFlags::FavoritesStale;
    GetCommandManager().SetStateFlag(Menus, false);
    Save.RefreshCommandStates();
    EXPECT_TRUE(GetCommandManager().StateFlag(TCommandStateFlags::RecentDocsStale));
    EXPECT_TRUE(GetCommandManager().StateFlag(TCommandStateFlags::FavoritesStale));
}

TEST_F(DocDispatcherTest, ChoosingATemplateKeepsToTheTemplatesFolder) {
    const std::string Folder = D().TemplatesFolder;
    Main.Choices = {(Dir / "elsewhere.rtf").string(), Folder + "sub/Letter.rtf"};
    std::string Name = "Gone.rtf"; // a stored name whose file is gone
    EXPECT_TRUE(ChooseTemplateFile(Name, "Choose Document Template"));
    EXPECT_EQ(Name, "sub/Letter.rtf");
    ASSERT_EQ(Main.Dialogs.size(), 2u);
    EXPECT_EQ(Main.Dialogs[0].Folder, Folder);
    EXPECT_EQ(Main.Dialogs[0].FileName, "");
    EXPECT_TRUE(Main.Dialogs[0].TemplatePreview);
    ASSERT_EQ(Messages.Infos.size(), 1u); // the file outside the folder was explained
    EXPECT_NE(Messages.Infos[0].find(Folder), std::string::npos);

    // A proposed template that exists starts the dialog in its folder; Cancel gives false.
    WriteRtf("Templates/sub/Memo.rtf");
    Main.Dialogs.clear();
    Main.Choices.clear();
    Name = "sub/Memo.rtf";
    EXPECT_FALSE(ChooseTemplateFile(Name, "T"));
    ASSERT_EQ(Main.Dialogs.size(), 1u);
    EXPECT_EQ(Main.Dialogs[0].Folder, Folder + "sub/");
    EXPECT_EQ(Main.Dialogs[0].FileName, Folder + "sub/Memo.rtf");
}

TEST_F(DocDispatcherTest, ADefaultButtonChangesTheDefaultTemplateOnYes) {
    ASSERT_TRUE(D().CreateTemplatesFolder());
    const std::string Normal = D().TemplatesFolder + "Normal.rtf";
    int Applied = 0;
    auto Apply = [&](TDoc& Doc) {
        ++Applied;
        Doc.DefaultTab = 1234;
    };
    Messages.Answer = mbNo;
    D().ChangeDefaultTemplate("Font changed.", Apply);
    EXPECT_EQ(Applied, 0);
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_EQ(Messages.Questions[0], "Font changed.\r\rThis change will affect all new documents "
                                     "created from the \"Normal.rtf\" template.");
    Messages.Answer = mbYes;
    D().ChangeDefaultTemplate("Font changed.", Apply);
    EXPECT_EQ(Applied, 1);
    ASSERT_TRUE(fs::exists(Normal)); // the windowless template was saved into its file
    std::unique_ptr<TDoc> Owned;
    EXPECT_EQ(D().OpenTemplateDoc("Normal.rtf", Owned)->DefaultTab, 1234);
}

TEST_F(DocDispatcherTest, SensitiveOperationsAreCountedThroughTheShellServices) {
    ASSERT_TRUE(D().OpenFile(WriteRtf("s.rtf")));
    TDoc& Doc = *D().Docs[0];
    {
        TSensitiveOpScope Scope(Doc);
        EXPECT_TRUE(D().InSensitiveOp());
        EXPECT_EQ(D().SensitiveDoc, &Doc);
    }
    EXPECT_FALSE(D().InSensitiveOp());
    EXPECT_TRUE(Shell.IsDocOpen(Doc.FileName));
    EXPECT_EQ(Shell.FindOpenDoc(Doc.FileName), &Doc);
    D().CloseDocument(Doc, false);
    EXPECT_EQ(D().SensitiveDoc, nullptr);
}

} // namespace DocDispatcherTest
} // namespace mv
