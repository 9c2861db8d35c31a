#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/CommandIds.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/HotKeys.h"
#include "shell/KeyCode.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace toolbar_manager_test {

using platform::mbLeft;

// Answers for the manager: commands' states, what ran, the document's modes.
class TFakeToolbarHost : public TToolbarHost {
public:
    std::set<int32_t> Disabled;
    std::map<int32_t, int> States;
    std::vector<int32_t> Ran;
    bool Preview = false, HeaderFooter = false, Full = false, KeepToolbars = false;
    int Tool = 0;
    uint32_t Now = 1000;
    int Refreshes = 0, Sounds = 0;

    bool IsCommandEnabled(int32_t C) override { return !Disabled.count(C); }
    int CommandState(int32_t C) override { return States.count(C) ? States[C] : 1; }
    std::string CommandHint(int32_t C, bool) override { return "Hint " + std::to_string(C); }
    std::string CommandCaption(int32_t C) override { return "Cmd" + std::to_string(C); }
    void RunCommand(int32_t C) override { Ran.push_back(C); }
    bool FullScreen() override { return Full; }
    bool FullScreenKeepsToolbars() override { return KeepToolbars; }
    bool ActiveDocInPreview() override { return Preview; }
    bool ActiveDocEditsHeaderFooter() override { return HeaderFooter; }
    bool ActiveDocMouseTracking() override { return false; }
    int ToolMode() override { return Tool; }
    void FocusActiveDocument() override {}
    void PlaySwitchSound() override { ++Sounds; }
    void RefreshInterface() override { ++Refreshes; }
    uint32_t TickCount() override { return Now; }
    uint32_t DoubleClickTime() override { return 500; }
    std::map<int32_t, int32_t> Colors;
    int32_t ToolColor(int32_t C) override { return Colors.count(C) ? Colors[C] : NoToolColor; }
    int BrushAttribute(int32_t C) override { return C == 702 ? 0 : -1; }
};

class ToolbarManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<platform::TForm>(nullptr);
        Form->SetClientSize(1400, 300);
        Area = new platform::TPanel(Form.get());
        Area->SetParent(Form.get());
        Area->SetBevelOuter(platform::bvNone);
        Area->SetBounds(0, 0, 1400, 100);
        Manager.SetHost(&Host);
        // Back and Forward join only once enabled.
        Host.Disabled = {4546, 4547};
        Manager.SetToolbarArea(Area);
    }
    void TearDown() override { Manager.SetToolbarArea(nullptr); }

    void Click(TToolbarRow* Row, int32_t Command) {
        ASSERT_NE(Row, nullptr);
        const TRect R = Row->ItemRect(Command);
        ASSERT_FALSE(R.IsEmpty()) << Command;
        Row->MouseDown(mbLeft, {}, R.Left + 2, R.Top + 2);
        Row->MouseUp(mbLeft, {}, R.Left + 2, R.Top + 2);
    }

    std::unique_ptr<platform::TForm> Form;
    platform::TPanel* Area = nullptr;
    TFakeToolbarHost Host;
    TToolbarManager Manager;
};

TEST_F(ToolbarManagerTest, WideWindowShowsTheThreeToolbarsOnOneRowEach) {
    Manager.RebuildToolbars();
    EXPECT_EQ(Manager.ShownToolbars, 0x7u);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(Manager.RowCount(t), 1) << t;
    EXPECT_EQ(Manager.RowCount(3), 0);
    EXPECT_EQ(Manager.Row(1, 0)->Top(), Manager.Row(0, 0)->Height());
    EXPECT_EQ(Manager.ToolbarsHeight(), 3 * Manager.Row(0, 0)->Height());
    // The drop-down commands get wider buttons with an arrow; combo boxes their places.
    TToolbarRow* Formatting = Manager.Row(1, 0);
    EXPECT_EQ(Formatting->Find(12160)->Item.Kind, TToolItemKind::DropDown);
    EXPECT_EQ(Formatting->Find(12120)->Item.Kind, TToolItemKind::Button);
    EXPECT_EQ(Formatting->Find(212100)->Item.Kind, TToolItemKind::Combo);
    EXPECT_EQ(Formatting->ItemRect(12160).Width(), 34);
    EXPECT_EQ(Formatting->Find(12120)->Hint, "Hint 12120");
    Manager.Settings.DropDownMenus = false;
    Manager.RebuildToolbars();
    EXPECT_EQ(Manager.Row(1, 0)->Find(12160)->Item.Kind, TToolItemKind::Button);
    EXPECT_EQ(Manager.Row(1, 0)->Find(704)->Item.Kind, TToolItemKind::DropDown);
}

