// Journeys through the bookmark and hyperlink dialogs and the Go To window: a bookmark made
// from the menu, a hyperlink to it chosen through the Bookmarks dialog, Cancel, Undo, and the
// Go To window moving the caret to a paragraph and to the bookmark; the control board's
// bookmark panel renaming a bookmark that a hyperlink targets.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/BookmarkForm.h"
#include "panels/ControlBoardForm.h"
#include "panels/GoToForm.h"
#include "panels/HyperlinkForm.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Each journey changes the document inside a Step and checks the result between steps, when the
// runner's own checks are done. Modal dialogs are scripted beforehand: a step queues answers with
// AnswerDialogs, then runs the command that opens the dialogs. The fixture gives the journeys
// common ways to press dialog buttons, name bookmarks, run commands and read the hyperlink codes.
// Results are read from the document and the panels, and a journey's later steps rely on the
// caret, selection and bookmarks its earlier ones left.
class LinkWindows : public TJourney {
protected:
    // Finds the button by kind, so callers need no button names. A failed ASSERT leaves only this
    // helper; the answer that called it goes on.
    static void PressButton(platform::TComponent* Dialog, TDlgButtonKind Kind) {
        auto* F = dynamic_cast<TStdDlgForm*>(Dialog);
        ASSERT_NE(F, nullptr);
        TDlgButton* B = F->DlgButtons()->ButtonsByKind(Kind);
        ASSERT_NE(B, nullptr);
        B->Click();
    }
    // The bookmark name dialog answered with Name and OK.
    static TDialogAnswer AnswerName(const std::string& Name) {
        // Name is captured by value because the answer runs later, once the dialog opens, when the
        // caller's string may be gone.
        return [Name](platform::TComponent* D) {
            auto* F = dynamic_cast<TStrEditForm*>(D);
            ASSERT_NE(F, nullptr);
            F->StrEdt->SetText(Name);
            PressButton(D, dbkOK);
        };
    }
    // The command from the main menu when it has an item there, else as its toolbar button
    // or shortcut runs it.
    void Command(int32_t Id) {
        // An item found in the menu goes through Menu, which also demands that it shows and is
        // enabled. Without one, the command manager is asked for the enabled state before the
        // command runs.
        platform::TMainMenu* M = Main().Menu();
        if (M && M->FindItemByTag(Id)) {
            Menu(Id);
            return;
        }
        ASSERT_TRUE(GetCommandManager().IsCommandEnabled(Id)) << Id;
        GetCommandManager().Execute(Id);
    }
    // Returns copies of the codes in the order of Doc().Fields, so a result stays valid after
    // later edits or an undo.
    std::vector<std::string> LinkCodes() {
        Doc().UpdateFieldPositions();
        std::vector<std::string> Codes;
        // Fields holds other kinds of entries too, so both the kind and the field type must match.
        for (const auto& F : Doc().Fields)
            if (F->Kind == fkField && F->FieldType == ftHyperlink) Codes.push_back(F->Code);
        return Codes;
    }
};

