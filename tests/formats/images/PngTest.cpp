/*
 * Checks PNG loading and saving in two ways: on a corpus of picture files, and on small files
 * assembled in memory chunk by chunk. Corpus files are loaded through TPNGImage and compared pixel
 * by pixel with the plain decoder in pngref, with a second file holding the same picture, or with
 * known values. The made files pin down which exception a given fault raises, how palettes are
 * built and which filter the writer picks. Saving is mostly checked by loading the result again
 * and comparing pixels and format with the picture in memory.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "formats/images/Png.h"
#include "foundation/Exceptions.h"
#include "platform/gdi/Picture.h"
#include "tests/formats/images/PngReference.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using platform::TMemoryStream;
using platform::TPixelFormat;
using namespace test::pngref;

// The span points into the string's own memory, so it must not be used after S is gone or changed.
std::span<const uint8_t> AsBytes(const std::string& S) {
    return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

// Exceptions from loading pass through to the caller; TryLoad turns them into outcomes.
TPNGImage LoadPng(const std::string& Bytes) {
    TMemoryStream s(AsBytes(Bytes));
    TPNGImage img;
    img.LoadFromStream(s);
    return img;
}

// The picture is taken by reference, not copied, so a test can look at the same object afterwards
// and see whether saving altered it.
std::string SavePng(TPNGImage& Img) {
    TMemoryStream s;
    Img.SaveToStream(s);
    return std::string(s.Bytes().begin(), s.Bytes().end());
}

// One value per exception type the tests tell apart. TooLarge stands for EInvalidGraphic whatever
// raised it, and Other for an exception of a type not named in TryLoad, which no test here
// expects.
enum class TOutcome { Loaded, Abort, ReadError, TooLarge, Other };

// The loaded picture is dropped; what counts is how loading ended. The catch-all comes last, so an
// unexpected exception is reported as a wrong outcome for the named file and the remaining cases
// still run.
TOutcome TryLoad(const std::string& Bytes) {
    try {
        LoadPng(Bytes);
        return TOutcome::Loaded;
    } catch (const EAbort&) {
        return TOutcome::Abort;
    } catch (const platform::EReadError&) {
        return TOutcome::ReadError;
    } catch (const platform::EInvalidGraphic&) {
        return TOutcome::TooLarge;
    } catch (...) {
        return TOutcome::Other;
    }
}

// The pixel format the decoder gives a colour type and depth.
TPixelFormat ExpectedFormat(int ColorType, int Depth) {
    // Colour gives 24 bits even when the file has 16 bits a sample. Grey with alpha is judged by
    // depth like plain grey, so type 4 at depth 8 or 16 expects an 8-bit bitmap, and depth 2
    // expects a 4-bit one.
    if (ColorType == 2 || ColorType == 6) return TPixelFormat::pf24bit;
    return Depth == 1   ? TPixelFormat::pf1bit
           : Depth <= 4 ? TPixelFormat::pf4bit
                        : TPixelFormat::pf8bit;
}

void ExpectSamePixels(const platform::TBitmap& A, const platform::TBitmap& B,
                      const std::string& What) {
    // A failed ASSERT leaves this function but not the test that called it. It also keeps the loop
    // below from reading outside the smaller picture.
    ASSERT_EQ(A.Width(), B.Width()) << What;
    ASSERT_EQ(A.Height(), B.Height()) << What;
    // Counts differing pixels so that a wholly wrong picture reports its first three and not
    // thousands.
    int bad = 0;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y) && ++bad <= 3)
                ADD_FAILURE() << What << ": pixel " << x << "," << y << " " << std::hex
                              << A.GetPixel(x, y) << " vs " << B.GetPixel(x, y);
}

// Files whose only fault is a wrong chunk CRC: CRCs are not checked, so they decode.
const std::set<std::string> CrcOnlyFaults = {"xcsn0g01.png", "xhdn0g08.png"};

TEST(PngSuite, EveryFileDecodesToTheReferenceOrIsRefused) {
    MV_REQUIRE_CORPUS(Dir, "images/png");
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        const std::string bytes = test::ReadFileBytes(entry.path());
        // A leading x marks the files expected to be refused. The two with nothing but a wrong CRC
        // go on to the full comparison below.
        if (name[0] == 'x' && !CrcOnlyFaults.count(name)) {
            const TOutcome o = TryLoad(bytes);
            // Either exception will do, but a size refusal or an unforeseen exception type counts
            // as a failure.
            EXPECT_TRUE(o == TOutcome::Abort || o == TOutcome::ReadError) << name;
            ++refused;
            continue;
        }
        // Adds the file name to the failures reported below, whose own messages do not carry it.
        SCOPED_TRACE(name);
        TPNGImage img = LoadPng(bytes);
        const auto ref = Decode(bytes);
        // From here a failed ASSERT ends the whole test, so later files in the directory are not
        // visited.
        ASSERT_TRUE(ref.has_value());
        ASSERT_EQ(img.Width(), int32_t(ref->Width));
        ASSERT_EQ(img.Height(), int32_t(ref->Height));
        EXPECT_EQ(img.PixelFormat(), ExpectedFormat(ref->ColorType, ref->Depth));
        // Shared by the colour and index checks, so both together report at most three mismatches
        // per file.
        int bad = 0;
        for (uint32_t y = 0; y < ref->Height; ++y)
            for (uint32_t x = 0; x < ref->Width; ++x) {
                const size_t at = size_t(y) * ref->Width + x;
                if (img.GetPixel(int32_t(x), int32_t(y)) != ref->Pixels[at] && ++bad <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " "
                                  << img.GetPixel(int32_t(x), int32_t(y)) << " expected "
                                  << ref->Pixels[at];
                // Colours alone cannot tell apart two palette entries that look the same, so the
                // index is compared too. This is done at 8 bits, where a row holds one byte per
                // pixel and x addresses it directly.
                if (img.BitsPerPixel() == 8 && img.ScanLine(int32_t(y))[x] != ref->Indices[at] &&
                    ++bad <= 3)
                    ADD_FAILURE() << "index at " << x << "," << y;
            }
        // Written back and read again: the same pixels in the same pixel format.
        const TPixelFormat before = img.PixelFormat();
        TPNGImage again = LoadPng(SavePng(img));
        // Saving must not convert the picture in memory, and the file must hold enough to restore
        // the same format.
        EXPECT_EQ(img.PixelFormat(), before);
        EXPECT_EQ(again.PixelFormat(), before);
        ExpectSamePixels(img, again, name + " written back");
        ++decoded;
    }
    // Without these minimums the test would pass on an empty or half-filled directory, as the loop
    // would simply find little to check.
    EXPECT_GT(decoded, 140);
    EXPECT_GT(refused, 10);
}

// Files that hold one picture in different ways decode to the same pixels.
TEST(PngSuite, SamePictureStoredDifferentlyDecodesTheSame) {
    MV_REQUIRE_CORPUS(Dir, "images/png");
    const std::vector<std::pair<std::string, std::string>> pairs = {
        // interlaced and not, every colour type and depth
        {"basn0g01", "basi0g01"},
        {"basn0g02", "basi0g02"},
        {"basn0g04", "basi0g04"},
        {"basn0g08", "basi0g08"},
        {"basn0g16", "basi0g16"},
        {"basn2c08", "basi2c08"},
        {"basn2c16", "basi2c16"},
        {"basn3p01", "basi3p01"},
        {"basn3p02", "basi3p02"},
        {"basn3p04", "basi3p04"},
        {"basn3p08", "basi3p08"},
        {"basn4a08", "basi4a08"},
        {"basn4a16", "basi4a16"},
        {"basn6a08", "basi6a08"},
        {"basn6a16", "basi6a16"},
        // the image data split over 1, 2, 4 and 9 chunks
        {"oi1n0g16", "oi2n0g16"},
        {"oi1n0g16", "oi4n0g16"},
        {"oi1n0g16", "oi9n0g16"},
        {"oi1n2c16", "oi2n2c16"},
        {"oi1n2c16", "oi4n2c16"},
        {"oi1n2c16", "oi9n2c16"},
        // compression levels
        {"z00n2c08", "z03n2c08"},
        {"z00n2c08", "z06n2c08"},
        {"z00n2c08", "z09n2c08"},
        // a wrong CRC is not checked
        {"basn0g01", "xcsn0g01"},
        {"basn0g08", "xhdn0g08"},
        // 1 x 1 interlaced: only the first pass holds data
        {"s01n3p01", "s01i3p01"},
        {"s09n3p02", "s09i3p02"},
        {"s40n3p04", "s40i3p04"}};
    // The two pictures are compared with each other and not with the reference, so a mistake made
    // alike in both files goes unseen here.
    for (const auto& [a, b] : pairs) {
        const auto pa = test::CorpusPath("images/png/" + a + ".png");
        const auto pb = test::CorpusPath("images/png/" + b + ".png");
        // An empty path ends the test with both names in the message, before any attempt to read.
        ASSERT_FALSE(pa.empty() || pb.empty()) << a << " " << b;
        ExpectSamePixels(LoadPng(test::ReadFileBytes(pa)), LoadPng(test::ReadFileBytes(pb)),
                         a + " vs " + b);
    }
}

// Known values of the suite's pictures.
TEST(PngSuite, KnownPixels) {
    MV_REQUIRE_CORPUS(G02, "images/png/basn0g02.png");
    // The basic files carry a gamma of 1.0, which the table maps through the exponent 1 / 2.2.
    auto gamma1 = [](int V) { return uint8_t(std::nearbyint(255 * std::pow(V / 255.0, 1 / 2.2))); };
    // A 2-bit grey picture is a 4-bit bitmap with indices 0, 5, 10, 15 and the four greys
    // repeated four times in its palette.
    TPNGImage img = LoadPng(test::ReadFileBytes(G02));
    EXPECT_EQ(img.PixelFormat(), TPixelFormat::pf4bit);
    ASSERT_EQ(img.Palette().palPalEntry.size(), 16u);
    const int greys[4] = {0, 85, 170, 255};
    for (int i = 0; i < 16; ++i) {
        // Index 5v lands on grey v because the greys repeat every four entries: value 2 is stored
        // as 10, and 10 % 4 = 2 selects 170, before gamma.
        EXPECT_EQ(img.Palette().palPalEntry[i].peRed, gamma1(greys[i % 4]));
        EXPECT_EQ(img.Palette().palPalEntry[i].peFlags, platform::PC_NOCOLLAPSE);
    }
    std::set<int> indices;
    // Two pixels share a byte, the left one in the high half: x = 2 reads byte 1 shifted by 4, and
    // x = 3 reads the same byte unshifted.
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            indices.insert((img.ScanLine(y)[x / 2] >> (x % 2 ? 0 : 4)) & 15);
    // Equality of the sets asks for both things: no other index occurs, and each of the four
    // values is used somewhere.
    EXPECT_EQ(indices, (std::set<int>{0, 5, 10, 15}));

    // 16-bit grey: an 8-bit bitmap over a 256-grey palette.
    MV_REQUIRE_CORPUS(G16, "images/png/basn0g16.png");
    TPNGImage g16 = LoadPng(test::ReadFileBytes(G16));
    EXPECT_EQ(g16.PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(g16.Palette().palPalEntry.size(), 256u);
    // With this gamma entry 200 becomes 228, and entry 1 becomes 21, so the dark end shows clearly
    // whether the table was applied.
    EXPECT_EQ(g16.Palette().palPalEntry[200].peGreen, gamma1(200));
    EXPECT_EQ(g16.Palette().palPalEntry[1].peGreen, gamma1(1));

    // basn2c08: the top-left pixel is white, the picture 32 x 32 pixels of 24 bits.
    MV_REQUIRE_CORPUS(C08, "images/png/basn2c08.png");
    TPNGImage c08 = LoadPng(test::ReadFileBytes(C08));
    EXPECT_EQ(c08.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(c08.Width(), 32);
    EXPECT_EQ(c08.GetPixel(0, 0), RGBColor(255, 255, 255));
}

// ---- Edge cases on small files made here ----

std::string Row(std::initializer_list<int> Bytes) {
    // Takes numbers so that zero bytes can be written, which would end a plain string literal.
    // Values from 128 to 255 keep their bit pattern in the char. For image data the first number
    // is the filter byte.
    std::string s;
    for (int b : Bytes)
        s += char(b);
    return s;
}

// A 2 x 2 8-bit palette picture with the given palette chunk and extra chunks before IDAT.
std::string PalettePicture(const std::string& Plte, std::vector<TChunkSpec> Before = {}) {
    // The extra chunks go in ahead of the palette, so tRNS or gAMA reaches the loader before the
    // colours it applies to. An empty Plte leaves the chunk out altogether.
    std::vector<TChunkSpec> c = {{"IHDR", Ihdr(2, 2, 8, 3)}};
    c.insert(c.end(), Before.begin(), Before.end());
    if (!Plte.empty()) c.push_back({"PLTE", Plte});
    // Two unfiltered rows of indices, 0 1 and 1 0, so both of the first two palette entries are in
    // use.
    c.push_back({"IDAT", Zlib(Row({0, 0, 1}) + Row({0, 1, 0}))});
    c.push_back({"IEND", ""});
    return BuildPng(c);
}

// Idat goes in as it is, so a caller can pass data that is not zlib or that does not match the
// size in the header. The default size is one row of two pixels.
std::string Grey8(const std::vector<TChunkSpec>& Before, const std::string& Idat, uint32_t W = 2,
                  uint32_t H = 1) {
    std::vector<TChunkSpec> c = {{"IHDR", Ihdr(W, H, 8, 0)}};
    c.insert(c.end(), Before.begin(), Before.end());
    c.push_back({"IDAT", Idat});
    c.push_back({"IEND", ""});
    return BuildPng(c);
}

TEST(PngImage, RefusalsAndErrors) {
    const std::string rgb = "\xFF\x00\x00\x00\x00\xFF";
    std::string p257;
    // The red value wraps to 0 at entry 256. The result is 771 bytes, of which the first 768 make
    // a full palette of 256 entries.
    for (int i = 0; i < 257; ++i)
        p257 += Row({i & 255, 0, 0});
    // The base for the damaged files below. Its first 33 bytes are the signature (8) and the IHDR
    // chunk (25). Cutting 20 from the end removes IEND (12) and the last 8 bytes of IDAT, which
    // are its CRC and four bytes of data.
    const std::string good = Grey8({}, Zlib(Row({0, 10, 20})));
    // The expected outcome also shows which check comes first. The two oversized pictures carry
    // far too little image data, which by itself gives Abort as in the short-data case, so
    // TooLarge means that the size was judged before the data.
    struct TCase {
        const char* Name;
        std::string File;
        TOutcome Expected;
    } cases[] = {
        {"valid", good, TOutcome::Loaded},
        {"256 palette entries", PalettePicture(p257.substr(0, 768)), TOutcome::Loaded},
        {"257 palette entries", PalettePicture(p257), TOutcome::Abort},
        {"palette size not a multiple of 3", PalettePicture(rgb + "\x01"), TOutcome::Abort},
        {"palette picture without a palette", PalettePicture(""), TOutcome::Abort},
        {"zero gamma", Grey8({{"gAMA", std::string(4, '\0')}}, Zlib(Row({0, 1, 2}))),
         TOutcome::Abort},
        {"gamma chunk too short", Grey8({{"gAMA", "\0\0"}}, Zlib(Row({0, 1, 2}))), TOutcome::Abort},
        {"unknown filter type", Grey8({}, Zlib(Row({5, 1, 2}))), TOutcome::Abort},
        {"image data too short", Grey8({}, Zlib(Row({0, 1}))), TOutcome::Abort},
        {"image data not zlib", Grey8({}, "garbage"), TOutcome::Abort},
        {"no IHDR first",
         BuildPng({{"gAMA", Row({0, 1, 0x86, 0xA0})},
                   {"IHDR", Ihdr(1, 1, 8, 0)},
                   {"IDAT", Zlib(Row({0, 0}))}}),
         TOutcome::Abort},
        {"no IDAT", BuildPng({{"IHDR", Ihdr(1, 1, 8, 0)}, {"IEND", ""}}), TOutcome::Abort},
        {"colour type 5", BuildPng({{"IHDR", Ihdr(1, 1, 8, 5)}, {"IDAT", Zlib(Row({0, 0}))}}),
         TOutcome::Abort},
        {"interlace method 2",
         BuildPng({{"IHDR", Ihdr(1, 1, 8, 0, 2)}, {"IDAT", Zlib(Row({0, 0}))}}), TOutcome::Abort},
        {"stream ends inside a chunk", good.substr(0, good.size() - 20), TOutcome::ReadError},
        {"chunk length past the end", good.substr(0, 33) + Row({0x7F, 0xFF, 0xFF, 0xFF}) + "IDAT",
         TOutcome::ReadError},
        {"wrong signature", "\x89PNG\r\n\x1A\x0B" + good.substr(8), TOutcome::Abort},
        // Each row of a picture 0 pixels wide is just its filter byte.
        {"zero width", Grey8({}, Zlib(Row({0})), 0, 1), TOutcome::Loaded},
        // Sizes are checked before any allocation.
        {"too wide", Grey8({}, Zlib(Row({0, 0})), 40000, 1), TOutcome::TooLarge},
        {"too many pixels", Grey8({}, Zlib(Row({0, 0})), 30000, 30000), TOutcome::TooLarge},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TryLoad(c.File), c.Expected) << c.Name;
    // A picture without pixels is written back as one.
    TPNGImage empty = LoadPng(Grey8({}, Zlib(Row({0}) + Row({0})), 0, 2));
    // With no pixels, each row is one filter byte. The height of 2 must still survive the save.
    TPNGImage back = LoadPng(SavePng(empty));
    EXPECT_EQ(back.Width(), 0);
    EXPECT_EQ(back.Height(), 2);
}

TEST(PngImage, ChunksAndPalettes) {
    // Two IDAT chunks read as one; unknown ancillary chunks are skipped.
    const std::string raw = Row({0, 10, 20}) + Row({2, 5, 5});
    // The stream is cut after 5 bytes, with a pHYs chunk in between, so neither piece can be
    // inflated alone and the loader has to carry on across the gap.
    const std::string z = Zlib(raw);
    TPNGImage two = LoadPng(BuildPng({{"IHDR", Ihdr(2, 2, 8, 0)},
                                      {"tEXt", std::string("Title\0x", 7)},
                                      {"IDAT", z.substr(0, 5)},
                                      {"pHYs", std::string(9, '\1')},
                                      {"IDAT", z.substr(5)},
                                      {"IEND", ""}}));
    EXPECT_EQ(two.GetPixel(0, 0), RGBColor(10, 10, 10));
    EXPECT_EQ(two.GetPixel(1, 1), RGBColor(25, 25, 25)); // Up filter: 20 + 5
    const std::string saved = SavePng(two);
    // Chunks skipped while loading are not carried over into the saved file.
    EXPECT_EQ(saved.find("tEXt"), std::string::npos);
    EXPECT_EQ(saved.find("pHYs"), std::string::npos);

    // tRNS composites palette entries over white; a gamma table applies to them first.
    const std::string plte = Row({200, 100, 0, 0, 0, 0});
    TPNGImage t = LoadPng(PalettePicture(plte, {{"tRNS", Row({128})}}));
    // With alpha 128, 200 becomes (25600 + 32385) / 255 = 227, 100 becomes 177 and 0 becomes 127,
    // each rounded down.
    EXPECT_EQ(t.Palette().palPalEntry[0],
              (platform::TPaletteEntry{uint8_t((128 * 200 + 255 * 127) / 255),
                                       uint8_t((128 * 100 + 255 * 127) / 255),
                                       uint8_t(255 * 127 / 255), 0}));
    // tRNS has one byte for two entries, so the second stays opaque black.
    EXPECT_EQ(t.Palette().palPalEntry[1], (platform::TPaletteEntry{0, 0, 0, 0}));
    // gamma 1/2.2 (45455) is nearly the identity
    TPNGImage g = LoadPng(PalettePicture(plte, {{"gAMA", Row({0, 0, 0xB1, 0x8F})}}));
    // The exponent is 100000 / (45455 * 2.2), just under 1, so 200 rounds back to itself.
    EXPECT_EQ(g.Palette().palPalEntry[0].peRed, 200);
    TPNGImage g1 = LoadPng(PalettePicture(plte, {{"gAMA", Row({0, 1, 0x86, 0xA0})}})); // 1.0
    // A gamma of 1.0 gives the exponent 1 / 2.2, which lifts 200 to 228.
    EXPECT_EQ(g1.Palette().palPalEntry[0].peRed,
              uint8_t(std::nearbyint(255 * std::pow(200 / 255.0, 1 / 2.2))));
}

// The filter the writer chooses for a row, read back from its own output.
TEST(PngImage, WriterChoosesTheFilterWithTheLongestRuns) {
    // Sub turns the ramp into a 0 and nine 1s. On eight 7s it would leave one 7 and seven 0s, a
    // run one shorter than that of the row as it stands.
    struct TCase {
        std::vector<uint8_t> Row;
        int Filter;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1},  // Sub turns a ramp into a run
        {{7, 7, 7, 7, 7, 7, 7, 7}, 0},        // a run already: none wins the tie
        {{1, 2, 3}, 0},                       // shorter than 5 bytes
        {{9, 3, 200, 17, 88, 41, 0, 254}, 0}, // no runs anywhere
    };
    for (const TCase& c : cases) {
        TPNGImage img;
        // An 8-bit bitmap stores one byte per pixel, so the row's values go into the file as
        // indices and can be compared byte for byte.
        img.SetPixelFormat(TPixelFormat::pf8bit);
        img.SetSize(int32_t(c.Row.size()), 1);
        std::copy(c.Row.begin(), c.Row.end(), img.ScanLine(0));
        const std::string file = SavePng(img);
        // One IDAT chunk, whose data inflates to the filter byte and the filtered row.
        const size_t at = file.find("IDAT");
        // The offsets below count from this position, so a missing chunk must stop the test here.
        ASSERT_NE(at, std::string::npos);
        // With a single chunk, its data is the whole zlib stream and can be inflated by itself.
        EXPECT_EQ(file.find("IDAT", at + 4), std::string::npos);
        // The length is the big-endian number in the four bytes before the type.
        const uint32_t len = (uint32_t(uint8_t(file[at - 4])) << 24) |
                             (uint32_t(uint8_t(file[at - 3])) << 16) |
                             (uint32_t(uint8_t(file[at - 2])) << 8) | uint8_t(file[at - 1]);
        const std::string raw = Inflate(file.substr(at + 4, len));
        ASSERT_EQ(raw.size(), c.Row.size() + 1);
        // The first value of the row is printed to tell the cases apart: 0, 7, 1 and 9.
        EXPECT_EQ(int(uint8_t(raw[0])), c.Filter) << int(c.Row[0]);
        // Every chunk's CRC covers its type and data.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at), len + 4);
        // The stored CRC follows the type (4 bytes) and the data (len bytes), so it starts at at +
        // 4 + len.
        const uint32_t stored = (uint32_t(uint8_t(file[at + 4 + len])) << 24) |
                                (uint32_t(uint8_t(file[at + 5 + len])) << 16) |
                                (uint32_t(uint8_t(file[at + 6 + len])) << 8) |
                                uint8_t(file[at + 7 + len]);
        EXPECT_EQ(stored, uint32_t(crc));
        ExpectSamePixels(img, LoadPng(file), "row");
    }
}

// Saving writes 24-bit colour for every format above 8 bits, and leaves the bitmap as it was.
TEST(PngImage, SavingKeepsThePixelFormatOfTheBitmap) {
    for (TPixelFormat f : {TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                           TPixelFormat::pf32bit}) {
        TPNGImage img;
        img.SetPixelFormat(f);
        img.SetSize(5, 3);
        // Five columns and three rows give reds up to 240 and greens up to 240, so neither product
        // overflows a byte.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                img.SetPixel(x, y, RGBColor(uint8_t(x * 60), uint8_t(y * 120), 0xF8));
        // Row 2 is the last of the three, and reading three rows onward from it takes in the whole
        // picture, as the rows lie in memory from the bottom up.
        const std::vector<uint8_t> bitsBefore(img.ScanLine(2),
                                              img.ScanLine(2) + img.RowBytes() * 3);
        const std::string file = SavePng(img);
        EXPECT_EQ(img.PixelFormat(), f);
        EXPECT_EQ(std::vector<uint8_t>(img.ScanLine(2), img.ScanLine(2) + img.RowBytes() * 3),
                  bitsBefore);
        // The offset is the signature (8), the chunk's length and type (8), and width and height
        // (8), which makes 24 for the depth and 25 for the colour type.
        EXPECT_EQ(file[8 + 8 + 8], 8); // depth
        EXPECT_EQ(file[8 + 8 + 9], 2); // colour type
        TPNGImage back = LoadPng(file);
        EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
        // Formats with fewer bits may have rounded the colours when they were set, so the expected
        // values are read from the bitmap and not from the formula above.
        ExpectSamePixels(img, back, "format " + std::to_string(int(f)));
    }
}

TEST(PngImage, RegisteredWithThePictureRegistry) {
    RegisterPngFormat();
    test::TempDir dir;
    TPNGImage img;
    img.SetSize(3, 2);
    img.SetPixel(2, 1, RGBColor(1, 2, 3));
    // The upper-case extension checks that the lookup ignores case, as the format is looked up as
    // "png" further down.
    img.SaveToFile(dir / "a.PNG");
    platform::TPicture pic;
    pic.LoadFromFile(dir / "a.PNG");
    // The static_cast below relies on this check having passed.
    ASSERT_NE(dynamic_cast<TPNGImage*>(pic.Graphic()), nullptr);
    EXPECT_EQ(static_cast<TPNGImage*>(pic.Graphic())->GetPixel(2, 1), RGBColor(1, 2, 3));
    UnregisterPngFormat();
    EXPECT_EQ(platform::TPicture::FindFileFormat("png"), nullptr);
    // The file is still there and loaded a moment ago, so the refusal comes from the format no
    // longer being registered.
    EXPECT_THROW(pic.LoadFromFile(dir / "a.PNG"), platform::EInvalidGraphic);
}

} // namespace
} // namespace mv
