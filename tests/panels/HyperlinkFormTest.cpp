// The hyperlink dialog: target splitting, the "#"-in-a-file-name and "%" escape checks and
// relative paths as tables; as a user, on a small loaded document, inserting a link to a
// bookmark and to an address, editing one, and Cancel, each change one undoable step.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/BookmarkForm.h"
#include "panels/HyperlinkForm.h"
#include "panels/HyperlinkRules.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Forms.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using platform::Application;

// The "#" itself belongs to neither part: a target that starts with it has an empty address, and
// one without it has an empty location. The last column depends on what follows the "#":
// "b/notes.txt" ends like a file name and asks, while "Intro" and "d/file.longer" do not.
TEST(HyperlinkRulesTest, TargetsSplitAtTheFirstHash) {
    struct TCase {
        const char* Target;
        const char* Address;
        const char* Location;
        bool AsksFileName; // the "#" may belong to a file name
    } Cases[] = {
        {"/home/me/a#b/notes.txt", "/home/me/a", "b/notes.txt", true},
        {"/home/me/report.doc#Intro", "/home/me/report.doc", "Intro", false},
        {"https://example.com/page.htm#top", "https://example.com/page.htm", "top", false},
        {"#Alpha", "", "Alpha", false},
        {"/home/me/plain.txt", "/home/me/plain.txt", "", false},
        {"/data/c#d/file.html", "/data/c", "d/file.html", true}, // a known four-letter ext.
        {"/data/c#d/file.longer", "/data/c", "d/file.longer", false},
    };
    for (const TCase& C : Cases) {
        std::string Address, Location;
        SplitHyperlinkTarget(C.Target, Address, Location);
        EXPECT_EQ(Address, C.Address) << C.Target;
        EXPECT_EQ(Location, C.Location) << C.Target;
        EXPECT_EQ(HyperlinkHashMayBeFileName(C.Target), C.AsksFileName) << C.Target;
    }
}

TEST(HyperlinkRulesTest, HexEscapesAndRelativePaths) {
    // "%20" is passed over, so the first escape reported is "%41".
    EXPECT_EQ(HyperlinkHexEscape("/tmp/a%20b%41c.txt"), "%41");
    EXPECT_EQ(HyperlinkHexEscape("/tmp/end%2F"), "%2F"); // the last three characters
    EXPECT_EQ(HyperlinkHexEscape("/tmp/100%"), "");
    // "z" is no hexadecimal digit, so this "%" is plain text, like the one above with nothing
    // after it.
    EXPECT_EQ(HyperlinkHexEscape("/tmp/a%zz"), "");
    EXPECT_EQ(HyperlinkHexEscape("https://example.com/a%20b"), ""); // a link address
    // Relative to the folder /home/me/docs, a file beside the document keeps only its name and one
    // in a sibling folder needs a "../" step. With no document path there is nothing to be
    // relative to, and the file's path stays whole.
    const struct {
        const char *File, *Doc, *Expected;
    } Paths[] = {
        {"/home/me/docs/a.txt", "/home/me/docs/letter.rtf", "a.txt"},
        {"/home/me/other/a.txt", "/home/me/docs/letter.rtf", "../other/a.txt"},
        {"/home/me/docs/sub/a.txt", "/home/me/docs/letter.rtf", "sub/a.txt"},
        {"/home/me/a.txt", "", "/home/me/a.txt"},
    };
    for (const auto& P : Paths)
        EXPECT_EQ(RelativeLinkPath(P.File, P.Doc), P.Expected) << P.File;
}

// Collects the hyperlink fields in the order of Doc.Fields. The pointers are borrowed: the
// document owns the fields, so they must not be deleted or used after it is gone.
std::vector<TField*> DocLinks(TDoc& Doc) {
    Doc.UpdateFieldPositions();
    std::vector<TField*> L;
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkField && F->FieldType == ftHyperlink) L.push_back(F.get());
    return L;
}

