/*
 * Computes colours and rectangles and draws lines, frames and underline pictures pixel by pixel or
 * through pens and brushes of the device context. The window layer is reached only through the
 * foundation hooks, and an unset hook falls back to a zero offset or a zero point. Routines that
 * change pens, clipping or text settings do so between SaveDC and RestoreDC, so the caller's state
 * comes back. The underline samples reuse the wavy line and otherwise fill small rectangles,
 * taking the dash patterns from a table.
 */
#include "foundation/DrawUtils.h"
#include "foundation/Hooks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace mv {

using platform::TDeviceContext;

// ---- Rectangles, regions and points ----------------------------------------------------------

void ExcludeRectFromRgn(const TRect& R, platform::TRegion& Region) {
    Region.Combine(R, platform::RGN_DIFF);
}

bool ClipRectTo(TRect& R, const TRect& Clip) {
    R.Left = std::max(R.Left, Clip.Left);
    R.Right = std::min(R.Right, Clip.Right);
    if (R.Right <= R.Left) return false;
    R.Top = std::max(R.Top, Clip.Top);
    R.Bottom = std::min(R.Bottom, Clip.Bottom);
    return !R.IsEmpty();
}

void NormalToScreenRect(const TRect& Src, TRect& Dest) {
    int32_t dx = 0, dy = 0;
    TRect screen, normal;
    const auto& reference = FoundationHooks().NormalPositionReference;
    if (reference && reference(screen, normal)) {
        dx = screen.Left - normal.Left;
        dy = screen.Top - normal.Top;
    }
    // The new rectangle is complete before it is assigned, so Src and Dest may be the same object.
    Dest = TRect{Src.Left + dx, Src.Top + dy, Src.Right + dx, Src.Bottom + dy};
}

void GetMousePos(TPoint& P) {
    const auto& source = FoundationHooks().MousePosition;
    P = source ? source() : TPoint{};
}

// ---- Colours ---------------------------------------------------------------------------------

namespace {

// One pass over the channels in the order blue, green, red; Excess carries what the light
// channels could not take so that a second pass can darken the others by it.
TColor AdjustPass(TColor Color, TColor Background, bool Dark, bool SecondPass, int& Excess) {
    const int shifts[3] = {16, 8, 0};
    uint32_t result = 0;
    for (int shift : shifts) {
        const int c = int((uint32_t(Color) >> shift) & 0xFF);
        // The distance of the background channel from white. It is 0 on white, where every channel
        // then passes through unchanged.
        const int k = 255 - int((uint32_t(Background) >> shift) & 0xFF);
        int r;
        // The sum fits a byte here, so only the boosted branch needs clamping. Very dark channels
        // are lifted by two and a half times the distance: black on black gives 638, cut to 255.
        if (Dark && c + k <= 255) {
            // k * 250 / 100 rounded half up (k is never negative).
            r = c >= 32 ? c + k : std::min(255, c + (k * 250 + 50) / 100);
        } else if (c >= k) {
            // A light channel is darkened by the distance; in the second pass it also gives up as
            // much of the excess as it has left, never going below 0.
            r = c - k;
            if (SecondPass && Excess > 0) {
                const int take = std::min(Excess, r);
                r -= take;
                Excess -= take;
            }
        } else if (c > 128) {
            // The channel is light but cannot lose the whole distance, so it stops at 0 and the
            // rest is carried in Excess.
            r = 0;
            Excess += k - c;
        } else {
            // A darker channel is lifted instead, and what the clamp cuts off is carried on. With
            // c = 100 and k = 200 it becomes 255, a lift of 155, and Excess grows by 45.
            r = std::min(255, c + k);
            Excess += k - (r - c);
        }
        result |= uint32_t(r) << shift;
    }
    return TColor(result);
}

} // namespace

TColor AdjustColorToBackground(TColor Color, TColor Background) {
    const TColor c = ColorToRGB(Color) & 0xFFFFFF;
    const TColor b = ColorToRGB(Background) & 0xFFFFFF;
    // The limit 384 is three times 128, so a background counts as dark when its channels average
    // below 128.
    const bool dark = GetRValue(b) + GetGValue(b) + GetBValue(b) < 384;
    int excess = 0;
    TColor result = AdjustPass(c, b, dark, false, excess);
    // This pass starts again from the original colour, so the shifts are not applied twice. Excess
    // keeps its value from the first pass, which lets it reach channels visited before it arose.
    if (excess > 0) result = AdjustPass(c, b, dark, true, excess);
    return result;
}

