// Journeys through a document's views: a long document moved through with the wheel, keys and
// scroll bar; Print Layout, Draft and Print Preview; header and footer editing; page-number,
// date and time fields from the menus and by their keys.
#include <cctype>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocBar.h"
#include "shell/MainForm.h"
#include "shell/StatusBar.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Drives documents with the input a user would give and checks the state that results: scroll
// position, caret, view mode, checked commands and text. The fixture adds a generator of paged RTF
// files and two short readers, one for the vertical scroll position and one for a command's check
// mark. A dialog's answer is queued before the input that opens the dialog, since the dialog is
// met while that input is being handled. Steps in a test build on each other: the caret, view and
// story left by one are where the next begins, so they can't be reordered freely.
class Viewing : public TJourney {
protected:
    // A document of the given number of pages, each a page break after a few paragraphs.
    std::string WriteLongRtf(const std::string& Name, int Pages) {
        // In RTF \fs counts half-points, so \fs24 is 12 point text. The space at the end closes
        // the control word and does not become text.
        std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
        for (int P = 1; P <= Pages; ++P) {
            for (int L = 1; L <= 6; ++L)
                Rtf += "Page " + std::to_string(P) + " paragraph " + std::to_string(L) +
                       " of a long document that a user scrolls through.\\par ";
            // Breaks go between pages only: 3 pages get two breaks and 18 paragraphs. One more
            // after the last page would add an empty page.
            if (P < Pages) Rtf += "\\page ";
        }
        Rtf += "}";
        const std::string File = PathOf(Name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out for opening.
        std::ofstream(File, std::ios::binary) << Rtf;
        return File;
    }
    int32_t ScrollY() { return DocLayout(Doc()).ScrollPos.Y; }
    bool Checked(int32_t Command) { return GetCommandManager().IsCommandChecked(Command); }
};

TEST_F(Viewing, LongDocumentWithWheelKeysAndScrollBar) {
    const std::string File = WriteLongRtf("long.rtf", 50);
    AnswerDialogs({AnswerFileDialog(File)});
    Step("open a 50-page document with Ctrl+O", [&] { Key('O', Ctrl); });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(ScrollY(), 0);
    // A wheel notch is a delta of 120, negative for down, so -360 is three notches.
    Step("wheel three notches down", [&] { Wheel(-360); });
    const int32_t AfterWheel = ScrollY();
    EXPECT_GT(AfterWheel, 0);
    Step("wheel a notch up", [&] { Wheel(120); });
    // Positions are only compared with each other, so the test does not depend on how far one
    // notch scrolls.
    EXPECT_LT(ScrollY(), AfterWheel);
    Step("Page Down twice", [&] {
        Key(platform::VK_NEXT);
        Key(platform::VK_NEXT);
    });
    // Page Down has to take the caret along, not just the view. How far it gets depends on the
    // window's height, so any paragraph after the first will do.
    EXPECT_GT(Doc().Caret.Par, 0);
    Step("to the end with Ctrl+End", [&] { Key(platform::VK_END, Ctrl); });
    EXPECT_EQ(Doc().Caret.Par, Doc().StoryLastPar(0));
    // 49 breaks make at least 50 pages; there would be more if the text of a page ran over.
    EXPECT_GE(DocLayout(Doc()).PageCount(), 50);
    const int32_t AtEnd = ScrollY();
    EXPECT_GT(AtEnd, AfterWheel);
    Step("click the scroll bar's track above the thumb", [&] {
        platform::TScrollBar* Bar = Form().VerScrlBar95;
        // A failed ASSERT in a lambda returns from the lambda only, not from the test. Here it
        // keeps a null bar from being used.
        ASSERT_NE(Bar, nullptr);
        // After Ctrl+End the thumb is near the bottom, so a point a third of the way down lies on
        // the track above it. The release is sent as an event of its own.
        test::SendMouse(Bar, platform::mbLeft, Bar->Width() / 2, Bar->Height() / 3);
        test::SendMouse(Bar, platform::mbLeft, Bar->Width() / 2, Bar->Height() / 3, {},
                        test::TMouseKind::Up);
    });
    EXPECT_LT(ScrollY(), AtEnd);
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    EXPECT_EQ(ScrollY(), 0);
    EXPECT_EQ(Doc().Caret.Par, 0);
}

TEST_F(Viewing, PrintLayoutDraftPrintPreviewAndBack) {
    WriteLongRtf("views.rtf", 3);
    AnswerDialogs({AnswerFileDialog(PathOf("views.rtf"))});
    Step("open a 3-page document from the File menu", [&] { Menu(cmOpenDocument); });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_TRUE(Checked(cmPrintLayoutView));
    // The document bar's option is on: its strip shows, and View > Document Bar is checked.
    ASSERT_TRUE(Options.View.DocBar);
    EXPECT_TRUE(Main().DocBar->Visible());
    // Menu items carry their command's id as their tag, which finds the item without relying on
    // its caption or place.
    const platform::TMenuItem* BarItem = Main().Menu()->FindItemByTag(cmDocumentBar);
    ASSERT_NE(BarItem, nullptr);
    EXPECT_TRUE(BarItem->Enabled());
    EXPECT_TRUE(BarItem->Checked());
    Step("Draft from the View menu", [&] { Menu(cmDraftView); });
    // ViewMode is 1 in Draft and 0 in Print Layout.
    EXPECT_EQ(Doc().ViewMode, 1);
    EXPECT_TRUE(Checked(cmDraftView));
    // The caret still stands at the start of the document, so these words land in front of the
    // first paragraph. The last check of the test relies on that.
    Step("type in Draft", [&] { Type("Draft words "); });
    Step("Print Preview with Ctrl+F2", [&] { Key(platform::VK_F2, Ctrl); });
    // The preview is a flag of the layout, apart from the document's ViewMode, which must read 1
    // again once the preview is left.
    EXPECT_TRUE(DocLayout(Doc()).PrintPreview);
    Step("wheel through the preview", [&] { Wheel(-240); });
    Step("leave Print Preview with Ctrl+F2", [&] { Key(platform::VK_F2, Ctrl); });
    EXPECT_FALSE(DocLayout(Doc()).PrintPreview);
    EXPECT_EQ(Doc().ViewMode, 1) << "back in Draft";
    Step("Print Layout from the View menu", [&] { Menu(cmPrintLayoutView); });
    EXPECT_EQ(Doc().ViewMode, 0);
    EXPECT_TRUE(Checked(cmPrintLayoutView));
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(Text(Doc()).rfind("Draft words Page 1 paragraph 1", 0), 0u) << Text(Doc());
}

TEST_F(Viewing, HeaderAndFooterEditedAndLeft) {
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("hf.rtf", "Body text"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    const std::string Body = Text(Doc());
    Step("header and footer from the View menu", [&] { Menu(cmHeaderFooter); });
    // The pointer is set while a header or footer is being edited and null while the body is.
    EXPECT_NE(Doc().EditedHeaderFooter, nullptr);
    EXPECT_FALSE(Doc().Modified) << "entering the header changes nothing";
    Step("type a running head", [&] { Type("Running head"); });
    Step("switch to the footer", [&] { Menu(cmSwitchBetweenHeaderAndFooter); });
    Step("type a footer", [&] { Type("Foot line"); });
    // The command that entered the header also leaves it, from the footer too.
    Step("back to the body from the View menu", [&] { Menu(cmHeaderFooter); });
    EXPECT_EQ(Doc().EditedHeaderFooter, nullptr);
    // Without a story argument Text gives the body, where none of the words typed into the header
    // or footer may turn up.
    EXPECT_EQ(Text(Doc()), Body);
    const std::string Stories = Text(Doc(), stHeadersFooters);
    EXPECT_NE(Stories.find("Running head"), std::string::npos) << Stories;
    EXPECT_NE(Stories.find("Foot line"), std::string::npos) << Stories;
}

TEST_F(Viewing, WordCountFromTheToolsMenu) {
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("count.rtf", "One two three.|Four five"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    Step("Word Count from the Tools menu, OK", [&] {
        AnswerDialogs({AnswerMessage(platform::VK_RETURN)});
        Menu(cmWordCount);
    });
    // Dialogs records what was shown since the test began, so the open dialog is entry 0 and the
    // box entry 1. The size is asserted first because the next line indexes the list.
    ASSERT_EQ(Dialogs.size(), 2u) << testing::PrintToString(Dialogs); // the file, the box
    const std::string& Box = Dialogs[1];
    EXPECT_EQ(Box.rfind("Document Statistics", 0), 0u) << Box;
    // Three words in the first paragraph and two in the second make 5. The \r in the search ends
    // the line, so a count such as 50 does not match.
    EXPECT_NE(Box.find("Words: 5\r"), std::string::npos) << Box;
    EXPECT_NE(Box.find("Paragraphs: 2\r"), std::string::npos) << Box;
    // Dates in the user's short date and long time, never picture letters.
    EXPECT_EQ(Box.find("nn"), std::string::npos) << Box;
    const size_t Created = Box.find("\rCreated: ");
    ASSERT_NE(Created, std::string::npos) << Box;
    // "\rCreated: " is 10 characters long, so this is the first character of the date. The cast is
    // needed because isdigit is undefined for negative char values.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(Box[Created + 10]))) << Box;
    EXPECT_FALSE(Doc().Modified) << "counting changes nothing";
}

// The status bar's menus: a right-click on the spellcheck panel offers the spellcheck
// switches, one on the bar itself offers to hide it.
TEST_F(Viewing, StatusBarMenus) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    TMainStatusBar& Bar = *Main().StatusBar;
    int32_t Spelling = -1;
    // The panel is looked up by its kind, not by a fixed index. The loop stops at the first match,
    // and -1 remains if there is none.
    for (int32_t I = 0; I < Bar.PanelCount() && Spelling < 0; ++I)
        if (Bar.PanelKind(I) == spkSpellcheck) Spelling = I;
    ASSERT_GE(Spelling, 0) << "the status bar shows the spellcheck panel";
    // Bit 0x80 holds the as-you-type switch. Its value at the start is kept, so the test works
    // whether it begins on or off.
    const bool AsYouType = (Options.Spellcheck.Flags2 & 0x80) != 0;
    auto RightClick = [&](TPoint At) {
        test::SendMouse(&Bar, platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(&Bar, platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
        test::SendContextMenu(&Bar, At.X, At.Y);
    };
    Step("right-click the spellcheck panel, Spellcheck As-You-Type", [&] {
        AnswerDialogs({[&](platform::TComponent* Shown) {
            auto* M = dynamic_cast<platform::TPopupMenu*>(Shown);
            ASSERT_NE(M, nullptr) << "the spellcheck menu was expected";
            platform::TMenuItem* Item = M->FindItemByTag(cmSpellcheckAsYouType);
            ASSERT_NE(Item, nullptr);
            EXPECT_EQ(Item->Checked(), AsYouType);
            // The popup is closed before the item is clicked, so the question the command may ask
            // comes up with the menu already gone.
            M->CloseMenu();
            Item->Click();
        }});
        // The question about the completion lists that depend on the switch: Yes.
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        // The click aims at the panel's middle: edges at 100 and 140 give 120.
        const TRect R = Bar.GetStatusPanelRect(Spelling);
        RightClick(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    });
    EXPECT_NE((Options.Spellcheck.Flags2 & 0x80) != 0, AsYouType) << "the switch was turned";
    // Options does not belong to the document, so this second pass also puts the setting back as
    // it was found.
    Step("turn it back from the menu of the panel", [&] {
        AnswerDialogs({[&](platform::TComponent* Shown) {
            auto* M = dynamic_cast<platform::TPopupMenu*>(Shown);
            ASSERT_NE(M, nullptr);
            platform::TMenuItem* Item = M->FindItemByTag(cmSpellcheckAsYouType);
            ASSERT_NE(Item, nullptr);
            M->CloseMenu();
            Item->Click();
        }});
        // The question about the completion lists that depend on the switch: Yes.
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        const TRect R = Bar.GetStatusPanelRect(Spelling);
        RightClick(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    });
    EXPECT_EQ((Options.Spellcheck.Flags2 & 0x80) != 0, AsYouType);
}

TEST_F(Viewing, FieldsFromTheMenusAndByTheirKeys) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a lead", [&] { Type("On page "); });
    Step("page number from the Insert menu", [&] { Menu(cmInsertPageNumber); });
    Step("date from the Insert menu", [&] {
        Type(" dated ");
        Menu(cmInsertCurrentDate);
    });
    Step("time from the Insert menu", [&] {
        Type(" at ");
        Menu(cmInsertCurrentTime);
    });
    const std::string ByMenu = Text(Doc());
    EXPECT_EQ(ByMenu.rfind("On page 1 dated ", 0), 0u) << ByMenu;
    Step("new paragraph", [&] { Key(platform::VK_RETURN); });
    Step("page number with Shift+Alt+P", [&] { Key('P', ShiftAlt); });
    // Letters typed right after the field must follow it as plain text, giving "1Zq", and they
    // keep the page number apart from the date.
    Step("type after the field", [&] { Type("Zq"); });
    Step("date with Shift+Alt+D", [&] { Key('D', ShiftAlt); });
    Step("time with Shift+Alt+T", [&] { Key('T', ShiftAlt); });
    const std::string ByKeys = Text(Doc());
    // Text puts '|' between paragraphs, so this is all that follows the first one. With no '|' the
    // sum wraps to 0 and the whole text is taken, which begins with "On page" and fails the next
    // check.
    const std::string Second = ByKeys.substr(ByKeys.find('|') + 1);
    EXPECT_EQ(Second.rfind("1Zq", 0), 0u) << Second;
    // The date and time come out as in the first paragraph.
    const size_t Dated = ByMenu.find(" dated ") + 7, At = ByMenu.find(" at ");
    // " dated " is 7 characters long and starts at index 9, so the date starts at 16. If it has 8
    // characters, At is 24 and At - Dated gives 8. Only the date is compared, as the clock may
    // move on between the two insertions.
    ASSERT_NE(At, std::string::npos);
    EXPECT_NE(Second.find(ByMenu.substr(Dated, At - Dated)), std::string::npos) << Second;
}

} // namespace
} // namespace mv::journey
