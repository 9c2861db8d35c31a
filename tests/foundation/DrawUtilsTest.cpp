#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/DrawUtils.h"
#include "tests/support/Hooks.h"
#include "tests/support/ImageCompare.h"

namespace mv {
namespace {

using platform::TDeviceContext;
using test::DescribeArea;
using test::MatchesPicture;
using test::PixelColor;

constexpr TColor Red = RGBColor(255, 0, 0);

// One row of an image as a string: 'k' black, 'r' red, '.' white, '?' anything else.
std::string RowColors(TDeviceContext& Dc, int32_t Y, int32_t X1, int32_t X2) {
    std::string s;
    for (int32_t x = X1; x < X2; ++x) {
        const TColor c = PixelColor(Dc, x, Y);
        s += c == clBlack ? 'k' : c == Red ? 'r' : c == clWhite ? '.' : '?';
    }
    return s;
}

TEST(DrawUtils, ClipRectTo) {
    struct Case {
        TRect R, Clip;
        bool Result;
        TRect After;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {10, 0, 10, 10}}, // touch at the right edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 10, 10, 10}}, // touch at the bottom edge
        // Horizontally empty: returns at once, the vertical extent stays as it was.
        {{0, 0, 10, 10}, {20, 3, 30, 5}, false, {20, 0, 10, 10}},
        {{2, 2, 4, 4}, {0, 0, 10, 10}, true, {2, 2, 4, 4}},
    };
    for (const Case& c : cases) {
        TRect r = c.R;
        EXPECT_EQ(ClipRectTo(r, c.Clip), c.Result) << c.Clip.Left << "," << c.Clip.Top;
        EXPECT_EQ(r, c.After) << c.Clip.Left << "," << c.Clip.Top;
    }
}

TEST(DrawUtils, RegionPositionsAndPoints) {
    platform::TRegion rgn(TRect{0, 0, 10, 10});
    ExcludeRectFromRgn(TRect{0, 0, 10, 5}, rgn);
    EXPECT_EQ(rgn.Bounds(), (TRect{0, 5, 10, 10}));

    EXPECT_TRUE(SamePoint({3, 4}, {3, 4}));
    EXPECT_FALSE(SamePoint({3, 4}, {4, 3}));

    TRect dest;
    NormalToScreenRect({10, 10, 50, 40}, dest);
    EXPECT_EQ(dest, (TRect{10, 10, 50, 40})); // no reference window: same coordinates
    test::SetFoundationHook(&TFoundationHooks::NormalPositionReference,
                            [](TRect& screen, TRect& normal) {
                                screen = {100, 30, 200, 80};
                                normal = {100, 0, 200, 50};
                                return true;
                            });
    NormalToScreenRect({10, 10, 50, 40}, dest);
    EXPECT_EQ(dest, (TRect{10, 40, 50, 70}));
    test::SetFoundationHook(&TFoundationHooks::NormalPositionReference, nullptr);

    struct FakeControl {
        TPoint ScreenToClient(TPoint p) const { return {p.X - 100, p.Y - 50}; }
    };
    test::SetFoundationHook(&TFoundationHooks::MousePosition, [] { return TPoint{130, 75}; });
    TPoint p;
    GetMousePos(p);
    EXPECT_EQ(p, (TPoint{130, 75}));
    GetMousePosInControl(FakeControl{}, p);
    EXPECT_EQ(p, (TPoint{30, 25}));
    test::SetFoundationHook(&TFoundationHooks::MousePosition, nullptr);
}

TEST(DrawUtils, AdjustColorToBackground) {
    struct Case {
        TColor Color, Background, Expected;
    };
    const Case cases[] = {
        // White background: every colour comes back unchanged.
        {RGBColor(0, 0, 0), clWhite, RGBColor(0, 0, 0)},
        {RGBColor(200, 30, 140), clWhite, RGBColor(200, 30, 140)},
        // Black on black: c < 32 gives min(255, c + k * 2.5).
        {clBlack, clBlack, clWhite},
        // Dark background, channels above 128 that do not fit go to 0 and count as excess.
        {RGBColor(200, 0, 0), clBlack, RGBColor(0, 255, 255)},
        // Dark background, c >= 32 and c + k <= 255: c + k.
        {RGBColor(50, 50, 50), RGBColor(100, 100, 100), RGBColor(205, 205, 205)},
        // c + k * 250 / 100 rounds half up (5 + 2.5 -> 8); the other channels saturate.
        {RGBColor(5, 100, 100), RGBColor(254, 60, 60), RGBColor(8, 255, 255)},
        // Light background: the blue excess (15, then 30 in the second pass) darkens green.
        {RGBColor(200, 60, 140), RGBColor(255, 255, 100), RGBColor(200, 30, 0)},
        // Not dark (channel sum 384): black moves to the complement.
        {clBlack, RGBColor(128, 128, 128), RGBColor(127, 127, 127)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustColorToBackground(c.Color, c.Background), c.Expected)
            << std::hex << c.Color << " on " << c.Background;
}

TEST(DrawUtils, DottedAndPatternLines) {
    TDeviceContext dc(16, 8);
    DrawDottedHLine(dc, 1, 7, 0, clBlack);
    DrawSparseDottedHLine(dc, 1, 7, 1, clBlack);
    DrawDotPatternHLine(dc, 1, 6, 2, clBlack, Red); // second group starts at 6 <= X2
    EXPECT_EQ(RowColors(dc, 0, 0, 12), ".k.k.k.k....");
    EXPECT_EQ(RowColors(dc, 1, 0, 12), ".k..k..k....");
    EXPECT_EQ(RowColors(dc, 2, 0, 12), ".rkrkkrkrkk.");

    TDeviceContext v(4, 16);
    DrawDotPairVLine(v, 0, 1, 6, clBlack);
    DrawDotPatternVLine(v, 1, 0, 4, clBlack, Red);
    std::string col0, col1;
    for (int32_t y = 0; y < 12; ++y) {
        col0 += RowColors(v, y, 0, 1);
        col1 += RowColors(v, y, 1, 2);
    }
    EXPECT_EQ(col0, ".k.k..k.k...");
    EXPECT_EQ(col1, "rkrkk.......");
}

TEST(DrawUtils, DashedFramePhaseRunsAroundCorners) {
    TDeviceContext dc(10, 7);
    DrawDashedFrame(dc, 0, 0, 8, 5, clBlack);
    EXPECT_TRUE(MatchesPicture(dc, {0, 0},
                               {
                                   "####......",
                                   ".......#..",
                                   ".......#..",
                                   "#......#..",
                                   "###....#..",
                                   "..........",
                               }));
    // A frame reaching past the top-left corner of the image is clamped, not shifted.
    TDeviceContext neg(6, 3);
    DrawDashedFrame(neg, -2, 0, 6, 1, clBlack);
    EXPECT_TRUE(MatchesPicture(neg, {0, 0}, {"##....", "......"}));
}

TEST(DrawUtils, EtchedLineAndBevelFrame) {
    TDeviceContext dc(8, 8);
    DrawEtchedHLine(dc, 1, 5, 0);
    const TColor shadow = ColorToRGB(clSystemColor | COLOR_BTNSHADOW);
    const TColor light = ColorToRGB(clSystemColor | COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(PixelColor(dc, 1, 0), shadow);
    EXPECT_EQ(PixelColor(dc, 4, 0), shadow);
    EXPECT_EQ(PixelColor(dc, 5, 0), clWhite); // the end point is not drawn
    EXPECT_EQ(PixelColor(dc, 1, 1), light);

    TDeviceContext b(6, 6);
    DrawBevelFrame(b, TRect{0, 0, 5, 4}, clBlack, Red);
    std::vector<std::string> rows;
    for (int32_t y = 0; y < 5; ++y)
        rows.push_back(RowColors(b, y, 0, 6));
    EXPECT_EQ(rows, (std::vector<std::string>{"kkkkr.", "k...r.", "k...r.", "rrrrr.", "......"}));
}

TEST(DrawUtils, WavyLineZigzagAndClipping) {
    TDeviceContext dc(20, 12);
    platform::TRegion clip(TRect{0, 0, 2, 2});
    dc.SelectClipRgn(&clip);
    DrawWavyLine(dc, 0, 12, clBlack, 1, 1, 6, 0, 5);
    // The wave replaces the clipping region while it draws and gives it back afterwards.
    platform::TRegion after;
    ASSERT_TRUE(dc.GetClipRgn(after));
    EXPECT_EQ(after, clip);
    dc.SelectClipRgn(nullptr);

    // Corners at (0, 6), (3, 4), (6, 6), (9, 4); (12, 6) lies on the clip edge X2.
    EXPECT_TRUE(MatchesPicture(dc, {0, 3},
                               {
                                   "..............",
                                   "...#.....#....",
                                   ".##.##.##.##..",
                                   "#.....#.......",
                                   "..............",
                               }))
        << DescribeArea(dc, {0, 3, 14, 9});
}

TEST(DrawUtils, WavyLinePiecesJoinOnThePhaseGrid) {
    // Two pieces drawn with the same phase origin give the same pixels as one piece.
    TDeviceContext whole(40, 16), pieces(40, 16);
    DrawWavyLine(whole, 4, 33, clBlack, 1, 2, 8, 5, 8);
    DrawWavyLine(pieces, 4, 17, clBlack, 1, 2, 8, 5, 8);
    DrawWavyLine(pieces, 17, 33, clBlack, 1, 2, 8, 5, 8);
    const TRect area{0, 0, 40, 16};
    EXPECT_EQ(DescribeArea(whole, area), DescribeArea(pieces, area));
    // Negative coordinates (here logical ones left of the origin) stay on the same grid.
    TDeviceContext shifted(40, 16);
    shifted.SetViewportOrg(16, 0);
    DrawWavyLine(shifted, -12, 17, clBlack, 1, 2, 8, 5 + 16 - 32, 8);
    EXPECT_EQ(DescribeArea(whole, area), DescribeArea(shifted, area));

    // A thick wave stays inside its band and covers every column it spans.
    TDeviceContext thick(40, 30);
    DrawWavyLine(thick, 0, 40, clBlack, 4, 3, 12, 0, 15);
    const TRect box = test::InkBox(thick);
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Right, 40);
    EXPECT_GE(box.Top, 15 - 6 - 4 - 1);
    EXPECT_LE(box.Bottom, 15 + 6 + 4 + 2);
    EXPECT_GE(box.Height(), 6);
}

TEST(DrawUtils, UnderlineSamples) {
    struct Case {
        int32_t Kind;
        std::vector<int32_t> Rows; // rows with ink; each holds Pattern
        std::string Pattern;
    };
    const std::string full(30, '#');
    const Case cases[] = {
        {1, {4}, full},
        {6, {3, 4}, full},
        {3, {3, 5}, full},
        {4, {4}, "##..##..##..##..##..##..##..##"},
        {20, {4, 5}, "##..##..##..##..##..##..##..##"},
        {7, {4}, "########....########....######"},
        {23, {4, 5}, "########....########....######"},
        {9, {4}, "########..##..########..##..##"},
        {10, {4}, "########..##..##..########..##"},
        {26, {4, 5}, "########..##..##..########..##"},
        {39, {4}, "############........##########"},
        {55, {4, 5}, "############........##########"},
        {5, {}, ""}, // kinds without a picture draw nothing
        {99, {}, ""},
    };
    for (const Case& c : cases) {
        TDeviceContext dc(34, 9);
        dc.SetBrush(clBlack);
        DrawUnderlineSample(dc, TRect{0, 0, 30, 9}, c.Kind, false);
        for (int32_t y = 0; y < 9; ++y) {
            const bool ink = std::find(c.Rows.begin(), c.Rows.end(), y) != c.Rows.end();
            std::string row;
            for (int32_t x = 0; x < 34; ++x)
                row += PixelColor(dc, x, y) == clBlack ? '#' : '.';
            const std::string expected = ink ? c.Pattern + "...." : std::string(34, '.');
            EXPECT_EQ(row, expected) << "kind " << c.Kind << " row " << y;
        }
    }
}

TEST(DrawUtils, UnderlineSampleWavesAndTexts) {
    struct Case {
        int32_t Kind;
        int32_t Top, Bottom; // band the ink must lie in (Bottom exclusive)
    };
    for (const Case& c : {Case{11, 3, 6}, Case{27, 3, 7}, Case{43, 1, 8}}) {
        TDeviceContext dc(34, 12);
        dc.SetBrush(Red);
        DrawUnderlineSample(dc, TRect{0, 0, 30, 9}, c.Kind, false);
        const TRect box = test::InkBox(dc, clWhite, 96);
        EXPECT_EQ(box.Left, 0) << c.Kind;
        EXPECT_EQ(box.Right, 30) << c.Kind;
        EXPECT_GE(box.Top, c.Top) << c.Kind;
        EXPECT_LE(box.Bottom, c.Bottom) << c.Kind;
        EXPECT_GE(test::CountPixels(dc, box, Red), 30)
            << c.Kind; // a pixel in every column at least
    }
    // The two-wave kind leaves the centre row between its waves mostly empty.
    TDeviceContext two(34, 12);
    two.SetBrush(clBlack);
    DrawUnderlineSample(two, TRect{0, 0, 30, 9}, 43, false);
    EXPECT_EQ(test::CountPixels(two, {0, 4, 30, 5}, clBlack), 0);

    // Texts: centred horizontally only when asked, always centred vertically.
    TDeviceContext left(200, 40), centred(200, 40);
    left.SetBrush(clBlack);
    DrawUnderlineSample(left, TRect{0, 0, 200, 40}, 0, false);
    DrawUnderlineSample(centred, TRect{0, 0, 200, 40}, 2, true);
    const TRect l = test::InkBox(left), c = test::InkBox(centred);
    ASSERT_FALSE(l.IsEmpty());
    ASSERT_FALSE(c.IsEmpty());
    EXPECT_LT(l.Left, 4);
    EXPECT_NEAR((c.Left + c.Right) / 2, 100, 4);
    EXPECT_NEAR((l.Top + l.Bottom) / 2, 20, 5);
    EXPECT_EQ(left.BkMode(), platform::OPAQUE); // the context's state is left as it was
}

} // namespace
} // namespace mv
