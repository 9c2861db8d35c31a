// JPEG pictures: compression and decoding round trips, the form of the files written, the
// bytes kept for saving, and files that are cut, damaged or too large.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "formats/images/Jpeg.h"
#include "formats/images/Png.h"
#include "platform/gdi/Picture.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace jpegtest {

using platform::TBitmap;
using platform::TMemoryStream;
using platform::TPixelFormat;

// Smooth gradients around a flat block of colour: JPEG keeps both closely on average (the
// block's edges ring).
TBitmap TestPicture(int32_t W, int32_t H) {
    TBitmap b;
    b.SetPixelFormat(TPixelFormat::pf24bit);
    b.SetSize(W, H);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int32_t x = 0; x < W; ++x) {
            uint8_t r = uint8_t(x * 255 / W), g = uint8_t(y * 255 / H), bl = 128;
            if (x >= 16 && x < 48 && y >= 16 && y < 48) r = 230, g = 20, bl = 20;
            row[3 * x] = bl, row[3 * x + 1] = g, row[3 * x + 2] = r;
        }
    }
    return b;
}

std::vector<uint8_t> SaveJpeg(TJPEGImage& J) {
    TMemoryStream s;
    J.SaveToStream(s);
    return s.Bytes();
}

TJPEGImage LoadJpeg(const std::vector<uint8_t>& Bytes) {
    TMemoryStream s(Bytes);
    TJPEGImage j;
    j.LoadFromStream(s);
    return j;
}

double MeanDifference(const TBitmap& A, const TBitmap& B) {
    double sum = 0;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x) {
            const TColor a = A.GetPixel(x, y), b = B.GetPixel(x, y);
            sum += std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                   std::abs(GetBValue(a) - GetBValue(b));
        }
    return sum / (3.0 * A.Width() * A.Height());
}

// The frame header (SOF) of a file: its marker and the offset of its content.
size_t FindMarker(const std::vector<uint8_t>& F, uint8_t Marker) {
    for (size_t i = 2; i + 1 < F.size();) {
        if (F[i] != 0xFF) return 0;
        if (F[i + 1] == Marker) return i;
        i += 2 + ((F[i + 2] << 8) | F[i + 3]);
    }
    return 0;
}

// Files of kinds the picture class never writes, made with libjpeg itself: a flat picture of
// one colour (Comps values a pixel in Space), progressive or arithmetic-coded when asked.
std::vector<uint8_t> ForeignJpeg(int W, int H, J_COLOR_SPACE Space, std::vector<uint8_t> Pixel,
                                 bool Progressive, bool Arithmetic) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(W);
    c.image_height = JDIMENSION(H);
    c.input_components = int(Pixel.size());
    c.in_color_space = Space;
    jpeg_set_defaults(&c);
    if (Space == JCS_CMYK) jpeg_set_colorspace(&c, JCS_YCCK); // with the Adobe marker
    jpeg_set_quality(&c, 95, TRUE);
    if (Progressive) jpeg_simple_progression(&c);
    c.arith_code = Arithmetic;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < W; ++x)
        row.insert(row.end(), Pixel.begin(), Pixel.end());
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    return file;
}

