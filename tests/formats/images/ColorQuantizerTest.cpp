#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "formats/images/ColorQuantizer.h"
#include "formats/images/Jpeg.h"

namespace mv::quanttest {
namespace {

using platform::TBitmap;
using platform::TLogPalette;
using platform::TPaletteEntry;
using platform::TPixelFormat;

// A 24-bit picture of W x H whose pixel i takes Colors[i % count].
TBitmap Picture(int32_t W, int32_t H, const std::vector<TColor>& Colors) {
    TBitmap b;
    b.SetSize(W, H);
    for (int32_t i = 0; i < W * H; ++i)
        b.SetPixel(i % W, i / W, Colors[size_t(i) % Colors.size()]);
    return b;
}

// N colours whose 15-bit lookup keys all differ.
std::vector<TColor> DistinctColors(int N) {
    std::vector<TColor> out;
    for (int i = 0; i < N; ++i)
        out.push_back(RGBColor(uint8_t((i % 8) * 32 + 8), uint8_t(((i / 8) % 8) * 32),
                               uint8_t((i / 64) * 40 + 3)));
    return out;
}

std::set<TColor> ColorsOf(const TBitmap& B) {
    std::set<TColor> out;
    for (int32_t y = 0; y < B.Height(); ++y)
        for (int32_t x = 0; x < B.Width(); ++x)
            out.insert(B.GetPixel(x, y));
    return out;
}

void ExpectSamePixels(const TBitmap& A, const TBitmap& B) {
    ASSERT_EQ(A.Width(), B.Width());
    ASSERT_EQ(A.Height(), B.Height());
    int bad = 0;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y) && ++bad <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y;
}

TEST(ReduceBitmapColorDepth, SmallestDepthWithSortedPalette) {
    struct TCase {
        int Colors;
        TPixelFormat Expected;
        bool NoFourBit;
    };
    const TCase cases[] = {
        {1, TPixelFormat::pf1bit, false},    {2, TPixelFormat::pf1bit, false},
        {3, TPixelFormat::pf4bit, false},    {16, TPixelFormat::pf4bit, false},
        {17, TPixelFormat::pf8bit, false},   {256, TPixelFormat::pf8bit, false},
        {257, TPixelFormat::pf24bit, false}, {5, TPixelFormat::pf8bit, true},
        {2, TPixelFormat::pf1bit, true},     {17, TPixelFormat::pf8bit, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Colors);
        const bool old = NoFourBitPalettes.exchange(c.NoFourBit);
        std::vector<TColor> colors;
        for (int i = 0; i < c.Colors; ++i)
            colors.push_back(RGBColor(uint8_t(255 - i % 256), uint8_t(i / 256), uint8_t(i * 3)));
        const TBitmap original = Picture(37, 9, colors);
        TBitmap b = original;
        ReduceBitmapColorDepth(b);
        NoFourBitPalettes = old;
        EXPECT_EQ(b.PixelFormat(), c.Expected);
        ExpectSamePixels(b, original);
        if (c.Expected == TPixelFormat::pf24bit) continue;
        const auto& pal = b.Palette().palPalEntry;
        EXPECT_EQ(pal.size(), size_t(1) << b.BitsPerPixel());
        std::vector<uint32_t> values;
        for (const TPaletteEntry& e : pal)
            values.push_back(ColorValue(e.peRed, e.peGreen, e.peBlue));
        const size_t used = c.NoFourBit && c.Colors >= 3 && c.Colors <= 16 ? 17 : size_t(c.Colors);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.begin() + ptrdiff_t(used)));
        if (c.NoFourBit && c.Colors == 5) {
            // Filled up with the near-black values 0, 1, 2, ...
            EXPECT_EQ(values[0], 0u);
            EXPECT_EQ(values[1], 1u);
        }
    }
}

TEST(ReduceBitmapColorDepth, TransparentPixelsBecomeWhite) {
    const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255);
    TBitmap b = Picture(4, 2, {red, blue});
    b.SetTransparent(true);
    b.SetTransparentColor(blue);
    ReduceBitmapColorDepth(b);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf4bit); // red, blue and white
    EXPECT_EQ(b.GetPixel(0, 0), red);
    EXPECT_EQ(b.GetPixel(1, 0), clWhite);
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), blue);
}

