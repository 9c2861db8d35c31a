// Drawing layer: font metrics and widths of the standard faces, code-page text, drawing of
// lines, text and raster operations into images, regions, bitmaps and print output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/Region.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZlibInflate.h"

using namespace mv;
using namespace mv::platform;

namespace {

TLogFont Request(const char* Face, int32_t Height, int32_t Charset = ANSI_CHARSET) {
    TLogFont lf;
    lf.FaceName = Face;
    lf.Height = Height;
    lf.Charset = Charset;
    return lf;
}

int32_t Width(const TGdiFont& f, uint8_t code) {
    int32_t w = 0;
    f.GetCharWidths(code, code, &w);
    return w;
}

}  // namespace

TEST(GdiFont, StandardFacesResolveUnderTheirOwnNames) {
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
        TGdiFont f(Request(face, -20));
        EXPECT_EQ(f.TextFace(), face);
        EXPECT_FALSE(f.IsSymbol()) << face;
        EXPECT_EQ(f.CodePage(), 1252u);
    }
    TGdiFont sym(Request("Symbol", -20));
    EXPECT_EQ(sym.TextFace(), "Symbol");
    EXPECT_TRUE(sym.IsSymbol());
    EXPECT_EQ(sym.Metrics().tmCharSet, SYMBOL_CHARSET);
    // Byte 'a' of the symbol encoding is alpha.
    EXPECT_NE(sym.GlyphOfByte('a'), 0u);
    EXPECT_EQ(sym.GlyphOfByte('a'), sym.GlyphOfChar(0xF061));
    TGdiFont arial(Request("Arial", -20));
    EXPECT_NE(sym.GlyphOfByte('a'), 0u);
    EXPECT_EQ(arial.GlyphOfByte('a'), arial.GlyphOfChar('a'));

    TGdiFont missing(Request("No Such Face Anywhere", -20));
    EXPECT_NE(missing.TextFace(), "No Such Face Anywhere");
    EXPECT_FALSE(missing.TextFace().empty());
}

TEST(GdiFont, MetricsAreConsistentAndScaleWithSize) {
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Symbol"}) {
        for (int32_t em : {8, 13, 20, 48, 200}) {
            SCOPED_TRACE(std::string(face) + " em " + std::to_string(em));
            TGdiFont f(Request(face, -em));
            const TTextMetric& tm = f.Metrics();
            EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
            EXPECT_GE(tm.tmInternalLeading, 0);
            EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, em, 1);
            EXPECT_GT(tm.tmAscent, tm.tmDescent);
            EXPECT_NEAR(tm.tmHeight, em * 1.15, em * 0.25 + 1);  // these faces' cells
            EXPECT_GT(tm.tmAveCharWidth, 0);
            EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
            EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_VECTOR);
            // A font twice as large has twice the metrics, up to rounding.
            TGdiFont g(Request(face, -2 * em));
            EXPECT_NEAR(g.Metrics().tmAscent, 2 * tm.tmAscent, 2);
            EXPECT_NEAR(g.Metrics().tmAveCharWidth, 2 * tm.tmAveCharWidth, 2);
        }
    }
    // A positive height asks for the cell height.
    TGdiFont cell(Request("Arial", 40));
    EXPECT_NEAR(cell.Metrics().tmHeight, 40, 1);
}

TEST(GdiFont, CharacterWidths) {
    TGdiFont arial(Request("Arial", -100));
    EXPECT_LT(Width(arial, 'i'), Width(arial, 'W'));
    // Metric-compatible faces: the widths the documents were laid out with (units of 1/2048
    // em): 'a' 1139, 'W' 1933, space 569.
    EXPECT_NEAR(Width(arial, 'a'), 1139 * 100 / 2048.0, 1);
    EXPECT_NEAR(Width(arial, 'W'), 1933 * 100 / 2048.0, 1);
    EXPECT_NEAR(Width(arial, ' '), 569 * 100 / 2048.0, 1);

    TGdiFont courier(Request("Courier New", -50));
    int32_t widths[256];
    ASSERT_TRUE(courier.GetCharWidths(0, 255, widths));
    for (int c = 32; c < 127; ++c) EXPECT_EQ(widths[c], widths[int('M')]) << c;
    EXPECT_NEAR(widths[int('M')], 30, 1);  // 0.6 em
    EXPECT_FALSE(courier.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH);

    EXPECT_FALSE(courier.GetCharWidths(10, 300, widths));
    EXPECT_FALSE(courier.GetCharWidths(20, 10, widths));

    // A requested average width scales the font horizontally.
    TLogFont narrow = Request("Arial", -100);
    narrow.Width = arial.Metrics().tmAveCharWidth / 2;
    TGdiFont half(narrow);
    EXPECT_NEAR(Width(half, 'W'), Width(arial, 'W') / 2.0, 1);
    EXPECT_EQ(half.Metrics().tmAscent, arial.Metrics().tmAscent);
}

