// The metafile player: walks the records of an enhanced or old Windows metafile, keeps the
// drawing state they set (objects, colours, mapping, world transform, clipping, paths) and
// hands each drawing to a sink in target units with the attributes it uses. Records are read
// through a reader bounded by the record; a record that overruns the file ends the playing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/Encoding.h"
#include "platform/gdi/MetafilePrivate.h"

namespace mv::platform::mf {

namespace {

constexpr double Pi = std::numbers::pi;

struct TXform {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TDPoint Apply(TDPoint p) const {
        return {p.X * M11 + p.Y * M21 + Dx, p.X * M12 + p.Y * M22 + Dy};
    }
};
// First A, then B.
TXform Then(const TXform& A, const TXform& B) {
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

TColor RealColor(uint32_t c) {
    return TColor(c & 0x00FFFFFF);
}

TLogFont DefaultFont() {
    TLogFont f;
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
    TDPoint WinOrg{0, 0}, WinExt{1, 1}, VpOrg{0, 0}, VpExt{1, 1};
    TXform World;
    TDPoint Pos{0, 0};
    std::optional<TRegion> Clip;
};

// A finite value, or 0.
double Finite(double v) {
    return std::isfinite(v) ? v : 0;
}
int32_t RoundI32(double v) {
    if (!std::isfinite(v)) return 0;
    return int32_t(std::lround(std::clamp(v, -1e9, 1e9)));
}

// The region that stands for "no clipping" when a clip must be combined with its complement.
const TRect Everything{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

// State and drawing shared by both record formats.
class TPlayer {
public:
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
    std::vector<uint32_t> PathCounts; // figures
    bool FigureOpen = false;

    // ---- Mapping ----
    TXform PageXform() const {
        double sx = 1, sy = 1;
        switch (S.MapMode) {
        case MM_LOMETRIC:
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
            sx = PxPerMm * 25.4 / 1440;
            sy = -sx;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            sx = S.WinExt.X ? S.VpExt.X / S.WinExt.X : 1;
            sy = S.WinExt.Y ? S.VpExt.Y / S.WinExt.Y : 1;
            if (S.MapMode == MM_ISOTROPIC) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default:
            break;
        }
        return {sx, 0, 0, sy, S.VpOrg.X - S.WinOrg.X * sx, S.VpOrg.Y - S.WinOrg.Y * sy};
    }
    TXform Total() const { return Then(Then(S.World, PageXform()), DeviceToTarget); }
    TDPoint Map(TDPoint p) const { return Total().Apply(p); }
    TDPoint Map(double x, double y) const { return Map(TDPoint{x, y}); }
    double ScaleX() const {
        const TXform t = Total();
        return std::hypot(t.M11, t.M12);
    }
    double ScaleY() const {
        const TXform t = Total();
        return std::hypot(t.M21, t.M22);
    }
    TDRect MapRect(double l, double t, double r, double b) const {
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
        auto c = [](double v) { return RoundI32(std::clamp(v, -ClipLimit, ClipLimit)); };
        return {c(r.Left), c(r.Top), c(r.Right), c(r.Bottom)};
    }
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
        if (BottomUp) Y = Height - (Y + H);
        auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
        return {c(X), c(Y), c(X + W), c(Y + H)};
    }

    // ---- Attributes in target units ----
    TPenAttr Pen() const {
        TPenAttr p = S.Pen;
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
        a.Font.Height = std::abs(h) > MaxFontHeight ? 0 : RoundI32(h);
        a.Font.Width = RoundI32(std::min(S.Font.Width * ScaleX(), MaxFontHeight));
        a.Escapement = S.Escapement;
        a.Color = S.TextColor;
        a.BkColor = S.BkColor;
        a.BkMode = S.BkMode;
        a.Align = S.Align & ~1u;
        return a;
    }

    // ---- Drawing ----
    void AddToPath(std::span<const TDPoint> Pts, bool Close) {
        if (Pts.empty()) return;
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
        if (InPath) return AddToPath(t, false);
        if (S.Pen.Style != PS_NULL && t.size() >= 2) FSink.Polyline(t, Pen());
    }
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
        const double size = (rx * ScaleX() + ry * ScaleY()) * std::abs(Sweep);
        const uint32_t n =
            uint32_t(std::clamp(std::isfinite(size) ? size / 2 : 0.0, 8.0, double(MaxCurvePoints)));
        std::vector<TDPoint> pts(n + 1);
        for (uint32_t i = 0; i <= n; ++i) {
            const double a = A0 + Sweep * i / n;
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
        p.pop_back();
        Shape(p);
    }
    void RoundRect(double l, double t, double r, double b, double cw, double ch) {
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        cw = std::min(std::abs(cw), r - l);
        ch = std::min(std::abs(ch), b - t);
        std::vector<TDPoint> p;
        auto corner = [&](double cx, double cy, double a0) {
            auto q = EllipsePoints(cx - cw / 2, cy - ch / 2, cx + cw / 2, cy + ch / 2, a0, Pi / 2);
            p.insert(p.end(), q.begin(), q.end());
        };
        corner(r - cw / 2, t + ch / 2, 0);
        corner(l + cw / 2, t + ch / 2, Pi / 2);
        corner(l + cw / 2, b - ch / 2, Pi);
        corner(r - cw / 2, b - ch / 2, 3 * Pi / 2);
        Shape(p);
    }
    // Kind 0 arc, 1 chord, 2 pie, 3 arc joined to the current position.
    void Arc(int Kind, double l, double t, double r, double b, TDPoint P0, TDPoint P1) {
        const double cx = (l + r) / 2, cy = (t + b) / 2;
        double a0 = std::atan2(-(P0.Y - cy), P0.X - cx), a1 = std::atan2(-(P1.Y - cy), P1.X - cx);
        double sweep = a1 - a0;
        if (!S.Clockwise) {
            if (sweep <= 0) sweep += 2 * Pi;
        } else {
            if (sweep >= 0) sweep -= 2 * Pi;
        }
        auto p = EllipsePoints(l, t, r, b, a0, sweep);
        if (Kind == 0) return Lines(p);
        if (Kind == 3) {
            p.insert(p.begin(), S.Pos);
            S.Pos = p.back();
            return Lines(p);
        }
        if (Kind == 2) p.push_back({cx, cy});
        Shape(p);
    }
    // Appends the flattened curve from A through controls B and C to D (A not included).
    static void Flatten(std::vector<TDPoint>& Out, TDPoint a, TDPoint b, TDPoint c, TDPoint d) {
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
        for (size_t i = 0; i + 3 < Pts.size(); i += 3)
            Flatten(out, Pts[i], Pts[i + 1], Pts[i + 2], Pts[i + 3]);
        if (FromCurrent) S.Pos = out.back();
        Lines(out);
    }
    // Figures of points typed as moves, lines and curves, each maybe closed.
    void PolyDraw(std::span<const TDPoint> Pts, std::span<const uint8_t> Types) {
        std::vector<TDPoint> fig{S.Pos};
        auto flush = [&] {
            if (fig.size() >= 2) Lines(fig);
            fig.assign(1, S.Pos);
        };
        for (size_t i = 0; i < Pts.size() && i < Types.size(); ++i) {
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
                i += 2;
                S.Pos = Pts[i];
            } else {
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
        if (a.Font.Height == 0 && S.Font.Height != 0) return;
        TDPoint ref = S.Align & 1 ? S.Pos : Ref;
        TDRect rect;
        if (Rect) rect = MapRect(Rect->Left, Rect->Top, Rect->Right, Rect->Bottom);
        std::vector<double> dx(Dx.size());
        for (size_t i = 0; i < dx.size(); ++i)
            dx[i] = Finite(Dx[i] * ScaleX());
        FSink.Text(Map(ref), Options, Rect ? &rect : nullptr, Str, dx, a);
        if (S.Align & 1) {
            double sum = 0;
            for (double d : Dx)
                sum += Finite(d);
            S.Pos.X += sum;
        }
    }
    void Dib(const TDRect& Dest, const TDib& Dib, TRect Src, uint32_t Rop) {
        if (InPath) return;
        FSink.StretchDib(Dest, Dib, Src, Rop);
    }
    // A bit-block transfer without source: the brush, black or white.
    void PatBlt(double x, double y, double w, double h, uint32_t Rop) {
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
        InPath = true;
        PathPoints.clear();
        PathCounts.clear();
        FigureOpen = false;
    }
    void CloseFigure() { FigureOpen = false; }
    void EndPath() { InPath = false; }
    void UsePath(bool Fill, bool Stroke) {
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
            if (S.Clip)
                S.Clip->Combine(R, RGN_AND);
            else
                S.Clip = R;
            break;
        case RGN_OR:
            if (S.Clip) S.Clip->Combine(R, RGN_OR);
            break;
        case RGN_XOR:
        case RGN_DIFF:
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
        if (Saved.size() < size_t(MaxSavedStates)) Saved.push_back(S);
    }
    void Restore(int32_t N) {
        size_t keep;
        if (N < 0) {
            if (size_t(-int64_t(N)) > Saved.size()) return;
            keep = Saved.size() - size_t(-int64_t(N));
        } else if (N > 0 && size_t(N) <= Saved.size()) {
            keep = size_t(N) - 1;
        } else {
            return;
        }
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
        if (Index >= Objects.size()) Objects.resize(size_t(Index) + 1);
        return &Objects[Index];
    }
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

TBrushAttr BrushFrom(uint32_t Style, uint32_t Color, uint32_t Hatch) {
    TBrushAttr b;
    if (Style == 1) {
        b.Style = BS_NULL;
    } else if (Style == 2 && Hatch <= 5) {
        b.Style = BrushHatched;
        b.Hatch = int32_t(Hatch);
    }
    b.Color = RealColor(Color);
    return b;
}
TPenAttr PenFrom(uint32_t Style, double Width, uint32_t Color) {
    TPenAttr p;
    const uint32_t kind = Style & 0x0F;
    p.Style = kind == 5 ? PS_NULL : kind <= 3 ? int32_t(kind) : PS_SOLID;
    p.Width = Width;
    p.Color = RealColor(Color);
    return p;
}
std::string FaceFromUtf16(std::span<const uint8_t> Bytes) {
    std::u16string s;
    for (size_t i = 0; i + 1 < Bytes.size() && s.size() < 32; i += 2) {
        const char16_t c = char16_t(Bytes[i] | Bytes[i + 1] << 8);
        if (!c) break;
        s.push_back(c);
    }
    return WideToUtf8(s);
}
std::string FaceFromBytes(std::span<const uint8_t> Bytes) {
    std::string s;
    for (size_t i = 0; i < Bytes.size() && s.size() < 32; ++i) {
        if (!Bytes[i]) break;
        s.push_back(char(Bytes[i]));
    }
    return WideToUtf8(MultiByteToWide(1252, s));
}
// Byte codes of a font's character set to UTF-16 (symbol fonts address their glyphs in the
// private area).
std::u16string BytesToText(std::span<const uint8_t> Bytes, int32_t Charset) {
    std::string s(Bytes.begin(), Bytes.end());
    if (Charset == SYMBOL_CHARSET) {
        std::u16string out;
        for (uint8_t b : Bytes)
            out.push_back(char16_t(0xF000 + b));
        return out;
    }
    uint32_t cp = FontCharsetCodePage(Charset);
    if (!cp || !IsCodePageSupported(cp)) cp = 1252;
    return MultiByteToWide(cp, s);
}

// ---- Enhanced metafiles ------------------------------------------------------------------

constexpr uint32_t EmfSignature = 0x464D4520;

struct TEmfPlayer : TPlayer {
    using TPlayer::TPlayer;

    std::vector<TDPoint> Points(const TReader& r, size_t At, uint32_t Count, bool Small) {
        std::vector<TDPoint> p;
        const size_t each = Small ? 4 : 8;
        if (!r.Has(At, size_t(Count) * each)) return p;
        p.resize(Count);
        for (uint32_t i = 0; i < Count; ++i) {
            const size_t o = At + i * each;
            if (Small)
                p[i] = {double(*r.I16(o)), double(*r.I16(o + 2))};
            else
                p[i] = {double(*r.I32(o)), double(*r.I32(o + 4))};
        }
        return p;
    }
    bool RectAt(const TReader& r, size_t At, double& l, double& t, double& rr, double& b) {
        auto a = r.I32(At);
        auto c = r.I32(At + 4);
        auto d = r.I32(At + 8);
        auto e = r.I32(At + 12);
        if (!a || !c || !d || !e) return false;
        l = *a;
        t = *c;
        rr = *d;
        b = *e;
        return true;
    }
    // Region data (header and rectangles) in reference-device units.
    std::optional<TRegion> Region(const TReader& r, size_t At, uint32_t Size, bool Logical) {
        auto count = r.U32(At + 8);
        if (!count || !r.Has(At, Size) || Size < 32 || (Size - 32) / 16 < *count) return {};
        TRegion rg;
        for (uint32_t i = 0; i < *count; ++i) {
            double l, t, rr, b;
            RectAt(r, At + 32 + 16 * size_t(i), l, t, rr, b);
            TDRect d;
            if (Logical) {
                d = MapRect(l, t, rr, b);
            } else {
                const TDPoint p0 = DeviceToTarget.Apply({l, t}), p1 = DeviceToTarget.Apply({rr, b});
                d = {std::min(p0.X, p1.X), std::min(p0.Y, p1.Y), std::max(p0.X, p1.X),
                     std::max(p0.Y, p1.Y)};
            }
            rg.Combine(ToRect(d), RGN_OR);
        }
        return rg;
    }
    std::optional<TDib> DibAt(const TReader& r, uint32_t OffBmi, uint32_t CbBmi, uint32_t OffBits,
                              uint32_t CbBits, uint32_t Usage) {
        if (!CbBmi || !r.Has(OffBmi, CbBmi) || !r.Has(OffBits, CbBits)) return std::nullopt;
        return ReadDib(r.Span(OffBmi, CbBmi), r.Span(OffBits, CbBits), Usage == 1);
    }
    void StretchDibitsRecord(const TReader& r, double x, double y, double w, double h, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh, uint32_t OffBmi, uint32_t CbBmi,
                             uint32_t OffBits, uint32_t CbBits, uint32_t Usage, uint32_t Rop,
                             bool BottomUpSource) {
        auto dib = DibAt(r, OffBmi, CbBmi, OffBits, CbBits, Usage);
        if (!dib) return;
        auto hdr = r.I32(OffBmi + 8);
        const TDPoint p0 = Map(x, y), p1 = Map(x + w, y + h);
        Dib(TDRect{p0.X, p0.Y, p1.X, p1.Y}, *dib,
            SourceRect(sx, sy, sw, sh, dib->Height(), BottomUpSource && hdr && *hdr > 0), Rop);
    }
    void Text(const TReader& r, bool Wide) {
        auto x = r.I32(36);
        auto y = r.I32(40);
        auto n = r.U32(44);
        auto off = r.U32(48);
        auto opt = r.U32(52);
        auto offDx = r.U32(72);
        if (!x || !y || !n || !off || !opt || !offDx) return;
        const size_t bytes = size_t(*n) * (Wide ? 2 : 1);
        if (!r.Has(*off, bytes)) return;
        std::u16string str;
        auto raw = r.Span(*off, bytes);
        if (Wide)
            for (uint32_t i = 0; i < *n; ++i)
                str.push_back(char16_t(raw[2 * i] | raw[2 * i + 1] << 8));
        else
            str = BytesToText(raw, S.Font.Charset);
        std::vector<double> dx;
        const bool pdy = *opt & 0x2000;
        if (*offDx && r.Has(*offDx, size_t(*n) * (pdy ? 8 : 4)) && str.size() == *n)
            for (uint32_t i = 0; i < *n; ++i)
                dx.push_back(*r.I32(*offDx + i * (pdy ? 8 : 4)));
        TDRect rc;
        const bool hasRect = *opt & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
            double l, t, rr, b;
            RectAt(r, 56, l, t, rr, b);
            rc = {l, t, rr, b};
        }
        TextOut({double(*x), double(*y)}, *opt & (ETO_OPAQUE | ETO_CLIPPED),
                hasRect ? &rc : nullptr, str, dx);
    }
    void Font(const TReader& r) {
        auto ih = r.U32(8);
        auto h = r.I32(12);
        auto w = r.I32(16);
        auto esc = r.I32(20);
        auto weight = r.I32(28);
        auto italic = r.U8(32);
        auto under = r.U8(33);
        auto strike = r.U8(34);
        auto cs = r.U8(35);
        if (!ih || !h || !w || !esc || !weight || !italic || !under || !strike || !cs) return;
        TObj* o = NewSlot(*ih);
        if (!o) return;
        o->Kind = TObjKind::Font;
        o->Font = TLogFont{};
        o->Font.Height = *h == INT32_MIN ? 0 : *h;
        o->Font.Width = *w == INT32_MIN ? 0 : std::abs(*w);
        o->Font.Weight = std::clamp(*weight, 0, 1000);
        o->Font.Italic = *italic ? 1 : 0;
        o->Font.Underline = *under ? 1 : 0;
        o->Font.StrikeOut = *strike ? 1 : 0;
        o->Font.Charset = *cs;
        const size_t end = std::min<size_t>(r.Size(), 104);
        o->Font.FaceName = end > 40 ? FaceFromUtf16(r.Span(40, end - 40)) : std::string();
        o->Escapement = *esc;
    }
    void Stock(uint32_t N) {
        switch (N) {
        case 0:
            S.Brush = {BS_SOLID, clWhite};
            break;
        case 1:
            S.Brush = {BS_SOLID, RGBColor(192, 192, 192)};
            break;
        case 2:
            S.Brush = {BS_SOLID, RGBColor(128, 128, 128)};
            break;
        case 3:
            S.Brush = {BS_SOLID, RGBColor(64, 64, 64)};
            break;
        case 4:
            S.Brush = {BS_SOLID, clBlack};
            break;
        case 5:
            S.Brush.Style = BS_NULL;
            break;
        case 6:
            S.Pen = {PS_SOLID, 0, clWhite};
            break;
        case 7:
            S.Pen = {PS_SOLID, 0, clBlack};
            break;
        case 8:
            S.Pen.Style = PS_NULL;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
            S.Font = DefaultFont();
            S.Escapement = 0;
            break;
        default:
            break;
        }
    }

    // Plays one record; false ends the playing.
    bool Record(uint32_t Type, const TReader& r) {
        switch (Type) {
        case 14:
            return false; // EOF
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: // POLYBEZIER .. POLYLINETO
        case 85:
        case 86:
        case 87:
        case 88:
        case 89: { // the 16-bit forms
            const bool small = Type >= 85;
            const uint32_t kind = small ? Type - 83 : Type;
            auto n = r.U32(24);
            if (!n) break;
            auto p = Points(r, 28, *n, small);
            if (p.empty()) break;
            switch (kind) {
            case 2:
                Beziers(p, false);
                break;
            case 3:
                Shape(p);
                break;
            case 4:
                Lines(p);
                break;
            case 5:
                Beziers(p, true);
                break;
            case 6:
                p.insert(p.begin(), S.Pos);
                S.Pos = p.back();
                Lines(p);
                break;
            }
            break;
        }
        case 56:
        case 92: { // POLYDRAW (and 16-bit): points, then a type byte each
            const bool small = Type == 92;
            auto n = r.U32(24);
            if (!n) break;
            auto p = Points(r, 28, *n, small);
            auto types = r.Span(28 + size_t(*n) * (small ? 4 : 8), *n);
            if (p.empty() || types.size() != *n) break;
            PolyDraw(p, types);
            break;
        }
        case 7:
        case 8:
        case 90:
        case 91: { // POLYPOLYLINE, POLYPOLYGON (and 16-bit)
            const bool small = Type >= 90;
            auto polys = r.U32(24);
            auto total = r.U32(28);
            if (!polys || !total || !r.Has(32, size_t(*polys) * 4)) break;
            std::vector<uint32_t> counts(*polys);
            uint64_t sum = 0;
            for (uint32_t i = 0; i < *polys; ++i)
                sum += counts[i] = *r.U32(32 + 4 * size_t(i));
            if (sum != *total) break;
            auto p = Points(r, 32 + 4 * size_t(*polys), *total, small);
            if (p.size() != *total) break;
            if (Type == 8 || Type == 91) {
                Shapes(p, counts, true);
            } else {
                size_t at = 0;
                for (uint32_t c : counts) {
                    Lines(std::span(p).subspan(at, c));
                    at += c;
                }
            }
            break;
        }
        case 9:
        case 10:
        case 11:
        case 12: { // window/viewport extent and origin
            auto x = r.I32(8);
            auto y = r.I32(12);
            if (!x || !y) break;
            const TDPoint v{double(*x), double(*y)};
            if (Type == 9) {
                if (*x && *y) S.WinExt = v;
            } else if (Type == 10) {
                S.WinOrg = v;
            } else if (Type == 11) {
                if (*x && *y) S.VpExt = v;
            } else {
                S.VpOrg = v;
            }
            break;
        }
        case 31:
        case 32: { // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX
            auto xn = r.I32(8);
            auto xd = r.I32(12);
            auto yn = r.I32(16);
            auto yd = r.I32(20);
            if (!xn || !xd || !yn || !yd || !*xd || !*yd || !*xn || !*yn) break;
            TDPoint& e = Type == 31 ? S.VpExt : S.WinExt;
            e.X = e.X * *xn / *xd;
            e.Y = e.Y * *yn / *yd;
            break;
        }
        case 15: { // SETPIXELV
            auto x = r.I32(8);
            auto y = r.I32(12);
            auto c = r.U32(16);
            if (x && y && c && !InPath)
                FSink.FillRect(MapRect(*x, *y, *x + 1.0, *y + 1.0), RealColor(*c));
            break;
        }
        case 17:
            if (auto v = r.U32(8)) S.MapMode = int32_t(*v);
            break;
        case 18:
            if (auto v = r.U32(8)) S.BkMode = *v == TRANSPARENT ? TRANSPARENT : OPAQUE;
            break;
        case 19:
            if (auto v = r.U32(8)) S.Winding = *v == 2;
            break;
        case 22:
            if (auto v = r.U32(8)) S.Align = *v;
            break;
        case 24:
            if (auto v = r.U32(8)) S.TextColor = RealColor(*v);
            break;
        case 25:
            if (auto v = r.U32(8)) S.BkColor = RealColor(*v);
            break;
        case 57:
            if (auto v = r.U32(8)) S.Clockwise = *v == 2;
            break;
        case 26: { // OFFSETCLIPRGN
            auto x = r.I32(8);
            auto y = r.I32(12);
            if (!x || !y || !S.Clip) break;
            const TDPoint a = Map(0, 0), b = Map(*x, *y);
            OffsetClip(b.X - a.X, b.Y - a.Y);
            break;
        }
        case 27: { // MOVETOEX
            auto x = r.I32(8);
            auto y = r.I32(12);
            if (x && y) S.Pos = {double(*x), double(*y)};
            if (InPath) FigureOpen = false;
            break;
        }
        case 54: { // LINETO
            auto x = r.I32(8);
            auto y = r.I32(12);
            if (!x || !y) break;
            const TDPoint p[2] = {S.Pos, {double(*x), double(*y)}};
            S.Pos = p[1];
            Lines(p);
            break;
        }
        case 29:
        case 30: { // EXCLUDECLIPRECT, INTERSECTCLIPRECT
            double l, t, rr, b;
            if (RectAt(r, 8, l, t, rr, b)) IntersectClip(l, t, rr, b, Type == 29);
            break;
        }
        case 33:
            Save();
            break;
        case 34:
            if (auto v = r.I32(8)) Restore(*v);
            break;
        case 35:
        case 36: { // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM
            float f[6];
            for (int i = 0; i < 6; ++i) {
                auto v = r.F32(8 + 4 * i);
                if (!v || !std::isfinite(*v) || std::abs(*v) > 1e7f) return true;
                f[i] = *v;
            }
            const TXform x{f[0], f[1], f[2], f[3], f[4], f[5]};
            uint32_t mode = 4;
            if (Type == 36) {
                auto m = r.U32(32);
                if (!m) break;
                mode = *m;
            }
            if (mode == 1)
                S.World = TXform{};
            else if (mode == 2)
                S.World = Then(x, S.World);
            else if (mode == 3)
                S.World = Then(S.World, x);
            else if (mode == 4)
                S.World = x;
            break;
        }
        case 37: { // SELECTOBJECT
            auto ih = r.U32(8);
            if (!ih) break;
            if (*ih & 0x80000000u)
                Stock(*ih & 0x7FFFFFFF);
            else if (TObj* o = Slot(*ih))
                Select(*o);
            break;
        }
        case 38: { // CREATEPEN
            auto ih = r.U32(8);
            auto st = r.U32(12);
            auto w = r.I32(16);
            auto c = r.U32(24);
            TObj* o = ih ? NewSlot(*ih) : nullptr;
            if (!o || !st || !w || !c) break;
            o->Kind = TObjKind::Pen;
            o->Pen = PenFrom(*st, std::abs(double(*w)), *c);
            break;
        }
        case 95: { // EXTCREATEPEN
            auto ih = r.U32(8);
            auto st = r.U32(28);
            auto w = r.U32(32);
            auto bs = r.U32(36);
            auto c = r.U32(40);
            TObj* o = ih ? NewSlot(*ih) : nullptr;
            if (!o || !st || !w || !bs || !c) break;
            o->Kind = TObjKind::Pen;
            const bool geometric = *st & 0x10000;
            o->Pen = PenFrom(*st, geometric ? double(std::min<uint32_t>(*w, 1u << 24)) : 0, *c);
            if (*bs == 1) o->Pen.Style = PS_NULL;
            break;
        }
        case 39: { // CREATEBRUSHINDIRECT
            auto ih = r.U32(8);
            auto st = r.U32(12);
            auto c = r.U32(16);
            auto hatch = r.U32(20);
            TObj* o = ih ? NewSlot(*ih) : nullptr;
            if (!o || !st || !c) break;
            o->Kind = TObjKind::Brush;
            o->Brush = BrushFrom(*st, *c, hatch.value_or(0));
            break;
        }
        case 93:
        case 94: { // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT
            auto ih = r.U32(8);
            auto usage = r.U32(12);
            auto ob = r.U32(16);
            auto cb = r.U32(20);
            auto obits = r.U32(24);
            auto cbits = r.U32(28);
            TObj* o = ih ? NewSlot(*ih) : nullptr;
            if (!o || !usage || !ob || !cb || !obits || !cbits) break;
            o->Kind = TObjKind::Brush;
            auto dib = DibAt(r, *ob, *cb, *obits, *cbits, Type == 93 ? 0 : *usage);
            o->Brush = {BS_SOLID, dib ? DibAverageColor(*dib) : RGBColor(128, 128, 128)};
            break;
        }
        case 82:
            Font(r);
            break; // EXTCREATEFONTINDIRECTW
        case 49: { // CREATEPALETTE
            auto ih = r.U32(8);
            if (TObj* o = ih ? NewSlot(*ih) : nullptr) o->Kind = TObjKind::Other;
            break;
        }
        case 40: { // DELETEOBJECT
            auto ih = r.U32(8);
            if (TObj* o = ih ? Slot(*ih) : nullptr) *o = TObj{};
            break;
        }
        case 42:
        case 43: { // ELLIPSE, RECTANGLE
            double l, t, rr, b;
            if (!RectAt(r, 8, l, t, rr, b)) break;
            if (Type == 42)
                Ellipse(l, t, rr, b);
            else
                Rectangle(l, t, rr, b);
            break;
        }
        case 44: { // ROUNDRECT
            double l, t, rr, b;
            auto cw = r.I32(24);
            auto ch = r.I32(28);
            if (RectAt(r, 8, l, t, rr, b) && cw && ch) RoundRect(l, t, rr, b, *cw, *ch);
            break;
        }
        case 45:
        case 46:
        case 47:
        case 55: { // ARC, CHORD, PIE, ARCTO
            double l, t, rr, b;
            auto x0 = r.I32(24);
            auto y0 = r.I32(28);
            auto x1 = r.I32(32);
            auto y1 = r.I32(36);
            if (!RectAt(r, 8, l, t, rr, b) || !x0 || !y0 || !x1 || !y1) break;
            const int kind = Type == 45 ? 0 : Type == 46 ? 1 : Type == 47 ? 2 : 3;
            Arc(kind, l, t, rr, b, {double(*x0), double(*y0)}, {double(*x1), double(*y1)});
            break;
        }
        case 59:
            BeginPath();
            break;
        case 60:
            EndPath();
            break;
        case 61:
            CloseFigure();
            break;
        case 62:
            UsePath(true, false);
            break;
        case 63:
            UsePath(true, true);
            break;
        case 64:
            UsePath(false, true);
            break;
        case 68:
            BeginPath();
            InPath = false;
            break;
        case 67: { // SELECTCLIPPATH: the path's bounding box
            auto mode = r.U32(8);
            InPath = false;
            if (!mode || PathPoints.empty()) break;
            TDRect b{PathPoints[0].X, PathPoints[0].Y, PathPoints[0].X, PathPoints[0].Y};
            for (const TDPoint& p : PathPoints) {
                b.Left = std::min(b.Left, p.X);
                b.Top = std::min(b.Top, p.Y);
                b.Right = std::max(b.Right, p.X);
                b.Bottom = std::max(b.Bottom, p.Y);
            }
            CombineClip(TRegion(ToRect(b)), int32_t(*mode));
            PathPoints.clear();
            PathCounts.clear();
            break;
        }
        case 75: { // EXTSELECTCLIPRGN
            auto cb = r.U32(8);
            auto mode = r.U32(12);
            if (!cb || !mode) break;
            if (*cb == 0) {
                if (*mode == RGN_COPY) {
                    S.Clip.reset();
                    ClipChanged();
                }
                break;
            }
            if (auto rg = Region(r, 16, *cb, false)) CombineClip(*rg, int32_t(*mode));
            break;
        }
        case 71:
        case 74: { // FILLRGN, PAINTRGN
            const size_t at = Type == 71 ? 32 : 28;
            auto cb = r.U32(24);
            if (!cb || InPath) break;
            TBrushAttr brush = S.Brush;
            if (Type == 71) {
                auto ih = r.U32(28);
                if (!ih) break;
                if (*ih & 0x80000000u) {
                    const TBrushAttr keep = S.Brush;
                    Stock(*ih & 0x7FFFFFFF);
                    brush = S.Brush;
                    S.Brush = keep;
                } else if (TObj* o = Slot(*ih); o && o->Kind == TObjKind::Brush) {
                    brush = o->Brush;
                }
            }
            if (brush.Style == BS_NULL) break;
            if (auto rg = Region(r, at, *cb, true)) {
                std::vector<TDRect> rects;
                for (const TRect& rc : rg->Rects())
                    rects.push_back(
                        {double(rc.Left), double(rc.Top), double(rc.Right), double(rc.Bottom)});
                FillRects(rects, brush);
            }
            break;
        }
        case 76:
        case 77:
        case 114:
        case 116: { // BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT
            auto x = r.I32(24);
            auto y = r.I32(28);
            auto w = r.I32(32);
            auto h = r.I32(36);
            auto rop = r.U32(40);
            auto sx = r.I32(44);
            auto sy = r.I32(48);
            auto usage = r.U32(80);
            auto ob = r.U32(84);
            auto cb = r.U32(88);
            auto obits = r.U32(92);
            auto cbits = r.U32(96);
            if (!x || !y || !w || !h || !rop || !sx || !sy || !usage || !ob || !cb || !obits ||
                !cbits)
                break;
            if (*cb == 0) {
                if (Type == 76) PatBlt(*x, *y, *w, *h, *rop);
                break;
            }
            int32_t sw = *w, sh = *h;
            if (Type != 76) {
                auto a = r.I32(100);
                auto b = r.I32(104);
                if (!a || !b) break;
                sw = *a;
                sh = *b;
            }
            const uint32_t op = Type == 76 || Type == 77 ? *rop : SRCCOPY;
            StretchDibitsRecord(r, *x, *y, *w, *h, *sx, *sy, sw, sh, *ob, *cb, *obits, *cbits,
                                *usage, op, false);
            break;
        }
        case 80:
        case 81: { // SETDIBITSTODEVICE, STRETCHDIBITS
            auto x = r.I32(24);
            auto y = r.I32(28);
            auto sx = r.I32(32);
            auto sy = r.I32(36);
            auto sw = r.I32(40);
            auto sh = r.I32(44);
            auto ob = r.U32(48);
            auto cb = r.U32(52);
            auto obits = r.U32(56);
            auto cbits = r.U32(60);
            auto usage = r.U32(64);
            if (!x || !y || !sx || !sy || !sw || !sh || !ob || !cb || !obits || !cbits || !usage)
                break;
            double w = *sw, h = *sh;
            uint32_t rop = SRCCOPY;
            if (Type == 81) {
                auto op = r.U32(68);
                auto cw = r.I32(72);
                auto ch = r.I32(76);
                if (!op || !cw || !ch) break;
                rop = *op;
                w = *cw;
                h = *ch;
            }
            StretchDibitsRecord(r, *x, *y, w, h, *sx, *sy, *sw, *sh, *ob, *cb, *obits, *cbits,
                                *usage, rop, true);
            break;
        }
        case 83:
        case 84:
            Text(r, Type == 84);
            break;
        case 108: { // SMALLTEXTOUT: no advances; a rectangle unless ETO_NO_RECT; maybe 8-bit
            auto x = r.I32(8);
            auto y = r.I32(12);
            auto n = r.U32(16);
            auto opt = r.U32(20);
            if (!x || !y || !n || !opt) break;
            const bool hasRect = !(*opt & 0x100), small = *opt & 0x200;
            const size_t at = hasRect ? 52 : 36;
            TDRect rc;
            if (hasRect) {
                double l, t, rr, b;
                if (!RectAt(r, 36, l, t, rr, b)) break;
                rc = {l, t, rr, b};
            }
            auto raw = r.Span(at, size_t(*n) * (small ? 1 : 2));
            if (raw.size() != size_t(*n) * (small ? 1 : 2)) break;
            std::u16string str;
            if (small)
                for (uint8_t c : raw)
                    str.push_back(char16_t(c));
            else
                for (size_t i = 0; i + 1 < raw.size(); i += 2)
                    str.push_back(char16_t(raw[i] | raw[i + 1] << 8));
            const bool useRect = hasRect && (*opt & (ETO_OPAQUE | ETO_CLIPPED));
            TextOut({double(*x), double(*y)}, *opt & (ETO_OPAQUE | ETO_CLIPPED),
                    useRect ? &rc : nullptr, str, {});
            break;
        }
        default:
            break; // records without drawing here (comments, palettes, colour management)
        }
        return true;
    }
};

// ---- Old Windows metafiles ---------------------------------------------------------------

struct TWmfPlayer : TPlayer {
    using TPlayer::TPlayer;

    std::optional<uint32_t> NewObject() {
        for (size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].Kind == TObjKind::Free) return uint32_t(i);
        if (Objects.size() >= MaxObjects) return std::nullopt;
        Objects.emplace_back();
        return uint32_t(Objects.size() - 1);
    }
    TObj* Create(TObjKind Kind) {
        auto i = NewObject();
        if (!i) return nullptr;
        Objects[*i].Kind = Kind;
        return &Objects[*i];
    }
    std::vector<TDPoint> Points(const TReader& r, size_t At, uint32_t Count) {
        std::vector<TDPoint> p;
        if (!r.Has(At, size_t(Count) * 4)) return p;
        p.resize(Count);
        for (uint32_t i = 0; i < Count; ++i)
            p[i] = {double(*r.I16(At + 4 * i)), double(*r.I16(At + 4 * i + 2))};
        return p;
    }
    // Four 16-bit values stored bottom, right, top, left from At.
    bool Box(const TReader& r, size_t At, double& l, double& t, double& rr, double& b) {
        auto bb = r.I16(At);
        auto ri = r.I16(At + 2);
        auto tt = r.I16(At + 4);
        auto le = r.I16(At + 6);
        if (!bb || !ri || !tt || !le) return false;
        l = *le;
        t = *tt;
        rr = *ri;
        b = *bb;
        return true;
    }
    void Dib(const TReader& r, size_t DibAt, bool PalIndices, double x, double y, double w,
             double h, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t Rop,
             bool BottomUp) {
        auto dib = ReadPackedDib(r.Span(DibAt, r.Size() - std::min(r.Size(), DibAt)), PalIndices);
        if (!dib) return;
        auto hdr = r.I32(DibAt + 8);
        // A core header's picture is always bottom-up.
        const bool bottomUp = BottomUp && hdr && (*r.U32(DibAt) == 12 || *hdr > 0);
        const TDPoint p0 = Map(x, y), p1 = Map(x + w, y + h);
        TPlayer::Dib(TDRect{p0.X, p0.Y, p1.X, p1.Y}, *dib,
                     SourceRect(sx, sy, sw, sh, dib->Height(), bottomUp), Rop);
    }

    bool Record(uint16_t Fn, const TReader& r) {
        auto i16 = [&](size_t at) { return r.I16(at); };
        switch (Fn) {
        case 0x0000:
            return false;
        case 0x001E:
            Save();
            break;
        case 0x0127:
            if (auto v = i16(6)) Restore(*v);
            break;
        case 0x0102:
            if (auto v = r.U16(6)) S.BkMode = *v == TRANSPARENT ? TRANSPARENT : OPAQUE;
            break;
        case 0x0106:
            if (auto v = r.U16(6)) S.Winding = *v == 2;
            break;
        case 0x012E:
            if (auto v = r.U16(6)) S.Align = *v;
            break;
        case 0x0201:
            if (auto v = r.U32(6)) S.BkColor = RealColor(*v);
            break;
        case 0x0209:
            if (auto v = r.U32(6)) S.TextColor = RealColor(*v);
            break;
        case 0x020B:
        case 0x020C:
        case 0x020F: { // window origin, extent, offset of the origin
            auto y = i16(6);
            auto x = i16(8);
            if (!x || !y) break;
            if (Fn == 0x020B)
                S.WinOrg = {double(*x), double(*y)};
            else if (Fn == 0x020F)
                S.WinOrg = {S.WinOrg.X + *x, S.WinOrg.Y + *y};
            else if (*x && *y)
                S.WinExt = {double(*x), double(*y)};
            break;
        }
        case 0x0410: { // SCALEWINDOWEXT
            auto yd = i16(6);
            auto yn = i16(8);
            auto xd = i16(10);
            auto xn = i16(12);
            if (!yd || !yn || !xd || !xn || !*yd || !*xd || !*yn || !*xn) break;
            S.WinExt = {S.WinExt.X * *xn / *xd, S.WinExt.Y * *yn / *yd};
            break;
        }
        case 0x0213:
        case 0x0214: { // LINETO, MOVETO
            auto y = i16(6);
            auto x = i16(8);
            if (!x || !y) break;
            const TDPoint p[2] = {S.Pos, {double(*x), double(*y)}};
            S.Pos = p[1];
            if (Fn == 0x0213) Lines(p);
            break;
        }
        case 0x0415:
        case 0x0416: { // EXCLUDECLIPRECT, INTERSECTCLIPRECT
            double l, t, rr, b;
            if (Box(r, 6, l, t, rr, b)) IntersectClip(l, t, rr, b, Fn == 0x0415);
            break;
        }
        case 0x0220: { // OFFSETCLIPRGN
            auto y = i16(6);
            auto x = i16(8);
            if (!x || !y || !S.Clip) break;
            const TDPoint a = Map(0, 0), b = Map(*x, *y);
            OffsetClip(b.X - a.X, b.Y - a.Y);
            break;
        }
        case 0x0418:
        case 0x041B: { // ELLIPSE, RECTANGLE
            double l, t, rr, b;
            if (!Box(r, 6, l, t, rr, b)) break;
            if (Fn == 0x0418)
                Ellipse(l, t, rr, b);
            else
                Rectangle(l, t, rr, b);
            break;
        }
        case 0x061C: { // ROUNDRECT
            double l, t, rr, b;
            auto ch = i16(6);
            auto cw = i16(8);
            if (ch && cw && Box(r, 10, l, t, rr, b)) RoundRect(l, t, rr, b, *cw, *ch);
            break;
        }
        case 0x0817:
        case 0x081A:
        case 0x0830: { // ARC, PIE, CHORD
            double l, t, rr, b;
            auto ye = i16(6);
            auto xe = i16(8);
            auto ys = i16(10);
            auto xs = i16(12);
            if (!ye || !xe || !ys || !xs || !Box(r, 14, l, t, rr, b)) break;
            Arc(Fn == 0x0817   ? 0
                : Fn == 0x081A ? 2
                               : 1,
                l, t, rr, b, {double(*xs), double(*ys)}, {double(*xe), double(*ye)});
            break;
        }
        case 0x041F: { // SETPIXEL
            auto c = r.U32(6);
            auto y = i16(10);
            auto x = i16(12);
            if (c && x && y) FSink.FillRect(MapRect(*x, *y, *x + 1.0, *y + 1.0), RealColor(*c));
            break;
        }
        case 0x0324:
        case 0x0325: { // POLYGON, POLYLINE
            auto n = i16(6);
            if (!n || *n <= 0) break;
            auto p = Points(r, 8, uint32_t(*n));
            if (p.empty()) break;
            if (Fn == 0x0324)
                Shape(p);
            else
                Lines(p);
            break;
        }
        case 0x0538: { // POLYPOLYGON
            auto polys = r.U16(6);
            if (!polys || !r.Has(8, size_t(*polys) * 2)) break;
            std::vector<uint32_t> counts(*polys);
            uint32_t total = 0;
            for (uint32_t i = 0; i < *polys; ++i)
                total += counts[i] = *r.U16(8 + 2 * i);
            auto p = Points(r, 8 + 2 * size_t(*polys), total);
            if (p.size() != total || !total) break;
            Shapes(p, counts, true);
            break;
        }
        case 0x0521: { // TEXTOUT
            auto n = i16(6);
            if (!n || *n < 0) break;
            const size_t at = 8 + ((size_t(*n) + 1) & ~size_t(1));
            auto y = i16(at);
            auto x = i16(at + 2);
            if (!x || !y) break;
            TextOut({double(*x), double(*y)}, 0, nullptr,
                    BytesToText(r.Span(8, size_t(*n)), S.Font.Charset), {});
            break;
        }
        case 0x0A32: { // EXTTEXTOUT
            auto y = i16(6);
            auto x = i16(8);
            auto n = i16(10);
            auto opt = r.U16(12);
            if (!x || !y || !n || !opt || *n < 0) break;
            size_t at = 14;
            TDRect rc;
            const bool hasRect = *opt & (ETO_OPAQUE | ETO_CLIPPED);
            if (hasRect) {
                auto l = i16(14);
                auto t = i16(16);
                auto rr = i16(18);
                auto b = i16(20);
                if (!l || !t || !rr || !b) break;
                rc = {double(*l), double(*t), double(*rr), double(*b)};
                at = 22;
            }
            auto bytes = r.Span(at, size_t(*n));
            if (bytes.size() != size_t(*n)) break;
            std::u16string str = BytesToText(bytes, S.Font.Charset);
            std::vector<double> dx;
            const size_t dxAt = at + ((size_t(*n) + 1) & ~size_t(1));
            if (r.Has(dxAt, size_t(*n) * 2) && str.size() == size_t(*n))
                for (int i = 0; i < *n; ++i)
                    dx.push_back(*i16(dxAt + 2 * size_t(i)));
            TextOut({double(*x), double(*y)}, *opt & (ETO_OPAQUE | ETO_CLIPPED),
                    hasRect ? &rc : nullptr, str, dx);
            break;
        }
        case 0x012D: { // SELECTOBJECT
            auto i = r.U16(6);
            if (TObj* o = i ? Slot(*i) : nullptr) Select(*o);
            break;
        }
        case 0x01F0: { // DELETEOBJECT
            auto i = r.U16(6);
            if (TObj* o = i ? Slot(*i) : nullptr) *o = TObj{};
            break;
        }
        case 0x02FA: { // CREATEPENINDIRECT
            auto st = r.U16(6);
            auto w = i16(8);
            auto c = r.U32(12);
            TObj* o = Create(TObjKind::Pen);
            if (!o) break;
            if (st && w && c) o->Pen = PenFrom(*st, std::abs(double(*w)), *c);
            break;
        }
        case 0x02FC: { // CREATEBRUSHINDIRECT
            auto st = r.U16(6);
            auto c = r.U32(8);
            TObj* o = Create(TObjKind::Brush);
            if (!o) break;
            if (st && c) o->Brush = BrushFrom(*st, *c, r.U16(12).value_or(0));
            break;
        }
        case 0x0142: { // DIBCREATEPATTERNBRUSH
            auto usage = r.U16(8);
            TObj* o = Create(TObjKind::Brush);
            if (!o) break;
            auto dib = usage ? ReadPackedDib(r.Span(10, r.Size() - std::min<size_t>(r.Size(), 10)),
                                             *usage == 1)
                             : std::nullopt;
            o->Brush = {BS_SOLID, dib ? DibAverageColor(*dib) : RGBColor(128, 128, 128)};
            break;
        }
        case 0x01F9: { // CREATEPATTERNBRUSH (device-dependent bitmap): a grey
            if (TObj* o = Create(TObjKind::Brush)) o->Brush = {BS_SOLID, RGBColor(128, 128, 128)};
            break;
        }
        case 0x00F7:
        case 0x06FF:
            Create(TObjKind::Other);
            break;     // palette, region
        case 0x02FB: { // CREATEFONTINDIRECT
            TObj* o = Create(TObjKind::Font);
            if (!o) break;
            auto h = i16(6);
            auto w = i16(8);
            auto esc = i16(10);
            auto weight = i16(14);
            auto it = r.U8(16);
            auto ul = r.U8(17);
            auto so = r.U8(18);
            auto cs = r.U8(19);
            if (!h || !w || !esc || !weight || !it || !ul || !so || !cs) break;
            o->Font.Height = *h;
            o->Font.Width = std::abs(int32_t(*w));
            o->Font.Weight = std::clamp(int32_t(*weight), 0, 1000);
            o->Font.Italic = *it ? 1 : 0;
            o->Font.Underline = *ul ? 1 : 0;
            o->Font.StrikeOut = *so ? 1 : 0;
            o->Font.Charset = *cs;
            o->Font.FaceName = FaceFromBytes(
                r.Span(24, std::min<size_t>(32, r.Size() - std::min<size_t>(r.Size(), 24))));
            o->Escapement = *esc;
            break;
        }
        case 0x061D: { // PATBLT
            auto rop = r.U32(6);
            auto h = i16(10);
            auto w = i16(12);
            auto y = i16(14);
            auto x = i16(16);
            if (rop && h && w && y && x) PatBlt(*x, *y, *w, *h, *rop);
            break;
        }
        case 0x0940: { // DIBBITBLT
            auto rop = r.U32(6);
            if (!rop) break;
            if (r.Size() == 24) {
                auto h = i16(16);
                auto w = i16(18);
                auto y = i16(20);
                auto x = i16(22);
                if (h && w && y && x) PatBlt(*x, *y, *w, *h, *rop);
                break;
            }
            auto sy = i16(10);
            auto sx = i16(12);
            auto h = i16(14);
            auto w = i16(16);
            auto y = i16(18);
            auto x = i16(20);
            if (!sy || !sx || !h || !w || !y || !x) break;
            Dib(r, 22, false, *x, *y, *w, *h, *sx, *sy, *w, *h, *rop, false);
            break;
        }
        case 0x0B41: { // DIBSTRETCHBLT
            auto rop = r.U32(6);
            if (!rop) break;
            if (r.Size() == 28) {
                auto h = i16(20);
                auto w = i16(22);
                auto y = i16(24);
                auto x = i16(26);
                if (h && w && y && x) PatBlt(*x, *y, *w, *h, *rop);
                break;
            }
            auto sh = i16(10);
            auto sw = i16(12);
            auto sy = i16(14);
            auto sx = i16(16);
            auto h = i16(18);
            auto w = i16(20);
            auto y = i16(22);
            auto x = i16(24);
            if (!sh || !sw || !sy || !sx || !h || !w || !y || !x) break;
            Dib(r, 26, false, *x, *y, *w, *h, *sx, *sy, *sw, *sh, *rop, false);
            break;
        }
        case 0x0F43: { // STRETCHDIB
            auto rop = r.U32(6);
            auto usage = r.U16(10);
            auto sh = i16(12);
            auto sw = i16(14);
            auto sy = i16(16);
            auto sx = i16(18);
            auto h = i16(20);
            auto w = i16(22);
            auto y = i16(24);
            auto x = i16(26);
            if (!rop || !usage || !sh || !sw || !sy || !sx || !h || !w || !y || !x) break;
            Dib(r, 28, *usage == 1, *x, *y, *w, *h, *sx, *sy, *sw, *sh, *rop, true);
            break;
        }
        case 0x0D33: { // SETDIBTODEV
            auto usage = r.U16(6);
            auto sy = i16(12);
            auto sx = i16(14);
            auto h = i16(16);
            auto w = i16(18);
            auto y = i16(20);
            auto x = i16(22);
            if (!usage || !sy || !sx || !h || !w || !y || !x) break;
            Dib(r, 24, *usage == 1, *x, *y, *w, *h, *sx, *sy, *w, *h, SRCCOPY, true);
            break;
        }
        default:
            break; // escapes, palettes, regions and old device-dependent bitmaps
        }
        return true;
    }
};

} // namespace

bool PlayEmf(std::span<const uint8_t> Bits, TSink& Sink, const TDRect& Target) {
    TReader file(Bits);
    auto type = file.U32(0);
    auto hsize = file.U32(4);
    auto sig = file.U32(40);
    auto handles = file.U16(56);
    if (!type || *type != 1 || !hsize || *hsize < 88 || *hsize > Bits.size() || !sig ||
        *sig != EmfSignature || !handles)
        return false;
    TEmfPlayer p(Sink, true);
    p.ObjectLimit = std::min<uint32_t>(*handles, MaxObjects);
    // The frame (0.01 mm) in reference pixels, mapped onto the target.
    const int32_t devX = *file.I32(72), devY = *file.I32(76), mmX = *file.I32(80),
                  mmY = *file.I32(84);
    double pxX = 96 / 25.4, pxY = 96 / 25.4;
    if (devX > 0 && mmX > 0 && devY > 0 && mmY > 0) {
        pxX = double(devX) / mmX;
        pxY = double(devY) / mmY;
    }
    p.PxPerMm = pxX;
    double fl = *file.I32(24) * pxX / 100, ft = *file.I32(28) * pxY / 100,
           fr = *file.I32(32) * pxX / 100, fb = *file.I32(36) * pxY / 100;
    if (fr - fl < 1e-6 || fb - ft < 1e-6) {
        fl = *file.I32(8);
        ft = *file.I32(12);
        fr = *file.I32(16) + 1.0;
        fb = *file.I32(20) + 1.0;
    }
    if (fr - fl < 1e-6 || fb - ft < 1e-6) {
        fr = fl + 1;
        fb = ft + 1;
    }
    const double sx = (Target.Right - Target.Left) / (fr - fl),
                 sy = (Target.Bottom - Target.Top) / (fb - ft);
    p.DeviceToTarget = TXform{sx, 0, 0, sy, Target.Left - fl * sx, Target.Top - ft * sy};

    size_t at = 0;
    while (file.Has(at, 8)) {
        const uint32_t rtype = *file.U32(at), rsize = *file.U32(at + 4);
        if (rsize < 8 || !file.Has(at, rsize)) break;
        if (at > 0 && !p.Record(rtype, TReader(file.Span(at, rsize)))) break;
        at += rsize;
    }
    return true;
}

std::span<const uint8_t> StripPlaceable(std::span<const uint8_t> Bits, TPlaceableHeader* Header) {
    TPlaceableHeader h;
    if (ReadPlaceableHeader(Bits, h)) {
        if (Header) *Header = h;
        return Bits.subspan(22);
    }
    return Bits;
}

bool WmfWindow(std::span<const uint8_t> Bits, TDRect& Window) {
    TReader file(Bits);
    auto hwords = file.U16(2);
    if (!hwords || *hwords != 9) return false;
    bool org = false, ext = false;
    TDPoint o{0, 0};
    size_t at = 18;
    while (file.Has(at, 6) && !(org && ext)) {
        const uint32_t words = *file.U32(at);
        const uint16_t fn = *file.U16(at + 4);
        if (words < 3 || size_t(words) > (Bits.size() - at) / 2 || fn == 0) break;
        if ((fn == 0x020B || fn == 0x020C) && words >= 5) {
            const double y = *file.I16(at + 6), x = *file.I16(at + 8);
            if (fn == 0x020B && !org) {
                o = {x, y};
                org = true;
                Window.Right += x - Window.Left;
                Window.Bottom += y - Window.Top;
                Window.Left = x;
                Window.Top = y;
            } else if (fn == 0x020C && !ext && x && y) {
                Window.Right = Window.Left + x;
                Window.Bottom = Window.Top + y;
                ext = true;
            }
        }
        at += size_t(words) * 2;
    }
    if (!ext) return false;
    (void)o;
    return true;
}

bool PlayWmf(std::span<const uint8_t> Bits, TSink& Sink, const TDRect& Target,
             const TDRect& Window) {
    TPlaceableHeader ph;
    bool placeable = ReadPlaceableHeader(Bits, ph);
    const auto body = StripPlaceable(Bits, nullptr);
    TReader file(body);
    auto mtType = file.U16(0);
    auto hwords = file.U16(2);
    auto objects = file.U16(10);
    if (!mtType || (*mtType != 1 && *mtType != 2) || !hwords || *hwords != 9 || !objects)
        return false;
    TWmfPlayer p(Sink, false);
    TDRect win = Window;
    if (placeable && !ph.Box.IsEmpty())
        win = {double(ph.Box.Left), double(ph.Box.Top), double(ph.Box.Right),
               double(ph.Box.Bottom)};
    else
        WmfWindow(body, win);
    p.S.MapMode = MM_ANISOTROPIC;
    p.S.WinOrg = {win.Left, win.Top};
    p.S.WinExt = {win.Right - win.Left ? win.Right - win.Left : 1,
                  win.Bottom - win.Top ? win.Bottom - win.Top : 1};
    p.S.VpOrg = {Target.Left, Target.Top};
    p.S.VpExt = {Target.Right - Target.Left, Target.Bottom - Target.Top};
    // The viewer owns the viewport: the metafile's own mapping-mode record must not turn the
    // picture's mapping into fixed units.
    p.DeviceToTarget = TXform{};

    size_t at = 18;
    while (file.Has(at, 6)) {
        const uint32_t words = *file.U32(at);
        if (words < 3 || size_t(words) > (body.size() - at) / 2) break;
        const uint16_t fn = *file.U16(at + 4);
        if (fn == 0x0103) { // SETMAPMODE: only the isotropic mode changes the picture's mapping
            auto m = file.U16(at + 6);
            p.S.MapMode = m && *m == MM_ISOTROPIC ? MM_ISOTROPIC : MM_ANISOTROPIC;
        } else if (!p.Record(fn, TReader(file.Span(at, size_t(words) * 2)))) {
            break;
        }
        at += size_t(words) * 2;
    }
    return true;
}

} // namespace mv::platform::mf
