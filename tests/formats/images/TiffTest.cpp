#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/images/Tiff.h"
#include "formats/images/TiffFax.h"
#include "formats/images/TiffLzw.h"
#include "foundation/Exceptions.h"
#include "platform/gdi/Picture.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace tifftest {

using platform::TMemoryStream;
using platform::TPixelFormat;

std::span<const uint8_t> AsBytes(const std::string& S) {
    return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

enum class TOutcome { Loaded, Abort, TooLarge, Other };

TOutcome TryLoad(TTiffImage& Img, const std::string& Bytes) {
    TMemoryStream s(AsBytes(Bytes));
    try {
        Img.LoadFromStream(s);
        return TOutcome::Loaded;
    } catch (const EAbort&) {
        return TOutcome::Abort;
    } catch (const platform::EInvalidGraphic&) {
        return TOutcome::TooLarge;
    } catch (...) {
        return TOutcome::Other;
    }
}

TTiffImage Load(const std::string& Bytes) {
    TTiffImage img;
    EXPECT_EQ(TryLoad(img, Bytes), TOutcome::Loaded);
    return img;
}

uint8_t Red(TColor C) {
    return uint8_t(C);
}
uint8_t Green(TColor C) {
    return uint8_t(C >> 8);
}
uint8_t Blue(TColor C) {
    return uint8_t(C >> 16);
}

// ---- A small PNM reader (P4, P5, P6; 8- and 16-bit samples) -----------------------------------

struct TPnm {
    int Width = 0, Height = 0, MaxVal = 1;
    char Kind = 0;
    std::vector<uint8_t> Pixels; // red, green, blue per pixel, 8 bits (16-bit samples: high byte)
};

TPnm ReadPnm(const std::string& Bytes) {
    TPnm p;
    std::istringstream in(Bytes);
    std::string magic;
    in >> magic;
    p.Kind = magic.size() == 2 ? magic[1] : 0;
    auto number = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string line;
            std::getline(in, line);
            in >> std::ws;
        }
        int v = 0;
        in >> v;
        return v;
    };
    p.Width = number();
    p.Height = number();
    if (p.Kind != '4') p.MaxVal = number();
    in.get(); // the single white-space character before the samples
    size_t pos = size_t(in.tellg());
    const size_t n = size_t(p.Width) * p.Height;
    p.Pixels.resize(n * 3);
    auto byte = [&](size_t i) { return i < Bytes.size() ? uint8_t(Bytes[i]) : uint8_t(0); };
    if (p.Kind == '4') {
        const size_t rowBytes = size_t(p.Width + 7) / 8;
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x) {
                const bool black = (byte(pos + y * rowBytes + x / 8) >> (7 - x % 8)) & 1;
                for (int c = 0; c < 3; ++c)
                    p.Pixels[(size_t(y) * p.Width + x) * 3 + c] = black ? 0 : 255;
            }
        return p;
    }
    const int channels = p.Kind == '6' ? 3 : 1, sampleBytes = p.MaxVal > 255 ? 2 : 1;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const size_t s = i * channels + (channels == 3 ? c : 0);
            p.Pixels[i * 3 + c] = byte(pos + s * sampleBytes); // the high byte first
        }
    return p;
}

// Compares every pixel of a picture with its PNM twin.
void ExpectSamePixels(const TTiffImage& Img, const TPnm& Twin, const std::string& Name) {
    ASSERT_EQ(Img.Width(), Twin.Width) << Name;
    ASSERT_EQ(Img.Height(), Twin.Height) << Name;
    int bad = 0;
    for (int y = 0; y < Twin.Height && bad < 5; ++y)
        for (int x = 0; x < Twin.Width && bad < 5; ++x) {
            const TColor c = Img.GetPixel(x, y);
            const uint8_t* t = &Twin.Pixels[(size_t(y) * Twin.Width + x) * 3];
            if (Red(c) != t[0] || Green(c) != t[1] || Blue(c) != t[2]) {
                ADD_FAILURE() << Name << " pixel " << x << "," << y << " is " << int(Red(c)) << ","
                              << int(Green(c)) << "," << int(Blue(c)) << " not " << int(t[0]) << ","
                              << int(t[1]) << "," << int(t[2]);
                ++bad;
            }
        }
}

// ---- A small TIFF builder ---------------------------------------------------------------------

struct TTag {
    uint16_t Tag, Type;
    std::vector<uint32_t> Values;
};

