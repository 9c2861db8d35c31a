/*
 * Checks how paragraphs are broken into lines and measured, using GoogleTest. Each test builds a
 * paragraph from plain bytes and format records, closes it with a paragraph mark, lays it out at a
 * width in twips and reads the resulting lines. Expected widths come from the fonts that layout
 * itself selects, so the numbers don't depend on one fixed set of metrics. Positions and MaxWidth
 * are in layout units, eight to a pixel at 96 pixels per inch, while ascents and line heights are
 * in whole pixels. Tests that loop over cases mostly start each one with a new document whose
 * first paragraph is emptied, so no text or format carries over.
 */
#include <algorithm>
#include <cstring>
#include <numeric>

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "layout/Hooks.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::AddPlain;
using test::AddRecord;
using test::LayoutFixture;

// Widths and metrics of the default character format at layout resolution.
class LineLayoutTest : public LayoutFixture {
protected:
    TSharedFont& Font(TCharFormat F = DefaultCharFormat) {
        // The size has to go through the document's zoom before the font is selected, otherwise
        // the widths would belong to another size than the one layout measures with.
        F.Size = ScaleByZoom(F.Size, Doc.get());
        return *DocLayout(*Doc).SelectCharFont(F, sfSelect);
    }
    // Adds up single-byte advances in the default format, without kerning. It therefore predicts
    // layout only for plain default text; other formats need Font(F) and its Widths.
    int32_t Width(const std::string& S) {
        TSharedFont& F = Font();
        int32_t W = 0;
        for (char C : S)
            W += F.Widths[uint8_t(C)];
        return W;
    }
    // Twips that hold Units layout units with a pixel to spare.
    static int32_t Twips(int32_t Units) { return (Units + 8) * 15 / 8 + 1; }
    // Adds the record without calling TextChanged; in these tests a later Add, Format or EndPar
    // does that before the paragraph is laid out.
    void Special(int32_t Kind, int32_t Par = 0) { AddRecord(P(Par), rcSpecialChar, Kind); }
    std::string Chars(int32_t Par = 0) {
        return std::string(reinterpret_cast<const char*>(P(Par).Chars.Data),
                           size_t(P(Par).Chars.Size));
    }
    // Joins the lines in order. Comparing the result with Chars() shows that breaking neither
    // dropped nor repeated a character.
    std::string AllLines(int32_t Par = 0) {
        std::string S;
        for (int32_t i = 0; i < LineCount(Par); ++i)
            S += LineText(i, Par);
        return S;
    }
};

// ---- Breaking -----------------------------------------------------------------------------

TEST_F(LineLayoutTest, TrailingSpacesHangBeyondTheMarginAndTheNextWordStartsTheNextLine) {
    Add("aaaa      bbbb");
    EndPar();
    const int32_t Room = Width("aaaa ");
    // Twips adds 8 units, one pixel, and converts at 15/8 twips per unit. For 100 units that gives
    // 108 * 15 / 8 + 1 = 203 twips, which Units turns back into 108, so rounding can't push out
    // text that should just fit.
    Lay(Twips(Room));
    ASSERT_EQ(LineCount(), 2);
    // All six spaces stay on the first line although there is room for only one; the line's last
    // position then lies beyond MaxWidth.
    EXPECT_EQ(LineText(0), "aaaa      ");
    EXPECT_GT(Line(0).Positions.back(), Line(0).MaxWidth);
    // Only four characters are compared because the paragraph mark follows the word on the same
    // line.
    EXPECT_EQ(LineText(1).substr(0, 4), "bbbb");
    EXPECT_EQ(Line(1).TextOffset, Line(0).TextLength);
}

TEST_F(LineLayoutTest, AWordLongerThanTheLineBreaksAfterTheLastCharacterThatFits) {
    const std::string Word = "abcdefghijklmnopqrstuvwxyz";
    Add(Word);
    EndPar();
    Lay(Twips(Width("abcdefghij")));
    ASSERT_GE(LineCount(), 2);
    EXPECT_EQ(AllLines(), Chars());
    TSharedFont& F = Font();
    // The last line is left out: it ends because the text does, not for lack of room. On the
    // others the right edge of the last character is within MaxWidth, and adding the next
    // character would pass it.
    for (int32_t i = 0; i + 1 < LineCount(); ++i) {
        const TLine& L = Line(i);
        const uint8_t Next = P().Chars.Data[L.FirstChar + L.CharCount];
        EXPECT_LE(L.Positions.back(), L.MaxWidth) << i;
        EXPECT_GT(L.Positions.back() + F.Widths[Next], L.MaxWidth) << i;
    }
}

