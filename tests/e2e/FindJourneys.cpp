// Journeys with the Find and Replace window: find a word, replace every occurrence, undo.
#include <string>

#include "document/Doc.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/ControlsW.h"
#include "layout/DocLayout.h"
#include "panels/GoToForm.h"
#include "panels/InsertSymbolFrm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/StdCtrls.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class Finding : public TJourney {
protected:
    TFindReplaceForm& Window() { return CreateFindReplaceForm(); }
    // Replaces what a box holds with typed text, as a user selects it all and types.
    void Fill(platform::TWinControl* Box, const std::string& Text) {
        KeyTo(Box, 'A', Ctrl);
        KeyTo(Box, platform::VK_DELETE);
        TypeTo(Box, Text);
    }
    std::string Selected() {
        if (!Doc().HasSelection()) return {};
        WideString W;
        Doc().GetRangeTextW(*Doc().Selection->First(), true, W);
        return platform::WideToUtf8(W);
    }
};

TEST_F(Finding, FindNextReplaceAllAndUndo) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two paragraphs", [&] { Type("one fish two fish red fish\nblue fish"); });
    const std::string Typed = Text(Doc());
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    Step("Find with Ctrl+F", [&] { Key('F', Ctrl); });
    ASSERT_TRUE(Window().Visible());
    EXPECT_EQ(Window().PageIndex, 0);
    Step("type the word to find", [&] { Fill(Window().TextToFindCmbBx, "red"); });
    Step("Find Next", [&] { ClickOn(Window().FindNextBtn); });
    EXPECT_EQ(Selected(), "red");
    Step("Replace page with Ctrl+H", [&] { Key('H', Ctrl); });
    EXPECT_EQ(Window().PageIndex, 1);
    Step("type what to find and its replacement", [&] {
        Fill(Window().TextToFindCmbBx, "fish");
        Fill(Window().TextToRplcByCmbBx, "cat");
    });
    const size_t Before = Dialogs.size();
    Step("Replace All", [&] {
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        ClickOn(Window().RplcAllBtn);
    });
    EXPECT_EQ(Text(Doc()), "one cat two cat red cat|blue cat");
    std::string Seen;
    for (size_t I = Before; I < Dialogs.size(); ++I)
        Seen += "\n  " + Dialogs[I];
    // The search began at the found word: one question whether to go on from the top, and
    // the summary.
    EXPECT_LE(Dialogs.size() - Before, 2u) << Seen;
    Step("close the window with its Close button", [&] { ClickOn(Window().CloseBtn); });
    EXPECT_FALSE(Window().Visible());
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Typed) << "one undo takes every replacement back";
}

// The windows that work on a document go out of sight when the last document closes, and
// come back with the next one asked for.
TEST_F(Finding, ClosingTheLastDocumentHidesTheWindowsThatWorkOnIt) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("Find with Ctrl+F", [&] { Key('F', Ctrl); });
    Step("Go To from the Edit menu", [&] { Menu(cmGoTo); });
    Step("Insert Symbol from the Insert menu", [&] { Menu(cmInsertSymbol); });
    ASSERT_TRUE(Window().Visible());
    ASSERT_NE(GoToWindow(), nullptr);
    ASSERT_TRUE(GoToWindow()->Visible());
    ASSERT_NE(InsertSymbolWindow(), nullptr);
    ASSERT_TRUE(InsertSymbolWindow()->Visible());
    Step("close the document from the File menu", [&] { Menu(cmClose); });
    ASSERT_EQ(DocCount(), 0);
    EXPECT_FALSE(Window().Visible());
    EXPECT_FALSE(GoToWindow()->Visible());
    EXPECT_FALSE(InsertSymbolWindow()->Visible());
    Step("new document again, Find with Ctrl+F", [&] {
        Menu(cmNewDocument);
        Key('F', Ctrl);
    });
    EXPECT_TRUE(Window().Visible());
    Step("close the window with its Close button", [&] { ClickOn(Window().CloseBtn); });
}