TEST_F(ToolbarManagerTest, ClicksRunTheButtonsCommands) {
    Manager.RebuildToolbars();
    Click(Manager.Row(1, 0), 12120);
    // Left Align shows pressed before its command runs.
    Click(Manager.Row(1, 0), 9080);
    EXPECT_EQ(Host.Ran, (std::vector<int32_t>{12120, 9080}));
    EXPECT_EQ(Manager.Row(1, 0)->Find(9080)->State, 0);
    // Disabled buttons and clicks while states are refreshed do nothing.
    Host.Disabled.insert(12140);
    Manager.UpdateToolbarStates();
    Click(Manager.Row(1, 0), 12140);
    Manager.Ready = false;
    Click(Manager.Row(1, 0), 12120);
    Manager.Ready = true;
    EXPECT_EQ(Host.Ran.size(), 2u);
}

TEST_F(ToolbarManagerTest, StatesFollowTheCommands) {
    Manager.RebuildToolbars();
    Host.States[12120] = 0;
    Host.States[12140] = 2;
    Host.Disabled.insert(3840);
    Manager.UpdateToolbarStates();
    EXPECT_EQ(Manager.Row(1, 0)->Find(12120)->State, 0);
    EXPECT_EQ(Manager.Row(1, 0)->Find(12140)->State, 2);
    EXPECT_FALSE(Manager.Row(0, 0)->Find(3840)->Enabled);
    // The Format Brush frames the attributes it carries: red set, blue not, aqua its own.
    Host.Tool = 2;
    Manager.UpdateToolbarStates();
    EXPECT_EQ(Manager.Row(1, 0)->Find(12120)->BrushFrame, platform::clRed);
    EXPECT_EQ(Manager.Row(1, 0)->Find(12160)->BrushFrame, platform::clBlue);
    EXPECT_EQ(Manager.Row(1, 0)->Find(12140)->BrushFrame, platform::clAqua);
    EXPECT_EQ(Manager.Row(1, 0)->Find(702)->BrushFrame, platform::clAqua);
    EXPECT_EQ(Manager.Row(0, 0)->Find(100)->BrushFrame, -1);
    // While customising every button is enabled and up.
    Manager.Customizing = true;
    Manager.UpdateToolbarStates();
    EXPECT_TRUE(Manager.Row(0, 0)->Find(3840)->Enabled);
    EXPECT_EQ(Manager.Row(1, 0)->Find(12120)->State, 1);
    EXPECT_EQ(Manager.Row(1, 0)->Find(12120)->BrushFrame, -1);
}

// The colour buttons show their colour in a bar below the image; the Format Brush's frame
// goes round the button.
TEST_F(ToolbarManagerTest, ColourBarsAndBrushFramesArePainted) {
    Host.Colors[705] = 0x0000FF; // red (0x00BBGGRR)
    Host.Colors[704] = int32_t(0x80000000);
    Host.Tool = 2;
    Form->Show();
    Manager.RebuildToolbars();
    TToolbarRow* Row = Manager.Row(1, 0);
    Row->Repaint();
    const platform::TBitmapPixels P = platform::GrabPixels(Row);
    ASSERT_FALSE(P.Empty());
    auto Rgb = [&](int X, int Y) { return P.Pixels[size_t(Y) * P.Width + X] & 0xFFFFFF; };
    const TRect Font = Row->ItemRect(705), Highlight = Row->ItemRect(704);
    // A bar from a seventh of the height in, two thirds down: 22 high gives x + 3, y + 14.
    EXPECT_EQ(Rgb(Font.Left + 10, Font.Top + 15), 0xFF0000u);
    EXPECT_NE(Rgb(Highlight.Left + 10, Highlight.Top + 15), 0xFF0000u);
    // Bold is up: the brush clears it (blue); the brush's own button is aqua.
    const TRect Bold = Row->ItemRect(12120), Brush = Row->ItemRect(702);
    EXPECT_EQ(Rgb(Bold.Left, Bold.Top + 5), 0x0000FFu);
    EXPECT_EQ(Rgb(Bold.Left + 1, Bold.Top + 5), 0x0000FFu);
    EXPECT_EQ(Rgb(Brush.Left, Brush.Top + 5), 0x00FFFFu);
    // The bar runs from x + 3 to x + 19; on a button that is down it sits one pixel right.
    EXPECT_EQ(Rgb(Font.Left + 3, Font.Top + 15), 0xFF0000u);
    EXPECT_NE(Rgb(Font.Left + 19, Font.Top + 15), 0xFF0000u);
    Host.States[705] = 0;
    Manager.UpdateToolbarStates();
    Row->Repaint();
    const platform::TBitmapPixels Down = platform::GrabPixels(Row);
    ASSERT_FALSE(Down.Empty());
    auto DownRgb = [&](int X, int Y) { return Down.Pixels[size_t(Y) * Down.Width + X] & 0xFFFFFF; };
    EXPECT_NE(DownRgb(Font.Left + 3, Font.Top + 15), 0xFF0000u);
    EXPECT_EQ(DownRgb(Font.Left + 19, Font.Top + 15), 0xFF0000u);
}