TEST(ColorQuantizer, AtMost256ColoursAndExactWhenTheyFit) {
    // 200 colours with distinct lookup keys come out exactly, at every depth that holds them.
    const TBitmap few = Picture(60, 40, DistinctColors(200));
    auto q = QuantizeBitmap(few, 7);
    EXPECT_EQ(q->PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(q->Palette().palPalEntry.size(), 256u);
    ExpectSamePixels(*q, few);

    // A photograph-like picture: 256 colours at most, close to the original on average.
    TBitmap photo;
    photo.SetSize(128, 96);
    std::mt19937 rng(3);
    for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 128; ++x)
            photo.SetPixel(
                x, y, RGBColor(uint8_t(x * 2), uint8_t(y * 2 + rng() % 8), uint8_t((x + y) % 256)));
    for (int depth : {7, 4, 2}) {
        SCOPED_TRACE(depth);
        auto r = ReduceBitmapColors(photo, depth);
        EXPECT_LE(ColorsOf(*r).size(), size_t(2) << depth);
        EXPECT_EQ(r->Palette().palPalEntry.size(), size_t(2) << depth);
        int64_t err = 0;
        for (int32_t y = 0; y < 96; y += 4)
            for (int32_t x = 0; x < 128; x += 4) {
                const TColor a = photo.GetPixel(x, y), c = r->GetPixel(x, y);
                err += std::abs(GetRValue(a) - GetRValue(c)) +
                       std::abs(GetGValue(a) - GetGValue(c)) +
                       std::abs(GetBValue(a) - GetBValue(c));
            }
        // Up to 16 colours the most frequent colours are taken, which suits pictures of few
        // colours only; from 32 colours on the octree palette stays close.
        if (depth >= 4) {
            EXPECT_LT(err / (24 * 32), depth == 7 ? 30 : 120);
        }
    }
    EXPECT_EQ(photo.PixelFormat(), TPixelFormat::pf24bit);
}

TEST(ColorQuantizer, TwoColoursAreBlackAndWhite) {
    const TBitmap b = Picture(8, 8, {RGBColor(10, 200, 30), RGBColor(250, 240, 230), clBlack});
    std::unique_ptr<TBitmap> results[] = {ReduceBitmapColors(b, 0), QuantizeBitmap(b, 0)};
    for (const auto& r : results) {
        ASSERT_EQ(r->Palette().palPalEntry.size(), 2u);
        EXPECT_EQ(r->Palette().palPalEntry[0], (TPaletteEntry{0, 0, 0, 0}));
        EXPECT_EQ(r->Palette().palPalEntry[1], (TPaletteEntry{255, 255, 255, 0}));
        EXPECT_EQ(r->GetPixel(1, 0), clWhite);
        EXPECT_EQ(r->GetPixel(2, 0), clBlack);
    }
}

TEST(ColorQuantizer, SixteenMostFrequentColoursAreKept) {
    // 20 colours; the first 16 are frequent, the last 4 rare and close to colour 0.
    std::vector<TColor> colors = DistinctColors(16);
    std::vector<TColor> pixels;
    for (int k = 0; k < 10; ++k)
        pixels.insert(pixels.end(), colors.begin(), colors.end());
    for (int i = 0; i < 4; ++i)
        pixels.push_back(RGBColor(uint8_t(GetRValue(colors[0]) + 1 + i), GetGValue(colors[0]),
                                  GetBValue(colors[0])));
    const TBitmap b = Picture(int32_t(pixels.size()), 1, pixels);
    auto r = ReduceBitmapColors(b, 3);
    std::set<TColor> palette;
    for (const TPaletteEntry& e : r->Palette().palPalEntry)
        palette.insert(RGBColor(e.peRed, e.peGreen, e.peBlue));
    EXPECT_EQ(palette, std::set<TColor>(colors.begin(), colors.end()));
    for (size_t i = 0; i < 160; ++i)
        EXPECT_EQ(r->GetPixel(int32_t(i), 0), pixels[i]);
    EXPECT_EQ(r->GetPixel(160, 0), colors[0]);
}

