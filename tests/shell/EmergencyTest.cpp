#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "foundation/Exceptions.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/LayoutServices.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "shell/DocDispatcher.h"
#include "shell/Emergency.h"
#include "shell/MainServices.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace EmergencyTest {

namespace fs = std::filesystem;

// The main window's state as the handler changes it.
struct TRecordingMain : TStatusLine, TWindowModes {
    int32_t State = MainWindowMaximized;
    std::vector<int32_t> States;
    int NestingResets = 0;
    // The main window refuses to change its state (a step of the handling that fails).
    bool Refuse = false;
    int32_t MainWindowState() override { return State; }
    void SetMainWindowState(int32_t S) override {
        if (Refuse) throw std::runtime_error("window gone");
        State = S;
        States.push_back(S);
    }
    void ResetStatusNesting() override { ++NestingResets; }
};

// The save dialog takes the proposed name in the proposed folder.
struct TAcceptingSave : TSaveHost {
    std::vector<TSaveDialog> Dialogs;
    bool SaveDialog(TSaveDialog& D) override {
        Dialogs.push_back(D);
        std::string Folder = D.Folder;
        if (!Folder.empty() && Folder.back() != '/') Folder += '/';
        D.FileName = Folder + D.FileName;
        return true;
    }
};

// Records the boxes (an error box with a choice counts as a question and gets Answer);
// Shown runs inside each box (a failure while a box is up).
struct TBoxes : test::TMessageRecorder {
    std::function<void()> Shown;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        if (Shown) Shown();
        if (Form.Kind == mtError && Form.ButtonOrder.size() > 1) {
            Texts.push_back(Form.Text);
            Questions.push_back(Form.Text);
            return Form.AnswerClick(Answer);
        }
        return TMessageRecorder::ShowModal(Form);
    }
};

std::string BodyText(TDoc& Doc) {
    std::string S;
    TPar& P = Doc.Par(0);
    for (int32_t i = 0; i < P.Chars.Size; ++i)
        if (P.Chars.Data[i] >= 32) S += char(P.Chars.Data[i]);
    return S;
}

// An operation on Doc fails half way; the exception reaches the application's handler.
void FailInside(TDoc& Doc, const std::exception& E) {
    try {
        TSensitiveOpScope Op(Doc);
        throw std::runtime_error(E.what());
    } catch (const std::exception& Caught) {
        HandleException(Caught);
    }
}

// The open-document list's answers, and the standing bank known as the Didido Vori.
struct TShell : TDocDispatcherShell {
    bool IsDididoVoriDoc(const TDoc& Doc) override { return IsStandingDididoVoriDoc(Doc); }
};

class EmergencyTest : public ::testing::Test {
protected:
    EmergencyTest() : OldHooks(DocumentHooks()), OldFiles(FilesHooks()), OldOptions(Options) {
        test::SetDocumentLayout(&Layout);
        test::SetDocumentShell(&Shell);
        TFilesHooks F = OldFiles;
        F.Save = &Save;
        SetFilesHooks(F);
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Boxes);
        SetMainServices(RolesOf(Main));
        Options.General.NewDocAtStartUp = false;
        Options.LoadSave.AutoSave = 0;
        Options.LoadSave.UseDocFolder = false;
        Options.LoadSave.CreateBackup = false;
        GetDocDispatcher().TemplatesFolder = (Dir / "Templates").string() + "/";
    }
    ~EmergencyTest() override {
        DestroyDocDispatcher();
        FreeStandingDididoVori();
        SetEmergencyInProgress(false);
        SetMainServices({});
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        SetFilesHooks(OldFiles);
        SetDocumentHooks(OldHooks);
        Options = OldOptions;
    }

    // Opens a small RTF document from the scratch folder; it becomes D().Docs.back().
    TDoc& Open(const std::string& Name) {
        const fs::path P = Dir / Name;
        std::ofstream(P, std::ios::binary)
            << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Text\\par }";
        EXPECT_TRUE(D().OpenFile(P.string()));
        return *D().Docs.back();
    }
    // Types Text at the start of the document.
    static void Type(TDoc& Doc, const std::string& Text) {
        TMemory M;
        for (char C : Text)
            M.AppendByte(uint8_t(C));
        TDocPos P = Doc.Caret;
        Doc.InsertFormattedText(M, P, 0);
        Doc.SetModified(true);
    }
    TDocDispatcher& D() { return GetDocDispatcher(); }

    test::TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TShell Shell;
    TAcceptingSave Save;
    TBoxes Boxes;
    TRecordingMain Main;
    test::TempDir Dir;
    TDocumentHooks OldHooks;
    TFilesHooks OldFiles;
    TOptions OldOptions;
    TMsgDlgPresenter* OldPresenter = nullptr;
};

