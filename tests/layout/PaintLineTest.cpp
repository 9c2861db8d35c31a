/*
 * Paints laid-out lines into small in-memory images and checks the pixels against positions taken
 * from the same layout. A test fills a paragraph with text and control records, closes and lays it
 * out with Finish, paints it with Paint, and compares ink or colour with the boundaries CharX
 * returns. The global Options decide much of what is drawn, so the fixture saves them and puts
 * them back. Painting with Direct set stands for print output, where selection, marks and field
 * shading must be absent. The last test drives the headless renderer with a document of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "foundation/Colors.h"
#include "foundation/Formats.h"
#include "foundation/Options.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "layout/HeadlessRender.h"
#include "layout/Hooks.h"
#include "layout/LineLayout.h"
#include "layout/LinePaint.h"
#include "tests/support/Hooks.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using platform::TDeviceContext;
using test::InkBox;
using test::PixelColor;
using test::SameColor;

constexpr TColor Yellow = RGBColor(255, 255, 0);
constexpr TColor Red = RGBColor(255, 0, 0);

// Plain bytes go into both buffers: Text holds characters mixed with control records, Chars one
// byte per character. The two must stay in step, because character positions count the entries of
// Chars.
void PutText(TPar& P, const std::string& S) {
    P.Text.Append(S.data(), int32_t(S.size()));
    P.Chars.Append(S.data(), int32_t(S.size()));
}
void PutRecord(TPar& P, int Code, int32_t Value) {
    AppendControlRecord(P.Text, Code, Value);
    // Only codes that stand for a character take a place in Chars. A format record such as
    // cfHighlight goes into Text alone, so it shifts no character index: in "aaa ", highlight,
    // "bbb", the first "b" is still character 4.
    if (IsCharCode(Code)) P.Chars.AppendByte(CharByteOfRecord(Code, Value));
}

// A windowless document with one body paragraph built by the test, laid out wide enough for
// one line, painted onto a white image at a fixed offset.
class PaintLineTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the root exists before Doc and
    // outlives it.
    TWindowlessRoot Env;
    // Copied before the constructor body changes the global options, so the destructor can restore
    // what the previous test left.
    TOptions SavedOptions = Options;
    TDoc Doc{true};
    static constexpr int32_t X = 60, Y = 10;

    // Starts from one paragraph with no content at all, not even its mark, which Finish appends.
    // Special symbols are off but all their types are allowed, so a test only has to switch
    // SpecSymbols on to see them.
    PaintLineTest() {
        SetPlainText(Doc, "");
        Par().Text.Clear();
        Par().Chars.Clear();
        Options.View.SpecSymbols = false;
        Options.View.SpecSymbTypesEx = 255;
        Options.Colors.SmrtClrs = false;
    }
    ~PaintLineTest() override { Options = SavedOptions; }

    TPar& Par() { return Doc.Par(0); }
    // Valid only once the paragraph has been laid out, since Lines is indexed without a check.
    TLine& Line(int32_t I = 0) { return *Par().Lines[size_t(I)]; }

    // Call this after all text and records are in, because the paragraph mark it appends must come
    // last. A failed ASSERT here leaves only this helper, not the test, so tests that need more
    // than one line assert the count themselves.
    void Finish(int32_t WidthPx = 600) {
        PutRecord(Par(), rcSpecialChar, scParMark);
        Par().TextChanged();
        Par().Normalize();
        // The width is in eighths of a pixel at 100% zoom: 600 pixels become 4800 units.
        BuildParLines(Par(), 0, WidthPx * 8);
        ASSERT_GE(Par().LineCount(), 1);
    }

    // Device x of the boundary before character I of the line.
    int32_t CharX(int32_t I, int32_t LineIndex = 0) {
        TLine& l = Line(LineIndex);
        FormatForZoom(l);
        // Positions are in eighths of a pixel at 100%, so dividing by 800 applies both the unit
        // and the percentage: 80 units give 10 pixels at zoom 100 and 15 at zoom 150. The 64-bit
        // product keeps a large position from overflowing.
        int32_t x = int32_t(int64_t(l.Positions[0]) * DocLayout(Doc).LayoutZoom / 800);
        const auto w = ZoomWidthsOf(l);
        for (int32_t i = 0; i < I; ++i)
            x += w[size_t(i)];
        return X + x;
    }

    // With default parameters this paints as on screen. The 700 by 80 image leaves room for a 600
    // pixel line starting at X = 60. Flush completes pending drawing before a test reads pixels.
    std::unique_ptr<TDeviceContext> Paint(TLinePaintParams Params = {}, int32_t LineIndex = 0) {
        auto dc = std::make_unique<TDeviceContext>(700, 80);
        PaintLine(DocLayout(Doc), Line(LineIndex), *dc, X, Y, Params);
        dc->Flush();
        return dc;
    }

    // The columns of the image holding a pixel of Color.
    static std::pair<int32_t, int32_t> ColumnsOf(TDeviceContext& DC, TColor Color,
                                                 int Tolerance = 0, int32_t Row = -1) {
        // The result is half-open: the first matching column and one past the last, so it compares
        // directly with CharX boundaries. Gaps between matches are not seen. With no match it
        // stays {INT32_MAX, INT32_MIN}, which tests use as the sign that the colour is absent. A
        // negative Row scans the whole image.
        int32_t l = INT32_MAX, r = INT32_MIN;
        for (int32_t y = Row < 0 ? 0 : Row; y < (Row < 0 ? DC.Height() : Row + 1); ++y)
            for (int32_t x = 0; x < DC.Width(); ++x)
                if (SameColor(PixelColor(DC, x, y), Color, Tolerance)) {
                    l = std::min(l, x);
                    r = std::max(r, x + 1);
                }
        return {l, r};
    }
};

TEST_F(PaintLineTest, TextInkLiesInTheLineBox) {
    PutText(Par(), "Hello world");
    Finish();
    auto dc = Paint();
    const TRect ink = InkBox(*dc);
    ASSERT_FALSE(ink.IsEmpty());
    // One pixel of slack on either side allows for anti-aliased glyph edges.
    EXPECT_GE(ink.Left, CharX(0) - 1);
    EXPECT_LE(ink.Right, CharX(11) + 1);
    EXPECT_GE(ink.Top, Y);
    EXPECT_LE(ink.Bottom, Y + PaintHeight(Line()));
}

TEST_F(PaintLineTest, HighlightCoversItsCharactersAtEveryZoom) {
    PutText(Par(), "aaa ");
    PutRecord(Par(), cfHighlight, int32_t(Yellow));
    PutText(Par(), "bbb");
    // The automatic colour ends the highlight, so " ccc" stays on white paper and the yellow must
    // stop at boundary 7.
    PutRecord(Par(), cfHighlight, int32_t(AutoColorValue));
    PutText(Par(), " ccc");
    Finish();
    for (int32_t zoom : {100, 150, 75}) {
        TDocLayout& l = DocLayout(Doc);
        // The zoom changes after layout, and the line is not built again. CharX formats the line
        // for the new zoom when called. The resolution follows the zoom: 75% of 96 dpi is 72, 150%
        // is 144.
        l.Zoom = l.LayoutZoom = zoom;
        l.ZoomedDpiX = l.ZoomedDpiY = 96 * zoom / 100;
        auto dc = Paint();
        const auto cols = ColumnsOf(*dc, Yellow);
        EXPECT_EQ(cols.first, CharX(4)) << zoom;
        EXPECT_EQ(cols.second, CharX(7)) << zoom;
    }
}

// The highlight takes the text's height: below the room that exact spacing leaves above the
// text, and down past raised and lowered characters.
TEST_F(PaintLineTest, HighlightSpansTheTextOfExactlySpacedAndRaisedLines) {
    struct TCase {
        const char* Name;
        int32_t Rule, Spacing;
    };
    // The sign of the spacing selects the rule: with rule 0 a negative value is exact and a
    // positive one a minimum. At 96 dpi, 720 twips are 48 pixels and 160 twips a little under 11,
    // so the first leaves room above the text and the second cuts into it.
    const TCase cases[] = {{"exact, taller than the text", 0, -720},
                           {"exact, shorter than the text", 0, -160},
                           {"at least, raised and lowered", 0, 20},
                           {"multiple, raised and lowered", 1, 360}};
    for (const TCase& c : cases) {
        SetPlainText(Doc, "");
        Par().Text.Clear();
        Par().Chars.Clear();
        Par().ParFormat.LineSpacingRule = c.Rule;
        Par().ParFormat.LineSpacing = c.Spacing;
        PutRecord(Par(), cfHighlight, int32_t(Yellow));
        PutText(Par(), "a ");
        PutRecord(Par(), cfVertOffset, 6);
        PutText(Par(), "b ");
        PutRecord(Par(), cfVertOffset, -4);
        PutText(Par(), "c ");
        PutRecord(Par(), cfVertOffset, 0);
        PutText(Par(), "d");
        Finish();
        const TLine& l = Line();
        const int32_t text = l.Ascent + l.Descent;
        // The factor 20 turns points into twips, so a raise and a lowering that add up to 10
        // points make 200 twips before the change to pixels.
        const int32_t raise = Doc.TwipsToScreen((l.MaxRaise + l.MaxLower) * 20);
        // Only exact spacing leaves room above the text. The maximum with 0 covers the case where
        // the spacing is smaller than the text.
        const int32_t room = c.Spacing < 0 ? std::max(0, Doc.TwipsToScreen(-c.Spacing) - text) : 0;
        const int32_t top = Y + TopExtra(l) + room;
        // The highlight may not run past the painted height of the line, which matters when exact
        // spacing is smaller than the text.
        const int32_t bottom = std::min(Y + PaintHeight(l), top + text + raise);
        auto dc = Paint();
        int32_t first = INT32_MAX, last = INT32_MIN;
        for (int32_t y = 0; y < dc->Height(); ++y)
            for (int32_t x = 0; x < dc->Width(); ++x)
                if (SameColor(PixelColor(*dc, x, y), Yellow)) {
                    first = std::min(first, y);
                    last = std::max(last, y + 1);
                }
        EXPECT_EQ(first, top) << c.Name;
        EXPECT_EQ(last, bottom) << c.Name;
        // Confirms that the two cases with positive spacing really contain raised or lowered text,
        // so their expected bottom does include that part.
        if (c.Spacing > 0) EXPECT_GT(raise, 0) << c.Name;
    }
}

TEST_F(PaintLineTest, SelectionIsInvertedOverItsCharactersOnScreenOnly) {
    PutText(Par(), "one two three");
    Finish();
    // Characters 4 to 6 are "two"; the end position 7 is exclusive.
    Doc.Selection->SetRange(0, 4, 0, 7);
    auto dc = Paint();
    // Above the text the selection shows as inverted paper.
    int32_t l = INT32_MAX, r = INT32_MIN;
    // Only the top row of the line is scanned, where no glyph ink is expected, so a black pixel
    // there must be inverted white paper.
    for (int32_t x = 0; x < dc->Width(); ++x)
        if (SameColor(PixelColor(*dc, x, Y), clBlack, 8)) {
            l = std::min(l, x);
            r = std::max(r, x + 1);
        }
    EXPECT_EQ(l, CharX(4));
    EXPECT_EQ(r, CharX(7));
    TLinePaintParams direct;
    direct.Direct = true;
    auto printed = Paint(direct);
    EXPECT_EQ(test::CountPixels(*printed, TRect{0, Y, 700, Y + 1}, clBlack, 8), 0);
}

TEST_F(PaintLineTest, SelectionRangesOfALineAreFoundAmongMany) {
    PutText(Par(), "aaaa bbbb cccc dddd eeee");
    Finish(60); // several lines
    ASSERT_GE(Par().LineCount(), 3);
    const int32_t l1 = Line(1).FirstChar, l1End = l1 + Line(1).CharCount;
    struct TCase {
        std::vector<std::pair<int32_t, int32_t>> Ranges; // in paragraph 0
        bool Found;
        int32_t First, Last;
    };
    const std::vector<TCase> cases = {
        {{{0, 1}, {l1, l1 + 1}, {l1End, l1End + 1}}, true, 1, 1},
        {{{0, l1}, {l1End, l1End + 2}}, false, 0, 0}, // touching both ends only
        {{{0, l1 + 1}, {l1 + 2, l1 + 3}, {l1End - 1, l1End + 1}}, true, 0, 2},
        {{{l1 - 2, l1 - 1}}, false, 0, 0},
        {{{l1, l1}}, false, 0, 0}, // a caret shares nothing
    };
    for (const TCase& c : cases) {
        // The count is set first so that there is a range object for MakeRange to fill at every
        // index.
        Doc.Selection->SetCount(int32_t(c.Ranges.size()));
        for (size_t i = 0; i < c.Ranges.size(); ++i)
            MakeRange(0, c.Ranges[i].first, 0, c.Ranges[i].second,
                      *Doc.Selection->Ranges(int32_t(i)));
        int32_t first = -1, last = -1;
        EXPECT_EQ(GetSelectionRangeIndexes(Line(1), first, last), c.Found) << c.Ranges.size();
        if (c.Found) {
            EXPECT_EQ(first, c.First);
            EXPECT_EQ(last, c.Last);
        }
    }
}

TEST_F(PaintLineTest, ItalicSelectionStartHasASlantedEdge) {
    PutText(Par(), "one ");
    PutRecord(Par(), cfItalic, 1);
    PutText(Par(), "two");
    Finish();
    Doc.Selection->SetRange(0, 4, 0, 7);
    auto dc = Paint();
    // Two black pixels side by side are required, so a single dark pixel does not pass for the
    // edge of the selection. A result of -1 means the row has no such pair.
    auto leftAt = [&](int32_t y) {
        for (int32_t x = 0; x < dc->Width(); ++x)
            if (SameColor(PixelColor(*dc, x, y), clBlack, 8) &&
                SameColor(PixelColor(*dc, x + 1, y), clBlack, 8))
                return x;
        return -1;
    };
    // An italic slant leans to the right going up, so the selection must start further right in
    // the top row than in the bottom one.
    const int32_t top = leftAt(Y), bottom = leftAt(Y + PaintHeight(Line()) - 1);
    ASSERT_GE(top, 0);
    ASSERT_GE(bottom, 0);
    EXPECT_GT(top, bottom);
}

TEST_F(PaintLineTest, MarksShowOnlyWhenOnAndNeverInPrint) {
    PutText(Par(), "a");
    PutRecord(Par(), rcSpecialChar, scNonBreakingSpace);
    PutText(Par(), "b");
    Finish();
    // Ink right of "b" (the pilcrow) and between "a" and "b" (the degree sign).
    auto marksAt = [&](TDeviceContext& DC) {
        // The characters are "a", the space, "b" and the paragraph mark, at indexes 0 to 3. The
        // middle box is narrowed by a pixel on each side to keep the edges of the letters out.
        const TRect mid{CharX(1) + 1, Y, CharX(2) - 1, Y + 40};
        const TRect end{CharX(3), Y, CharX(4) + 2, Y + 40};
        return std::pair{!InkBox(DC, clWhite, 60, mid).IsEmpty(),
                         !InkBox(DC, clWhite, 60, end).IsEmpty()};
    };
    EXPECT_EQ(marksAt(*Paint()), (std::pair{false, false}));
    Options.View.SpecSymbols = true;
    EXPECT_EQ(marksAt(*Paint()), (std::pair{true, true}));
    TLinePaintParams direct;
    direct.Direct = true;
    EXPECT_EQ(marksAt(*Paint(direct)), (std::pair{false, false}));
    // The types act as a filter on top of SpecSymbols: with only mtSpaces the degree sign stays
    // and the pilcrow goes.
    Options.View.SpecSymbTypesEx = mtSpaces;
    EXPECT_EQ(marksAt(*Paint()), (std::pair{true, false}));
}

TEST_F(PaintLineTest, AMarkInsideARunOfColouredTextKeepsTheMarkColour) {
    // "nn nn" is one plain item: the space's mark is drawn in the mark colour, between red
    // letters on both sides.
    PutRecord(Par(), cfColor, int32_t(Red));
    PutRecord(Par(), cfSize, 48);
    PutText(Par(), "nn nn");
    Finish();
    Options.View.SpecSymbols = true;
    Options.View.SpecSymbTypesEx = mtSpaces;
    auto dc = Paint();
    // Character 2 is the space. The box is one pixel narrower on each side, so the red edges of
    // the neighbouring letters are not counted.
    const TRect space{CharX(2) + 1, 0, CharX(3) - 1, dc->Height()};
    ASSERT_FALSE(InkBox(*dc, clWhite, 60, space).IsEmpty());
    int32_t red = 0;
    for (int32_t y = space.Top; y < space.Bottom; ++y)
        for (int32_t x = space.Left; x < space.Right; ++x)
            red += SameColor(PixelColor(*dc, x, y), Red, 60);
    EXPECT_EQ(red, 0);
    const auto letters = ColumnsOf(*dc, Red, 60);
    // Red must be found on both sides of the space, which shows that the letters kept their own
    // colour.
    EXPECT_LT(letters.first, CharX(2));
    EXPECT_GT(letters.second, CharX(3));
}

TEST_F(PaintLineTest, SpellMarksRunUnderTheirCharacters) {
    PutText(Par(), "good baad good");
    Finish();
    // The mark covers characters 5 to 8, "baad", with 9 as its exclusive end. It is added after
    // layout because it affects painting alone.
    Par().Extra().SpellMarks.push_back({5, 9, int32_t(Red)});
    Options.Spellcheck.Flags2 = 0x180;
    auto dc = Paint();
    const auto cols = ColumnsOf(*dc, Red, 40);
    EXPECT_EQ(cols.first, CharX(5));
    EXPECT_EQ(cols.second, CharX(9));
    TLinePaintParams direct;
    direct.Direct = true;
    EXPECT_EQ(ColumnsOf(*Paint(direct), Red, 40).first, INT32_MAX);
    // With bit 0x100 cleared and 0x80 still set, the marks must disappear.
    Options.Spellcheck.Flags2 = 0x80;
    EXPECT_EQ(ColumnsOf(*Paint(), Red, 40).first, INT32_MAX);
}

// The underline ink below the baseline, in columns from A to B.
int32_t UnderlineInk(TDeviceContext& DC, int32_t A, int32_t B, int32_t Top, int32_t Bottom) {
    // Counts the pixels that differ clearly from white. For a strip one row high the result equals
    // B - A only when the ink has no gap, which is how the word underline test recognises a bar.
    int32_t n = 0;
    for (int32_t x = A; x < B; ++x)
        for (int32_t y = Top; y < Bottom; ++y)
            n += !SameColor(PixelColor(DC, x, y), clWhite, 96);
    return n;
}

TEST_F(PaintLineTest, WordUnderlineSkipsSpacesAndTheParagraphMarkIsNeverUnderlined) {
    PutRecord(Par(), cfUnderline, 2);
    // "ab" takes boundaries 0 to 2, the four spaces 2 to 6, "cd" 6 to 8, and the paragraph mark
    // follows at 8.
    PutText(Par(), "ab    cd");
    Finish();
    Options.View.SpecSymbols = true;
    Options.View.SpecSymbTypesEx = mtParagraphs;
    auto dc = Paint();
    // The underline's rows: those that hold ink all along "ab".
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < dc->Height(); ++y)
        if (UnderlineInk(*dc, CharX(0), CharX(2), y, y + 1) == CharX(2) - CharX(0))
            rows.push_back(y);
    ASSERT_FALSE(rows.empty());
    for (int32_t y : rows) {
        EXPECT_EQ(UnderlineInk(*dc, CharX(6), CharX(8), y, y + 1), CharX(8) - CharX(6));
        // The stretch is a pixel shorter at both ends, because the bars of the words may touch the
        // boundaries.
        EXPECT_EQ(UnderlineInk(*dc, CharX(2) + 1, CharX(6) - 1, y, y + 1), 0);
        // The pilcrow is drawn, but no bar runs under it.
        EXPECT_EQ(UnderlineInk(*dc, CharX(8) + 1, CharX(9), y, y + 1), 0);
    }
    // Shows that the pilcrow was painted at all; without this, the empty rows under it would prove
    // nothing.
    EXPECT_FALSE(InkBox(*dc, clWhite, 96, TRect{CharX(8), 0, CharX(9), 80}).IsEmpty());
}

TEST_F(PaintLineTest, TouchingRunsOfTwoSizesShareOneUnderlinePlacedByTheLarger) {
    PutRecord(Par(), cfUnderline, 1);
    PutRecord(Par(), cfSize, 20);
    PutText(Par(), "nn");
    PutRecord(Par(), cfSize, 60);
    PutText(Par(), "nn");
    PutRecord(Par(), cfSize, 20);
    PutRecord(Par(), cfColor, int32_t(Red));
    PutText(Par(), "nn");
    Finish();
    auto dc = Paint();
    // Rows with ink all along a stretch: "n" has no descender, so only the bar fills them.
    auto barRows = [&](int32_t A, int32_t B, TColor C, int Tolerance) {
        // Returns the row numbers, not just how many there are, so equal results mean the bars
        // agree in both height and thickness.
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < dc->Height(); ++y) {
            bool all = true;
            for (int32_t x = A; x < B && all; ++x)
                all = SameColor(PixelColor(*dc, x, y), C, Tolerance);
            if (all) rows.push_back(y);
        }
        return rows;
    };
    const std::vector<int32_t> small = barRows(CharX(0), CharX(2), clBlack, 60);
    const std::vector<int32_t> big = barRows(CharX(2), CharX(4), clBlack, 60);
    ASSERT_FALSE(big.empty());
    // The small run must use the very rows of the large one, so a single straight bar runs through
    // both sizes.
    EXPECT_EQ(small, big);
    // A run of another colour gets its own bar, placed by its own font: thinner here.
    const std::vector<int32_t> red = barRows(CharX(4), CharX(6), Red, 60);
    ASSERT_FALSE(red.empty());
    EXPECT_LT(red.size(), big.size());
}

// Breaks may fall after every second letter of a word.
class TEveryOtherLetter : public THyphenator {
public:
    bool HasData(int32_t) override { return true; }
    void Hyphenate(int32_t, const WideString& Word, std::vector<int32_t>& Points) override {
        Points.clear();
        // The bound keeps at least two letters after a break: a word of 8 letters gives 2, 4 and
        // 6, and one of 5 letters gives only 2.
        for (int32_t i = 2; i + 2 <= int32_t(Word.size()); i += 2)
            Points.push_back(i);
    }
};

TEST_F(PaintLineTest, ALineEndingAtAHyphenationPointShowsAHyphen) {
    TEveryOtherLetter hyphenator;
    // The hook points to the local hyphenator, so the old hooks are put back as soon as layout is
    // done and before that object goes away. A failed check inside Finish does not skip this,
    // since it returns to this test.
    const TLayoutHooks old = LayoutHooks();
    test::SetLayoutHook(&TLayoutHooks::Hyphenator, &hyphenator);
    Doc.HyphenationSettings = {TDoc::HyphAutomatic, 0, 0};
    PutText(Par(), "aa abcdefghijklmnopqrstuvwx zz");
    Finish(110);
    SetLayoutHooks(old);
    ASSERT_GE(Par().LineCount(), 2);
    ASSERT_TRUE(Line().Hyphenated);
    const int32_t n = Line().CharCount;
    auto dc = Paint();
    // The hyphen: ink after the last letter's own glyph, inside the line's last boundary.
    const TRect last = InkBox(*dc, clWhite, 96, TRect{CharX(n - 1), 0, CharX(n), 80});
    // Clearing the flag without a new layout paints the same characters with no hyphen. The
    // difference in the last character's box is then the hyphen alone.
    Line().Hyphenated = 0;
    auto plain = Paint();
    const TRect lastPlain = InkBox(*plain, clWhite, 96, TRect{CharX(n - 1), 0, CharX(n), 80});
    Line().Hyphenated = 1;
    EXPECT_GT(last.Right, lastPlain.Right);
    EXPECT_LE(last.Right, CharX(n) + 1);
}

TEST_F(PaintLineTest, NoteReferenceShowsItsMarkTextInItsBox) {
    auto field = std::make_unique<TField>();
    // The raw pointer stays usable after the move, because Doc.Fields takes over the object
    // itself.
    TField* ref = field.get();
    ref->Kind = fkNoteRef;
    ref->NumberText = "12";
    Doc.Fields.push_back(std::move(field));
    PutText(Par(), "word");
    // The start and end records take no character position, so the reference mark is character 4,
    // right after "word".
    PutRecord(Par(), rcFieldStart, int32_t(ref->Handle()));
    PutRecord(Par(), rcSpecialChar, scNoteRefMark);
    PutRecord(Par(), rcFieldEnd, int32_t(ref->Handle()));
    PutText(Par(), " more");
    Finish();
    auto dc = Paint();
    const TRect mark = InkBox(*dc, clWhite, 96, TRect{CharX(4), 0, CharX(5), 80});
    ASSERT_FALSE(mark.IsEmpty());
    // Two digits need about twice the width of one: the box holds the whole text.
    EXPECT_GE(mark.Width(), (CharX(5) - CharX(4)) / 2);
    const TRect before = InkBox(*dc, clWhite, 96, TRect{CharX(3), 0, CharX(4), 80});
    EXPECT_LE(before.Right, CharX(4) + 1);
}

TEST_F(PaintLineTest, OptionalHyphenShowsOnlyAtTheLineEnd) {
    // The optional hyphen is character 2 and "cd" is 3 and 4, so boundary 5 is where the visible
    // text ends.
    PutText(Par(), "ab");
    PutRecord(Par(), rcSpecialChar, scOptionalHyphen);
    PutText(Par(), "cd");
    Finish();
    auto dc = Paint();
    // Inside the line it is zero wide and draws nothing: "b" and "c" touch.
    EXPECT_EQ(CharX(2), CharX(3));
    const TRect ink = InkBox(*dc);
    EXPECT_LE(ink.Right, CharX(5) + 1);
}

TEST_F(PaintLineTest, LeadersOfTwoLinesLineUp) {
    // Two paragraphs with a dotted right tab at the same stop, after text of different
    // lengths: their dots stand at the same columns.
    TTabTable tabs;
    // 4320 twips are three inches, or 288 pixels at 96 dpi. The same table serves both paragraphs,
    // so only the start of the tab differs.
    tabs.Add(PackTabStop(4320, 2, 1));
    const int32_t table = TabManager->RegisterTable(tabs);
    std::vector<std::set<int32_t>> dots;
    for (const char* lead : {"x", "a much longer start"}) {
        SetPlainText(Doc, "");
        Par().Text.Clear();
        Par().Chars.Clear();
        Par().ParFormat.TabTable = table;
        PutText(Par(), lead);
        PutRecord(Par(), rcSpecialChar, scTab);
        PutText(Par(), "9");
        Finish();
        auto dc = Paint();
        std::set<int32_t> cols;
        const int32_t tabStart = CharX(int32_t(std::string(lead).size()));
        const int32_t tabEnd = CharX(int32_t(std::string(lead).size()) + 1);
        // Starting 8 pixels into the tab keeps the last letter's ink out of the columns. The scan
        // stops at the tab's end, before the "9".
        for (int32_t x = tabStart + 8; x < tabEnd; ++x)
            for (int32_t y = 0; y < dc->Height(); ++y)
                if (!SameColor(PixelColor(*dc, x, y), clWhite, 96)) {
                    cols.insert(x);
                    break;
                }
        ASSERT_FALSE(cols.empty()) << lead << " " << tabStart << " " << tabEnd;
        dots.push_back(cols);
    }
    std::set<int32_t> common;
    // The longer text leaves a shorter tab, so its dots begin further right. From that column on
    // both sets must be identical, which holds only if the dots follow a fixed grid instead of the
    // start of the tab.
    for (int32_t x : dots[0])
        if (x >= *dots[1].begin()) common.insert(x);
    EXPECT_EQ(common, dots[1]);
}

TEST_F(PaintLineTest, TextOfTheLineBelowThatReachesIntoTheLineIsPaintedAgain) {
    // Exact spacing far below the text: each line's capitals reach into the line above.
    Par().ParFormat.LineSpacingRule = 0;
    Par().ParFormat.LineSpacing = -160;
    PutRecord(Par(), cfSize, 48);
    PutText(Par(), "HHHH");
    PutRecord(Par(), rcSpecialChar, scLineBreak);
    PutText(Par(), "HHHH");
    Finish();
    ASSERT_EQ(Par().LineCount(), 2);
    TPage page;
    int32_t top = 0;
    // The test places the lines on a page itself, stacking them by their Height so that the second
    // starts right below the first.
    for (auto& l : Par().Lines) {
        l->Page = &page;
        l->Top = top;
        top += l->Height;
    }
    auto inkOf = [&](TLinePaintParams Params) {
        auto dc = Paint(Params);
        // This counts white pixels, so a lower result means more ink. Only the box of the first
        // line is looked at.
        return test::CountPixels(*dc, TRect{0, Y, 700, Y + PaintHeight(Line())}, clWhite, 96);
    };
    TLinePaintParams alone;
    alone.Neighbours = false;
    // More of the box is inked (fewer white pixels) with the neighbour painted again.
    EXPECT_LT(inkOf({}), inkOf(alone));
    // The page is a local object and dies before Doc, so the lines must not keep pointing to it.
    for (auto& l : Par().Lines)
        l->Page = nullptr;
}

TEST_F(PaintLineTest, ListLabelEndsWhereTheTextStarts) {
    Par().ParFormat.List = 1;
    // The label is a paragraph of its own, owned by the listed paragraph and pointing back to it
    // through OwnerPar. It must be filled before Finish, because laying out the owner also builds
    // the label's lines.
    Par().Extra().LabelPar = std::make_unique<TPar>(&Doc);
    TPar& label = *Par().LabelPar();
    label.Flags |= pfListLabel;
    label.Extra().OwnerPar = &Par();
    label.ParFormat = DefaultParFormat;
    PutText(label, "IV.");
    PutText(Par(), "text");
    Finish();
    ASSERT_FALSE(label.Lines.empty());
    ASSERT_TRUE(ShowsListLabel(Line()));
    auto dc = Paint();
    const TRect ink = InkBox(*dc, clWhite, 96, TRect{0, 0, CharX(0), 80});
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_LE(ink.Right, CharX(0));
    EXPECT_GE(ink.Right, CharX(0) - 4);
    // The label's glyphs share the text's baseline.
    const TRect text = InkBox(*dc, clWhite, 96, TRect{CharX(0), 0, 700, 80});
    // Neither "IV." nor "text" has a descender, so the lowest ink of both lies on the baseline.
    EXPECT_EQ(ink.Bottom, text.Bottom);
}

// Bullet mode: the labels of the listed paragraphs show inverted and the text shows no
// selection, though the selection holds the listed paragraphs; print output shows neither.
TEST_F(PaintLineTest, BulletModeInvertsTheListedLabelsInsteadOfTheSelection) {
    SetPlainText(Doc, "one\ntwo");
    for (int32_t i = 0; i < 2; ++i) {
        TPar& p = Doc.Par(i);
        p.ParFormat.List = 1;
        p.Extra().LabelPar = std::make_unique<TPar>(&Doc);
        TPar& label = *p.LabelPar();
        label.Flags |= pfListLabel;
        label.Extra().OwnerPar = &p;
        label.ParFormat = DefaultParFormat;
        PutText(label, i == 0 ? "1." : "2.");
        // SetPlainText already supplied the text, so the paragraphs are laid out directly here
        // instead of through Finish, which would append another mark.
        BuildParLines(p, 0, 600 * 8);
        ASSERT_FALSE(label.Lines.empty());
        ASSERT_TRUE(ShowsListLabel(*p.Lines[0]));
    }
    auto paint = [&](int32_t ParIndex, bool Direct) {
        auto dc = std::make_unique<TDeviceContext>(700, 80);
        TLinePaintParams params;
        params.Direct = Direct;
        PaintLine(DocLayout(Doc), *Doc.Par(ParIndex).Lines[0], *dc, X, Y, params);
        dc->Flush();
        return dc;
    };
    // Where the label of a paragraph lies: it ends where the text starts.
    auto labelBox = [&](int32_t ParIndex) {
        TLine& line = *Doc.Par(ParIndex).Lines[0];
        TLine& label = *Doc.Par(ParIndex).LabelPar()->Lines.back();
        FormatForZoom(line);
        FormatForZoom(label);
        // Computes the left edge of the text as CharX does, but for a chosen paragraph; the box
        // then reaches left by the sum of the label's zoomed widths.
        const int32_t textX =
            X + int32_t(int64_t(line.Positions[0]) * DocLayout(Doc).LayoutZoom / 800);
        int32_t width = 0;
        for (int32_t w : ZoomWidthsOf(label))
            width += w;
        return TRect{textX - width, Y, textX, Y + PaintHeight(line)};
    };
    // Both reference sets are painted before the selection and bullet mode are set, so they show
    // the lines in their normal state.
    std::unique_ptr<TDeviceContext> plain[2] = {paint(0, false), paint(1, false)};
    std::unique_ptr<TDeviceContext> printed[2] = {paint(0, true), paint(1, true)};

    Doc.Selection->SetRange(1, 0, 1, Doc.Par(1).CharCount());
    DocLayout(Doc).BulletMode = true;
    // Only paragraph 1 is listed. Paragraph 0 must come out unchanged, which shows that the mode
    // alone inverts nothing.
    DocLayout(Doc).BulletPars = {1};
    for (int32_t i = 0; i < 2; ++i) {
        auto shown = paint(i, false);
        const TRect box = labelBox(i);
        ASSERT_GT(box.Right, box.Left);
        int32_t differing = 0;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 700; ++x) {
                const TColor before = PixelColor(*plain[i], x, y);
                const bool inverted = i == 1 && box.Contains(TPoint{x, y});
                // Inverting flips the three colour bytes, and the mask drops the top byte that the
                // complement would set: white 0xFFFFFF becomes 0. Outside the label box the wanted
                // pixel is the old one, so a selection shown over the text would be counted as a
                // difference.
                const TColor want = inverted ? TColor(~before & 0xFFFFFF) : before;
                if (!SameColor(PixelColor(*shown, x, y), want, 8)) ++differing;
            }
        EXPECT_EQ(differing, 0) << "paragraph " << i;
        auto direct = paint(i, true);
        // Equal counts of black pixels show that neither the label nor the selection was inverted
        // in print.
        EXPECT_EQ(test::CountPixels(*direct, TRect{0, 0, 700, 80}, clBlack, 8),
                  test::CountPixels(*printed[i], TRect{0, 0, 700, 80}, clBlack, 8));
    }
}

TEST_F(PaintLineTest, FieldShadingFollowsItsOptionAndSkipsLinkFields) {
    PutText(Par(), "see ");
    auto field = std::make_unique<TField>();
    TField* f = field.get();
    Doc.Fields.push_back(std::move(field));
    PutRecord(Par(), rcFieldStart, int32_t(f->Handle()));
    PutText(Par(), "page");
    PutRecord(Par(), rcFieldEnd, int32_t(f->Handle()));
    PutText(Par(), " now");
    Finish();
    // The field's range is set by hand to the characters of "page", 4 to 8, since the field
    // records themselves take no position.
    MakeRange(0, 4, 0, 8, f->Range);
    struct TCase {
        uint8_t Type;
        int32_t Shading;
        bool Marks;
        bool Direct;
        bool Shaded;
    };
    // Shading 2 shows on screen regardless of the marks, 1 only while special symbols are on, and
    // 0 not at all. Print output has none even at 2, and neither do link and symbol fields.
    const std::vector<TCase> cases = {
        {ftPage, 2, false, false, true},    {ftPage, 1, true, false, true},
        {ftPage, 1, false, false, false},   {ftPage, 0, true, false, false},
        {ftPage, 2, false, true, false},    {ftHyperlink, 2, false, false, false},
        {ftSymbol, 2, false, false, false},
    };
    for (const TCase& c : cases) {
        f->FieldType = c.Type;
        Options.View.FldShading = c.Shading;
        Options.View.SpecSymbols = c.Marks;
        TLinePaintParams params;
        params.Direct = c.Direct;
        auto dc = Paint(params);
        // The top row of the line, above the glyphs' anti-aliased edges.
        const auto cols = ColumnsOf(*dc, PaintSilver, 0, Y);
        if (!c.Shaded) {
            EXPECT_EQ(cols.first, INT32_MAX) << int(c.Type) << " " << c.Shading;
            continue;
        }
        EXPECT_EQ(cols.first, CharX(4)) << int(c.Type) << " " << c.Shading;
        EXPECT_EQ(cols.second, CharX(8)) << int(c.Type) << " " << c.Shading;
    }
}

// Marks drawn around the text: each appears only with its option, never in print.
TEST_F(PaintLineTest, DecorationsBesideTheTextFollowTheirOptions) {
    struct TCase {
        const char* Name;
        std::function<void(TParFormat&)> Setup; // before layout
        std::function<void(bool)> Option;       // switches the decoration on or off
        TRect Probe;                            // relative to the line's origin
        bool InPrint;
    };
    TTabTable bars;
    // 1440 twips are 96 pixels at 96 dpi, which is why the probe for the bar starts at 96.
    bars.Add(PackTabStop(1440, 4, 0)); // a bar tab at one inch
    const int32_t barTable = TabManager->RegisterTable(bars);
    const std::vector<TCase> cases = {
        {"bar tab", [&](TParFormat& F) { F.TabTable = barTable; }, [](bool) {}, TRect{96, 0, 97, 3},
         true},
        {"margin guide", [](TParFormat&) {}, [](bool On) { Options.View.MarginBorders = On; },
         TRect{-1, 0, 0, 10}, false},
        {"attribute icon", [](TParFormat& F) { F.KeepWithNext = 1; },
         [](bool On) { Options.View.SpecSymbols = On; }, TRect{-36, 0, -24, 30}, false},
    };
    for (const TCase& c : cases) {
        SetPlainText(Doc, "");
        Par().Text.Clear();
        Par().Chars.Clear();
        c.Setup(Par().ParFormat);
        PutText(Par(), "text");
        Finish();
        // Probes are relative to the line's origin, and negative values reach into the space left
        // of the text, where the guide and the icon are drawn.
        const TRect probe{X + c.Probe.Left, Y + c.Probe.Top, X + c.Probe.Right, Y + c.Probe.Bottom};
        c.Option(true);
        EXPECT_FALSE(InkBox(*Paint(), clWhite, 60, probe).IsEmpty()) << c.Name;
        TLinePaintParams direct;
        direct.Direct = true;
        EXPECT_EQ(InkBox(*Paint(direct), clWhite, 60, probe).IsEmpty(), !c.InPrint) << c.Name;
        c.Option(false);
        // The bar tab has no option that turns it off, so there is no hidden state to check.
        if (c.InPrint) continue;
        EXPECT_TRUE(InkBox(*Paint(), clWhite, 60, probe).IsEmpty()) << c.Name;
    }
}

// ---- The headless renderer ----

TEST(HeadlessRender, ParagraphListBecomesAnImageWithInkWhereTextIs) {
    TWindowlessRoot env;
    TDoc doc(true);
    // The CRLF counts as one break and the LF after it as another, which makes an empty second
    // paragraph and three in all. The third holds two characters given in UTF-8.
    SetPlainText(doc, "First paragraph\r\n\nThird one\twith a tab and \xC3\xA9\xE2\x82\xAC");
    ASSERT_EQ(doc.ParCount(), 3);
    THeadlessRenderParams params;
    params.Width = 300;
    params.Margin = 10;
    auto dc = RenderDocument(doc, params);
    // The margin is added on both sides of the text width: 300 + 2 * 10 = 320. The height grows by
    // 20 in the same way.
    EXPECT_EQ(dc->Width(), 320);
    int32_t height = 0;
    std::vector<int32_t> tops;
    for (int32_t i = 0; i < doc.ParCount(); ++i)
        for (const auto& line : doc.Par(i).Lines) {
            tops.push_back(10 + height);
            height += PaintHeight(*line);
        }
    // One line per paragraph is needed for the checks below, which use the index in tops as the
    // paragraph number.
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(dc->Height(), height + 20);
    // Ink in the first and third line, none in the empty second one nor in the margins.
    const int32_t h0 = tops[1] - tops[0], h1 = tops[2] - tops[1];
    EXPECT_FALSE(InkBox(*dc, clWhite, 96, TRect{0, tops[0], 320, tops[0] + h0}).IsEmpty());
    EXPECT_TRUE(InkBox(*dc, clWhite, 96, TRect{0, tops[1], 320, tops[1] + h1}).IsEmpty());
    EXPECT_FALSE(InkBox(*dc, clWhite, 96, TRect{0, tops[2], 320, dc->Height()}).IsEmpty());
    const TRect all = InkBox(*dc);
    EXPECT_GE(all.Left, 10);
    EXPECT_GE(all.Top, 10);
    EXPECT_LE(all.Bottom, dc->Height() - 10);
    // Characters outside the code page went in as Unicode characters.
    EXPECT_EQ(doc.Par(2).Chars.Bytes().back(), scParMark);

    const auto png = test::ScratchRoot() / "render.png";
    ASSERT_TRUE(RenderTextToPng("Hello", params, png));
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // The PNG signature has these letters in its second to fourth bytes, so the comparison skips
    // the first.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

} // namespace
} // namespace mv
