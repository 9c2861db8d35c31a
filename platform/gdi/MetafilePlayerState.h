// The drawing state the metafile player keeps while it walks the records of either format,
// and the drawing it hands to its sink. Never included outside platform/gdi.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/Encoding.h"
#include "platform/gdi/MetafilePrivate.h"

namespace mv::platform::mf::play {

// Turns logical drawing calls into target-space drawing on a TSink. TState holds the current pen,
// brush, font, mapping, clip and position; it is copied whole onto a stack by Save and brought
// back by Restore. The shape methods build points in logical units, flatten curves to short lines,
// and end in Lines or Shapes, which map the points through Total(). From there the points go to
// the sink, or, between BeginPath and EndPath, into the path arrays that UsePath later fills and
// strokes. The free functions at the end turn raw record values into the pens, brushes, names and
// text that the player works with.
inline constexpr double Pi = std::numbers::pi;

struct TXform {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    // Points are row vectors, so M12 carries x into the new y, and M21 carries y into the new x.
    TDPoint Apply(TDPoint p) const {
        return {p.X * M11 + p.Y * M21 + Dx, p.X * M12 + p.Y * M22 + Dy};
    }
};
// First A, then B.
inline TXform Then(const TXform& A, const TXform& B) {
    // Order matters: scaling by 2 and then moving by 5 takes x = 3 to 11, while moving first and
    // then scaling takes it to 16.
    return {A.M11 * B.M11 + A.M12 * B.M21,      A.M11 * B.M12 + A.M12 * B.M22,
            A.M21 * B.M11 + A.M22 * B.M21,      A.M21 * B.M12 + A.M22 * B.M22,
            A.Dx * B.M11 + A.Dy * B.M21 + B.Dx, A.Dx * B.M12 + A.Dy * B.M22 + B.Dy};
}

enum class TObjKind { Free, Pen, Brush, Font, Other };
struct TObj {
    TObjKind Kind = TObjKind::Free;
    TPenAttr Pen; // width in logical units
    TBrushAttr Brush;
    TLogFont Font; // height in logical units
    int32_t Escapement = 0;
};

// Keeps the low 24 bits and drops the top byte, so 0x02123456 becomes 0x00123456.
inline TColor RealColor(uint32_t c) {
    return TColor(c & 0x00FFFFFF);
}

inline TLogFont DefaultFont() {
    TLogFont f;
    // A negative height asks for a character height of 16 units rather than a cell height, as in
    // GDI.
    f.Height = -16;
    f.FaceName = "Arial";
    return f;
}

struct TState {
    TPenAttr Pen;
    TBrushAttr Brush;
    TLogFont Font = DefaultFont();
    int32_t Escapement = 0;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    int32_t BkMode = OPAQUE;
    uint32_t Align = 0;
    bool Winding = false;
    bool Clockwise = false;
    int32_t MapMode = MM_TEXT;
    // Extents start at 1, so the two scalable modes begin with a scale of 1 until a record sets
    // them.
    TDPoint WinOrg{0, 0}, WinExt{1, 1}, VpOrg{0, 0}, VpExt{1, 1};
    TXform World;
    TDPoint Pos{0, 0};
    // No value means unclipped, which differs from an empty region, where nothing shows.
    std::optional<TRegion> Clip;
};

// A finite value, or 0.
inline double Finite(double v) {
    return std::isfinite(v) ? v : 0;
}
inline int32_t RoundI32(double v) {
    if (!std::isfinite(v)) return 0;
    // The clamp to a billion keeps lround's result inside 32 bits, even where long is only 32 bits
    // wide.
    return int32_t(std::lround(std::clamp(v, -1e9, 1e9)));
}

// The region that stands for "no clipping" when a clip must be combined with its complement.
inline const TRect Everything{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

// State and drawing shared by both record formats.
class TPlayer {
public:
    // The sink is held by reference, so it must outlive the player.
    TPlayer(TSink& Sink, bool Emf) : FSink(Sink), FEmf(Emf) {}

    TSink& FSink;
    bool FEmf;
    TState S;
    std::vector<TState> Saved;
    std::vector<TObj> Objects;
    // Logical -> reference/viewport space done by the page transform; then to target.
    TXform DeviceToTarget;
    double PxPerMm = 96 / 25.4;
    // Path bracket.
    bool InPath = false;
    std::vector<TDPoint> PathPoints;  // target units
    // The counts add up to PathPoints.size(), because AddToPath changes both together and they are
    // cleared together. UsePath relies on this to cut the points back into figures.
    std::vector<uint32_t> PathCounts; // figures
    bool FigureOpen = false;

    // ---- Mapping ----
    TXform PageXform() const {
        double sx = 1, sy = 1;
        switch (S.MapMode) {
        case MM_LOMETRIC:
            // One unit is a tenth of a millimetre. In this and the other fixed-unit modes logical
            // y grows upwards, hence the negative sy.
            sx = PxPerMm * 0.1;
            sy = -sx;
            break;
        case MM_HIMETRIC:
            sx = PxPerMm * 0.01;
            sy = -sx;
            break;
        case MM_LOENGLISH:
            sx = PxPerMm * 0.254;
            sy = -sx;
            break;
        case MM_HIENGLISH:
            sx = PxPerMm * 0.0254;
            sy = -sx;
            break;
        case MM_TWIPS:
            // A twip is 1/1440 inch, so with the default PxPerMm 1440 units come to 96 pixels.
            sx = PxPerMm * 25.4 / 1440;
            sy = -sx;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // A zero window extent gives scale 1 instead of a division by zero. Signs are kept, so
            // a negative extent mirrors the axis.
            sx = S.WinExt.X ? S.VpExt.X / S.WinExt.X : 1;
            sy = S.WinExt.Y ? S.VpExt.Y / S.WinExt.Y : 1;
            if (S.MapMode == MM_ISOTROPIC) {
                // Both axes take the smaller magnitude but keep their own direction: scales of 2
                // and -3 become 2 and -2.
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default:
            break;
        }
        // The offsets make the window origin land on the viewport origin. With window origin 10,
        // scale 2 and viewport origin 0, Dx is -20, and logical x = 10 maps to 0.
        return {sx, 0, 0, sy, S.VpOrg.X - S.WinOrg.X * sx, S.VpOrg.Y - S.WinOrg.Y * sy};
    }
    // Computed afresh on each call, so a change to the world or page mapping takes effect at once
    // and there is no cached matrix to refresh.
    TXform Total() const { return Then(Then(S.World, PageXform()), DeviceToTarget); }
    TDPoint Map(TDPoint p) const { return Total().Apply(p); }
    TDPoint Map(double x, double y) const { return Map(TDPoint{x, y}); }
    // The length of a logical unit x step after mapping. Rotation leaves it unchanged and a
    // mirrored axis still gives a positive scale.
    double ScaleX() const {
        const TXform t = Total();
        return std::hypot(t.M11, t.M12);
    }
    double ScaleY() const {
        const TXform t = Total();
        return std::hypot(t.M21, t.M22);
    }
    TDRect MapRect(double l, double t, double r, double b) const {
        // All four corners are needed because under rotation or shear two opposite ones do not
        // bound the result. Taking minima and maxima also puts the edges in order when an axis is
        // flipped.
        const TDPoint p[4] = {Map(l, t), Map(r, t), Map(l, b), Map(r, b)};
        TDRect out{p[0].X, p[0].Y, p[0].X, p[0].Y};
        for (const TDPoint& q : p) {
            out.Left = std::min(out.Left, q.X);
            out.Top = std::min(out.Top, q.Y);
            out.Right = std::max(out.Right, q.X);
            out.Bottom = std::max(out.Bottom, q.Y);
        }
        return out;
    }
    // Regions stay well inside 32-bit coordinates, so that their sizes and offsets cannot
    // overflow.
    static constexpr double ClipLimit = 1 << 29;
    static TRect ToRect(const TDRect& r) {
        // Infinite edges are clamped to the limit, while a NaN passes through the clamp and
        // becomes 0 in RoundI32.
        auto c = [](double v) { return RoundI32(std::clamp(v, -ClipLimit, ClipLimit)); };
        return {c(r.Left), c(r.Top), c(r.Right), c(r.Bottom)};
    }
    // Moves the clip by target units. S.Clip must hold a region, since it is read without a check.
    // A move that is not finite or would carry an edge past ClipLimit leaves the clip as it was.
    void OffsetClip(double Dx, double Dy) {
        const TRect b = S.Clip->Bounds();
        if (!std::isfinite(Dx) || !std::isfinite(Dy) || std::abs(b.Left + Dx) > ClipLimit ||
            std::abs(b.Right + Dx) > ClipLimit || std::abs(b.Top + Dy) > ClipLimit ||
            std::abs(b.Bottom + Dy) > ClipLimit)
            return;
        S.Clip->Offset(RoundI32(Dx), RoundI32(Dy));
        ClipChanged();
    }
    // The source rectangle of a bitmap record, top-down; BottomUp when the record counts its
    // y from the bottom of a bottom-up picture.
    static TRect SourceRect(int64_t X, int64_t Y, int64_t W, int64_t H, int32_t Height,
                            bool BottomUp) {
        // In a picture 100 rows high, Y = 10 and H = 20 counted from the bottom become rows 70 to
        // 90 from the top. The sums are done in 64 bits and only then clamped to 32.
        if (BottomUp) Y = Height - (Y + H);
        auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
        return {c(X), c(Y), c(X + W), c(Y + H)};
    }

    // ---- Attributes in target units ----
    TPenAttr Pen() const {
        TPenAttr p = S.Pen;
        // Widths up to 1 become 0 whatever the scale; wider pens follow the x scale, so 3 at scale
        // 2 gives 6. A width that overflows to infinity also becomes 0.
        p.Width = p.Width > 1 ? Finite(p.Width * ScaleX()) : 0;
        return p;
    }
    // A brush as drawn now: a hatched one takes the background mode and colour.
    TBrushAttr Brush(TBrushAttr B) const {
        if (B.Style == BrushHatched) B.HatchBk = S.BkMode == OPAQUE ? S.BkColor : clNone;
        return B;
    }
    // Fills rectangles (target units) with a brush.
    void FillRects(const std::vector<TDRect>& Rects, const TBrushAttr& B) {
        // Plain brushes need only a colour and go out as FillRect calls. FillRect cannot carry a
        // hatch, so hatched rectangles are gathered as four-point polygons and sent in one
        // PolyPolygon call without an outline.
        if (B.Style == BS_NULL) return;
        if (B.Style != BrushHatched) {
            for (const TDRect& r : Rects)
                FSink.FillRect(r, B.Color);
            return;
        }
        TPenAttr none;
        none.Style = PS_NULL;
        std::vector<TDPoint> p;
        std::vector<uint32_t> n;
        for (const TDRect& r : Rects) {
            p.insert(p.end(),
                     {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
            n.push_back(4);
        }
        if (!p.empty()) FSink.PolyPolygon(p, n, false, none, Brush(B));
    }
    TTextAttr Text() const {
        TTextAttr a;
        a.Font = S.Font;
        const double h = S.Font.Height * ScaleY();
        // The sign of the height is kept. A height beyond MaxFontHeight is turned into 0, which
        // TextOut takes as a sign not to draw.
        a.Font.Height = std::abs(h) > MaxFontHeight ? 0 : RoundI32(h);
        a.Font.Width = RoundI32(std::min(S.Font.Width * ScaleX(), MaxFontHeight));
        a.Escapement = S.Escapement;
        a.Color = S.TextColor;
        a.BkColor = S.BkColor;
        a.BkMode = S.BkMode;
        // Bit 1 asks for text at the current position. TextOut resolves that itself, so the flag
        // is removed before the sink sees it.
        a.Align = S.Align & ~1u;
        return a;
    }

    // ---- Drawing ----
    void AddToPath(std::span<const TDPoint> Pts, bool Close) {
        if (Pts.empty()) return;
        // Takes the first new point to be the one where the open figure ends and skips it, so it
        // is not stored twice: a figure of 3 points extended by 3 points grows to 5. Closed input
        // starts a figure of its own.
        if (FigureOpen && !PathCounts.empty() && !Close) {
            // Continue the open figure from its last point.
            PathPoints.insert(PathPoints.end(), Pts.begin() + 1, Pts.end());
            PathCounts.back() += uint32_t(Pts.size() - 1);
        } else {
            PathPoints.insert(PathPoints.end(), Pts.begin(), Pts.end());
            PathCounts.push_back(uint32_t(Pts.size()));
        }
        FigureOpen = !Close;
    }
    void Lines(std::span<const TDPoint> Logical) {
        std::vector<TDPoint> t(Logical.size());
        const TXform x = Total();
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = x.Apply(Logical[i]);
        // The path test comes before the pen test, because a path collects its points even with a
        // null pen; the pen matters only when UsePath strokes it.
        if (InPath) return AddToPath(t, false);
        if (S.Pen.Style != PS_NULL && t.size() >= 2) FSink.Polyline(t, Pen());
    }
    // Counts gives the points of each polygon in turn and must not add up to more than Logical
    // holds, since the subspans are taken unchecked. Inside a path each polygon becomes a closed
    // figure, and Fill and Outline play no part.
    void Shapes(std::span<const TDPoint> Logical, std::span<const uint32_t> Counts, bool Fill,
                bool Outline = true) {
        std::vector<TDPoint> t(Logical.size());
        const TXform x = Total();
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = x.Apply(Logical[i]);
        if (InPath) {
            size_t at = 0;
            for (uint32_t n : Counts) {
                AddToPath(std::span(t).subspan(at, n), true);
                at += n;
            }
            return;
        }
        TPenAttr pen = Pen();
        if (!Outline) pen.Style = PS_NULL;
        TBrushAttr brush = Brush(S.Brush);
        if (!Fill) brush.Style = BS_NULL;
        if (pen.Style == PS_NULL && brush.Style == BS_NULL) return;
        FSink.PolyPolygon(t, Counts, S.Winding, pen, brush);
    }
    void Shape(std::span<const TDPoint> Logical, bool Fill = true) {
        const uint32_t n = uint32_t(Logical.size());
        Shapes(Logical, std::span(&n, 1), Fill);
    }
    // Points of the ellipse in Box from angle A0 through the sweep (radians, screen angles).
    std::vector<TDPoint> EllipsePoints(double l, double t, double r, double b, double A0,
                                       double Sweep) const {
        const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::abs(r - l) / 2,
                     ry = std::abs(b - t) / 2;
        // Estimates the curve's length in target units so that large ellipses get more points. A
        // full circle of radius 100 at scale 1 gives about 1257, hence 628 segments and 629
        // points, within the limits of 8 and MaxCurvePoints. A size that is not finite falls back
        // to 8 segments.
        const double size = (rx * ScaleX() + ry * ScaleY()) * std::abs(Sweep);
        const uint32_t n =
            uint32_t(std::clamp(std::isfinite(size) ? size / 2 : 0.0, 8.0, double(MaxCurvePoints)));
        std::vector<TDPoint> pts(n + 1);
        for (uint32_t i = 0; i <= n; ++i) {
            const double a = A0 + Sweep * i / n;
            // The sine is subtracted because y grows downwards in these angles: a quarter turn
            // from angle 0 goes from the right edge to the top one.
            pts[i] = {cx + rx * std::cos(a), cy - ry * std::sin(a)};
        }
        return pts;
    }
    void Rectangle(double l, double t, double r, double b) {
        const TDPoint p[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
        Shape(p);
    }
    void Ellipse(double l, double t, double r, double b) {
        auto p = EllipsePoints(l, t, r, b, 0, 2 * Pi);
        // After a full turn the last point falls on the first; the polygon closes itself, so the
        // duplicate is dropped.
        p.pop_back();
        Shape(p);
    }
    void RoundRect(double l, double t, double r, double b, double cw, double ch) {
        // The edges must be in order before the corner sizes are limited, otherwise r - l or b - t
        // could be negative. A corner ellipse wider than the box is cut to it: 30 in a box of
        // width 10 becomes 10, and the left and right corners meet in the middle.
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        cw = std::min(std::abs(cw), r - l);
        ch = std::min(std::abs(ch), b - t);
        std::vector<TDPoint> p;
        auto corner = [&](double cx, double cy, double a0) {
            auto q = EllipsePoints(cx - cw / 2, cy - ch / 2, cx + cw / 2, cy + ch / 2, a0, Pi / 2);
            p.insert(p.end(), q.begin(), q.end());
        };
        // The corners run top right, top left, bottom left, bottom right, each starting where the
        // angle of the last one stopped. The straight sides come from joining one corner's end to
        // the next one's start.
        corner(r - cw / 2, t + ch / 2, 0);
        corner(l + cw / 2, t + ch / 2, Pi / 2);
        corner(l + cw / 2, b - ch / 2, Pi);
        corner(r - cw / 2, b - ch / 2, 3 * Pi / 2);
        Shape(p);
    }
    // Kind 0 arc, 1 chord, 2 pie, 3 arc joined to the current position.
    void Arc(int Kind, double l, double t, double r, double b, TDPoint P0, TDPoint P1) {
        const double cx = (l + r) / 2, cy = (t + b) / 2;
        // P0 and P1 only set directions from the centre and need not lie on the ellipse.
        double a0 = std::atan2(-(P0.Y - cy), P0.X - cx), a1 = std::atan2(-(P1.Y - cy), P1.X - cx);
        double sweep = a1 - a0;
        // Forces the sweep into the wanted direction. From angle 0 to -Pi/2, counter-clockwise
        // gives 3 * Pi / 2 and clockwise stays at -Pi/2. Equal directions give a full turn rather
        // than nothing.
        if (!S.Clockwise) {
            if (sweep <= 0) sweep += 2 * Pi;
        } else {
            if (sweep >= 0) sweep -= 2 * Pi;
        }
        auto p = EllipsePoints(l, t, r, b, a0, sweep);
        if (Kind == 0) return Lines(p);
        if (Kind == 3) {
            // The line from the old position to the arc's start comes from putting S.Pos in front,
            // so S.Pos may only move on afterwards.
            p.insert(p.begin(), S.Pos);
            S.Pos = p.back();
            return Lines(p);
        }
        // The centre as an extra corner gives the pie its two straight sides; a chord needs none,
        // as the polygon closes straight across.
        if (Kind == 2) p.push_back({cx, cy});
        Shape(p);
    }
    // Appends the flattened curve from A through controls B and C to D (A not included).
    static void Flatten(std::vector<TDPoint>& Out, TDPoint a, TDPoint b, TDPoint c, TDPoint d) {
        // A fixed 16 steps per curve. Starting at k = 1 leaves out A, which the caller already has
        // in Out, so that joined curves do not repeat points; k = 16 gives exactly D.
        for (int k = 1; k <= 16; ++k) {
            const double u = k / 16.0, v = 1 - u;
            Out.push_back(
                {v * v * v * a.X + 3 * v * v * u * b.X + 3 * v * u * u * c.X + u * u * u * d.X,
                 v * v * v * a.Y + 3 * v * v * u * b.Y + 3 * v * u * u * c.Y + u * u * u * d.Y});
        }
    }
    void Beziers(std::vector<TDPoint> Pts, bool FromCurrent) {
        if (FromCurrent) Pts.insert(Pts.begin(), S.Pos);
        if (Pts.empty()) return;
        std::vector<TDPoint> out{Pts[0]};
        // Curves share end points, so n curves take 3n + 1 points. Points left over are ignored: 6
        // points draw a single curve.
        for (size_t i = 0; i + 3 < Pts.size(); i += 3)
            Flatten(out, Pts[i], Pts[i + 1], Pts[i + 2], Pts[i + 3]);
        if (FromCurrent) S.Pos = out.back();
        Lines(out);
    }
    // Figures of points typed as moves, lines and curves, each maybe closed.
    void PolyDraw(std::span<const TDPoint> Pts, std::span<const uint8_t> Types) {
        std::vector<TDPoint> fig{S.Pos};
        // Draws what has been gathered and starts again at S.Pos, so S.Pos must be up to date
        // before the call where the next figure is to begin there. A lone point draws nothing.
        auto flush = [&] {
            if (fig.size() >= 2) Lines(fig);
            fig.assign(1, S.Pos);
        };
        for (size_t i = 0; i < Pts.size() && i < Types.size(); ++i) {
            // The low bit is the close flag and is tested separately below; the rest is the kind
            // of point.
            const uint8_t t = Types[i] & ~1;
            if (t == 6) { // move
                flush();
                S.Pos = Pts[i];
                fig.assign(1, S.Pos);
            } else if (t == 2) { // line
                fig.push_back(Pts[i]);
                S.Pos = Pts[i];
            } else if (t == 4 && i + 2 < Pts.size() && i + 2 < Types.size()) { // curve
                Flatten(fig, S.Pos, Pts[i], Pts[i + 1], Pts[i + 2]);
                // A curve uses three points. Stepping to its last one makes the close test below
                // read the flag of the curve's end point.
                i += 2;
                S.Pos = Pts[i];
            } else {
                // An unknown type or a curve with too few points ends the whole call, after
                // drawing the lines gathered so far.
                return flush();
            }
            if (Types[i] & 1) { // close the figure back to its start
                fig.push_back(fig.front());
                S.Pos = fig.front();
                flush();
            }
        }
        flush();
    }
    void TextOut(TDPoint Ref, uint32_t Options, const TDRect* Rect, std::u16string_view Str,
                 std::span<const double> Dx) {
        if (InPath) return;
        TTextAttr a = Text();
        // The scaled height is 0 when the text is too small or too large to draw. A font whose own
        // height is 0 is let through to the sink.
        if (a.Font.Height == 0 && S.Font.Height != 0) return;
        TDPoint ref = S.Align & 1 ? S.Pos : Ref;
        TDRect rect;
        if (Rect) rect = MapRect(Rect->Left, Rect->Top, Rect->Right, Rect->Bottom);
        std::vector<double> dx(Dx.size());
        for (size_t i = 0; i < dx.size(); ++i)
            dx[i] = Finite(Dx[i] * ScaleX());
        FSink.Text(Map(ref), Options, Rect ? &rect : nullptr, Str, dx, a);
        // The position is kept in logical units, so it advances by the unscaled Dx, while the sink
        // gets the scaled copy.
        if (S.Align & 1) {
            double sum = 0;
            for (double d : Dx)
                sum += Finite(d);
            S.Pos.X += sum;
        }
    }
    // Dest is passed on unmapped and so must already be in target units, unlike the rectangle
    // given to PatBlt.
    void Dib(const TDRect& Dest, const TDib& Dib, TRect Src, uint32_t Rop) {
        if (InPath) return;
        FSink.StretchDib(Dest, Dib, Src, Rop);
    }
    // A bit-block transfer without source: the brush, black or white.
    void PatBlt(double x, double y, double w, double h, uint32_t Rop) {
        // Operations other than those tested below draw nothing.
        if (InPath) return;
        TColor c;
        if (Rop == BLACKNESS)
            c = clBlack;
        else if (Rop == WHITENESS)
            c = clWhite;
        else if (Rop == PATCOPY || Rop == MERGECOPY || Rop == PATPAINT)
            return FillRects({MapRect(x, y, x + w, y + h)}, S.Brush);
        else
            return;
        FSink.FillRect(MapRect(x, y, x + w, y + h), c);
    }

    // ---- Path ----
    void BeginPath() {
        // Drops whatever an earlier path left unused. EndPath only stops the collecting and keeps
        // the points for UsePath.
        InPath = true;
        PathPoints.clear();
        PathCounts.clear();
        FigureOpen = false;
    }
    // The next Lines call then starts a new entry in PathCounts instead of extending the last one.
    void CloseFigure() { FigureOpen = false; }
    void EndPath() { InPath = false; }
    void UsePath(bool Fill, bool Stroke) {
        // Collecting stops first. The stored points are already in target units, so later mapping
        // changes do not move them, but brush, pen and fill mode are those in force now.
        InPath = false;
        if (PathCounts.empty()) return;
        if (Fill && S.Brush.Style != BS_NULL) {
            TPenAttr none;
            none.Style = PS_NULL;
            FSink.PolyPolygon(PathPoints, PathCounts, S.Winding, none, Brush(S.Brush));
        }
        if (Stroke && S.Pen.Style != PS_NULL) {
            size_t at = 0;
            for (uint32_t n : PathCounts) {
                std::vector<TDPoint> f(PathPoints.begin() + at, PathPoints.begin() + at + n);
                at += n;
                if (f.size() < 2) continue;
                f.push_back(f.front());
                FSink.Polyline(f, Pen());
            }
        }
        // A path can be used once; a second call finds no figures and returns.
        PathPoints.clear();
        PathCounts.clear();
    }

    // ---- Clipping ----
    void ClipChanged() { FSink.SetClip(S.Clip ? &*S.Clip : nullptr); }
    void CombineClip(const TRegion& R, int32_t Mode) {
        switch (Mode) {
        case RGN_COPY:
            S.Clip = R;
            break;
        case RGN_AND:
            // With no clip the visible area is unlimited, so intersecting with R leaves just R.
            if (S.Clip)
                S.Clip->Combine(R, RGN_AND);
            else
                S.Clip = R;
            break;
        case RGN_OR:
            // Adding to an unlimited area changes nothing, so a missing clip stays missing.
            if (S.Clip) S.Clip->Combine(R, RGN_OR);
            break;
        case RGN_XOR:
        case RGN_DIFF:
            // A region is needed to cut from, so a missing clip becomes the very large rectangle
            // first.
            if (!S.Clip) S.Clip = TRegion(Everything);
            S.Clip->Combine(R, TRegionOp(Mode));
            break;
        default:
            return;
        }
        ClipChanged();
    }
    void IntersectClip(double l, double t, double r, double b, bool Exclude) {
        const TRect rc = ToRect(MapRect(l, t, r, b));
        CombineClip(TRegion(rc), Exclude ? RGN_DIFF : RGN_AND);
    }

    // ---- Save and restore ----
    void Save() {
        // Once MaxSavedStates is reached, further saves are ignored, which bounds the memory a
        // file can claim.
        if (Saved.size() < size_t(MaxSavedStates)) Saved.push_back(S);
    }
    void Restore(int32_t N) {
        size_t keep;
        if (N < 0) {
            // Widened to 64 bits before negation, because the lowest 32-bit value has no positive
            // counterpart.
            if (size_t(-int64_t(N)) > Saved.size()) return;
            // Negative N counts back from the newest state, positive N counts from 1 at the
            // oldest. With three saved, -1 restores the third and keeps two; 1 restores the first
            // and keeps none. States above the restored one are discarded with it.
            keep = Saved.size() - size_t(-int64_t(N));
        } else if (N > 0 && size_t(N) <= Saved.size()) {
            keep = size_t(N) - 1;
        } else {
            return;
        }
        // Read before S is overwritten: the sink must also be told when a clip disappears, and is
        // left alone when there was none before or after.
        const bool clipWas = S.Clip.has_value();
        S = Saved[keep];
        Saved.resize(keep);
        if (clipWas || S.Clip) ClipChanged();
    }

    // ---- Objects ----
    // Index of the object created next (old Windows metafiles: the lowest free slot).
    TObj* Slot(uint32_t Index) { return Index < Objects.size() ? &Objects[Index] : nullptr; }
    // The entry an enhanced metafile creates an object in; the table grows as far as used,
    // up to the size its header declares.
    uint32_t ObjectLimit = 0;
    TObj* NewSlot(uint32_t Index) {
        if (Index >= ObjectLimit) return nullptr;
        // Growing the table can move its entries, so pointers from earlier Slot or NewSlot calls
        // must not be used after this. Entries skipped over stay Free.
        if (Index >= Objects.size()) Objects.resize(size_t(Index) + 1);
        return &Objects[Index];
    }
    // Attributes are copied into the state, so reusing or freeing the slot later does not alter
    // what is selected. Free and Other entries change nothing.
    void Select(const TObj& O) {
        switch (O.Kind) {
        case TObjKind::Pen:
            S.Pen = O.Pen;
            break;
        case TObjKind::Brush:
            S.Brush = O.Brush;
            break;
        case TObjKind::Font:
            S.Font = O.Font;
            S.Escapement = O.Escapement;
            break;
        default:
            break;
        }
    }
};

inline TBrushAttr BrushFrom(uint32_t Style, uint32_t Color, uint32_t Hatch) {
    TBrushAttr b;
    // Style 1 draws nothing and style 2 is a hatch with patterns 0 to 5. Any other case keeps the
    // default style of TBrushAttr and just takes the colour.
    if (Style == 1) {
        b.Style = BS_NULL;
    } else if (Style == 2 && Hatch <= 5) {
        b.Style = BrushHatched;
        b.Hatch = int32_t(Hatch);
    }
    b.Color = RealColor(Color);
    return b;
}
inline TPenAttr PenFrom(uint32_t Style, double Width, uint32_t Color) {
    TPenAttr p;
    // The style is in the low four bits, with other flags above them: 0x10002 gives 2. Kinds 0 to
    // 3 are kept, 5 is the null pen and the rest are drawn solid.
    const uint32_t kind = Style & 0x0F;
    p.Style = kind == 5 ? PS_NULL : kind <= 3 ? int32_t(kind) : PS_SOLID;
    p.Width = Width;
    p.Color = RealColor(Color);
    return p;
}
inline std::string FaceFromUtf16(std::span<const uint8_t> Bytes) {
    std::u16string s;
    // Reads little-endian units up to a zero, 32 units or the end of the bytes; an odd last byte
    // is ignored.
    for (size_t i = 0; i + 1 < Bytes.size() && s.size() < 32; i += 2) {
        const char16_t c = char16_t(Bytes[i] | Bytes[i + 1] << 8);
        if (!c) break;
        s.push_back(c);
    }
    return WideToUtf8(s);
}
inline std::string FaceFromBytes(std::span<const uint8_t> Bytes) {
    std::string s;
    for (size_t i = 0; i < Bytes.size() && s.size() < 32; ++i) {
        if (!Bytes[i]) break;
        s.push_back(char(Bytes[i]));
    }
    // The name is read as code page 1252 and returned as UTF-8, like the one from FaceFromUtf16.
    return WideToUtf8(MultiByteToWide(1252, s));
}
// Byte codes of a font's character set to UTF-16 (symbol fonts address their glyphs in the
// private area).
inline std::u16string BytesToText(std::span<const uint8_t> Bytes, int32_t Charset) {
    std::string s(Bytes.begin(), Bytes.end());
    if (Charset == SYMBOL_CHARSET) {
        std::u16string out;
        // Byte 0x41 becomes U+F041; no code page is involved.
        for (uint8_t b : Bytes)
            out.push_back(char16_t(0xF000 + b));
        return out;
    }
    uint32_t cp = FontCharsetCodePage(Charset);
    // Text in a character set without a usable code page is still decoded, as 1252.
    if (!cp || !IsCodePageSupported(cp)) cp = 1252;
    return MultiByteToWide(cp, s);
}

} // namespace mv::platform::mf::play