TEST_F(LineLayoutTest, ACharacterWiderThanTheLineGetsALineOfItsOwn) {
    Add("WWW");
    EndPar();
    // 30 twips are 16 layout units, two pixels, which is less than a "W". Each line must still
    // take one character, or layout would never advance.
    Lay(30);
    ASSERT_EQ(LineCount(), 3);
    EXPECT_EQ(LineText(0), "W");
    EXPECT_EQ(LineText(1), "W");
    // The paragraph mark, byte 2, stays with the last character even though the line is already
    // too full.
    EXPECT_EQ(LineText(2), "W\x02");
}

TEST_F(LineLayoutTest, LinesBreakAfterDashesHyphensAndSpecialSpacesOnly) {
    struct Case {
        const char* Name;
        int32_t Kind; // special character, or -1 for a plain hyphen-minus
        bool Breaks;
    } Cases[] = {
        {"hyphen-minus", -1, true},
        {"en dash", scEnDash, true},
        {"em dash", scEmDash, true},
        {"optional hyphen", scOptionalHyphen, true},
        {"en space", scEnSpace, true},
        {"em space", scEmSpace, true},
        {"quarter em", scQuarterEmSpace, true},
        {"non-breaking space", scNonBreakingSpace, false},
        {"non-breaking hyphen", scNonBreakingHyphen, false},
    };
    // Each case is laid out twice: once wide, to measure the separator inside a line, and once
    // with room that ends just after it.
    for (const Case& C : Cases) {
        Doc = std::make_unique<TDoc>(true);
        P().Text.Clear();
        P().Chars.Clear();
        Add("cc aaaa");
        if (C.Kind < 0)
            Add("-");
        else
            Special(C.Kind);
        Add("bbbbbbbb");
        EndPar();
        Lay(9000);
        // "cc aaaa" is seven characters, so the separator is character 7 and lies between
        // positions 7 and 8. An optional hyphen measures zero here but needs a hyphen's width at a
        // line's end, hence the maximum with Width("-") below.
        const int32_t Separator = Line(0).Positions[8] - Line(0).Positions[7];
        // Room for the first words and the separator (or a hyphen), not for a "b" more.
        Lay(Twips(Width("cc aaaa") + std::max(Separator, Width("-"))));
        ASSERT_GE(LineCount(), 2) << C.Name;
        // Eight characters mean the line broke after the separator. Three mean the separator held
        // the word together and the line fell back to the space after "cc".
        EXPECT_EQ(LineText(0).size(), C.Breaks ? 8u : 3u) << C.Name << ": " << LineText(0);
        EXPECT_EQ(AllLines(), Chars()) << C.Name;
    }
}

TEST_F(LineLayoutTest, ALineCutBackAtItsLastBreakKeepsWhatItHadThere) {
    // One plain stretch: the word that does not fit goes to the next line, and so does what
    // its characters noted (an underscore reaches below the line); the line keeps the state
    // of its last space.
    Add("aaaa bbbb c_c_c");
    EndPar();
    Lay(Twips(Width("aaaa bbbb c_")));
    ASSERT_EQ(LineCount(), 2);
    EXPECT_EQ(LineText(0), "aaaa bbbb ");
    EXPECT_EQ(Line(0).CharCount, 10);
    // Positions holds one entry per character boundary: ten characters give eleven.
    EXPECT_EQ(Line(0).Positions.size(), 11u);
    EXPECT_EQ(Line(0).Overhang, 0);
    EXPECT_EQ(Line(1).Overhang, 1);
    EXPECT_EQ(Line(1).TextOffset, Line(0).TextLength);
    EXPECT_EQ(Line(0).Ascent, Line(1).Ascent);
}

TEST_F(LineLayoutTest, AnOptionalHyphenIsInvisibleInsideALineAndShowsAHyphenAtItsEnd) {
    Add("aa");
    Special(scOptionalHyphen);
    Add("bb cccccccccccccccccccc");
    EndPar();
    Lay(9000);
    ASSERT_EQ(LineCount(), 1);
    EXPECT_EQ(Line(0).Positions[3], Line(0).Positions[2]); // zero width inside the line

    // Now there is room for "aa" and a visible hyphen only, so the optional hyphen ends the line
    // and takes a hyphen's width.
    Lay(Twips(Width("aa") + Width("-")));
    ASSERT_GE(LineCount(), 2);
    EXPECT_EQ(LineText(0), "aa\x10");
    EXPECT_EQ(Line(0).Positions.back() - Line(0).Positions.front(), Width("aa") + Width("-"));
}

