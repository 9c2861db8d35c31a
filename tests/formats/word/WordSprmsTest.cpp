// Property codes of both generations: sizes (fixed, variable and the special cases), the
// tables of known codes, the toggle rule and the walker over damaged lists.
#include "formats/word/WordSprms.h"

#include <gtest/gtest.h>

#include "tests/formats/word/WordTestBytes.h"

#include <vector>

namespace mv::word {
namespace {

using test::Bytes;

// Codes and operands as a walker sees them.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Walk(TBytes List, bool Word97,
                                                            bool* Truncated = nullptr) {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Out;
    TSprmWalker W(List, Word97);
    TSprm S;
    while (W.Next(S))
        Out.push_back({S.Code, std::vector<uint8_t>(S.Operand.begin(), S.Operand.end())});
    if (Truncated) *Truncated = W.Truncated();
    return Out;
}

TEST(WordSprms97, SizesFromTheCodeAndTheSpecialCases) {
    struct TCase {
        std::vector<uint8_t> Bytes;
        size_t Size;
    };
    const TCase Cases[] = {
        {Bytes({0x35, 0x08, 1}), 3},             // size code 0: one byte
        {Bytes({0x03, 0x24, 1}), 3},             // 1: one byte
        {Bytes({0x43, 0x4A, 24, 0}), 4},         // 2: two bytes
        {Bytes({0x12, 0x64, 1, 2, 3, 4}), 6},    // 3: four bytes
        {Bytes({0x11, 0x84, 1, 2}), 4},          // 4: two bytes
        {Bytes({0x13, 0xA4, 1, 2}), 4},          // 5: two bytes
        {Bytes({0x03, 0xF2, 1, 2, 3}), 5},       // 7: three bytes
        {Bytes({0x0D, 0xC6, 2, 9, 9}), 5},       // 6: length byte
        {Bytes({0x15, 0xC6, 0}), 3},             // variable of length 0
        {Bytes({0x08, 0xD6, 3, 0, 7, 7, 7}), 6}, // 0xD608: 3 + u16
        {Bytes({0x06, 0xD6, 1, 0}), 4},          // 0xD606
        // 0xC615 with 255: one deleted tab (4 bytes), two added (3 each): 4 + 6 + 3 + 2.
        {Bytes({0x15, 0xC6, 255, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1}), 15},
        {Bytes({0x34, 0x12, 9}), 3}, // unknown code: size still known
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Sprm97Size(C.Bytes), C.Size) << std::hex << U16At(C.Bytes, 0);
    // The table definition of a row of many cells runs past 255 bytes: its length is the whole
    // 16-bit word, not its low byte.
    std::vector<uint8_t> WideRow = Bytes({0x08, 0xD6, 0x2C, 0x01});
    WideRow.resize(3 + 0x12C, 0);
    EXPECT_EQ(Sprm97Size(WideRow), 3u + 0x12C);
    // Lists that end inside a code or its operand.
    for (const auto& Short : {Bytes({0x35}), Bytes({0x12, 0x64, 1, 2, 3}), Bytes({0x0D, 0xC6}),
                              Bytes({0x0D, 0xC6, 5, 1}), Bytes({0x08, 0xD6, 3}),
                              Bytes({0x15, 0xC6, 255, 2, 1, 1, 1, 1})})
        EXPECT_EQ(Sprm97Size(Short), 0u);
}

TEST(WordSprms6, SizesFromTheFormatsTable) {
    const std::pair<std::vector<int>, uint8_t> Groups[] = {
        {{5,  7,  8,  9,   13,  25,  44,  51,  65,  71,  75,  85,  86,  87,  88,  89, 90,
          91, 94, 98, 101, 104, 117, 118, 138, 142, 143, 147, 150, 151, 153, 158, 162},
         1},
        {{2,   16,  17,  19,  21,  22,  80,  93,  96,  97,  99, 107,
          144, 145, 156, 157, 161, 164, 165, 166, 167, 168, 169},
         2},
        {{136, 137}, 3},
        {{20}, 4},
        {{12, 15, 23, 68, 74, 120}, 255}};
    for (const auto& [Codes, Size] : Groups)
        for (int C : Codes)
            EXPECT_EQ(Sprm6OperandSize(uint8_t(C)), Size) << C;
    EXPECT_EQ(Sprm6Size(Bytes({85, 1})), 2u);
    EXPECT_EQ(Sprm6Size(Bytes({20, 1, 2, 3, 4})), 5u);
    EXPECT_EQ(Sprm6Size(Bytes({74, 3, 1, 2, 3})), 5u);
    EXPECT_EQ(Sprm6Size(Bytes({190, 2, 0, 9, 9})), 4u); // 2 + u16
    // Code 23 with the length byte 255 is sized like 0xC615, one byte shorter.
    EXPECT_EQ(Sprm6Size(Bytes({23, 255, 0, 1, 7, 7, 7})), 7u);
    EXPECT_EQ(Sprm6Size(Bytes({23, 255, 0})), 0u);
    EXPECT_EQ(Sprm6Size(Bytes({99, 1})), 0u);
    EXPECT_EQ(Sprm6Size({}), 0u);
    // An unassigned code has no operand.
    EXPECT_EQ(Sprm6Size(Bytes({0, 99})), 1u);
}

TEST(WordSprms, TablesAndToggles) {
    struct TCase {
        uint16_t Code97;
        uint8_t Code6;
        TSprmGroup Group;
        int Field;
        bool Toggle;
    };
    const TCase Cases[] = {
        {0x0835, 85, TSprmGroup::Character, 2, true},
        {0x0836, 86, TSprmGroup::Character, 3, true},
        {0x0837, 87, TSprmGroup::Character, 4, true},
        {0x083A, 90, TSprmGroup::Character, 9, true},
        {0x083B, 91, TSprmGroup::Character, 10, true},
        {0x0839, 89, TSprmGroup::Character, 11, true},
        {0x0838, 88, TSprmGroup::Character, 12, true},
        {0x4A4F, 93, TSprmGroup::Character, 0, false},
        {0x4845, 101, TSprmGroup::Character, 20, false},
        {0x6A09, 74, TSprmGroup::Character, 24, false},
        {0x2403, 5, TSprmGroup::Paragraph, 5, false},
        {0x6412, 20, TSprmGroup::Paragraph, 2, false},
        {0xC615, 23, TSprmGroup::Paragraph, 15, false},
        {0x4600, 2, TSprmGroup::Paragraph, 13, false},
        {0x301D, 162, TSprmGroup::Section, 0, false},
        {0xB01F, 164, TSprmGroup::Section, 1, false},
        {0x500B, 144, TSprmGroup::Section, 11, false},
        {0x3012, 151, TSprmGroup::Section, 26, false},
        {0xCE01, 120, TSprmGroup::Picture, -1, false},
    };
    for (const TCase& C : Cases) {
        const auto D97 = FindSprm97(C.Code97);
        const auto D6 = FindSprm6(C.Code6);
        ASSERT_TRUE(D97 && D6) << std::hex << C.Code97;
        EXPECT_EQ(D97->Group, C.Group);
        EXPECT_EQ(D6->Group, C.Group);
        EXPECT_EQ(D97->Field, C.Field);
        EXPECT_EQ(D6->Field, C.Field);
        EXPECT_EQ(IsToggleSprm(C.Code97, true), C.Toggle);
        EXPECT_EQ(IsToggleSprm(C.Code6, false), C.Toggle);
    }
    // Emboss and imprint toggle only in Word 97; double strike is a plain byte.
    EXPECT_TRUE(IsToggleSprm(0x0858, true));
    EXPECT_TRUE(IsToggleSprm(0x0854, true));
    EXPECT_FALSE(IsToggleSprm(0x2A53, true));
    EXPECT_FALSE(FindSprm97(0x1234));
    EXPECT_FALSE(FindSprm6(200));

    // 128: the style's value; 129: the opposite of the value held so far.
    EXPECT_TRUE(ResolveToggle(128, true, false));
    EXPECT_FALSE(ResolveToggle(128, false, true));
    EXPECT_FALSE(ResolveToggle(129, true, true)); // bold style, 129: not bold
    EXPECT_TRUE(ResolveToggle(129, true, false));
    EXPECT_TRUE(ResolveToggle(1, false, false));
    EXPECT_FALSE(ResolveToggle(0, true, true));

    // Piece PRMs name one-byte codes by their Word 6 number.
    EXPECT_EQ(Sprm97FromIsprm(85), 0x0835);
    EXPECT_EQ(Sprm97FromIsprm(5), 0x2403);
    EXPECT_EQ(Sprm97FromIsprm(98), 0x2A42);
    EXPECT_EQ(Sprm97FromIsprm(0), 0);
}

TEST(WordSprms, ColourIndexesAndUnderlineKinds) {
    // ico 0 and 17 give the automatic colour; 2 is blue and 9 dark blue as COLORREF.
    for (auto [Ico, Color] : {std::pair<uint32_t, uint32_t>{0, WordAutoColor},
                              {17, WordAutoColor},
                              {1, 0x000000},
                              {2, 0xFF0000},
                              {6, 0x0000FF},
                              {9, 0x800000},
                              {15, 0x808080},
                              {16, 0xC0C0C0},
                              {255, WordAutoColor}})
        EXPECT_EQ(WordColorFromIco(Ico), Color) << Ico;
    EXPECT_EQ(WordHighlightColor(0x27), 0x00FFFFu);     // bits 0-4: 7, yellow
    EXPECT_EQ(WordHighlightColor(0x11), WordAutoColor); // 17
    for (uint8_t Kept : {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55})
        EXPECT_EQ(WordUnderlineKind(Kept), Kept);
    for (uint8_t Other : {5, 8, 12, 56, 255})
        EXPECT_EQ(WordUnderlineKind(Other), 1) << int(Other);
}

TEST(WordSprmWalker, SkipsUnknownCodesBySizeAndStopsSafely) {
    // Bold, an unknown four-byte code, a long tab change, then font size.
    const auto List97 = Bytes({0x35, 0x08, 129, 0x00, 0x68, 1,    2,    3,    4,  0x15, 0xC6,
                               255,  0,    1,   0x10, 0x00, 0x00, 0x43, 0x4A, 24, 0});
    const auto Codes = Walk(List97, true);
    ASSERT_EQ(Codes.size(), 4u);
    EXPECT_EQ(Codes[0], (std::pair<uint16_t, std::vector<uint8_t>>{0x0835, Bytes({129})}));
    EXPECT_EQ(Codes[1].first, 0x6800);
    EXPECT_EQ(Codes[2].first, 0xC615);
    EXPECT_EQ(Codes[2].second, Bytes({0, 1, 0x10, 0, 0}));
    EXPECT_EQ(Codes[3], (std::pair<uint16_t, std::vector<uint8_t>>{0x4A43, Bytes({24, 0})}));

    // A single trailing byte ends a Word 97 list quietly; a code running past the end ends
    // it as truncated.
    bool Truncated = true;
    auto Trailing = List97;
    Trailing.push_back(0x35);
    EXPECT_EQ(Walk(Trailing, true, &Truncated).size(), 4u);
    EXPECT_FALSE(Truncated);
    EXPECT_EQ(Walk(TBytes(List97).first(List97.size() - 1), true, &Truncated).size(), 3u);
    EXPECT_TRUE(Truncated);
    EXPECT_TRUE(Walk({}, true, &Truncated).empty());
    EXPECT_FALSE(Truncated);

    // Word 6/95: raise by the signed byte 0xFA, a symbol with its length byte, size.
    const auto List6 = Bytes({101, 0xFA, 74, 3, 2, 0, 0x41, 99, 20, 0});
    const auto Codes6 = Walk(List6, false);
    ASSERT_EQ(Codes6.size(), 3u);
    EXPECT_EQ(int8_t(Codes6[0].second[0]), -6);
    EXPECT_EQ(Codes6[1].second, Bytes({2, 0, 0x41}));
    EXPECT_EQ(Codes6[2].second, Bytes({20, 0}));
    EXPECT_EQ(Walk(TBytes(List6).first(9), false, &Truncated).size(), 2u);
    EXPECT_TRUE(Truncated);
}

} // namespace
} // namespace mv::word