std::string FieldText(TDoc& Doc, TField* F) {
    WideString W;
    Doc.GetRangeTextW(Doc.GetFieldRange(F), false, W);
    return platform::WideToUtf8(W);
}

class HyperlinkFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes go to the recorder, which keeps their texts and replies with its Answer,
        // so a test can check a refusal without a user.
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, nullptr);
        // This is shared by the whole program; resetting it keeps one test's message settings out
        // of the next.
        MessageDlgInfo = TMessageDlgInfo{};
        // Three paragraphs whose offsets the tests rely on: "line" is at 0:10-0:14, "para." starts
        // at 1:7 after the tab, and "Third" is 2:0-2:5. The bookmark Target covers "Here".
        Doc =
            test::LoadPanelRtf("{\\*\\bkmkstart Target}Here{\\*\\bkmkend Target} is a line of text."
                               "\\par Second\\tab para.\\par Third.\\par");
        ASSERT_TRUE(Doc);
    }
    void TearDown() override {
        Application->OnModalBegin = nullptr;
        // The recorder is a member of the fixture and dies with it, so the hook must not keep
        // pointing to it.
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
    }
    // Runs the dialog; Act fills it in and returns the modal result to close with.
    bool Run(TField* Link, std::function<platform::TModalResult(THyperlinkForm&)> Act) {
        Application->OnModalBegin = [&Act](platform::TComponent* M) {
            // Act may set the answer of a nested dialog, which replaces this closure: only
            // the reference taken here is used after it.
            const auto& Answer = Act;
            auto* F = dynamic_cast<THyperlinkForm*>(M);
            // A failed assertion leaves only this callback, not the test. It also catches any
            // other dialog that opens while this closure is installed.
            ASSERT_NE(F, nullptr);
            const platform::TModalResult R = Answer(*F);
            // The row's button: OK runs the checks, Cancel closes.
            TDlgButton* B = F->DlgButtons()->ButtonsByKind(R == platform::mrOk ? dbkOK : dbkCancel);
            // The result is set before ButtonsClick, which is called directly with the row's
            // button as its sender, so the handler finds both in place.
            F->SetModalResult(R);
            F->ButtonsClick(B);
        };
        // A null Link opens the dialog for inserting; a field opens it for editing that link.
        return ShowHyperlinkDialog(*Doc, Link);
    }
    // Members are destroyed in reverse order, so the document goes before the recorder and the
    // root.
    TWindowlessRoot Root;
    test::TMessageRecorder Messages;
    std::unique_ptr<TDoc> Doc;
};