// ---- Breaks and objects -----------------------------------------------------------------------

TEST_F(LineLayoutTest, BreaksEndTheirLine) {
    struct Case {
        const char* Name;
        int32_t Kind;
        uint8_t View;
        int32_t Alignment;
        const char* FirstLine; // characters of the first line
        int32_t BreakWidth;    // -1: the rest of the line
    } Cases[] = {
        {"line break", scLineBreak, 0, 0, "ab\x07", 88},
        {"page break", scPageBreak, 0, 0, "ab\x08", -1},
        {"column break, centred", scColumnBreak, 0, 1, "ab\x06", 150},
        {"page break in Draft view", scPageBreak, 1, 0, "ab", 0},
        {"line break in Draft view", scLineBreak, 1, 0, "ab\x07", 88},
    };
    // The break is character 2, so its width lies between positions 2 and 3. In Draft view the
    // page break is not on the first line but starts the next one; that line has no position 3,
    // and a BreakWidth of 0 skips the check.
    for (const Case& C : Cases) {
        Doc = std::make_unique<TDoc>(true);
        P().Text.Clear();
        P().Chars.Clear();
        Doc->ViewMode = C.View;
        P().ParFormat.Alignment = C.Alignment;
        Add("ab");
        Special(C.Kind);
        Add("cd");
        EndPar();
        Lay(4000);
        ASSERT_GE(LineCount(), 2) << C.Name;
        EXPECT_EQ(LineText(0), C.FirstLine) << C.Name;
        EXPECT_EQ(AllLines(), Chars()) << C.Name;
        const TLine& L = Line(0);
        if (C.BreakWidth > 0) {
            EXPECT_EQ(L.Positions[3] - L.Positions[2], C.BreakWidth) << C.Name;
        } else if (C.BreakWidth < 0) {
            // A width of -1 stands for a break that stretches to the right edge, so its end is
            // compared with MaxWidth instead of a number.
            EXPECT_EQ(L.Positions[3], L.MaxWidth) << C.Name;
        }
    }
}

TEST_F(LineLayoutTest, AnObjectIsMeasuredByItsScaledSizeAndRaisesTheLine) {
    auto Pic = std::make_unique<TDocPicture>(Doc.get());
    Pic->Width = 1440;
    Pic->Height = 1440;
    Pic->ScaleX = 50;
    Pic->ScaleY = 150;
    // The handle is read before the picture is moved into the document, because the local pointer
    // is null afterwards. The record in the text refers to the picture by this value.
    const int32_t Handle = int32_t(uint32_t(Pic->Handle()));
    Doc->Objects.push_back(std::move(Pic));
    Add("a");
    Format(rcPicture, Handle);
    Add("b");
    EndPar();
    Lay(9000);
    const TLine& L = Line(0);
    // Half of 1440 twips is 720, or 384 layout units. The height is 150 percent of 1440, 2160
    // twips, which is 144 pixels. The object raises Ascent, while FontAscent keeps the height of
    // the text alone.
    EXPECT_EQ(L.Positions[2] - L.Positions[1], Units(720));
    EXPECT_EQ(L.Ascent, 144); // 1.5 inches
    EXPECT_LT(L.FontAscent, 30);
    EXPECT_EQ(P().Chars.Data[1], PictureCharByte);
}

TEST_F(LineLayoutTest, KerningAppliesFromTheThresholdSizeOn) {
    // The threshold is in half-points: 48 is 24 pt, above the 12 pt text, and 16 is 8 pt, below
    // it. A threshold of 0 turns kerning off, which gives the reference width.
    auto WidthOf = [&](int32_t Threshold) {
        Doc = std::make_unique<TDoc>(true);
        P().Text.Clear();
        P().Chars.Clear();
        Format(cfKerning, Threshold);
        Add("AVAVAV To Ty");
        EndPar();
        Lay(9000);
        return Line(0).Positions[12] - Line(0).Positions[0];
    };
    const int32_t Plain = WidthOf(0);
    EXPECT_EQ(WidthOf(48), Plain); // 12 pt text, kerning from 24 pt
    const int32_t Kerned = WidthOf(16);
    // Without any pairs in the font the widths would be equal for a reason that has nothing to do
    // with the threshold, so the test first makes sure that there are some.
    ASSERT_NE(CurrentKerningPairs, nullptr);
    ASSERT_GT(CurrentKerningPairs->PairCount(), 0);
    EXPECT_LT(Kerned, Plain);
}

