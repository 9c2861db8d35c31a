#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/BrowseStrList.h"
#include "platform/ui/Keys.h"

namespace mv {
namespace {

const TRect Screen1024{0, 0, 1024, 768};

std::vector<std::string> Numbered(int N, const std::string& Prefix = "item ") {
    std::vector<std::string> S;
    for (int I = 0; I < N; ++I)
        S.push_back(Prefix + std::to_string(I));
    return S;
}

class BrowseStrListTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetStringBrowserPlace(); }
    void TearDown() override { ForgetStringBrowserPlace(); }
};

TEST_F(BrowseStrListTest, SizeAndScrollMode) {
    TStrBrowserState S;
    S.Open(Numbered(5), 14, 60, {100, 100}, Screen1024);
    EXPECT_FALSE(S.ScrollMode);
    EXPECT_EQ(S.Visible, 5);
    EXPECT_EQ(S.RowHeight, 20);
    EXPECT_EQ(S.Height, 5 * 20 + 6);
    EXPECT_EQ(S.Width, 100);

    S.Open(Numbered(500), 14, 2000, {0, 0}, Screen1024);
    ASSERT_TRUE(S.ScrollMode);
    EXPECT_EQ(S.Width, 1024 * 2 / 3 + 40);
    EXPECT_EQ(S.Visible, (576 - 6) / 20 - 2);
    EXPECT_EQ(S.Height, (S.Visible + 2) * 20 + 6);
    // Every way of scrolling stays within the list.
    for (auto B :
         {TStrBrowserState::Last, TStrBrowserState::PageDown, TStrBrowserState::LineDown}) {
        S.Scroll(B);
        EXPECT_EQ(S.Top, 500 - S.Visible);
        EXPECT_FALSE(S.CanScrollDown());
    }
    S.Scroll(TStrBrowserState::PageUp);
    EXPECT_EQ(S.Top, 500 - S.Visible - (S.Visible - 1));
    S.Scroll(TStrBrowserState::First);
    EXPECT_EQ(S.Top, 0);
    EXPECT_FALSE(S.CanScrollUp());
    EXPECT_TRUE(S.MoveKey(platform::VK_END));
    EXPECT_EQ(S.Current, 499);
    EXPECT_EQ(S.Top, 500 - S.Visible);
    EXPECT_TRUE(S.MoveKey(platform::VK_HOME));
    EXPECT_EQ(S.Top, 0);
}

// A held button: the first 150 ms tick only counts, later ticks scroll while the pointer stays
// over it; the release over it scrolls once more, except a line button that already repeated.
TEST_F(BrowseStrListTest, HeldButtonsRepeat) {
    struct TCase {
        TStrBrowserState::TButton Button;
        std::vector<bool> Ticks; // over the button at each tick
        bool ReleasedOver;
        int Moved; // rows the view moved in all, down positive
    };
    const TCase Cases[] = {
        {TStrBrowserState::LineDown, {}, true, 1},                 // a click
        {TStrBrowserState::LineDown, {}, false, 0},                // let go elsewhere
        {TStrBrowserState::LineDown, {true}, true, 1},             // one tick only counts
        {TStrBrowserState::LineDown, {true, true, true}, true, 2}, // repeated, no extra step
        {TStrBrowserState::LineDown, {true, false, false}, true, 1},
        {TStrBrowserState::PageDown, {true, true}, true, 2 * 25},  // a page repeats and releases
        {TStrBrowserState::LineUp, {true, true, true}, true, -2},
    };
    for (const TCase& C : Cases) {
        TStrBrowserState S;
        S.Open(Numbered(500), 14, 60, {0, 0}, Screen1024);
        ASSERT_TRUE(S.ScrollMode);
        ASSERT_EQ(S.Visible, 26);
        S.Top = 100;
        S.PressButton(C.Button);
        EXPECT_EQ(S.Top, 100) << "pressing alone does not scroll";
        for (const bool Over : C.Ticks)
            S.RepeatTick(Over);
        S.ReleaseButton(C.ReleasedOver);
        EXPECT_EQ(S.Top - 100, C.Moved) << int(C.Button) << " ticks " << C.Ticks.size();
        EXPECT_EQ(S.Pressed, TStrBrowserState::None);
        EXPECT_FALSE(S.RepeatTick(true)) << "nothing held after the release";
    }
}

TEST_F(BrowseStrListTest, PlaceIsRememberedWhileTheStringsStay) {
    TStrBrowserState S;
    S.Open(Numbered(500), 14, 60, {0, 0}, Screen1024);
    S.Scroll(TStrBrowserState::PageDown);
    S.Current = S.Top + 2;
    const int Top = S.Top, Current = S.Current;
    S.Remember();
    TStrBrowserState Again;
    Again.Open(Numbered(500), 14, 60, {0, 0}, Screen1024);
    EXPECT_EQ(Again.Top, Top);
    EXPECT_EQ(Again.Current, Current);
    // Other strings at those places: from the top.
    Again.Open(Numbered(500, "other "), 14, 60, {0, 0}, Screen1024);
    EXPECT_EQ(Again.Top, 0);
    EXPECT_EQ(Again.Current, 0);
}

TEST_F(BrowseStrListTest, IncrementalSearch) {
    TStrBrowserState S;
    S.Open({"Zeta", "alpha", "Abacus", "abc"}, 14, 60, {0, 0}, Screen1024);
    EXPECT_TRUE(S.Search('a'));
    EXPECT_EQ(S.Current, 1); // the first string beginning with "a", in any case
    EXPECT_TRUE(S.Search('B'));
    EXPECT_EQ(S.Current, 2);
    EXPECT_EQ(S.SearchText, "aB");
    EXPECT_TRUE(S.Search('c'));
    EXPECT_EQ(S.Current, 3); // "Abacus" does not begin with "aBc": the first that does
    EXPECT_FALSE(S.Search('q'));
    EXPECT_EQ(S.SearchText, "");
}

TEST_F(BrowseStrListTest, OpensAboveAndLeftNearTheBottomRightCorner) {
    TStrBrowserState S;
    S.Open(Numbered(5), 14, 200, {1000, 740}, Screen1024);
    EXPECT_EQ(S.Place.X, 1024 - S.Width);
    EXPECT_EQ(S.Place.Y, 740 - S.Height);
    S.Open(Numbered(30), 14, 200, {-50, 300}, Screen1024);
    EXPECT_EQ(S.Place.X, 0);
    EXPECT_EQ(S.Place.Y, 768 - S.Height); // no room above: against the bottom edge
}

} // namespace
} // namespace mv
