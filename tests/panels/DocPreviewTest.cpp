#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "files/LoadState.h"
#include "foundation/Colors.h"
#include "document/DocObjects.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "panels/DocPreview.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// A document of Pages pages (a page break between them), each with a line of large text.
std::string PagedRtf(int Pages) {
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838"
                      "\\margl1440\\margr1440\\margt1440\\margb1440\\pard\\f0\\fs72 ";
    for (int P = 0; P < Pages; ++P)
        Rtf += std::string("Page text") + (P + 1 < Pages ? "\\page " : "\\par}");
    return Rtf;
}

fs::path WriteFile(const test::TempDir& Dir, const std::string& Name, const std::string& Bytes) {
    const fs::path Path = Dir.path() / Name;
    std::ofstream(Path, std::ios::binary) << Bytes;
    return Path;
}

// Whether any pixel of the rectangle differs from Color.
bool Marked(platform::TDeviceContext& DC, int X0, int Y0, int X1, int Y1, TColor Color) {
    for (int Y = Y0; Y < Y1; Y += 2)
        for (int X = X0; X < X1; X += 2)
            if (DC.GetPixel(X, Y) != Color) return true;
    return false;
}

class DocPreviewTest : public ::testing::Test {
protected:
    TWindowlessRoot Root;
    test::TempDir Dir;
};

// The image is the screen's size when the page fits, the page and 20 pixels in a direction
// where it does not; the page stands at the top left, the rest is the page background.
TEST_F(DocPreviewTest, ImageSizeFollowsScreenAndPage) {
    const fs::path File = WriteFile(Dir, "a.rtf", PagedRtf(1));
    TDocPreviewer P;
    ASSERT_TRUE(P.LoadFile(File.string(), dfmtDetect));
    // A4 at 100 %: 794 × 1123 pixels.
    struct TCase {
        int32_t ScreenW, ScreenH, Width, Height;
    } const Cases[] = {
        {2000, 1500, 2000, 1500},
        {640, 480, 794 + 20, 1123 + 20},
        {1000, 400, 1000, 1123 + 20},
    };
    for (const TCase& C : Cases) {
        P.ScreenWidth = C.ScreenW;
        P.ScreenHeight = C.ScreenH;
        auto DC = P.Render();
        ASSERT_NE(DC, nullptr);
        EXPECT_EQ(DC->Width(), C.Width) << C.ScreenW;
        EXPECT_EQ(DC->Height(), C.Height) << C.ScreenW;
    }
    P.ScreenWidth = 2000;
    P.ScreenHeight = 1500;
    auto DC = P.Render();
    const TColor Background = ColorManager->GetCurrentPalette()[csPageBackground].Color;
    // The text line inside the top margin's end, nothing right of or below the page.
    EXPECT_TRUE(Marked(*DC, 96, 96, 794 - 96, 200, Background));
    EXPECT_FALSE(Marked(*DC, 800, 0, 2000, 1500, Background));
    EXPECT_FALSE(Marked(*DC, 0, 1130, 800, 1500, Background));
}

// Only what the first page needs is laid out, however long the document.
TEST_F(DocPreviewTest, OnlyTheFirstPageIsLaidOut) {
    const fs::path File = WriteFile(Dir, "long.rtf", PagedRtf(60));
    TDocPreviewer P;
    P.ScreenWidth = P.ScreenHeight = 100;
    ASSERT_TRUE(P.LoadFile(File.string(), dfmtRtf));
    ASSERT_NE(P.Render(), nullptr);
    EXPECT_LE(DocLayout(*P.Document()).PageCount(), 2);
}

// Pages one at a time: each of the page's own size, laid out as far as asked, none past the
// end. Readable: pages as wide as the area and 22 inches high, the text from their top left.
TEST_F(DocPreviewTest, PagesOneAtATimeAndReadablePages) {
    const fs::path File = WriteFile(Dir, "long.rtf", PagedRtf(5));
    TDocPreviewer P;
    ASSERT_TRUE(P.LoadFile(File.string(), dfmtRtf));
    auto Third = P.RenderPage(2);
    ASSERT_NE(Third, nullptr);
    EXPECT_EQ(Third->Width(), 794);
    EXPECT_EQ(Third->Height(), 1123);
    EXPECT_LE(DocLayout(*P.Document()).PageCount(), 4);
    EXPECT_EQ(P.RenderPage(5), nullptr);
    EXPECT_EQ(P.RenderPage(-1), nullptr);

    ASSERT_TRUE(P.LoadFile(File.string(), dfmtRtf));
    P.MakeReadable(306);
    auto Readable = P.RenderPage(0);
    ASSERT_NE(Readable, nullptr);
    EXPECT_EQ(Readable->Width(), 300);
    EXPECT_EQ(Readable->Height(), 31680 / 15);
    const TColor Background = ColorManager->GetCurrentPalette()[csPageBackground].Color;
    EXPECT_TRUE(Marked(*Readable, 0, 0, 150, 60, Background)) << "text at the top left";
    EXPECT_FALSE(Options.View.Draft_WrapToWnd);
}

