#include <gtest/gtest.h>

#include "shell/ToolbarRows.h"

namespace mv {
namespace toolbar_rows_test {

using K = TToolItemKind;
constexpr int32_t Sep = ToolbarSeparator;

TToolEntry Btn(int32_t C) {
    return {C, K::Button, 23};
}
TToolEntry Gap() {
    return {Sep, K::Separator, 8};
}

// The Standard toolbar's shape: ten buttons in groups, a combo box, the switch at the end.
std::vector<TToolEntry> Standard() {
    return {Btn(100),  Btn(120),  Btn(180), Gap(),
            Btn(3840), Btn(3860), Gap(),    {206100, K::Combo, 60},
            Btn(7000), Gap(),     Btn(800), Btn(890),
            Gap(),     Btn(6263)};
}

std::vector<int32_t> Commands(const std::vector<TToolItem>& Row) {
    std::vector<int32_t> Out;
    for (const TToolItem& I : Row)
        Out.push_back(I.Command);
    return Out;
}

TEST(ToolbarRows, WideWindowTakesEverythingOnOneRow) {
    const auto Rows = FitToolbarRows(Standard(), {.MainWidth = 1000});
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].size(), Standard().size());
    EXPECT_EQ(Rows[0].back().Command, 6263);
    EXPECT_EQ(Rows[0].back().Kind, K::Button);
    // Controls sit side by side from the left.
    EXPECT_EQ(Rows[0][0].Left, 0);
    EXPECT_EQ(Rows[0][1].Left, 23);
    EXPECT_EQ(Rows[0][3].Left, 69);
    EXPECT_EQ(Rows[0][4].Left, 77);
}

// A combo box (its entry's width is its panel's: the box and 10 pixels) fits where the panel
// fits, and on an empty row whatever its width.
TEST(ToolbarRows, ComboBoxFitsWhereItsPanelFits) {
    const std::vector<TToolEntry> Entries = {Btn(100), {212100, K::Combo, 130}};
    struct Case {
        int MainWidth;
        size_t OnMain;
    } Cases[] = {{1 + 23 + 130, 2}, {1 + 23 + 129, 1}};
    for (const Case& C : Cases) {
        const auto Rows = FitToolbarRows(Entries, {.MainWidth = C.MainWidth});
        ASSERT_FALSE(Rows.empty());
        size_t Placed = 0;
        for (const TToolItem& I : Rows[0])
            Placed += I.Command == 100 || I.Command == 212100;
        EXPECT_EQ(Placed, C.OnMain) << C.MainWidth;
    }
    const auto Alone = FitToolbarRows({{212100, K::Combo, 130}}, {.MainWidth = 50});
    ASSERT_EQ(Alone.size(), 1u);
    EXPECT_EQ(Alone[0].front().Command, 212100);
}

TEST(ToolbarRows, NarrowWindowOverflows) {
    struct Case {
        int MainWidth;
        std::vector<int32_t> Main;
        std::vector<std::vector<int32_t>> Overflow;
    } Cases[] = {
        // 1 + 3 x 23 + 8 + 23 = 101 fits in 140; 3860 would need 124 + 35 for the switch.
        {140, {100, 120, 180, Sep, 3840, 6263, cmMoreButtons}, {{3860, 206100, 7000, 800}, {890}}},
        // Too narrow for any button: the switch and "More buttons" alone.
        {40, {6263, cmMoreButtons}, {{100, 120, 180, 3840, 3860}, {206100, 7000, 800, 890}}},
        // Everything up to 890 fits; 800 leaves no room for the switch, then the separator
        // before it gives way too.
        {255,
         {100, 120, 180, Sep, 3840, 3860, Sep, 206100, 7000, 6263, cmMoreButtons},
         {{800, 890}}},
    };
    for (const Case& C : Cases) {
        const auto Rows = FitToolbarRows(Standard(), {.MainWidth = C.MainWidth});
        ASSERT_EQ(Rows.size(), C.Overflow.size() + 1) << C.MainWidth;
        EXPECT_EQ(Commands(Rows[0]), C.Main) << C.MainWidth;
        for (size_t r = 0; r < C.Overflow.size(); ++r)
            EXPECT_EQ(Commands(Rows[r + 1]), C.Overflow[r]) << C.MainWidth << " row " << r + 1;
        // The switch and "More buttons" end the main row: the switch reaches the row's end
        // less the "More buttons" width, which takes the rest.
        const TToolItem& Switch = Rows[0][Rows[0].size() - 2];
        const TToolItem& More = Rows[0].back();
        EXPECT_EQ(Switch.Kind, K::Switch);
        EXPECT_EQ(More.Left, Switch.Left + Switch.Width);
        EXPECT_EQ(More.Left + More.Width, std::max(C.MainWidth, More.Left + 12));
        // No separator and no switch on an overflow row, and no row wider than 150.
        for (size_t r = 1; r < Rows.size(); ++r)
            for (const TToolItem& I : Rows[r]) {
                EXPECT_NE(I.Command, Sep);
                EXPECT_NE(I.Command, 6263);
                EXPECT_TRUE(I.Left + I.Width <= 149 || I.Left == 0) << I.Command;
            }
    }
}

