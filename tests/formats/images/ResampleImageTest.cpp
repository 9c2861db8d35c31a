#include <gtest/gtest.h>

#include <random>

#include "formats/images/ResampleImage.h"

namespace mv {
namespace {

using platform::TBitmap;
using platform::TPixelFormat;

TBitmap Make(int32_t W, int32_t H) {
    TBitmap b;
    b.SetPixelFormat(TPixelFormat::pf24bit);
    b.SetSize(W, H);
    return b;
}

// A row of one grey per pixel.
TBitmap GreyRow(std::initializer_list<int> Values) {
    TBitmap b = Make(int32_t(Values.size()), 1);
    int32_t x = 0;
    for (int v : Values)
        b.SetPixel(x++, 0, RGBColor(uint8_t(v), uint8_t(v), uint8_t(v)));
    return b;
}

std::vector<int> Greys(const TBitmap& B, int32_t Y = 0) {
    std::vector<int> out;
    for (int32_t x = 0; x < B.Width(); ++x)
        out.push_back(GetRValue(B.GetPixel(x, Y)));
    return out;
}

struct TFastScope {
    explicit TFastScope(bool On) : Old(FastResampling.exchange(On)) {}
    ~TFastScope() { FastResampling = Old; }
    bool Old;
};

TEST(ResampleBitmap, FilterWeights) {
    EXPECT_FLOAT_EQ(MitchellFilter(0), 16.0f / 18.0f);
    EXPECT_FLOAT_EQ(MitchellFilter(1), 1.0f / 18.0f);
    EXPECT_FLOAT_EQ(MitchellFilter(-1), 1.0f / 18.0f);
    EXPECT_FLOAT_EQ(MitchellFilter(2), 0.0f);
    EXPECT_FLOAT_EQ(TriangleFilter(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(TriangleFilter(1), 0.0f);
}

TEST(ResampleBitmap, SameSize) {
    TFastScope mitchell(false);
    // Each column takes 16/18 of its pixel and 1/18 of each neighbour; the inner neighbour
    // counts twice at the left edge, the edge pixel 17/18 at the right.
    const TBitmap row = GreyRow({0, 180, 36, 90, 18});
    TBitmap out = Make(5, 1);
    ResampleBitmap(row, out);
    EXPECT_EQ(Greys(out), (std::vector<int>{20, 162, 47, 83, 22}));

    // The triangle filter copies the picture unchanged.
    TFastScope fast(true);
    TBitmap noise = Make(13, 7);
    std::mt19937 rnd(5);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13 * 3; ++x)
            noise.ScanLine(y)[x] = uint8_t(rnd());
    TBitmap copy = Make(13, 7);
    ResampleBitmap(noise, copy);
    for (int32_t y = 0; y < 7; ++y)
        EXPECT_TRUE(std::equal(noise.ScanLine(y), noise.ScanLine(y) + 39, copy.ScanLine(y)));
}

TEST(ResampleBitmap, EdgeCases) {
    // A 1-pixel-wide source maps every destination column to its one pixel.
    TBitmap one = Make(1, 2);
    one.SetPixel(0, 0, RGBColor(10, 200, 77));
    one.SetPixel(0, 1, RGBColor(10, 200, 77));
    TBitmap wide = Make(9, 2);
    ResampleBitmap(one, wide);
    for (int32_t x = 0; x < 9; ++x)
        EXPECT_EQ(wide.GetPixel(x, 1), RGBColor(10, 200, 77)) << x;

    // A dark line beside a bright area overshoots both ways when enlarged; the sums are
    // clamped to 0 and 255 rather than wrapping round.
    TBitmap edge = Make(6, 1);
    for (int32_t x = 0; x < 6; ++x)
        edge.SetPixel(x, 0, x < 3 ? RGBColor(255, 255, 255) : 0);
    TBitmap big = Make(21, 1);
    ResampleBitmap(edge, big);
    const std::vector<int> g = Greys(big);
    EXPECT_NE(std::find(g.begin(), g.end(), 255), g.end());
    EXPECT_NE(std::find(g.begin(), g.end(), 0), g.end());
    for (int32_t x = 0; x < 21; ++x) {
        if (x < 8) {
            EXPECT_GT(g[size_t(x)], 200) << x;
        }
        if (x > 12) {
            EXPECT_LT(g[size_t(x)], 50) << x;
        }
    }

    // Down to one pixel (a scale of (1 - 1) / (n - 1) would be 0): a finite, averaged result.
    TBitmap grey = Make(5, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            grey.SetPixel(x, y, RGBColor(100, 100, 100));
    TBitmap dot = Make(1, 1);
    ResampleBitmap(grey, dot);
    EXPECT_NEAR(GetRValue(dot.GetPixel(0, 0)), 100, 2);
}

TEST(ResampleBitmap, FastResamplingAffectsOnlyLaterCalls) {
    const TBitmap src = GreyRow({0, 255, 0, 255, 0, 255});
    TBitmap a = Make(11, 1), b = Make(11, 1), c = Make(11, 1);
    {
        TFastScope off(false);
        ResampleBitmap(src, a);
    }
    {
        TFastScope on(true);
        ResampleBitmap(src, b);
    }
    ResampleBitmap(src, c);
    EXPECT_NE(Greys(a), Greys(b));
    EXPECT_EQ(Greys(a), Greys(c));
    EXPECT_EQ(Greys(b)[1], 128); // triangle: halfway between 0 and 255, halves to even
}

} // namespace
} // namespace mv
