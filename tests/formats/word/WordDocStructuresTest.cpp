// Style sheet, font table and list tables: the layouts of both generations, the rules the
// reader relies on (empty slots keep numbering, aliases after a comma) and damaged input.
#include "formats/word/WordDocStructures.h"

#include <gtest/gtest.h>

#include "tests/formats/word/WordTestBytes.h"

namespace mv::word {
namespace {

using test::Bytes;

TStd ParagraphStyle(std::u16string Name, uint16_t Sti, uint16_t BasedOn) {
    TStd S;
    S.Sti = Sti;
    S.BuiltInFlag = Sti < StiUser;
    S.BasedOn = BasedOn;
    S.Next = 0;
    S.StoredName = std::move(Name);
    S.ParCodes = Bytes({0x03, 0x24, 1});
    S.ChpCodes = Bytes({0x35, 0x08, 1});
    return S;
}

TEST(WordStsh, RoundTripKeepsEmptySlotsAndAliases) {
    TStsh Sh;
    Sh.Styles.push_back(ParagraphStyle(u"Normal", 0, IstdNil));
    Sh.Styles.push_back(TStd{.Empty = true});
    Sh.Styles.push_back(ParagraphStyle(u"Quote,Citation", StiUser, 0));
    TStd Chp;
    Chp.Kind = 2;
    Chp.GroupCount = 1;
    Chp.StoredName = u"Strong";
    Chp.ChpCodes = Bytes({0x35, 0x08, 1, 0x36, 0x08, 1}); // even length, then one odd below
    Sh.Styles.push_back(Chp);
    Chp.ChpCodes = Bytes({0x35, 0x08, 1});
    Sh.Styles.push_back(Chp);
    const auto B = EncodeStsh(Sh);
    // The writer's header: 20 bytes, cstd, base 10, names written, 105, 15, 3.
    EXPECT_EQ(U16At(B, 0), 20);
    EXPECT_EQ(U16At(B, 2), 5);
    EXPECT_EQ(U16At(B, 4), 10);
    EXPECT_EQ(U16At(B, 8), 105);
    EXPECT_EQ(B.size() % 2, 0u);
    TStsh Back;
    ASSERT_TRUE(DecodeStsh(B, true, Back));
    ASSERT_EQ(Back.Styles.size(), 5u);
    Sh.Styles[0].GroupCount = Sh.Styles[2].GroupCount = 2;
    EXPECT_EQ(Back.Styles, Sh.Styles);
    EXPECT_TRUE(Back.Styles[1].Empty);
    EXPECT_EQ(Back.Styles[2].Name(), u"Quote");
    EXPECT_EQ(Back.Styles[2].StoredName, u"Quote,Citation");
    EXPECT_EQ(Back.Styles[2].BasedOn, 0);
    // Bit 14 of the first word marks a built-in style.
    EXPECT_EQ(U16At(B, 22 + 2), 0x4000);

    // Cut anywhere inside the last entry, the sheet is damaged.
    for (size_t Cut : {B.size() - 1, B.size() - 8, size_t(21), size_t(1)})
        EXPECT_FALSE(DecodeStsh(TBytes(B).first(Cut), true, Back)) << Cut;
}

// Word 6/95: 8-bit names with a length byte, and the 8-byte base of the STSHI's size.
TEST(WordStsh, Word6Entry) {
    std::vector<uint8_t> B = Bytes({4, 0, 1, 0, 8, 0}); // cbStshi 4: cstd 1, base 8
    const auto Std = Bytes({0x00, 0x00, 0x21, 0x00, 0x02, 0x00, 0x00, 0x00, // sti 0, par, 2 groups
                            4,    'B',  'o',  'd',  'y',  0,                // name, zero
                            4,    0,    5,    0,    5,    1,                // istd 5, code 5 = 1
                            2,    0,    85,   1});                          // bold
    PutU16(B, uint16_t(Std.size()));
    B.insert(B.end(), Std.begin(), Std.end());
    TStsh Sh;
    ASSERT_TRUE(DecodeStsh(B, false, Sh));
    ASSERT_EQ(Sh.Styles.size(), 1u);
    EXPECT_EQ(Sh.Styles[0].Name(), u"Body");
    EXPECT_EQ(Sh.Styles[0].Kind, 1);
    EXPECT_EQ(Sh.Styles[0].BasedOn, 2);
    EXPECT_EQ(Sh.Styles[0].ParIstd, 5);
    EXPECT_EQ(Sh.Styles[0].ParCodes, Bytes({5, 1}));
    EXPECT_EQ(Sh.Styles[0].ChpCodes, Bytes({85, 1}));
    // A group length past the entry.
    B[B.size() - 4] = 9;
    EXPECT_FALSE(DecodeStsh(B, false, Sh));
}

TEST(WordFonts, Word97RoundTripAndLayout) {
    TFfn A;
    A.Charset = 0;
    A.Name = u"Times New Roman";
    TFfn B;
    B.Flags = 0x16;
    B.Weight = 400;
    B.Charset = 2;
    B.Name = u"Symbol";
    B.AltName = u"Sym";
    B.Panose[0] = 5;
    B.Signature[23] = 0x80;
    const auto Bytes97 = EncodeFontTable({A, B});
    EXPECT_EQ(U32At(Bytes97, 0), 2u);
    // An entry without alternate name: 2 x name length + 41.
    EXPECT_EQ(Bytes97[4], 2 * 15 + 41);
    std::vector<TFfn> Back;
    ASSERT_TRUE(DecodeFontTable(Bytes97, true, Back));
    EXPECT_EQ(Back, (std::vector<TFfn>{A, B}));
    // A count beyond the entries, and an entry running past the end.
    auto Bad = Bytes97;
    SetU32(&Bad[0], 3);
    EXPECT_FALSE(DecodeFontTable(Bad, true, Back));
    EXPECT_FALSE(DecodeFontTable(TBytes(Bytes97).first(Bytes97.size() - 1), true, Back));
    // An entry too short for its header.
    EXPECT_FALSE(
        DecodeFontTable(Bytes({1, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true, Back));
}

TEST(WordFonts, Word6Entries) {
    // Total size, then entries of a 6-byte header and an 8-bit name with its zero; the second
    // has an alternate name at character 6.
    std::vector<uint8_t> B = Bytes({0, 0, 11, 0x12, 0x90, 0x01, 0, 0, 'A', 'r', 'i', 'a', 'l', 0});
    const auto Second = Bytes({13, 0, 0, 0, 2, 6, 'W', 'i', 'n', 'g', 's', 0, 'W', 0});
    B.insert(B.end(), Second.begin(), Second.end());
    SetU16(&B[0], uint16_t(B.size()));
    std::vector<TFfn> Fonts;
    ASSERT_TRUE(DecodeFontTable(B, false, Fonts));
    ASSERT_EQ(Fonts.size(), 2u);
    EXPECT_EQ(Fonts[0].Name, u"Arial");
    EXPECT_EQ(Fonts[0].Weight, 400);
    EXPECT_EQ(Fonts[1].Name, u"Wings");
    EXPECT_EQ(Fonts[1].AltName, u"W");
    EXPECT_EQ(Fonts[1].Charset, 2);
    SetU16(&B[0], uint16_t(B.size() + 1));
    EXPECT_FALSE(DecodeFontTable(B, false, Fonts));
}

TLvl Level(uint32_t Start, std::u16string Text) {
    TLvl L;
    L.Start = Start;
    L.Nfc = 4;
    L.Flags = 0x04;
    L.Placeholders[0] = 1;
    L.Follow = 1;
    L.ParCodes = Bytes({0x0F, 0x84, 0xD0, 0x02});
    L.ChpCodes = Bytes({0x4F, 0x4A, 3, 0});
    L.Text = std::move(Text);
    return L;
}

TEST(WordLists, DefinitionsAndOverridesRoundTrip) {
    TLstf Simple;
    Simple.Lsid = 65536;
    Simple.Flags = 1;
    Simple.Levels = {Level(1, u"\u0000.")};
    TLstf Multi;
    Multi.Lsid = 65537;
    for (uint32_t I = 0; I < 9; ++I)
        Multi.Levels.push_back(Level(I + 1, std::u16string(1, char16_t(I)) + u")"));
    const auto LstBytes = EncodePlfLst({Simple, Multi});
    EXPECT_EQ(U16At(LstBytes, 0), 2);
    EXPECT_EQ(U16At(LstBytes, 2 + 8), 0x0FFF);
    std::vector<TLstf> Back;
    ASSERT_TRUE(DecodePlfLst(LstBytes, Back));
    EXPECT_EQ(Back, (std::vector<TLstf>{Simple, Multi}));
    EXPECT_EQ(Back[1].Levels[3].Text[0], 3);
    EXPECT_FALSE(DecodePlfLst(TBytes(LstBytes).first(LstBytes.size() - 1), Back));
    EXPECT_FALSE(DecodePlfLst(Bytes({3, 0, 1}), Back));

    TLfo Plain;
    Plain.Lsid = 65536;
    TLfo Override;
    Override.Lsid = 65537;
    Override.Levels.push_back({5, 0x10 | 2, std::nullopt});
    Override.Levels.push_back({1, 0x20 | 4, Level(7, u"\u0004")});
    const auto LfoBytes = EncodePlfLfo({Plain, Override});
    EXPECT_EQ(U32At(LfoBytes, 0), 2u);
    EXPECT_EQ(LfoBytes[4 + 16 + 12], 2);
    EXPECT_EQ(U32At(LfoBytes, 4 + 32), 0xFFFFFFFFu);
    std::vector<TLfo> LfoBack;
    ASSERT_TRUE(DecodePlfLfo(LfoBytes, LfoBack));
    EXPECT_EQ(LfoBack, (std::vector<TLfo>{Plain, Override}));
    EXPECT_EQ(LfoBack[1].Levels[1].Level4(), 4);
    // Override entries cut short, and a count of overrides past the bytes.
    EXPECT_FALSE(DecodePlfLfo(TBytes(LfoBytes).first(LfoBytes.size() - 3), LfoBack));
    EXPECT_FALSE(DecodePlfLfo(Bytes({0xFF, 0xFF, 0xFF, 0x0F, 0}), LfoBack));
}

TEST(WordSmallRecords, FieldsBookmarksAnchorsArtAndPictures) {
    TFld F;
    for (const auto& [Fld, Bytes2] : {std::pair{FieldBegin(88), Bytes({0x13, 88})},
                                      {FieldSeparator(), Bytes({0x94, 0xFF})},
                                      {FieldEnd(), Bytes({0x95, 0x80})}}) {
        EXPECT_EQ(EncodeFld(Fld), Bytes2);
        ASSERT_TRUE(DecodeFld(Bytes2, F));
        EXPECT_EQ(F, Fld);
    }
    EXPECT_EQ(F.Ch, 21);
    EXPECT_FALSE(DecodeFld(Bytes({0x13}), F));

    TBkf K;
    ASSERT_TRUE(DecodeBkf(EncodeBkf({7, 0}), K));
    EXPECT_EQ(K.EndIndex, 7);
    EXPECT_FALSE(DecodeBkf(Bytes({1, 2, 3}), K));

    const TFspa A{1025, -100, 200, 3000, 4000, 0x4000, 1};
    TFspa Back;
    const auto AB = EncodeFspa(A);
    ASSERT_EQ(AB.size(), FspaSize);
    ASSERT_TRUE(DecodeFspa(AB, Back));
    EXPECT_EQ(Back, A);
    EXPECT_FALSE(DecodeFspa(TBytes(AB).first(25), Back));

    // A shape container (version 15) holding one FSP of 8 bytes.
    std::vector<uint8_t> Art;
    EncodeArtHeader({15, 0, 0xF004, 16}, Art);
    EncodeArtHeader({2, 75, 0xF00A, 8}, Art);
    PutU32(Art, 0);
    PutU32(Art, 0x0A00);
    TArtHeader H;
    ASSERT_TRUE(DecodeArtHeader(Art, 0, H));
    EXPECT_TRUE(H.Container());
    ASSERT_TRUE(DecodeArtHeader(Art, 8, H));
    EXPECT_EQ(H, (TArtHeader{2, 75, 0xF00A, 8}));
    // Content announced past the bytes.
    EXPECT_FALSE(DecodeArtHeader(TBytes(Art).first(23), 8, H));
    EXPECT_FALSE(DecodeArtHeader(Art, 20, H));

    TPicf P;
    P.Size = 68 + 16;
    P.Width = 1440;
    P.Height = 720;
    P.ScaleX = P.ScaleY = 1000;
    auto PB = EncodePicf(P);
    PB.resize(P.Size, 0);
    TPicf PBack;
    ASSERT_TRUE(DecodePicf(PB, 0, PBack));
    EXPECT_EQ(PBack, P);
    EXPECT_FALSE(PBack.HasMetafile());
    EXPECT_FALSE(DecodePicf(TBytes(PB).first(80), 0, PBack)); // record size past the data
    SetU32(&PB[0], 10);
    EXPECT_FALSE(DecodePicf(PB, 0, PBack)); // smaller than its header
}

} // namespace
} // namespace mv::word