TEST_F(LinkWindows, BookmarkHyperlinkAndGoTo) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    // The newlines make paragraphs 0, 1 and 2, and the caret stays at the end of paragraph 2. The
    // bookmark made next lands there, which the Go To step counts on.
    Step("type three paragraphs", [&] { Type("Intro\nSee the chapter\nChapter text"); });
    Step("New bookmark \"Chapter\" at the end", [&] {
        // The answer must be queued before the command, since the dialog runs modally inside it.
        AnswerDialogs({AnswerName("Chapter")});
        Command(cmNewBookmark);
    });
    ASSERT_NE(Doc().FindBookmark("Chapter"), nullptr);
    Step("select \"chapter\" in the second paragraph", [&] {
        // Ctrl+Home and Down reach the second paragraph; End and Ctrl+Shift+Left then select its
        // last word, "chapter".
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_DOWN);
        Key(platform::VK_END);
        Key(platform::VK_LEFT, CtrlShift);
    });
    const std::vector<std::string> Before = Describe(Doc());
    Step("Insert Hyperlink, then Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<THyperlinkForm*>(D);
            ASSERT_NE(F, nullptr);
            // An address is entered first so that Cancel has something to discard.
            F->URLEdt->SetText("https://example.com/");
            PressButton(D, dbkCancel);
        }});
        Command(cmInsertHyperlink);
    });
    EXPECT_EQ(Describe(Doc()), Before) << "Cancel changes nothing";
    EXPECT_TRUE(LinkCodes().empty());
    Step("Insert Hyperlink to the bookmark chosen in the Bookmarks dialog, OK", [&] {
        // Answers are used in the order the dialogs open. Clicking BookmarkBtn opens the second
        // dialog within the first answer, so the second answer has finished by the time Click
        // returns and "#Chapter" can be read from the box.
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto* F = dynamic_cast<THyperlinkForm*>(D);
                           ASSERT_NE(F, nullptr);
                           ASSERT_TRUE(F->BookmarkBtn->Enabled());
                           F->BookmarkBtn->Click();
                           EXPECT_EQ(F->URLEdt->Text(), "#Chapter");
                           PressButton(D, dbkOK);
                       },
                       [&](platform::TComponent* D) {
                           auto* B = dynamic_cast<TBookmarkForm*>(D);
                           ASSERT_NE(B, nullptr);
                           // Row 0 is "Chapter", the document's only bookmark. RowClick is called
                           // as well, to run what a user's click on the row runs.
                           B->NameLstBx->SetItemIndex(0);
                           B->RowClick();
                           PressButton(D, dbkOK);
                       }});
        Command(cmInsertHyperlink);
    });
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(LinkCodes().size(), 1u);
    // The expected code comes from the program's own builder, so this checks the link's target
    // without spelling out the field code here.
    EXPECT_EQ(LinkCodes()[0], BuildHyperlinkCode("", "Chapter", ""));
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_TRUE(LinkCodes().empty()) << "one undo takes the hyperlink back";

    Step("Go To: paragraph 2, then the bookmark", [&] {
        Command(cmGoTo);
        // This window is not modal: Command returns with it open, and the step works its controls
        // directly instead of queueing an answer.
        TGoToForm* W = GoToWindow();
        ASSERT_NE(W, nullptr);
        ASSERT_TRUE(W->Visible());
        W->SelectTarget(gtParagraph);
        // The box counts paragraphs from 1 and Caret.Par from 0, so "2" must give 1.
        W->NumUpDnEdt->SetText("2");
        W->GoToBtn->Click();
        EXPECT_EQ(Doc().Caret.Par, 1);
        // No name is chosen here, as the document has one bookmark; it lies in the third
        // paragraph, hence Par 2.
        W->SelectTarget(gtBookmark);
        W->GoToBtn->Click();
        EXPECT_EQ(Doc().Caret.Par, 2);
        W->CloseBtn->Click();
        EXPECT_FALSE(W->Visible());
    });
    Step("Go To again, then Header and Footer from the View menu", [&] {
        Command(cmGoTo);
        ASSERT_TRUE(GoToWindow()->Visible());
        Menu(cmHeaderFooter);
    });
    EXPECT_FALSE(GoToWindow()->Visible()) << "editing a header closes the Go To window";
    Step("leave the header with Header and Footer", [&] { Menu(cmHeaderFooter); });
    // Fails only when redo is offered while nothing can be undone. The hyperlink's undo may have
    // left a redo, but the typing must still be undoable.
    EXPECT_FALSE(Doc().CanRedo() && !Doc().CanUndo());
}