// Readable: an object wider than the area less 20 pixels is scaled down to it, keeping its
// aspect when locked; a narrower one keeps its scale.
TEST_F(DocPreviewTest, ReadableScalesWideObjectsDown) {
    const fs::path File = WriteFile(Dir, "a.rtf", PagedRtf(1));
    TDocPreviewer P;
    ASSERT_TRUE(P.LoadFile(File.string(), dfmtRtf));
    TDoc& D = *P.Document();
    const struct {
        int32_t Width, ScaleX, ScaleY;
        uint8_t Lock;
        int32_t WantX, WantY;
    } Cases[] = {
        {9000, 100, 100, 1, 50, 50}, // 600 px into 300
        {9000, 50, 80, 1, 50, 80},   // shown 300 px: fits as it is
        {9000, 100, 60, 0, 50, 60},  // unlocked: the height stays
        {3000, 200, 200, 1, 150, 150},
    };
    for (const auto& C : Cases) {
        auto O = std::make_unique<TDocPicture>(&D);
        O->Width = C.Width;
        O->ScaleX = C.ScaleX;
        O->ScaleY = C.ScaleY;
        O->LockAspect = C.Lock;
        D.Objects.push_back(std::move(O));
    }
    P.MakeReadable(320);
    for (size_t I = 0; I < std::size(Cases); ++I) {
        EXPECT_EQ(D.Objects[I]->ScaleX, Cases[I].WantX) << I;
        EXPECT_EQ(D.Objects[I]->ScaleY, Cases[I].WantY) << I;
    }
}

// The page is painted as printed: formatting marks do not show, whatever the view options
// say, unless the preview keeps the user's view of them (the clip previews); the options are
// left as they were.
TEST_F(DocPreviewTest, MarksDoNotShowAndOptionsStay) {
    const fs::path File = WriteFile(Dir, "a.rtf", PagedRtf(1));
    const bool Marks = Options.View.SpecSymbols;
    const auto Image = [&](bool WithMarks, bool Keep = false) {
        Options.View.SpecSymbols = WithMarks;
        TDocPreviewer P;
        P.KeepViewMarks = Keep;
        P.ScreenWidth = P.ScreenHeight = 100;
        EXPECT_TRUE(P.LoadFile(File.string(), dfmtDetect));
        auto DC = P.Render();
        EXPECT_EQ(Options.View.SpecSymbols, WithMarks);
        return DC;
    };
    auto Plain = Image(false), Marked = Image(true);
    auto KeptPlain = Image(false, true), KeptMarked = Image(true, true);
    Options.View.SpecSymbols = Marks;
    ASSERT_TRUE(Plain && Marked && KeptPlain && KeptMarked);
    int32_t Differ = 0;
    for (int Y = 0; Y < Plain->Height(); Y += 2)
        for (int X = 0; X < Plain->Width(); X += 2) {
            ASSERT_EQ(Plain->GetPixel(X, Y), Marked->GetPixel(X, Y)) << X << "," << Y;
            ASSERT_EQ(Plain->GetPixel(X, Y), KeptPlain->GetPixel(X, Y)) << X << "," << Y;
            Differ += Plain->GetPixel(X, Y) != KeptMarked->GetPixel(X, Y);
        }
    // The kept marks show: pilcrows and space dots.
    EXPECT_GT(Differ, 0);
}

// A file that does not read, or does not fit the format asked for, loads nothing and asks
// nothing; a load the preview interrupts keeps its read buffer.
TEST_F(DocPreviewTest, FailuresLoadNothingAndTheReadBufferIsKept) {
    const fs::path Text = WriteFile(Dir, "plain.txt", "just some words\r\n");
    const fs::path Rtf = WriteFile(Dir, "a.rtf", PagedRtf(1));
    uint8_t* Shared = GlobalReadBuffer();
    std::memset(Shared, 0x5A, InputBufferSize);
    TDocPreviewer P;
    EXPECT_FALSE(P.LoadFile((Dir.path() / "missing.rtf").string(), dfmtDetect));
    EXPECT_FALSE(P.Loaded());
    EXPECT_EQ(P.Render(), nullptr);
    EXPECT_FALSE(P.LoadFile(Text.string(), dfmtRtf));
    EXPECT_FALSE(P.Loaded());
    EXPECT_TRUE(P.LoadFile(Rtf.string(), dfmtDetect));
    EXPECT_TRUE(P.Loaded());
    for (int32_t I = 0; I < InputBufferSize; ++I)
        ASSERT_EQ(Shared[I], 0x5A) << I;
    // A second load replaces the first; a failed one leaves nothing loaded.
    EXPECT_FALSE(P.LoadFile(Text.string(), dfmtRtf));
    EXPECT_FALSE(P.Loaded());
}

} // namespace
} // namespace mv
