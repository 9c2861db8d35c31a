// The PCX, Photo CD and Targa pictures: every file of the corpus, the same picture stored in
// different ways, known pixel values, and files that are refused or cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/images/Pcd.h"
#include "formats/images/Pcx.h"
#include "formats/images/PictureFormats.h"
#include "formats/images/Targa.h"
#include "foundation/Exceptions.h"
#include "platform/gdi/Picture.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace rastertest {

using platform::TBitmap;
using platform::TMemoryStream;
using platform::TPixelFormat;

std::span<const uint8_t> AsBytes(const std::string& S) {
    return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

template <class TImage> TImage Load(const std::string& Bytes) {
    TMemoryStream s(AsBytes(Bytes));
    TImage img;
    img.LoadFromStream(s);
    return img;
}

enum class TOutcome { Loaded, Abort, ReadError, Invalid, Other };

template <class TImage> TOutcome TryLoad(const std::string& Bytes) {
    try {
        Load<TImage>(Bytes);
        return TOutcome::Loaded;
    } catch (const EAbort&) {
        return TOutcome::Abort;
    } catch (const platform::EReadError&) {
        return TOutcome::ReadError;
    } catch (const platform::EInvalidGraphic&) {
        return TOutcome::Invalid;
    } catch (...) {
        return TOutcome::Other;
    }
}

std::string CorpusFile(const std::string& Name) {
    const auto p = test::CorpusPath("images/other/" + Name);
    return p.empty() ? std::string() : test::ReadFileBytes(p);
}

void ExpectSamePixels(const TBitmap& A, const TBitmap& B, const std::string& What) {
    ASSERT_EQ(A.Width(), B.Width()) << What;
    ASSERT_EQ(A.Height(), B.Height()) << What;
    EXPECT_EQ(A.PixelFormat(), B.PixelFormat()) << What;
    int bad = 0;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y) && ++bad <= 3)
                ADD_FAILURE() << What << ": pixel " << x << "," << y << " differs";
}

// ---- The corpus ----

// Every PCX, Targa and Photo CD file loads, or is refused with the error its fault calls for.
TEST(RasterCorpus, EveryFileLoadsOrFailsCleanly) {
    MV_REQUIRE_CORPUS(Dir, "images/other");
    const std::map<std::string, TOutcome> Refused = {
        {"ossfuzz-4836216264589312.pcx", TOutcome::Abort}, // two planes
        {"p_8.tga", TOutcome::ReadError},                  // header only
        {"cross_scan_line_truncated.tga", TOutcome::ReadError},
    };
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        const std::string bytes = test::ReadFileBytes(e.path());
        TOutcome got;
        if (ext == ".pcx")
            got = TryLoad<TPCXImage>(bytes);
        else if (ext == ".tga")
            got = TryLoad<TTargaImage>(bytes);
        else if (ext == ".pcd")
            got = TryLoad<TPCDImage>(bytes);
        else
            continue;
        ++files;
        const auto it = Refused.find(name);
        EXPECT_EQ(got, it == Refused.end() ? TOutcome::Loaded : it->second) << name;
        // Any file cut anywhere in its header or pixels ends in an error or a picture, never
        // in a read past the data (the sanitizer build checks that).
        for (size_t cut :
             {size_t(0), size_t(1), size_t(17), size_t(127), bytes.size() / 2, bytes.size() - 1}) {
            if (cut >= bytes.size()) continue;
            const std::string part = bytes.substr(0, cut);
            const TOutcome o = ext == ".pcx"   ? TryLoad<TPCXImage>(part)
                               : ext == ".tga" ? TryLoad<TTargaImage>(part)
                                               : TryLoad<TPCDImage>(part);
            EXPECT_NE(o, TOutcome::Other) << name << " cut at " << cut;
        }
    }
    EXPECT_GE(files, 40);
}

// ---- Targa ----

