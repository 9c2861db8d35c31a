// Formatting marks, brackets, spell marks and the lines painting adds around the text.
#include <algorithm>
#include <array>
#include <vector>

#include "foundation/DrawUtils.h"
#include "layout/LinePaint.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

using platform::TDeviceContext;

// Decides what a stored byte looks like when painted: text, an optional hyphen sign, a special
// item or nothing. Codes 12 to 15 depend on Marks alone, while the paragraph codes, 16, 19 to 21
// and spaces also need their bit in Types. AtLineEnd matters only for code 16.
TShownChar ShownChar(uint8_t Ch, bool Marks, int32_t Types, bool AtLineEnd) {
    auto text = [](uint8_t B, bool Mark = false) { return TShownChar{TShownChar::Text, B, Mark}; };
    const TShownChar nothing{TShownChar::Nothing, 0, false};
    switch (Ch) {
    case 2:
        return Marks && (Types & mtParagraphs) ? text(182, true) : nothing;
    case 4:
    case 5:
        return Marks && (Types & mtParagraphs) ? text(164, true) : nothing;
    case 12:
        return Marks ? text(176, true) : text(' ');
    case 13:
        return Marks ? text(150, true) : text('-');
    case 14:
        return text(151, Marks);
    case 15:
        return text(150, Marks);
    case 19:
    case 20:
    case 21:
        return Marks && (Types & mtSpaces) ? text(149, true) : text(' ');
    // The sign wins over the line end. Without it the code shows as a plain '-' at the end of a
    // line and takes no place elsewhere.
    case 16:
        if (Marks && (Types & mtOptionalHyphens)) return {TShownChar::OptHyphen, 0, true};
        return AtLineEnd ? text('-') : nothing;
    case ' ':
        return Marks && (Types & mtSpaces) ? text(183, true) : text(' ');
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
    case 18:
        return {TShownChar::Special, Ch, false};
    default:
        return text(Ch);
    }
}

std::string_view BreakMarkLabel(uint8_t Ch, int32_t SectionBreakKind) {
    static constexpr std::array<std::string_view, 4> sections = {
        "Section Break (Continuous)", "Section Break (Next Page)", "Section Break (Even Page)",
        "Section Break (Odd Page)"};
    switch (Ch) {
    case 3:
        // The clamp keeps the index inside the table, so a kind of -1 reads as Continuous and 7 as
        // Odd Page.
        return sections[size_t(std::clamp(SectionBreakKind, 0, 3))];
    case 6:
        return "Column Break";
    case 8:
        return "Page Break";
    default:
        return {};
    }
}

// Centres the label between X1 and X2 and runs lines to both sides of it. From 100 to 300 with a
// label 60 wide, the text starts at 170 and the lines are asked for from 100 to 166 and from 233
// to 299. The label is measured in the font already selected in DC.
void DrawBreakMark(TDeviceContext& DC, uint8_t Ch, std::string_view Label, int32_t X1, int32_t X2,
                   int32_t MidY, TColor Color) {
    if (X2 <= X1) return;
    const TSize ext = DC.GetTextExtentA(Label);
    const int32_t lx = X1 + (X2 - X1 - ext.cx) / 2;
    const int saved = DC.SaveDC();
    DC.SetBkMode(platform::TRANSPARENT);
    DC.SetTextColor(Color);
    DC.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    DC.TextOutA(lx, MidY - ext.cy / 2, Label);
    DC.RestoreDC(saved);
    // The dotted lines leave a small gap on each side of the label.
    const int32_t gap = 3;
    auto line = [&](int32_t A, int32_t B) {
        // When the label leaves no room beside it the ends cross, and that side gets no line.
        if (B < A) return;
        switch (Ch) {
        case 8:
            DrawDottedHLine(DC, A, B, MidY, Color);
            break;
        case 6:
            DrawSparseDottedHLine(DC, A, B, MidY, Color);
            break;
        default:
            DrawDottedHLine(DC, A, B, MidY - 1, Color);
            DrawDottedHLine(DC, A, B, MidY + 1, Color);
            break;
        }
    };
    line(X1, lx - gap - 1);
    line(lx + ext.cx + gap, X2 - 1);
}

namespace {

// Fills the pixels of a small glyph given as rows ('#' drawn) with its top-left at X, Y.
template <size_t N>
void DrawGlyph(TDeviceContext& DC, int32_t X, int32_t Y, const std::array<const char*, N>& Rows,
               TColor Color) {
    for (size_t r = 0; r < N; ++r) {
        const char* row = Rows[r];
        for (int32_t c = 0; row[c]; ++c) {
            if (row[c] != '#') continue;
            // Runs of '#' become one fill.
            int32_t e = c;
            // The string's closing zero ends the run, so the scan stays inside the row. A row of
            // eleven '#' is a single fill.
            while (row[e + 1] == '#')
                ++e;
            DC.FillRect(TRect{X + c, Y + int32_t(r), X + e + 1, Y + int32_t(r) + 1}, Color);
            c = e;
        }
    }
}

// Eleven columns by seven rows; DrawLineBreakGlyph repeats these numbers to centre the glyph, so
// change both together.
constexpr std::array<const char*, 7> LineBreakRows = {
    "...#......#", //
    "..##......#", //
    ".###......#", //
    "###########", //
    ".###.......", //
    "..##.......", //
    "...#.......", //
};

// Ten columns by five rows, repeated as numbers in DrawTabArrow.
constexpr std::array<const char*, 5> TabArrowRows = {
    ".......#..", //
    ".......##.", //
    "##########", //
    ".......##.", //
    ".......#..", //
};

} // namespace

