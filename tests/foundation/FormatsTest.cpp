/*
 * Checks character and paragraph formats, the control records embedded in text, and page setup
 * limits. Formats act as arrays of 32-bit fields in which NotSet means no value, and the tests
 * follow them through reset, fill, common and difference operations, where two font numbers may
 * stand for one face. The control record tests build a text in a TMemory, decode it at given
 * offsets and replay its records over a format. Default formats and the font hook are global, so
 * the fixture sets them before each of its tests and puts them back afterwards; the remaining
 * tests run without it.
 */
#include "foundation/Formats.h"
#include "tests/support/Hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace mv {
namespace {

// Font numbers 3 and 7 are the Western and Cyrillic variants of one face.
int32_t TestFontId(int32_t n) {
    // Other numbers map to themselves, so 1 and 3 remain different faces while 3 and 7 count as
    // one.
    return n == 7 ? 3 : n;
}

class FormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two fonts differ so that a check can tell which of them a record was built from.
        InitDefaultFormats(/*Times*/ 1, /*Arial*/ 3, 0x04190419);
        test::SetFoundationHook(&TFoundationHooks::FontFaceId, &TestFontId);
    }
    void TearDown() override {
        // The hook is global, so leaving it set would keep merging fonts 3 and 7 in tests outside
        // this fixture.
        test::SetFoundationHook(&TFoundationHooks::FontFaceId, nullptr);
        // DefaultRecords changes the fonts and ends with DoneDefaultFormats, so the defaults are
        // built afresh here for whatever runs next.
        InitDefaultFormats(0, 0, 0x0409);
    }
};

TEST_F(FormatsTest, DefaultRecords) {
    EXPECT_EQ(DefaultCharFormat.Font, 1);
    EXPECT_EQ(DefaultCharFormat.Size, 24);
    EXPECT_EQ(DefaultCharFormat.CharStyle, -1);
    EXPECT_EQ(DefaultCharFormat.Color, AutoColor);
    EXPECT_EQ(DefaultCharFormat.Scale, 100);
    EXPECT_EQ(DefaultCharFormat.Language, 0x0419); // low 16 bits of the locale id
    EXPECT_EQ(DefaultParFormat.LineSpacing, 240);
    EXPECT_EQ(DefaultParFormat.LineSpacingRule, 1);
    EXPECT_EQ(DefaultParFormat.OutlineLevel, 9);
    EXPECT_EQ(DefaultParFormat.TabTable, -1);
    EXPECT_FALSE(DefaultParFormat.HasList());

    // The writer base leaves font and size NotSet where the defaults above hold real values, yet
    // its scale is 100 and its language 0, so it is not simply a reset record.
    EXPECT_EQ(WriterCharBase.Font, NotSet);
    EXPECT_EQ(WriterCharBase.Size, NotSet);
    EXPECT_EQ(WriterCharBase.Language, 0);
    EXPECT_EQ(WriterCharBase.Scale, 100);
    // These four fields are unset in the paragraph base, while line spacing below still has its
    // concrete 240.
    for (int f : {pfFirstIndent, pfLeftIndent, pfRightIndent, pfAlignment})
        EXPECT_EQ(WriterParBase[f], NotSet) << f;
    EXPECT_EQ(WriterParBase.LineSpacing, 240);
    EXPECT_EQ(WriterParBase.WidowControl, 0);
    EXPECT_EQ(WriterParBaseWidow.WidowControl, 1);
    EXPECT_EQ(MarkLabelFormat.Font, 3);
    EXPECT_EQ(MarkLabelFormat.Bold, 0);
    EXPECT_EQ(ObjectCaptionFormat.Font, 3);
    EXPECT_EQ(ObjectCaptionFormat.Bold, 1);

    // The first argument goes to the text font and the second to the caption font, replacing 1 and
    // 3 without another InitDefaultFormats call.
    SetDefaultFormatFonts(5, 6);
    EXPECT_EQ(DefaultCharFormat.Font, 5);
    EXPECT_EQ(ObjectCaptionFormat.Font, 6);

    // An ASSERT is used because the lines below dereference these pointers.
    ASSERT_TRUE(WriterOutputBlock && LineLayoutBuffer && WriterBuffer && StatisticsBuffer);
    EXPECT_EQ(LineLayoutBuffer->Size, 512);
    // The block must end in four zero elements; the index counts back from WriterOutputBlockSize,
    // so i = 1 is the last one.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(WriterOutputBlock[WriterOutputBlockSize - i], 0);
    // Releasing the defaults also nulls the buffer pointers, so code running after this call must
    // not use them.
    DoneDefaultFormats();
    EXPECT_FALSE(WriterOutputBlock || LineLayoutBuffer);
}