TEST_F(HyperlinkFormTest, InsertsToABookmarkAndToAnAddressThenEdits) {
    // "line" (0:13-0:17) to the bookmark, chosen through the Bookmarks dialog.
    Doc->SetSelection(0, 10, 0, 14, 0);
    Run(nullptr, [](THyperlinkForm& F) {
        EXPECT_EQ(F.Caption(), "Insert Hyperlink");
        EXPECT_EQ(F.TextEdt->Text(), "line");
        EXPECT_FALSE(F.RmvBtn->Visible());
        // Replaces the handler for the nested dialog that ChooseBookmarkClick opens. It stays
        // installed until the next Run sets its own.
        Application->OnModalBegin = [](platform::TComponent* M) {
            auto* B = dynamic_cast<TBookmarkForm*>(M);
            ASSERT_NE(B, nullptr);
            B->NameEdt->SetText("Target");
            B->SetModalResult(platform::mrOk);
            B->ButtonsClick(B);
        };
        F.ChooseBookmarkClick();
        EXPECT_EQ(F.URLEdt->Text(), "#Target");
        F.TipEdt->SetText("Go back");
        return platform::mrOk;
    });
    auto Links = DocLinks(*Doc);
    ASSERT_EQ(Links.size(), 1u);
    // The "#" shown in the target box is only the separator: the field code is built from an empty
    // address and the bare name "Target".
    EXPECT_EQ(Links[0]->Code, BuildHyperlinkCode("", "Target", "Go back"));
    EXPECT_EQ(FieldText(*Doc, Links[0]), "line");

    // An address over "Third" (paragraph 2); the text typed in the dialog replaces it.
    Doc->SetSelection(2, 0, 2, 5, 0);
    Run(nullptr, [](THyperlinkForm& F) {
        F.URLEdt->SetText("https://example.com/");
        F.TextEdt->SetText("Example");
        return platform::mrOk;
    });
    Links = DocLinks(*Doc);
    ASSERT_EQ(Links.size(), 2u);
    // The new link is found by its address, so the test does not depend on the order of the
    // fields.
    TField* Web = Links[0]->Code.find("example") != std::string::npos ? Links[0] : Links[1];
    EXPECT_EQ(FieldText(*Doc, Web), "Example");

    // Edit: new target and text, one undoable step.
    Run(Web, [](THyperlinkForm& F) {
        EXPECT_EQ(F.Caption(), "Edit Hyperlink");
        EXPECT_EQ(F.URLEdt->Text(), "https://example.com/");
        EXPECT_TRUE(F.RmvBtn->Visible());
        F.URLEdt->SetText("https://example.org/");
        F.TextEdt->SetText("Org");
        return platform::mrOk;
    });
    // Web is the pointer taken before the edit: editing changes the existing field, and so does
    // the undo below.
    EXPECT_NE(Web->Code.find("example.org"), std::string::npos);
    EXPECT_EQ(FieldText(*Doc, Web), "Org");
    Doc->Undo();
    EXPECT_NE(Web->Code.find("example.com"), std::string::npos);
    EXPECT_EQ(FieldText(*Doc, Web), "Example");
    // These two steps take back the insertions, first the link over "Third", then the one over
    // "line".
    Doc->Undo();
    Doc->Undo();
    EXPECT_TRUE(DocLinks(*Doc).empty());
}

TEST_F(HyperlinkFormTest, RefusalsKeepTheDialogOpenAndCancelChangesNothing) {
    Doc->SetSelection(0, 10, 0, 14, 0);
    Messages.Answer = mbCancel;
    Run(nullptr, [this](THyperlinkForm& F) {
        // With the target box as sender, ButtonsClick runs the same checks as OK, so several
        // refusals can be tried in one run of the dialog.
        F.ButtonsClick(F.URLEdt); // empty target
        EXPECT_EQ(F.ModalResult(), platform::mrNone);
        F.URLEdt->SetText("#Missing");
        F.ButtonsClick(F.URLEdt);
        EXPECT_EQ(F.ModalResult(), platform::mrNone);
        F.URLEdt->SetText("/home/me/a%41b.txt");
        // The answer must change before the click that asks about the escape; until then mbCancel
        // answers the question about the missing bookmark.
        Messages.Answer = mbNo;
        F.ButtonsClick(F.URLEdt);
        EXPECT_EQ(F.ModalResult(), platform::mrNone);
        return platform::mrCancel;
    });
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_NE(Messages.Infos[0].find("Please specify the file"), std::string::npos);
    ASSERT_EQ(Messages.Questions.size(), 2u);
    EXPECT_NE(Messages.Questions[0].find("\"Missing\" bookmark could not be found"),
              std::string::npos);
    EXPECT_NE(Messages.Questions[1].find("(\"%41\")"), std::string::npos);
    EXPECT_TRUE(DocLinks(*Doc).empty());
    // Neither the refused attempts nor Cancel may leave an undo step behind.
    EXPECT_FALSE(Doc->CanUndo());
}

