// Journeys with the toolbars: a click on a button formats the selection, a narrow window moves
// the buttons that do not fit into the overflow window, whose buttons run their commands too.
#include <filesystem>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "platform/ui/Forms.h"
#include "shell/MainForm.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Drives the toolbars with mouse presses at real button positions and reads the effect back from
// the text's formats, the command manager's checked state and the toolbar rows. The one test is a
// single chain: a step relies on the selection, window width and toolbar set that the steps before
// it left, so the order matters. Row 0 of a toolbar is its bar in the main window; the rows from 1
// on lie in its overflow window.
class Toolbars : public TJourney {
protected:
    // A click in the middle of a command's button on a toolbar row.
    void ClickButton(TToolbarRow* Row, int32_t Command) {
        // An ASSERT in a helper leaves only the helper: the calling step goes on, with the failure
        // recorded and no click sent.
        ASSERT_NE(Row, nullptr);
        const TRect R = Row->ItemRect(Command);
        ASSERT_FALSE(R.IsEmpty()) << "no button " << Command << " on the row";
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    }
    TToolbarManager& Toolbars_() { return GetToolbarManager(); }
};

TEST_F(Toolbars, BoldButtonAndTheOverflowWindow) {
    TToolbarManager& M = Toolbars_();
    // Bit n stands for toolbar n, so 0x7 is toolbars 0, 1 and 2. Hiding toolbar 2 further down
    // must clear bit 2 and leave 0x3.
    ASSERT_EQ(M.ShownToolbars, 0x7u) << "the Standard, Formatting and Extended toolbars show";
    // The main window with its toolbars, kept for a look.
    const std::filesystem::path Shot = ArtifactsDir() / "toolbars-main-window.png";
    std::filesystem::create_directories(ArtifactsDir());
    EXPECT_TRUE(platform::GrabToPng(&Main(), Shot));

    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two words", [&] { Type("Plain words"); });
    const std::vector<std::string> Typed = Describe(Doc());
    Step("select the last word with Ctrl+Shift+Left", [&] { Key(platform::VK_LEFT, CtrlShift); });
    Step("Bold on the Formatting toolbar", [&] { ClickButton(M.Row(1, 0), cmBold); });
    std::vector<std::string> Formatted = Describe(Doc());
    ASSERT_EQ(Formatted.size(), 1u);
    // The two words are compared with each other: "Plain" was outside the selection, so a
    // difference means that Bold reached the selected word alone.
    EXPECT_NE(FormatOf(Formatted[0], "words"), FormatOf(Formatted[0], "Plain"));
    EXPECT_TRUE(GetCommandManager().IsCommandChecked(cmBold));
    // State 0 is a pressed button here, not one that is off.
    EXPECT_EQ(M.Row(1, 0)->Find(cmBold)->State, 0) << "the Bold button shows pressed";
    Step("Bold again puts it off", [&] { ClickButton(M.Row(1, 0), cmBold); });
    EXPECT_EQ(Describe(Doc()), Typed);

    Step("narrow the main window", [&] {
        Main().SetBounds(Main().Left(), Main().Top(), MainWindowMinSize, Main().Height());
    });
    ASSERT_GT(M.RowCount(1), 1) << "the Formatting toolbar overflows";
    TToolbarRow* Row0 = M.Row(1, 0);
    EXPECT_EQ(Row0->Buttons().back().Item.Kind, TToolItemKind::More);
    EXPECT_EQ(Row0->Find(cmItalic), nullptr) << "Italic moved to the overflow window";
    for (int r = 1; r < M.RowCount(1); ++r)
        for (const TToolbarRow::TButton& B : M.Row(1, r)->Buttons())
            EXPECT_NE(B.Item.Kind, TToolItemKind::Separator) << "row " << r;
    EXPECT_TRUE(platform::GrabToPng(&Main(), ArtifactsDir() / "toolbars-narrow-window.png"));
    Step("open the overflow window with More buttons", [&] { ClickButton(Row0, cmMoreButtons); });
    ASSERT_NE(M.OverflowWindow(1), nullptr);
    EXPECT_TRUE(M.OverflowWindow(1)->Visible());
    EXPECT_TRUE(
        platform::GrabToPng(M.OverflowWindow(1), ArtifactsDir() / "toolbars-overflow-window.png"));
    Step("Italic in the overflow window", [&] {
        // Which overflow row takes Italic depends on how the buttons wrap, so the rows are
        // searched from 1 until one has it. If none does, Holder stays null and ClickButton
        // reports it.
        TToolbarRow* Holder = nullptr;
        for (int r = 1; r < M.RowCount(1) && !Holder; ++r)
            if (M.Row(1, r)->Find(cmItalic)) Holder = M.Row(1, r);
        ClickButton(Holder, cmItalic);
    });
    EXPECT_FALSE(M.OverflowWindow(1)->Visible()) << "running the command closed the window";
    Formatted = Describe(Doc());
    // Bold was taken off again before the window was narrowed, so this difference can only come
    // from Italic, run on the word that is still selected.
    EXPECT_NE(FormatOf(Formatted[0], "words"), FormatOf(Formatted[0], "Plain"));
    EXPECT_TRUE(GetCommandManager().IsCommandChecked(cmItalic));

    Step("hide the Extended toolbar from the View menu", [&] { Menu(cmToolbarExtended); });
    EXPECT_EQ(M.ShownToolbars, 0x3u);
    EXPECT_EQ(M.RowCount(2), 0);
    Step("show it again", [&] { Menu(cmToolbarExtended); });
    EXPECT_EQ(M.ShownToolbars, 0x7u);
    Step("switch to the alternative buttons with Ctrl twice", [&] {
        for (int i = 0; i < 2; ++i)
            Key(platform::VK_CONTROL, Ctrl);
    });
    EXPECT_TRUE(M.Settings.AlternativeSet);
    EXPECT_NE(M.Row(1, 0)->Find(12320), nullptr) << "Reset Font Format of the alternative set";
    Step("switch back with the toolbar's Switch toolbars button",
         [&] { ClickButton(M.Row(0, 0), cmSwitchToolbars); });
    EXPECT_FALSE(M.Settings.AlternativeSet);
}

} // namespace
} // namespace mv::journey