TEST_F(FormatsTest, FieldsByIndexMatchNames) {
    TCharFormat c{};
    c[cfLanguage] = 9;
    c[cfHighlight] = 4;
    EXPECT_EQ(c.Language, 9);
    EXPECT_EQ(c.Highlight, 4);
    // Field n sits at byte offset 4n, as in the stored record.
    EXPECT_EQ(reinterpret_cast<const char*>(&c.Highlight) - reinterpret_cast<const char*>(&c),
              4 * cfHighlight);
    TParFormat p{};
    p[pfInTable] = 1;
    EXPECT_EQ(p.InTable, 1);
    EXPECT_EQ(reinterpret_cast<const char*>(&p.List) - reinterpret_cast<const char*>(&p),
              4 * pfList);
}

TEST_F(FormatsTest, ResetThenFillGivesTheFillSource) {
    TCharFormat c;
    ResetCharFormat(c);
    for (int i = 0; i < CharFormatFieldCount; ++i)
        ASSERT_EQ(c[i], NotSet);
    // Every field of c is NotSet at this point, so the fill has to copy all of them and the two
    // records end up equal.
    CharFormatFillUnset(c, DefaultCharFormat);
    EXPECT_TRUE(CharFormatsEqual(c, DefaultCharFormat));

    TParFormat p;
    ResetParFormat(p);
    // Alignment is set before the fill, so it keeps its 2, while the unset line spacing takes 240
    // from the defaults.
    p.Alignment = 2;
    ParFormatFillUnset(p, DefaultParFormat);
    EXPECT_EQ(p.Alignment, 2);
    EXPECT_EQ(p.LineSpacing, 240);

    // A NotSet source leaves the field unset.
    TCharFormat partial;
    ResetCharFormat(partial);
    ResetCharFormat(c);
    partial.Bold = 1;
    CharFormatFillUnset(c, partial);
    EXPECT_EQ(c.Bold, 1);
    EXPECT_EQ(c.Italic, NotSet);
}

TEST_F(FormatsTest, CommonAndEqualTreatFontVariants) {
    TCharFormat western = DefaultCharFormat, cyrillic = DefaultCharFormat;
    western.Font = 3;
    cyrillic.Font = 7;
    // CharFormatsEqual compares font numbers as they stand, without asking for the face, so 3 and
    // 7 differ here although CharFormatCommon below accepts them as shared.
    EXPECT_FALSE(CharFormatsEqual(western, cyrillic));

    TCharFormat a = western;
    CharFormatCommon(a, cyrillic);
    EXPECT_EQ(a.Font, 3); // shared face, A keeps its own number
    EXPECT_TRUE(CharFormatsEqual(a, western));

    TCharFormat other = western;
    other.Font = 1;
    other.Bold = 1;
    a = western;
    // CharFormatCommon works in place on its first argument: fields that agree keep their value
    // and the rest become NotSet. Fonts 3 and 1 have different faces, so the font is lost here,
    // while size 24 is the same in both and stays.
    CharFormatCommon(a, other);
    EXPECT_EQ(a.Font, NotSet);
    EXPECT_EQ(a.Bold, NotSet);
    EXPECT_EQ(a.Size, 24);

    // A set field against an unset one differs; NotSet stays NotSet.
    TCharFormat unset;
    ResetCharFormat(unset);
    a = western;
    CharFormatCommon(a, unset);
    for (int i = 0; i < CharFormatFieldCount; ++i)
        EXPECT_EQ(a[i], NotSet) << i;
}

TEST_F(FormatsTest, CharFormatDiff) {
    TCharFormat a = DefaultCharFormat;
    // The difference is taken in place too, but the other way round: a field equal to the second
    // record becomes NotSet, and a differing one keeps the value of the first. A format compared
    // with itself is therefore left entirely unset.
    CharFormatDiff(a, DefaultCharFormat);
    for (int i = 0; i < CharFormatFieldCount; ++i)
        EXPECT_EQ(a[i], NotSet) << i;

    TCharFormat b = DefaultCharFormat;
    b.Font = 7;
    a = DefaultCharFormat;
    a.Font = 3; // same face as 7
    a.Italic = 1;
    CharFormatDiff(a, b);
    EXPECT_EQ(a.Font, NotSet);
    EXPECT_EQ(a.Italic, 1);
    EXPECT_EQ(a.Size, NotSet);

    a = DefaultCharFormat;
    a.Font = 1; // another face stays
    // TestFontId gives 1 for font 1 and 3 for font 7, so the faces differ and the font survives.
    CharFormatDiff(a, b);
    EXPECT_EQ(a.Font, 1);
}