TEST(EmergencyFileName, KeepsFolderAndExtension) {
    EXPECT_EQ(EmergencyFileName("/d/Report.rtf"), "/d/Report_Emergency saving.rtf");
    EXPECT_EQ(EmergencyFileName("Report.rtf"), "Report_Emergency saving.rtf");
    EXPECT_EQ(EmergencyFileName("/d/a.b/Notes"), "/d/a.b/Notes_Emergency saving");
    EXPECT_EQ(EmergencyFileName("/d/x.tar.gz"), "/d/x.tar_Emergency saving.gz");
}

// A failure outside a sensitive operation is only shown; every document stays open.
TEST_F(EmergencyTest, FailureOutsideASensitiveOperationIsShownAndLeavesDocumentsOpen) {
    Open("a.rtf");
    Open("b.rtf");
    HandleException(std::runtime_error("List index out of bounds (3)"));
    ASSERT_EQ(Boxes.Errors.size(), 1u);
    EXPECT_EQ(Boxes.Errors[0], "Exception:\rList index out of bounds (3)");
    EXPECT_TRUE(Boxes.Questions.empty());
    EXPECT_EQ(D().Docs.size(), 2u);
    EXPECT_TRUE(Main.States.empty());
    // The silent abort says nothing.
    HandleException(EAbort());
    EXPECT_EQ(Boxes.Texts.size(), 1u);
}

// A failure inside an operation takes the document for damaged: the user is told, a
// modified document may be saved under the emergency name, and it is closed; the others
// stay. The count and the flag are cleared, the main window put back as it was.
TEST_F(EmergencyTest, FailureInsideAnOperationClosesTheDamagedDocument) {
    struct TCase {
        const char* Name;
        bool Modified;
        TMessageButton Answer;
        bool Saved;
    };
    for (const TCase C :
         {TCase{"modified, save", true, mbYes, true}, TCase{"modified, no save", true, mbNo, false},
          TCase{"unmodified", false, mbYes, false}}) {
        SCOPED_TRACE(C.Name);
        Boxes.Clear();
        Main.States.clear();
        Save.Dialogs.clear();
        const std::string Saved = (Dir / "Report_Emergency saving.rtf").string();
        fs::remove(Saved);
        TDoc& Other = Open("other.rtf");
        TDoc& Doc = Open("Report.rtf");
        const std::string Name = Doc.FileName;
        if (C.Modified) Type(Doc, "Kept ");
        ASSERT_EQ(bool(Doc.Modified), C.Modified);
        Boxes.Answer = C.Answer;

        FailInside(Doc, std::runtime_error("Format '%s' invalid"));

        ASSERT_EQ(Boxes.Errors.size(), 1u);
        EXPECT_EQ(Boxes.Errors[0], "Exception with message\r\"Format '%s' invalid\"\rraised while "
                                   "executing sensitive operation. Document \"" +
                                       Name + "\" will be closed.");
        if (C.Modified) {
            ASSERT_EQ(Boxes.Questions.size(), 1u);
            EXPECT_EQ(Boxes.Questions[0],
                      "Document \"" + Name +
                          "\" was modified. Mervolin could try to save it under a different "
                          "name. Would you like to save this document under a different name?");
        } else {
            EXPECT_TRUE(Boxes.Questions.empty());
        }
        ASSERT_EQ(D().Docs.size(), 1u);
        EXPECT_EQ(D().Docs[0].get(), &Other);
        EXPECT_EQ(D().SensitiveCount, 0);
        EXPECT_FALSE(EmergencyInProgress());
        EXPECT_EQ(Main.States, (std::vector<int32_t>{MainWindowMinimized, MainWindowMaximized}));
        EXPECT_GE(Main.NestingResets, 1);

        EXPECT_EQ(fs::exists(Saved), C.Saved);
        if (C.Saved) {
            ASSERT_EQ(Save.Dialogs.size(), 1u);
            EXPECT_EQ(Save.Dialogs[0].FileName, "Report_Emergency saving.rtf");
            ASSERT_TRUE(D().OpenFile(Saved));
            EXPECT_EQ(BodyText(*D().Docs.back()), "Kept Text");
            D().CloseDocument(*D().Docs.back(), false);
        }
        D().CloseDocument(Other, false);
    }
}