TEST_F(LineLayoutTest, ASymbolFieldsFontHoldsForItsNextCharacterOnly) {
    auto Field = std::make_unique<TField>();
    Field->Kind = fkField;
    Field->FieldType = ftSymbol;
    Field->Code = "SYMBOL 97 \\f \"Symbol\" \\s 12";
    const int32_t Handle = int32_t(uint32_t(Field->Handle()));
    Doc->Fields.push_back(std::move(Field));
    Add("a");
    Format(rcFieldStart, Handle);
    Add("aa");
    Format(rcFieldEnd, Handle);
    EndPar();
    Lay(9000);
    const int32_t Symbol =
        FontManager->RegisterFont("Symbol", FontManager->DefaultCharset(), false);
    TCharFormat F = DefaultCharFormat;
    F.Font = Symbol;
    const int32_t SymbolA = Font(F).Widths['a'];
    const int32_t TextA = Width("a");
    // If both fonts had the same width for "a", the position checks below could not tell which
    // font was used.
    ASSERT_NE(SymbolA, TextA);
    const TLine& L = Line(0);
    EXPECT_EQ(L.Positions[1] - L.Positions[0], TextA);
    EXPECT_EQ(L.Positions[2] - L.Positions[1], SymbolA);
    EXPECT_EQ(L.Positions[3] - L.Positions[2], TextA);

    // Painting reads the same fonts.
    TLineTextWalk W(DocLayout(*Doc), L);
    std::vector<int32_t> Fonts;
    while (W.Next())
        for (int32_t i = 0; i < W.Item.Chars(); ++i)
            Fonts.push_back(W.Format.Font);
    // One entry per character: the "a" before the field, the two inside it and the paragraph mark.
    // Only the first character inside the field takes the symbol's font.
    EXPECT_EQ(Fonts, (std::vector<int32_t>{Times, Symbol, Times, Times}));
}

TEST_F(LineLayoutTest, CapitalsAreMeasuredAsCapitalsAndSmallCapitalsAtTheirSizes) {
    const int32_t FullA = Font().Widths['A'], FullB = Font().Widths['B'];
    TCharFormat Small = DefaultCharFormat;
    Small.Size = ScaleByZoom(Small.Size, Doc.get());
    Small.SmallCaps = 1;
    const int32_t SmallA = DocLayout(*Doc).SelectCharFont(Small, sfSmallCaps)->Widths['A'];
    ASSERT_LT(SmallA, FullA);
    struct Case {
        int Code;
        int32_t Width;
    } Cases[] = {{cfAllCaps, FullA + FullB}, {cfSmallCaps, SmallA + FullB}};
    // In "aB" only the lower-case letter differs between the cases: all capitals measure it as a
    // full "A", small capitals as the smaller "A". The "B" is full size in both.
    for (const Case& C : Cases) {
        Doc = std::make_unique<TDoc>(true);
        P().Text.Clear();
        P().Chars.Clear();
        Format(C.Code, 1);
        Add("aB");
        EndPar();
        Lay(9000);
        EXPECT_EQ(Line(0).Positions[2] - Line(0).Positions[0], C.Width) << C.Code;
    }
}

TEST_F(LineLayoutTest, UnicodeCharactersAreMeasuredByTheFont) {
    AddRecord(P(), rcUnicodeChar, 0x0416); // Cyrillic Zhe
    Add("a");
    EndPar();
    Lay(9000);
    const int32_t Zhe = Font().Handle->WideCharWidth(0x0416);
    EXPECT_GT(Zhe, 0);
    // The character has one placeholder byte in Chars, so its width has to come from the font
    // handle by its code, not from the table of byte widths.
    EXPECT_EQ(Line(0).Positions[1] - Line(0).Positions[0], Zhe);
    EXPECT_EQ(P().Chars.Data[0], UnicodeCharByte);
}