TEST_F(FormatsTest, ParFormatCommonMarksDifferences) {
    TParFormat a = DefaultParFormat, b = DefaultParFormat;
    b.Alignment = 3;
    b.SpaceAfter = AutoSpacing;
    ParFormatCommon(a, b);
    EXPECT_EQ(a.Alignment, NotSet);
    EXPECT_EQ(a.SpaceAfter, NotSet);
    EXPECT_EQ(a.LineSpacing, 240);
    EXPECT_FALSE(ParFormatsEqual(a, DefaultParFormat));
}

// First and left indent are treated as a pair, and so are line spacing and its rule: when one half
// differs, the equal half is normally kept with it. The exception is a first indent of 0 on both
// sides, which is dropped even if the left indent differs.
TEST_F(FormatsTest, ParFormatDiffPairs) {
    struct Case {
        int32_t aFirst, aLeft, bFirst, bLeft;
        int32_t wantFirst, wantLeft;
    };
    const Case cases[] = {
        {0, 720, 0, 0, NotSet, 720}, // first indents both 0: dropped
        {-360, 720, -360, 720, NotSet, NotSet},
        {-360, 720, -360, 0, -360, 720}, // hanging indent kept as a pair
        {360, 0, 0, 0, 360, 0},          // left indents equal but kept with the pair
    };
    for (const Case& c : cases) {
        // Both records start from the same defaults, so only the indents of the row can produce a
        // difference.
        TParFormat a = DefaultParFormat, b = DefaultParFormat;
        a.FirstIndent = c.aFirst;
        a.LeftIndent = c.aLeft;
        b.FirstIndent = c.bFirst;
        b.LeftIndent = c.bLeft;
        ParFormatDiff(a, b);
        EXPECT_EQ(a.FirstIndent, c.wantFirst) << c.aFirst << "," << c.aLeft;
        EXPECT_EQ(a.LeftIndent, c.wantLeft) << c.aFirst << "," << c.aLeft;
    }

    TParFormat a = DefaultParFormat, b = DefaultParFormat;
    // LineSpacing is 240 on both sides, but the rule is now 0 against 1, so the pair is kept
    // whole. Outline level and right indent have no such partner and are dropped as equal.
    a.LineSpacingRule = 0; // value equal, rule differs: both stay
    a.KeepTogether = 1;
    ParFormatDiff(a, b);
    EXPECT_EQ(a.LineSpacing, 240);
    EXPECT_EQ(a.LineSpacingRule, 0);
    EXPECT_EQ(a.KeepTogether, 1);
    EXPECT_EQ(a.OutlineLevel, NotSet);
    EXPECT_EQ(a.RightIndent, NotSet);
}

TEST_F(FormatsTest, ExclusiveAttributes) {
    struct Case {
        std::vector<std::pair<int, int32_t>> set;
        std::vector<std::pair<int, int32_t>> want;
    };
    // Setting an attribute writes 0 to its rivals. Shadow clears emboss and engrave but not
    // outline, whereas engrave clears outline as well. With both strikes on, the single one wins
    // and the double one is switched off.
    const Case cases[] = {
        {{{cfStrike, 1}}, {{cfDoubleStrike, 0}}},
        {{{cfDoubleStrike, 1}}, {{cfStrike, 0}}},
        {{{cfAllCaps, 1}}, {{cfSmallCaps, 0}}},
        {{{cfShadow, 1}}, {{cfEmboss, 0}, {cfEngrave, 0}, {cfOutline, NotSet}}},
        {{{cfEngrave, 1}}, {{cfEmboss, 0}, {cfShadow, 0}, {cfOutline, 0}}},
        {{{cfStrike, 0}}, {{cfDoubleStrike, NotSet}}}, // switching off touches nothing
        {{{cfStrike, 1}, {cfDoubleStrike, 1}}, {{cfStrike, 1}, {cfDoubleStrike, 0}}},
    };
    for (const Case& c : cases) {
        TCharFormat f;
        // Starting from NotSet lets the checks tell a field that was cleared to 0 from one that
        // was never touched.
        ResetCharFormat(f);
        for (auto [field, v] : c.set)
            f[field] = v;
        ApplyExclusiveAttributes(f);
        for (auto [field, v] : c.want)
            EXPECT_EQ(f[field], v) << "field " << field;
    }
}

