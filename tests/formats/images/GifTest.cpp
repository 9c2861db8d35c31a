#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "formats/images/ColorQuantizer.h"
#include "formats/images/Gif.h"
#include "formats/images/GifCoding.h"
#include "formats/images/PictureFormats.h"
#include "foundation/Exceptions.h"
#include "platform/gdi/Picture.h"
#include "tests/support/TestSupport.h"

namespace mv::giftest {
namespace {

using platform::TBitmap;
using platform::TLogPalette;
using platform::TMemoryStream;
using platform::TPaletteEntry;
using platform::TPixelFormat;

using TBytes = std::vector<uint8_t>;

TBitmap PaletteBitmap(TPixelFormat Format, int32_t W, int32_t H) {
    TBitmap b;
    b.SetPixelFormat(Format);
    b.SetSize(W, H);
    TLogPalette pal;
    const int n = 1 << platform::PixelFormatBits(Format);
    for (int i = 0; i < n; ++i)
        pal.palPalEntry.push_back(TPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
    b.SetPalette(pal);
    return b;
}

unsigned IndexAt(const TBitmap& B, int32_t X, int32_t Y) {
    const uint8_t* line = B.ScanLine(Y);
    switch (B.BitsPerPixel()) {
    case 8:
        return line[X];
    case 4:
        return (line[X >> 1] >> ((X & 1) ? 0 : 4)) & 15;
    default:
        return (line[X >> 3] >> (7 - (X & 7))) & 1;
    }
}

void SetIndex(TBitmap& B, int32_t X, int32_t Y, unsigned V) {
    uint8_t* line = B.ScanLine(Y);
    switch (B.BitsPerPixel()) {
    case 8:
        line[X] = uint8_t(V);
        break;
    case 4:
        line[X >> 1] = (X & 1) ? uint8_t((line[X >> 1] & 0xF0) | V)
                               : uint8_t((line[X >> 1] & 0x0F) | (V << 4));
        break;
    default:
        if (V)
            line[X >> 3] |= uint8_t(0x80 >> (X & 7));
        else
            line[X >> 3] &= uint8_t(~(0x80 >> (X & 7)));
    }
}

// Packs codes of given widths least significant bit first into one sub-block.
TBytes PackCodes(int MinCodeSize, std::initializer_list<std::pair<int, int>> Codes) {
    TBytes block;
    uint32_t bits = 0;
    int count = 0;
    for (auto [code, width] : Codes) {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8)
            block.push_back(uint8_t(bits)), bits >>= 8, count -= 8;
    }
    if (count > 0) block.push_back(uint8_t(bits));
    block.insert(block.begin(), {uint8_t(MinCodeSize), uint8_t(block.size())});
    block.push_back(0);
    return block;
}

// A GIF file of one frame with a global table.
TBytes GifFile(int W, int H, const std::vector<TPaletteEntry>& Table, const TBytes& Data,
               const TBytes& Extensions = {}, uint8_t FramePacked = 0) {
    int bits = 1;
    while ((1 << bits) < int(Table.size()))
        ++bits;
    TBytes f{'G',
             'I',
             'F',
             '8',
             '9',
             'a',
             uint8_t(W),
             uint8_t(W >> 8),
             uint8_t(H),
             uint8_t(H >> 8),
             uint8_t(0x80 | (bits - 1) << 4 | (bits - 1)),
             0,
             0};
    for (int i = 0; i < (1 << bits); ++i) {
        const TPaletteEntry e = i < int(Table.size()) ? Table[size_t(i)] : TPaletteEntry{};
        f.insert(f.end(), {e.peRed, e.peGreen, e.peBlue});
    }
    f.insert(f.end(), Extensions.begin(), Extensions.end());
    f.insert(f.end(), {0x2C, 0, 0, 0, 0, uint8_t(W), uint8_t(W >> 8), uint8_t(H), uint8_t(H >> 8),
                       FramePacked});
    f.insert(f.end(), Data.begin(), Data.end());
    f.push_back(0x3B);
    return f;
}

void Load(TGIFImage& Image, const TBytes& Bytes) {
    TMemoryStream s(Bytes);
    Image.LoadFromStream(s);
}

TBytes Save(TGIFImage& Image) {
    TMemoryStream s;
    Image.SaveToStream(s);
    return s.Bytes();
}

void ExpectSamePixels(const TBitmap& A, const TBitmap& B, const std::string& What) {
    ASSERT_EQ(A.Width(), B.Width()) << What;
    ASSERT_EQ(A.Height(), B.Height()) << What;
    int bad = 0;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y) && ++bad <= 3)
                ADD_FAILURE() << What << ": pixel " << x << "," << y << " " << std::hex
                              << A.GetPixel(x, y) << " vs " << B.GetPixel(x, y);
}

