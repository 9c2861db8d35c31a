// The PDF documents print contexts write: what drawing calls put in a page's content, pictures
// written once however often they are shown, and failures to write reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/PdfDocument.h"
#include "platform/gdi/Region.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZlibInflate.h"

using namespace mv;
using namespace mv::platform;

namespace {

// The inflated content streams of the pages of a PDF file, in order (they start by flipping
// the page to top-down device units).
std::vector<std::string> PageStreams(const std::string& Pdf) {
    std::vector<std::string> out;
    for (std::string& text : test::InflatedPdfStreams(Pdf))
        if (text.rfind("1 0 0 -1 0 ", 0) == 0) out.push_back(std::move(text));
    return out;
}

// Logical units of a quarter point (as the print layout uses) and a 12-point serif font.
void QuarterPointText(TDeviceContext& Dc) {
    static const TGdiFont font([] {
        TLogFont lf;
        lf.FaceName = "Times New Roman";
        lf.Height = -48;
        return lf;
    }());
    Dc.SetWindowExt(4, 4);
    Dc.SetViewportExt(1, 1);
    Dc.SelectFont(&font);
}

size_t Count(const std::string& Text, const std::string& What) {
    size_t n = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(PdfDocument, NumbersHaveAtMostThreeDecimalsAndNoTrailingZeros) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},           {1, "1"},           {-12, "-12"},
        {0.5, "0.5"},       {2.12345, "2.123"}, {-0.0001, "0"},
        {841.89, "841.89"}, {0.10004, "0.1"},   {1e12, "1000000000"},
        {-7.9996, "-8"},
    };
    for (const auto& [value, text] : cases) {
        std::string out;
        AppendPdfNumber(out, value);
        EXPECT_EQ(out, text) << value;
    }
}

// What a few drawing calls write into the page: device units, the page flipped once, clips
// saved and restored in balance.
TEST(PdfDocument, DrawingCallsWriteTheirOperators) {
    struct TCase {
        const char* Name;
        std::function<void(TDeviceContext&)> Draw;
        std::vector<std::string> Expected; // in this order in the page's content
    };
    const TRegion left(TRect{0, 0, 50, 60});
    const TCase cases[] = {
        {"filled rectangle",
         [](TDeviceContext& dc) {
             dc.FillRect(TRect{10, 20, 110, 70}, RGBColor(255, 0, 0));
         },
         {"1 0 0 -1 0 842 cm\n", "1 0 0 rg\n10 20 100 50 re\nf\n"}},
        {"logical units mapped to points",
         [](TDeviceContext& dc) {
             dc.SetWindowExt(4, 4);
             dc.SetViewportExt(1, 1);
             dc.FillRect(TRect{40, 80, 42, 90}, clBlack);
         },
         {"0 0 0 rg\n10 20 1 3 re\nf\n"}},
        {"clipped region, then restored",
         [&](TDeviceContext& dc) {
             dc.SelectClipRgn(&left);
             dc.FillRect(TRect{0, 0, 100, 100}, RGBColor(0, 0, 255));
             dc.SelectClipRgn(nullptr);
             dc.FillRect(TRect{0, 0, 100, 100}, RGBColor(0, 255, 0));
         },
         {"q\n0 0 50 60 re\nW n\n", "0 0 1 rg\n0 0 100 100 re\nf\n", "Q\n",
          "0 1 0 rg\n0 0 100 100 re\nf\n"}},
        {"an empty clip draws nothing",
         [](TDeviceContext& dc) {
             const TRegion none;
             dc.SelectClipRgn(&none);
             dc.FillRect(TRect{0, 0, 100, 100}, clBlack);
         },
         {}},
        {"text clipped to a rectangle between device units",
         [](TDeviceContext& dc) {
             QuarterPointText(dc);
             const TRect r{401, 401, 603, 450};
             dc.ExtTextOut(401, 401, ETO_CLIPPED, &r, u"Clipped");
         },
         {"q\n100.25 100.25 50.5 12.25 re\nW n\n", "BT\n/F0 1 Tf\n12 0 0 -12 100.25 ",
          ")] TJ\nET\nQ\n"}},
        {"text within a region under a scaled mapping",
         [&](TDeviceContext& dc) {
             QuarterPointText(dc);
             dc.SelectClipRgn(&left);
             dc.SetBkMode(TRANSPARENT);
             dc.TextOut(40, 40, u"Inside");
         },
         {"q\n0 0 50 60 re\nW n\n", "BT\n", "12 0 0 -12 10 20.75 Tm\n", "ET\nQ\n"}},
        {"filled triangle without an outline: its path is closed",
         [](TDeviceContext& dc) {
             dc.SetPen(clBlack, 1, PS_NULL);
             dc.SetBrush(RGBColor(255, 0, 0));
             const TPoint points[] = {{10, 10}, {60, 10}, {10, 60}};
             dc.Polygon(points);
         },
         {"1 0 0 rg\n10 10 m\n60 10 l\n10 60 l\nh\nf\n"}},
        {"wide pen: a stroke with round ends",
         [](TDeviceContext& dc) {
             dc.SetPen(RGBColor(0, 128, 0), 4);
             dc.MoveTo(10, 10);
             dc.LineTo(90, 10);
         },
         {"0 0.502 0 RG\n", "4 w 1 J 1 j\n10.5 10.5 m\n90.5 10.5 l\nS\n"}},
    };
    for (const TCase& c : cases) {
        test::TempDir dir;
        const auto file = dir / "page.pdf";
        {
            auto dc = TDeviceContext::CreatePdf(file, 595, 842);
            c.Draw(*dc);
            ASSERT_TRUE(dc->EndDocument()) << c.Name;
        }
        const std::vector<std::string> pages = PageStreams(test::ReadFileBytes(file));
        ASSERT_EQ(pages.size(), 1u) << c.Name;
        const std::string& page = pages[0];
        size_t at = 0;
        for (const std::string& e : c.Expected) {
            const size_t found = page.find(e, at);
            ASSERT_NE(found, std::string::npos) << c.Name << ": " << e << " in\n" << page;
            at = found + e.size();
        }
        if (c.Expected.empty()) EXPECT_EQ(page.find("\nf\n"), std::string::npos) << page;
        EXPECT_EQ(Count(page, "q\n"), Count(page, "Q\n")) << c.Name << "\n" << page;
    }
}