// Header, then Data (strips start at offset 8), then the values that do not fit in their
// entries, then one directory. Strip offsets in Tags are counted from the start of Data.
std::string BuildTiff(bool BigEndian, std::vector<TTag> Tags, const std::string& Data) {
    std::string out(BigEndian ? "MM" : "II");
    auto put16 = [&](std::string& S, uint32_t V) {
        if (BigEndian)
            S += char(V >> 8), S += char(V);
        else
            S += char(V), S += char(V >> 8);
    };
    auto put32 = [&](std::string& S, uint32_t V) {
        if (BigEndian)
            put16(S, V >> 16), put16(S, V & 0xFFFF);
        else
            put16(S, V & 0xFFFF), put16(S, V >> 16);
    };
    put16(out, 42);
    out += std::string(4, '\0');
    out += Data;
    for (TTag& t : Tags)
        if (t.Tag == 273 || t.Tag == 324)
            for (uint32_t& v : t.Values)
                v += 8;
    std::sort(Tags.begin(), Tags.end(), [](auto& a, auto& b) { return a.Tag < b.Tag; });
    std::vector<std::string> fields;
    for (const TTag& t : Tags) {
        std::string f;
        for (uint32_t v : t.Values)
            if (t.Type == 3)
                put16(f, v);
            else
                put32(f, v);
        if (f.size() > 4) {
            if (out.size() & 1) out += '\0';
            std::string off;
            put32(off, uint32_t(out.size()));
            out += f;
            f = off;
        }
        f.resize(4, '\0');
        fields.push_back(f);
    }
    if (out.size() & 1) out += '\0';
    const uint32_t dir = uint32_t(out.size());
    put16(out, uint32_t(Tags.size()));
    for (size_t i = 0; i < Tags.size(); ++i) {
        put16(out, Tags[i].Tag), put16(out, Tags[i].Type),
            put32(out, uint32_t(Tags[i].Values.size()));
        out += fields[i];
    }
    put32(out, 0);
    std::string d;
    put32(d, dir);
    out.replace(4, 4, d);
    return out;
}

std::vector<TTag> BasicTags(uint32_t W, uint32_t H, uint32_t Spp, uint32_t Bits,
                            uint32_t Photometric, uint32_t DataBytes) {
    return {{256, 4, {W}},   {257, 4, {H}},           {258, 3, std::vector<uint32_t>(Spp, Bits)},
            {259, 3, {1}},   {262, 3, {Photometric}}, {273, 4, {0}},
            {277, 3, {Spp}}, {279, 4, {DataBytes}}};
}

// ---- Corpus -----------------------------------------------------------------------------------

// Every TIFF of the corpus: whether it loads or is refused.
TEST(TiffImage, CorpusFilesLoadOrFailCleanly) {
    MV_REQUIRE_CORPUS(dir, "images/tiff");
    // The files whose coding or layout the reader does not take (JPEG, deflate and other
    // codings, 64-bit samples, a directory chain that loops back) are refused.
    const std::map<std::string, TOutcome> expected = {
        {"32bpp-None-jpeg.tiff", TOutcome::Loaded},
        {"32bpp-None.tiff", TOutcome::Loaded},
        {"custom_dir_EXIF_GPS.tiff", TOutcome::Loaded},
        {"deflate-last-strip-extra-data.tiff", TOutcome::Abort},
        {"logluv-3c-16b.tiff", TOutcome::Abort},
        {"lzw-single-strip.tiff", TOutcome::Loaded},
        {"minisblack-1c-16b.tiff", TOutcome::Loaded},
        {"minisblack-1c-8b.tiff", TOutcome::Loaded},
        {"minisblack-2c-8b-alpha.tiff", TOutcome::Loaded},
        {"miniswhite-1c-1b.tiff", TOutcome::Loaded},
        {"ojpeg_chewey_subsamp21_multi_strip.tiff", TOutcome::Abort},
        {"ojpeg_single_strip_no_rowsperstrip.tiff", TOutcome::Abort},
        {"ojpeg_zackthecat_subsamp22_single_strip.tiff", TOutcome::Abort},
        {"palette-1c-1b.tiff", TOutcome::Loaded},
        {"palette-1c-4b.tiff", TOutcome::Loaded},
        {"palette-1c-8b.tiff", TOutcome::Loaded},
        {"quad-lzw-compat.tiff", TOutcome::Abort},
        {"quad-tile.jpg.tiff", TOutcome::Abort},
        {"rgb-3c-16b.tiff", TOutcome::Loaded},
        {"rgb-3c-8b.tiff", TOutcome::Loaded},
        {"test_float64_predictor2_be_lzw.tif", TOutcome::Loaded},
        {"test_float64_predictor2_le_lzw.tif", TOutcome::Loaded},
        {"test_ifd_loop_subifd.tif", TOutcome::Abort},
        {"test_ifd_loop_to_first.tif", TOutcome::Abort},
        {"test_ifd_loop_to_self.tif", TOutcome::Loaded},
        {"test_two_ifds.tif", TOutcome::Loaded},
        {"testfax3_bug54_1dnoEOL.tif", TOutcome::Loaded},
        {"testfax3_bug_513.tiff", TOutcome::Loaded},
        {"testfax4.tiff", TOutcome::Loaded},
        {"tiff_with_subifd_chain.tif", TOutcome::Loaded},
        {"webp_lossless_rgba_alpha_fully_opaque.tif", TOutcome::Abort},
    };
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (ext != ".tif" && ext != ".tiff") continue;
        ++seen;
        TTiffImage img;
        const TOutcome got = TryLoad(img, test::ReadFileBytes(entry.path()));
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end())
            << "no expectation for " << name << " (got " << int(got) << ")";
        EXPECT_EQ(got, it->second) << name;
    }
    EXPECT_EQ(seen, int(expected.size()));
}

