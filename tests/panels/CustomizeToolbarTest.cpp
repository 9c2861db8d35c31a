// The Toolbars dialog and the Status Bar dialog: the rules of the command lists (what is
// offered, the edits and the selection they leave, drop rows, auto-scroll, shortened texts),
// and the dialogs driven as a user drives them: a button added and applied shows on the
// toolbar, Cancel after Apply or "Restore Default" gives back the toolbars of before, the
// "Alternative toolbars" page switches the main window's set, status-bar items change at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "panels/CustomizeToolbarForm.h"
#include "panels/ToolbarCustomizeRules.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandTexts.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

constexpr int32_t Sep = ToolbarSeparator;

TEST(ToolbarCustomizeRulesTest, AvailableCommands) {
    int32_t Placeholder = 0;
    for (int32_t C = 1; C < 200000 && !Placeholder; ++C)
        if (IsPlaceholderCommand(C)) Placeholder = C;
    ASSERT_NE(Placeholder, 0);
    const std::vector<TToolbarListCommand> Category{
        {cmBold, "Bold"}, {Placeholder, "List"}, {cmItalic, "Italic"}, {cmUnderline, "U"}};
    EXPECT_EQ(AvailableToolbarCommands(Category, {cmItalic, Sep}),
              (std::vector<int32_t>{Sep, cmBold, cmUnderline}));
    EXPECT_EQ(AvailableToolbarCommands({}, {}), std::vector<int32_t>{Sep});
    EXPECT_EQ(RowToKeep({Sep, cmBold}, cmBold), 1);
    EXPECT_EQ(RowToKeep({Sep, cmBold}, cmItalic), 0);
}

TEST(ToolbarCustomizeRulesTest, EditsAndTheSelectionTheyLeave) {
    struct TCase {
        const char* What;
        TToolbarCommandList Before;
        int Op; // 0 insert 9 before Row, 1 remove Row, 2 move Row to To
        int Row, To;
        TToolbarCommandList After;
        int Selected;
    };
    const TCase Cases[] = {
        {"insert into an empty list", {}, 0, 0, 0, {9}, 0},
        {"insert before row 1", {1, 2}, 0, 1, 0, {1, 9, 2}, 1},
        {"insert past the end appends", {1}, 0, 5, 0, {1, 9}, 1},
        {"remove selects the next", {1, 2, 3}, 1, 1, 0, {1, 3}, 1},
        {"remove the last selects the previous", {1, 2, 3}, 1, 2, 0, {1, 2}, 1},
        {"remove the only entry", {1}, 1, 0, 0, {}, -1},
        {"remove with no row chosen", {1, 2}, 1, -1, 0, {1, 2}, 0},
        {"remove a row past the end", {1, 2}, 1, 2, 0, {1, 2}, 0},
        {"remove from an empty list", {}, 1, 0, 0, {}, -1},
        {"move down", {1, 2, 3}, 2, 0, 2, {2, 1, 3}, 1},
        {"move to the end", {1, 2, 3}, 2, 0, 3, {2, 3, 1}, 2},
        {"move up", {1, 2, 3}, 2, 2, 0, {3, 1, 2}, 0},
        {"onto itself", {1, 2, 3}, 2, 1, 1, {1, 2, 3}, 1},
        {"onto the place after itself", {1, 2, 3}, 2, 1, 2, {1, 2, 3}, 1},
        {"move a row past the end", {1, 2}, 2, 2, 0, {1, 2}, -1},
        {"move up by one", {1, 2, 3}, 2, 2, 1, {1, 3, 2}, 1},
        {"move to past the end appends", {1, 2, 3}, 2, 0, 9, {2, 3, 1}, 2},
        {"move to before the start", {1, 2, 3}, 2, 2, -5, {3, 1, 2}, 0},
    };
    for (const TCase& C : Cases) {
        TToolbarCommandList L = C.Before;
        const int S = C.Op == 0   ? InsertToolbarEntry(L, 9, C.Row)
                      : C.Op == 1 ? RemoveToolbarEntry(L, C.Row)
                                  : MoveToolbarEntry(L, C.Row, C.To);
        EXPECT_EQ(L, C.After) << C.What;
        EXPECT_EQ(S, C.Selected) << C.What;
    }
}

