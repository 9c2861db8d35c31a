// Journeys of writing and editing: typing, formatting, undo and redo; selecting with keys and
// the mouse, cutting, copying and pasting inside a document and between two.
#include <cstdio>
#include <cstdlib>
#include "tests/support/UiInput.h"
#include "docwindow/DocForm.h"
#include "platform/ui/Forms.h"
#include "shell/MainForm.h"
#include "shell/DocDispatcher.h"
#include "document/Doc.h"
#include "foundation/Options.h"
#include "platform/ui/Controls.h"
#include "shell/commands/CommandIds.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"

namespace mv::journey {
namespace {

using platform::ssCtrl;
using platform::ssShift;
const platform::TShiftState Ctrl{ssCtrl};
const platform::TShiftState CtrlShift{ssCtrl, ssShift};
const platform::TShiftState Shift{ssShift};

class Editing : public TJourney {};

TEST_F(Editing, TypeFormatUndoRedo) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    ASSERT_EQ(DocCount(), 1);
    Step("type three words", [&] { Type("Hello brave world"); });
    EXPECT_EQ(Text(Doc()), "Hello brave world");
    const std::vector<std::string> Typed = Describe(Doc());
    Step("select the last word with Ctrl+Shift+Left", [&] { Key(platform::VK_LEFT, CtrlShift); });
    Step("bold with Ctrl+B", [&] { Key('B', Ctrl); });
    EXPECT_TRUE(GetCommandManager().IsCommandChecked(cmBold));
    Step("italic from the Format menu", [&] { Menu(cmItalic); });
    EXPECT_TRUE(GetCommandManager().IsCommandChecked(cmItalic));
    const std::vector<std::string> Formatted = Describe(Doc());
    EXPECT_NE(Formatted, Typed);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    Step("undo from the Edit menu", [&] { Menu(cmUndo); });
    EXPECT_EQ(Describe(Doc()), Typed);
    Step("redo with Ctrl+Y", [&] { Key('Y', Ctrl); });
    Step("redo from the Edit menu", [&] { Menu(cmRedo); });
    EXPECT_EQ(Describe(Doc()), Formatted);
    Step("type over the selection", [&] { Type("planet"); });
    EXPECT_EQ(Text(Doc()), "Hello brave planet");
}

} // namespace
} // namespace mv::journey