TEST_F(LineLayoutTest, ANoteReferenceMarkIsAsWideAsItsNumberAndEndsInTheLine) {
    auto Ref = std::make_unique<TField>();
    Ref->Kind = fkNoteRef;
    Ref->NumberText = "12";
    // The document takes ownership of the field below; this pointer remains valid for comparing
    // with the line's LastFootnoteRef.
    TField* RefField = Ref.get();
    const int32_t Handle = int32_t(uint32_t(Ref->Handle()));
    Doc->Fields.push_back(std::move(Ref));
    Add("word");
    Format(rcFieldStart, Handle);
    Special(scNoteRefMark);
    Format(rcFieldEnd, Handle);
    Add(" more");
    EndPar();
    Lay(9000);
    const TLine& L = Line(0);
    // The mark is a single character, the fifth, yet it is as wide as both digits of its number.
    EXPECT_EQ(L.Positions[5] - L.Positions[4], Width("12"));
    EXPECT_EQ(L.LastFootnoteRef, RefField);
    EXPECT_EQ(L.LastEndnoteRef, nullptr);
    EXPECT_TRUE(L.Overhang);
}

TEST_F(LineLayoutTest, LayingOutFromALaterLineOfAChangedParagraphStartsAfresh) {
    for (int i = 0; i < 10; ++i)
        Add("several words ");
    EndPar();
    Lay(2000);
    ASSERT_GE(LineCount(), 3);
    // A stray zero byte in front, as damaged text may hold: normalising drops it and every
    // byte offset after it moves.
    const uint8_t Zero = 0;
    P().Text.Insert(&Zero, 0, 1);
    P().TextChanged();
    P().BuildLines(2, Line(0).MaxWidth);
    // The lines must cover the text and the characters without gap or overlap: each starts where
    // the sum of the earlier lengths ends, and the totals equal the paragraph's sizes.
    int32_t Offset = 0, Chars = 0;
    for (int32_t i = 0; i < LineCount(); ++i) {
        EXPECT_EQ(Line(i).TextOffset, Offset) << i;
        EXPECT_EQ(Line(i).FirstChar, Chars) << i;
        Offset += Line(i).TextLength;
        Chars += Line(i).CharCount;
    }
    EXPECT_EQ(Offset, P().Text.Size);
    EXPECT_EQ(Chars, P().Chars.Size);
}

// ---- Tabs ---------------------------------------------------------------------------------

class TabLayout : public LineLayoutTest {
protected:
    void Stops(std::initializer_list<TTabStop> List) {
        TTabTable T;
        for (TTabStop S : List)
            T.Add(S);
        // The paragraph format holds only what RegisterTable returns for the table, so calling
        // this again replaces all earlier stops of the paragraph.
        P().ParFormat.TabTable = TabManager->RegisterTable(T);
    }
    // Byte 2 of the first tab record of the paragraph.
    uint8_t TabRecordByte() {
        // Steps from item to item by length, because a byte that looks like a tab record could lie
        // within another item. Without a tab the result is 0xFF.
        for (int32_t Pos = 0; Pos < P().Text.Size;) {
            const TTextItem I = TextItemAt(P().Text, Pos);
            if (I.Code == rcSpecialChar && I.Value == scTab) return P().Text.Data[Pos + 2];
            Pos += I.Len;
        }
        return 0xFF;
    }
};

TEST_F(TabLayout, EveryKindOfStopPlacesItsText) {
    struct Case {
        const char* Name;
        TTabStop Stop;
        const char* After; // text after the tab
        // Which boundary lands on the stop: 0 the text's start, 1 its end, 2 its middle, 3
        // the start of the decimal separator.
        int Anchor;
    } Cases[] = {
        {"left", PackTabStop(2880, tkLeft, tlNone), "abc", 0},
        {"right", PackTabStop(2880, tkRight, tlDots), "abc", 1},
        {"centre", PackTabStop(2880, tkCenter, tlHyphens), "abcd", 2},
        {"decimal", PackTabStop(2880, tkDecimal, tlUnderline), "123.45", 3},
        {"decimal without separator", PackTabStop(2880, tkDecimal, tlNone), "12345", 1},
    };
    for (const Case& C : Cases) {
        Doc = std::make_unique<TDoc>(true);
        P().Text.Clear();
        P().Chars.Clear();
        Stops({C.Stop});
        Add(std::string("x\t") + C.After);
        EndPar();
        Lay(9000);
        const TLine& L = Line(0);
        const int32_t Stop = Units(2880);
        const int32_t N = int32_t(std::strlen(C.After));
        // "x" and the tab are characters 0 and 1, so the text after the tab starts at position 2.
        // In "123.45" the separator is three characters further on, at position 5.
        const int32_t Start = L.Positions[2], End = L.Positions[size_t(2 + N)];
        switch (C.Anchor) {
        case 0:
            EXPECT_EQ(Start, Stop) << C.Name;
            break;
        case 1:
            EXPECT_EQ(End, Stop) << C.Name;
            break;
        case 2:
            // Halving whole units can lose a fraction, so a difference of one unit is allowed.
            EXPECT_NEAR((Start + End) / 2, Stop, 1) << C.Name;
            break;
        case 3:
            EXPECT_EQ(L.Positions[size_t(2 + 3)], Stop) << C.Name;
            break;
        }
        // Layout also writes the stop it used back into the tab's record, with the kind in the low
        // part of the byte and the leader times 16 above it.
        EXPECT_EQ(TabRecordByte(), uint8_t(TabKind(C.Stop) + 16 * TabLeader(C.Stop))) << C.Name;
    }
}