// Opening a toolbar item by its command opens combo boxes and drop-downs only: a plain
// button, or a command on no shown toolbar, is no item to open.
TEST_F(ToolbarManagerTest, OnlyBoxesAndDropDownsAreOpenedByTheirCommand) {
    Manager.RebuildToolbars();
    ASSERT_NE(Manager.Row(1, 0)->Find(cmBold), nullptr);
    EXPECT_FALSE(Manager.OpenToolbarItem(cmBold));
    EXPECT_FALSE(Manager.OpenToolbarItem(cmCustomizeToolbars));
    EXPECT_TRUE(Host.Ran.empty());
}

TEST_F(ToolbarManagerTest, NarrowWindowFillsTheOverflowWindow) {
    Area->SetWidth(300);
    Manager.RebuildToolbars();
    ASSERT_GT(Manager.RowCount(0), 1);
    TToolbarRow* Main = Manager.Row(0, 0);
    const auto& Buttons = Main->Buttons();
    ASSERT_GE(Buttons.size(), 2u);
    EXPECT_EQ(Buttons.back().Item.Kind, TToolItemKind::More);
    EXPECT_EQ(Buttons[Buttons.size() - 2].Item.Kind, TToolItemKind::Switch);
    EXPECT_LE(Buttons.back().Item.Left + Buttons.back().Item.Width, 294);
    // Every entry of the list is placed once, on the main row or an overflow row.
    std::multiset<int32_t> Placed;
    for (int r = 0; r < Manager.RowCount(0); ++r)
        for (const auto& B : Manager.Row(0, r)->Buttons())
            if (B.Item.Kind != TToolItemKind::Separator && B.Item.Kind != TToolItemKind::More)
                Placed.insert(B.Item.Command);
    std::multiset<int32_t> Wanted;
    for (int32_t C : DefaultToolbarCommands(0))
        if (C != ToolbarSeparator) Wanted.insert(C);
    EXPECT_EQ(Placed, Wanted);
    platform::TForm* Overflow = Manager.OverflowWindow(0);
    ASSERT_NE(Overflow, nullptr);
    EXPECT_FALSE(Overflow->Visible());
    // The rows, then the line and "Customize Toolbars" below them.
    EXPECT_EQ(Overflow->ClientHeight(), (Manager.RowCount(0) - 1) * Main->Height() + 25);
    Click(Main, cmMoreButtons);
    EXPECT_TRUE(Overflow->Visible());
    // Keys pressed while it has the keyboard reach the hot keys: Ctrl+B runs Bold.
    struct TKeys : THotKeyHost {
        std::vector<int32_t> Ran;
        void Execute(int32_t Command) override { Ran.push_back(Command); }
    } Keys;
    GetHotKeyManager().SetHost(&Keys);
    test::SendKey(Overflow, 'B', {platform::ssCtrl});
    GetHotKeyManager().SetHost(nullptr);
    EXPECT_EQ(Keys.Ran, std::vector<int32_t>{cmBold});
    // A button of the overflow window runs its command; the command's run closes it.
    TToolbarRow* Row1 = Manager.Row(0, 1);
    Click(Row1, Row1->Buttons().front().Item.Command);
    EXPECT_EQ(Host.Ran.back(), Row1->Buttons().front().Item.Command);
    Manager.PopupOpen = false;
    Manager.CloseOverflowWindows();
    EXPECT_FALSE(Overflow->Visible());
    // Wider again: one row, the overflow rows go.
    Area->SetWidth(1400);
    EXPECT_TRUE(Manager.NeedsRebuild());
    Manager.RebuildToolbars();
    EXPECT_EQ(Manager.RowCount(0), 1);
}

