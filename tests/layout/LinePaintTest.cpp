#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/Formats.h"
#include "layout/LinePaint.h"
#include "platform/gdi/GdiFont.h"
#include "tests/support/ImageCompare.h"

namespace mv {
namespace {

using platform::TDeviceContext;
using test::InkBox;
using test::PixelColor;
using test::SameColor;

bool IsInk(TDeviceContext& DC, int32_t X, int32_t Y) {
    return !SameColor(PixelColor(DC, X, Y), clWhite, 96);
}

// Rows (relative to Base) that hold ink in column X.
std::vector<int32_t> InkRows(TDeviceContext& DC, int32_t X, int32_t Base) {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < DC.Height(); ++y)
        if (IsInk(DC, X, y)) rows.push_back(y - Base);
    return rows;
}

// Columns of row band Top..Bottom that hold ink.
std::set<int32_t> InkColumns(TDeviceContext& DC, int32_t Top, int32_t Bottom) {
    std::set<int32_t> cols;
    for (int32_t x = 0; x < DC.Width(); ++x)
        for (int32_t y = Top; y < Bottom; ++y)
            if (IsInk(DC, x, y)) {
                cols.insert(x);
                break;
            }
    return cols;
}

// ---- Underlines ----

// The ink of each bar kind, measured in one column: the rows below the baseline the bars
// cover, for a font ascent of 40 pixels (the percentages of each kind round differently).
struct TBarCase {
    int32_t Kind;
    bool Bold;
    std::vector<int32_t> Rows;
};

TEST(LinePaintUnderline, BarKindsSitBelowTheBaselineWithTheirThickness) {
    const std::vector<TBarCase> cases = {
        {1, false, {5, 6, 7}},       // 12 % down, 7 % thick
        {1, true, {5, 6, 7, 8}},     // 11 % thick when bold
        {2, false, {5, 6, 7}},       // words only: the single bar
        {3, false, {3, 9}},          // 6.8 % down, second 15.5 % lower, 3.3 % thick
        {3, true, {3, 4, 10, 11}},   // 16.3 % apart, 5.3 % thick when bold
        {6, false, {3, 4, 5, 6, 7}}, // thick: 7 % down, 12 % thick
        {7, false, {5, 6, 7}},       // patterned: 12 % down, 7 % thick
        {23, false, {3, 4, 5, 6}},   // heavy: 8 % down, 11 % thick
        {23, true, {3, 4, 5, 6, 7}}, // heavy bold: 13 %
    };
    const int32_t base = 20;
    for (const TBarCase& c : cases) {
        TDeviceContext dc(120, 50);
        DrawUnderline(dc, c.Kind, 0, 120, base, 40, c.Bold, clBlack, 0);
        EXPECT_EQ(InkRows(dc, 2, base), c.Rows) << "kind " << c.Kind << " bold " << c.Bold;
    }
}

TEST(LinePaintUnderline, SmallFontsKeepMinimumSizes) {
    // With a 5-pixel ascent every percentage falls below its minimum.
    const TUnderlineGeometry single = UnderlineGeometry(1, 5, false);
    EXPECT_EQ(single.Offset, 1);
    EXPECT_EQ(single.Thickness, 1);
    const TUnderlineGeometry dbl = UnderlineGeometry(3, 5, false);
    EXPECT_EQ(dbl.SecondOffset, 2);
    EXPECT_EQ(UnderlineGeometry(6, 5, false).Thickness, 2);
    EXPECT_EQ(UnderlineGeometry(23, 5, false).Thickness, 2);
    const TUnderlineGeometry dash = UnderlineGeometry(7, 5, false);
    EXPECT_EQ(dash.Pieces[0], 7);
    EXPECT_EQ(dash.Pieces[1], 2);
    const TUnderlineGeometry wave = UnderlineGeometry(11, 5, false);
    EXPECT_EQ(wave.Period, 4);
    EXPECT_EQ(wave.Amplitude, 1);
    EXPECT_EQ(UnderlineGeometry(43, 3, false).Period, 4);
    EXPECT_EQ(UnderlineGeometry(0, 40, false).Shape, TUnderlineGeometry::None);
    EXPECT_EQ(UnderlineGeometry(5, 40, false).Shape, TUnderlineGeometry::None);
}

// The patterned kinds: the fraction of ink along the bar, and whether a run split in two
// draws exactly what the whole run draws (the pattern follows the line's start).
struct TPatternCase {
    int32_t Kind;
    int32_t MinInkPercent;
    int32_t MaxInkPercent;
};

TEST(LinePaintUnderline, PatternsHaveTheirDutyAndContinueAcrossRuns) {
    const std::vector<TPatternCase> cases = {
        {4, 45, 55},  // dots with equal gaps
        {20, 45, 55}, //
        {7, 75, 85},  // dash 60 %, gap 15 %
        {39, 75, 82}, // dash 130 %, gap 35 %
        {9, 70, 78},  // dash, gap, dot, gap
        {10, 65, 73}, // dash, gap, dot, gap, dot, gap
        {26, 65, 73}, //
    };
    const int32_t base = 20, origin = 7, width = 400;
    for (const TPatternCase& c : cases) {
        TDeviceContext whole(width, 40), split(width, 40);
        DrawUnderline(whole, c.Kind, origin, width, base, 40, false, clBlack, origin);
        DrawUnderline(split, c.Kind, origin, 133, base, 40, false, clBlack, origin);
        DrawUnderline(split, c.Kind, 133, width, base, 40, false, clBlack, origin);
        const std::set<int32_t> a = InkColumns(whole, 0, 40);
        EXPECT_EQ(a, InkColumns(split, 0, 40)) << "kind " << c.Kind;
        const int32_t percent = int32_t(a.size()) * 100 / (width - origin);
        EXPECT_GE(percent, c.MinInkPercent) << "kind " << c.Kind;
        EXPECT_LE(percent, c.MaxInkPercent) << "kind " << c.Kind;
        EXPECT_EQ(*a.begin(), origin) << "kind " << c.Kind;
    }
}

TEST(LinePaintUnderline, WavesStayInTheirBand) {
    struct TWaveCase {
        int32_t Kind;
        int32_t Top, Bottom; // band below the baseline that holds all ink
    };
    // Ascent 40: wave centre 5, amplitude 2, pen 1; double wave centres 4 and 8, amplitude 2.
    const std::vector<TWaveCase> cases = {{11, 2, 8}, {27, 2, 9}, {43, 1, 11}};
    const int32_t base = 20;
    for (const TWaveCase& c : cases) {
        TDeviceContext dc(200, 50);
        DrawUnderline(dc, c.Kind, 10, 190, base, 40, false, clBlack, 10);
        const TRect box = InkBox(dc);
        ASSERT_FALSE(box.IsEmpty()) << "kind " << c.Kind;
        EXPECT_GE(box.Top - base, c.Top) << "kind " << c.Kind;
        EXPECT_LE(box.Bottom - base, c.Bottom) << "kind " << c.Kind;
        EXPECT_GE(box.Left, 10);
        EXPECT_LE(box.Right, 190);
        // A wave moves: the ink's rows differ from column to column.
        std::set<std::vector<int32_t>> shapes;
        for (int32_t x = 20; x < 40; ++x)
            shapes.insert(InkRows(dc, x, base));
        EXPECT_GT(shapes.size(), 1u) << "kind " << c.Kind;
    }
}

TEST(LinePaintUnderline, EveryKindDrawsSomething) {
    for (const TUnderlineKind& k : UnderlineKinds) {
        TDeviceContext dc(200, 50);
        DrawUnderline(dc, k.Code, 10, 190, 20, 20, false, clBlack, 10);
        EXPECT_EQ(InkBox(dc).IsEmpty(), k.Code == 0) << "kind " << k.Code;
    }
}

// ---- Strike-through ----

TEST(LinePaintStrike, SingleAndDoubleBarsFollowTheAscent) {
    struct TCase {
        bool Double;
        std::vector<int32_t> Rows; // below the run's top, ascent 40
    };
    const std::vector<TCase> cases = {
        {false, {28, 29, 30}},            // 70 %, 7 % thick
        {true, {24, 25, 26, 30, 31, 32}}, // 60 %, a bar's thickness and 7 % apart
    };
    for (const TCase& c : cases) {
        TDeviceContext dc(50, 60);
        DrawStrikeThrough(dc, 0, 50, 10, 40, c.Double, clBlack);
        EXPECT_EQ(InkRows(dc, 5, 10), c.Rows);
    }
}

// ---- Effects ----

TEST(LinePaintEffects, PassesOfEachEffect) {
    TCharFormat f = DefaultCharFormat;
    const TColor text = RGBColor(0, 0, 255), paper = clWhite;
    struct TCase {
        const char* Name;
        int32_t TCharFormat::*Field;
        std::vector<TEffectPass> Passes; // font height 50: 4 % is 2, 2 % is 1
    };
    const std::vector<TCase> cases = {
        {"plain", nullptr, {{0, 0, text}}},
        {"shadow", &TCharFormat::Shadow, {{2, 2, PaintSilver}, {0, 0, text}}},
        {"emboss", &TCharFormat::Emboss, {{0, 0, PaintGrey}, {-1, -1, text}}},
        {"engrave", &TCharFormat::Engrave, {{0, 0, PaintGrey}, {1, 1, text}}},
    };
    for (const TCase& c : cases) {
        TCharFormat g = f;
        if (c.Field) g.*c.Field = 1;
        const TEffectPasses p = TextEffectPasses(g, text, paper, 50);
        ASSERT_EQ(p.Count, int32_t(c.Passes.size())) << c.Name;
        for (size_t i = 0; i < c.Passes.size(); ++i) {
            EXPECT_EQ(p.Items[i].Dx, c.Passes[i].Dx) << c.Name << i;
            EXPECT_EQ(p.Items[i].Dy, c.Passes[i].Dy) << c.Name << i;
            EXPECT_EQ(p.Items[i].Color, c.Passes[i].Color) << c.Name << i;
        }
    }
    // Outline: eight offsets in the text colour, then the paper colour in place; with a
    // shadow the shadow moves one pixel further and comes first. Underlines get no outline.
    f.Outline = 1;
    f.Shadow = 1;
    const TEffectPasses p = TextEffectPasses(f, text, paper, 50);
    ASSERT_EQ(p.Count, 10);
    EXPECT_EQ(p.Items[0].Dx, 3);
    EXPECT_EQ(p.Items[0].Color, PaintSilver);
    EXPECT_EQ(p.Items[9].Color, paper);
    EXPECT_EQ(TextEffectPasses(f, text, paper, 50, true).Count, 2);
}

// ---- Tab leaders ----

TEST(LinePaintLeaders, LeadersOfDifferentTabsLineUpAtTheStop) {
    platform::TLogFont lf;
    lf.Height = -16;
    lf.FaceName = "Arial";
    platform::TGdiFont font(lf);
    int32_t w = 0;
    font.GetCharWidths('.', '.', &w);
    ASSERT_GT(w, 0);
    TDeviceContext dc(300, 60);
    dc.SelectFont(&font);
    dc.SetTextColor(clBlack);
    // Two lines whose tabs start at different x but end at the same stop.
    DrawTabLeader(dc, 1, 0, 13, 287 - 13, 0, 30, w);
    DrawTabLeader(dc, 1, 0, 71, 287 - 71, 30, 60, w);
    const std::set<int32_t> a = InkColumns(dc, 0, 30), b = InkColumns(dc, 30, 60);
    ASSERT_FALSE(b.empty());
    std::set<int32_t> aTail;
    for (int32_t x : a)
        if (x >= 71) aTail.insert(x);
    EXPECT_EQ(aTail, b);
    EXPECT_LE(*a.rbegin(), 287);
    EXPECT_GE(*a.rbegin(), 287 - w);
}

TEST(LinePaintLeaders, RunsOfEachLeader) {
    struct TCase {
        int32_t Leader, TabKind, Left, Width, CharWidth;
        TLeaderRun Want;
    };
    const std::vector<TCase> cases = {
        {1, 0, 100, 47, 5, {102, 9, false}}, // ends at the stop: starts at the remainder
        {2, 2, 100, 47, 5, {102, 9, false}},
        {1, 1, 100, 47, 5, {101, 9, false}}, // centre tab: half the remainder
        {3, 0, 100, 47, 5, {100, 10, true}}, // underline: one more per five, clipped
        {3, 0, 100, 12, 5, {100, 3, true}},  // at least one more
        {0, 0, 100, 47, 5, {0, 0, false}},   // no leader
        {1, 0, 100, 3, 5, {103, 0, false}},  // narrower than a character
    };
    for (const TCase& c : cases) {
        const TLeaderRun r = TabLeaderRun(c.Leader, c.TabKind, c.Left, c.Width, c.CharWidth);
        EXPECT_EQ(r.Count, c.Want.Count) << c.Leader << "/" << c.Width;
        if (r.Count) {
            EXPECT_EQ(r.FirstX, c.Want.FirstX) << c.Leader << "/" << c.Width;
        }
        EXPECT_EQ(r.Clip, c.Want.Clip);
    }
}

// ---- Formatting marks ----

TEST(LinePaintMarks, CharactersShowAsTheirMarksOnlyWhenShown) {
    struct TCase {
        uint8_t Ch;
        bool Marks;
        int32_t Types;
        bool AtEnd;
        TShownChar::TKind Kind;
        uint8_t Byte;
        bool Mark;
    };
    const int32_t all = 255;
    const std::vector<TCase> cases = {
        {2, true, all, false, TShownChar::Text, 182, true}, // pilcrow
        {2, false, all, false, TShownChar::Nothing, 0, false},
        {2, true, mtSpaces, false, TShownChar::Nothing, 0, false},
        {4, true, all, false, TShownChar::Text, 164, true},
        {5, true, mtParagraphs, false, TShownChar::Text, 164, true},
        {12, true, 0, false, TShownChar::Text, 176, true}, // degree sign
        {12, false, all, false, TShownChar::Text, ' ', false},
        {13, false, all, false, TShownChar::Text, '-', false},
        {13, true, all, false, TShownChar::Text, 150, true},
        {14, false, all, false, TShownChar::Text, 151, false},
        {15, true, all, false, TShownChar::Text, 150, true},
        {19, true, mtSpaces, false, TShownChar::Text, 149, true},
        {20, true, mtTabs, false, TShownChar::Text, ' ', false},
        {21, false, all, false, TShownChar::Text, ' ', false},
        {' ', true, mtSpaces, false, TShownChar::Text, 183, true},
        {' ', true, mtTabs, false, TShownChar::Text, ' ', false},
        {16, false, all, false, TShownChar::Nothing, 0, false}, // invisible inside a line
        {16, false, all, true, TShownChar::Text, '-', false},   // a hyphen at the line end
        {16, true, mtOptionalHyphens, false, TShownChar::OptHyphen, 0, true},
        {16, true, mtSpaces, true, TShownChar::Text, '-', false},
        {'a', true, all, false, TShownChar::Text, 'a', false},
        {9, true, all, false, TShownChar::Special, 9, false},
    };
    for (const TCase& c : cases) {
        const TShownChar s = ShownChar(c.Ch, c.Marks, c.Types, c.AtEnd);
        EXPECT_EQ(s.Kind, c.Kind) << int(c.Ch) << " marks " << c.Marks;
        if (s.Kind == TShownChar::Text) {
            EXPECT_EQ(s.Byte, c.Byte) << int(c.Ch);
        }
        EXPECT_EQ(s.Mark, c.Mark) << int(c.Ch) << " marks " << c.Marks;
    }
}

TEST(LinePaintMarks, BreakLabels) {
    EXPECT_EQ(BreakMarkLabel(3, 0), "Section Break (Continuous)");
    EXPECT_EQ(BreakMarkLabel(3, 1), "Section Break (Next Page)");
    EXPECT_EQ(BreakMarkLabel(3, 2), "Section Break (Even Page)");
    EXPECT_EQ(BreakMarkLabel(3, 3), "Section Break (Odd Page)");
    EXPECT_EQ(BreakMarkLabel(6, 0), "Column Break");
    EXPECT_EQ(BreakMarkLabel(8, 0), "Page Break");
}

TEST(LinePaintMarks, BreakMarkDotsFlankTheCentredLabel) {
    platform::TLogFont lf;
    lf.Height = -11;
    lf.FaceName = "Arial";
    platform::TGdiFont font(lf);
    struct TCase {
        uint8_t Ch;
        int32_t Step;    // pixel spacing of the dots
        int32_t DotRows; // lines of dots
    };
    for (const TCase& c : std::vector<TCase>{{8, 2, 1}, {6, 3, 1}, {3, 2, 2}}) {
        TDeviceContext dc(400, 40);
        dc.SelectFont(&font);
        DrawBreakMark(dc, c.Ch, BreakMarkLabel(c.Ch, 1), 0, 400, 20, clBlack);
        const TRect label = InkBox(dc, clWhite, 96, TRect{60, 0, 340, 40});
        ASSERT_FALSE(label.IsEmpty());
        // Centred: the label's ink is about as far from either end.
        EXPECT_NEAR(label.Left, 400 - label.Right, 6) << int(c.Ch);
        int32_t rows = 0;
        for (int32_t y = 15; y < 25; ++y) {
            if (!IsInk(dc, 0, y)) continue;
            ++rows;
            EXPECT_TRUE(IsInk(dc, c.Step, y)) << int(c.Ch);
            EXPECT_FALSE(IsInk(dc, 1, y)) << int(c.Ch);
            int32_t right = 0;
            for (int32_t x = label.Right + 6; x < 400; ++x)
                right += IsInk(dc, x, y);
            EXPECT_GE(right, (400 - label.Right - 6) / c.Step - 1) << int(c.Ch);
        }
        EXPECT_EQ(rows, c.DotRows) << int(c.Ch);
    }
}

TEST(LinePaintMarks, GlyphsAreCentredInTheirBoxes) {
    TDeviceContext dc(100, 40);
    DrawLineBreakGlyph(dc, TRect{0, 0, 31, 27}, clBlack);
    EXPECT_EQ(InkBox(dc, clWhite, 96, TRect{0, 0, 50, 40}), (TRect{10, 10, 21, 17}));
    DrawTabArrow(dc, TRect{50, 0, 80, 25}, clBlack);
    EXPECT_EQ(InkBox(dc, clWhite, 96, TRect{50, 0, 100, 40}), (TRect{60, 10, 70, 15}));
}

TEST(LinePaintMarks, BookmarkBracketsOpenTowardsTheirText) {
    TDeviceContext dc(40, 30);
    DrawBookmarkBracket(dc, 5, 4, 24, true, clBlack);
    DrawBookmarkBracket(dc, 20, 4, 24, false, clBlack);
    EXPECT_EQ(InkBox(dc, clWhite, 96, TRect{0, 0, 15, 30}), (TRect{5, 4, 10, 24}));
    EXPECT_TRUE(IsInk(dc, 5, 14));
    EXPECT_FALSE(IsInk(dc, 9, 14));
    EXPECT_TRUE(IsInk(dc, 24, 14));
    EXPECT_FALSE(IsInk(dc, 20, 14));
}

// ---- Spell marks, lines ----

TEST(LinePaintSpell, ZigzagRunsUnderItsCharactersOnly) {
    TDeviceContext dc(100, 30);
    DrawSpellMark(dc, 20, 60, 10, RGBColor(255, 0, 0));
    const TRect box = InkBox(dc);
    EXPECT_EQ(box.Left, 20);
    EXPECT_EQ(box.Right, 60);
    EXPECT_EQ(box.Top, 11);
    EXPECT_EQ(box.Bottom, 14);
    // Period 4: every column repeats the column four to its right.
    for (int32_t x = 21; x < 54; ++x)
        EXPECT_EQ(InkRows(dc, x, 0), InkRows(dc, x + 4, 0)) << x;
    EXPECT_NE(InkRows(dc, 20, 0), InkRows(dc, 22, 0));
}

// ---- Selection ----

TEST(LinePaintSelection, SlantedEdgesLeanLikeItalics) {
    platform::TRegion straight, slanted;
    AddSelectionShape(straight, 10, 50, 0, 20, false, false, 5);
    EXPECT_EQ(straight.Bounds(), (TRect{10, 0, 50, 20}));
    AddSelectionShape(slanted, 10, 50, 0, 20, true, false, 5);
    // Top row starts right of X, bottom row left of it; the right edge stays upright.
    EXPECT_FALSE(slanted.Contains({10, 0}));
    EXPECT_TRUE(slanted.Contains({15, 0}));
    EXPECT_TRUE(slanted.Contains({6, 19}));
    EXPECT_TRUE(slanted.Contains({49, 0}));
    EXPECT_FALSE(slanted.Contains({50, 19}));
    platform::TRegion both;
    AddSelectionShape(both, 10, 50, 0, 20, false, true, 5);
    EXPECT_TRUE(both.Contains({53, 0}));
    EXPECT_FALSE(both.Contains({48, 19}));
}

} // namespace
} // namespace mv