TEST(GdiFont, CodePageTextMeasuresAsItsUnicodeText) {
    struct Case {
        int32_t Charset;
        std::string Bytes;
        std::u16string Wide;
    };
    const Case cases[] = {
        {ANSI_CHARSET, "Caf\xE9 \x80 \x93x\x94", u"Caf\u00E9 \u20AC \u201Cx\u201D"},
        {RUSSIAN_CHARSET, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {GREEK_CHARSET, "\xE1\xE2\xE3 \xC1", u"\u03B1\u03B2\u03B3 \u0391"},
        {EASTEUROPE_CHARSET, "\x8A\xE8\xF8", u"\u0160\u010D\u0159"},
    };
    TDeviceContext dc(10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Charset);
        TGdiFont f(Request("Times New Roman", -37, c.Charset));
        dc.SelectFont(&f);
        const TSize a = dc.GetTextExtentA(c.Bytes);
        const TSize w = dc.GetTextExtent(c.Wide);
        EXPECT_EQ(a.cx, w.cx);
        EXPECT_GT(a.cx, 0);
        for (size_t i = 0; i < c.Bytes.size(); ++i)
            EXPECT_NE(f.GlyphOfByte(uint8_t(c.Bytes[i])), 0u) << i;
    }
}

TEST(GdiFont, KerningPairsOfTextFaces) {
    TGdiFont f(Request("Arial", -2048));  // one logical unit per font unit
    const auto pairs = f.GetKerningPairs();
    ASSERT_FALSE(pairs.empty());
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    }));
    auto amount = [&](uint8_t a, uint8_t b) {
        for (const auto& p : pairs)
            if (p.First == a && p.Second == b) return p.Amount;
        return 0;
    };
    EXPECT_LT(amount('A', 'V'), 0);
    EXPECT_LT(amount('T', 'o'), 0);
    EXPECT_EQ(amount('o', 'o'), 0);
    // Monospaced faces do not kern.
    EXPECT_TRUE(TGdiFont(Request("Courier New", -20)).GetKerningPairs().empty());
}

TEST(GdiFont, FontDataTables) {
    TGdiFont f(Request("Arial", -20));
    const auto cmap = f.GetFontData("cmap");
    ASSERT_GE(cmap.size(), 4u);
    EXPECT_EQ(cmap[0], 0);  // version 0
    EXPECT_EQ(cmap[1], 0);
    EXPECT_TRUE(f.GetFontData("zzzz").empty());
    const auto whole = f.GetFontData("");
    EXPECT_GT(whole.size(), cmap.size());
    EXPECT_TRUE(f.HasGlyph(0x0416));  // Cyrillic Zhe
    EXPECT_FALSE(f.HasGlyph(0x4E00));
}

TEST(GdiFont, FamilyEnumeration) {
    const auto records = EnumFontFamilies();
    auto find = [&](const std::string& face, int32_t charset) {
        return std::any_of(records.begin(), records.end(), [&](const TFontEnumRecord& r) {
            return r.FaceName == face && r.Charset == charset;
        });
    };
    EXPECT_TRUE(find("Arial", ANSI_CHARSET));
    EXPECT_TRUE(find("Arial", RUSSIAN_CHARSET));
    EXPECT_TRUE(find("Times New Roman", GREEK_CHARSET));
    EXPECT_TRUE(find("Courier New", EASTEUROPE_CHARSET));
    EXPECT_TRUE(find("Symbol", SYMBOL_CHARSET));
    EXPECT_FALSE(find("Symbol", ANSI_CHARSET));
    // One face's records are consecutive.
    std::vector<std::string> order;
    for (const auto& r : records)
        if (order.empty() || order.back() != r.FaceName) order.push_back(r.FaceName);
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    const auto files = EnumFontFiles();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string& f) {
        return f.find("LiberationSans-Regular") != std::string::npos;
    }));
}