TEST_F(TabLayout, DefaultStopsFollowTheDocumentsTabWidth) {
    Doc->DefaultTab = 1000;
    Add("a\tb\tc");
    EndPar();
    Lay(9000);
    // Each stop is converted from its own distance: 1000 twips give 533 units and 2000 give 1067,
    // not twice 533.
    EXPECT_EQ(Line(0).Positions[2], Units(1000));
    EXPECT_EQ(Line(0).Positions[4], Units(2000));
}

TEST_F(TabLayout, TextLongerThanTheRoomBeforeACentreStopStaysWhereItIs) {
    // The stop is only 160 units, 20 pixels, from the start. Half of the sixteen letters is wider
    // than that, so centring them would need a tab of negative width.
    Stops({PackTabStop(300, tkCenter, tlNone)});
    Add("\tabcdefghijklmnop");
    EndPar();
    Lay(9000);
    EXPECT_EQ(Line(0).Positions[1], Line(0).Positions[0]); // the tab keeps no width
}

TEST_F(TabLayout, AHangingIndentsFirstTabGoesToTheLeftIndentUnlessAnOwnStopIsThere) {
    P().ParFormat.FirstIndent = -400;
    P().ParFormat.LeftIndent = 500;
    Add("1.\tfirst");
    EndPar();
    Lay(9000);
    // The first line starts at 500 - 400 = 100 twips. With no stop of its own, the paragraph's
    // left indent acts as one for the tab after "1."; the stop at 300 set below comes earlier and
    // wins.
    EXPECT_EQ(Line(0).Positions[3], Units(500));

    Stops({PackTabStop(300, tkLeft, tlNone)});
    Lay(9000);
    EXPECT_EQ(Line(0).Positions[3], Units(300));
}

// ---- Alignment and justification ------------------------------------------------------------

TEST_F(LineLayoutTest, JustifiedLinesFillTheWidthExceptTheParagraphsLastLine) {
    P().ParFormat.Alignment = 3;
    for (int i = 0; i < 12; ++i)
        Add("lorem ipsum dolor ");
    Add("sit\namet consectetur ");
    for (int i = 0; i < 6; ++i)
        Add("lorem ipsum dolor ");
    EndPar();
    const int32_t Width = 4000;
    Lay(Width);
    ASSERT_GE(LineCount(), 4);
    bool SawLineBreak = false;
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TLine& L = Line(i);
        const std::string T = LineText(i);
        int32_t End = L.CharCount;
        // Paragraph marks and breaks have byte values up to 8. They and the hanging spaces before
        // them are skipped, leaving End at the right edge of the last visible character.
        if (uint8_t(T.back()) <= 8) --End;
        while (End > 0 && T[size_t(End) - 1] == ' ')
            --End;
        if (i + 1 < LineCount()) {
            EXPECT_EQ(L.Positions[size_t(End)], L.MaxWidth) << i << " [" << T << "]";
        } else {
            EXPECT_LT(L.Positions[size_t(End)], L.MaxWidth - 100);
        }
        SawLineBreak |= T.back() == '\x07';
    }
    // Makes sure that a line ended by a line break was among those checked: it is filled to the
    // width too, unlike the paragraph's last line.
    EXPECT_TRUE(SawLineBreak);
}

TEST_F(LineLayoutTest, CentredAndRightAlignedLinesShareTheSlackOfTheVisibleText) {
    struct Case {
        int32_t Alignment;
        int Divisor;
    } Cases[] = {{1, 2}, {2, 1}};
    Add("abc   ");
    EndPar();
    for (const Case& C : Cases) {
        P().ParFormat.Alignment = C.Alignment;
        Lay(3000);
        const TLine& L = Line(0);
        // The three trailing spaces don't count as visible text. Centring moves the line by half
        // of the slack, right alignment by all of it.
        const int32_t Slack = L.MaxWidth - Width("abc");
        EXPECT_EQ(L.Positions[0], Slack / C.Divisor) << C.Alignment;
    }
}

