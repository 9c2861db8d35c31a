// Metafiles: recording and playing enhanced metafiles, the old Windows format both ways, the
// placeable header, bitmaps to and from metafiles, pictures written by other programs, and
// damaged metafiles that must end cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Metafile.h"
#include "tests/support/TestSupport.h"

using namespace mv;
using namespace mv::platform;

namespace {

constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clBlue = RGBColor(0, 0, 255);
constexpr TColor clGreen = RGBColor(0, 128, 0);

// A picture of 200 x 100 pixels: a red rectangle, a blue ellipse, a green line and text.
std::unique_ptr<TEnhMetaFile> Shapes() {
    // The positions and colours here are the ones ExpectShapes samples, so both change together.
    TMetafileRecorder rec(200, 100);
    rec.SetPen(clBlack, 1);
    rec.SetBrush(clRed);
    rec.Rectangle(10, 10, 60, 60);
    rec.SetBrush(clBlue);
    // PS_NULL leaves the ellipse without an outline, so only the brush colours it.
    rec.SetPen(clBlue, 1, PS_NULL);
    rec.Ellipse(80, 10, 130, 60);
    rec.SetPen(clGreen, 3);
    rec.MoveTo(10, 80);
    rec.LineTo(190, 80);
    TLogFont f;
    f.FaceName = "Arial";
    // A negative height asks for the character height, a positive one for the whole cell.
    f.Height = -20;
    rec.SelectFont(f);
    rec.SetBkMode(TRANSPARENT);
    rec.TextOut(140, 10, u"Hi");
    return rec.Close();
}

// Counts the pixels in R that are neither white nor clNone; the right and bottom edges are
// outside.
size_t NonWhite(const TGdiBitmap& B, const TRect& R) {
    size_t n = 0;
    for (int32_t y = R.Top; y < R.Bottom; ++y)
        for (int32_t x = R.Left; x < R.Right; ++x)
            if (B.GetPixel(x, y) != clWhite && B.GetPixel(x, y) != clNone) ++n;
    return n;
}
size_t NonWhite(const TGdiBitmap& B) {
    return NonWhite(B, TRect{0, 0, B.Width(), B.Height()});
}

// Samples points well inside each shape, such as (35, 35) in the middle of the rectangle from 10
// to 60, so small differences at the edges do not matter. Glyph pixels depend on the fonts
// installed, so the text is only counted.
void ExpectShapes(const TGdiBitmap& B) {
    EXPECT_EQ(B.GetPixel(35, 35), clRed);
    EXPECT_EQ(B.GetPixel(105, 35), clBlue);
    EXPECT_EQ(B.GetPixel(100, 80), clGreen);
    EXPECT_EQ(B.GetPixel(5, 5), clWhite);
    EXPECT_EQ(B.GetPixel(75, 35), clWhite);
    EXPECT_GT(NonWhite(B, TRect{140, 10, 190, 40}), 20u); // the text
}

// Enhanced-metafile records written by hand, for the records the recorder does not write.
struct TEmfBuild {
    std::vector<uint8_t> B;
    uint32_t Records = 0;
    // Appends the value low byte first, as the format stores it.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            B.push_back(uint8_t(v >> 8 * i));
    }
    // The size field covers the type and the size itself: four parameters make 8 + 16 = 24 bytes.
    // Records counts the header and the end record too, since both are written through here.
    void Rec(uint32_t Type, std::initializer_list<uint32_t> Params) {
        U32(Type);
        U32(uint32_t(8 + 4 * Params.size()));
        for (uint32_t p : Params)
            U32(p);
        ++Records;
    }
    // Writes the header, 88 bytes with its 20 parameters. The total size and the record count are
    // left at 0 until Done. The reference device of 1920 pixels across 508 mm gives the 96 pixels
    // an inch; a width of 100 pixels becomes a frame of 2645.
    TEmfBuild(int32_t W, int32_t H, uint16_t Handles = 4) {
        // 96 pixels an inch: frame in 0.01 mm = pixels * 2540 / 96.
        Rec(1, {0,
                0,
                uint32_t(W - 1),
                uint32_t(H - 1),
                0,
                0,
                uint32_t(W * 2540 / 96),
                uint32_t(H * 2540 / 96),
                0x464D4520,
                0x10000,
                0,
                0,
                Handles,
                0,
                0,
                0,
                1920,
                1440,
                508,
                381});
    }
    // Appends the end record, whose last value repeats its own size of 20 bytes, and then fills in
    // the header: the byte count at offset 48, the record count at 52. The end record has to come
    // first so that both include it. Call it once, as each call appends another end record.
    std::vector<uint8_t> Done() {
        Rec(14, {0, 16, 20});
        const uint32_t size = uint32_t(B.size());
        std::memcpy(&B[48], &size, 4);
        std::memcpy(&B[52], &Records, 4);
        return B;
    }
};
// Gives the bit pattern of a float as a parameter value: F(2) is 0x40000000.
uint32_t F(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Returns null when the bytes are refused as a metafile, so callers assert on the result before
// reading pixels.
std::unique_ptr<TGdiBitmap> Play(const std::vector<uint8_t>& Emf, int32_t W, int32_t H) {
    auto mf = TEnhMetaFile::FromBits(Emf);
    if (!mf) return nullptr;
    return MetafileToBitmap(*mf, TSize{W, H});
}

// Old Windows metafile records written by hand.
struct TWmfBuild {
    std::vector<uint8_t> B;
    void U16(uint16_t v) {
        B.push_back(uint8_t(v));
        B.push_back(uint8_t(v >> 8));
    }
    // Sizes here count 16-bit words and include the three words of size and function: four
    // parameters make 7 words.
    void Rec(uint16_t Fn, std::initializer_list<uint16_t> Params) {
        const uint32_t words = uint32_t(3 + Params.size());
        U16(uint16_t(words));
        U16(uint16_t(words >> 16));
        U16(Fn);
        for (uint16_t p : Params)
            U16(p);
    }
    // Nine header words, 18 bytes. The fourth and fifth hold the file's size in words and stay 0
    // until Done; the sixth is the number of object slots.
    explicit TWmfBuild(uint16_t Objects = 4) {
        for (int v : {1, 9, 0x300, 0, 0, int(Objects), 0, 0, 0})
            U16(uint16_t(v));
    }
    // The size goes in bytes 6 to 8, low byte first, after the closing record has been added; byte
    // 9 keeps its 0 from the header.
    std::vector<uint8_t> Done() {
        Rec(0, {});
        const uint32_t words = uint32_t(B.size() / 2);
        B[6] = uint8_t(words);
        B[7] = uint8_t(words >> 8);
        B[8] = uint8_t(words >> 16);
        return B;
    }
};

// Pairs hexadecimal digits into bytes and skips other characters, so line breaks within the data
// do no harm. A lone last digit is dropped: "4a 4" gives the single byte 0x4A.
std::vector<uint8_t> HexToBytes(const std::string& Hex) {
    std::vector<uint8_t> out;
    int hi = -1;
    for (char c : Hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        // A negative hi means that no first digit is waiting. With 9 held and a coming in, the
        // byte is 9 << 4 | 10 = 0x9A.
        if (hi < 0)
            hi = v;
        else {
            out.push_back(uint8_t(hi << 4 | v));
            hi = -1;
        }
    }
    return out;
}

// The pictures of an RTF file whose group names one of the kinds: their hexadecimal data.
std::vector<std::vector<uint8_t>> RtfPictures(const std::string& Rtf, const std::string& Kind) {
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0;
    while ((at = Rtf.find("{\\pict", at)) != std::string::npos) {
        // The group's end, skipping nested groups.
        int depth = 0;
        // The scan starts on the group's own opening brace, so the depth returns to 0 at its
        // matching brace. A group that is not closed runs to the end of the text.
        size_t end = at;
        for (; end < Rtf.size(); ++end) {
            if (Rtf[end] == '{')
                ++depth;
            else if (Rtf[end] == '}' && --depth == 0)
                break;
        }
        std::string group = Rtf.substr(at, end - at);
        // The search goes on behind this group, also when its kind does not match.
        at = end;
        // The kind matches as a prefix, so "wmetafile" also finds \wmetafile8.
        if (group.find("\\" + Kind) == std::string::npos) continue;
        // The data: the text after the last control word, outside nested groups.
        std::string data;
        // Counting starts past the group's own brace, so depth 0 is the text directly in the
        // group.
        int d = 0;
        for (size_t i = 1; i < group.size(); ++i) {
            const char c = group[i];
            if (c == '{')
                ++d;
            else if (c == '}')
                --d;
            else if (d == 0 && c == '\\') {
                // A control word: letters, an optional signed number, an optional space.
                auto next = [&] { return i + 1 < group.size() ? group[i + 1] : '\0'; };
                // Control words must be stepped over whole, since their letters and numbers can be
                // hexadecimal digits: from "\picw100 " the c and the 100 would otherwise end up in
                // the picture. next gives '\0' at the end of the group, which stops each loop.
                while (std::isalpha(uint8_t(next())))
                    ++i;
                if (next() == '-') ++i;
                while (std::isdigit(uint8_t(next())))
                    ++i;
                if (next() == ' ') ++i;
            } else if (d == 0)
                data.push_back(c);
        }
        out.push_back(HexToBytes(data));
    }
    return out;
}

} // namespace