// ---- Dotted and dashed marks -----------------------------------------------------------------

void DrawDottedHLine(TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y, TColor Color) {
    for (int32_t x = X1; x <= X2; x += 2)
        DC.SetPixel(x, Y, Color);
}

void DrawSparseDottedHLine(TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y, TColor Color) {
    for (int32_t x = X1; x <= X2; x += 3)
        DC.SetPixel(x, Y, Color);
}

void DrawDotPatternHLine(TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y, TColor A,
                         TColor B) {
    const TColor group[5] = {B, A, B, A, A};
    // The last group is drawn whole and can pass X2 by up to four pixels: from 0 to 10 the groups
    // start at 0, 5 and 10, and the last pixel is 14.
    for (int32_t x = X1; x <= X2; x += 5)
        for (int i = 0; i < 5; ++i)
            DC.SetPixel(x + i, Y, group[i]);
}

void DrawDotPairVLine(TDeviceContext& DC, int32_t X, int32_t Y1, int32_t Y2, TColor Color) {
    for (int32_t y = Y1; y <= Y2; y += 5) {
        DC.SetPixel(X, y, Color);
        DC.SetPixel(X, y + 2, Color);
    }
}

void DrawDotPatternVLine(TDeviceContext& DC, int32_t X, int32_t Y1, int32_t Y2, TColor A,
                         TColor B) {
    const TColor group[5] = {B, A, B, A, A};
    for (int32_t y = Y1; y <= Y2; y += 5)
        for (int i = 0; i < 5; ++i)
            DC.SetPixel(X, y + i, group[i]);
}

void DrawDashedFrame(TDeviceContext& DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                     TColor Brush) {
    if (Right <= Left || Bottom <= Top) return;
    constexpr int32_t DashLength = 4, Period = 8;
    // Right and Bottom are exclusive, so these are the last column and row of the outline.
    const int32_t r = Right - 1, b = Bottom - 1;
    // Each edge runs from its corner up to (not including) the next corner, so every pixel of
    // the outline belongs to one edge and the phase runs on from edge to edge.
    struct TEdge {
        int32_t X, Y, Dx, Dy, Length;
    };
    const std::array<TEdge, 4> edges = {{
        {Left, Top, 1, 0, r - Left}, // top, left to right
        {r, Top, 0, 1, b - Top},     // right, downwards
        {r, b, -1, 0, r - Left},     // bottom, right to left
        {Left, b, 0, -1, b - Top},   // left, upwards
    }};
    auto fill = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // The dash's rectangle, corners in any order, clamped at 0.
        TRect d{std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)),
                std::max(0, std::max(x1, x2) + 1), std::max(0, std::max(y1, y2) + 1)};
        if (!d.IsEmpty()) DC.FillRect(d, Brush);
    };
    int32_t phase = 0;
    // The walk around four edges would go over the same pixels twice here, once in each direction.
    if (r == Left || b == Top) {
        // A single row or column: one straight run.
        const bool horizontal = b == Top;
        const int32_t n = horizontal ? r - Left + 1 : b - Top + 1;
        for (int32_t i = 0; i < n; i += Period) {
            // fill takes inclusive ends, so this is the offset of the dash's last pixel, cut short
            // at the end of the run.
            const int32_t len = std::min(DashLength, n - i) - 1;
            if (horizontal)
                fill(Left + i, Top, Left + i + len, Top);
            else
                fill(Left, Top + i, Left, Top + i + len);
        }
        return;
    }
    for (const TEdge& e : edges) {
        int32_t i = 0;
        while (i < e.Length) {
            // The place within the dash period, counted from the top-left corner. After a top edge
            // of length 10 the phase is 2, so the right edge starts with the remaining two pixels
            // of the dash begun before the corner.
            const int32_t p = (phase + i) % Period;
            if (p < DashLength) {
                const int32_t len = std::min(DashLength - p, e.Length - i);
                fill(e.X + e.Dx * i, e.Y + e.Dy * i, e.X + e.Dx * (i + len - 1),
                     e.Y + e.Dy * (i + len - 1));
                i += len;
            } else {
                i += Period - p;
            }
        }
        phase = (phase + e.Length) % Period;
    }
}

// ---- Lines and frames ------------------------------------------------------------------------