TEST(GdiFont, FaceTraitsFromTablesAgreeWithTheEngine) {
    // The font list reads most faces' traits from their tables: each installed face the
    // reader answers for must be listed as the engine would list it, and the reader must
    // answer for most faces, or the list opens them all again.
    size_t faces = 0, read = 0;
    for (const std::string& file : EnumFontFiles()) {
        for (int index = 0;; ++index) {
            const auto engine = EngineFaceTraits(file, index);
            if (!engine) break;
            ++faces;
            const auto tables = ReadFaceTraits(file, index);
            if (!tables) continue;
            ++read;
            EXPECT_EQ(tables->Symbol, engine->Symbol) << file << " #" << index;
            EXPECT_EQ(tables->FixedPitch, engine->FixedPitch) << file << " #" << index;
            EXPECT_EQ(tables->Family4, engine->Family4) << file << " #" << index;
        }
    }
    ASSERT_GT(faces, 0u);
    EXPECT_GE(read * 10, faces * 9) << read << " of " << faces << " faces read from their tables";
}

TEST(GdiFont, FamilyEnumerationBesideAPrefetch) {
    // The start-up reads the list on a worker; a reader on the calling thread meanwhile gets
    // the same list as one afterwards.
    std::vector<TFontEnumRecord> during;
    {
        TFontFamilyPrefetch prefetch;
        during = EnumFontFamilies();
    }
    const auto after = EnumFontFamilies();
    ASSERT_EQ(during.size(), after.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(during[i].FaceName, after[i].FaceName);
        EXPECT_EQ(during[i].Charset, after[i].Charset);
        EXPECT_EQ(during[i].PitchAndFamily, after[i].PitchAndFamily);
    }
}

TEST(GdiFont, PrivateFontFiles) {
    test::TempDir dir;
    const auto bogus = dir / "bogus.ttf";
    test::WriteFileBytes(bogus, "not a font at all");
    EXPECT_FALSE(AddFontResource(bogus.string()));
    const auto files = EnumFontFiles();
    ASSERT_FALSE(files.empty());
    const auto copy = dir / "private.ttf";
    std::filesystem::copy_file(files.front(), copy);
    EXPECT_TRUE(AddFontResource(copy.string()));
    const auto withPrivate = EnumFontFiles();
    EXPECT_NE(std::find(withPrivate.begin(), withPrivate.end(), copy.string()), withPrivate.end());
    EXPECT_TRUE(RemoveFontResource(copy.string()));
    EXPECT_FALSE(RemoveFontResource(copy.string()));
    const auto after = EnumFontFiles();
    EXPECT_EQ(std::find(after.begin(), after.end(), copy.string()), after.end());
}

TEST(GdiDraw, LinesExcludeTheirLastPoint) {
    TDeviceContext dc(12, 8);
    dc.SetPen(clBlack);
    dc.MoveTo(1, 1);
    dc.LineTo(6, 1);   // horizontal: x 1..5
    dc.LineTo(6, 5);   // vertical: y 1..4
    dc.MoveTo(10, 6);
    dc.LineTo(7, 3);   // diagonal backwards: (10,6) (9,5) (8,4)
    EXPECT_TRUE(test::MatchesPicture(dc, {0, 0},
                                     {"............",
                                      ".######.....",
                                      "......#.....",
                                      "......#.....",
                                      "......#.#...",
                                      ".........#..",
                                      "..........#.",
                                      "............"}));
    EXPECT_EQ(dc.CurrentPosition(), (TPoint{7, 3}));
}