TEST(Metafile, RecordedShapesPlayIntoABitmap) {
    auto mf = Shapes();
    ASSERT_TRUE(mf);
    EXPECT_EQ(mf->PixelSize(), (TSize{200, 100}));
    auto bmp = MetafileToBitmap(*mf);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Width(), 200);
    ExpectShapes(*bmp);
    // Played at twice the size, the picture scales with it.
    auto big = MetafileToBitmap(*mf, TSize{400, 200});
    // These are the points of ExpectShapes doubled: (35, 35), (105, 35) and (75, 35).
    EXPECT_EQ(big->GetPixel(70, 70), clRed);
    EXPECT_EQ(big->GetPixel(210, 70), clBlue);
    EXPECT_EQ(big->GetPixel(150, 70), clWhite);
}

TEST(Metafile, PlayingKeepsTheContextsStateAndDrawsIntoItsMapping) {
    auto mf = Shapes();
    TGdiBitmap bmp(300, 200);
    TDeviceContext dc(bmp);
    dc.SetWindowOrg(-50, -50); // logical (0, 0) is device (50, 50)
    dc.SetTextColor(clRed);
    ASSERT_TRUE(PlayEnhMetaFile(dc, *mf, TRect{0, 0, 200, 100}));
    // The bitmap is read while the context still exists, so the drawing is flushed first.
    dc.Flush();
    // Device (85, 85) is logical (35, 35), inside the red rectangle. Device (35, 35) is logical
    // (-15, -15), outside the picture, and would be red if the window origin were ignored.
    EXPECT_EQ(bmp.GetPixel(85, 85), clRed);
    EXPECT_EQ(bmp.GetPixel(35, 35), clWhite);
    // Playing sets colours and mappings of its own; the caller's origin and text colour must be
    // back afterwards.
    EXPECT_EQ(dc.WindowOrg(), (TPoint{-50, -50}));
    EXPECT_EQ(dc.TextColor(), clRed);
}