// A step of the handling that fails is reported on the error output; the steps after it
// still run and the damaged document is closed.
TEST_F(EmergencyTest, AFailingStepIsReportedAndTheHandlingGoesOn) {
    TDoc& Other = Open("other.rtf");
    TDoc& Doc = Open("Report.rtf");
    Main.Refuse = true;
    testing::internal::CaptureStderr();
    FailInside(Doc, std::runtime_error("broken"));
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find("minimising the main window failed: window gone"), std::string::npos);
    EXPECT_NE(Err.find("putting the main window back failed: window gone"), std::string::npos);
    EXPECT_EQ(Boxes.Errors.size(), 1u);
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0].get(), &Other);
    EXPECT_EQ(D().SensitiveCount, 0);
    EXPECT_FALSE(EmergencyInProgress());
}

// A failure while the Didido Vori changes: no save is offered, the bank starts again empty.
TEST_F(EmergencyTest, FailureInTheDididoVoriResetsTheBankWithoutASaveQuestion) {
    TDoc& Other = Open("a.rtf");
    Type(StandingDididoVori().Doc(), "collected");
    ASSERT_TRUE(StandingDididoVori().HasContent());
    ASSERT_TRUE(StandingDididoVori().Doc().Modified);
    Boxes.Answer = mbYes;
    FailInside(StandingDididoVori().Doc(), std::runtime_error("boom"));
    EXPECT_EQ(Boxes.Errors.size(), 1u);
    // (Without a template file the bank's reset says it cannot read one: not a question.)
    for (const std::string& Q : Boxes.Questions)
        EXPECT_EQ(Q.find("was modified"), std::string::npos) << Q;
    EXPECT_TRUE(Save.Dialogs.empty());
    EXPECT_TRUE(StandingDididoVori().IsEmpty());
    EXPECT_TRUE(IsStandingDididoVoriDoc(StandingDididoVori().Doc()));
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0].get(), &Other);
    EXPECT_EQ(D().SensitiveCount, 0);
}

// A failure while the handler's own boxes are up is dropped without a word.
TEST_F(EmergencyTest, AFurtherFailureWhileTheHandlerTalksIsIgnored) {
    TDoc& Doc = Open("a.rtf");
    Type(Doc, "x");
    int Nested = 0;
    Boxes.Shown = [&] {
        ++Nested;
        HandleException(std::runtime_error("again"));
    };
    Boxes.Answer = mbNo;
    FailInside(Doc, std::runtime_error("first"));
    EXPECT_EQ(Nested, 2); // the error box and the question
    EXPECT_EQ(Boxes.Texts.size(), 2u);
    EXPECT_TRUE(D().Docs.empty());
    EXPECT_FALSE(EmergencyInProgress());
}

// The window host fails while the document window handles Enter, inside an operation on
// the window's document (or with the silent abort).
struct TFailingHost : TDocWindowClipPopup {
    TDoc* Doc = nullptr;
    bool Abort = true;
    bool ClipNamePopupShown() override {
        if (Abort) throw EAbort();
        TSensitiveOpScope Op(*Doc);
        throw std::runtime_error("boom");
    }
};

// Installed as the application's handler, the failure of the document window's own key
// handler arrives here instead of crossing the event loop, and the window of the closed
// document goes only once its event is handled. The silent abort is dropped.
TEST_F(EmergencyTest, InstalledHandlerReceivesFailuresOfTheDocumentWindow) {
    ASSERT_NE(platform::Application, nullptr);
    const platform::TExceptionEvent OldHandler = platform::Application->OnException;
    const TDocWindowServices OldWindowServices = DocWindowServices();
    InstallExceptionHandler();
    TDoc& Doc = Open("a.rtf");
    TFailingHost Host;
    Host.Doc = &Doc;
    TDocWindowServices H = OldWindowServices;
    H.Use(Host);
    SetDocWindowServices(H);
    TDocForm* Form = DocFormOf(Doc);
    ASSERT_NE(Form, nullptr);
    Form->Show();
    test::ProcessEvents();

    test::SendKey(Form->View(), platform::VK_RETURN);
    EXPECT_TRUE(Boxes.Texts.empty());
    EXPECT_EQ(D().Docs.size(), 1u);
    Host.Abort = false;
    test::SendKey(Form->View(), platform::VK_RETURN);
    ASSERT_EQ(Boxes.Errors.size(), 1u);
    EXPECT_NE(Boxes.Errors[0].find("\"boom\""), std::string::npos);
    EXPECT_TRUE(D().Docs.empty());
    test::ProcessEvents(); // the released window goes
    SetDocWindowServices(OldWindowServices);
    platform::Application->OnException = OldHandler;
}

} // namespace EmergencyTest
} // namespace mv