TEST(GdiDraw, RectanglesFillsAndFrames) {
    TDeviceContext dc(10, 8);
    dc.SetPen(clBlack);
    dc.SetBrush(RGBColor(255, 0, 0));
    dc.Rectangle(1, 1, 6, 5);
    EXPECT_TRUE(test::MatchesPicture(dc, {0, 0},
                                     {"..........",
                                      ".#####....",
                                      ".#...#....",
                                      ".#...#....",
                                      ".#####....",
                                      ".........."},
                                     clBlack, clWhite, 10) == false);  // interior is red
    EXPECT_EQ(test::PixelColor(dc, 2, 2), RGBColor(255, 0, 0));
    EXPECT_EQ(test::PixelColor(dc, 1, 1), clBlack);
    EXPECT_EQ(test::PixelColor(dc, 5, 4), clBlack);
    EXPECT_EQ(test::PixelColor(dc, 6, 5), clWhite);
    dc.FrameRect(TRect{7, 1, 10, 4}, clBlack);
    EXPECT_EQ(test::CountPixels(dc, TRect{7, 1, 10, 4}, clBlack), 8);
    dc.FillRect(TRect{0, 6, 10, 8}, RGBColor(0, 0, 255));
    EXPECT_EQ(test::CountPixels(dc, TRect{0, 0, 10, 8}, RGBColor(0, 0, 255)), 20);
}

// Coordinates far beyond the surface (a damaged picture, a huge zoom) draw the part that
// shows and nothing else: the drawing layer keeps them within the range its renderer handles.
TEST(GdiDraw, FarCoordinatesDrawWhatShows) {
    const int32_t Far = 10'000'000;
    TDeviceContext dc(16, 12);
    dc.SetPen(clBlack, 0, PS_NULL);
    dc.SetBrush(RGBColor(255, 0, 0));
    // A triangle whose far corners lie millions of pixels away covers the left half.
    const TPoint Tri[] = {{-Far, -Far}, {8, 6}, {-Far, Far}};
    dc.Polygon(Tri);
    EXPECT_EQ(test::PixelColor(dc, 0, 6), RGBColor(255, 0, 0));
    EXPECT_EQ(test::PixelColor(dc, 12, 6), clWhite);
    // A self-crossing polygon out there, filled and then an ellipse over everything: no
    // crash, and the ellipse's inside covers the whole surface.
    const TPoint Cross[] = {{-Far, -Far}, {Far, Far - 1}, {4'576'210, -3'639'040}, {3'000'000, 64}};
    dc.Polygon(Cross);
    dc.SetBrush(RGBColor(0, 0, 255));
    dc.Ellipse(-Far, -Far, Far, Far);
    EXPECT_EQ(test::CountPixels(dc, TRect{0, 0, 16, 12}, RGBColor(0, 0, 255)), 16 * 12);
}

TEST(GdiDraw, SelectionInversionAndXorRestore) {
    TDeviceContext dc(20, 10);
    dc.FillRect(TRect{0, 0, 10, 10}, clBlack);
    dc.FillRect(TRect{10, 0, 20, 10}, RGBColor(10, 200, 30));
    TDeviceContext before(20, 10);
    before.BitBlt(0, 0, 20, 10, dc, 0, 0);

    auto same = [&] { return test::CountPixels(dc, {0, 0, 20, 10}, clWhite) ==
                             test::CountPixels(before, {0, 0, 20, 10}, clWhite) &&
                             test::InkBox(dc, clBlack, 0) == test::InkBox(before, clBlack, 0); };
    dc.InvertRect(TRect{5, 2, 15, 8});
    EXPECT_EQ(test::PixelColor(dc, 5, 2), clWhite);
    EXPECT_EQ(test::PixelColor(dc, 14, 7), RGBColor(245, 55, 225));
    EXPECT_EQ(test::PixelColor(dc, 15, 8), RGBColor(10, 200, 30));
    dc.InvertRect(TRect{5, 2, 15, 8});
    EXPECT_TRUE(same());

    // Pattern inversion with a brush, and the XOR pen of a drag line: twice is nothing.
    dc.SetBrush(RGBColor(255, 255, 255));
    dc.PatBlt(0, 0, 20, 5, PATINVERT);
    EXPECT_EQ(test::PixelColor(dc, 0, 0), clWhite);
    dc.PatBlt(0, 0, 20, 5, PATINVERT);
    dc.SetROP2(R2_XORPEN);
    dc.SetPen(clWhite);
    dc.MoveTo(0, 9);
    dc.LineTo(20, 0);
    EXPECT_NE(test::CountPixels(dc, {0, 0, 10, 10}, clWhite), 0);
    dc.MoveTo(0, 9);
    dc.LineTo(20, 0);
    dc.SetROP2(R2_NOT);
    dc.Rectangle(2, 2, 8, 8);
    dc.Rectangle(2, 2, 8, 8);
    EXPECT_TRUE(same());

    // SRCINVERT of a source onto itself-like content clears it; DSTINVERT inverts.
    TDeviceContext src(20, 10);
    src.BitBlt(0, 0, 20, 10, dc, 0, 0);
    dc.BitBlt(0, 0, 20, 10, src, 0, 0, SRCINVERT);
    EXPECT_EQ(test::CountPixels(dc, {0, 0, 20, 10}, clBlack), 200);
    dc.BitBlt(0, 0, 20, 10, src, 0, 0, DSTINVERT);
    EXPECT_EQ(test::CountPixels(dc, {0, 0, 20, 10}, clWhite), 200);
}