void DrawEtchedHLine(TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y) {
    const int saved = DC.SaveDC();
    DC.SetPen(ColorToRGB(clSystemColor | COLOR_BTNSHADOW));
    DC.MoveTo(X1, Y);
    DC.LineTo(X2, Y);
    DC.SetPen(ColorToRGB(clSystemColor | COLOR_BTNHIGHLIGHT));
    DC.MoveTo(X1, Y + 1);
    DC.LineTo(X2, Y + 1);
    DC.RestoreDC(saved);
}

void DrawBevelFrame(TDeviceContext& DC, const TRect& R, TColor TopLeftColor,
                    TColor BottomRightColor) {
    if (R.IsEmpty()) return;
    const int32_t r = R.Right - 1, b = R.Bottom - 1;
    const int saved = DC.SaveDC();
    // Polylines leave out their last point, so the corners they end on go to the next one.
    DC.SetPen(TopLeftColor);
    const TPoint first[3] = {{R.Left, b}, {R.Left, R.Top}, {r, R.Top}};
    DC.Polyline(first);
    DC.SetPen(BottomRightColor);
    // The line ends one pixel left of the frame, so that the bottom-left corner itself is still
    // drawn and ends up in BottomRightColor.
    const TPoint second[3] = {{r, R.Top}, {r, b}, {R.Left - 1, b}};
    DC.Polyline(second);
    DC.RestoreDC(saved);
}

namespace {

// Remainder with the sign of the divisor, so that grid points left of 0 are found too.
int32_t FloorMod(int32_t A, int32_t B) {
    // B must be positive. For A = -3 and B = 8 the operator gives -3, and the result is 5.
    const int32_t m = A % B;
    return m < 0 ? m + B : m;
}

} // namespace

void DrawWavyLine(TDeviceContext& DC, int32_t X1, int32_t X2, TColor Color, int32_t Thickness,
                  int32_t Amplitude, int32_t Period, int32_t PhaseOrigin, int32_t CentreY) {
    // A Period of 0 would divide by zero in FloorMod.
    if (Period <= 0 || X2 <= X1) return;
    Thickness = std::max(1, Thickness);
    // The point list is shared by every call (painting runs on one thread) so that drawing
    // the wavy marks of a page does not allocate once it has grown.
    static std::vector<TPoint> points;
    points.clear();

    // The zigzag starts at the grid point at or before X1 and runs to the first one past X2, so
    // that its slopes cross both ends. For 10 to 20 with Period 6 and PhaseOrigin 0 it runs from 6
    // to 24; the clip rectangle cuts off the surplus.
    const int32_t start = X1 - FloorMod(X1 + PhaseOrigin, Period);
    const int32_t end = X2 + Period - FloorMod(X2 + PhaseOrigin, Period);
    const int32_t step = std::max(1, Period / 2);
    const bool thick = Thickness > 2 && Period > 2 && Amplitude > 2;
    const int32_t half = Thickness / 2;
    for (int32_t x = start; x <= end; x += step) {
        // Points on the grid are the lower corners, since y grows downwards; the points half a
        // period away are the upper ones.
        const bool low = std::abs(x + PhaseOrigin) % Period == 0;
        int32_t y = low ? CentreY + Amplitude : CentreY - Amplitude;
        if (!thick) {
            points.push_back({x, y});
            continue;
        }
        // A wide pen is round; two points per corner keep the corners as wide as the pen.
        const int32_t px = x - (half - 1);
        // Moving the corner half a pen towards the centre keeps the stroke's outer edge near the
        // amplitude. With Thickness 4, Amplitude 5 and CentreY 20, a lower corner at x = 12
        // becomes the points (11, 23) and (14, 23).
        y += low ? -half : half;
        points.push_back({px, y});
        points.push_back({px + Thickness - 1, y});
    }

    const int saved = DC.SaveDC();
    // Dropping the current clipping region first makes the band below the only limit while the
    // line is drawn; RestoreDC brings the old region back.
    DC.SelectClipRgn(nullptr);
    DC.IntersectClipRect(TRect{X1, CentreY - 2 * Amplitude - Thickness - 1, X2,
                               CentreY + 2 * Amplitude + Thickness + 2});
    DC.SetPen(Color, Thickness, platform::PS_SOLID);
    DC.Polyline(points);
    DC.RestoreDC(saved);
}

// ---- Underline samples -----------------------------------------------------------------------