TEST(Metafile, EnhancedToWindowsAndBackKeepsTheDrawing) {
    auto mf = Shapes();
    for (int32_t mode : {MM_ANISOTROPIC, MM_TEXT}) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> wmf = GetWinMetaFileBits(*mf, mode);
        ASSERT_FALSE(wmf.empty());
        EXPECT_TRUE(IsWinMetaFileBits(wmf));
        // Played directly...
        TGdiBitmap direct(200, 100);
        {
            // The inner scope ends the context before the pixels are read.
            TDeviceContext dc(direct);
            ASSERT_TRUE(PlayWinMetaFile(dc, wmf, TRect{0, 0, 200, 100}));
        }
        ExpectShapes(direct);
        // ... and through an enhanced metafile made from it.
        TMetaFilePict pict{MM_ANISOTROPIC, 200 * 2540 / 96, 100 * 2540 / 96};
        // The extents are in 0.01 mm, 5291 x 2645 after integer division, and must still round to
        // 200 x 100 pixels.
        auto back = SetWinMetaFileBits(wmf, &pict);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->PixelSize(), (TSize{200, 100}));
        auto bmp = MetafileToBitmap(*back);
        ExpectShapes(*bmp);
        // Nearly every pixel agrees with the original.
        auto orig = MetafileToBitmap(*mf);
        size_t differ = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                differ += orig->GetPixel(x, y) != bmp->GetPixel(x, y);
        // At most 2 percent of the 20000 pixels may differ, which leaves room for rounding at
        // edges and in the text.
        EXPECT_LT(differ, 400u);
    }
}

TEST(Metafile, PlaceableHeaderIsWrittenAndRead) {
    auto mf = Shapes();
    const std::vector<uint8_t> file = SaveWinMetafileFile(*mf);
    // The placeable header takes 22 bytes, so a longer file has a metafile behind it.
    ASSERT_GT(file.size(), 22u);
    EXPECT_EQ(file[0], 0xD7);
    EXPECT_EQ(file[1], 0xCD);
    EXPECT_EQ(file[2], 0xC6);
    EXPECT_EQ(file[3], 0x9A);
    TPlaceableHeader h;
    ASSERT_TRUE(ReadPlaceableHeader(file, h));
    EXPECT_GT(h.Box.Width(), 0);
    EXPECT_GT(h.Inch, 0);
    // Box / Inch is the picture's size in inches.
    EXPECT_NEAR(h.Box.Width() * 96.0 / h.Inch, 200, 1);
    auto loaded = LoadMetafileBits(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->PixelSize(), (TSize{200, 100}));
    ExpectShapes(*MetafileToBitmap(*loaded));
    // A damaged checksum is no placeable header.
    std::vector<uint8_t> bad = file;
    // The checksum is the header's last two bytes, 20 and 21; one flipped bit there must be
    // enough.
    bad[20] ^= 1;
    EXPECT_FALSE(ReadPlaceableHeader(bad, h));
}

