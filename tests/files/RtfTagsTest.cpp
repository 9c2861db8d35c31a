#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "files/RtfTags.h"

namespace mv {
namespace {

TRtfToken Scan(std::string_view Text) {
    TRtfToken Token;
    ScanControlWord({reinterpret_cast<const uint8_t*>(Text.data()), Text.size()}, Token);
    return Token;
}

// Every word of the table is found at its own index; the sub-lists hold table words in
// ascending order.
TEST(RtfTagsTest, EveryWordFindsItsIndex) {
    for (int32_t I = 0; I < RtfWordCount; ++I)
        if (I != rwPrivate1) {
            EXPECT_EQ(TagIndex(RtfWords[size_t(I)]), I) << RtfWords[size_t(I)];
        }
    // "private1" ends in a digit, which a scanned name never holds: "\private1" is the
    // unknown word "private" with the parameter 1.
    EXPECT_EQ(TagIndex(Scan("private1 ")), -1);
    EXPECT_EQ(RtfWords[rwPar], "par");
    EXPECT_EQ(RtfWords[rwYr], "yr");
    EXPECT_EQ(RtfWords[rwDididovori], "dididovori");
    for (std::span<const int16_t> List : {RtfDestinationWords(), RtfListLevelWords()}) {
        EXPECT_TRUE(std::is_sorted(List.begin(), List.end()));
        for (int16_t W : List)
            EXPECT_TRUE(W >= 0 && W < RtfWordCount);
    }
    EXPECT_EQ(RtfDestinationWords().size(), 94u);
    EXPECT_EQ(RtfListLevelWords().size(), 71u);
    EXPECT_TRUE(IsRtfDestinationWord(rwFonttbl));
    EXPECT_TRUE(IsRtfDestinationWord(rwUd));
    EXPECT_FALSE(IsRtfDestinationWord(rwPar));
    EXPECT_FALSE(IsRtfDestinationWord(rwNone));
    EXPECT_TRUE(IsRtfListLevelWord(rwWidctlpar));
    EXPECT_FALSE(IsRtfListLevelWord(rwLevelnfc));
}

TEST(RtfTagsTest, UnknownNames) {
    for (std::string_view Name : {"", "x", "zz", "qqq", "pa", "para", "parx", "ulululdbwave",
                                  "dididovor", "dididovorix", "rtf", "ansi", "bin", "deff"})
        EXPECT_EQ(TagIndex(Name), -1) << Name;
    // A name longer than the token keeps is unknown, even when its start is a word.
    EXPECT_EQ(TagIndex(Scan(std::string("par") + std::string(40, 'a') + " ")), -1);
}

TEST(RtfTagsTest, ScanningAndParameters) {
    struct TCase {
        const char* Text;
        const char* Name;
        int32_t Length, ParamLength, Param, Toggle;
    };
    const TCase Cases[] = {
        {"PAR\\", "par", 3, 0, 0, 1},
        {"fi-360\\", "fi", 6, 4, -360, -360},
        {"fs24 x", "fs", 5, 2, 24, 24},
        {"fs x", "fs", 3, 0, 0, 1}, // the blank belongs to the token
        {"b0;", "b", 2, 1, 0, 0},
        {"ul0\\", "ul", 3, 1, 0, 0},
        {"li12-34 ", "li", 8, 5, -34, -34}, // only the digits after the last "-" count
        {"u-3913?", "u", 6, 5, -3913, -3913},
        {"fs4294967320 ", "fs", 13, 10, 24, 24}, // wraps in 32 bits
    };
    for (const TCase& C : Cases) {
        const TRtfToken T = Scan(C.Text);
        EXPECT_EQ(T.NameView(), C.Name) << C.Text;
        EXPECT_EQ(T.Length, C.Length) << C.Text;
        EXPECT_EQ(ControlWordParamLength(T), C.ParamLength) << C.Text;
        EXPECT_EQ(ControlWordParam(T), C.Param) << C.Text;
        EXPECT_EQ(ControlWordToggle(T), C.Toggle) << C.Text;
    }
    EXPECT_EQ(TagIndex(Scan("PAR ")), rwPar);
    EXPECT_EQ(TagIndex(RtfParToken()), rwPar);
    // A word that runs to the end of the text is incomplete.
    TRtfToken T;
    const std::string Cut = "fs24";
    EXPECT_FALSE(ScanControlWord({reinterpret_cast<const uint8_t*>(Cut.data()), Cut.size()}, T));
}

TEST(RtfTagsTest, HexRoutines) {
    const std::string Pairs = "0aFf7\r\n12";
    const uint8_t* Cursor = reinterpret_cast<const uint8_t*>(Pairs.data());
    uint8_t Out[8] = {};
    const uint8_t* End = Cursor + Pairs.size();
    // "7\r": the second character of a pair is taken unchecked (as 0); the line feed, first
    // of a pair, ends the data.
    EXPECT_EQ(HexToBin(Cursor, End, Out, 8), 3);
    EXPECT_EQ(Out[0], 0x0a);
    EXPECT_EQ(Out[1], 0xff);
    EXPECT_EQ(Out[2], 0x70);
    EXPECT_EQ(*Cursor, '\n');
    ++Cursor;
    EXPECT_EQ(HexToBin(Cursor, End, Out, 0), 0);
    EXPECT_EQ(HexToBin(Cursor, End, Out, 8), 1);
    EXPECT_EQ(Out[0], 0x12);

    const std::string Escapes = "\\'e9\\'e8x";
    const std::span<const uint8_t> Text(reinterpret_cast<const uint8_t*>(Escapes.data()),
                                        Escapes.size());
    EXPECT_EQ(DecodeHexEscapes(Text, Out, 8), 0);
    EXPECT_EQ(Out[0], 0xe9);
    EXPECT_EQ(Out[1], 0xe8);
    EXPECT_EQ(DecodeHexEscapes(Text, Out, 12), 4);

    const uint8_t Bytes[] = {0x00, 0xab, 0x5c};
    char Hex[6], Esc[12];
    BinToHex(Bytes, Hex, 3);
    EXPECT_EQ(std::string(Hex, 6), "00ab5c");
    EncodeHexEscapes(Bytes, Esc, 3);
    EXPECT_EQ(std::string(Esc, 12), "\\'00\\'ab\\'5c");

    const std::string Run = "ab c{\xe9\xff";
    const uint8_t* R = reinterpret_cast<const uint8_t*>(Run.data());
    EXPECT_EQ(WriterPlainRunLength(R, int32_t(Run.size())), 4);
    EXPECT_EQ(HighRunLength(R + 5, 2), 2);
    EXPECT_EQ(RtfWriterClass('\\'), 2);
    EXPECT_EQ(RtfWriterClass('\t'), 0);
}

} // namespace
} // namespace mv