// The files with PNM twins decode to exactly the twin's pixels (16-bit samples: the high byte).
TEST(TiffImage, CorpusFilesMatchTheirTwins) {
    MV_REQUIRE_CORPUS(dir, "images/tiff");
    const std::pair<const char*, const char*> pairs[] = {
        {"minisblack-1c-8b.tiff", "minisblack-1c-8b.pgm"},
        {"miniswhite-1c-1b.tiff", "miniswhite-1c-1b.pbm"},
        {"rgb-3c-8b.tiff", "rgb-3c-8b.ppm"},
        {"rgb-3c-16b.tiff", "rgb-3c-16b.ppm"},
    };
    for (const auto& [tiff, twin] : pairs) {
        const TTiffImage img = Load(test::ReadFileBytes(dir / tiff));
        ExpectSamePixels(img, ReadPnm(test::ReadFileBytes(dir / twin)), tiff);
    }
    // The bilevel image is a 1-bit black-and-white bitmap.
    EXPECT_EQ(Load(test::ReadFileBytes(dir / "miniswhite-1c-1b.tiff")).PixelFormat(),
              TPixelFormat::pf1bit);
}

// The same picture as a 16-bit big-endian file and as palettes of 4 and 8 bits: the palette
// images show the grey twin's shapes, so at least their sizes and the 16-bit greys agree.
TEST(TiffImage, CorpusGreyVariantsAgree) {
    MV_REQUIRE_CORPUS(dir, "images/tiff");
    const TTiffImage grey8 = Load(test::ReadFileBytes(dir / "minisblack-1c-8b.tiff"));
    const TTiffImage grey16 = Load(test::ReadFileBytes(dir / "minisblack-1c-16b.tiff"));
    ASSERT_EQ(grey16.Width(), grey8.Width());
    ASSERT_EQ(grey16.Height(), grey8.Height());
    int differ = 0;
    for (int y = 0; y < grey8.Height(); ++y)
        for (int x = 0; x < grey8.Width(); ++x)
            differ += std::abs(Red(grey8.GetPixel(x, y)) - Red(grey16.GetPixel(x, y))) > 1;
    EXPECT_EQ(differ, 0);
}

// The raw G3 file of the corpus (one-dimensional rows with end-of-line codes, 1728 pixels
// wide) holds a diagonal line: row y has its one black pixel at x = y. Its white runs use
// every terminating and make-up code of up to 1727 pixels.
TEST(TiffFax, CorpusG3DiagonalDecodes) {
    MV_REQUIRE_CORPUS(g3path, "images/tiff/miniswhite-1c-1b.g3");
    const std::string g3 = test::ReadFileBytes(g3path);
    const int width = 1728;
    const tiff::TFaxBits bits(AsBytes(g3), 1);
    std::vector<uint8_t> row(width / 8);
    size_t pos = 0;
    int bad = 0;
    for (int y = 0; y < width; ++y) {
        pos = tiff::FaxOneDimRow(row, bits, width, pos);
        for (int x = 0; x < width; ++x) {
            const bool white = (row[size_t(x / 8)] >> (7 - x % 8)) & 1;
            bad += white == (x == y);
        }
    }
    EXPECT_EQ(bad, 0);
}

// ---- LZW --------------------------------------------------------------------------------------

std::vector<uint8_t> Encode(const std::vector<std::vector<uint8_t>>& Rows) {
    TMemoryStream out;
    tiff::TLzwEncoder enc(out);
    for (const auto& r : Rows)
        enc.EncodeRow(r);
    enc.Finish();
    return out.Bytes();
}

// Codes of the given widths packed most significant bit first.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& CodesAndWidths) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : CodesAndWidths) {
        acc = (acc << width) | uint32_t(code);
        bits += width;
        while (bits >= 8)
            out.push_back(uint8_t(acc >> (bits -= 8)));
    }
    if (bits > 0) out.push_back(uint8_t(acc << (8 - bits)));
    return out;
}

// Rows of several kinds (runs, noise, a long strip that passes the 4,093 codes of a table) come
// back unchanged, read with a row size other than the one written.
TEST(TiffLzw, RoundTripsRowsAcrossClearCodes) {
    std::mt19937 rng(7);
    struct TCase {
        const char* Name;
        int Rows, RowSize;
        int Alphabet; // 1: runs of one value, 256: noise
    };
    const TCase cases[] = {{"short", 1, 5, 256},
                           {"runs", 40, 300, 1},
                           {"text", 60, 500, 8},
                           {"noise", 200, 1000, 256}};
    for (const TCase& c : cases) {
        std::vector<std::vector<uint8_t>> rows(size_t(c.Rows),
                                               std::vector<uint8_t>(size_t(c.RowSize)));
        std::vector<uint8_t> all;
        for (auto& r : rows) {
            for (auto& b : r)
                b = uint8_t(c.Alphabet == 1 ? 42 : rng() % unsigned(c.Alphabet));
            all.insert(all.end(), r.begin(), r.end());
        }
        const std::vector<uint8_t> coded = Encode(rows);
        for (size_t readSize : {size_t(c.RowSize), size_t(7), all.size()}) {
            tiff::TLzwDecoder dec(coded, readSize);
            std::vector<uint8_t> back;
            while (back.size() < all.size()) {
                const uint8_t* row = dec.NextRow();
                ASSERT_NE(row, nullptr) << c.Name;
                back.insert(back.end(), row, row + readSize);
            }
            back.resize(all.size());
            EXPECT_EQ(back, all) << c.Name << " read in rows of " << readSize;
        }
    }
}

