#include <gtest/gtest.h>

#include "foundation/NumEdit.h"
#include "shell/ToolbarCombos.h"

namespace mv {
namespace {

const std::string Invalid = "The specified number is invalid.";

TEST(ToolbarCombos, TypedZoomAndSizeAreCheckedBeforeTheyRun) {
    SetNumEditDecimalSeparator('.');
    struct TCase {
        bool Zoom;
        std::string Text;
        int32_t Value; // 0: refused
        std::string Message;
    };
    const TCase Cases[] = {
        {true, "150 %", 150, ""},
        {true, "150%% ", 150, ""},
        {true, "10", 10, ""},
        {true, "500", 500, ""},
        {true, "5", 0, "The number must be between 10% and 500%."},
        {true, "501", 0, "The number must be between 10% and 500%."},
        {true, "abc", 0, Invalid},
        {true, "", 0, Invalid},
        {false, "10.5", 21, ""},
        {false, "12", 24, ""},
        {false, "1", 2, ""},
        {false, "1000", 2000, ""},
        {false, "10.3", 21, ""}, // 20.6 half points, rounded
        {false, "0.5", 0, "The number must be between 1 and 1000."},
        {false, "1001", 0, "The number must be between 1 and 1000."},
        {false, "big", 0, Invalid},
    };
    for (const TCase& C : Cases) {
        const TComboNumber N = C.Zoom ? ParseZoomText(C.Text) : ParseFontSizeText(C.Text);
        EXPECT_EQ(N.Ok, C.Value != 0) << C.Text;
        if (C.Value) EXPECT_EQ(N.Value, C.Value) << C.Text;
        EXPECT_EQ(N.Message, C.Message) << C.Text;
    }
    SetNumEditDecimalSeparator(0);
}

TEST(ToolbarCombos, SizesShowAsPointsAndTheZoomListFollowsTheView) {
    EXPECT_EQ(HalfPointsText(21), "10.5");
    EXPECT_EQ(HalfPointsText(24), "12");
    // Every size the box shows reads back as itself.
    for (int32_t Half : {2, 17, 21, 144, 2000})
        EXPECT_EQ(ParseFontSizeText(HalfPointsText(Half)).Value, Half) << Half;

    struct TCase {
        bool Draft, Wrap;
        size_t Count;
        std::string Last;
    };
    const TCase Cases[] = {
        {false, false, 13, "Two Pages"},
        {false, true, 13, "Two Pages"},
        {true, false, 10, "Text Width"},
        {true, true, 9, "10%"},
    };
    for (const TCase& C : Cases) {
        const std::vector<TZoomChoice> L = ZoomChoices(C.Draft, C.Wrap);
        ASSERT_EQ(L.size(), C.Count) << C.Draft << C.Wrap;
        EXPECT_EQ(L.back().Caption, C.Last);
        EXPECT_EQ(L.front().Zoom.Percent, 500);
    }
    EXPECT_EQ(ZoomChoices(true, false).back().Zoom.Kind, 2) << "Text Width is fit kind 2";
}

} // namespace
} // namespace mv
