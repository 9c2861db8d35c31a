// The metafile player, enhanced records: walks the records of an enhanced metafile, keeps the
// drawing state they set and hands each drawing to a sink in target units. Records are read
// through a reader bounded by the record; a record that overruns the file ends the playing.
#include "platform/gdi/MetafilePlayerState.h"

namespace mv::platform::mf {

namespace {

using namespace play;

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

} // namespace mv::platform::mf