TEST(Metafile, BitmapToMetafileAndBack) {
    // A checkerboard, red where x + y is odd, with one blue corner. The pattern shows pixels that
    // blur or shift, the corner a picture that is turned or mirrored.
    TDib dib(8, 6, 24);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            dib.SetPixel(x, y, (x + y) % 2 ? clRed : RGBColor(0, 255, 0));
    dib.SetPixel(0, 0, clBlue);
    auto mf = BitmapToMetafile(dib);
    ASSERT_TRUE(mf);
    EXPECT_EQ(mf->PixelSize(), (TSize{8, 6}));
    auto bmp = MetafileToBitmap(*mf);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(bmp->GetPixel(x, y), dib.GetPixel(x, y)) << x << "," << y;
    // The transparent colour becomes white.
    auto keyed = BitmapToMetafile(dib, clRed);
    auto kb = MetafileToBitmap(*keyed);
    // (1, 0) has an odd sum and was red, the colour taken as transparent; the blue corner must
    // stay.
    EXPECT_EQ(kb->GetPixel(1, 0), clWhite);
    EXPECT_EQ(kb->GetPixel(0, 0), clBlue);
    // Through the old format too (the bitmap record of that format).
    auto back = SetWinMetaFileBits(GetWinMetaFileBits(*mf));
    ASSERT_TRUE(back);
    // The size is given so that one pixel of the bitmap is again one pixel of the result, whatever
    // size the converted picture reports.
    auto wb = MetafileToBitmap(*back, TSize{8, 6});
    EXPECT_EQ(wb->GetPixel(0, 0), clBlue);
    EXPECT_EQ(wb->GetPixel(1, 0), clRed);
    EXPECT_EQ(wb->GetPixel(7, 5), RGBColor(0, 255, 0));
}

TEST(Metafile, ClippingSaveAndRestore) {
    TMetafileRecorder rec(100, 100);
    rec.SetPen(clRed, 1, PS_NULL);
    rec.SetBrush(clRed);
    // The returned level is handed to RestoreDC below, which must undo both clip changes at once.
    const int saved = rec.SaveDC();
    rec.IntersectClipRect(TRect{10, 10, 50, 50});
    rec.ExcludeClipRect(TRect{20, 20, 30, 30});
    // The rectangle covers the whole picture, so what shows of it is exactly the clip region: 10
    // to 50 with a hole from 20 to 30.
    rec.Rectangle(0, 0, 100, 100);
    rec.RestoreDC(saved);
    rec.SetBrush(clBlue);
    rec.Rectangle(60, 60, 100, 100);
    auto bmp = MetafileToBitmap(*rec.Close());
    EXPECT_EQ(bmp->GetPixel(15, 15), clRed);
    EXPECT_EQ(bmp->GetPixel(25, 25), clWhite); // excluded
    EXPECT_EQ(bmp->GetPixel(5, 5), clWhite);   // outside the clip
    EXPECT_EQ(bmp->GetPixel(55, 15), clWhite);
    EXPECT_EQ(bmp->GetPixel(80, 80), clBlue); // clip gone after the restore
}

TEST(Metafile, MappingModesAndWorldTransform) {
    // Anisotropic window 0..1000 onto a viewport of 100 x 100 pixels; a rectangle of
    // 100..500 logical units lands at 10..50 pixels.
    // Object handles past the file's size in bytes, within the table the header declares.
    TEmfBuild e(100, 100, 4000);
    e.Rec(39, {3000, 0, uint32_t(clRed), 0}); // red brush as handle 3000
    e.Rec(37, {3000});
    e.Rec(37, {0x80000008}); // NULL_PEN
    e.Rec(17, {MM_ANISOTROPIC});
    e.Rec(9, {1000, 1000});
    e.Rec(11, {100, 100});
    e.Rec(43, {100, 100, 500, 500});
    // A world transform doubling everything puts 300..400 at 60..80.
    e.Rec(39, {3001, 0, uint32_t(clBlue), 0});
    e.Rec(37, {3001});
    e.Rec(35, {F(2), 0, 0, F(2), 0, 0});
    e.Rec(43, {300, 300, 400, 400});
    auto bmp = Play(e.Done(), 100, 100);
    ASSERT_TRUE(bmp);
    // (55, 55) lies in the gap between the two rectangles and (85, 85) just past the second.
    // Without the world transform the blue one would cover 30 to 40 and leave (70, 70) white.
    EXPECT_EQ(bmp->GetPixel(30, 30), clRed);
    EXPECT_EQ(bmp->GetPixel(5, 5), clWhite);
    EXPECT_EQ(bmp->GetPixel(55, 55), clWhite);
    EXPECT_EQ(bmp->GetPixel(70, 70), clBlue);
    EXPECT_EQ(bmp->GetPixel(85, 85), clWhite);
}