// ---- Heights and line spacing ---------------------------------------------------------------

TEST_F(LineLayoutTest, LineSpacingKinds) {
    Add("Line spacing");
    EndPar();
    Lay(9000);
    // A copy, because each later Lay builds the line anew while these values are still needed.
    const TLine Single = Line(0);
    const int32_t FontHeight = Single.FontAscent + Single.Descent;
    ASSERT_GT(FontHeight, 10);
    struct Case {
        const char* Name;
        int32_t Value, Rule;
        int32_t Height;
        bool Overhang;
    } Cases[] = {
        {"one and a half", 360, 1, Single.Height + MulDiv(FontHeight, 120, 240), false},
        {"double", 480, 1, Single.Height + FontHeight, false},
        {"exactly 15 pt", -300, 0, 20, false},
        {"exactly 6 pt", -120, 0, 8, true},
        {"at least 30 pt", 600, 0, 40, false},
        {"at least 1 pt", 20, 0, Single.Height, false},
    };
    // With rule 1 the value counts in 240ths of a single line: 360 adds 120/240 of the font
    // height. With rule 0 a negative value is an exact height and a positive one a minimum, at 15
    // twips per pixel: -300 gives 20 pixels, and 20 is too small to matter.
    for (const Case& C : Cases) {
        P().ParFormat.LineSpacing = C.Value;
        P().ParFormat.LineSpacingRule = C.Rule;
        Lay(9000);
        EXPECT_EQ(Line(0).Height, C.Height) << C.Name;
        EXPECT_EQ(Line(0).Overhang != 0, C.Overhang) << C.Name;
    }
}

TEST_F(LineLayoutTest, ExactSpacingSmallerThanTheTextMarksTheLineAndTheLineAbove) {
    for (int i = 0; i < 10; ++i)
        Add("exact spacing ");
    EndPar();
    // Exactly 100 twips is under 7 pixels, less than the text needs.
    P().ParFormat.LineSpacing = -100;
    P().ParFormat.LineSpacingRule = 0;
    Lay(2000);
    ASSERT_GE(LineCount(), 3);
    for (int32_t i = 0; i < LineCount(); ++i)
        EXPECT_TRUE(Line(i).Overhang) << i;
}

TEST_F(LineLayoutTest, RaisedTextMakesAnAtLeastLineTallerButNotAnExactOne) {
    struct Case {
        int32_t Value;
        bool Taller;
    } Cases[] = {{20, true}, {-400, false}};
    for (const Case& C : Cases) {
        Doc = std::make_unique<TDoc>(true);
        P().Text.Clear();
        P().Chars.Clear();
        P().ParFormat.LineSpacing = C.Value;
        P().ParFormat.LineSpacingRule = 0;
        Add("plain ");
        EndPar();
        Lay(9000);
        const int32_t Plain = Line(0).Height;

        Doc = std::make_unique<TDoc>(true);
        P().Text.Clear();
        P().Chars.Clear();
        P().ParFormat.LineSpacing = C.Value;
        P().ParFormat.LineSpacingRule = 0;
        Add("plain ");
        Format(cfVertOffset, 6);
        Add("raised");
        EndPar();
        Lay(9000);
        EXPECT_EQ(Line(0).MaxRaise, C.Taller ? 6 : 0);
        // The offset of 6 adds 120 twips to the line that may grow. The exact line keeps its
        // height, and its MaxRaise stays 0 as well.
        EXPECT_EQ(Line(0).Height - Plain, C.Taller ? Doc->TwipsToScreen(120) : 0) << C.Value;
    }
}

TEST_F(LineLayoutTest, SpaceBeforeAndAfterGoOnTheFirstAndLastLines) {
    for (int i = 0; i < 10; ++i)
        Add("spacing words ");
    EndPar();
    Lay(2000);
    ASSERT_GE(LineCount(), 3);
    std::vector<int32_t> Plain;
    for (int32_t i = 0; i < LineCount(); ++i)
        Plain.push_back(Line(i).Height);
    P().SpaceBefore = 240;
    P().SpaceAfter = 120;
    Lay(2000);
    // 240 twips are 16 pixels, added above the first line and reported by TopExtra; 120 twips are
    // 8 pixels, added to the last line. The lines between keep their heights.
    EXPECT_EQ(Line(0).Height, Plain[0] + 16);
    EXPECT_EQ(TopExtra(Line(0)), 16);
    EXPECT_EQ(Line(1).Height, Plain[1]);
    EXPECT_EQ(Line(LineCount() - 1).Height, Plain.back() + 8);
}