// The code width grows one code early in both directions: after 253 new entries the writer
// switches to 10 bits, and a stream of hand-packed codes switches at the same point.
// The encoder's output, bit for bit: clear code, the bytes, the end code, and the last bits
// padded to a whole byte (a reader that needs the end code finds all of it).
TEST(TiffLzw, EncoderWritesEveryCodeWhole) {
    EXPECT_EQ(Encode({{'A', 'B', 'C'}}),
              PackCodes({{256, 9}, {'A', 9}, {'B', 9}, {'C', 9}, {257, 9}}));
    EXPECT_EQ(Encode({{'A', 'B', 'C'}}),
              (std::vector<uint8_t>{0x80, 0x10, 0x48, 0x44, 0x38, 0x08}));
}

TEST(TiffLzw, CodeWidthGrowsOneCodeEarly) {
    // 256 clear, then 254 literal codes of 9 bits (each adds an entry: 258..510), then the
    // table holds 511 entries and the next code (a literal) is 10 bits wide, then the end.
    std::vector<std::pair<int, int>> codes = {{256, 9}};
    std::vector<uint8_t> expected;
    for (int i = 0; i < 254; ++i) {
        codes.push_back({i, 9});
        expected.push_back(uint8_t(i));
    }
    codes.push_back({7, 10});
    expected.push_back(7);
    codes.push_back({257, 10});
    const std::vector<uint8_t> packed = PackCodes(codes);
    tiff::TLzwDecoder dec(packed, expected.size());
    const uint8_t* row = dec.NextRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(row, row + expected.size()), expected);
    // The writer of the same bytes reads back.
    const std::vector<uint8_t> written = Encode({expected});
    tiff::TLzwDecoder again(written, expected.size());
    row = again.NextRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(row, row + expected.size()), expected);
}

TEST(TiffLzw, StripEndsAndBadCodes) {
    // No end-of-information code: what was decoded is handed out, the rest is 0.
    {
        const std::vector<uint8_t> packed = PackCodes({{256, 9}, {'A', 9}, {'B', 9}, {258, 9}});
        tiff::TLzwDecoder dec(packed, 6);
        const uint8_t* row = dec.NextRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 6), std::string("ABAB\0\0", 6));
    }
    // A row that spans two codes' strings keeps the rest for the next row.
    {
        const std::vector<uint8_t> packed =
            PackCodes({{256, 9}, {'x', 9}, {'y', 9}, {258, 9}, {257, 9}});
        tiff::TLzwDecoder dec(packed, 3);
        const uint8_t* row = dec.NextRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 3), "xyx");
        row = dec.NextRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 3), std::string("y\0\0", 3));
    }
    // A code past the next free entry is an error; the row is not handed out.
    {
        const std::vector<uint8_t> packed = PackCodes({{256, 9}, {'A', 9}, {300, 9}, {257, 9}});
        tiff::TLzwDecoder dec(packed, 4);
        EXPECT_EQ(dec.NextRow(), nullptr);
        EXPECT_TRUE(dec.Failed());
    }
}

// ---- Fax coding -------------------------------------------------------------------------------

// Bytes of a string of '0' and '1' (spaces ignored), padded with zeros.
std::vector<uint8_t> Bits(const std::string& Text) {
    std::vector<uint8_t> out;
    int n = 0;
    for (char c : Text) {
        if (c != '0' && c != '1') continue;
        if (n % 8 == 0) out.push_back(0);
        if (c == '1') out.back() |= uint8_t(0x80 >> (n % 8));
        ++n;
    }
    out.resize(out.size() + 4, 0);
    return out;
}

std::string RowText(const std::vector<uint8_t>& Row, int Width) {
    std::string s;
    for (int x = 0; x < Width; ++x)
        s += ((Row[size_t(x / 8)] >> (7 - x % 8)) & 1) ? 'w' : 'b';
    return s;
}

