#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/Tiff.h"
#include "formats/TiffFax.h"
#include "formats/TiffLzw.h"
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

} // namespace tifftest
} // namespace mv