// One picture stored bottom-up and top-down, raw and run-length coded, decodes to the same
// pixels in every form.
TEST(Targa, OnePictureInEveryOriginAndCoding) {
    MV_REQUIRE_CORPUS(Dir, "images/other");
    for (const std::string kind : {"l", "la", "p", "rgb", "rgba"}) {
        const std::string base = "tga_common_200x32_" + kind + "_";
        const TTargaImage ref = Load<TTargaImage>(CorpusFile(base + "bl_raw.tga"));
        EXPECT_EQ(ref.Width(), 200);
        EXPECT_EQ(ref.Height(), 32);
        for (const std::string form : {"bl_rle", "tl_raw", "tl_rle"})
            ExpectSamePixels(ref, Load<TTargaImage>(CorpusFile(base + form + ".tga")), base + form);
    }
    // The same bytes with the descriptor saying right to left, and right to left top-down:
    // the picture mirrored, and turned half round.
    const TTargaImage rle = Load<TTargaImage>(CorpusFile("rgb32rle.tga"));
    const TTargaImage br = Load<TTargaImage>(CorpusFile("rgb32rle_bottom_right.tga"));
    const TTargaImage tr = Load<TTargaImage>(CorpusFile("rgb32rle_top_right.tga"));
    ASSERT_EQ(br.Width(), rle.Width());
    ASSERT_EQ(tr.Height(), rle.Height());
    const int32_t W = rle.Width(), H = rle.Height();
    int bad = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            bad += br.GetPixel(x, y) != rle.GetPixel(W - 1 - x, y);
            bad += tr.GetPixel(x, y) != rle.GetPixel(W - 1 - x, H - 1 - y);
        }
    EXPECT_EQ(bad, 0);
    // The image ID is skipped; a second copy with a set origin reads the same.
    ExpectSamePixels(Load<TTargaImage>(CorpusFile("tga_common_200x32_p_bl_raw.tga")),
                     Load<TTargaImage>(CorpusFile("200x32_p_bl_raw_origin.tga")), "origin");
    EXPECT_EQ(Load<TTargaImage>(CorpusFile("tga_id_field.tga")).Width(), 100);
}