TEST(ColorLookup, FirstColourOfAKeyDecides) {
    TLogPalette pal;
    pal.palPalEntry = {{0, 0, 0, 0}, {3, 3, 3, 0}, {200, 10, 10, 0}};
    TColorLookup lookup(pal);
    TPaletteEntry e;
    // Entry 1 shares its key with entry 0: the first entry of a key wins.
    EXPECT_EQ(lookup.Lookup(3, 3, 3, e), 0);
    EXPECT_EQ(lookup.Lookup(190, 20, 5, e), 2);
    EXPECT_EQ(e, pal.palPalEntry[2]);
    // Another colour of the same key gets the index found for the first, without a search.
    EXPECT_EQ(lookup.Lookup(185, 17, 1, e), 2);
    EXPECT_EQ(lookup.Lookup(190, 20, 5, e), 2);
}

TEST(Ditherer, WalksRowsInSerpentineOrder) {
    TLogPalette pal;
    pal.palPalEntry = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    TColorLookup lookup(pal);
    TDitherer d(4, lookup, true);
    // Mid-grey dithers to a mix of black and white within a row; errors carry.
    std::vector<int> row;
    while (d.Column() >= 0 && d.Column() < 4)
        row.push_back(d.Dither(128, 128, 128));
    EXPECT_EQ(row, (std::vector<int>{1, 0, 1, 0}));
    d.NextLine();
    EXPECT_EQ(d.Direction(), -1);
    EXPECT_EQ(d.Column(), 3);
    d.NextLine();
    EXPECT_EQ(d.Column(), 0);

    // Without dithering the same grey always takes the nearest entry.
    TDitherer plain(4, lookup, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(plain.Dither(120, 120, 120), 0);
}

TEST(BitmapRoutines, Rotate) {
    TBitmap b = Picture(3, 2,
                        {RGBColor(1, 0, 0), RGBColor(2, 0, 0), RGBColor(3, 0, 0), RGBColor(4, 0, 0),
                         RGBColor(5, 0, 0), RGBColor(6, 0, 0)});
    RotateBitmap90(b);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 3);
    // (x, y) goes to (y, width - 1 - x): the right column becomes the top row.
    EXPECT_EQ(b.GetPixel(0, 0), RGBColor(3, 0, 0));
    EXPECT_EQ(b.GetPixel(1, 0), RGBColor(6, 0, 0));
    EXPECT_EQ(b.GetPixel(0, 2), RGBColor(1, 0, 0));
}

TEST(BitmapRoutines, MetafilesToAndFromBitmaps) {
    platform::TMetafileRecorder rec(20, 10);
    rec.FillRect(TRect{0, 0, 10, 10}, RGBColor(255, 0, 0));
    const auto mf = rec.Close();
    ASSERT_TRUE(mf);
    TBitmap b;
    ASSERT_TRUE(MetafileToBitmap(*mf, b, TSize{20, 10}));
    // Red on white: two colours, stored as a 1-bit bitmap.
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(b.GetPixel(2, 5), RGBColor(255, 0, 0));
    EXPECT_EQ(b.GetPixel(15, 5), clWhite);
    // The same drawing as a JPEG picture holds the same pixels.
    TJPEGImage j;
    ASSERT_TRUE(MetafileToJpeg(*mf, j, TSize{20, 10}));
    EXPECT_EQ(j.Width(), 20);
    EXPECT_EQ(j.Bitmap().GetPixel(2, 5), RGBColor(255, 0, 0));

    // A transparent picture's transparent colour shows white in its metafile.
    TBitmap t = Picture(4, 2, {RGBColor(0, 0, 255), RGBColor(0, 128, 0)});
    t.SetTransparent(true);
    t.SetTransparentColor(RGBColor(0, 0, 255));
    const auto back = BitmapToMetafile(t);
    ASSERT_TRUE(back);
    TBitmap drawn;
    ASSERT_TRUE(MetafileToBitmap(*back, drawn, TSize{4, 2}));
    EXPECT_EQ(drawn.GetPixel(0, 0), clWhite);
    EXPECT_EQ(drawn.GetPixel(1, 0), RGBColor(0, 128, 0));
}

} // namespace
} // namespace mv::quanttest