const std::vector<TPaletteEntry> BlackRed = {{0, 0, 0, 0}, {255, 0, 0, 0}};

// ---- Pixel coding ------------------------------------------------------------------------------

// Pixels 1, 1, 1, 0 worked out by hand: with minimum code size 2 the codes are clear (4), 1,
// 6 (the string "1 1", defined by the decoder as it reads it), 0 in 3 bits; adding string 7
// widens the codes, so the end code (5) takes 4 bits. LSB first: 0x8C 0x51.
const TBytes HandCoded = {2, 2, 0x8C, 0x51, 0};

TEST(GifCoding, EncodesAndDecodesAHandWorkedExample) {
    TBitmap b = PaletteBitmap(TPixelFormat::pf1bit, 4, 1);
    for (int x = 0; x < 3; ++x)
        SetIndex(b, x, 0, 1);
    TBytes out;
    GifEncode(out, b);
    EXPECT_EQ(out, HandCoded);

    TGIFImage img;
    Load(img, GifFile(4, 1, BlackRed, HandCoded));
    ASSERT_EQ(img.Width(), 4);
    ASSERT_EQ(img.Height(), 1);
    const TBitmap& got = img.GetBitmap();
    EXPECT_EQ(got.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(got.GetPixel(0, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(got.GetPixel(2, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(got.GetPixel(3, 0), RGBColor(0, 0, 0));
}

TEST(GifCoding, RoundTripsTrickyPixelStreams) {
    struct TCase {
        const char* Name;
        TPixelFormat Format;
        int32_t W, H;
        int Kind; // 0 random, 1 one value, 2 ramp, 3 few values in long runs
        uint8_t MinCodeSize;
    };
    const TCase cases[] = {
        {"random 8-bit fills the table many times", TPixelFormat::pf8bit, 317, 211, 0, 8},
        {"one value: long strings, every code width", TPixelFormat::pf8bit, 640, 480, 1, 8},
        {"ramp", TPixelFormat::pf8bit, 256, 64, 2, 8},
        {"random 4-bit", TPixelFormat::pf4bit, 301, 157, 0, 4},
        {"random 1-bit", TPixelFormat::pf1bit, 333, 99, 0, 2},
        {"runs of 1-bit", TPixelFormat::pf1bit, 1000, 50, 3, 2},
        {"one pixel", TPixelFormat::pf8bit, 1, 1, 0, 8},
        {"odd widths of 4-bit", TPixelFormat::pf4bit, 7, 3, 3, 4},
    };
    std::mt19937 rng(7);
    for (const TCase& c : cases) {
        TBitmap b = PaletteBitmap(c.Format, c.W, c.H);
        const unsigned n = 1u << b.BitsPerPixel();
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x) {
                unsigned v = 0;
                switch (c.Kind) {
                case 0:
                    v = rng() % n;
                    break;
                case 1:
                    v = n - 1;
                    break;
                case 2:
                    v = unsigned(x + y) % n;
                    break;
                default:
                    v = ((x / 13) + (y / 5)) % n;
                }
                SetIndex(b, x, y, v);
            }
        TBytes data;
        GifEncode(data, b);
        ASSERT_FALSE(data.empty()) << c.Name;
        EXPECT_EQ(data[0], c.MinCodeSize) << c.Name;
        EXPECT_EQ(data.back(), 0) << c.Name;
        TBitmap back = PaletteBitmap(c.Format, c.W, c.H);
        EXPECT_TRUE(GifDecode(data, false, b.BitsPerPixel(), back)) << c.Name;
        int bad = 0;
        for (int32_t y = 0; y < c.H && bad < 3; ++y)
            for (int32_t x = 0; x < c.W && bad < 3; ++x)
                if (IndexAt(back, x, y) != IndexAt(b, x, y))
                    ++bad, ADD_FAILURE() << c.Name << ": pixel " << x << "," << y;
    }
}

// Walks the codes of encoded data the way a decoder widens them, and reports the positions of
// clear codes after the first and the largest code defined before each.
std::vector<int> ClearsAfterCodes(const TBytes& Data) {
    std::vector<uint8_t> bytes;
    for (size_t p = 1; p < Data.size() && Data[p];) {
        bytes.insert(bytes.end(), Data.begin() + ptrdiff_t(p) + 1,
                     Data.begin() + ptrdiff_t(p) + 1 + Data[p]);
        p += 1 + Data[p];
    }
    const int m = Data[0], clear = 1 << m;
    int width = m + 1, next = clear + 2;
    bool first = true;
    std::vector<int> lastDefined;
    size_t bit = 0;
    while (bit + size_t(width) <= bytes.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << i;
        if (code == clear + 1) break;
        if (code == clear) {
            if (next > clear + 2) lastDefined.push_back(next - 1);
            width = m + 1, next = clear + 2, first = true;
            continue;
        }
        if (first) {
            first = false;
            continue;
        }
        if (next < 4096 && ++next == (1 << width) && width < 12) ++width;
    }
    return lastDefined;
}

TEST(GifCoding, AFullTableIsClearedAfterCode4094) {
    TBitmap b = PaletteBitmap(TPixelFormat::pf8bit, 200, 200);
    std::mt19937 rng(11);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 200; ++x)
            SetIndex(b, x, y, rng() % 256);
    TBytes data;
    GifEncode(data, b);
    const std::vector<int> clears = ClearsAfterCodes(data);
    ASSERT_FALSE(clears.empty());
    for (int last : clears)
        EXPECT_EQ(last, 4094);
}

TEST(GifCoding, InterlacedRowsComeInPassOrder) {
    // Pixels 1, 2, 3 in stream order go to rows 0, 2 and 1 of a 3-row picture.
    TBitmap src = PaletteBitmap(TPixelFormat::pf4bit, 3, 1);
    for (int x = 0; x < 3; ++x)
        SetIndex(src, x, 0, unsigned(x + 1));
    TBytes data;
    GifEncode(data, src);
    TBitmap rows = PaletteBitmap(TPixelFormat::pf4bit, 1, 3);
    EXPECT_TRUE(GifDecode(data, true, 4, rows));
    EXPECT_EQ(IndexAt(rows, 0, 0), 1u);
    EXPECT_EQ(IndexAt(rows, 0, 2), 2u);
    EXPECT_EQ(IndexAt(rows, 0, 1), 3u);

    // Ten rows: 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9.
    TBitmap col = PaletteBitmap(TPixelFormat::pf8bit, 10, 1);
    for (int x = 0; x < 10; ++x)
        SetIndex(col, x, 0, unsigned(x));
    data.clear();
    GifEncode(data, col);
    TBitmap ten = PaletteBitmap(TPixelFormat::pf8bit, 1, 10);
    EXPECT_TRUE(GifDecode(data, true, 8, ten));
    const unsigned order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(IndexAt(ten, 0, int32_t(order[i])), i);
}

TEST(GifCoding, DamagedDataStopsEarly) {
    // A minimum code size of 12 counts as 9 (clear 512, 10-bit codes): the pixel after the
    // clear code is written, decoding ends at the next code.
    TBitmap b = PaletteBitmap(TPixelFormat::pf8bit, 4, 1);
    EXPECT_FALSE(GifDecode(PackCodes(12, {{512, 10}, {5, 10}, {7, 10}, {9, 10}}), false, 8, b));
    EXPECT_EQ(IndexAt(b, 0, 0), 5u);
    EXPECT_EQ(IndexAt(b, 1, 0), 0u);

    // Pixel values are masked to the table's bits.
    TBitmap m = PaletteBitmap(TPixelFormat::pf8bit, 2, 1);
    EXPECT_TRUE(GifDecode(PackCodes(8, {{256, 9}, {0xFF, 9}, {0x13, 9}, {257, 9}}), false, 3, m));
    EXPECT_EQ(IndexAt(m, 0, 0), 7u);
    EXPECT_EQ(IndexAt(m, 1, 0), 3u);

    // Codes past the table after a clear, empty data, data that ends without an end code.
    TBitmap z = PaletteBitmap(TPixelFormat::pf8bit, 3, 1);
    EXPECT_FALSE(GifDecode(PackCodes(2, {{4, 3}, {7, 3}}), false, 2, z));
    EXPECT_FALSE(GifDecode(TBytes{}, false, 8, z));
    EXPECT_TRUE(GifDecode(TBytes{8, 2, 0x00}, false, 8, z));
}

TEST(GifCoding, ReducesToTheMostFrequentColours) {
    // 300 colours, one of them everywhere else: the frequent one comes first, all fit after
    // narrowing is not needed (< 2,049), and the rest map to their nearest palette entry.
    TBitmap b;
    b.SetSize(100, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 100; ++x)
            b.SetPixel(x, y, RGBColor(10, 20, 30));
    for (int i = 0; i < 300; ++i)
        b.SetPixel(i % 100, 3 + i / 100, RGBColor(uint8_t(i), uint8_t(i / 2), 200));
    auto r = ReduceTo256Colors(b);
    EXPECT_EQ(r->PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(r->Palette().palPalEntry.size(), 256u);
    EXPECT_EQ(r->Palette().palPalEntry[0], (TPaletteEntry{10, 20, 30, 0}));
    EXPECT_EQ(r->GetPixel(0, 0), RGBColor(10, 20, 30));
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);

    // Thousands of colours: masks narrow, and the palette holds masked colours.
    TBitmap photo;
    photo.SetSize(256, 64);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 256; ++x)
            photo.SetPixel(x, y, RGBColor(uint8_t(x), uint8_t(y * 4), uint8_t(x ^ y)));
    auto p = ReduceTo256Colors(photo);
    EXPECT_EQ(p->Palette().palPalEntry.size(), 256u);
    int close = 0;
    for (int32_t y = 0; y < 64; y += 7)
        for (int32_t x = 0; x < 256; x += 5) {
            const TColor a = photo.GetPixel(x, y), c = p->GetPixel(x, y);
            close += std::abs(GetRValue(a) - GetRValue(c)) < 64 &&
                     std::abs(GetGValue(a) - GetGValue(c)) < 64 &&
                     std::abs(GetBValue(a) - GetBValue(c)) < 64;
        }
    EXPECT_GT(close, 200);
}

// ---- The GIF image -----------------------------------------------------------------------------

TEST(GifImage, TransparentEntryShowsWhite) {
    const std::vector<TPaletteEntry> table = {
        {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    // 4 pixels 0, 1, 2, 3 (min code size 2, codes 3 bits; after code 7 is defined: 4 bits).
    const TBytes data = PackCodes(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}});
    const TBytes gce = {0x21, 0xF9, 4, 1, 0, 0, 3, 0};
    TGIFImage img;
    Load(img, GifFile(4, 1, table, data, gce));
    const TBitmap& b = img.GetBitmap();
    EXPECT_EQ(b.GetPixel(1, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(b.GetPixel(2, 0), RGBColor(0, 255, 0));
    EXPECT_EQ(b.GetPixel(3, 0), RGBColor(255, 255, 255));
    ASSERT_EQ(img.Frame(0).Extensions().size(), 1u);
    EXPECT_EQ(img.Frame(0).Extensions()[0].Kind, TExtension::GraphicControl);

    EXPECT_TRUE(img.Transparent());

    // The same file without the transparent flag keeps blue and is not transparent.
    TGIFImage plain;
    Load(plain, GifFile(4, 1, table, data, {0x21, 0xF9, 4, 0, 0, 0, 3, 0}));
    EXPECT_EQ(plain.GetBitmap().GetPixel(3, 0), RGBColor(0, 0, 255));
    EXPECT_FALSE(plain.Transparent());
    TGIFImage none;
    Load(none, GifFile(4, 1, table, data));
    EXPECT_FALSE(none.Transparent());
    // The first control block whose transparent index lies inside the table counts: one
    // naming entry 9 of this 4-entry table is passed over for the next, naming entry 2.
    TGIFImage second;
    TBytes both = {0x21, 0xF9, 4, 1, 0, 0, 9, 0};
    both.insert(both.end(), {0x21, 0xF9, 4, 1, 0, 0, 2, 0});
    Load(second, GifFile(4, 1, table, data, both));
    EXPECT_EQ(second.GetBitmap().GetPixel(2, 0), RGBColor(255, 255, 255));
    EXPECT_EQ(second.GetBitmap().GetPixel(3, 0), RGBColor(0, 0, 255));
}

TEST(GifImage, RefusesBadFiles) {
    const TBytes good = GifFile(4, 1, BlackRed, HandCoded);
    auto refused = [](TBytes Bytes) {
        TGIFImage img;
        try {
            Load(img, Bytes);
        } catch (const EAbort&) {
            return true;
        }
        return false;
    };
    EXPECT_FALSE(refused(good));
    TBytes sig = good;
    sig[0] = 'J';
    EXPECT_TRUE(refused(sig));
    TBytes ver = good;
    ver[4] = '8';
    EXPECT_TRUE(refused(ver));
    TBytes lower = good;
    lower[0] = 'g', lower[5] = 'A';
    EXPECT_FALSE(refused(lower));
    // An unknown extension label.
    EXPECT_TRUE(refused(GifFile(4, 1, BlackRed, HandCoded, {0x21, 0x77, 0})));
    // No colour table anywhere.
    TBytes noTable = {'G', 'I',  'F', '8', '7', 'a', 4, 0, 1, 0, 0, 0,
                      0,   0x2C, 0,   0,   0,   0,   4, 0, 1, 0, 0};
    noTable.insert(noTable.end(), HandCoded.begin(), HandCoded.end());
    noTable.push_back(0x3B);
    EXPECT_TRUE(refused(noTable));

    // A stream that ends inside the screen descriptor.
    TGIFImage img;
    EXPECT_THROW(Load(img, TBytes(good.begin(), good.begin() + 9)), platform::EReadError);
}

TEST(GifImage, DataWithoutItsEmptyBlockKeepsWhatItHas) {
    TBytes file = GifFile(4, 1, BlackRed, HandCoded);
    file.resize(file.size() - 2); // no empty block, no trailer
    TGIFImage img;
    Load(img, file);
    EXPECT_EQ(img.GetBitmap().GetPixel(1, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(img.GetBitmap().GetPixel(3, 0), RGBColor(0, 0, 0));

    // Written back, the data gets its empty block, so a frame after it stays a frame.
    TBitmap second;
    second.SetSize(2, 2);
    second.SetPixel(1, 1, RGBColor(0, 0, 255));
    img.Add(second);
    TGIFImage back;
    Load(back, Save(img));
    ASSERT_EQ(back.FrameCount(), 2);
    back.SetCurrentFrame(1);
    ExpectSamePixels(back.GetBitmap(), second, "second frame");

    // A file that ends before the frame's minimum code size is a read error.
    TBytes cut = GifFile(4, 1, BlackRed, HandCoded);
    cut.resize(cut.size() - HandCoded.size() - 1);
    TGIFImage none;
    EXPECT_THROW(Load(none, cut), platform::EReadError);
}

TEST(GifImage, FramesWithoutPixelsDoNotGrowTheScreen) {
    // A frame 31 x 0 far down: written back, the screen must not reach down to it, or the
    // frame's size of 0 would read back as a screen taller than any picture may be.
    TBytes file = GifFile(31, 0, BlackRed, HandCoded);
    file[22] = 0x00, file[23] = 0xFF; // top 65280
    TGIFImage img;
    Load(img, file);
    ASSERT_EQ(img.FrameCount(), 1);
    TGIFImage back;
    Load(back, Save(img));
    EXPECT_EQ(back.ScreenHeight(), 0);
    EXPECT_EQ(back.Width(), 31);
    EXPECT_EQ(back.Height(), 0);
}

TEST(GifImage, LargeFramesAreRefusedBeforeAllocation) {
    const int64_t old = platform::SetMaxPictureBytes(int64_t(1) << 20);
    TGIFImage img;
    EXPECT_THROW(Load(img, GifFile(30000, 30000, BlackRed, HandCoded)), platform::EInvalidGraphic);
    EXPECT_EQ(img.FrameCount(), 0);
    platform::SetMaxPictureBytes(old);
}

TEST(GifImage, SavesVersionsTablesAndFrames) {
    // Three colours: a 2-bit global table, version 87a, no extensions.
    TBitmap three;
    three.SetSize(5, 2);
    const TColor colours[3] = {RGBColor(1, 2, 3), RGBColor(200, 100, 50), RGBColor(0, 255, 0)};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            three.SetPixel(x, y, colours[(x + y) % 3]);
    TGIFImage img;
    img.Assign(three);
    TBytes out = Save(img);
    ASSERT_GT(out.size(), 13u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF87a");
    EXPECT_EQ(out[10], 0x80 | 1 << 4 | 1);
    EXPECT_EQ(out[13 + 4 * 3], 0x2C); // the frame follows the table: no extension

    TGIFImage back;
    Load(back, out);
    ExpectSamePixels(back.GetBitmap(), three, "three colours");

    // A second frame of 300 colours: version 89a, a local 256-entry table.
    TBitmap many;
    many.SetSize(30, 10);
    for (int32_t i = 0; i < 300; ++i)
        many.SetPixel(i % 30, i / 30, RGBColor(uint8_t(i), uint8_t(i / 3), 9));
    EXPECT_EQ(img.Add(many), 1);
    out = Save(img);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF89a");
    TGIFImage two;
    Load(two, out);
    ASSERT_EQ(two.FrameCount(), 2);
    EXPECT_FALSE(two.Frame(0).LocalTable);
    EXPECT_TRUE(two.Frame(1).LocalTable);
    EXPECT_EQ(two.Frame(1).Item()->Table.Count, 256);
    EXPECT_EQ(two.Frame(1).Item()->Bits, 8);
    EXPECT_EQ(two.ScreenWidth(), 30);
    EXPECT_EQ(two.ScreenHeight(), 10);
    // Only the first frame is decoded on loading.
    EXPECT_TRUE(two.Frame(0).HasBitmap());
    EXPECT_FALSE(two.Frame(1).HasBitmap());
    two.SetCurrentFrame(1);
    const TBitmap& second = two.GetBitmap();
    int same = 0;
    for (int32_t i = 0; i < 300; ++i)
        same += second.GetPixel(i % 30, i / 30) == many.GetPixel(i % 30, i / 30);
    EXPECT_GE(same, 256);
}

TEST(GifImage, SavingLeavesTheBitmapsAsTheyAre) {
    TBitmap src;
    src.SetPixelFormat(TPixelFormat::pf32bit);
    src.SetSize(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            src.SetPixel(x, y, RGBColor(uint8_t(x * 30), uint8_t(y * 30), 0));
    TGIFImage img;
    img.Assign(src);
    Save(img);
    EXPECT_EQ(img.Frame(0).Bitmap().PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(src.PixelFormat(), TPixelFormat::pf32bit);

    // A palette bitmap whose pixels use entries past its colour count still round trips.
    TBitmap pal = PaletteBitmap(TPixelFormat::pf8bit, 3, 1);
    SetIndex(pal, 0, 0, 200), SetIndex(pal, 1, 0, 201), SetIndex(pal, 2, 0, 250);
    TGIFImage p;
    p.Assign(pal);
    TGIFImage back;
    Load(back, Save(p));
    ExpectSamePixels(back.GetBitmap(), pal, "palette bitmap");
    EXPECT_EQ(pal.PixelFormat(), TPixelFormat::pf8bit);
}

TEST(GifImage, AssignsToAndFromOtherPictures) {
    TGIFImage img;
    Load(img, GifFile(4, 1, BlackRed, HandCoded));
    TGIFImage copy;
    copy.Assign(img);
    EXPECT_EQ(copy.FrameCount(), 1);
    EXPECT_EQ(copy.Frame(0).Item(), img.Frame(0).Item()); // shared data
    ExpectSamePixels(copy.GetBitmap(), img.GetBitmap(), "copy");
    EXPECT_EQ(Save(copy), Save(img));

    TBitmap bmp;
    bmp.Assign(img);
    ExpectSamePixels(bmp, img.GetBitmap(), "bitmap");

    TGIFImage empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Width(), 0);
    TBitmap cleared;
    cleared.SetSize(3, 3);
    cleared.Assign(empty);
    EXPECT_EQ(cleared.Width(), 0);
}

TEST(GifImage, RegisteredForItsExtension) {
    RegisterPictureFormats();
    const platform::TGraphicFactory f = platform::TPicture::FindFileFormat(".GIF");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(dynamic_cast<TGIFImage*>(f().get()), nullptr);
    UnregisterPictureFormats();
    EXPECT_EQ(platform::TPicture::FindFileFormat("gif"), nullptr);
}

// ---- Files of other programs -------------------------------------------------------------------

// Every frame decodes; the image written back reads back to the same pixels, and so does
// the first frame re-encoded from its bitmap.
void CheckRoundTrips(TGIFImage& img, const std::string& name) {
    ASSERT_GT(img.FrameCount(), 0) << name;
    // Every frame decodes; the image written back reads back to the same pixels.
    TGIFImage again;
    Load(again, Save(img));
    ASSERT_EQ(again.FrameCount(), img.FrameCount()) << name;
    for (int i = 0; i < img.FrameCount(); ++i) {
        // A later frame without any colour table is refused when it is first used, in the
        // copy as in the original.
        const TBitmap* frame = nullptr;
        try {
            frame = &img.Frame(i).Bitmap();
        } catch (const EAbort&) {
            EXPECT_EQ(img.Frame(i).Item()->Bits, 0) << name;
            EXPECT_THROW(again.Frame(i).Bitmap(), EAbort) << name;
            continue;
        }
        ExpectSamePixels(again.Frame(i).Bitmap(), *frame, name + " frame " + std::to_string(i));
    }
    // The first frame re-encoded from its bitmap reads back the same.
    TGIFImage fresh;
    fresh.Assign(img.Frame(0).Bitmap());
    TGIFImage freshBack;
    Load(freshBack, Save(fresh));
    ExpectSamePixels(freshBack.GetBitmap(), img.Frame(0).Bitmap(), name + " re-encoded");
}

TEST(GifCorpus, EveryFileDecodesOrIsRefused) {
    const auto dir = test::CorpusPath("images/other");
    if (dir.empty()) GTEST_SKIP() << "the shared corpus is absent";
    int loaded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".gif") continue;
        const std::string name = entry.path().filename().string();
        const std::string bytes = test::ReadFileBytes(entry.path());
        TGIFImage img;
        std::string outcome;
        try {
            Load(img, TBytes(bytes.begin(), bytes.end()));
            outcome = "loaded";
        } catch (const EAbort&) {
            outcome = "abort";
        } catch (const platform::EReadError&) {
            outcome = "read error";
        } catch (const platform::EInvalidGraphic&) {
            outcome = "too large";
        }
        if (outcome != "loaded") {
            ++refused;
            // The bombs are refused by the size limit before anything is allocated.
            if (name.rfind("decompression_bomb", 0) == 0) {
                EXPECT_EQ(outcome, "too large") << name;
            }
            std::cout << "refused: " << name << " (" << outcome << ")\n";
            continue;
        }
        ++loaded;
        try {
            CheckRoundTrips(img, name);
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << e.what();
        }
    }
    EXPECT_GT(loaded, 25);
    EXPECT_GE(refused, 2);
}

} // namespace
} // namespace mv::giftest