TEST(TiffFax, OneDimensionalRows) {
    const int width = 16;
    // White 4, black 8, white 4.
    const std::string row = "1011 000101 1011";
    const std::string expected = "wwwwbbbbbbbbwwww";
    std::vector<uint8_t> out(2);
    {
        const auto data = Bits(row);
        const tiff::TFaxBits bits(data, 1);
        EXPECT_EQ(tiff::FaxOneDimRow(out, bits, width, 0), 14u);
        EXPECT_EQ(RowText(out, width), expected);
    }
    // The same row after an end-of-line code, with fill before it.
    {
        const auto data = Bits("0000 000000000001" + row);
        const tiff::TFaxBits bits(data, 1);
        EXPECT_EQ(tiff::FaxOneDimRow(out, bits, width, 0), 30u);
        EXPECT_EQ(RowText(out, width), expected);
    }
    // Least significant bit first gives the same row from bit-reversed bytes.
    {
        auto data = Bits(row);
        for (uint8_t& b : data) {
            uint8_t r = 0;
            for (int i = 0; i < 8; ++i)
                r = uint8_t(r | ((b >> i) & 1) << (7 - i));
            b = r;
        }
        const tiff::TFaxBits bits(data, 2);
        tiff::FaxOneDimRow(out, bits, width, 0);
        EXPECT_EQ(RowText(out, width), expected);
    }
    // A row that ends early at an end of line is completed in the colour reached (black
    // here), and the next row begins after that code.
    {
        const auto data = Bits("1011 000000000001 1011 000101 1011");
        const tiff::TFaxBits bits(data, 1);
        EXPECT_EQ(tiff::FaxOneDimRow(out, bits, width, 0), 16u);
        EXPECT_EQ(RowText(out, width), "wwwwbbbbbbbbbbbb");
    }
    // A black run of 2560 + 10 pixels, clipped at the width.
    {
        std::vector<uint8_t> wide(2565 / 8 + 1);
        const auto data = Bits("00110101 000000011111 0000100");
        const tiff::TFaxBits bits(data, 1);
        EXPECT_EQ(tiff::FaxOneDimRow(wide, bits, 2565, 0), 27u);
        EXPECT_EQ(RowText(wide, 2565), std::string(2565, 'b'));
    }
}

// Modified Huffman rows start on byte boundaries.
TEST(TiffFax, HuffmanRowsAreByteAligned) {
    const auto data = Bits("1011 000101 1011 00"
                           "1000 0010");
    const tiff::TFaxBits bits(data, 1);
    std::vector<uint8_t> out(2);
    EXPECT_EQ(tiff::FaxHuffmanRow(out, bits, 16, 0), 2u);
    EXPECT_EQ(RowText(out, 16), "wwwwbbbbbbbbwwww");
    EXPECT_EQ(tiff::FaxHuffmanRow(out, bits, 9, 2), 1u);
    EXPECT_EQ(RowText(out, 9), "wwwbbbbbb");
}

TEST(TiffFax, TwoDimensionalRows) {
    const int width = 16;
    tiff::TFaxReference ref;
    std::vector<uint8_t> out(2);
    // Row 1 against white: horizontal (white 4, black 8), then V0 to the end.
    // Row 2: V0 (b1 = 4), VR1 (b1 = 12 -> 13), V0 to the end.
    // Row 3: pass (b1 = 4, b2 = 13 -> a0 13, white), V0 to the end: all white.
    const auto data = Bits("001 1011 000101 1"
                           "1 011 1"
                           "0001 1");
    const tiff::TFaxBits bits(data, 1);
    size_t pos = tiff::FaxTwoDimRow(out, bits, width, 0, ref);
    EXPECT_EQ(RowText(out, width), "wwwwbbbbbbbbwwww");
    EXPECT_EQ(ref.Changes, (std::vector<int32_t>{4, 12}));
    pos = tiff::FaxTwoDimRow(out, bits, width, pos, ref);
    EXPECT_EQ(RowText(out, width), "wwwwbbbbbbbbbwww");
    pos = tiff::FaxTwoDimRow(out, bits, width, pos, ref);
    EXPECT_EQ(RowText(out, width), std::string(16, 'w'));
    EXPECT_EQ(pos, 24u);
    // Runs of length 0 count as changing elements of the next row's reference: row 1 is
    // H(white 0, black 0), H(white 4, black 8), V0; row 2's pass ends at the second of the
    // two changes at 0, and its horizontal runs start there.
    {
        tiff::TFaxReference zero;
        const auto zeroRuns = Bits("001 00110101 0000110111 001 1011 000101 1"
                                   "0001 001 0111 10 1");
        const tiff::TFaxBits zeroBits(zeroRuns, 1);
        size_t at = tiff::FaxTwoDimRow(out, zeroBits, width, 0, zero);
        EXPECT_EQ(RowText(out, width), "wwwwbbbbbbbbwwww");
        EXPECT_EQ(zero.Changes, (std::vector<int32_t>{0, 0, 4, 12}));
        tiff::FaxTwoDimRow(out, zeroBits, width, at, zero);
        EXPECT_EQ(RowText(out, width), "wwbbbwwwwwwwwwww");
    }
    // An end of line first, then tag bit 1: the row is one-dimensional.
    tiff::TFaxReference white;
    const auto eol = Bits("000000000001 1 1011 000101 1011");
    const tiff::TFaxBits eolBits(eol, 1);
    tiff::FaxTwoDimRow(out, eolBits, width, 0, white);
    EXPECT_EQ(RowText(out, width), "wwwwbbbbbbbbwwww");
    // Fill bits before each end of line (so that it ends on a byte boundary): a
    // one-dimensional row, then a two-dimensional row (V0, VR1, V0) coded against it.
    tiff::TFaxReference filled;
    const auto fill = Bits("0000 000000000001 1 1011 000101 1011"
                           "0 000000000001 0 1 011 1");
    const tiff::TFaxBits fillBits(fill, 1);
    pos = tiff::FaxTwoDimRow(out, fillBits, width, 0, filled);
    EXPECT_EQ(RowText(out, width), "wwwwbbbbbbbbwwww");
    pos = tiff::FaxTwoDimRow(out, fillBits, width, pos, filled);
    EXPECT_EQ(RowText(out, width), "wwwwbbbbbbbbbwww");
    EXPECT_EQ(pos, 50u);
}