TEST_F(LineLayoutTest, EmptyParagraphTakesTheMetricsOfItsMarksFont) {
    Format(cfSize, 48);
    EndPar();
    Lay(9000);
    ASSERT_EQ(LineCount(), 1);
    TCharFormat Big = DefaultCharFormat;
    Big.Size = 48;
    TSharedFont& F = Font(Big);
    // The font's metrics are in eighths of a pixel, the line's in pixels, so they are rounded
    // before comparing.
    EXPECT_EQ(Line(0).Ascent, DivRound8(F.Ascent));
    EXPECT_EQ(Line(0).Descent, DivRound8(F.Descent));
}

// ---- List labels ------------------------------------------------------------------------------

TEST_F(LineLayoutTest, TheFirstLineStartsAfterItsListLabel) {
    P().ParFormat.List = 1;
    P().ParFormat.FirstIndent = -360;
    P().ParFormat.LeftIndent = 720;
    auto Label = std::make_unique<TPar>(Doc.get());
    Label->Flags = pfListLabel;
    // The label is a paragraph of its own that points back to its owner, while the owner keeps it
    // alive through LabelPar. Only the owner is laid out below, and that lays out the label too.
    Label->Extra().OwnerPar = &P();
    Label->ParFormat = P().ParFormat;
    Label->ParFormat.Alignment = 0;
    AddPlain(*Label, "12.");
    P().Extra().LabelPar = std::move(Label);
    for (int i = 0; i < 10; ++i)
        Add("list item text ");
    EndPar();
    Lay(3000);
    ASSERT_GE(LineCount(), 2);
    ASSERT_EQ(P().LabelPar()->LineCount(), 1);
    EXPECT_TRUE(ShowsListLabel(Line(0)));
    EXPECT_FALSE(ShowsListLabel(Line(1)));
    // The first line begins at 720 - 360 = 360 twips, where the label stands, and the text follows
    // directly after the label's width. Later lines start at the left indent.
    EXPECT_EQ(Line(0).Positions[0], Units(360) + Width("12."));
    EXPECT_EQ(Line(1).Positions[0], Units(720));
}

// ---- Line formats ---------------------------------------------------------------------------

TEST_F(LineLayoutTest, EachLineStartsWithTheFormatInForceThere) {
    Add("plain words here ");
    Format(cfBold, 1);
    Format(cfSize, 36);
    for (int i = 0; i < 8; ++i)
        Add("bold words ");
    EndPar();
    Lay(2000);
    ASSERT_GE(LineCount(), 3);
    TCharFormat F;
    DocLayout(*Doc).GetLineFormat(F, Line(0).StartFormat);
    EXPECT_EQ(F.Bold, DefaultCharFormat.Bold);
    DocLayout(*Doc).GetLineFormat(F, Line(LineCount() - 1).StartFormat);
    EXPECT_EQ(F.Bold, 1);
    EXPECT_EQ(F.Size, 36);

    // Laying out from a later line gives the same lines.
    std::vector<std::string> Before;
    for (int32_t i = 0; i < LineCount(); ++i)
        Before.push_back(LineText(i));
    P().BuildLines(1, Line(0).MaxWidth);
    ASSERT_EQ(LineCount(), int32_t(Before.size()));
    for (int32_t i = 0; i < LineCount(); ++i)
        EXPECT_EQ(LineText(i), Before[size_t(i)]);
}

TEST_F(LineLayoutTest, TheTextWalkReadsTheFormatsLayoutRead) {
    Add("aa ");
    Format(cfItalic, 1);
    Add("bb ");
    Format(cfLanguage, 1031);
    Add("cc");
    EndPar();
    Lay(9000);
    TLineTextWalk W(DocLayout(*Doc), Line(0));
    std::string Italic;
    // Records that change the format are items as well, so only plain items are collected, each
    // read from the paragraph's text at the walk's offset.
    while (W.Next())
        if (W.Item.Code == TTextItem::Plain && W.Format.Italic == 1)
            Italic.append(reinterpret_cast<const char*>(P().Text.Data) + W.Offset,
                          size_t(W.Item.Len));
    EXPECT_EQ(Italic, "bb cc");
    // The language record lies within the walked text, yet Format.Language is expected to keep the
    // default: the walk doesn't carry the language along as it does italic.
    EXPECT_EQ(W.Format.Language, DefaultCharFormat.Language);
}

} // namespace
} // namespace mv