TEST(ToolbarCustomizeRulesTest, DropRowsAndAutoScroll) {
    // Top row, mouse height, 24-pixel rows, 10 entries.
    EXPECT_EQ(InsertionRow(0, 0, 24, 10), 0);
    EXPECT_EQ(InsertionRow(0, 11, 24, 10), 0);
    EXPECT_EQ(InsertionRow(0, 13, 24, 10), 1);
    EXPECT_EQ(InsertionRow(3, 50, 24, 10), 5);
    EXPECT_EQ(InsertionRow(8, 200, 24, 10), 10) << "never past the entry count";
    EXPECT_EQ(InsertionRow(3, 50, 0, 10), 3) << "rows of no height: the top row";
    // Top row, mouse y, list height 240 (10 rows), 24-pixel rows, 30 entries.
    struct TCase {
        int Top, Y, Expected;
    };
    const TCase Cases[] = {
        {5, -1, 5},  {5, -3, 4},  {5, -50, 3}, {1, -200, 0},  {5, 100, 5},
        {5, 241, 5}, {5, 243, 6}, {5, 290, 7}, {19, 300, 20}, {20, 400, 20},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(AutoScrollTop(C.Top, C.Y, 240, 24, 30), C.Expected) << C.Top << " " << C.Y;
}

TEST(ToolbarCustomizeRulesTest, LongTextsAreShortened) {
    auto Width = [](const std::string& S) { return int(S.size()) * 10; };
    EXPECT_EQ(FitItemText("Short", 50, Width), "Short");
    EXPECT_EQ(FitItemText("Insert picture", 100, Width), "Insert...");
    EXPECT_EQ(FitItemText("Go to, then", 92, Width), "Go to...") << "separators before ... go";
    EXPECT_EQ(FitItemText("Anything", 5, Width), "...");
}

class CustomizeToolbarTest : public test::TDialogTest {
protected:
    class THost : public TToolbarHost {
    public:
        bool IsCommandEnabled(int32_t) override { return true; }
        int CommandState(int32_t) override { return 1; }
        std::string CommandHint(int32_t C, bool) override { return std::to_string(C); }
        std::string CommandCaption(int32_t C) override { return std::to_string(C); }
        void RunCommand(int32_t) override {}
        bool FullScreen() override { return false; }
        bool ActiveDocInPreview() override { return false; }
        bool ActiveDocEditsHeaderFooter() override { return false; }
        bool ActiveDocMouseTracking() override { return false; }
        int ToolMode() override { return 0; }
        void FocusActiveDocument() override {}
        void PlaySwitchSound() override {}
        void RefreshInterface() override {}
        int32_t ToolColor(int32_t) override { return NoToolColor; }
        int BrushAttribute(int32_t) override { return -1; }
    } Host_;

    void SetUp() override {
        TDialogTest::SetUp();
        InitToolbarManager();
        Form = std::make_unique<platform::TForm>(nullptr);
        Form->SetClientSize(1600, 200);
        Area = new platform::TPanel(Form.get());
        Area->SetParent(Form.get());
        Area->SetBounds(0, 0, 1600, 100);
        M().SetHost(&Host_);
        M().Settings.SetDefaults();
        M().SetToolbarArea(Area);
        M().RebuildToolbars();
        LastCustomizedToolbar = 0;
    }
    void TearDown() override {
        M().SetToolbarArea(nullptr);
        DoneToolbarManager();
        Form.reset();
        TDialogTest::TearDown();
    }
    static TToolbarManager& M() { return GetToolbarManager(); }
    static TCustomizeToolbarForm& Dialog(platform::TForm& F) {
        return dynamic_cast<TCustomizeToolbarForm&>(F);
    }
    // Chooses Command in "All Commands" of the available list.
    static void PickAvailable(TCustomizeToolbarForm& D, int32_t Command) {
        test::Pick(D.CategoryCmb, D.CategoryCmb->Items().Count() - 1);
        const auto It = std::find(D.AvailableRows.begin(), D.AvailableRows.end(), Command);
        ASSERT_NE(It, D.AvailableRows.end()) << Command;
        test::Pick(D.AvailableLst, int(It - D.AvailableRows.begin()));
    }
    static bool OnToolbar(int Toolbar, int32_t Command) {
        for (int R = 0; R < M().RowCount(Toolbar); ++R)
            if (M().Row(Toolbar, R)->Find(Command)) return true;
        return false;
    }
    std::unique_ptr<platform::TForm> Form;
    platform::TPanel* Area = nullptr;
};

// A command added to the Formatting toolbar and applied shows on it; Cancel takes it away again.
TEST_F(CustomizeToolbarTest, ApplyShowsTheButtonAndCancelTakesItBack) {
    const TToolbarCommandList Before = M().Settings.Toolbar(1).Commands;
    ASSERT_FALSE(OnToolbar(1, cmFind));
    Run(cmCustomizeToolbars, [&](platform::TForm& F) {
        TCustomizeToolbarForm& D = Dialog(F);
        EXPECT_TRUE(M().Customizing);
        test::Pick(D.ToolbarCmb, 1);
        test::Pick(D.InstalledLst, 0);
        PickAvailable(D, cmFind);
        const int Row = D.AvailableLst->ItemIndex();
        D.AddBtn->Click();
        EXPECT_EQ(D.Installed().front(), cmFind) << "inserted before the selected entry";
        EXPECT_EQ(std::count(D.AvailableRows.begin(), D.AvailableRows.end(), cmFind), 0);
        EXPECT_EQ(D.AvailableLst->ItemIndex(), Row) << "the next command is selected";
        EXPECT_FALSE(OnToolbar(1, cmFind)) << "nothing changes before Apply";
        test::Press(F, dbkApply);
        EXPECT_TRUE(OnToolbar(1, cmFind));
        // A separator stays available after it was added.
        test::Pick(D.AvailableLst, 0);
        D.AddBtn->Click();
        EXPECT_EQ(D.AvailableRows.front(), Sep);
        EXPECT_EQ(D.Installed().front(), Sep);
        test::PressCancel(F);
    });
    EXPECT_EQ(M().Settings.Toolbar(1).Commands, Before);
    EXPECT_FALSE(OnToolbar(1, cmFind));
    EXPECT_FALSE(M().Customizing);
}

// OK keeps the edits (also without Apply), and the dialog opens on that toolbar next time.
TEST_F(CustomizeToolbarTest, OkKeepsEditsAndTheToolbar) {
    Run(cmCustomizeToolbars, [&](platform::TForm& F) {
        TCustomizeToolbarForm& D = Dialog(F);
        test::Pick(D.ToolbarCmb, 2);
        const TToolbarCommandList Old = D.Installed();
        ASSERT_GT(Old.size(), 2u);
        test::Pick(D.InstalledLst, 0);
        D.DownBtn->Click();
        EXPECT_EQ(D.InstalledLst->ItemIndex(), 1);
        D.DropOnAvailable(1); // the moved entry dragged back to the available list
        EXPECT_EQ(D.Installed(), TToolbarCommandList(Old.begin() + 1, Old.end()));
        D.HotKeysChk->SetChecked(false);
        test::PressOk(F);
    });
    EXPECT_EQ(LastCustomizedToolbar, 2);
    EXPECT_FALSE(M().Settings.ShowHotKeys);
    const TToolbarCommandList Kept = M().Settings.Toolbar(2).Commands;
    Run(cmCustomizeToolbars, [&](platform::TForm& F) {
        TCustomizeToolbarForm& D = Dialog(F);
        EXPECT_EQ(D.CurrentToolbar(), 2);
        EXPECT_EQ(D.Installed(), Kept);
        test::PressCancel(F);
    });
}

// The list of the toolbar chosen, and edits of its first rows kept by OK alone: the first entry
// taken off with "Remove", the first entry dragged back to the available list, the separator (the
// first available row) dragged onto the top of the toolbar.
TEST_F(CustomizeToolbarTest, EditsOfTheFirstRowsAreKeptByOk) {
    TToolbarCommandList Expected;
    Run(cmCustomizeToolbars, [&](platform::TForm& F) {
        TCustomizeToolbarForm& D = Dialog(F);
        test::Pick(D.ToolbarCmb, 2);
        const TToolbarCommandList Old = D.Installed();
        ASSERT_GT(Old.size(), 3u);
        // The list shows the chosen toolbar's buttons.
        ASSERT_EQ(D.InstalledLst->Items().Count(), int(Old.size()));
        for (int I = 0; I < int(Old.size()); ++I)
            EXPECT_EQ(intptr_t(D.InstalledLst->Items().Objects(I)), intptr_t(Old[size_t(I)])) << I;
        test::Pick(D.InstalledLst, 0);
        D.RemoveBtn->Click();
        EXPECT_EQ(D.Installed(), TToolbarCommandList(Old.begin() + 1, Old.end()));
        D.DropOnAvailable(0);
        EXPECT_EQ(D.Installed(), TToolbarCommandList(Old.begin() + 2, Old.end()));
        ASSERT_EQ(D.AvailableRows.front(), Sep);
        D.DropOnInstalled(false, 0, 0);
        Expected = {Sep};
        Expected.insert(Expected.end(), Old.begin() + 2, Old.end());
        EXPECT_EQ(D.Installed(), Expected);
        test::PressOk(F);
    });
    EXPECT_EQ(M().Settings.Toolbar(2).Commands, Expected);
}

// "Restore Default" applies at once; Cancel brings back the settings of before the dialog.
TEST_F(CustomizeToolbarTest, RestoreDefaultThenCancel) {
    M().Settings.Toolbar(0).Commands = {cmBold, Sep, cmItalic};
    M().RebuildToolbars();
    Run(cmCustomizeToolbars, [&](platform::TForm& F) {
        TCustomizeToolbarForm& D = Dialog(F);
        EXPECT_EQ(D.Installed().size(), 3u);
        D.RestoreBtn->Click();
        EXPECT_EQ(M().Settings.Toolbar(0).Commands, DefaultToolbarCommands(0));
        EXPECT_EQ(D.Installed(), DefaultToolbarCommands(0));
        test::PressCancel(F);
    });
    EXPECT_EQ(M().Settings.Toolbar(0).Commands, (TToolbarCommandList{cmBold, Sep, cmItalic}));
    EXPECT_TRUE(OnToolbar(0, cmItalic));
}

// The "Alternative toolbars" page switches the main window's set and shows its lists: the
// user's own alternative toolbar as it stands, kept by OK.
TEST_F(CustomizeToolbarTest, AlternativePageSwitchesTheToolbars) {
    const TToolbarCommandList Own = {cmBold, Sep, cmItalic};
    M().Settings.Toolbar(1).AlternativeCommands = Own;
    Run(cmCustomizeToolbars, [&](platform::TForm& F) {
        TCustomizeToolbarForm& D = Dialog(F);
        ASSERT_EQ(D.ToolbarCmb->Items().Count(), StoredToolbarCount);
        EXPECT_EQ(D.ToolbarCmb->Items().Strings(0), "Standard") << "the toolbars by name";
        EXPECT_EQ(D.ToolbarCmb->Items().Strings(1), "Formatting");
        test::Pick(D.ToolbarCmb, 1);
        D.SetPages->SetActivePageIndex(1);
        D.SetPages->OnChange(D.SetPages);
        EXPECT_TRUE(M().Settings.AlternativeSet);
        EXPECT_EQ(D.Installed(), Own);
        test::PressOk(F);
    });
    EXPECT_TRUE(M().Settings.AlternativeSet);
    EXPECT_EQ(M().Settings.Toolbar(1).AlternativeCommands, Own);
}

// The New Commands dialog lists the collected commands with their categories.
TEST_F(CustomizeToolbarTest, NewCommandsAreListed) {
    Manager.NewCommands = {cmCustomizeStatusBar, cmSideBySide};
    int Shown = 0;
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        auto* F = dynamic_cast<TNewCmdFrm*>(C);
        ASSERT_NE(F, nullptr);
        ++Shown;
        EXPECT_EQ(F->Caption(), "New Commands");
        ASSERT_EQ(F->CommandsLst->Items().Count(), 2);
        EXPECT_EQ(F->CommandsLst->Items().Strings(1),
                  Manager.GetCommandHint(cmSideBySide, false, true));
        EXPECT_EQ(F->CommandsLst->ItemIndex(), 0);
        test::PressCancel(*F);
    };
    ShowNewCommands(Manager);
    platform::Application->OnModalBegin = nullptr;
    EXPECT_EQ(Shown, 1);
    Manager.NewCommands.clear();
    ShowNewCommands(Manager); // nothing new: no dialog
}

// Unchecking "Modified" takes the panel away at once; Cancel brings it back.
TEST_F(CustomizeToolbarTest, StatusBarItemsChangeAtOnce) {
    Options.View.SBarPanels = 639;
    Run(cmCustomizeStatusBar, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TCustomizeStatusBar&>(F);
        ASSERT_EQ(D.ItemsLst->Items().Count(), 13);
        EXPECT_EQ(D.ItemsLst->Items().Strings(2), "Modified");
        EXPECT_TRUE(D.ItemsLst->Checked(9));
        EXPECT_FALSE(D.ItemsLst->Checked(7));
        D.ItemsLst->SetChecked(2, false);
        D.ItemsLst->ClickCheck();
        EXPECT_EQ(Options.View.SBarPanels, 639 & ~4);
        test::PressCancel(F);
    });
    EXPECT_EQ(Options.View.SBarPanels, 639);
    Run(cmCustomizeStatusBar, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TCustomizeStatusBar&>(F);
        D.ItemsLst->SetChecked(12, true);
        D.ItemsLst->ClickCheck();
        test::PressOk(F);
    });
    EXPECT_EQ(Options.View.SBarPanels, 639 | 4096);
}

} // namespace
} // namespace mv