// ---- Directories and sample layouts -----------------------------------------------------------

std::string Bytes(std::initializer_list<int> Values) {
    std::string s;
    for (int v : Values)
        s += char(v);
    return s;
}

TEST(TiffImage, SampleLayouts) {
    // 4-bit grey: value 15 is grey 240, 0 stays 0 (BlackIsZero).
    {
        const TTiffImage img = Load(BuildTiff(false, BasicTags(2, 1, 1, 4, 1, 1), Bytes({0xF0})));
        EXPECT_EQ(img.GetPixel(0, 0), TColor(0xF0F0F0));
        EXPECT_EQ(img.GetPixel(1, 0), TColor(0));
    }
    // 16-bit grey, big- and little-endian: the same picture (the high byte).
    {
        const TTiffImage be =
            Load(BuildTiff(true, BasicTags(2, 1, 1, 16, 1, 4), Bytes({0x12, 0x34, 0xAB, 0xCD})));
        const TTiffImage le =
            Load(BuildTiff(false, BasicTags(2, 1, 1, 16, 1, 4), Bytes({0x34, 0x12, 0xCD, 0xAB})));
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(be.GetPixel(x, 0), le.GetPixel(x, 0));
        EXPECT_EQ(be.GetPixel(1, 0), TColor(0xABABAB));
    }
    // A bilevel image without a photometric tag is black on white (0 bits are white).
    {
        auto tags = BasicTags(8, 1, 1, 1, 0, 1);
        tags.erase(std::remove_if(tags.begin(), tags.end(), [](auto& t) { return t.Tag == 262; }),
                   tags.end());
        const TTiffImage img = Load(BuildTiff(false, tags, Bytes({0x0F})));
        EXPECT_EQ(img.PixelFormat(), TPixelFormat::pf1bit);
        EXPECT_EQ(img.GetPixel(0, 0), clWhite);
        EXPECT_EQ(img.GetPixel(7, 0), clBlack);
    }
    // Palette of 2 bits: each sample picks its colour-map entry (high bytes of 16-bit values).
    {
        auto tags = BasicTags(4, 1, 1, 2, 3, 1);
        std::vector<uint32_t> map(12, 0);
        map[1] = 0xFF00;     // red of entry 1
        map[4 + 2] = 0x8000; // green of entry 2
        map[8 + 3] = 0x4000; // blue of entry 3
        tags.push_back({320, 3, map});
        const TTiffImage img = Load(BuildTiff(false, tags, Bytes({0b00011011})));
        EXPECT_EQ(img.GetPixel(0, 0), TColor(0));
        EXPECT_EQ(img.GetPixel(1, 0), TColor(0x0000FF));
        EXPECT_EQ(img.GetPixel(2, 0), TColor(0x008000));
        EXPECT_EQ(img.GetPixel(3, 0), TColor(0x400000));
    }
    // CMYK, and 5-5-5 colour in one 16-bit sample.
    {
        const TTiffImage cmyk =
            Load(BuildTiff(false, BasicTags(1, 1, 4, 8, 5, 4), Bytes({0, 255, 255, 0})));
        EXPECT_EQ(cmyk.GetPixel(0, 0), TColor(0x0000FF));
        const TTiffImage rgb555 =
            Load(BuildTiff(false, BasicTags(1, 1, 1, 16, 2, 2), Bytes({0x1F, 0x7C})));
        EXPECT_EQ(rgb555.GetPixel(0, 0), TColor(0xF800F8));
    }
    // PackBits: a literal run of 2, then a byte repeated 3 times.
    {
        auto tags = BasicTags(5, 1, 1, 8, 1, 5);
        tags[3].Values = {32773};
        const TTiffImage img = Load(BuildTiff(false, tags, Bytes({1, 10, 20, 0xFE, 30})));
        EXPECT_EQ(img.GetPixel(1, 0), TColor(0x141414));
        EXPECT_EQ(img.GetPixel(4, 0), TColor(0x1E1E1E));
    }
    // Separate planes of 8-bit RGB.
    {
        auto tags = BasicTags(2, 1, 3, 8, 2, 2);
        tags[5].Values = {0, 2, 4};
        tags[7].Values = {2, 2, 2};
        tags.push_back({284, 3, {2}});
        const TTiffImage img = Load(BuildTiff(false, tags, Bytes({1, 2, 3, 4, 5, 6})));
        EXPECT_EQ(img.GetPixel(0, 0), TColor(0x050301));
        EXPECT_EQ(img.GetPixel(1, 0), TColor(0x060402));
    }
}