TEST(UnderlineKinds, ExactlyTheListedCodes) {
    int count = 0;
    // The range begins below zero and runs past the highest code checked here, 55, so stray codes
    // on either side would raise the count.
    for (int code = -1; code < 64; ++code)
        count += IsUnderlineKind(code);
    EXPECT_EQ(count, 18);
    EXPECT_TRUE(IsUnderlineKind(55));
    EXPECT_FALSE(IsUnderlineKind(5));
    // The table is indexed by position, not by code: entry 5 exists although 5 is no underline
    // code.
    EXPECT_EQ(UnderlineKinds[5].Words, "thick underline");
}

TEST(ControlRecords, EncodeAndDecode) {
    TMemory text;
    // A record takes 8 bytes: a 0 first, the code at byte 1, the value from byte 3 with its low
    // byte first, and a 1 at byte 7. For 0x2122 this puts 0x22 before 0x21.
    AppendControlRecord(text, rcUnicodeChar, 0x2122);
    ASSERT_EQ(text.Size, 8);
    EXPECT_EQ(text.Data[0], 0);
    EXPECT_EQ(text.Data[1], rcUnicodeChar);
    EXPECT_EQ(text.Data[3], 0x22);
    EXPECT_EQ(text.Data[4], 0x21);
    EXPECT_EQ(text.Data[7], 1);

    TControlRecord rec;
    ASSERT_TRUE(DecodeControlRecord(text.Bytes(), 0, rec));
    EXPECT_EQ(rec.Code, rcUnicodeChar);
    EXPECT_EQ(rec.UnicodeChar(), u'\x2122');
    EXPECT_TRUE(rec.IsChar());

    // Values keep all 32 bits, negative ones included.
    text.SetData("ab", 2);
    InsertControlRecord(text, 1, cfVertOffset, -1000);
    // Inserting at offset 1 again pushes the earlier record to offset 9. The text is then 'a', two
    // records of 8 bytes and 'b', 18 bytes in all.
    InsertControlRecord(text, 1, cfUnderlineColor, AutoColor);
    ASSERT_EQ(text.Size, 18);
    EXPECT_EQ(text.Data[0], 'a');
    EXPECT_EQ(text.Data[17], 'b');
    ASSERT_TRUE(DecodeControlRecord(text.Bytes(), 1, rec));
    EXPECT_EQ(rec.Value, AutoColor);
    ASSERT_TRUE(DecodeControlRecord(text.Bytes(), 9, rec));
    EXPECT_EQ(rec.Code, cfVertOffset);
    EXPECT_EQ(rec.Value, -1000);
    // The record at 9 to 16 ends just before 17. Offset 16 lies inside it, and only one byte
    // precedes offset 1.
    EXPECT_TRUE(IsControlRecordBefore(text.Bytes(), 17));
    EXPECT_FALSE(IsControlRecordBefore(text.Bytes(), 16));
    EXPECT_FALSE(IsControlRecordBefore(text.Bytes(), 1));

    // Out of bounds, truncated or malformed: no record.
    EXPECT_FALSE(DecodeControlRecord(text.Bytes(), 11, rec));
    EXPECT_FALSE(DecodeControlRecord(text.Bytes(), -1, rec));
    EXPECT_FALSE(DecodeControlRecord(text.Bytes(), 17, rec));
    // The first and last bytes match those of a valid record, so the framing alone does not make
    // code 40 acceptable.
    const uint8_t bad[8] = {0, 40, 0, 0, 0, 0, 0, 1};
    EXPECT_FALSE(IsControlRecordAt(bad, 0));
}

TEST(ControlRecords, ObjectReferencesAreHandles) {
    struct Obj {
        int x;
    } obj{5};
    TScopedHandle h(&obj);
    TMemory text;
    // The 32-bit value field holds the handle instead of a pointer, and Object turns it back into
    // an address while checking the requested type.
    AppendControlRecord(text, rcFieldStart, int32_t(h.Get()));
    TControlRecord rec;
    ASSERT_TRUE(DecodeControlRecord(text.Bytes(), 0, rec));
    EXPECT_EQ(rec.Object<Obj>(), &obj);
    EXPECT_EQ(rec.Object<int>(), nullptr); // another type resolves to nothing
}