TEST_F(HyperlinkFormTest, SelectionOverTwoParagraphsIsLinkedAsItStands) {
    Doc->SetSelection(1, 7, 2, 5, 0); // "para.", the mark, "Third"
    Run(nullptr, [](THyperlinkForm& F) {
        EXPECT_TRUE(F.SelectionOnly());
        // Text that crosses a paragraph mark cannot be edited in a single box, so a fixed notice
        // stands in it and the box is off.
        EXPECT_EQ(F.TextEdt->Text(), HlinkSelectionOnlyText);
        EXPECT_FALSE(F.TextEdt->Enabled());
        F.URLEdt->SetText("#Target");
        return platform::mrOk;
    });
    const auto Links = DocLinks(*Doc);
    ASSERT_EQ(Links.size(), 1u);
    // The field covers exactly the selected range, 1:7 to 2:5, so the linked text was neither
    // replaced nor moved.
    const TDocRange R = Doc->GetFieldRange(Links[0]);
    EXPECT_EQ(R.From.Par, 1);
    EXPECT_EQ(R.From.Char, 7);
    EXPECT_EQ(R.To.Par, 2);
    EXPECT_EQ(R.To.Char, 5);
}

// "Book&mark from another document...": the other file's bookmark goes into the target
// after the file's path (relative to this document's folder when it has one); a file without
// bookmarks is refused.
TEST_F(HyperlinkFormTest, BookmarkOfAnotherDocument) {
    test::TempDir Dir;
    const std::string With = (Dir / "with.rtf").string(), Without = (Dir / "without.rtf").string();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog reads it.
    std::ofstream(With, std::ios::binary)
        << "{\\rtf1\\ansi {\\*\\bkmkstart Far}x{\\*\\bkmkend Far}\\par}";
    std::ofstream(Without, std::ios::binary) << "{\\rtf1\\ansi plain\\par}";
    Doc->SetSelection(0, 10, 0, 14, 0);
    Run(nullptr, [&](THyperlinkForm& F) {
        // Run's own handler is still installed and accepts only the hyperlink form, so this
        // refusal has to come before a bookmark dialog opens.
        F.ChooseOtherBookmark(Without);
        EXPECT_EQ(F.URLEdt->Text(), "");
        Application->OnModalBegin = [](platform::TComponent* M) {
            auto* B = dynamic_cast<TBookmarkForm*>(M);
            ASSERT_NE(B, nullptr);
            // Typed in lower case on purpose: the target below gets "Far", as the file spells it.
            B->NameEdt->SetText("far");
            B->SetModalResult(platform::mrOk);
            B->ButtonsClick(B);
        };
        F.ChooseOtherBookmark(With);
        EXPECT_EQ(F.URLEdt->Text(), With + "#Far");
        EXPECT_EQ(LastBookmarkDocument, With);
        return platform::mrCancel;
    });
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_EQ(Messages.Infos[0], "Sorry but this document contains no bookmarks.");
    // This variable outlives the dialog; clearing it keeps the path of this test's directory from
    // later tests.
    LastBookmarkDocument.clear();
}

// A selection of mixed formatting keeps its text too: the typed display text could not.
TEST_F(HyperlinkFormTest, MixedFormattingIsLinkedAsItStands) {
    Doc = test::LoadPanelRtf("plain {\\b bold} text\\par");
    ASSERT_TRUE(Doc);
    // The range takes in "plain " (0-6) and "bold" (6-10), so its formatting is mixed although it
    // lies in one paragraph.
    Doc->SetSelection(0, 0, 0, 10, 0);
    Run(nullptr, [](THyperlinkForm& F) {
        EXPECT_TRUE(F.SelectionOnly());
        F.URLEdt->SetText("https://example.com/");
        return platform::mrOk;
    });
    ASSERT_EQ(DocLinks(*Doc).size(), 1u);
    TCharFormat Bold;
    TDocPos At;
    // Character 7 lies inside "bold"; it must still be bold after the link is made.
    MakePos(0, 7, At);
    Doc->GetCharFormatAt(At, Bold);
    EXPECT_EQ(Bold.Bold, 1);
}

} // namespace
} // namespace mv