// LZW with horizontal differencing, in two strips, one with a byte count of 0 (read to the end
// of the file).
TEST(TiffImage, LzwStripsWithPredictor) {
    const std::vector<uint8_t> first = Encode({{10, 20, 30, 5, 5, 5}});
    const std::vector<uint8_t> second = Encode({{100, 0, 0, 1, 1, 1}});
    const std::string data =
        std::string(first.begin(), first.end()) + std::string(second.begin(), second.end());
    auto tags = BasicTags(2, 2, 3, 8, 2, 0);
    tags[3].Values = {5};
    tags[5].Values = {0, uint32_t(first.size())};
    tags[7].Values = {uint32_t(first.size()), 0};
    tags.push_back({278, 4, {1}});
    tags.push_back({317, 3, {2}});
    std::string file = BuildTiff(false, tags, data);
    // The second strip's byte count of 0 reads to the end: put it last in the file.
    const TTiffImage img = Load(file);
    EXPECT_EQ(img.GetPixel(0, 0), TColor(0x1E140A));
    EXPECT_EQ(img.GetPixel(1, 0), TColor(0x23190F));
    EXPECT_EQ(img.GetPixel(0, 1), TColor(0x000064));
    EXPECT_EQ(img.GetPixel(1, 1), TColor(0x010165));
}

// Tiles go left to right and wrap when x reaches the width: with two tiles a row, the third
// starts the second tile row. The edge tiles are cut to the image.
TEST(TiffImage, TilesArePlacedRowByRow) {
    std::string data;
    for (int t = 0; t < 4; ++t)
        data += std::string(4, char(10 * (t + 1)));
    std::vector<TTag> tags = {{256, 4, {3}},         {257, 4, {3}}, {258, 3, {8}},
                              {259, 3, {1}},         {262, 3, {1}}, {277, 3, {1}},
                              {322, 4, {2}},         {323, 4, {2}}, {324, 4, {0, 4, 8, 12}},
                              {325, 4, {4, 4, 4, 4}}};
    const TTiffImage img = Load(BuildTiff(false, tags, data));
    ASSERT_EQ(img.Width(), 3);
    ASSERT_EQ(img.Height(), 3);
    EXPECT_EQ(Red(img.GetPixel(0, 0)), 10);
    EXPECT_EQ(Red(img.GetPixel(2, 1)), 20);
    EXPECT_EQ(Red(img.GetPixel(0, 2)), 30);
    EXPECT_EQ(Red(img.GetPixel(2, 2)), 40);
}

// Fax strips: each T.6 strip starts against an all-white reference row.
TEST(TiffImage, FaxStripsStartAgainstWhite) {
    // Each strip: one row of width 16, horizontal (white 4, black 8), V0 to the end.
    const auto strip = Bits("001 1011 000101 1");
    const std::string one(strip.begin(), strip.begin() + 2);
    auto tags = BasicTags(16, 2, 1, 1, 0, 2);
    tags[3].Values = {4};
    tags[5].Values = {0, 2};
    tags[7].Values = {2, 2};
    tags.push_back({278, 4, {1}});
    const TTiffImage img = Load(BuildTiff(false, tags, one + one));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(img.GetPixel(3, y), clWhite) << y;
        EXPECT_EQ(img.GetPixel(4, y), clBlack) << y;
        EXPECT_EQ(img.GetPixel(12, y), clWhite) << y;
    }
}

// Directory chains: the last directory is decoded; a next offset equal to the current one ends
// the chain; one that leads back to an earlier directory is refused, without hanging.
TEST(TiffImage, DirectoryChains) {
    // Two directories: the first 1 x 1 grey 10 at offset 10, the second grey 200 at 112.
    auto twoDirs = [](uint32_t SecondNext) {
        std::string f = Bytes({'I', 'I', 42, 0, 10, 0, 0, 0, 10, 200});
        auto put16 = [&](uint32_t v) { f += char(v), f += char(v >> 8); };
        auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
        auto dir = [&](uint32_t Strip, uint32_t Next) {
            const uint32_t entries[][2] = {{256, 1}, {257, 1},     {258, 8}, {259, 1},
                                           {262, 1}, {273, Strip}, {277, 1}, {279, 1}};
            put16(8);
            for (auto& e : entries)
                put16(e[0]), put16(4), put32(1), put32(e[1]);
            put32(Next);
        };
        dir(8, 112);
        dir(9, SecondNext);
        return f;
    };
    TTiffImage img;
    ASSERT_EQ(TryLoad(img, twoDirs(0)), TOutcome::Loaded);
    EXPECT_EQ(Red(img.GetPixel(0, 0)), 200);
    ASSERT_EQ(TryLoad(img, twoDirs(112)), TOutcome::Loaded);
    EXPECT_EQ(Red(img.GetPixel(0, 0)), 200);
    EXPECT_EQ(TryLoad(img, twoDirs(10)), TOutcome::Abort);
}