// Grey pictures become 8-bit grey bitmaps; progressive and arithmetic-coded files decode;
// Adobe CMYK files (inks stored inverted) become their RGB colour.
TEST(Jpeg, ForeignKinds) {
    const TJPEGImage grey = LoadJpeg(ForeignJpeg(11, 7, JCS_GRAYSCALE, {77}, false, false));
    EXPECT_TRUE(grey.Grayscale());
    EXPECT_EQ(grey.Bitmap().PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(grey.Bitmap().GetPixel(10, 6), RGBColor(77, 77, 77));

    for (bool arith : {false, true}) {
        const TJPEGImage p = LoadJpeg(ForeignJpeg(19, 13, JCS_RGB, {200, 40, 90}, !arith, arith));
        ASSERT_EQ(p.Width(), 19);
        const TColor c = p.Bitmap().GetPixel(9, 6);
        EXPECT_NEAR(GetRValue(c), 200, 4) << arith;
        EXPECT_NEAR(GetGValue(c), 40, 4) << arith;
        EXPECT_NEAR(GetBValue(c), 90, 4) << arith;
    }

    const TJPEGImage cmyk = LoadJpeg(ForeignJpeg(8, 8, JCS_CMYK, {255, 0, 255, 255}, false, false));
    const TColor m = cmyk.Bitmap().GetPixel(4, 4);
    EXPECT_NEAR(GetRValue(m), 255, 6);
    EXPECT_NEAR(GetGValue(m), 0, 6);
    EXPECT_NEAR(GetBValue(m), 255, 6);
}

TEST(Jpeg, RoundTripWithinTolerance) {
    const TBitmap src = TestPicture(96, 64);
    TJPEGImage j;
    j.Assign(src);
    EXPECT_EQ(j.Width(), 96);
    EXPECT_EQ(j.Height(), 64);
    const std::vector<uint8_t> file = SaveJpeg(j);
    ASSERT_GT(file.size(), 100u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);

    const TJPEGImage back = LoadJpeg(file);
    ASSERT_EQ(back.Width(), 96);
    ASSERT_EQ(back.Height(), 64);
    EXPECT_FALSE(back.Grayscale());
    EXPECT_EQ(back.Bitmap().PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_LE(MeanDifference(src, back.Bitmap()), 3.0) << MeanDifference(src, back.Bitmap());
    // Inside the flat block the colour is kept closely.
    const TColor c = back.Bitmap().GetPixel(32, 32);
    EXPECT_NEAR(GetRValue(c), 230, 8);
    EXPECT_NEAR(GetGValue(c), 20, 8);
    EXPECT_NEAR(GetBValue(c), 20, 8);

    // A higher quality is closer, and larger.
    TJPEGImage fine;
    fine.SetCompressionQuality(95);
    fine.Assign(src);
    const std::vector<uint8_t> fineFile = SaveJpeg(fine);
    EXPECT_GT(fineFile.size(), file.size());
    EXPECT_LE(MeanDifference(src, LoadJpeg(fineFile).Bitmap()), MeanDifference(src, back.Bitmap()));
}

// Every file written is baseline (SOF0) with three components, luma sampled 2 x 2 and the
// chroma components 1 x 1.
TEST(Jpeg, WritesBaselineWithHalfResolutionChroma) {
    TJPEGImage j;
    j.Assign(TestPicture(40, 24));
    const std::vector<uint8_t> f = SaveJpeg(j);
    const size_t sof = FindMarker(f, 0xC0);
    ASSERT_NE(sof, 0u);
    EXPECT_EQ(f[sof + 4], 8);                      // precision
    EXPECT_EQ((f[sof + 5] << 8) | f[sof + 6], 24); // height
    EXPECT_EQ((f[sof + 7] << 8) | f[sof + 8], 40); // width
    ASSERT_EQ(f[sof + 9], 3);
    EXPECT_EQ(f[sof + 11], 0x22);
    EXPECT_EQ(f[sof + 14], 0x11);
    EXPECT_EQ(f[sof + 17], 0x11);
    EXPECT_EQ(FindMarker(f, 0xC2), 0u);
}

// A picture read from a file keeps its bytes: saving writes them back unchanged, before its
// bitmap is decoded and after.
TEST(Jpeg, KeepsItsBytes) {
    TJPEGImage j;
    j.Assign(TestPicture(33, 17));
    const std::vector<uint8_t> file = SaveJpeg(j);
    TJPEGImage back = LoadJpeg(file);
    EXPECT_EQ(back.Data(), file);
    EXPECT_EQ(back.Width(), 33);
    EXPECT_EQ(SaveJpeg(back), file);
    EXPECT_EQ(back.Bitmap().Width(), 33);
    EXPECT_TRUE(back.HasBitmap());

    // Assigned to a PNG image: the decoded pixels, as a PNG image still.
    TPNGImage png;
    png.Assign(back);
    EXPECT_EQ(png.Width(), 33);
    EXPECT_EQ(png.GetPixel(5, 5), back.Bitmap().GetPixel(5, 5));
    // A copy holds the same bytes.
    TJPEGImage copy;
    copy.Assign(back);
    EXPECT_EQ(copy.Data(), file);
    // Recompressing at another quality makes new bytes.
    copy.SetCompressionQuality(20);
    copy.Compress();
    EXPECT_NE(copy.Data(), file);
    EXPECT_THROW(copy.SetWidth(5), platform::EInvalidGraphic);
}

// Compressing a bitmap of another pixel format does not change that bitmap.
TEST(Jpeg, SavingKeepsTheSourcePixelFormat) {
    TBitmap pal = TestPicture(20, 20);
    pal.SetPixelFormat(TPixelFormat::pf8bit);
    const TBitmap before = pal;
    TJPEGImage j;
    j.Assign(pal);
    const std::vector<uint8_t> f = SaveJpeg(j);
    EXPECT_EQ(pal.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(pal.Palette(), before.Palette());
    EXPECT_LE(MeanDifference(pal, LoadJpeg(f).Bitmap()), 16.0)
        << MeanDifference(pal, LoadJpeg(f).Bitmap());
}

// Cut, damaged and oversized files raise EInvalidGraphic and leave an empty picture; libjpeg's
// errors never end the process.
TEST(Jpeg, BadFilesAreErrors) {
    TJPEGImage j;
    j.Assign(TestPicture(64, 64));
    const std::vector<uint8_t> file = SaveJpeg(j);

    for (size_t cut : {size_t(0), size_t(2), size_t(20), file.size() / 2, file.size() - 2}) {
        const std::vector<uint8_t> part(file.begin(), file.begin() + cut);
        TJPEGImage bad;
        EXPECT_THROW(bad = LoadJpeg(part), platform::EInvalidGraphic) << "cut at " << cut;
    }
    const std::vector<uint8_t> garbage(500, 0x5A);
    EXPECT_THROW(LoadJpeg(garbage), platform::EInvalidGraphic);

    // A frame header promising 30000 x 30000 pixels is refused before any pixel buffer.
    std::vector<uint8_t> huge = file;
    const size_t sof = FindMarker(huge, 0xC0);
    ASSERT_NE(sof, 0u);
    huge[sof + 5] = huge[sof + 7] = 30000 >> 8;
    huge[sof + 6] = huge[sof + 8] = 30000 & 255;
    try {
        LoadJpeg(huge);
        ADD_FAILURE() << "a 30000 x 30000 picture loaded";
    } catch (const platform::EInvalidGraphic&) {
    }

    // A picture that fails keeps nothing of what it held before.
    TJPEGImage held = LoadJpeg(file);
    TMemoryStream s(garbage);
    EXPECT_THROW(held.LoadFromStream(s), platform::EInvalidGraphic);
    EXPECT_TRUE(held.Empty());
    EXPECT_TRUE(held.Data().empty());
}

TEST(Jpeg, FilesThroughTheRegistry) {
    RegisterJpegFormat();
    TJPEGImage j;
    j.Assign(TestPicture(30, 20));
    const auto path = test::ScratchRoot() / "picture.jpeg";
    j.SaveToFile(path);
    platform::TPicture pic;
    pic.LoadFromFile(path);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(pic.Graphic()), nullptr);
    EXPECT_EQ(pic.Width(), 30);
    UnregisterJpegFormat();
}

} // namespace jpegtest
} // namespace mv
