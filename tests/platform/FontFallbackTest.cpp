// Characters a font's face lacks are measured and drawn with another installed face that has
// them, on images and in PDF documents alike, instead of the face's missing-glyph box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestSupport.h"

using namespace mv;
using namespace mv::platform;

namespace font_fallback_test {

struct TCase {
    const char* What;
    const char* Face;
    int32_t Charset;
    char16_t Ch;
};

// Characters the faces lack, in the ways documents bring them.
const TCase Cases[] = {
    {"CJK in a Latin face", "Times New Roman", ANSI_CHARSET, 0x65E5},
    {"a Unicode bullet in the symbol face", "Symbol", SYMBOL_CHARSET, 0x2022},
    {"Arabic in a face without Arabic", "Courier New", ANSI_CHARSET, 0x0627},
};
// A character no face has (unassigned): its picture is the missing-glyph box.
constexpr char16_t NoGlyph = 0x0378;
constexpr int32_t Cell = 60, Size = 40;

TLogFont Request(const char* Face, int32_t Charset) {
    TLogFont lf;
    lf.FaceName = Face;
    lf.Height = -Size;
    lf.Charset = Charset;
    return lf;
}

test::TGreyImage FromImage(TDeviceContext& DC) {
    DC.Flush();
    test::TGreyImage G{DC.Width(), DC.Height(), {}};
    for (int32_t Y = 0; Y < DC.Height(); ++Y) {
        const auto* Row = reinterpret_cast<const uint32_t*>(DC.Pixels() + size_t(Y) * DC.Stride());
        for (int32_t X = 0; X < DC.Width(); ++X)
            G.Pixels.push_back(
                uint8_t(((Row[X] >> 16 & 0xFF) + (Row[X] >> 8 & 0xFF) + (Row[X] & 0xFF)) / 3));
    }
    return G;
}

// The dark pixels of a cell, as a pattern relative to the cell's corner.
std::vector<bool> Ink(const test::TGreyImage& G, int32_t Left) {
    std::vector<bool> Out;
    for (int32_t Y = 0; Y < Cell; ++Y)
        for (int32_t X = Left; X < Left + Cell; ++X)
            Out.push_back(X < G.Width && Y < G.Height && G.At(X, Y) < 128);
    return Out;
}

int Count(const std::vector<bool>& Ink) {
    return int(std::count(Ink.begin(), Ink.end(), true));
}

// The character in the first cell and the missing-glyph box in the second, both in the font.
void Draw(TDeviceContext& DC, const TGdiFont& Font, char16_t Ch) {
    DC.SelectFont(&Font);
    DC.SetBkMode(TRANSPARENT);
    DC.TextOut(10, 5, std::u16string(1, Ch));
    DC.TextOut(Cell + 10, 5, std::u16string(1, NoGlyph));
}

void ExpectDrawn(const test::TGreyImage& G, const TCase& C, const char* Surface) {
    const std::vector<bool> Drawn = Ink(G, 0), Box = Ink(G, Cell);
    EXPECT_GT(Count(Drawn), 20) << C.What << " on " << Surface << ": blank";
    EXPECT_NE(Drawn, Box) << C.What << " on " << Surface << ": the missing-glyph box";
}

TEST(FontFallback, LackingCharactersAreMeasuredAndDrawnWithAFaceThatHasThem) {
    for (const TCase& C : Cases) {
        if (FacesCoveringChar(C.Ch).empty()) {
            std::cout << "[ SKIPPED  ] " << C.What << ": no installed face has U+" << std::hex
                      << int(C.Ch) << std::dec << " (scripts/setup.sh installs one)\n";
            continue;
        }
        TGdiFont Font(Request(C.Face, C.Charset));
        ASSERT_FALSE(Font.HasGlyph(C.Ch)) << C.What << ": the face has the character itself";
        // Measured as the face that draws it: more than a sliver, no more than two ems.
        const int32_t W = Font.WideCharWidth(C.Ch);
        EXPECT_GT(W, Size / 5) << C.What;
        EXPECT_LE(W, 2 * Size) << C.What;

        TDeviceContext Image(2 * Cell, Cell);
        Draw(Image, Font, C.Ch);
        ExpectDrawn(FromImage(Image), C, "an image");

        test::TempDir Dir;
        {
            auto Pdf = TDeviceContext::CreatePdf(Dir / "f.pdf", 2 * Cell, Cell);
            Draw(*Pdf, Font, C.Ch);
            ASSERT_TRUE(Pdf->EndDocument());
        }
        if (!test::HavePdfToPpm()) {
            std::cout << "[ SKIPPED  ] " << C.What << " in PDF: pdftoppm is not installed\n";
            continue;
        }
        ExpectDrawn(test::RasterizePdfPage(Dir / "f.pdf", 1, 72), C, "a PDF page");
    }
}

// Bytes of a script's code page in a face without that script (the face that stands in for
// a font that is not installed): each is drawn and measured as a face of its script draws
// it, not as the missing-glyph box, and never as a Western letter of the same byte.
TEST(FontFallback, BytesOfAScriptTheFaceLacksAreDrawnByAFaceThatHasIt) {
    constexpr uint8_t Alef = 0xC7; // U+0627 in code page 1256
    if (FacesCoveringChar(0x0627).empty()) GTEST_SKIP() << "no installed face has Arabic";
    TGdiFont Font(Request("Courier New", ARABIC_CHARSET));
    ASSERT_FALSE(Font.HasGlyph(0x0627)) << "the face has the character itself";
    EXPECT_EQ(Font.CodePage(), 1256u);
    int32_t W = 0;
    ASSERT_TRUE(Font.GetCharWidths(Alef, Alef, &W));
    EXPECT_GT(W, Size / 10);
    EXPECT_LE(W, 2 * Size);
    const TCase C{"an Arabic byte in a face without Arabic", "Courier New", ARABIC_CHARSET, 0x0627};
    const auto DrawBytes = [&](TDeviceContext& DC) {
        DC.SelectFont(&Font);
        DC.SetBkMode(TRANSPARENT);
        DC.TextOutA(10, 5, std::string(1, char(Alef)));
        DC.TextOut(Cell + 10, 5, std::u16string(1, NoGlyph));
    };
    TDeviceContext Image(2 * Cell, Cell);
    DrawBytes(Image);
    ExpectDrawn(FromImage(Image), C, "an image");
    test::TempDir Dir;
    {
        auto Pdf = TDeviceContext::CreatePdf(Dir / "b.pdf", 2 * Cell, Cell);
        DrawBytes(*Pdf);
        ASSERT_TRUE(Pdf->EndDocument());
    }
    if (test::HavePdfToPpm())
        ExpectDrawn(test::RasterizePdfPage(Dir / "b.pdf", 1, 72), C, "a PDF page");
}

// A symbol font that is not installed (its text face stands in): each code shows the symbol it
// stands for, whether the document brings it as a byte, as its own code or as the private-use
// code F0xx, never the Latin letter of the same code ("l" for a round bullet, "§" for a square
// one, "Ø" for an arrowhead).
TEST(FontFallback, ASymbolFontThatIsNotInstalledShowsItsSymbols) {
    TGdiFont Font(Request("Wingdings", SYMBOL_CHARSET));
    if (Font.IsSymbol()) GTEST_SKIP() << "a face named Wingdings is installed";
    const struct {
        uint8_t Code;
        char32_t Symbol;
    } Codes[] = {{0x6C, 0x25CF}, {0xA7, 0x25AA}, {0xD8, 0x27A2}, {0xFC, 0x2713}, {0x76, 0x2756},
                 {0x81, 0x2460}};
    const auto Picture = [&](const auto& DrawIt) {
        TDeviceContext DC(Cell, Cell);
        DC.SelectFont(&Font);
        DC.SetBkMode(TRANSPARENT);
        DrawIt(DC);
        return Ink(FromImage(DC), 0);
    };
    for (const auto& C : Codes) {
        if (FacesCoveringChar(C.Symbol).empty()) {
            std::cout << "[ SKIPPED  ] no installed face has U+" << std::hex << int(C.Symbol)
                      << std::dec << "\n";
            continue;
        }
        const std::u16string Symbol(1, char16_t(C.Symbol));
        const auto Want = Picture([&](TDeviceContext& DC) { DC.TextOut(10, 5, Symbol); });
        ASSERT_GT(Count(Want), 8) << std::hex << int(C.Code);
        const auto Letter = Picture([&](TDeviceContext& DC) {
            TGdiFont Text(Request("DejaVu Sans", ANSI_CHARSET));
            DC.SelectFont(&Text);
            DC.TextOut(10, 5, std::u16string(1, char16_t(C.Code)));
        });
        EXPECT_NE(Want, Letter) << std::hex << int(C.Code);
        EXPECT_EQ(Picture([&](TDeviceContext& DC) {
                      DC.TextOut(10, 5, std::u16string(1, char16_t(0xF000 + C.Code)));
                  }),
                  Want)
            << "private-use code of " << std::hex << int(C.Code);
        EXPECT_EQ(Picture([&](TDeviceContext& DC) {
                      DC.TextOut(10, 5, std::u16string(1, char16_t(C.Code)));
                  }),
                  Want)
            << "own code " << std::hex << int(C.Code);
        EXPECT_EQ(Picture([&](TDeviceContext& DC) {
                      DC.TextOutA(10, 5, std::string(1, char(C.Code)));
                  }),
                  Want)
            << "byte " << std::hex << int(C.Code);
        int32_t W = 0;
        ASSERT_TRUE(Font.GetCharWidths(C.Code, C.Code, &W));
        EXPECT_EQ(W, Font.WideCharWidth(char32_t(0xF000 + C.Code))) << std::hex << int(C.Code);
    }
}

} // namespace font_fallback_test