// A selection the user makes after a search is offered as the scope; when it is gone again (a
// click in the document), F3 searches the document instead of the empty place it left.
TEST_F(Finding, RepeatFindAfterTheSelectionWent) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type three paragraphs", [&] { Type("one fish\ntwo fish\nthree fish"); });
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    Step("Find with Ctrl+F", [&] { Key('F', Ctrl); });
    Step("type the word to find", [&] { Fill(Window().TextToFindCmbBx, "one"); });
    Step("Find Next", [&] { ClickOn(Window().FindNextBtn); });
    EXPECT_EQ(Selected(), "one");
    Step("click in the text", [&] { Click(PointAt(0, 1)); });
    Step("select two paragraphs with Shift+Down", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_DOWN, Shift);
        Key(platform::VK_DOWN, Shift);
    });
    Step("back to the Find window", [&] {
        // The desktop activates the window the click lands in.
        test::SendWindowActivate(&Window());
        ClickOn(Window().TextToFindCmbBx);
    });
    EXPECT_TRUE(Window().SelRadBtn->Visible()) << "the user's selection is offered as the scope";
    EXPECT_TRUE(Window().SelRadBtn->Checked());
    Step("type another word", [&] { Fill(Window().TextToFindCmbBx, "three"); });
    Step("click in the text", [&] { Click(PointAt(1, 1)); });
    ASSERT_FALSE(Doc().HasSelection());
    const size_t Before = Dialogs.size();
    Step("Find Next again with F3", [&] { Key(platform::VK_F3); });
    EXPECT_EQ(Selected(), "three");
    EXPECT_EQ(Dialogs.size(), Before) << "nothing to report: the word is there";
}

// Replace All right after Find Next takes the found word too: answering No to going on from
// the top leaves only the words before it.
TEST_F(Finding, ReplaceAllBeginsAtTheFoundWord) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type three paragraphs", [&] { Type("cat one\nthe cat\ncat and cat"); });
    Step("to the second paragraph", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_DOWN);
    });
    Step("Replace with Ctrl+H", [&] { Key('H', Ctrl); });
    Step("type what to find and its replacement", [&] {
        Fill(Window().TextToFindCmbBx, "cat");
        Fill(Window().TextToRplcByCmbBx, "dog");
    });
    Step("Find Next", [&] { ClickOn(Window().FindNextBtn); });
    EXPECT_EQ(Selected(), "cat");
    Step("Replace All, then No to going on from the top", [&] {
        AnswerDialogs({AnswerMessage('N'), AnswerMessage(platform::VK_RETURN)});
        ClickOn(Window().RplcAllBtn);
    });
    EXPECT_EQ(Text(Doc()), "cat one|the dog|dog and dog");
    EXPECT_EQ(Dialogs.back(), "Information: Search complete. Replaced 3 occurrence(s).");
}

// The window stands over the document: a word found further down is brought to the upper half
// of the view, not left at its bottom edge where the window may cover it.
TEST_F(Finding, AFoundWordStandsInTheUpperHalfOfTheView) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type eighty short lines, the word to find near the end", [&] {
        std::string Lines;
        for (int I = 0; I < 80; ++I)
            Lines += I == 70 ? "needle\n" : "x\n";
        Type(Lines);
    });
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    Step("Find with Ctrl+F", [&] { Key('F', Ctrl); });
    Step("type the word to find", [&] { Fill(Window().TextToFindCmbBx, "needle"); });
    Step("Find Next", [&] { ClickOn(Window().FindNextBtn); });
    ASSERT_EQ(Selected(), "needle");
    TDocLayout& L = DocLayout(Doc());
    const TRect V = L.VisibleRect();
    EXPECT_GE(L.CaretY, V.Top);
    EXPECT_LE(L.CaretY + L.CaretHeight, V.Top + V.Height() / 2)
        << "the found word is in the upper half of the view";
}

} // namespace
} // namespace mv::journey