TEST(Metafile, LinesReachingFarOutsideStillDrawTheirVisiblePart) {
    TMetafileRecorder rec(100, 100);
    rec.SetPen(clBlue, 1);
    // The line runs along x = y through the whole picture; its ends lie far beyond what 16-bit
    // coordinates hold.
    rec.MoveTo(-1000000, -1000000);
    rec.LineTo(1000000, 1000000);
    rec.SetPen(clRed, 1, PS_DOT);
    // A dotted path along row 20 up to x = 30 and then down column 30, with both outer ends far
    // outside.
    const TPoint p[] = {{-500000, 20}, {30, 20}, {30, 2000000}};
    rec.Polyline(p);
    auto bmp = MetafileToBitmap(*rec.Close(), TSize{100, 100});
    EXPECT_EQ(bmp->GetPixel(50, 50), clBlue);
    EXPECT_EQ(bmp->GetPixel(99, 99), clBlue);
    // The line must stay one pixel wide and on its diagonal; a rounding error in cutting it to the
    // picture would show here.
    EXPECT_EQ(bmp->GetPixel(51, 50), clWhite);
    // The dots leave gaps, so the tests count coloured pixels: more than 5 of 30 in the row and
    // more than 20 of 79 in the column.
    EXPECT_GT(NonWhite(*bmp, TRect{0, 20, 30, 21}), 5u);
    EXPECT_GT(NonWhite(*bmp, TRect{30, 21, 31, 100}), 20u);
}

TEST(Metafile, PolyDrawFigures) {
    // Move to (10, 10), line to (50, 10), line to (50, 40) closing the figure; the 16-bit form.
    TEmfBuild e(64, 64);
    // Each point is one value with x in the low half and y in the high half. The last value holds
    // one type byte per point, lowest first: 6 moves, 2 draws a line, 3 draws a line and closes
    // the figure.
    e.Rec(92, {0, 0, 0, 0, 3, 10 | 10 << 16, 50 | 10 << 16, 50 | 40 << 16, 0x00030206});
    auto bmp = Play(e.Done(), 64, 64);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->GetPixel(30, 10), clBlack);
    EXPECT_EQ(bmp->GetPixel(50, 25), clBlack);
    // The closing line runs from (50, 40) back to (10, 10) and passes (30, 25), the middle of this
    // box. (40, 30) below is inside the triangle and stays white, as the figure is outlined and
    // not filled.
    EXPECT_GT(NonWhite(*bmp, TRect{28, 23, 33, 28}), 0u); // the closing diagonal
    EXPECT_EQ(bmp->GetPixel(40, 30), clWhite);
}

TEST(Metafile, HatchedBrushes) {
    // A red cross hatch over a transparent background, then a diagonal one over blue.
    TEmfBuild e(64, 32);
    e.Rec(37, {0x80000008}); // NULL_PEN
    // The parameters are the handle, the style (2 for hatched), the colour and the kind of hatch.
    e.Rec(39, {1, 2, uint32_t(clRed), 4});
    e.Rec(37, {1});
    e.Rec(18, {TRANSPARENT});
    e.Rec(43, {0, 0, 32, 32});
    e.Rec(39, {2, 2, uint32_t(clRed), 2});
    e.Rec(37, {2});
    e.Rec(18, {OPAQUE});
    e.Rec(25, {uint32_t(clBlue)});
    e.Rec(43, {32, 0, 64, 32});
    auto mf = TEnhMetaFile::FromBits(e.Done());
    ASSERT_TRUE(mf);
    // Used for the enhanced metafile and again after a trip through the old format. The cross
    // hatch has lines through x = 8 and y = 16, and (3, 3) lies between them. The diagonal hatch
    // is only counted: of its 1024 pixels more than half must be background blue.
    auto check = [](const TGdiBitmap& B) {
        EXPECT_EQ(B.GetPixel(8, 3), clRed);
        EXPECT_EQ(B.GetPixel(3, 16), clRed);
        EXPECT_EQ(B.GetPixel(3, 3), clWhite);
        size_t red = 0, blue = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 32; x < 64; ++x) {
                red += B.GetPixel(x, y) == clRed;
                blue += B.GetPixel(x, y) == clBlue;
            }
        EXPECT_GT(red, 64u);
        EXPECT_GT(blue, 512u);
    };
    check(*MetafileToBitmap(*mf));
    // Both formats write the hatch.
    auto back = SetWinMetaFileBits(GetWinMetaFileBits(*mf, MM_TEXT));
    ASSERT_TRUE(back);
    // Drawn at the original size so that the same sample points hold.
    check(*MetafileToBitmap(*back, TSize{64, 32}));
}