TEST(ToolbarRows, WithoutSwitchOnlyMoreButtons) {
    std::vector<TToolEntry> E = {Btn(1), Btn(2), Btn(3), Btn(4), Btn(5), {99, K::TextButton, 200}};
    const auto Rows = FitToolbarRows(E, {.MainWidth = 80, .LargeButtons = false});
    // 1 + 2 x 23 + 12 fits, the third button leaves no room for "More buttons".
    EXPECT_EQ(Commands(Rows[0]), (std::vector<int32_t>{1, 2, cmMoreButtons}));
    EXPECT_EQ(Rows[0].back().Left + Rows[0].back().Width, 80);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Commands(Rows[1]), (std::vector<int32_t>{3, 4, 5}));
    // A text button wider than an overflow row gets a row of its own.
    EXPECT_EQ(Commands(Rows[2]), (std::vector<int32_t>{99}));
}

TEST(ToolbarRows, BackAndForwardJoinBeforeTheSwitch) {
    EXPECT_EQ(WithBackForward({100, Sep, 6263}), (TToolbarCommandList{100, Sep, 4546, 4547, 6263}));
    EXPECT_EQ(WithBackForward({100, 6263}), (TToolbarCommandList{100, Sep, 4546, 4547, 6263}));
    EXPECT_EQ(WithBackForward({9080, Sep}), (TToolbarCommandList{9080, Sep, 4546, 4547}));
    EXPECT_EQ(WithBackForward({600}), (TToolbarCommandList{600, Sep, 4546, 4547}));
    EXPECT_EQ(WithBackForward({}), (TToolbarCommandList{4546, 4547}));
}

TEST(ToolbarRows, DoubleCtrl) {
    // Steps: 'd' Ctrl down, 'u' Ctrl up, 'a' another key down, 'b' another key up, 'i' Ctrl
    // down ignored (mouse mode); each step 100 ms after the one before unless 'w' (1 s).
    struct Case {
        const char* Steps;
        bool Switches;
    } Cases[] = {
        {"dudu", true},   {"duabdu", false}, {"dddddudu", true},
        {"ddddu", false}, {"duwdu", false},  {"duwdudu", true},
        {"dadu", false},  {"diuu", false},   {"duiu", false},
    };
    for (const Case& C : Cases) {
        TDblCtrlDetector D;
        uint32_t Now = 1000;
        bool Switched = false;
        for (const char* S = C.Steps; *S; ++S) {
            Now += *S == 'w' ? 1000 : 100;
            switch (*S) {
            case 'd':
                D.KeyDown(true, false);
                break;
            case 'i':
                D.KeyDown(true, true);
                break;
            case 'a':
                D.KeyDown(false, false);
                break;
            case 'b':
                Switched |= D.KeyUp(false, Now, 500);
                break;
            case 'u':
                Switched |= D.KeyUp(true, Now, 500);
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(Switched, C.Switches) << C.Steps;
    }
}

} // namespace toolbar_rows_test
} // namespace mv