namespace {

struct TDashPiece {
    int32_t From, To; // pixels [From, To) of one period
};

// One dash pattern shared by a thin and a heavy underline kind, which differ only in line height.
// Only the first PieceCount entries of Pieces are used; the others stay zero.
struct TDashKind {
    int32_t Kind, HeavyKind, Period;
    std::array<TDashPiece, 3> Pieces;
    int PieceCount;
};

// The table is searched only from the default branch of DrawUnderlineSample, so a kind with its
// own case there never reaches it.
constexpr std::array<TDashKind, 5> DashKinds = {{
    {4, 20, 4, {{{0, 2}}}, 1},                       // dotted
    {7, 23, 12, {{{0, 8}}}, 1},                      // dashed
    {9, 25, 14, {{{0, 8}, {10, 12}}}, 2},            // dash dot
    {10, 26, 18, {{{0, 8}, {10, 12}, {14, 16}}}, 3}, // dash dot dot
    {39, 55, 20, {{{0, 12}}}, 1},                    // long dashes
}};

void DrawSampleText(TDeviceContext& DC, const TRect& R, std::u16string_view Text, bool Centre) {
    DC.SetBkMode(platform::TRANSPARENT);
    // The position computed below is the text's top-left corner, which holds only with this
    // alignment, whatever the caller had set.
    DC.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    const TSize size = DC.GetTextExtent(Text);
    // Text wider than R makes the offset negative when centred, so it sticks out on both sides.
    const int32_t x = Centre ? R.Left + (R.Width() - size.cx) / 2 : R.Left;
    const int32_t y = R.Top + (R.Height() - size.cy) / 2;
    DC.TextOut(x, y, Text);
}

} // namespace

void DrawUnderlineSample(TDeviceContext& DC, const TRect& R, int32_t Kind, bool Centre) {
    const TColor color = DC.BrushColor();
    const int32_t y0 = R.Top + (R.Height() - 1) / 2;
    auto hline = [&](int32_t y, int32_t h) {
        DC.FillRect(TRect{R.Left, y, R.Right, y + h}, color);
    };
    const int saved = DC.SaveDC();
    switch (Kind) {
    case 0:
        DrawSampleText(DC, R, u"(None)", Centre);
        break;
    case 2:
        DrawSampleText(DC, R, u"Words only", Centre);
        break;
    case 1:
        hline(y0, 1);
        break;
    case 6:
        hline(R.Top + (R.Height() - 2) / 2, 2);
        break;
    case 3: {
        // The two lines and the gap between them are centred as one block of three rows: in a
        // height of 15 they fall on rows 6 and 8.
        const int32_t y1 = R.Top + (R.Height() - 3) / 2;
        hline(y1, 1);
        hline(y1 + 2, 1);
        break;
    }
    case 11:
    case 27:
        // Such small thickness and amplitude keep DrawWavyLine on its simple path with one point
        // per corner, three pixels apart.
        DrawWavyLine(DC, R.Left, R.Right, color, Kind == 27 ? 2 : 1, 1, 6, R.Left, y0);
        break;
    case 43:
        // With an amplitude of 1 the two waves cover the rows y0 - 3 to y0 - 1 and y0 + 1 to y0 +
        // 3, which leaves y0 free between them.
        DrawWavyLine(DC, R.Left, R.Right, color, 1, 1, 6, R.Left, y0 - 2);
        DrawWavyLine(DC, R.Left, R.Right, color, 1, 1, 6, R.Left, y0 + 2);
        break;
    default:
        for (const TDashKind& d : DashKinds) {
            if (Kind != d.Kind && Kind != d.HeavyKind) continue;
            const int32_t h = Kind == d.HeavyKind ? 2 : 1;
            // The extra repeat covers a last, incomplete period. At width 50 and Period 14 there
            // are four: the last one starts at 42, its dash ends exactly at 50, and its dot at 52
            // is skipped by the test on x2.
            const int32_t repeats = R.Width() / d.Period + 1;
            for (int32_t i = 0; i < repeats; ++i) {
                const int32_t base = R.Left + i * d.Period;
                for (int p = 0; p < d.PieceCount; ++p) {
                    const int32_t x1 = base + d.Pieces[size_t(p)].From;
                    const int32_t x2 = std::min(base + d.Pieces[size_t(p)].To, R.Right);
                    if (x2 > x1) DC.FillRect(TRect{x1, y0, x2, y0 + h}, color);
                }
            }
            break;
        }
        break;
    }
    DC.RestoreDC(saved);
}

} // namespace mv