// A picture shown on every page and again on one (a logo in a header) is written once; a
// picture with see-through pixels gets a soft mask.
TEST(PdfDocument, PicturesShownAgainAreWrittenOnce) {
    test::TempDir dir;
    const auto file = dir / "pictures.pdf";
    TDib logo(8, 4, 24);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            logo.SetPixel(x, y, RGBColor(uint8_t(x * 30), 0, uint8_t(y * 60)));
    TGdiBitmap glass(4, 4);
    {
        TDeviceContext paint(glass);
        paint.FillRect(TRect{0, 0, 4, 4}, clRed);
        paint.Flush();
        paint.Pixels()[3] = 0x40; // one translucent pixel
        paint.MarkDirty();
    }
    {
        auto dc = TDeviceContext::CreatePdf(file, 595, 842);
        dc->StretchDIBits(TRect{10, 10, 18, 14}, logo, TRect{0, 0, 8, 4});
        dc->StretchDIBits(TRect{100, 10, 108, 14}, logo, TRect{0, 0, 8, 4});
        dc->NewPage();
        dc->StretchDIBits(TRect{10, 10, 18, 14}, logo, TRect{0, 0, 8, 4});
        dc->BitBlt(50, 50, 4, 4, glass, 0, 0);
        ASSERT_TRUE(dc->EndDocument());
    }
    const std::string pdf = test::ReadFileBytes(file);
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 3u); // the logo, the glass and its mask
    EXPECT_EQ(Count(pdf, "/SMask"), 1u);
    const std::vector<std::string> pages = PageStreams(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Count(pages[0], " Do\n"), 2u);
    EXPECT_NE(pages[0].find("8 0 0 -4 10 14 cm\n/I0 Do\n"), std::string::npos) << pages[0];
    EXPECT_EQ(Count(pages[1], " Do\n"), 2u);
    EXPECT_NE(pages[1].find("/I0 Do"), std::string::npos) << pages[1];
}