// Damaged files end in an error; sizes past the limits are refused before anything is
// allocated for them.
TEST(TiffImage, RefusedFiles) {
    const std::string good = BuildTiff(false, BasicTags(2, 1, 1, 8, 1, 2), Bytes({1, 2}));
    TTiffImage img;
    ASSERT_EQ(TryLoad(img, good), TOutcome::Loaded);
    std::string bad = good;
    bad[0] = 'X';
    EXPECT_EQ(TryLoad(img, bad), TOutcome::Abort);
    EXPECT_EQ(TryLoad(img, good.substr(0, 6)), TOutcome::Abort);
    EXPECT_EQ(TryLoad(img, BuildTiff(false, BasicTags(0, 1, 1, 8, 1, 1), Bytes({1}))),
              TOutcome::Abort);
    auto unequal = BasicTags(1, 1, 3, 8, 2, 3);
    unequal[2].Values = {8, 8, 16};
    EXPECT_EQ(TryLoad(img, BuildTiff(false, unequal, Bytes({1, 2, 3}))), TOutcome::Abort);
    // Uncompressed data that ends inside a row.
    EXPECT_EQ(TryLoad(img, BuildTiff(false, BasicTags(4, 4, 1, 8, 1, 2), Bytes({1, 2}))),
              TOutcome::Abort);
    // Unknown coding.
    auto jpeg = BasicTags(1, 1, 1, 8, 1, 1);
    jpeg[3].Values = {7};
    EXPECT_EQ(TryLoad(img, BuildTiff(false, jpeg, Bytes({1}))), TOutcome::Abort);
    // Huge sizes, and huge tiles, before any allocation.
    const int64_t old = platform::SetMaxPictureBytes(int64_t(1) << 20);
    EXPECT_EQ(TryLoad(img, BuildTiff(false, BasicTags(30000, 30000, 3, 8, 2, 3), Bytes({1, 2, 3}))),
              TOutcome::TooLarge);
    EXPECT_EQ(
        TryLoad(img, BuildTiff(false, BasicTags(0xFFFFFFF0u, 1, 3, 8, 2, 3), Bytes({1, 2, 3}))),
        TOutcome::TooLarge);
    std::vector<TTag> tiles = {{256, 4, {4}},          {257, 4, {4}},  {258, 3, {8}}, {262, 3, {1}},
                               {322, 4, {0x7FFFFFF0}}, {323, 4, {16}}, {324, 4, {0}}};
    EXPECT_EQ(TryLoad(img, BuildTiff(false, tiles, Bytes({1}))), TOutcome::TooLarge);
    // Rows of many wide samples that nothing is drawn from (128 KB a row, 100 rows).
    EXPECT_EQ(TryLoad(img, BuildTiff(false, BasicTags(1, 100, 1024, 1024, 1, 1), Bytes({1}))),
              TOutcome::TooLarge);
    platform::SetMaxPictureBytes(old);
}

// ---- Writing ----------------------------------------------------------------------------------

// A written picture reads back with the same pixels; the bitmap it came from keeps its pixel
// format; the directory lists its tags in ascending order.
TEST(TiffImage, WriteReadRoundTrip) {
    TTiffImage src;
    src.SetSize(37, 23);
    std::mt19937 rng(3);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            src.SetPixel(x, y, TColor(x < 20 ? rng() & 0xFFFFFF : 0x336699 + y));
    TMemoryStream out;
    src.SaveToStream(out);
    const std::string bytes(out.Bytes().begin(), out.Bytes().end());
    const TTiffImage back = Load(bytes);
    ASSERT_EQ(back.Width(), 37);
    ASSERT_EQ(back.Height(), 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(back.GetPixel(x, y), src.GetPixel(x, y)) << x << "," << y;
    // The directory.
    ASSERT_EQ(bytes.substr(0, 2), "II");
    const uint32_t dir = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16;
    EXPECT_EQ(dir % 2, 0u);
    const int n = uint8_t(bytes[dir]) | uint8_t(bytes[dir + 1]) << 8;
    EXPECT_EQ(n, 15);
    int last = 0;
    for (int i = 0; i < n; ++i) {
        const int tag = uint8_t(bytes[dir + 2 + 12 * i]) | uint8_t(bytes[dir + 3 + 12 * i]) << 8;
        EXPECT_GT(tag, last);
        last = tag;
    }

    // A palette bitmap is written as 24-bit colour and keeps its own format.
    TTiffImage bw;
    bw.SetPixelFormat(TPixelFormat::pf1bit);
    bw.SetSize(9, 2);
    bw.SetPixel(3, 1, clWhite);
    TMemoryStream out2;
    bw.SaveToStream(out2);
    EXPECT_EQ(bw.PixelFormat(), TPixelFormat::pf1bit);
    const TTiffImage bwBack = Load(std::string(out2.Bytes().begin(), out2.Bytes().end()));
    EXPECT_EQ(bwBack.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(bwBack.GetPixel(3, 1), clWhite);
    EXPECT_EQ(bwBack.GetPixel(4, 1), clBlack);
}

TEST(TiffImage, RegisteredForTifAndTiff) {
    RegisterTiffFormat();
    for (const char* ext : {"tif", ".TIFF"}) {
        const platform::TGraphicFactory f = platform::TPicture::FindFileFormat(ext);
        ASSERT_NE(f, nullptr) << ext;
        EXPECT_NE(dynamic_cast<TTiffImage*>(f().get()), nullptr) << ext;
    }
    UnregisterTiffFormat();
    EXPECT_EQ(platform::TPicture::FindFileFormat("tif"), nullptr);
}

} // namespace tifftest
} // namespace mv