TEST_F(ToolbarManagerTest, ShownToolbarsFollowTheDocumentAndTheSettings) {
    struct Case {
        bool Preview, HeaderFooter, Full, Keep;
        uint32_t Shown;
    } Cases[] = {
        {false, false, false, false, 0x07}, {true, false, false, false, 0x08},
        {false, true, false, false, 0x17},  {false, false, true, false, 0x00},
        {false, false, true, true, 0x07},
    };
    for (const Case& C : Cases) {
        Host.Preview = C.Preview;
        Host.HeaderFooter = C.HeaderFooter;
        Host.Full = C.Full;
        Host.KeepToolbars = C.Keep;
        EXPECT_TRUE(Manager.NeedsRebuild() || Manager.ShownToolbars == C.Shown);
        Manager.RebuildToolbars();
        EXPECT_EQ(Manager.ShownToolbars, C.Shown);
        EXPECT_FALSE(Manager.NeedsRebuild());
    }
    // A hidden toolbar, and an empty list, show nothing.
    Host = TFakeToolbarHost();
    Host.Disabled = {4546, 4547};
    Manager.ToggleToolbar(1);
    Manager.Settings.Toolbar(2).Commands.clear();
    Manager.RebuildToolbars();
    EXPECT_EQ(Manager.ShownToolbars, 0x1u);
    EXPECT_EQ(Manager.RowCount(1), 0);
}

TEST_F(ToolbarManagerTest, BackAndForwardJoinTheLastVisibleToolbarAndStay) {
    Manager.RebuildToolbars();
    EXPECT_EQ(Manager.Row(2, 0)->Find(4546), nullptr);
    EXPECT_FALSE(Manager.NeedsRebuild());
    Host.Disabled = {4547};
    EXPECT_TRUE(Manager.NeedsRebuild());
    Manager.RebuildToolbars();
    EXPECT_NE(Manager.Row(2, 0)->Find(4546), nullptr);
    EXPECT_NE(Manager.Row(2, 0)->Find(4547), nullptr);
    EXPECT_EQ(Manager.Row(0, 0)->Find(4546), nullptr);
    Host.Disabled = {4546, 4547};
    Manager.RebuildToolbars();
    EXPECT_NE(Manager.Row(2, 0)->Find(4546), nullptr);
}

TEST_F(ToolbarManagerTest, SwitchAndDoubleCtrl) {
    Manager.RebuildToolbars();
    EXPECT_NE(Manager.Row(0, 0)->Find(100), nullptr);
    Manager.SwitchToolbars();
    EXPECT_TRUE(Manager.Settings.AlternativeSet);
    EXPECT_EQ(Manager.Row(0, 0)->Find(100), nullptr);
    EXPECT_NE(Manager.Row(0, 0)->Find(220), nullptr);
    EXPECT_EQ(Host.Sounds, 1);
    EXPECT_EQ(Host.Refreshes, 1);
    // Ctrl twice within the double-click time runs the switch command.
    auto Ctrl = [&] {
        Host.Now += 100;
        Manager.DblCtrlKeyDown(17, kcCtrl);
        Manager.DblCtrlKeyUp(17, 0);
    };
    Ctrl();
    Ctrl();
    EXPECT_EQ(Host.Ran, (std::vector<int32_t>{cmSwitchToolbars}));
    // Ctrl with Shift held is not Ctrl alone; switched off it does nothing.
    Host.Ran.clear();
    Manager.DblCtrlKeyDown(17, kcCtrl | kcShift);
    Manager.DblCtrlKeyUp(17, kcShift);
    Ctrl();
    EXPECT_TRUE(Host.Ran.empty());
    Manager.Settings.DblCtrl = false;
    Ctrl();
    Ctrl();
    EXPECT_TRUE(Host.Ran.empty());
}

TEST_F(ToolbarManagerTest, LargeButtons) {
    Manager.ToggleLargeButtons();
    EXPECT_TRUE(Manager.Settings.LargeButtons);
    TToolbarRow* Row = Manager.Row(1, 0);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->ItemRect(12120).Width(), 46);
    EXPECT_EQ(Row->ItemRect(12120).Height(), 44);
    EXPECT_NE(Manager.GetButtonImages().LargeImages(), nullptr);
}