// Renaming a bookmark and retargeting its links are separate undo steps, so this journey takes
// them back one at a time, the links first.
TEST_F(LinkWindows, BoardBookmarkRenamedWithItsLink) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("See the chapter\nChapter text"); });
    Step("New bookmark \"Chapter\" at the end", [&] {
        AnswerDialogs({AnswerName("Chapter")});
        Command(cmNewBookmark);
    });
    Step("select \"chapter\" in the first paragraph", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_END);
        Key(platform::VK_LEFT, CtrlShift);
    });
    Step("Insert Hyperlink to \"#Chapter\", OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<THyperlinkForm*>(D);
            ASSERT_NE(F, nullptr);
            F->URLEdt->SetText("#Chapter");
            PressButton(D, dbkOK);
        }});
        Command(cmInsertHyperlink);
    });
    ASSERT_EQ(LinkCodes().size(), 1u);
    // Taken with the link in place and before the rename, to compare with the document after both
    // undos.
    const std::vector<std::string> Linked = Describe(Doc());

    // The menu command toggles the board, so it is used only when the board is hidden; otherwise
    // it would close it.
    if (!Options.View.ControlBoard)
        Step("control board from the View menu", [&] { Menu(cmControlBoard); });
    TControlBoardHost* Board = ControlBoardHost();
    ASSERT_NE(Board, nullptr);
    Step("the Bookmarks tab", [&] { ClickOn(Board->TabButton(cbtBookmarks)); });
    auto* Panel = dynamic_cast<TBookmarkPanel*>(Board->Panel(cbtBookmarks));
    ASSERT_NE(Panel, nullptr);
    ASSERT_EQ(Panel->Count(), 1);
    // The rename below names no bookmark, so it depends on "Chapter" being highlighted.
    EXPECT_EQ(Panel->Highlighted(), "Chapter");
    Step("rename it \"Part\" with the board's toolbar", [&] {
        AnswerDialogs({AnswerName("Part"), AnswerMessage('Y')}); // the links to it follow
        ClickOn(Board->ToolButton(cmRenameBookmark));
    });
    EXPECT_NE(Doc().FindBookmark("Part"), nullptr);
    EXPECT_EQ(Panel->Highlighted(), "Part");
    ASSERT_EQ(LinkCodes().size(), 1u);
    EXPECT_EQ(LinkCodes()[0], BuildHyperlinkCode("", "Part", "")) << "the link follows";
    Step("undo the links' change with Ctrl+Z", [&] { Key('Z', Ctrl); });
    // After one undo the link points to "Chapter" again; the bookmark's own name comes back with
    // the next.
    EXPECT_EQ(LinkCodes()[0], BuildHyperlinkCode("", "Chapter", ""));
    Step("undo the rename with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Linked);
    EXPECT_NE(Doc().FindBookmark("Chapter"), nullptr);
    Step("New Bookmark \"Aside\" with the board's toolbar", [&] {
        AnswerDialogs({AnswerName("Aside")});
        ClickOn(Board->ToolButton(cmNewBookmark));
    });
    ASSERT_NE(Doc().FindBookmark("Aside"), nullptr);
    EXPECT_EQ(Panel->Highlighted(), "Aside") << "the new bookmark is highlighted";
    Step("hide the board from the View menu", [&] { Menu(cmControlBoard); });
}

// A hyperlink to another document of the program, followed with Ctrl+click: with "Open
// hyperlinks to supported documents in Mervolin" on, the document opens in the program; when
// it is open already, following the link again brings its window back to the front.
TEST_F(LinkWindows, FollowALinkToAnotherDocument) {
    // The target is written first because its path goes into the source's field code.
    const std::string Target = WriteRtf("target.rtf", "The linked report.");
    const std::string Source = WriteRtf(
        "source.rtf", "See {\\field{\\*\\fldinst HYPERLINK \"" + Target +
                          "\"}{\\fldrslt the report}} now.");
    const bool InPlace = Options.LoadSave.OpenHLinksInPlace;
    Options.LoadSave.OpenHLinksInPlace = true;
    Step("open the source with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(Source)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    // Kept to prove later that Alt+1 returns to this same document.
    TDoc* First = &Doc();
    // The point is worked out at each call, from the view as it then is. With "See " as characters
    // 0 to 3, character 6 falls inside "the report". Ctrl is held for both press and release.
    auto CtrlClickTheLink = [&] {
        const TPoint At = PointAt(0, 6);
        test::SendMouse(Form().View(), platform::mbLeft, At.X, At.Y, {platform::ssCtrl});
        test::SendMouse(Form().View(), platform::mbLeft, At.X, At.Y, {platform::ssCtrl},
                        test::TMouseKind::Up);
    };
    Step("Ctrl+click the link", CtrlClickTheLink);
    ASSERT_EQ(DocCount(), 2) << "the linked document opened in the program";
    EXPECT_EQ(Text(Doc()), "The linked report.");
    Step("back to the source with Alt+1", [&] { Key('1', Alt); });
    // Asserted because the second Ctrl+click goes to whichever document is active.
    ASSERT_EQ(&Doc(), First);
    Step("Ctrl+click the link again", CtrlClickTheLink);
    EXPECT_EQ(DocCount(), 2) << "no second copy";
    EXPECT_EQ(Text(Doc()), "The linked report.") << "its window came to the front";
    Options.LoadSave.OpenHLinksInPlace = InPlace;
}

} // namespace
} // namespace mv::journey