TEST(Metafile, PixelSizeIsTheFrameOnTheReferenceDevice) {
    // Recorded on a printer of 300 pixels an inch: the one-inch frame is still 96 pixels.
    TEmfBuild e(300, 300);
    auto bits = e.Done();
    // 2540 is one inch in 0.01 mm; the device has 2480 pixels across 210 mm, about 300 an inch.
    // The values overwrite the header's frame right and bottom at 32 and 36 and the device sizes
    // from 72 on.
    const uint32_t frame = 2540, dev[4] = {2480, 3508, 210, 297};
    std::memcpy(&bits[32], &frame, 4);
    std::memcpy(&bits[36], &frame, 4);
    std::memcpy(&bits[72], dev, 16);
    auto mf = TEnhMetaFile::FromBits(bits);
    ASSERT_TRUE(mf);
    // The size comes from the frame at 96 pixels an inch, not from the header's bounds of 300
    // pixels.
    EXPECT_EQ(mf->PixelSize(), (TSize{96, 96}));
}

TEST(Metafile, TextRecordsWithTheirFonts) {
    TEmfBuild e(100, 50);
    // Arial, 30 pixels high, as handle 1 (the face in UTF-16 in the last 64 bytes).
    e.Rec(82, {1,          uint32_t(-30),
               0,          0,
               0,          700,
               0,          0,
               0x00720041, 0x00610069,
               0x0000006C, 0,
               0,          0,
               0,          0,
               0,          0,
               0,          0,
               0,          0,
               0,          0});
    e.Rec(37, {1});
    e.Rec(24, {uint32_t(clBlue)});
    // 8-bit characters without rectangle.
    e.Rec(108, {5, 5, 2, 0x300, 1, F(1), F(1), 0x6948});
    // Wide characters with their advances, drawn 50 pixels to the right.
    e.Rec(84, {0, 0, 0, 0, 1, F(1), F(1), 55, 5, 2, 76, 0, 0, 0, 0, 0, 80, 0x00690048, 20, 20});
    auto bmp = Play(e.Done(), 100, 50);
    ASSERT_TRUE(bmp);
    // The texts start at x = 5 and x = 55, so each half of the picture answers for one of the two
    // records.
    EXPECT_GT(NonWhite(*bmp, TRect{0, 0, 50, 50}), 30u);
    EXPECT_GT(NonWhite(*bmp, TRect{50, 0, 100, 50}), 30u);
    EXPECT_EQ(bmp->GetPixel(99, 49), clWhite);
}

TEST(Metafile, WindowsMetafileWindowMapsOntoTheDestination) {
    // Window 0..1000 x 0..500; a red rectangle of the left half, a polygon on the right.
    TWmfBuild w;
    w.Rec(0x0103, {MM_ANISOTROPIC});
    w.Rec(0x020B, {0, 0});
    // The old format stores parameters in reverse, y before x: this is a window 1000 wide and 500
    // high.
    w.Rec(0x020C, {500, 1000});
    // A colour takes two 16-bit words, the low one first.
    w.Rec(0x02FC, {0, uint16_t(clRed), uint16_t(uint32_t(clRed) >> 16), 0}); // brush, slot 0
    w.Rec(0x012D, {0});
    w.Rec(0x02FA, {5, 0, 0, 0, 0}); // null pen, slot 1
    w.Rec(0x012D, {1});
    w.Rec(0x041B, {500, 500, 0, 0}); // bottom, right, top, left
    // Creating records name no slot; a new object takes the lowest free one. Freeing slot 0 lets
    // the blue brush land there. If it were not freed, selecting 0 again would bring back the red
    // one.
    w.Rec(0x01F0, {0});
    w.Rec(0x02FC, {0, uint16_t(clBlue), uint16_t(uint32_t(clBlue) >> 16), 0}); // slot 0 again
    w.Rec(0x012D, {0});
    // Unlike the window records, the points come as x before y: (600, 100), (900, 100), (750,
    // 400).
    w.Rec(0x0324, {3, 600, 100, 900, 100, 750, 400});
    const auto bits = w.Done();
    TGdiBitmap bmp(200, 100);
    {
        TDeviceContext dc(bmp);
        ASSERT_TRUE(PlayWinMetaFile(dc, bits, TRect{0, 0, 200, 100}));
    }
    // The window shrinks by 5 onto the bitmap. Pixel (150, 40) is logical (750, 200), inside the
    // triangle; (110, 90) is (550, 450), clear of both shapes.
    EXPECT_EQ(bmp.GetPixel(50, 50), clRed);
    EXPECT_EQ(bmp.GetPixel(150, 40), clBlue);
    EXPECT_EQ(bmp.GetPixel(110, 90), clWhite);
    // The same through an enhanced metafile sized by the window.
    auto mf = SetWinMetaFileBits(bits);
    ASSERT_TRUE(mf);
    // Without a given picture size, the window's extent serves as the size in pixels.
    EXPECT_EQ(mf->PixelSize(), (TSize{1000, 500}));
    auto b2 = MetafileToBitmap(*mf, TSize{200, 100});
    EXPECT_EQ(b2->GetPixel(50, 50), clRed);
    EXPECT_EQ(b2->GetPixel(150, 40), clBlue);
}