// Pictures whose hashes match are told apart by their bytes: here every picture has the same
// hash. A picture differing in one colour, one differing only in how see-through a pixel is,
// and one see-through where the first is opaque are written each once; the same pixels in rows
// apart, and each picture shown again, are found again. So whether the pixels of the pictures
// shown are kept in memory, none of them (each match read back from the file) or only the last.
TEST(PdfDocument, PicturesWithTheSameHashAreToldApartByTheirBytes) {
    constexpr int32_t kWidth = 2, kHeight = 2;
    using TPicture = std::vector<uint32_t>; // premultiplied 0xAARRGGBB, rows of kWidth
    const TPicture plain{0xFFFF0000, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    TPicture recoloured = plain, halfSeen = plain, quarterSeen = plain;
    recoloured[3] = 0xFFA0B0C1;
    halfSeen[0] = 0x80800000;    // red at half alpha: the same colours as plain
    quarterSeen[0] = 0x40400000; // red at a quarter: the same colours again
    struct TShow {
        const TPicture* Picture;
        int32_t Stride; // bytes a row
        int32_t Index;  // the image the page shows
    } const shows[] = {{&plain, 8, 0},       {&recoloured, 8, 1}, {&halfSeen, 8, 2},
                       {&quarterSeen, 8, 3}, {&plain, 12, 0},     {&recoloured, 8, 1},
                       {&quarterSeen, 8, 3}, {&halfSeen, 8, 2}};
    const std::string recolouredRgb("\xFF\x00\x00\x40\x50\x60\x70\x80\x90\xA0\xB0\xC1", 12);
    // Bytes kept: none, room for one of these pictures, the program's own limit.
    for (const size_t kept : {size_t(0), size_t(100), TPdfDocument::kKeptPictureBytes}) {
        SCOPED_TRACE(kept);
        test::TempDir dir;
        const auto file = dir / "pictures.pdf";
        TPdfDocument pdf([](const uint8_t*, int32_t, int32_t, int32_t) { return uint64_t(7); },
                         kept);
        ASSERT_TRUE(pdf.Open(file, 595, 842));
        for (size_t i = 0; i < std::size(shows); ++i) {
            if (i == 4) pdf.NewPage();
            const TShow& s = shows[i];
            std::vector<uint32_t> pixels(size_t(s.Stride) / 4 * kHeight, 0xDEADBEEF);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    pixels[size_t(y * s.Stride / 4 + x)] = (*s.Picture)[size_t(y * kWidth + x)];
            pdf.DrawImage(reinterpret_cast<const uint8_t*>(pixels.data()), s.Stride, kWidth,
                          kHeight, 10, 10 + 20 * double(i), 20, 20);
        }
        ASSERT_TRUE(pdf.Finish());
        const std::string bytes = test::ReadFileBytes(file);
        EXPECT_EQ(Count(bytes, "/Subtype /Image"), 6u); // four pictures, two with masks
        EXPECT_EQ(Count(bytes, "/SMask"), 2u);
        const std::vector<std::string> pages = PageStreams(bytes);
        ASSERT_EQ(pages.size(), 2u);
        std::vector<std::string> shown;
        for (const std::string& page : pages)
            for (size_t at = page.find("/I"); at != std::string::npos; at = page.find("/I", at + 1))
                shown.push_back(page.substr(at, page.find(' ', at) - at));
        ASSERT_EQ(shown.size(), std::size(shows));
        for (size_t i = 0; i < std::size(shows); ++i)
            EXPECT_EQ(shown[i], "/I" + std::to_string(shows[i].Index)) << i;
        // The recoloured picture's colours are in the file, and the two masks' alphas.
        const std::vector<std::string> streams = test::InflatedPdfStreams(bytes);
        for (const std::string& want :
             {recolouredRgb, std::string("\x80\xFF\xFF\xFF"), std::string("\x40\xFF\xFF\xFF")})
            EXPECT_EQ(std::count(streams.begin(), streams.end(), want), 1) << want.size();
    }
}

// A document that cannot be created throws; one whose writes fail ends with false.
TEST(PdfDocument, FailuresToWriteAreReported) {
    test::TempDir dir;
    const auto gone = dir / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::remove(gone);
    EXPECT_THROW(TDeviceContext::CreatePdf(gone / "out.pdf", 595, 842), std::runtime_error);

    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full: write failure unchecked";
    auto dc = TDeviceContext::CreatePdf("/dev/full", 595, 842);
    for (int page = 0; page < 3; ++page) {
        dc->FillRect(TRect{0, 0, 100, 100}, clBlack);
        dc->NewPage();
    }
    EXPECT_FALSE(dc->EndDocument());
    EXPECT_FALSE(dc->EndDocument()); // asked again: the same answer
}

// The symbols of a symbol face (a bullet of the Symbol font, by its byte code and by its
// private-use character) give the characters the face's own map has for them to whoever
// reads the document's text, not private-use codes.
TEST(PdfDocument, SymbolsGiveTheirCharacters) {
    TLogFont lf;
    lf.FaceName = "Symbol";
    lf.Height = -24;
    lf.Charset = SYMBOL_CHARSET;
    const TGdiFont symbol(lf);
    if (!symbol.IsSymbol()) GTEST_SKIP() << "no symbol face stands for Symbol here";
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext is not installed";
    test::TempDir dir;
    const auto file = dir / "symbols.pdf";
    {
        auto dc = TDeviceContext::CreatePdf(file, 595, 842);
        dc->SelectFont(&symbol);
        dc->TextOutA(72, 72, "\xB7");
        dc->TextOut(72, 144, u"\xF0B7");
        ASSERT_TRUE(dc->EndDocument());
    }
    const auto text = dir / "symbols.txt";
    const std::string cmd = "pdftotext '" + file.string() + "' '" + text.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string got = test::ReadFileBytes(text);
    // The face's own map gives the glyph the bullet or the middle dot.
    EXPECT_EQ(Count(got, "\xE2\x80\xA2") + Count(got, "\xC2\xB7"), 2u) << got;
}
