// Journeys with the Find and Replace window: find a word, replace every occurrence, undo.
#include <string>

#include "document/Doc.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/ControlsW.h"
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

} // namespace
} // namespace mv::journey