TEST(Metafile, CorpusWindowsMetafilePlays) {
    MV_REQUIRE_CORPUS(path, "rtf/rtfpipe/test.wmf");
    const std::string s = mv::test::ReadFileBytes(path);
    const std::vector<uint8_t> bits(s.begin(), s.end());
    ASSERT_TRUE(IsWinMetaFileBits(bits));
    TGdiBitmap bmp(310, 75);
    {
        TDeviceContext dc(bmp);
        ASSERT_TRUE(PlayWinMetaFile(dc, bits, TRect{0, 0, 310, 75}));
    }
    // At least about a tenth of the picture, 2325 pixels, must be drawn; this catches a file that
    // plays without error but shows nothing.
    EXPECT_GT(NonWhite(bmp), 310u * 75 / 10);
    auto mf = SetWinMetaFileBits(bits);
    ASSERT_TRUE(mf);
    EXPECT_GT(NonWhite(*MetafileToBitmap(*mf, TSize{310, 75})), 310u * 75 / 10);
}

TEST(Metafile, PicturesOfCorpusRtfFilesPlay) {
    int played = 0;
    for (const char* name :
         {"Issue33.rtf", "Issue46.rtf", "PictureObjectEmbed.rtf", "PictureObjectEmbed2.rtf"}) {
        const auto path = mv::test::CorpusPath(std::string("rtf/rtfpipe/") + name);
        // A file that is not found is passed over; the test counts as skipped only if no picture
        // at all was played.
        if (path.empty()) continue;
        const std::string rtf = mv::test::ReadFileBytes(path);
        for (const char* kind : {"wmetafile", "emfblip"})
            for (const auto& bits : RtfPictures(rtf, kind)) {
                SCOPED_TRACE(std::string(name) + " " + kind);
                auto mf = LoadMetafileBits(bits);
                ASSERT_TRUE(mf);
                auto bmp = MetafileToBitmap(*mf, TSize{120, 120});
                ASSERT_TRUE(bmp);
                EXPECT_GT(NonWhite(*bmp), 0u);
                ++played;
            }
    }
    if (!played) GTEST_SKIP() << "corpus RTF files not found";
}