TEST(ControlRecords, CodeSetsAndCharacterBytes) {
    for (int code = 0; code < 32; ++code) {
        // Codes 0 to 22 are formats, 23 to 29 stand for characters, and 30 and 31 are neither, so
        // IsNonCharCode covers two separate ranges.
        EXPECT_EQ(IsCharFormatCode(code), code <= 22) << code;
        EXPECT_EQ(IsCharCode(code), code >= 23 && code <= 29) << code;
        EXPECT_EQ(IsNonCharCode(code), code <= 22 || code >= 30) << code;
    }
    EXPECT_FALSE(IsCharCode(32));
    EXPECT_EQ(CharByteOfRecord(rcSpecialChar, scTab), 9);
    EXPECT_EQ(CharByteOfRecord(rcSpecialChar, 18), 0); // 18 is no special character
    // The character byte for a Unicode record is 18, not a piece of its value 0x2122.
    EXPECT_EQ(CharByteOfRecord(rcUnicodeChar, 0x2122), 18);
    EXPECT_EQ(CharByteOfRecord(rcSectionBreak, 0), 3);
    EXPECT_EQ(CharByteOfRecord(rcPicture, 0), 10);
    EXPECT_EQ(CharByteOfRecord(rcOLEObject, 0), 11);
    EXPECT_EQ(CharByteOfRecord(rcFieldStart, 0), 0);
    ASSERT_NE(FindSpecialChar(scEmDash), nullptr);
    EXPECT_EQ(FindSpecialChar(scEmDash)->Utf16, u"\x2014");
    EXPECT_EQ(FindSpecialChar(scEmDash)->Ansi, "\x97");
    EXPECT_EQ(FindSpecialChar(3), nullptr);
}

TEST(ControlRecords, EffectiveCharFormat) {
    TMemory text;
    text.Append("a", 1);
    AppendControlRecord(text, cfBold, 1);
    text.Append("b", 1);
    AppendControlRecord(text, rcFieldStart, 4);
    AppendControlRecord(text, cfBold, 0);
    AppendControlRecord(text, cfSize, 20);
    text.Append("c", 1);

    struct Case {
        int32_t end;
        int32_t bold, size;
    };
    // The records start at 1 (bold on), 10 (field), 18 (bold off) and 26 (size 20), with 'c' at
    // 34. End 30 cuts the size record in half, so size stays 24; end 1000 lies past the 35 bytes
    // and acts like the end of the text.
    const Case cases[] = {{1, 0, 24},  {9, 1, 24},  {26, 0, 24},
                          {34, 0, 20}, {30, 0, 24}, {1000, 0, 20}};
    for (const Case& c : cases) {
        TCharFormat f = DefaultCharFormat;
        ApplyCharFormatRecords(f, text.Bytes(), c.end);
        EXPECT_EQ(f.Bold, c.bold) << c.end;
        EXPECT_EQ(f.Size, c.size) << c.end;
    }
}

TEST(PageSetup, DefaultsAndClamp) {
    TPageSetup p;
    SetDefaultPageParams(p);
    EXPECT_EQ(p.PageWidth, 12240);
    EXPECT_EQ(p.PageHeight, 15840);
    EXPECT_EQ(p.LeftMargin, 1800);
    EXPECT_EQ(p.TopMargin, 1440);
    EXPECT_EQ(p.FooterDistance, 720);
    EXPECT_EQ(p.TextWidth, 8640);
    EXPECT_FALSE(p.Landscape());
    ClampPageParams(p); // the defaults are within the limits
    TPageSetup d;
    SetDefaultPageParams(d);
    EXPECT_EQ(std::memcmp(&p, &d, sizeof p), 0);

    p.PageWidth = 100;
    p.PageHeight = 99999;
    p.LeftMargin = 2000;
    p.RightMargin = -5;
    p.TopMargin = 20000;
    p.HeaderDistance = -300;
    p.FooterDistance = 13000;
    // Page size is limited first, because margins and distances may take at most 40 percent of the
    // limited size: 1440 gives 576 and 31680 gives 12672.
    ClampPageParams(p);
    EXPECT_EQ(p.PageWidth, 1440);
    EXPECT_EQ(p.PageHeight, 31680);
    EXPECT_EQ(p.LeftMargin, 576);
    EXPECT_EQ(p.RightMargin, 0);
    EXPECT_EQ(p.TopMargin, 12672);
    EXPECT_EQ(p.HeaderDistance, -300); // no lower limit
    EXPECT_EQ(p.FooterDistance, 12672);
    EXPECT_EQ(p.TextWidth, 8640); // not recomputed

    p.PageWidth = 1441; // 576.4 rounds to 576; 1443 -> 577.2 -> 577; 1444 -> 577.6 -> 578
    p.LeftMargin = 9999;
    ClampPageParams(p);
    EXPECT_EQ(p.LeftMargin, 576);
    p.PageWidth = 1444;
    p.LeftMargin = 9999;
    // Cutting off the fraction would give 577 here, so this case tells rounding from truncation.
    ClampPageParams(p);
    EXPECT_EQ(p.LeftMargin, 578);
}

} // namespace
} // namespace mv