TEST(GdiDraw, ClippingRegions) {
    TRegion r(TRect{0, 0, 10, 10});
    r.Combine(TRect{3, 3, 6, 6}, RGN_DIFF);
    EXPECT_FALSE(r.Contains({4, 4}));
    EXPECT_TRUE(r.Contains({2, 4}));
    EXPECT_EQ(r.Bounds(), (TRect{0, 0, 10, 10}));
    EXPECT_TRUE(r.Intersects(TRect{5, 5, 7, 7}));
    EXPECT_FALSE(r.Intersects(TRect{3, 3, 6, 6}));
    TRegion touching(TRect{10, 0, 20, 10});
    touching.Combine(TRegion(TRect{0, 0, 10, 10}), RGN_AND);
    EXPECT_TRUE(touching.IsEmpty());

    TDeviceContext dc(12, 12);
    dc.SelectClipRgn(&r);
    dc.FillRect(TRect{0, 0, 12, 12}, clBlack);
    EXPECT_EQ(test::CountPixels(dc, {0, 0, 12, 12}, clBlack), 100 - 9);
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(TRect{0, 0, 2, 2});
    dc.SelectClipRgn(nullptr);
    dc.IntersectClipRect(TRect{10, 10, 12, 12});
    dc.InvertRect(TRect{0, 0, 12, 12});
    EXPECT_EQ(test::CountPixels(dc, {0, 0, 12, 12}, clBlack), 100 - 9 + 4);
    EXPECT_TRUE(dc.RestoreDC(saved));
    TRegion back;
    ASSERT_TRUE(dc.GetClipRgn(back));
    EXPECT_TRUE(back == r);
    dc.ExcludeClipRect(TRect{0, 0, 5, 12});
    EXPECT_EQ(dc.GetClipBox(), (TRect{5, 0, 10, 10}));
    EXPECT_FALSE(dc.RestoreDC(5));
}

TEST(GdiDraw, MappingScalesAndMovesDrawing) {
    TDeviceContext dc(40, 40);
    dc.SetWindowExt(1440, 1440);
    dc.SetViewportExt(10, 10);   // 144 logical units a pixel
    dc.SetWindowOrg(1440, 0);
    dc.SetViewportOrg(5, 5);
    EXPECT_EQ(dc.LPtoDP(TPoint{1440, 0}), (TPoint{5, 5}));
    EXPECT_EQ(dc.LPtoDP(TPoint{2880, 1440}), (TPoint{15, 15}));
    EXPECT_EQ(dc.DPtoLP(TPoint{15, 15}), (TPoint{2880, 1440}));
    dc.FillRect(TRect{1440, 0, 2880, 1440}, clBlack);
    EXPECT_EQ(test::InkBox(dc), (TRect{5, 5, 15, 15}));
}