// The glyph keeps its size whatever the box: in a box 20 wide and 16 high it starts 4 pixels in
// and 4 down, and a box narrower than the glyph is overrun on both sides.
void DrawLineBreakGlyph(TDeviceContext& DC, const TRect& Box, TColor Color) {
    DrawGlyph(DC, Box.Left + (Box.Width() - 11) / 2, Box.Top + (Box.Height() - 7) / 2,
              LineBreakRows, Color);
}

void DrawTabArrow(TDeviceContext& DC, const TRect& Box, TColor Color) {
    DrawGlyph(DC, Box.Left + (Box.Width() - 10) / 2, Box.Top + (Box.Height() - 5) / 2, TabArrowRows,
              Color);
}

// X is the column of the stem; the arm reaches two pixels left at the top and the foot two pixels
// right at the bottom. For Top 10 and Bottom 24 the stem fills rows 12 to 21. A height of 4 or
// less draws nothing.
void DrawOptionalHyphenGlyph(TDeviceContext& DC, int32_t X, int32_t Top, int32_t Bottom,
                             TColor Color) {
    const int32_t t = Top + 2, b = Bottom - 2;
    if (b <= t) return;
    DC.FillRect(TRect{X, t, X + 1, b}, Color);
    DC.FillRect(TRect{X - 2, t, X, t + 1}, Color);
    DC.FillRect(TRect{X + 1, b - 1, X + 3, b}, Color);
}

// Both brackets cover the five columns from X. Only the stem moves, to X when open and to X + 4
// when closed.
void DrawBookmarkBracket(TDeviceContext& DC, int32_t X, int32_t Top, int32_t Bottom, bool Open,
                         TColor Color) {
    if (Bottom <= Top) return;
    const int32_t stem = Open ? X : X + 4;
    DC.FillRect(TRect{stem, Top, stem + 1, Bottom}, Color);
    DC.FillRect(TRect{X, Top, X + 5, Top + 1}, Color);
    DC.FillRect(TRect{X, Bottom - 1, X + 5, Bottom}, Color);
}

void DrawSpellMark(TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Baseline, TColor Color) {
    if (X2 <= X1) return;
    const int32_t y = Baseline + 2;
    static std::vector<TPoint> points;
    points.clear();
    // Runs past X2 so that the last stroke is cut by the clip and does not stop short. From 10 to
    // 15 the points lie at 10, 12, 14 and 16, and even a width of one pixel yields the two points
    // a line needs.
    for (int32_t k = 0, x = X1; x <= X2 + 1; ++k, x += 2)
        points.push_back({x, k % 2 == 0 ? y - 1 : y + 1});
    const int saved = DC.SaveDC();
    DC.IntersectClipRect(TRect{X1, y - 1, X2, y + 2});
    DC.SetPen(Color, 1, platform::PS_SOLID);
    DC.SetROP2(platform::R2_COPYPEN);
    DC.Polyline(points);
    DC.RestoreDC(saved);
}

// A Width of zero still gives a line one pixel wide.
void DrawColumnLine(TDeviceContext& DC, int32_t X, int32_t Width, int32_t Top, int32_t Bottom,
                    TColor Color) {
    if (Bottom > Top) DC.FillRect(TRect{X, Top, X + std::max(1, Width), Bottom}, Color);
}

// Thickness is raised to at least one pixel, but Width is not: a separator without width is left
// out.
void DrawNoteSeparator(TDeviceContext& DC, int32_t X, int32_t Width, int32_t Y, TColor Color,
                       int32_t Thickness) {
    if (Width > 0) DC.FillRect(TRect{X, Y, X + Width, Y + std::max(1, Thickness)}, Color);
}

namespace {

// Gives the last position at or before From that lies a multiple of 5 away from Phase. From 12
// with Phase 0 gives 10. The remainder takes the sign of From - Phase, hence the added 5: From 3
// with Phase 5 gives -2, then 3, and the result 0.
int32_t PhaseStart(int32_t From, int32_t Phase) {
    int32_t m = (From - Phase) % 5;
    if (m < 0) m += 5;
    return From - m;
}

} // namespace

// The pattern starts up to four pixels before X1 to stay in step with Phase, and the clip hides
// that lead-in. X2 is included.
void DrawMarginGuideH(TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y, int32_t Phase,
                      TColor A, TColor B) {
    if (X2 < X1) return;
    const int saved = DC.SaveDC();
    DC.IntersectClipRect(TRect{X1, Y, X2 + 1, Y + 1});
    DrawDotPatternHLine(DC, PhaseStart(X1, Phase), X2, Y, A, B);
    DC.RestoreDC(saved);
}

// The same scheme as DrawMarginGuideH, with the phase counted down the page and Y2 included.
void DrawMarginGuideV(TDeviceContext& DC, int32_t X, int32_t Y1, int32_t Y2, int32_t Phase,
                      TColor A, TColor B) {
    if (Y2 < Y1) return;
    const int saved = DC.SaveDC();
    DC.IntersectClipRect(TRect{X, Y1, X + 1, Y2 + 1});
    DrawDotPatternVLine(DC, X, PhaseStart(Y1, Phase), Y2, A, B);
    DC.RestoreDC(saved);
}

} // namespace mv
