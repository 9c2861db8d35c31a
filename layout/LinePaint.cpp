/*
 * Turns character decoration into pixel geometry and draws it: underlines, strike-throughs,
 * highlight fills, tab leaders, bar tabs and selection shapes. For underlines, strike-throughs and
 * leaders one function computes the placement and a second one fills or prints from it, so the
 * placement can also be had without drawing. Shadow, outline, emboss and engrave are only listed
 * as passes of offset and color, back to front. Underline, strike and effect sizes are thousandths
 * of the ascent or font height, rounded and held to a minimum so that they survive small fonts.
 */
#include "layout/LinePaint.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/DrawUtils.h"
#include "foundation/Formats.h"

namespace mv {

using platform::TDeviceContext;

// Rounds to the nearest pixel for lengths from 0 up, then raises the result to Min: 70 thousandths
// of 20 is 1.4 and gives 1, of 22 it is 1.54 and gives 2. The product is 64-bit so that a large
// Length cannot overflow it.
int32_t ShareOf(int32_t Length, int32_t Permille, int32_t Min) {
    const int64_t v = (int64_t(Length) * Permille + 500) / 1000;
    return std::max<int32_t>(Min, int32_t(v));
}

// ---- Underlines ----------------------------------------------------------------------------

int32_t TUnderlineGeometry::PatternLength() const {
    int32_t n = 0;
    for (int32_t i = 0; i < PieceCount; ++i)
        n += Pieces[size_t(i)];
    return n;
}

namespace {

bool IsHeavyKind(int32_t Kind) {
    return Kind == ulThickDotted || Kind == ulThickDash || Kind == ulThickDashDot ||
           Kind == ulThickDashDotDot || Kind == ulHeavyWave || Kind == ulThickLongDash;
}

// Rounds an odd value up, so that a wave's period splits into two equal halves of whole pixels: 5
// becomes 6, 4 stays.
int32_t MakeEven(int32_t V) {
    return V + (V & 1);
}

} // namespace

// Offset counts down from the baseline; DrawUnderline passes the ascent as s. The solid and wavy
// kinds return from the first switch, the patterned ones fall through to the second, and an
// unknown kind leaves g as constructed.
TUnderlineGeometry UnderlineGeometry(int32_t Kind, int32_t s, bool Bold) {
    TUnderlineGeometry g;
    const bool heavy = IsHeavyKind(Kind);
    switch (Kind) {
    case ulSingle:
    case ulWords:
        g.Shape = TUnderlineGeometry::Bars;
        g.Offset = ShareOf(s, 120, 1);
        g.Thickness = ShareOf(s, Bold ? 110 : 70, 1);
        return g;
    case ulDouble:
        g.Shape = TUnderlineGeometry::Bars;
        g.Offset = ShareOf(s, 68, 1);
        // Measured from the top of the first bar, not from the baseline. With s = 20, not bold,
        // the bars are 1 thick at 1 and 4 below the baseline, with two clear rows between them.
        g.SecondOffset = ShareOf(s, Bold ? 163 : 155, 2);
        g.Thickness = ShareOf(s, Bold ? 53 : 33, 1);
        return g;
    case ulThick:
        g.Shape = TUnderlineGeometry::Bars;
        g.Offset = ShareOf(s, 70, 1);
        g.Thickness = ShareOf(s, 120, 2);
        return g;
    case ulWave:
    case ulHeavyWave:
    case ulDoubleWave: {
        g.Shape = TUnderlineGeometry::Wave;
        // Pen width: 3 % (heavy 5 %), 1 % more when bold.
        const int32_t pen = (heavy ? 50 : 30) + (Bold ? 10 : 0);
        g.Thickness = ShareOf(s, pen, heavy ? 2 : 1);
        // The paired waves are flatter than a single one: at s = 50 the amplitude is 2 instead of
        // 3, and the second wave runs 5 lower.
        if (Kind == ulDoubleWave) {
            g.Offset = ShareOf(s, 100);
            g.WaveGap = ShareOf(s, 100, 2);
            g.Period = MakeEven(ShareOf(s, 200, 4));
            g.Amplitude = ShareOf(s, 40, 1);
        } else {
            g.Offset = ShareOf(s, 120);
            g.Period = MakeEven(ShareOf(s, 180, 4));
            g.Amplitude = ShareOf(s, 60, 1);
        }
        return g;
    }
    default:
        break;
    }

    // The patterned kinds share their placement and thickness.
    auto pattern = [&](std::initializer_list<int32_t> Pieces) {
        g.Shape = TUnderlineGeometry::Pattern;
        g.Offset = ShareOf(s, heavy ? 80 : 120, 1);
        g.Thickness = heavy ? ShareOf(s, Bold ? 130 : 110, 2) : ShareOf(s, Bold ? 90 : 70, 1);
        g.PieceCount = 0;
        for (int32_t p : Pieces)
            g.Pieces[size_t(g.PieceCount++)] = p;
    };
    // Pieces alternate drawn and blank, starting drawn. Each list has an even number of them, so a
    // repeat ends in a blank and never joins two dashes. With s = 20 the dash-dot kind is 12, 2,
    // 2, 2, a period of 18.
    const int32_t dash = ShareOf(s, 600, 7);
    const int32_t dot = ShareOf(s, 120, 2);
    switch (Kind) {
    case ulDotted:
    case ulThickDotted: {
        const int32_t d = ShareOf(s, 40, 2);
        pattern({d, d});
        break;
    }
    case ulDash:
    case ulThickDash:
        pattern({dash, ShareOf(s, 150, 2)});
        break;
    case ulLongDash:
    case ulThickLongDash:
        pattern({ShareOf(s, 1300, 18), ShareOf(s, 350, 5)});
        break;
    case ulDashDot:
    case ulThickDashDot:
        pattern({dash, dot, dot, dot});
        break;
    case ulDashDotDot:
    case ulThickDashDotDot:
        pattern({dash, dot, dot, dot, dot, dot});
        break;
    default:
        break;
    }
    return g;
}

namespace {

// The drawn pieces of a pattern between X1 and X2, the pattern starting at Origin.
void DrawPattern(TDeviceContext& DC, const TUnderlineGeometry& G, int32_t X1, int32_t X2,
                 int32_t Top, TColor Color, int32_t Origin) {
    const int32_t period = G.PatternLength();
    if (period <= 0) return;
    // Finds where X1 falls within the pattern, so that neighbouring runs sharing an Origin
    // continue each other's dashes. The remainder is negative when X1 lies left of Origin and is
    // moved into 0..period-1: X1 = 25, Origin = 30 and period 18 give -5, then 13, and the first
    // repeat starts at 12.
    int32_t phase = (X1 - Origin) % period;
    if (phase < 0) phase += period;
    for (int32_t base = X1 - phase; base < X2; base += period) {
        int32_t x = base;
        for (int32_t i = 0; i < G.PieceCount; ++i) {
            const int32_t len = G.Pieces[size_t(i)];
            if (i % 2 == 0) {
                // The first repeat may begin before X1 and the last may pass X2, so each drawn
                // piece is cut to the span.
                const int32_t l = std::max(x, X1), r = std::min(x + len, X2);
                if (r > l) DC.FillRect(TRect{l, Top, r, Top + G.Thickness}, Color);
            }
            x += len;
        }
    }
}

} // namespace

void DrawUnderline(TDeviceContext& DC, int32_t Kind, int32_t X1, int32_t X2, int32_t Baseline,
                   int32_t Ascent, bool Bold, TColor Color, int32_t PatternOrigin) {
    if (X2 <= X1) return;
    const TUnderlineGeometry g = UnderlineGeometry(Kind, Ascent, Bold);
    switch (g.Shape) {
    case TUnderlineGeometry::Bars: {
        const int32_t top = Baseline + g.Offset;
        DC.FillRect(TRect{X1, top, X2, top + g.Thickness}, Color);
        // A SecondOffset of 0 means a single bar.
        if (g.SecondOffset)
            DC.FillRect(TRect{X1, top + g.SecondOffset, X2, top + g.SecondOffset + g.Thickness},
                        Color);
        break;
    }
    case TUnderlineGeometry::Pattern:
        DrawPattern(DC, g, X1, X2, Baseline + g.Offset, Color, PatternOrigin);
        break;
    case TUnderlineGeometry::Wave:
        DrawWavyLine(DC, X1, X2, Color, g.Thickness, g.Amplitude, g.Period, -PatternOrigin,
                     Baseline + g.Offset);
        if (g.WaveGap)
            DrawWavyLine(DC, X1, X2, Color, g.Thickness, g.Amplitude, g.Period, -PatternOrigin,
                         Baseline + g.Offset + g.WaveGap);
        break;
    case TUnderlineGeometry::None:
        break;
    }
}

// ---- Strike-through ------------------------------------------------------------------------

TStrikeGeometry StrikeGeometry(int32_t Top, int32_t Ascent, bool Double) {
    // Second is set only for the double form. With Top = 0 and Ascent = 20 a single line lies at
    // 14, a double one at 12 and 14, each 1 thick.
    TStrikeGeometry g;
    g.Thickness = ShareOf(Ascent, 70, 1);
    if (!Double) {
        g.First = Top + ShareOf(Ascent, 700);
        return g;
    }
    g.First = Top + ShareOf(Ascent, 600);
    g.Second = g.First + g.Thickness + ShareOf(Ascent, 70, 1);
    return g;
}

void DrawStrikeThrough(TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Top, int32_t Ascent,
                       bool Double, TColor Color) {
    if (X2 <= X1) return;
    const TStrikeGeometry g = StrikeGeometry(Top, Ascent, Double);
    DC.FillRect(TRect{X1, g.First, X2, g.First + g.Thickness}, Color);
    if (Double) DC.FillRect(TRect{X1, g.Second, X2, g.Second + g.Thickness}, Color);
}

// ---- Text effects --------------------------------------------------------------------------

TEffectPasses TextEffectPasses(const TCharFormat& F, TColor TextColor, TColor PaperColor,
                               int32_t FontHeight, bool ForUnderline) {
    // The passes must be painted in list order, since later ones cover earlier ones. The longest
    // list has ten: a shadow, eight outline copies and the fill.
    TEffectPasses p;
    auto add = [&](int32_t Dx, int32_t Dy, TColor C) { p.Items[size_t(p.Count++)] = {Dx, Dy, C}; };
    const bool outline = F.Outline > 0 && !ForUnderline;
    // Relief excludes shadow and outline, and emboss wins when engrave is set too. The grey copy
    // stays in place while the text color moves up left for emboss, down right for engrave.
    if (F.Emboss > 0 || F.Engrave > 0) {
        const int32_t d = ShareOf(FontHeight, 20, 1);
        add(0, 0, PaintGrey);
        if (F.Emboss > 0)
            add(-d, -d, TextColor);
        else
            add(d, d, TextColor);
        return p;
    }
    if (F.Shadow > 0) {
        // The outline widens the glyphs by one pixel, so the shadow moves one further to stay
        // visible. This tests F.Outline itself, so an underline's shadow keeps the same distance
        // as its text's.
        const int32_t d = ShareOf(FontHeight, 40, 1) + (F.Outline > 0 ? 1 : 0);
        add(d, d, PaintSilver);
    }
    if (outline) {
        // Eight copies around the glyph, then one in the paper color on top, leave a rim one pixel
        // wide.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx || dy) add(dx, dy, TextColor);
        add(0, 0, PaperColor);
    } else {
        add(0, 0, TextColor);
    }
    return p;
}

// ---- Fills ---------------------------------------------------------------------------------

void FillHighlight(TDeviceContext& DC, const TRect& R, TColor Color) {
    if (R.Right > R.Left && R.Bottom > R.Top) DC.FillRect(R, Color);
}

TColor FieldShadingColor(bool Dimmed) {
    return Dimmed ? PaintGrey : PaintSilver;
}

// ---- Tab leaders and bar tabs --------------------------------------------------------------

uint8_t LeaderChar(int32_t Leader) {
    switch (Leader) {
    case 1:
        return '.';
    case 2:
        return '-';
    case 3:
        return '_';
    default:
        // 0 means no leader; TabLeaderRun then returns its run untouched.
        return 0;
    }
}

TLeaderRun TabLeaderRun(int32_t Leader, int32_t TabKind, int32_t BoxLeft, int32_t BoxWidth,
                        int32_t CharWidth) {
    TLeaderRun r;
    if (!LeaderChar(Leader) || CharWidth <= 0 || BoxWidth <= 0) return r;
    const int32_t count = BoxWidth / CharWidth;
    const int32_t rest = BoxWidth % CharWidth;
    // The underscore leader must reach the box's right edge without a gap, so it gets a fifth more
    // characters, at least one, and is clipped: a box of 53 with characters of 5 takes 10 + 2.
    if (Leader == 3) {
        r.FirstX = BoxLeft;
        r.Count = count + std::max(1, count / 5);
        r.Clip = true;
        return r;
    }
    // Whole characters only. The rest goes to the left, so that the leader ends flush with the
    // box, or is halved for kind 1: with a rest of 3 the run starts 3 or 1 pixels in.
    r.FirstX = BoxLeft + (TabKind == 1 ? rest / 2 : rest);
    r.Count = count;
    return r;
}

void DrawTabLeader(TDeviceContext& DC, int32_t Leader, int32_t TabKind, int32_t BoxLeft,
                   int32_t BoxWidth, int32_t Y, int32_t Bottom, int32_t CharWidth) {
    const TLeaderRun r = TabLeaderRun(Leader, TabKind, BoxLeft, BoxWidth, CharWidth);
    if (r.Count <= 0) return;
    // Kept between calls for their capacity; assign refills both completely, so nothing of the
    // previous leader remains.
    static std::string text;
    static std::vector<int32_t> dx;
    text.assign(size_t(r.Count), char(LeaderChar(Leader)));
    // Fixed advances make the printed run exactly as long as TabLeaderRun reckoned.
    dx.assign(size_t(r.Count), CharWidth);
    const int saved = DC.SaveDC();
    DC.SetBkMode(platform::TRANSPARENT);
    DC.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    // Limits the run at the left, right and bottom; the top is set far above Y so that it does not
    // cut the characters. RestoreDC removes the clip again.
    if (r.Clip) DC.IntersectClipRect(TRect{BoxLeft, Y - 1000, BoxLeft + BoxWidth, Bottom});
    DC.TextOutA(r.FirstX, Y, text, dx);
    DC.RestoreDC(saved);
}

void DrawBarTab(TDeviceContext& DC, int32_t X, int32_t Width, int32_t Top, int32_t Bottom) {
    // Inverting twice restores the pixels, so a bar must be drawn once per paint of its
    // background.
    if (Bottom > Top) DC.InvertRect(TRect{X, Top, X + std::max(1, Width), Bottom});
}

// ---- Selection -----------------------------------------------------------------------------

void AddSelectionShape(platform::TRegion& Region, int32_t X1, int32_t X2, int32_t Top,
                       int32_t Bottom, bool SlantLeft, bool SlantRight, int32_t Slant) {
    const int32_t h = Bottom - Top;
    if (h <= 0) return;
    // Without a slant one rectangle is enough; an empty span adds nothing.
    if ((!SlantLeft && !SlantRight) || Slant == 0) {
        if (X2 > X1) Region.Combine(TRect{X1, Top, X2, Bottom}, platform::RGN_OR);
        return;
    }
    // A slanted edge runs from X + Slant at the top to X - Slant at the bottom; the shape is
    // built row by row, the edge's x taken at the middle of each row.
    platform::TRegion shape;
    for (int32_t row = 0; row < h; ++row) {
        // With Slant = 4 and a height of 16 the shift is 4 in row 0, 1 in row 7, 0 in row 8 and -3
        // in row 15. An edge that is not slanted keeps its x in every row.
        const int32_t shift = Slant - int32_t((int64_t(2 * Slant) * (2 * row + 1)) / (2 * h));
        const int32_t l = SlantLeft ? X1 + shift : X1;
        const int32_t r = SlantRight ? X2 + shift : X2;
        // When only one edge slants, the edges can cross in a narrow shape; such rows are left
        // out.
        if (r > l) shape.Combine(TRect{l, Top + row, r, Top + row + 1}, platform::RGN_OR);
    }
    Region.Combine(shape, platform::RGN_OR);
}

} // namespace mv
