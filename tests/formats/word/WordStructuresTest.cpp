// The Word structure codecs: encode -> decode round trips, both generations' layouts, and
// damaged input that must give false rather than a read outside the bytes.
#include "formats/word/WordStructures.h"

#include <gtest/gtest.h>

#include "tests/formats/word/WordTestBytes.h"

#include <cmath>

namespace mv::word {
namespace {

using test::Bytes;

TEST(WordFib, WrittenFibRoundTripsAndHasTheFixedBytes) {
    TFib Fib = WriterFib();
    Fib.FcMac = 1536 + 40;
    Fib.CbMac = 4096;
    Fib.Ccp = {40, 5, 12, 0, 3, 0, 0};
    Fib.CpnBteChp = 1;
    Fib.CpnBtePap = 2;
    Fib.CpnBteLvc = 1;
    for (size_t T = 0; T < FibTableCount; ++T)
        Fib.Tables[T] = {uint32_t(1000 + 16 * T), uint32_t(8 + T)};
    const std::vector<uint8_t> B = EncodeFib(Fib);
    ASSERT_EQ(B.size(), 1536u);
    EXPECT_EQ(U16At(B, 0), 0xA5EC);
    EXPECT_EQ(U16At(B, 2), 193);
    EXPECT_EQ(U16At(B, 0x0A), 0x1200);
    EXPECT_EQ(U32At(B, 0x18), 1536u);
    EXPECT_EQ(B[0x3FA], 2);
    EXPECT_EQ(B[0x3FC], 0xD9);
    EXPECT_EQ(U16At(B, 0x5BA), 2);
    EXPECT_EQ(U16At(B, 0x5BC), 0x010C);
    // The table pairs stand at their Word 97 offsets.
    EXPECT_EQ(U32At(B, 0x1A2), Fib.Table(TFibTable::Clx).Fc);
    EXPECT_EQ(U32At(B, 0x4C), 40u);
    EXPECT_EQ(U32At(B, 0x54), 12u);
    EXPECT_EQ(U32At(B, 0x58), 0u); // the macro story's length stays 0
    EXPECT_EQ(U32At(B, 0x60), 3u);
    EXPECT_EQ(U32At(B, 0x2EE), Fib.Table(TFibTable::PlfLfo).Lcb);
    EXPECT_EQ(U32At(B, 0x376), Fib.Table(TFibTable::SttbListNames).Lcb);
    TFib Back;
    ASSERT_TRUE(DecodeFib(B, Back));
    EXPECT_EQ(Back, Fib);
    EXPECT_EQ(std::u16string(Back.TableStreamName()), u"1Table");
    EXPECT_EQ(Back.StoryStart(TStory::Endnotes), 57u);
    EXPECT_TRUE(IsWordFibHeader(B));
}

// A Word 6/95 FIB: its own offsets for story lengths and tables, no table stream.
TEST(WordFib, Word6OffsetsAndShortOrForeignHeaders) {
    std::vector<uint8_t> B(0x1EA, 0);
    SetU16(&B[0], 0xA5DC);
    SetU16(&B[2], 101);
    SetU16(&B[0x0A], 0x0004);
    SetU32(&B[0x18], 0x300);
    SetU32(&B[0x34], 77);     // ccpText
    SetU32(&B[0x3C], 9);      // ccpHdd
    SetU32(&B[0x40], 99);     // the macro story, not used
    SetU32(&B[0x44], 6);      // ccpAtn
    SetU32(&B[0x48], 4);      // ccpEdn
    SetU32(&B[0x160], 0x900); // fcClx
    SetU32(&B[0x164], 0x20);
    SetU32(&B[0x1DA], 0x940); // fcPlcfendTxt
    SetU32(&B[0x1DE], 0x0C);
    TFib Fib;
    ASSERT_TRUE(DecodeFib(B, Fib));
    EXPECT_FALSE(Fib.Word97());
    EXPECT_TRUE(Fib.Complex());
    EXPECT_EQ(Fib.FcMin, 0x300u);
    EXPECT_EQ(Fib.Ccp[0], 77u);
    EXPECT_EQ(Fib.Ccp[2], 9u);
    EXPECT_EQ(Fib.Ccp[3], 6u);
    EXPECT_EQ(Fib.Ccp[4], 4u);
    EXPECT_EQ(Fib.StoryStart(TStory::Endnotes), 77u + 9 + 6);
    EXPECT_EQ(Fib.Table(TFibTable::Clx), (TFibPair{0x900, 0x20}));
    EXPECT_EQ(Fib.Table(TFibTable::PlcfendTxt), (TFibPair{0x940, 0x0C}));
    EXPECT_FALSE(Fib.Table(TFibTable::PlfLst).Present());
    EXPECT_EQ(std::u16string(Fib.TableStreamName()), u"WordDocument");
    EXPECT_TRUE(IsWordFibHeader(B));

    // Pairs past the end of a short block read as absent; a block without the story
    // lengths does not decode.
    ASSERT_TRUE(DecodeFib(TBytes(B).first(0x164), Fib));
    EXPECT_FALSE(Fib.Table(TFibTable::Clx).Present());
    EXPECT_EQ(Fib.Table(TFibTable::Stshf), (TFibPair{0, 0}));
    EXPECT_FALSE(DecodeFib(TBytes(B).first(0x40), Fib));
    EXPECT_FALSE(DecodeFib({}, Fib));

    // Word 2 and other identifiers, or an nFib of 100 and less, are no Word FIB.
    SetU16(&B[0], 0xA5DB);
    EXPECT_FALSE(IsWordFibHeader(B));
    SetU16(&B[0], 0xA5EC);
    SetU16(&B[2], 100);
    EXPECT_FALSE(IsWordFibHeader(B));
}

TEST(WordFib, Word97PairsBeyondTheFibsOwnCountAreAbsent) {
    TFib Fib = WriterFib();
    Fib.Table(TFibTable::Dop) = {0x400, 500};     // pair 30
    Fib.Table(TFibTable::PlfLst) = {0x800, 0x40}; // pair 74
    std::vector<uint8_t> B = EncodeFib(Fib);
    SetU16(&B[0x98], 40);
    TFib Back;
    ASSERT_TRUE(DecodeFib(B, Back));
    EXPECT_TRUE(Back.Table(TFibTable::Dop).Present());
    EXPECT_FALSE(Back.Table(TFibTable::PlfLst).Present());
}

TEST(WordFib, TableBytesOfAbsentNegativeOrOutsideTablesAreEmpty) {
    const std::vector<uint8_t> S(100, 7);
    EXPECT_EQ(FibTableBytes(S, {10, 20}).size(), 20u);
    EXPECT_TRUE(FibTableBytes(S, {10, 0}).empty());
    EXPECT_TRUE(FibTableBytes(S, {10, 0x80000000u}).empty());
    EXPECT_TRUE(FibTableBytes(S, {90, 20}).empty());
    EXPECT_TRUE(FibTableBytes(S, {0xFFFFFFF0u, 0x20}).empty());
}

TEST(WordPlc, RoundTripAndDamage) {
    TPlc Plc;
    Plc.ElementSize = 2;
    Plc.Positions = {0, 10, 10, 30};
    Plc.Data = Bytes({1, 2, 3, 4, 5, 6});
    const auto B = EncodePlc(Plc);
    EXPECT_EQ(B.size(), 4 * 4 + 6u);
    TPlc Back;
    ASSERT_TRUE(DecodePlc(B, 2, Back));
    EXPECT_EQ(Back, Plc);
    EXPECT_EQ(Back.Count(), 3u);
    EXPECT_EQ(Back.Element(2)[1], 6);
    // A PLC without data (cp values only).
    ASSERT_TRUE(DecodePlc(TBytes(B).first(12), 0, Back));
    EXPECT_EQ(Back.Count(), 2u);
    // Empty is an empty table; a size that makes no whole table, or positions going back,
    // are damage.
    ASSERT_TRUE(DecodePlc({}, 2, Back));
    EXPECT_EQ(Back.Count(), 0u);
    EXPECT_FALSE(DecodePlc(TBytes(B).first(B.size() - 1), 2, Back));
    EXPECT_FALSE(DecodePlc(TBytes(B).first(3), 2, Back));
    auto Backwards = B;
    SetU32(&Backwards[8], 5);
    EXPECT_FALSE(DecodePlc(Backwards, 2, Back));
    EXPECT_EQ(Back.Count(), 0u);
}

TEST(WordSttb, ThreeFormsIndexAndRoundTrip) {
    TSttb T;
    T.Strings = {u"", u"Title", u"\u20ACuro"};
    T.CbExtra = 2;
    T.Extra = {Bytes({1, 2}), Bytes({3, 4}), Bytes({5, 6})};
    TSttb Back;
    ASSERT_TRUE(DecodeSttb(EncodeSttb(T), true, Back));
    EXPECT_EQ(Back, T);
    EXPECT_EQ(Back.At(5), u"");
    EXPECT_EQ(Back.At(1), u"Title");

    // Word 97 plain: count, cbExtra, then length byte and 8-bit characters.
    ASSERT_TRUE(DecodeSttb(Bytes({2, 0, 0, 0, 2, 'a', 'b', 1, 0xE9}), true, Back));
    EXPECT_FALSE(Back.Extended);
    EXPECT_EQ(Back.Strings, (std::vector<std::u16string>{u"ab", u"\u00E9"}));
    // Word 6/95: total size (counting itself), then strings.
    ASSERT_TRUE(DecodeSttb(Bytes({9, 0, 3, 'o', 'n', 'e', 2, 'n', 'o'}), false, Back));
    EXPECT_EQ(Back.Strings, (std::vector<std::u16string>{u"one", u"no"}));
    EXPECT_EQ(Back.At(3), u"");

    // Counts and lengths past the end.
    for (const auto& Bad :
         {Bytes({0xFF, 0xFF, 3, 0, 0, 0, 1, 0, 'a', 0}),
          Bytes({0xFF, 0xFF, 1, 0, 0, 0, 9, 0, 'a', 0}),
          Bytes({0xFF, 0xFF, 1, 0, 4, 0, 1, 0, 'a', 0, 1}), Bytes({2, 0, 0, 0, 5, 'a'}),
          Bytes({20, 0, 3, 'o'}), Bytes({5, 0, 9, 'o', 'n'}), Bytes({0xFF})})
        EXPECT_FALSE(DecodeSttb(Bad, Bad[0] != 5 && Bad[0] != 20, Back));
}

TEST(WordPieces, ClxRoundTripPrmsAndText) {
    TPieceTable T;
    T.PropertyBlocks = {Bytes({0x35, 0x08, 1})};
    T.Cps = {0, 4, 7};
    T.Pieces = {{0, 0x40000000u | (600 * 2), 0}, {0, 700, 1}};
    const auto B = EncodeClx(T);
    EXPECT_EQ(B[0], 1);
    TPieceTable Back;
    ASSERT_TRUE(DecodeClx(B, Back));
    EXPECT_EQ(Back, T);
    EXPECT_TRUE(DecodePrm(Back.Pieces[1].Prm).HasBlock);
    EXPECT_EQ(DecodePrm(Back.Pieces[1].Prm).Block, 0);
    const TPrm Single = DecodePrm(uint16_t((0x81 << 8) | (85 << 1)));
    EXPECT_FALSE(Single.HasBlock);
    EXPECT_EQ(Single.Isprm, 85);
    EXPECT_EQ(Single.Operand, 0x81);

    // An 8-bit piece at 600 (0x80 is the euro sign) and a UTF-16 piece at 700.
    std::vector<uint8_t> Doc(800, 0);
    Doc[600] = 'A';
    Doc[601] = 0x80;
    Doc[602] = 'b';
    Doc[603] = 0xE9;
    SetU16(&Doc[700], 0x3042);
    SetU16(&Doc[702], 'x');
    SetU16(&Doc[704], 0x0D);
    std::u16string Text;
    ASSERT_TRUE(PieceText(Doc, Back, true, 0, 7, Text));
    EXPECT_EQ(Text, u"A\u20ACb\u00E9\u3042x\r");
    ASSERT_TRUE(PieceText(Doc, Back, true, 2, 6, Text));
    EXPECT_EQ(Text, u"b\u00E9\u3042x");
    // A piece whose text lies past the stream.
    EXPECT_FALSE(PieceText(TBytes(Doc).first(704), Back, true, 0, 7, Text));
    EXPECT_EQ(Text, u"A\u20ACb\u00E9");
}

TEST(WordPieces, DamagedClxIsRefused) {
    for (const auto& Bad :
         {Bytes({}), Bytes({3}), Bytes({1, 5, 0, 1}), Bytes({2, 0x10, 0, 0, 0, 0}),
          Bytes({2, 4, 0, 0, 0, 0, 0, 0, 0}), // positions, no piece
          Bytes({2, 16, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), // backwards
          Bytes({1, 0xFF, 0xFF, 2})}) {
        TPieceTable T;
        EXPECT_FALSE(DecodeClx(Bad, T));
    }
}

// A Word 6/95 file without the complex flag: one 8-bit stretch of every story from fcMin;
// its bytes stay code units 0 to 255.
TEST(WordPieces, Word6SimpleFileIsOneStretchFromFcMin) {
    TFib Fib;
    Fib.Ident = FibIdentWord6;
    Fib.FcMin = 0x20;
    Fib.Ccp = {3, 2, 0, 0, 0, 0, 0};
    const TPieceTable T = SimplePieceTable(Fib);
    std::vector<uint8_t> Doc(0x20, 0);
    for (uint8_t C : Bytes({'a', 0x80, '\r', 'f', '\r'}))
        Doc.push_back(C);
    std::u16string Text;
    ASSERT_TRUE(PieceText(Doc, T, false, 0, 5, Text));
    EXPECT_EQ(Text, u"a\u0080\rf\r");
}

// The stretches of the stream pieces read: each call gives only what no earlier call took,
// and what was taken stays taken whatever later calls merge with it.
TEST(WordPieces, BytesReadGiveEachStretchOnce) {
    using TStretches = std::vector<std::pair<uint64_t, uint64_t>>;
    struct TStep {
        uint64_t Lo, Hi;
        TStretches Fresh;
    };
    const std::vector<TStep> Steps = {
        {10, 20, {{10, 20}}},
        {10, 20, {}},                   // the same bytes again
        {15, 30, {{20, 30}}},           // overlapping the end
        {40, 50, {{40, 50}}},           // apart
        {5, 45, {{5, 10}, {30, 40}}},   // covering two with gaps between
        {0, 60, {{0, 5}, {50, 60}}},    // around everything
        {7, 8, {}},                     // inside what was merged
        {60, 61, {{60, 61}}},           // touching the end
        {0, 0, {}},                     // empty
    };
    TBytesRead Read;
    for (const TStep& S : Steps) {
        SCOPED_TRACE(std::to_string(S.Lo) + "-" + std::to_string(S.Hi));
        EXPECT_EQ(Read.Take(S.Lo, S.Hi), S.Fresh);
    }
    // A stretch merged from the right keeps its start taken.
    TBytesRead Second;
    EXPECT_EQ(Second.Take(0, 8), (TStretches{{0, 8}}));
    EXPECT_EQ(Second.Take(4, 12), (TStretches{{8, 12}}));
    EXPECT_EQ(Second.Take(0, 4), TStretches{});
}

TEST(WordFkp, Word97PagesRoundTripAndShareEqualEntries) {
    TFkp Chp;
    Chp.Fcs = {1536, 1540, 1550, 1560, 1570};
    Chp.Entries = {{true, Bytes({0x35, 0x08, 1})},
                   {},
                   {true, Bytes({0x35, 0x08, 1})},
                   {true, Bytes({0x43, 0x4A, 24, 0})}};
    const auto Page = EncodeFkp(Chp, TFkpKind::Chpx);
    ASSERT_TRUE(Page);
    // Equal entries share one offset; the first entry lies right below byte 511, on an even
    // offset.
    const size_t Base = 4 * 5;
    EXPECT_EQ((*Page)[Base], (*Page)[Base + 2]);
    EXPECT_EQ((*Page)[Base + 1], 0);
    EXPECT_EQ(2 * (*Page)[Base], 506);
    EXPECT_EQ((*Page)[511], 4);
    TFkp Back;
    ASSERT_TRUE(DecodeFkp(*Page, TFkpKind::Chpx, true, Back));
    EXPECT_EQ(Back, Chp);

    TFkp Pap;
    Pap.Fcs = {1536, 1560, 1600};
    Pap.Entries = {{true, Bytes({1, 0, 0x03, 0x24, 1})}, {true, Bytes({0, 0})}};
    const auto PPage = EncodeFkp(Pap, TFkpKind::Papx);
    ASSERT_TRUE(PPage);
    // The cb = 0 form: a zero byte, the count of words, then the PAPX padded to even.
    const size_t At = 2 * (*PPage)[12];
    EXPECT_EQ((*PPage)[At], 0);
    EXPECT_EQ((*PPage)[At + 1], 3);
    EXPECT_EQ(At % 2, 0u);
    ASSERT_TRUE(DecodeFkp(*PPage, TFkpKind::Papx, true, Back));
    ASSERT_EQ(Back.Entries.size(), 2u);
    EXPECT_EQ(PapxStyle(Back.Entries[0]), 1);
    EXPECT_EQ(
        std::vector<uint8_t>(PapxCodes(Back.Entries[0]).begin(), PapxCodes(Back.Entries[0]).end()),
        Bytes({0x03, 0x24, 1, 0}));
    EXPECT_EQ(Back.Fcs, Pap.Fcs);
}

TEST(WordFkp, BuilderStopsWhenThePageIsFull) {
    TFkpBuilder B(TFkpKind::Papx, 1536);
    uint32_t Fc = 1536;
    size_t Added = 0;
    std::vector<uint8_t> Papx(40, 0);
    while (true) {
        Papx[2] = uint8_t(Added); // each entry differs
        if (!B.TryAdd(Fc + 10, {true, Papx})) break;
        Fc += 10;
        ++Added;
    }
    EXPECT_GT(Added, 5u);
    EXPECT_LT(Added, 20u);
    TFkp Back;
    const auto Page = B.Page();
    ASSERT_TRUE(DecodeFkp(Page, TFkpKind::Papx, true, Back));
    EXPECT_EQ(Back.Entries.size(), Added);
    EXPECT_EQ(Back.Fcs.back(), Fc);
    EXPECT_EQ(Back.Entries.back().Bytes[2], uint8_t(Added - 1));
    // Runs whose end goes backwards are refused.
    EXPECT_FALSE(B.TryAdd(Fc - 1, {}));
}

// Word 6/95 pages: 7-byte BX entries and a PAPX of a word count.
TEST(WordFkp, Word6PapxPage) {
    std::array<uint8_t, 512> P{};
    SetU32(&P[0], 0x300);
    SetU32(&P[4], 0x310);
    P[8] = 250; // the PAPX at 500
    P[500] = 2; // two words: style 3 and the code 5 with operand 1
    P[501] = 3;
    P[502] = 0;
    P[503] = 5;
    P[504] = 1;
    P[511] = 1;
    TFkp F;
    ASSERT_TRUE(DecodeFkp(P, TFkpKind::Papx, false, F));
    EXPECT_EQ(PapxStyle(F.Entries[0]), 3);
    EXPECT_EQ(PapxCodes(F.Entries[0]).size(), 2u);
    // The same page read with 13-byte entries of Word 97 would be another layout; here an
    // offset into the header, past the page, or a count past the page are damage.
    auto Bad = P;
    Bad[8] = 2; // offset 4, inside the fc values
    EXPECT_FALSE(DecodeFkp(Bad, TFkpKind::Papx, false, F));
    Bad = P;
    Bad[500] = 6; // 12 bytes from 501 run past byte 511
    EXPECT_FALSE(DecodeFkp(Bad, TFkpKind::Papx, false, F));
    Bad = P;
    Bad[511] = 200;
    EXPECT_FALSE(DecodeFkp(Bad, TFkpKind::Papx, false, F));
    EXPECT_FALSE(DecodeFkp(TBytes(P).first(511), TFkpKind::Papx, false, F));
}

TEST(WordSections, SedAndSepx) {
    const TSed Sed{0, 2000, 0, 0xFFFFFFFFu};
    TSed Back;
    ASSERT_TRUE(DecodeSed(EncodeSed(Sed), Back));
    EXPECT_EQ(Back, Sed);
    EXPECT_FALSE(DecodeSed(Bytes({1, 2, 3}), Back));
    std::vector<uint8_t> Doc(2000, 0);
    const auto Sepx = EncodeSepx(Bytes({0x09, 0x30, 0}));
    Doc.insert(Doc.end(), Sepx.begin(), Sepx.end());
    std::vector<uint8_t> Codes;
    ASSERT_TRUE(ReadSepx(Doc, 2000, Codes));
    EXPECT_EQ(Codes, Bytes({0x09, 0x30, 0}));
    ASSERT_TRUE(ReadSepx(Doc, 0xFFFFFFFFu, Codes));
    EXPECT_TRUE(Codes.empty());
    EXPECT_FALSE(ReadSepx(TBytes(Doc).first(2004), 2000, Codes));
    EXPECT_FALSE(ReadSepx(Doc, 0xFFFFFFFEu, Codes));
}

TEST(WordDates, DttmPackingRoundTripAndConversion) {
    const TDttm D{59, 23, 31, 12, 3, 2026};
    const uint32_t V = PackDttm(D);
    EXPECT_EQ(V, (59u | 23u << 6 | 31u << 11 | 12u << 16 | 126u << 20 | 3u << 29));
    EXPECT_EQ(UnpackDttm(V), D);
    // The extremes of every field.
    for (const TDttm& E : {TDttm{0, 0, 1, 1, 0, 1900}, TDttm{63, 31, 31, 15, 7, 2411}})
        EXPECT_EQ(UnpackDttm(PackDttm(E)), E);

    EXPECT_EQ(WordDateToDateTime(0), 0);
    EXPECT_EQ(DateTimeToWordDate(0), 0u);
    TDateTime Expected = 0;
    ASSERT_TRUE(TryEncodeDateTime(2024, 2, 29, 13, 45, 0, 0, Expected));
    const uint32_t W = DateTimeToWordDate(Expected);
    EXPECT_EQ(W >> 29, 0u); // no day of the week written
    EXPECT_DOUBLE_EQ(WordDateToDateTime(W), Expected);
    // Month 0, or 30 February, is no date: the current date and time.
    for (uint32_t Bad : {PackDttm({0, 10, 5, 0, 0, 2000}), PackDttm({0, 10, 30, 2, 0, 2001}),
                         PackDttm({0, 25, 5, 3, 0, 2001})})
        EXPECT_NEAR(WordDateToDateTime(Bad), NowDateTime(), 1.0 / 24);
}

TEST(WordBorders, BrcAndShd) {
    const TBrc B{12, 1, 6, 4, true, false};
    TBrc Back;
    ASSERT_TRUE(DecodeBrc97(EncodeBrc97(B), Back));
    EXPECT_EQ(Back, B);
    EXPECT_FALSE(DecodeBrc97(Bytes({1, 2, 3}), Back));
    // Word 6/95: width 3 bits, type 2 bits, shadow, ico 5 bits, space 5 bits.
    ASSERT_TRUE(DecodeBrc6(Bytes({0x02 | (1 << 3) | 0x20 | (6 << 6), (6 >> 2) | (4 << 3)}), Back));
    EXPECT_EQ(Back, (TBrc{2, 1, 6, 4, true, false}));
    const TShd S{1, 16, 12};
    TShd ShdBack;
    ASSERT_TRUE(DecodeShd(EncodeShd(S), ShdBack));
    EXPECT_EQ(ShdBack, S);
    EXPECT_FALSE(DecodeShd(Bytes({1}), ShdBack));
}

TEST(WordDop, RoundTripZoomAndShortBlocks) {
    TDop D;
    D.FacingPages = true;
    D.FootnotePosition = 1;
    D.FootnoteRestart = 2;
    D.FootnoteStart = 16383;
    D.AutoHyphenation = true;
    D.MirrorMargins = true;
    D.DefaultTab = 708;
    D.HyphenationZone = 360;
    D.Language = 0x0407;
    D.Created = PackDttm({1, 2, 3, 4, 0, 2001});
    D.EndnoteRestart = 1;
    D.EndnoteStart = 5;
    D.EndnotePosition = 3;
    D.ZoomPercent = 150;
    D.ZoomKind = 2;
    D.FootnoteFormat97 = 4;
    D.EndnoteFormat97 = 2;
    const auto B = EncodeDop(D);
    ASSERT_EQ(B.size(), 500u);
    EXPECT_EQ(U16At(B, 0x19A), 18);
    EXPECT_EQ(DecodeDop(B), D);
    // A short block reads as if padded with zeros; zoom 0 reads as 100 %.
    const TDop Short = DecodeDop(TBytes(B).first(3));
    EXPECT_TRUE(Short.FacingPages);
    EXPECT_EQ(Short.DefaultTab, 0);
    EXPECT_EQ(ZoomPercentOf(Short), 100);
    EXPECT_EQ(ZoomPercentOf(D), 150);
    for (auto [Kind, Fit] : {std::pair{0, 0}, {1, 3}, {2, 1}, {3, 2}})
        EXPECT_EQ(ZoomKindToFitMode(uint8_t(Kind)), Fit);
    for (auto [Fit, Kind] : {std::pair{0, 0}, {1, 2}, {2, 3}, {3, 1}, {4, 1}})
        EXPECT_EQ(FitModeToZoomKind(Fit), Kind);
}

TEST(WordShared, SectionDefaultsAndPageNumberFormats) {
    const TWordSectionRecord& R = WordSectionDefaults();
    EXPECT_EQ(R.Values[0], 1);
    EXPECT_EQ(R.Values[1], 12240);
    EXPECT_EQ(R.Values[12], 2);
    EXPECT_EQ(R.Values[17], 1);
    EXPECT_EQ(R.Values[19], NotSet);
    EXPECT_EQ(R.Values[25], NotSet);
    EXPECT_EQ(R.Values[26], 1);
    EXPECT_EQ(R.Columns[63][1], 0);
    for (int F = 0; F <= 4; ++F)
        EXPECT_EQ(WordToPageNumberFormat(PageNumberFormatToWord(F)), F);
    EXPECT_EQ(WordToPageNumberFormat(1), 4);
    EXPECT_EQ(WordToPageNumberFormat(9), 0);
    EXPECT_EQ(PageNumberFormatToWord(7), 0);
}

} // namespace
} // namespace mv::word