// Pixel values read from the files by hand: the first stored row is the bottom one, colour
// maps and grey ramps keep six bits a channel.
TEST(Targa, KnownPixels) {
    MV_REQUIRE_CORPUS(Dir, "images/other");
    const TTargaImage rgb = Load<TTargaImage>(CorpusFile("tga_common_200x32_rgb_bl_raw.tga"));
    EXPECT_EQ(rgb.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(rgb.GetPixel(0, 0), RGBColor(9, 41, 4));
    EXPECT_EQ(rgb.GetPixel(0, 31), RGBColor(8, 49, 3));
    EXPECT_EQ(rgb.GetPixel(100, 16), RGBColor(193, 71, 46));
    EXPECT_EQ(rgb.GetPixel(57, 3), RGBColor(236, 185, 48));
    // The 24-bit bitmap carries the colour cube as its palette.
    ASSERT_EQ(rgb.Palette().palPalEntry.size(), 256u);
    EXPECT_EQ(rgb.Palette().palPalEntry[32 * 7 + 4 * 2 + 3],
              (platform::TPaletteEntry{252, 92, 252, 0}));

    // Map entries (194, 70, 46) and (236, 183, 42) at six bits.
    const TTargaImage pal = Load<TTargaImage>(CorpusFile("tga_common_200x32_p_bl_raw.tga"));
    EXPECT_EQ(pal.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(pal.GetPixel(100, 16), RGBColor(192, 68, 44));
    EXPECT_EQ(pal.GetPixel(57, 3), RGBColor(236, 180, 40));

    // Grey 227 through the ramp: 227 x 63 div 255 = 56, widened to 224.
    const TTargaImage grey = Load<TTargaImage>(CorpusFile("tga_common_200x32_l_bl_raw.tga"));
    EXPECT_EQ(grey.GetPixel(100, 16), RGBColor(224, 224, 224));
    EXPECT_EQ(grey.Palette().palPalEntry[255].peRed, 252);

    // A raw packet of three values runs from the first row into the second: 0, 255 / 255, 0.
    const TTargaImage cross = Load<TTargaImage>(CorpusFile("cross_scan_line.tga"));
    EXPECT_EQ(cross.GetPixel(0, 1), RGBColor(0, 0, 0));
    EXPECT_EQ(cross.GetPixel(1, 1), RGBColor(252, 252, 252));
    EXPECT_EQ(cross.GetPixel(0, 0), RGBColor(252, 252, 252));
    EXPECT_EQ(cross.GetPixel(1, 0), RGBColor(0, 0, 0));
}

std::string TgaHeader(int Type, int W, int H, int Depth, int Descriptor, int MapLen = 0,
                      int EntryBits = 0) {
    std::string h(18, '\0');
    h[1] = char(MapLen ? 1 : 0);
    h[2] = char(Type);
    h[5] = char(MapLen & 255), h[6] = char(MapLen >> 8);
    h[7] = char(EntryBits);
    h[12] = char(W & 255), h[13] = char(W >> 8);
    h[14] = char(H & 255), h[15] = char(H >> 8);
    h[16] = char(Depth);
    h[17] = char(Descriptor);
    return h;
}

TEST(Targa, BuiltPictures) {
    // A run packet of 128 pixels (header 255) repeats one 16-bit pixel: x-R5-G5-B5 times 8.
    std::string run = TgaHeader(10, 128, 1, 16, 0x20) + "\xFF" + std::string("\x1F\x7C", 2);
    const TTargaImage r = Load<TTargaImage>(run);
    for (int x : {0, 64, 127})
        EXPECT_EQ(r.GetPixel(x, 0), RGBColor(248, 0, 248)) << x;

    // A 24-bit map entry of pure red becomes (252, 0, 0).
    std::string mapped = TgaHeader(1, 2, 1, 8, 0, 2, 24) + std::string("\0\0\xFF\0\xFF\0", 6) +
                         std::string("\0\1", 2);
    const TTargaImage m = Load<TTargaImage>(mapped);
    EXPECT_EQ(m.GetPixel(0, 0), RGBColor(252, 0, 0));
    EXPECT_EQ(m.GetPixel(1, 0), RGBColor(0, 252, 0));

    // Depth 1: a black-and-white bitmap from the packed rows; bottom-up by default.
    const TTargaImage bw =
        Load<TTargaImage>(TgaHeader(3, 10, 2, 1, 0) + std::string("\x80\x40\x01\x00", 4));
    EXPECT_EQ(bw.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(bw.GetPixel(0, 1), RGBColor(255, 255, 255));
    EXPECT_EQ(bw.GetPixel(1, 1), RGBColor(0, 0, 0));
    EXPECT_EQ(bw.GetPixel(9, 1), RGBColor(255, 255, 255));
    EXPECT_EQ(bw.GetPixel(7, 0), RGBColor(255, 255, 255));

    // Types and depths outside the accepted ones are refused before anything is read.
    EXPECT_EQ(TryLoad<TTargaImage>(TgaHeader(0, 1, 1, 24, 0) + "abc"), TOutcome::Abort);
    EXPECT_EQ(TryLoad<TTargaImage>(TgaHeader(32, 1, 1, 24, 0) + "abc"), TOutcome::Abort);
    EXPECT_EQ(TryLoad<TTargaImage>(TgaHeader(2, 1, 1, 15, 0) + "abc"), TOutcome::Abort);
    // Depth 4 passes the check; no rows are decoded for it.
    EXPECT_EQ(Load<TTargaImage>(TgaHeader(3, 3, 3, 4, 0)).GetPixel(1, 1), RGBColor(0, 0, 0));
}

// Sizes from the header are checked before the bitmap is made: a 65535 x 65535 picture is
// refused as too large, a raw one whose pixels the file cannot hold as cut short.
TEST(Targa, SizesAreCheckedBeforeAllocation) {
    EXPECT_EQ(TryLoad<TTargaImage>(TgaHeader(2, 65535, 65535, 24, 0) + "abc"), TOutcome::Invalid);
    EXPECT_EQ(TryLoad<TTargaImage>(TgaHeader(2, 4000, 4000, 24, 0) + "abc"), TOutcome::ReadError);
    EXPECT_EQ(TryLoad<TTargaImage>(TgaHeader(10, 4000, 4000, 24, 0) + "\xFF"
                                                                      "abc"),
              TOutcome::ReadError);
}

// ---- PCX ----

std::string PcxHeader(int Version, int Bits, int W, int H, int Planes, int BytesPerLine) {
    std::string h(128, '\0');
    h[0] = 10, h[1] = char(Version), h[2] = 1, h[3] = char(Bits);
    h[8] = char((W - 1) & 255), h[9] = char((W - 1) >> 8);
    h[10] = char((H - 1) & 255), h[11] = char((H - 1) >> 8);
    for (int i = 0; i < 16; ++i) // palette entry i = (16 i, 255 - 16 i, i)
        h[16 + 3 * i] = char(16 * i), h[17 + 3 * i] = char(255 - 16 * i), h[18 + 3 * i] = char(i);
    h[65] = char(Planes);
    h[66] = char(BytesPerLine & 255), h[67] = char(BytesPerLine >> 8);
    return h;
}

TEST(Pcx, CorpusPictures) {
    MV_REQUIRE_CORPUS(Dir, "images/other");
    // Four planes of one bit: planes 0 and 1 set give index 3, pure red in the header palette.
    const TPCXImage four = Load<TPCXImage>(CorpusFile("p_4_planes.pcx"));
    EXPECT_EQ(four.PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ(four.GetPixel(0, 0), RGBColor(255, 0, 0));
    // Monochrome: the first two header colours, black and white; both appear.
    const TPCXImage mono = Load<TPCXImage>(CorpusFile("pil184.pcx"));
    EXPECT_EQ(mono.Width(), 447);
    EXPECT_EQ(mono.Height(), 144);
    std::map<TColor, int> seen;
    for (int32_t y = 0; y < mono.Height(); ++y)
        for (int32_t x = 0; x < mono.Width(); ++x)
            ++seen[mono.GetPixel(x, y)];
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.count(RGBColor(0, 0, 0)) && seen.count(RGBColor(255, 255, 255)));
    // An odd number of bytes a line, 256 colours from the end of the file.
    const std::string odd = CorpusFile("odd_stride.pcx");
    const TPCXImage o = Load<TPCXImage>(odd);
    EXPECT_EQ(o.PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(o.Palette().palPalEntry.size(), 256u);
    const size_t pal = odd.size() - 768;
    EXPECT_EQ(o.Palette().palPalEntry[200].peGreen, uint8_t(odd[pal + 601]));
}

TEST(Pcx, BuiltPictures) {
    // 24 bits from three planes of eight: red from the first plane. Runs (0xC2 = two copies).
    const TPCXImage rgb = Load<TPCXImage>(PcxHeader(5, 8, 2, 1, 3, 2) + "\xC2\x10"
                                                                        "\x20\x21"
                                                                        "\xC2\xF0");
    EXPECT_EQ(rgb.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(rgb.GetPixel(0, 0), RGBColor(0x10, 0x20, 0xF0));
    EXPECT_EQ(rgb.GetPixel(1, 0), RGBColor(0x10, 0x21, 0xF0));

    // Monochrome: bits high first, the first two header colours.
    const TPCXImage mono = Load<TPCXImage>(PcxHeader(5, 1, 3, 1, 1, 2) + std::string("\xA0\0", 2));
    EXPECT_EQ(mono.PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ(mono.GetPixel(0, 0), RGBColor(16, 239, 1));
    EXPECT_EQ(mono.GetPixel(1, 0), RGBColor(0, 255, 0));
    EXPECT_EQ(mono.GetPixel(2, 0), RGBColor(16, 239, 1));

    // 16 colours in one plane of four bits, high nibble first.
    const TPCXImage nib = Load<TPCXImage>(PcxHeader(5, 4, 2, 1, 1, 2) + std::string("\x5A\0", 2));
    EXPECT_EQ(nib.GetPixel(0, 0), RGBColor(80, 175, 5));
    EXPECT_EQ(nib.GetPixel(1, 0), RGBColor(160, 95, 10));

    // 256 colours: the palette is the last 768 bytes of the file.
    std::string pal(768, '\0');
    pal[3 * 7] = char(11), pal[3 * 7 + 1] = char(22), pal[3 * 7 + 2] = char(33);
    const TPCXImage p8 =
        Load<TPCXImage>(PcxHeader(5, 8, 2, 1, 1, 2) + std::string("\x07\x00\x0C", 3) + pal);
    EXPECT_EQ(p8.GetPixel(0, 0), RGBColor(11, 22, 33));
    EXPECT_EQ(p8.GetPixel(1, 0), RGBColor(0, 0, 0));

    // Data that ends early leaves the rest of the picture at index 0; a run is cut at the end.
    const TPCXImage cut = Load<TPCXImage>(PcxHeader(5, 4, 4, 2, 1, 2) + "\xFF\x11");
    EXPECT_EQ(cut.GetPixel(3, 1), RGBColor(16, 239, 1));
    const TPCXImage shortData = Load<TPCXImage>(PcxHeader(5, 4, 4, 2, 1, 2) + "\x11");
    EXPECT_EQ(shortData.GetPixel(0, 0), RGBColor(16, 239, 1));
    EXPECT_EQ(shortData.GetPixel(3, 1), RGBColor(0, 255, 0));

    // Versions 3 and 4, a wrong manufacturer byte and two planes are refused; a header cut
    // short is a read error; a plane size past the limits is refused before allocation.
    EXPECT_EQ(TryLoad<TPCXImage>(PcxHeader(3, 8, 2, 1, 1, 2)), TOutcome::Abort);
    EXPECT_EQ(TryLoad<TPCXImage>(PcxHeader(4, 8, 2, 1, 1, 2)), TOutcome::Abort);
    EXPECT_EQ(TryLoad<TPCXImage>(PcxHeader(5, 8, 2, 1, 2, 2)), TOutcome::Abort);
    std::string wrong = PcxHeader(5, 8, 2, 1, 1, 2);
    wrong[0] = 11;
    EXPECT_EQ(TryLoad<TPCXImage>(wrong), TOutcome::Abort);
    EXPECT_EQ(TryLoad<TPCXImage>(PcxHeader(5, 8, 2, 1, 1, 2).substr(0, 100)), TOutcome::ReadError);
    EXPECT_EQ(TryLoad<TPCXImage>(PcxHeader(5, 8, 30000, 30000, 4, 8)), TOutcome::Invalid);
    EXPECT_EQ(TryLoad<TPCXImage>(PcxHeader(5, 8, 10, 30000, 4, 65535)), TOutcome::Invalid);
}

// ---- Photo CD ----

std::string PcdFile(bool Landscape, uint8_t Luma, uint8_t C1, uint8_t C2) {
    std::string f(0x30000, '\0');
    f[72] = char(Landscape ? 0x48 : 0x09);
    for (int k = 0; k < 256; ++k)
        f += std::string(768 * 2, char(Luma)) + std::string(384, char(C1)) +
             std::string(384, char(C2));
    return f;
}

TEST(Pcd, BasePicture) {
    // Grey with neutral chroma: round(1.407488 x luma) in every channel; 181 gives white.
    for (int luma : {0, 100, 180, 181}) {
        const TPCDImage img = Load<TPCDImage>(PcdFile(true, uint8_t(luma), 156, 137));
        EXPECT_EQ(img.Width(), 768);
        EXPECT_EQ(img.Height(), 512);
        const int v = std::min(255, int(std::nearbyint(1.407488 * luma)));
        EXPECT_EQ(img.GetPixel(767, 511), RGBColor(uint8_t(v), uint8_t(v), uint8_t(v))) << luma;
    }
    // Chroma off neutral: red = 1.407488 y + 1.3230336 (C2 - 137), clamped.
    const TPCDImage warm = Load<TPCDImage>(PcdFile(true, 50, 156, 187));
    EXPECT_EQ(GetRValue(warm.GetPixel(0, 0)), uint8_t(std::nearbyint(70.3744 + 66.15168)));
    EXPECT_EQ(GetGValue(warm.GetPixel(0, 0)), uint8_t(std::nearbyint(70.3744 - 33.696)));
    // A turned picture is 512 wide and 768 high.
    const TPCDImage turned = Load<TPCDImage>(PcdFile(false, 100, 156, 137));
    EXPECT_EQ(turned.Width(), 512);
    EXPECT_EQ(turned.Height(), 768);
    // A file that ends inside the base image: the missing rows stay black.
    std::string part = PcdFile(true, 100, 156, 137);
    part.resize(0x30000 + 2304 * 10);
    const TPCDImage p = Load<TPCDImage>(part);
    EXPECT_EQ(p.GetPixel(5, 19), RGBColor(141, 141, 141));
    EXPECT_EQ(p.GetPixel(5, 20), RGBColor(0, 0, 0));
    EXPECT_EQ(TryLoad<TPCDImage>(std::string(50, '\0')), TOutcome::ReadError);
}

TEST(Pcd, CorpusImagePack) {
    MV_REQUIRE_CORPUS(File, "images/other/hopper.pcd");
    const TPCDImage img = Load<TPCDImage>(test::ReadFileBytes(File));
    ASSERT_EQ(img.Width() * img.Height(), 768 * 512);
    // A photograph: neither black nor white on average, and many different colours.
    double sum = 0;
    std::map<TColor, int> colours;
    for (int32_t y = 0; y < img.Height(); y += 4)
        for (int32_t x = 0; x < img.Width(); x += 4) {
            const TColor c = img.GetPixel(x, y);
            sum += GetGValue(c);
            ++colours[c];
        }
    const double mean = sum / (img.Width() / 4 * (img.Height() / 4));
    EXPECT_GT(mean, 20);
    EXPECT_LT(mean, 235);
    EXPECT_GT(colours.size(), 1000u);
}

// ---- Registration ----

TEST(RasterFormats, RegisteredByExtension) {
    RegisterPictureFormats();
    for (const char* ext : {"pcx", "PCX", ".tga", "pcd", "jpg", "jpeg"})
        EXPECT_NE(platform::TPicture::FindFileFormat(ext), nullptr) << ext;
    EXPECT_NE(dynamic_cast<TPCXImage*>(platform::TPicture::FindFileFormat("pcx")().get()), nullptr);
    EXPECT_NE(dynamic_cast<TTargaImage*>(platform::TPicture::FindFileFormat("tga")().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TPCDImage*>(platform::TPicture::FindFileFormat("pcd")().get()), nullptr);
    UnregisterPictureFormats();
    EXPECT_EQ(platform::TPicture::FindFileFormat("tga"), nullptr);
}

} // namespace rastertest
} // namespace mv