// Every menu holds one item, which counts its choices.
class TFakeDropDownSource : public TToolbarDropDownSource {
public:
    int Chosen = 0;
    bool BuildItems(int32_t, std::vector<TDropDownItem>& Items, int, int) override {
        TDropDownItem I;
        I.Caption = "Choice";
        I.OnClick = [this] { ++Chosen; };
        Items.push_back(std::move(I));
        return true;
    }
    // The palette opened last and whether it is still open.
    int32_t Palette = 0;
    bool PaletteOpen = false;
    bool ShowColorPalette(int32_t Command, const TRect&) override {
        Palette = Command;
        PaletteOpen = true;
        return true;
    }
    bool ColorPaletteOpen() override { return PaletteOpen; }
    std::string CurrentFormatName() override { return {}; }
};

TEST_F(ToolbarManagerTest, RefreshLeavesTheRowUnderAnOpenDropDownAlone) {
    TFakeDropDownSource Source;
    Manager.SetDropDownSource(&Source);
    Form->Show();
    Manager.RebuildToolbars();
    TToolbarRow* Formatting = Manager.Row(1, 0);
    Manager.OpenDropDown(*Formatting, 12160);
    TDropDownMenuForm* Menu = Manager.DropDowns().Window();
    ASSERT_TRUE(Menu && Menu->Visible());
    // The document and the window change while the menu is open.
    Host.States[12120] = 0;
    Host.Disabled.insert({12140, 3840});
    Area->SetWidth(300);
    Manager.RefreshToolbars();
    EXPECT_TRUE(Menu->Visible());
    EXPECT_EQ(Manager.Row(1, 0), Formatting) << "no rebuild under the open menu";
    EXPECT_EQ(Manager.RowCount(0), 1);
    EXPECT_EQ(Formatting->Find(12120)->State, 1);
    EXPECT_TRUE(Formatting->Find(12140)->Enabled);
    EXPECT_FALSE(Manager.Row(0, 0)->Find(3840)->Enabled) << "the other rows follow";
    // The menu still works; once it is closed the next refresh catches up.
    Menu->Choose(0);
    EXPECT_EQ(Source.Chosen, 1);
    EXPECT_FALSE(Menu->Visible());
    Area->SetWidth(1400);
    Manager.RefreshToolbars();
    EXPECT_EQ(Manager.Row(1, 0)->Find(12120)->State, 0);
    EXPECT_FALSE(Manager.Row(1, 0)->Find(12140)->Enabled);
    Manager.SetDropDownSource(nullptr);
}

// The Underline Color button opens its colour palette (the command itself does nothing) and
// shows pressed while the palette is open.
TEST_F(ToolbarManagerTest, UnderlineColorButtonOpensThePalette) {
    TFakeDropDownSource Source;
    Manager.SetDropDownSource(&Source);
    Manager.Settings.AlternativeSet = true;
    Form->Show();
    Manager.RebuildToolbars();
    TToolbarRow* Row = nullptr;
    for (int R = 0; R < Manager.RowCount(1) && !Row; ++R)
        if (Manager.Row(1, R)->Find(cmUnderlineColor)) Row = Manager.Row(1, R);
    ASSERT_NE(Row, nullptr);
    Click(Row, cmUnderlineColor);
    EXPECT_EQ(Source.Palette, cmUnderlineColor);
    EXPECT_TRUE(Host.Ran.empty());
    Manager.UpdateToolbarStates();
    EXPECT_EQ(Row->Find(cmUnderlineColor)->State, 0);
    Source.PaletteOpen = false;
    Manager.UpdateToolbarStates();
    EXPECT_EQ(Row->Find(cmUnderlineColor)->State, 1);
    Manager.SetDropDownSource(nullptr);
}

TEST(ToolbarHints, MenuCaptionToHint) {
    EXPECT_EQ(MenuCaptionToHint("&Undo Typing\tCtrl+Z"), "Undo Typing (Ctrl+Z)");
    EXPECT_EQ(MenuCaptionToHint("&Redo Cut && Paste"), "Redo Cut & Paste");
    EXPECT_EQ(MenuCaptionToHint("No operation to undo\t"), "No operation to undo");
    EXPECT_EQ(MenuCaptionToHint("Trailing &"), "Trailing ");
}

} // namespace toolbar_manager_test
} // namespace mv