TEST(GdiDraw, TextAtGivenAdvances) {
    TDeviceContext dc(200, 60);
    TGdiFont font(Request("Arial", -40));
    dc.SelectFont(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, 5, u"H");
    const TRect h = test::InkBox(dc);
    const TTextMetric& tm = font.Metrics();
    // The capital's ink stands on the baseline and reaches about 0.72 em above it.
    EXPECT_NEAR(h.Bottom, 5 + tm.tmAscent, 1);
    EXPECT_NEAR(h.Height(), 0.716 * 40, 2);
    EXPECT_GE(h.Left, 10);
    EXPECT_LT(h.Right, 10 + Width(font, 'H'));

    // Explicit advances put each character where the caller says.
    dc.FillRect(TRect{0, 0, 200, 60}, clWhite);
    const int32_t dx[] = {60, 60, 0};
    dc.TextOut(10, 5, u"III", dx);
    const TRect all = test::InkBox(dc);
    const TRect first = test::InkBox(dc, clWhite, 96, TRect{0, 0, 60, 60});
    EXPECT_NEAR(all.Left + 120, all.Right - first.Width(), 1);

    // Opaque background fills the text cell; TA_BASELINE puts the baseline at Y.
    dc.FillRect(TRect{0, 0, 200, 60}, clWhite);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGBColor(0, 0, 255));
    dc.SetTextAlign(TA_BASELINE);
    dc.TextOutA(0, 50, "x");
    EXPECT_EQ(test::InkBox(dc, clWhite, 0),
              (TRect{0, 50 - tm.tmAscent, Width(font, 'x'), 50 + tm.tmDescent}));
    test::SaveDebugPng(dc, "gdi-text");
}

// Underline and strike-out are drawn with the text, across the whole run (blanks too) and at
// the given advances: the underline below the baseline, the strike-out through the lower
// half of the capitals.
TEST(GdiDraw, UnderlineAndStrikeOutSpanTheRun) {
    for (bool strike : {false, true}) {
        SCOPED_TRACE(strike);
        TLogFont lf = Request("Arial", -40);
        (strike ? lf.StrikeOut : lf.Underline) = 1;
        TGdiFont font(lf);
        const TTextMetric& tm = font.Metrics();
        TDeviceContext dc(200, 60);
        dc.SelectFont(&font);
        dc.SetBkMode(TRANSPARENT);
        const int32_t dx[] = {30, 30, 30};
        dc.TextOut(10, 5, u"   ", dx);
        const TRect ink = test::InkBox(dc);
        ASSERT_FALSE(ink.IsEmpty());
        EXPECT_NEAR(ink.Left, 10, 1);
        EXPECT_NEAR(ink.Right, 100, 1);
        EXPECT_LE(ink.Height(), 4);
        const int32_t baseline = 5 + tm.tmAscent;
        if (strike) {
            EXPECT_LT(ink.Bottom, baseline - 5);
            EXPECT_GT(ink.Top, baseline - 0.5 * 40);
        } else {
            EXPECT_GE(ink.Top, baseline);
            EXPECT_LE(ink.Bottom, baseline + tm.tmDescent);
        }
    }
    // Plain text draws neither.
    TDeviceContext dc(200, 60);
    TGdiFont plain(Request("Arial", -40));
    dc.SelectFont(&plain);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, 5, u"   ");
    EXPECT_TRUE(test::InkBox(dc).IsEmpty());
}