TEST(Metafile, DamagedMetafilesEndCleanly) {
    // A sound start: a red rectangle, so that what came before the damage still shows.
    auto start = [] {
        // The rectangle covers (25, 25) and leaves (70, 70) free, the two points checked for each
        // case below.
        TEmfBuild e(100, 100);
        e.Rec(39, {1, 0, uint32_t(clRed), 0});
        e.Rec(37, {1});
        e.Rec(43, {10, 10, 40, 40});
        return e;
    };
    // Make builds the bytes only when the loop reaches the case, under the trace that names it.
    struct TCase {
        const char* Name;
        std::function<std::vector<uint8_t>()> Make;
    };
    const std::vector<TCase> cases = {
        {"record size 0",
         [&] {
             auto e = start();
             // Written without Rec, which would compute a correct size. A reader that steps on by
             // the size alone would stay at this record forever.
             e.U32(43);
             e.U32(0);
             return e.Done();
         }},
        {"record longer than the file",
         [&] {
             auto e = start();
             auto b = e.Done();
             // The end record of 20 bytes gives way to a rectangle record that claims 65535 bytes
             // but has only 12.
             b.erase(b.end() - 20, b.end());
             b.insert(b.end(), {43, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 2, 3, 4});
             return b;
         }},
        {"truncated in a record",
         [&] {
             auto e = start();
             e.Rec(43, {50, 50, 90, 90});
             auto b = e.Done();
             // The end record takes 20 bytes and 8 more come off the 24-byte rectangle, leaving
             // its left and top without right and bottom. (70, 70) would turn coloured if it were
             // drawn all the same.
             b.erase(b.end() - 28, b.end()); // the end record and half of the last rectangle
             return b;
         }},
        {"huge point count",
         [&] {
             auto e = start();
             // The counts are chosen to overflow 32-bit sizes: 0x7FFFFFFF points of 8 bytes do not
             // fit, and 0x40000000 counts of 4 bytes wrap to exactly 0.
             e.Rec(3, {0, 0, 0, 0, 0x7FFFFFFF, 1, 2});
             e.Rec(8, {0, 0, 0, 0, 0x40000000, 0x7FFFFFFF, 3, 3});
             return e.Done();
         }},
        {"object index out of range",
         [&] {
             auto e = start();
             // The header declares 4 handles; selecting, deleting and creating each name one far
             // beyond them.
             e.Rec(37, {70000});
             e.Rec(40, {0x7FFFFFFF});
             e.Rec(39, {9999, 0, 0, 0});
             return e.Done();
         }},
        {"bitmap with offsets outside the record",
         [&] {
             auto e = start();
             // The bitmap's header is said to start at 0xFFFFFF00 and its pixels to take
             // 0x7FFFFFFF bytes, both far outside this short record.
             e.Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0xFFFFFF00, 40, 80, 0x7FFFFFFF, 0, SRCCOPY,
                        10, 10});
             return e.Done();
         }},
        {"huge bitmap header",
         [&] {
             auto e = start();
             // Here the offsets are right, 80 for the bitmap header and 120 for the pixels, but
             // the header claims 0x7FFFFFFF pixels each way at 24 bits with 4 bytes of data behind
             // it.
             e.Rec(81, {0,          0,          0,   0, 0, 0,       0,  0,  10, 10,
                        80,         40,         120, 4, 0, SRCCOPY, 10, 10, 40, 0x7FFFFFFF,
                        0x7FFFFFFF, 0x00180001, 0,   0, 0, 0,       0,  0,  0});
             return e.Done();
         }},
        {"restore without save and world transform of NaN",
         [&] {
             auto e = start();
             // Goes back 100 levels although nothing was saved. Then come a transform with NaN
             // scales and a window extent of 0, which would be a divisor in the mapping.
             e.Rec(34, {uint32_t(-100)});
             e.Rec(35, {0x7FC00000, 0, 0, 0x7FC00000, 0, 0});
             e.Rec(17, {MM_ANISOTROPIC});
             e.Rec(9, {0, 0});
             return e.Done();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto bmp = Play(c.Make(), 100, 100);
        // Damage after a sound header does not make the metafile unplayable: a bitmap still comes
        // back with what was drawn before.
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->GetPixel(25, 25), clRed);
        EXPECT_EQ(bmp->GetPixel(70, 70), clWhite);
    }
    // Headers that are no metafile at all.
    EXPECT_FALSE(SetEnhMetaFileBits(std::vector<uint8_t>(10, 0)));
    EXPECT_FALSE(SetWinMetaFileBits(std::vector<uint8_t>(10, 0)));
    std::vector<uint8_t> shortHeader = start().Done();
    // The header claims 200 bytes and the file ends at 150, so it must be refused before fields
    // past the end are read.
    shortHeader[4] = 200; // header size past the file
    shortHeader.resize(150);
    EXPECT_FALSE(SetEnhMetaFileBits(shortHeader));

    // The old format: objects past the table, counts past the record, a zero-size record.
    TWmfBuild w(1);
    // The only slot goes to this brush, and the rectangle drawn with it is what must still show at
    // the end.
    w.Rec(0x02FC, {0, uint16_t(clRed), 0, 0});
    w.Rec(0x012D, {0});
    w.Rec(0x041B, {40, 40, 10, 10});
    w.Rec(0x012D, {5000});
    w.Rec(0x01F0, {65535});
    // Claims 30000 points and carries one; the records after it likewise announce more polygons,
    // text or pixels than they hold.
    w.Rec(0x0324, {30000, 1, 2});
    w.Rec(0x0538, {65535, 1});
    w.Rec(0x0A32, {0, 0, 30000, 6, 0, 0, 1, 1});
    w.Rec(0x0F43, {0x20, 0xCC, 0, 10, 10, 0, 0, 10, 10, 0, 0, 40, 0, 0x7FFF, 0x7FFF});
    auto wb = w.Done();
    // Placed before the closing record, which is 3 words or 6 bytes long. The size in the header
    // was already written and does not include it.
    wb.insert(wb.end() - 6, {0, 0, 0, 0, 0x1B, 0x04}); // a record of size 0
    TGdiBitmap bmp(100, 100);
    {
        TDeviceContext dc(bmp);
        EXPECT_TRUE(PlayWinMetaFile(dc, wb, TRect{0, 0, 100, 100}));
    }
    EXPECT_GT(NonWhite(bmp), 0u);
}