TEST(GdiDraw, ExtTextOutOpaqueAndClipped) {
    TDeviceContext dc(100, 40);
    TGdiFont font(Request("Courier New", -30));
    dc.SelectFont(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetBkColor(RGBColor(0, 255, 0));
    const TRect box{10, 0, 30, 40};
    dc.ExtTextOut(0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, u"WWWWW");
    EXPECT_EQ(test::InkBox(dc, clWhite, 0), box);
    EXPECT_EQ(test::PixelColor(dc, 10, 39), RGBColor(0, 255, 0));
}

TEST(GdiBitmap, DeviceIndependentBitsRoundTrip) {
    const TColor colors[] = {clBlack, clWhite, RGBColor(255, 0, 0), RGBColor(0, 0, 255)};
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        TDib dib(7, 3, bits);
        EXPECT_EQ(dib.RowBytes() % 4, 0);
        EXPECT_EQ(dib.Bits().size(), size_t(dib.RowBytes()) * 3);
        const int n = bits == 1 ? 2 : 4;
        for (int x = 0; x < 7; ++x) dib.SetPixel(x, 1, colors[x % n]);
        for (int x = 0; x < 7; ++x) EXPECT_EQ(dib.GetPixel(x, 1), colors[x % n]) << x;
        EXPECT_EQ(dib.GetPixel(7, 0), clNone);
    }
    TDib grey(1, 1, 8);
    grey.SetPixel(0, 0, RGBColor(100, 100, 100));
    EXPECT_TRUE(test::SameColor(grey.GetPixel(0, 0), RGBColor(100, 100, 100), 12));
    EXPECT_EQ(TDib(1, 1, 16).BitCount(), 24);  // 16 bits is kept as 24
    // Rows are stored bottom-up.
    TDib rows(1, 2, 24);
    rows.SetPixel(0, 0, clWhite);
    EXPECT_EQ(rows.Bits()[rows.RowBytes()], 255);

    TDib pic(2, 2, 24);
    pic.SetPixel(0, 0, RGBColor(255, 0, 0));
    pic.SetPixel(1, 1, RGBColor(0, 0, 255));
    TDeviceContext dc(20, 20);
    dc.StretchDIBits(TRect{0, 0, 2, 2}, pic, TRect{0, 0, 2, 2});
    EXPECT_EQ(test::PixelColor(dc, 0, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(test::PixelColor(dc, 1, 1), RGBColor(0, 0, 255));
    dc.StretchDIBits(TRect{10, 10, 20, 20}, pic, TRect{0, 0, 2, 2});
    EXPECT_EQ(test::PixelColor(dc, 11, 11), RGBColor(255, 0, 0));
    const TDib back = dc.GetDIBits(TRect{0, 0, 2, 2});
    EXPECT_EQ(back.GetPixel(1, 1), RGBColor(0, 0, 255));
    EXPECT_EQ(back.GetPixel(1, 0), clBlack);

    TGdiBitmap bmp(4, 4);
    {
        TDeviceContext bdc(bmp);
        bdc.SetPixel(2, 3, RGBColor(1, 2, 3));
    }
    EXPECT_EQ(bmp.GetPixel(2, 3), RGBColor(1, 2, 3));
    dc.BitBlt(0, 0, 4, 4, bmp, 0, 0);
    EXPECT_EQ(test::PixelColor(dc, 2, 3), RGBColor(1, 2, 3));
    // Selecting another bitmap keeps the clipping and draws into the new pixels only.
    TGdiBitmap bigger(8, 8);
    TRegion clip(TRect{0, 0, 4, 8});
    dc.SelectClipRgn(&clip);
    dc.SelectBitmap(bigger);
    EXPECT_EQ(dc.Width(), 8);
    dc.FillRect(TRect{0, 0, 8, 8}, clBlack);
    EXPECT_EQ(bigger.GetPixel(3, 7), clBlack);
    EXPECT_EQ(bigger.GetPixel(4, 0), clWhite);
    EXPECT_EQ(bmp.GetPixel(0, 0), clWhite);
}

TEST(GdiPrint, PdfDocument) {
    test::TempDir dir;
    const auto file = dir / "out.pdf";
    {
        auto dc = TDeviceContext::CreatePdf(file, 595, 842);
        EXPECT_FALSE(dc->IsImage());
        EXPECT_EQ(dc->Pixels(), nullptr);
        TGdiFont font(Request("Times New Roman", -12));
        dc->SelectFont(&font);
        dc->TextOut(72, 72, u"Page one");
        dc->NewPage();
        dc->Rectangle(72, 72, 200, 200);
        dc->InvertRect(TRect{0, 0, 10, 10});  // no pixels to invert: ignored
        dc->EndDocument();
    }
    const std::string pdf = test::ReadFileBytes(file);
    ASSERT_GT(pdf.size(), 100u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
}

// Fonts made again and again (as a font cache that misses makes them) draw with one face each:
// the PDF embeds each face once, however many font objects drew with it, in how many sizes.
TEST(GdiPrint, FontsMadeAgainEmbedTheirFaceOnce) {
    test::TempDir dir;
    const auto file = dir / "fonts.pdf";
    {
        auto dc = TDeviceContext::CreatePdf(file, 595, 842);
        for (int i = 0; i < 60; ++i) {
            TGdiFont font(Request(i % 2 ? "Liberation Sans" : "Liberation Serif", -10 - i % 15));
            dc->SelectFont(&font);
            dc->TextOut(72, 72 + 10 * (i % 70), u"Words in turn");
        }
        dc->EndDocument();
    }
    const std::string pdf = test::ReadFileBytes(file);
    size_t embedded = 0;
    for (size_t at = pdf.find("/FontFile"); at != std::string::npos; at = pdf.find("/FontFile", at + 1))
        ++embedded;
    EXPECT_GE(embedded, 1u);
    EXPECT_LE(embedded, 2u);
}

namespace {

// The inflated content streams of a PDF file that show text.
std::vector<std::string> PdfTextStreams(const std::string& Pdf) {
    std::vector<std::string> out;
    for (std::string& text : test::InflatedPdfStreams(Pdf))
        if (text.find("BT") != std::string::npos) out.push_back(std::move(text));
    return out;
}

// The number of position adjustments between the strings of each TJ array, in order.
std::vector<int> TjAdjustments(const std::string& Stream) {
    std::vector<int> counts;
    static const std::regex Array(R"(\[((?:[^\]\\]|\\.)*)\]\s*TJ)");
    static const std::regex Number(R"(\)\s*-?[0-9.]+\s*\()");
    for (std::sregex_iterator a(Stream.begin(), Stream.end(), Array), end; a != end; ++a) {
        const std::string body = (*a)[1];
        counts.push_back(int(std::distance(std::sregex_iterator(body.begin(), body.end(), Number),
                                           std::sregex_iterator())));
    }
    return counts;
}

struct TPdfWord {
    std::string Text;
    double XMin = 0;
};

// The words of a PDF file with their left edges in points by pdftotext; false without it.
bool PdfWords(const std::filesystem::path& File, std::vector<TPdfWord>& Words) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return false;
    const auto html = File.parent_path() / "words.html";
    const std::string cmd = "pdftotext -bbox '" + File.string() + "' '" + html.string() + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    const std::string text = test::ReadFileBytes(html);
    static const std::regex Word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    for (std::sregex_iterator w(text.begin(), text.end(), Word), end; w != end; ++w)
        Words.push_back({(*w)[2], std::stod((*w)[1])});
    return true;
}

} // namespace

// Text on a PDF page follows the font's own advances while it stays within half a point of
// the laid-out whole-pixel positions, so that a line of plain text is written with a few
// position adjustments instead of one per glyph; widened blanks (justified text) keep every
// word at its laid-out place.
TEST(GdiPrint, PdfTextFollowsTheFontWithinHalfAPoint) {
    test::TempDir dir;
    const auto file = dir / "text.pdf";
    const std::u16string line = u"The quick brown fox jumps over the lazy dog while seven wizards "
                                u"quietly hex jumbled pots";
    const double pxPerPt = 4; // 288 pixels an inch, as the print target lays out
    struct TCase {
        int32_t Y;
        int32_t Widen; // pixels added to every blank
    };
    const TCase cases[] = {{400, 0}, {600, 9}};
    std::vector<std::vector<int32_t>> dxs;
    {
        auto dc = TDeviceContext::CreatePdf(file, 612, 792);
        dc->SetWindowExt(288, 288);
        dc->SetViewportExt(72, 72);
        TGdiFont font(Request("Times New Roman", -48));
        dc->SelectFont(&font);
        for (const TCase& c : cases) {
            std::vector<int32_t> dx;
            for (char16_t ch : line)
                dx.push_back(font.WideCharWidth(ch) + (ch == u' ' ? c.Widen : 0));
            dc->TextOut(288, c.Y, line, dx);
            dxs.push_back(dx);
        }
        dc->EndDocument();
    }
    const std::vector<std::string> streams = PdfTextStreams(test::ReadFileBytes(file));
    ASSERT_EQ(streams.size(), 1u);
    const std::vector<int> adjustments = TjAdjustments(streams[0]);
    ASSERT_EQ(adjustments.size(), 2u) << streams[0];
    EXPECT_LE(adjustments[0], 3) << streams[0];
    EXPECT_LE(adjustments[1], 16) << streams[0]; // one a widened blank, and a few more

    std::vector<TPdfWord> words;
    if (!PdfWords(file, words)) GTEST_SKIP() << "pdftotext is not installed: positions unchecked";
    std::vector<double> expected; // the laid-out left edge of each word, in points
    for (const auto& dx : dxs) {
        int32_t x = 288;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i == 0 || line[i - 1] == u' ') expected.push_back(x / pxPerPt);
            x += dx[i];
        }
    }
    ASSERT_EQ(words.size(), expected.size());
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_NEAR(words[i].XMin, expected[i], 0.55) << words[i].Text;
}
