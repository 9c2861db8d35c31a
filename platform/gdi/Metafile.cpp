// Metafiles on device contexts: the sink that draws played records in device pixels, the
// public playing and conversion routines, the placeable header and the recorder.
#include "platform/gdi/Metafile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/GdiPrivate.h"
#include "platform/gdi/MetafilePrivate.h"

namespace mv::platform {

namespace mf {
namespace {

// Turns a played coordinate into a device pixel. NaN and infinities become 0 and the rest is held
// within ten million, well inside int32, so the conversion cannot overflow. Halves round away from
// zero: 2.5 gives 3 and -2.5 gives -3.
int32_t DevI(double v) {
    if (!std::isfinite(v)) return 0;
    return int32_t(std::lround(std::clamp(v, -1e7, 1e7)));
}

// Draws in device pixels of a context whose mapping is set to the identity while playing.
class TDcSink final : public TSink {
public:
    TDcSink(TDeviceContext& DC, std::optional<TRegion> BaseClip)
        : FDC(DC), FBaseClip(std::move(BaseClip)) {}

    void Polyline(std::span<const TDPoint> Points, const TPenAttr& Pen) override {
        if (Pen.Style == PS_NULL || Points.size() < 2) return;
        // At least one pixel, so that a pen of width 0 still shows, and at most 1000 whatever the
        // scaling asked for.
        const int32_t width = std::max(1, DevI(std::min(Pen.Width, 1000.0)));
        FDC.SetPen(Pen.Color, width, TPenStyle(Pen.Style));
        // Thin lines are drawn pixel by pixel: only the part of each segment near the
        // surface is handed on, in runs of connected segments.
        const double m = width + 2.0;
        // The box reaches past the surface by the pen's width and two pixels, so a line just
        // outside still shows the edge of its stroke. A context that is not an image uses 65536
        // pixels a side instead.
        const double x0 = -m, y0 = -m, x1 = (FDC.IsImage() ? FDC.Width() : 1 << 16) + m,
                     y1 = (FDC.IsImage() ? FDC.Height() : 1 << 16) + m;
        std::vector<TPoint> run;
        auto flush = [&] {
            if (run.size() >= 2) FDC.Polyline(run);
            run.clear();
        };
        for (size_t i = 1; i < Points.size(); ++i) {
            const TDPoint a = Points[i - 1], b = Points[i];
            // A point that is not finite takes out both segments it belongs to; the line starts
            // again after it.
            if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(b.X) ||
                !std::isfinite(b.Y)) {
                flush();
                continue;
            }
            // Liang-Barsky clipping of the segment to the box.
            double t0 = 0, t1 = 1;
            const double dx = b.X - a.X, dy = b.Y - a.Y;
            bool inside = true;
            // Narrows the visible part t0..t1 of the segment at one side of the box. p is the
            // movement towards that side and q the distance to it: p < 0 comes in and can raise
            // t0, p > 0 goes out and can lower t1. For a box from 0 to 100 and a segment from x =
            // -50 to 150, the left side has p = -200, q = -50 and gives t0 = 0.25; the right side
            // has p = 200, q = 150 and gives t1 = 0.75.
            auto edge = [&](double p, double q) {
                if (p == 0) {
                    // A segment parallel to this side lies wholly inside or outside it, and there
                    // is no crossing to divide for.
                    if (q < 0) inside = false;
                    return;
                }
                const double r = q / p;
                if (p < 0) {
                    if (r > t1)
                        inside = false;
                    else if (r > t0)
                        t0 = r;
                } else {
                    if (r < t0)
                        inside = false;
                    else if (r < t1)
                        t1 = r;
                }
            };
            edge(-dx, a.X - x0);
            edge(dx, x1 - a.X);
            edge(-dy, a.Y - y0);
            edge(dy, y1 - a.Y);
            if (!inside) {
                flush();
                continue;
            }
            const TPoint pa{DevI(a.X + t0 * dx), DevI(a.Y + t0 * dy)};
            const TPoint pb{DevI(a.X + t1 * dx), DevI(a.Y + t1 * dy)};
            // A run goes on only when this segment starts on the pixel where the last one ended.
            // With t0 > 0 the start was cut at the box, so the line came in from outside and a new
            // run begins.
            if (t0 > 0 || run.empty() || !(run.back() == pa)) {
                flush();
                run.push_back(pa);
            }
            run.push_back(pb);
            // The segment left the box before its end, so the next one does not join it.
            if (t1 < 1) flush();
        }
        flush();
    }
    void PolyPolygon(std::span<const TDPoint> Points, std::span<const uint32_t> Counts,
                     bool Winding, const TPenAttr& Pen, const TBrushAttr& Brush) override {
        cairo_t* cr = FDC.Impl()->Cr;
        // The inside is filled first and the outline drawn over it, so the pen covers the edge of
        // the fill.
        if (Brush.Style != BS_NULL) {
            cairo_save(cr);
            cairo_new_path(cr);
            size_t at = 0;
            for (uint32_t n : Counts) {
                // A count may ask for more points than were passed; that figure and the ones after
                // it are left out. The outline loop below stops at the same place, so fill and
                // outline agree.
                if (at + n > Points.size()) break;
                for (uint32_t i = 0; i < n; ++i) {
                    const double x = Points[at + i].X,
                                 y = Points[at + i].Y;
                    if (i == 0)
                        SafeMoveTo(cr, x, y);
                    else
                        SafeLineTo(cr, x, y);
                }
                cairo_close_path(cr);
                at += n;
            }
            cairo_set_fill_rule(cr, Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            // A hatch clips to the shape, paints the background unless it is clNone and rules
            // lines over the clip. The cairo_restore below takes the clip away again; without it
            // later drawing would stay inside this shape.
            if (Brush.Style == BrushHatched) {
                DcClip(*FDC.Impl());
                if (Brush.HatchBk != clNone) {
                    SetColor(cr, Brush.HatchBk);
                    DcPaint(*FDC.Impl());
                }
                Hatch(*FDC.Impl(), Brush);
            } else {
                SetColor(cr, Brush.Color);
                DcFill(*FDC.Impl());
            }
            cairo_restore(cr);
        }
        if (Pen.Style == PS_NULL) return;
        size_t at = 0;
        for (uint32_t n : Counts) {
            if (at + n > Points.size()) break;
            std::vector<TDPoint> f(Points.begin() + at, Points.begin() + at + n);
            at += n;
            if (f.size() < 2) continue;
            // Polyline draws only between the points it gets, so the figure is closed by repeating
            // its first point.
            f.push_back(f.front());
            Polyline(f, Pen);
        }
    }
    void Text(TDPoint Ref, uint32_t Options, const TDRect* Rect, std::u16string_view Text,
              std::span<const double> Dx, const TTextAttr& A) override {
        // Empty text still has work to do when it comes with an opaque rectangle to fill.
        if (Text.empty() && !(Rect && (Options & ETO_OPAQUE))) return;
        const TGdiFont* font = FontFor(A.Font);
        FDC.SelectFont(font);
        FDC.SetTextColor(A.Color);
        FDC.SetBkColor(A.BkColor);
        FDC.SetBkMode(A.BkMode);
        FDC.SetTextAlign(A.Align);
        std::vector<int32_t> dx;
        if (Dx.size() == Text.size()) {
            double sum = 0;
            int32_t done = 0;
            for (double d : Dx) {
                // The running sum is rounded, not each advance, so that errors do not add up.
                // Three advances of 2.4 reach 2.4, 4.8 and 7.2, rounded to 2, 5 and 7, which gives
                // steps of 2, 3 and 2; rounding each alone would end at 6.
                sum += d;
                const int32_t at = DevI(sum);
                dx.push_back(at - done);
                done = at;
            }
        }
        TRect rc;
        if (Rect) rc = {DevI(Rect->Left), DevI(Rect->Top), DevI(Rect->Right), DevI(Rect->Bottom)};
        FDC.ExtTextOut(DevI(Ref.X), DevI(Ref.Y), Options, Rect ? &rc : nullptr, Text, dx);
        // The context's state holds only a pointer to the font, and FontFor may delete its fonts
        // on a later call, so none stays selected.
        FDC.SelectFont(nullptr);
    }
    void StretchDib(const TDRect& Dest, const TDib& Dib, const TRect& Src, uint32_t Rop) override {
        // Only the part of the destination on the surface is drawn, so that a huge
        // destination never makes a huge scaled copy.
        TDRect d = Dest;
        TDRect s{double(Src.Left), double(Src.Top), double(Src.Right), double(Src.Bottom)};
        // A destination running right to left is turned round together with its source, which
        // keeps the mapping between them while dw comes out positive.
        if (d.Right < d.Left) {
            std::swap(d.Left, d.Right);
            std::swap(s.Left, s.Right);
        }
        if (d.Bottom < d.Top) {
            std::swap(d.Top, d.Bottom);
            std::swap(s.Top, s.Bottom);
        }
        const double dw = d.Right - d.Left, dh = d.Bottom - d.Top;
        // Written as "not greater than" so that NaN is refused along with empty sizes.
        if (!(dw > 0) || !(dh > 0) || !std::isfinite(dw) || !std::isfinite(dh)) return;
        const double vl = std::max(d.Left, 0.0), vt = std::max(d.Top, 0.0),
                     vr = std::min(d.Right, double(FDC.IsImage() ? FDC.Width() : 1 << 20)),
                     vb = std::min(d.Bottom, double(FDC.IsImage() ? FDC.Height() : 1 << 20));
        if (vr <= vl || vb <= vt) return;
        // Source pixels per device pixel, used to cut the source to the visible part. For a
        // destination from -100 to 300, a surface 200 wide and a source 40 wide, kx is 0.1, and
        // the visible 0 to 200 comes from source columns 10 to 30.
        const double kx = (s.Right - s.Left) / dw, ky = (s.Bottom - s.Top) / dh;
        TDRect vs{s.Left + (vl - d.Left) * kx, s.Top + (vt - d.Top) * ky,
                  s.Left + (vr - d.Left) * kx, s.Top + (vb - d.Top) * ky};
        // Mirrored drawing is not supported by the context: the picture is drawn unmirrored.
        if (vs.Right < vs.Left) std::swap(vs.Left, vs.Right);
        if (vs.Bottom < vs.Top) std::swap(vs.Top, vs.Bottom);
        // Rounded outwards, so that source pixels which are only partly visible are kept.
        TRect src{DevI(std::floor(vs.Left)), DevI(std::floor(vs.Top)), DevI(std::ceil(vs.Right)),
                  DevI(std::ceil(vs.Bottom))};
        if (src.IsEmpty()) return;
        FDC.StretchDIBits(TRect{DevI(vl), DevI(vt), DevI(vr), DevI(vb)}, Dib, src, Rop);
    }
    void FillRect(const TDRect& R, TColor Color) override {
        TRect r{DevI(std::min(R.Left, R.Right)), DevI(std::min(R.Top, R.Bottom)),
                DevI(std::max(R.Left, R.Right)), DevI(std::max(R.Top, R.Bottom))};
        if (r.IsEmpty()) return;
        FDC.FillRect(r, Color);
    }
    // The metafile's clip can only narrow the clip the context had before playing. Clearing it
    // brings that earlier clip back instead of opening the whole surface.
    void SetClip(const TRegion* Clip) override {
        if (!Clip) {
            FDC.SelectClipRgn(FBaseClip ? &*FBaseClip : nullptr);
            return;
        }
        TRegion r = *Clip;
        if (FBaseClip) r.Combine(*FBaseClip, RGN_AND);
        FDC.SelectClipRgn(&r);
    }

private:
    static void SetColor(cairo_t* cr, TColor C) {
        cairo_set_source_rgb(cr, GetRValue(C) / 255.0, GetGValue(C) / 255.0, GetBValue(C) / 255.0);
    }
    // The lines of a hatched brush over the clip, 8 device pixels apart from the origin.
    static void Hatch(TDeviceContext::TImpl& d, const TBrushAttr& B) {
        cairo_t* cr = d.Cr;
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        // The start is rounded down to a multiple of 8, also below zero (-3 gives -8), so
        // horizontal and vertical lines keep to one grid from the device origin and neighbouring
        // shapes hatch in step.
        const int64_t l = int64_t(std::floor(std::max(x1, -kMaxCairoCoord))) & ~int64_t(7),
                      t = int64_t(std::floor(std::max(y1, -kMaxCairoCoord))) & ~int64_t(7),
                      r = int64_t(std::ceil(std::min(x2, kMaxCairoCoord))),
                      b = int64_t(std::ceil(std::min(y2, kMaxCairoCoord)));
        // An extent above 2^26 pixels gets no lines at all, which bounds the path built below.
        if (r <= l || b <= t || (r - l) * (b - t) > (int64_t(1) << 26)) return;
        SetColor(cr, B.Color);
        cairo_new_path(cr);
        const bool horizontal = B.Hatch == 0 || B.Hatch == 4,
                   vertical = B.Hatch == 1 || B.Hatch == 4, down = B.Hatch == 2 || B.Hatch == 5,
                   up = B.Hatch == 3 || B.Hatch == 5;
        if (horizontal)
            for (int64_t y = t; y < b; y += 8)
                SafeRectangle(cr, double(l), double(y), double(r - l), 1);
        if (vertical)
            for (int64_t x = l; x < r; x += 8)
                SafeRectangle(cr, double(x), double(t), 1, double(b - t));
        if (horizontal || vertical) DcFill(d);
        if (!down && !up) return;
        // Diagonals: x - y (down) or x + y (up) a multiple of 8.
        cairo_set_line_width(cr, 1);
        const int64_t h = b - t;
        for (int64_t x = l - h - 8; x < r + h + 8; x += 8) {
            if (down) {
                SafeMoveTo(cr, double(x), double(t));
                SafeLineTo(cr, double(x + h + 1), double(b + 1));
            }
            if (up) {
                SafeMoveTo(cr, double(x), double(b + 1));
                SafeLineTo(cr, double(x + h + 1), double(t));
            }
        }
        DcStroke(d);
    }
    const TGdiFont* FontFor(const TLogFont& F) {
        auto key = std::make_tuple(F.Height, F.Width, F.Weight, F.Italic, F.Underline, F.StrikeOut,
                                   F.Charset, F.FaceName);
        auto it = FFonts.find(key);
        if (it != FFonts.end()) return it->second.get();
        // Emptying the cache is possible because Text deselects its font after drawing, so the
        // context holds none of these here. It bounds the memory a metafile with endless different
        // fonts can take.
        if (FFonts.size() > 64) FFonts.clear();
        return (FFonts[key] = std::make_unique<TGdiFont>(F)).get();
    }

    TDeviceContext& FDC;
    std::optional<TRegion> FBaseClip;
    std::map<std::tuple<int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t, int32_t, std::string>,
             std::unique_ptr<TGdiFont>>
        FFonts;
};

// Plays with the context's mapping turned into the identity for the time of the playing.
template <typename Play> bool PlayOnDc(TDeviceContext& DC, const TRect& Dest, Play&& P) {
    // Converted while the caller's mapping still holds; after the calls below one logical unit is
    // one device pixel.
    const TRect d = DC.LPtoDP(Dest);
    const int saved = DC.SaveDC();
    TRegion base;
    std::optional<TRegion> baseClip;
    // Kept for the sink, which replaces the context's clip during playing and must combine each
    // new one with this.
    if (DC.GetClipRgn(base)) baseClip = base;
    DC.SetWindowOrg(0, 0);
    DC.SetViewportOrg(0, 0);
    DC.SetWindowExt(1, 1);
    DC.SetViewportExt(1, 1);
    DC.SetROP2(R2_COPYPEN);
    bool ok;
    {
        TDcSink sink(DC, baseClip);
        ok = P(sink, TDRect{double(d.Left), double(d.Top), double(d.Right), double(d.Bottom)});
    }
    // Brings back the caller's mapping, clip and drawing attributes whether or not the playing
    // succeeded.
    DC.RestoreDC(saved);
    return ok;
}

// Collects the extent of what a metafile draws.
class TBoundsSink final : public TSink {
public:
    double MaxX = 0, MaxY = 0;
    // Tracks only the right and bottom edges, starting at 0, because the window made from them
    // starts at the origin; negative points change nothing. The cap of 32767 is the largest signed
    // 16-bit coordinate.
    void Add(double x, double y) {
        if (std::isfinite(x)) MaxX = std::max(MaxX, std::min(x, 32767.0));
        if (std::isfinite(y)) MaxY = std::max(MaxY, std::min(y, 32767.0));
    }
    void Polyline(std::span<const TDPoint> Points, const TPenAttr&) override {
        for (const TDPoint& p : Points)
            Add(p.X, p.Y);
    }
    void PolyPolygon(std::span<const TDPoint> Points, std::span<const uint32_t>, bool,
                     const TPenAttr&, const TBrushAttr&) override {
        for (const TDPoint& p : Points)
            Add(p.X, p.Y);
    }
    void Text(TDPoint Ref, uint32_t, const TDRect* Rect, std::u16string_view,
              std::span<const double>, const TTextAttr&) override {
        // The text itself is not measured; only its reference point and rectangle count towards
        // the extent.
        Add(Ref.X, Ref.Y);
        if (Rect) Add(Rect->Right, Rect->Bottom);
    }
    void StretchDib(const TDRect& Dest, const TDib&, const TRect&, uint32_t) override {
        Add(Dest.Right, Dest.Bottom);
        Add(Dest.Left, Dest.Top);
    }
    void FillRect(const TDRect& R, TColor) override { Add(R.Right, R.Bottom); }
    void SetClip(const TRegion*) override {}
};

// The whole picture's pixel size of an old Windows metafile, and its frame in 0.01 mm.
struct TWmfSize {
    TDRect Window;  // logical units
    TDRect FramePx; // reference pixels
};
// Fallback: the window of a metafile that sets none, or null to take what it draws.
TWmfSize WmfSize(std::span<const uint8_t> Bits, const TMetaFilePict* Pict,
                 const TDRect* Fallback = nullptr) {
    TPlaceableHeader ph;
    const bool placeable = ReadPlaceableHeader(Bits, ph);
    const auto body = StripPlaceable(Bits, nullptr);
    TWmfSize s;
    s.Window = {0, 0, 0, 0};
    const bool hasWindow = WmfWindow(body, s.Window);
    if (!hasWindow && !placeable) {
        if (Fallback) {
            s.Window = *Fallback;
        } else {
            // Logical units as pixels, the window spanning what is drawn.
            TBoundsSink b;
            // A trial playing that draws nothing and gathers the extent. Target and window are the
            // same 1 x 1 square, so coordinates arrive unscaled.
            PlayWmf(Bits, b, TDRect{0, 0, 1, 1}, TDRect{0, 0, 1, 1});
            s.Window = {0, 0, std::max(1.0, std::ceil(b.MaxX)), std::max(1.0, std::ceil(b.MaxY))};
        }
    }
    if (placeable && !ph.Box.IsEmpty())
        s.Window = {double(ph.Box.Left), double(ph.Box.Top), double(ph.Box.Right),
                    double(ph.Box.Bottom)};
    const double pxPerMm = double(ReferenceDevicePixels.cx) / ReferenceDeviceMillimeters.cx;
    double w = 0, h = 0;
    // The first source that has a size decides: the caller's extents in hundredths of a
    // millimetre, the placeable box at 96 pixels an inch, or the window itself. A box 2880 wide
    // with 1440 units an inch gives 2880 * 96 / 1440 = 192 pixels.
    if (Pict && Pict->xExt > 0 && Pict->yExt > 0) {
        w = Pict->xExt * pxPerMm / 100;
        h = Pict->yExt * pxPerMm / 100;
    } else if (placeable && ph.Inch && !ph.Box.IsEmpty()) {
        w = ph.Box.Width() * 96.0 / ph.Inch;
        h = ph.Box.Height() * 96.0 / ph.Inch;
    } else {
        w = std::abs(s.Window.Right - s.Window.Left);
        h = std::abs(s.Window.Bottom - s.Window.Top);
    }
    // A width below one pixel, or one that is not a number, gives way to the window's width, and
    // to 1 if that is smaller still.
    if (!(w >= 1)) w = std::max(1.0, std::abs(s.Window.Right - s.Window.Left));
    if (!(h >= 1)) h = std::max(1.0, std::abs(s.Window.Bottom - s.Window.Top));
    // A window without width or height cannot be scaled to a target, so the computed size takes
    // its place.
    if (s.Window.Right == s.Window.Left || s.Window.Bottom == s.Window.Top) s.Window = {0, 0, w, h};
    s.FramePx = {0, 0, std::min(w, 1e6), std::min(h, 1e6)};
    return s;
}

} // namespace
} // namespace mf

// ---- Enhanced metafiles ------------------------------------------------------------------

std::unique_ptr<TEnhMetaFile> TEnhMetaFile::FromBits(std::span<const uint8_t> Bits) {
    // The reads below dereference fixed offsets up to byte 88 without testing them. That holds
    // only because this check makes sure at least 88 bytes are there.
    if (!IsEnhMetaFileBits(Bits)) return nullptr;
    mf::TReader r(Bits);
    std::unique_ptr<TEnhMetaFile> m(new TEnhMetaFile());
    m->FBits.assign(Bits.begin(), Bits.end());
    TEnhMetaHeader& h = m->FHeader;
    h.Bounds = {*r.I32(8), *r.I32(12), *r.I32(16), *r.I32(20)};
    h.Frame = {*r.I32(24), *r.I32(28), *r.I32(32), *r.I32(36)};
    h.Bytes = *r.U32(48);
    h.Records = *r.U32(52);
    h.Handles = *r.U16(56);
    const TSize dev{*r.I32(72), *r.I32(76)}, mm{*r.I32(80), *r.I32(84)};
    // The device size is taken over as a whole or not at all; one value of 0 or less leaves the
    // header's defaults in place.
    if (dev.cx > 0 && dev.cy > 0 && mm.cx > 0 && mm.cy > 0) {
        h.Device = dev;
        h.Millimeters = mm;
    }
    return m;
}

TSize TEnhMetaFile::PixelSize() const {
    const TEnhMetaHeader& h = FHeader;
    auto conv = [](int64_t frame, int32_t px, int32_t mm) {
        // Frame units are hundredths of a millimetre, so the divisor is mm * 100, and half of it
        // is added to round. For 400 pixels over 100 mm, a frame of 1000 gives (400000 + 5000) /
        // 10000 = 40.
        const int64_t v = (frame * px + int64_t(mm) * 50) / (int64_t(mm) * 100);
        return int32_t(std::clamp<int64_t>(v, 1, 1 << 20));
    };
    // The frame measures the picture; the device it was recorded on does not matter.
    TSize s{conv(int64_t(h.Frame.Right) - h.Frame.Left, ReferenceDevicePixels.cx,
                 ReferenceDeviceMillimeters.cx),
            conv(int64_t(h.Frame.Bottom) - h.Frame.Top, ReferenceDevicePixels.cy,
                 ReferenceDeviceMillimeters.cy)};
    // Without a usable frame the bounds decide. Their right and bottom edges belong to the
    // picture, hence the + 1: 0 to 99 is 100 pixels.
    if (h.Frame.Right <= h.Frame.Left || h.Frame.Bottom <= h.Frame.Top) {
        s.cx =
            int32_t(std::clamp<int64_t>(int64_t(h.Bounds.Right) - h.Bounds.Left + 1, 1, 1 << 20));
        s.cy =
            int32_t(std::clamp<int64_t>(int64_t(h.Bounds.Bottom) - h.Bounds.Top + 1, 1, 1 << 20));
    }
    return s;
}

std::unique_ptr<TEnhMetaFile> SetEnhMetaFileBits(std::span<const uint8_t> Bits) {
    return TEnhMetaFile::FromBits(Bits);
}

bool IsEnhMetaFileBits(std::span<const uint8_t> Bits) {
    mf::TReader r(Bits);
    auto type = r.U32(0);
    auto size = r.U32(4);
    auto sig = r.U32(40);
    // Each field is tested for presence before its value, as the data may end anywhere. The stated
    // size must cover an 88-byte header and must not pass the data.
    return type && *type == 1 && size && *size >= 88 && *size <= Bits.size() && sig &&
           *sig == 0x464D4520;
}

bool IsWinMetaFileBits(std::span<const uint8_t> Bits) {
    mf::TReader r(mf::StripPlaceable(Bits, nullptr));
    auto type = r.U16(0);
    auto hw = r.U16(2);
    // Asks for file type 1 or 2, a header length of 9 words and all 18 bytes of that header, after
    // skipping a placeable header in front.
    return type && (*type == 1 || *type == 2) && hw && *hw == 9 && r.Has(0, 18);
}

bool PlayEnhMetaFile(TDeviceContext& DC, const TEnhMetaFile& Metafile, const TRect& Dest) {
    return mf::PlayOnDc(DC, Dest, [&](mf::TSink& Sink, const mf::TDRect& Target) {
        return mf::PlayEmf(Metafile.Bits(), Sink, Target);
    });
}

bool PlayWinMetaFile(TDeviceContext& DC, std::span<const uint8_t> Bits, const TRect& Dest) {
    if (!IsWinMetaFileBits(Bits)) return false;
    // A metafile without window draws in pixels of the destination.
    const TRect d = DC.LPtoDP(Dest);
    // A mirrored destination has negative sides and a flat one a side of 0; the absolute value and
    // the minimum of 1 keep the stand-by window usable.
    const mf::TDRect pixels{0, 0, double(std::max(1, std::abs(d.Width()))),
                            double(std::max(1, std::abs(d.Height())))};
    const mf::TWmfSize size = mf::WmfSize(Bits, nullptr, &pixels);
    return mf::PlayOnDc(DC, Dest, [&](mf::TSink& Sink, const mf::TDRect& Target) {
        return mf::PlayWmf(Bits, Sink, Target, size.Window);
    });
}

std::vector<uint8_t> GetWinMetaFileBits(const TEnhMetaFile& Metafile, int32_t MapMode) {
    const TEnhMetaHeader& h = Metafile.Header();
    mf::TDRect space;
    double scale = 1;
    // MM_TEXT records in pixels. Other modes are recorded in hundredths of a millimetre and handed
    // to the writer as MM_ANISOTROPIC.
    if (MapMode == MM_TEXT) {
        const TSize px = Metafile.PixelSize();
        space = {0, 0, double(px.cx), double(px.cy)};
    } else {
        // Hundredths of a millimetre, scaled down when the frame passes 16-bit coordinates.
        const double w = std::max<double>(1, double(h.Frame.Right) - h.Frame.Left),
                     hh = std::max<double>(1, double(h.Frame.Bottom) - h.Frame.Top);
        if (h.Frame.Right <= h.Frame.Left || h.Frame.Bottom <= h.Frame.Top) {
            const TSize px = Metafile.PixelSize();
            space = {0, 0, px.cx * 2540.0 / 96, px.cy * 2540.0 / 96};
        } else {
            space = {0, 0, w, hh};
        }
        const double m = std::max(space.Right, space.Bottom);
        // The limit of 32000 stays a little below the 16-bit maximum of 32767. A frame 64000 wide
        // gets a scale of 0.5.
        if (m > 32000) scale = 32000 / m;
        MapMode = MM_ANISOTROPIC;
    }
    mf::TWmfWriter writer(space, scale, MapMode);
    // The metafile is played into a writer instead of a context, which turns what it draws into
    // old-format records. A failed playing returns no bytes rather than half a metafile.
    if (!mf::PlayEmf(Metafile.Bits(), writer, space)) return {};
    return writer.Finish();
}

std::unique_ptr<TEnhMetaFile> SetWinMetaFileBits(std::span<const uint8_t> Bits,
                                                 const TMetaFilePict* Pict) {
    if (!IsWinMetaFileBits(Bits)) return nullptr;
    const mf::TWmfSize size = mf::WmfSize(Bits, Pict);
    // Drawing in hundredths of a millimetre keeps the old format's precision.
    const double k = 2540.0 / 96;
    // Here 96 pixels become 2540 units, so positions are recorded about 26 times finer than whole
    // pixels.
    const mf::TDRect space{0, 0, (size.FramePx.Right - size.FramePx.Left) * k,
                           (size.FramePx.Bottom - size.FramePx.Top) * k};
    mf::TEmfWriter writer(space, size.FramePx, false);
    if (!mf::PlayWmf(Bits, writer, space, size.Window)) return nullptr;
    return TEnhMetaFile::FromBits(writer.Finish());
}

bool ReadPlaceableHeader(std::span<const uint8_t> Bits, TPlaceableHeader& Header) {
    mf::TReader r(Bits);
    auto key = r.U32(0);
    if (!key || *key != PlaceableKey || !r.Has(0, 22)) return false;
    uint16_t sum = 0;
    // The checksum is the exclusive or of the first ten words and must equal the eleventh. Header
    // is written only after it matches, so a false result leaves the caller's values alone.
    for (int i = 0; i < 10; ++i)
        sum ^= *r.U16(2 * i);
    if (sum != *r.U16(20)) return false;
    Header.Box = {*r.I16(6), *r.I16(8), *r.I16(10), *r.I16(12)};
    Header.Inch = *r.U16(14);
    return true;
}

std::vector<uint8_t> AddPlaceableHeader(std::span<const uint8_t> Bits,
                                        const TPlaceableHeader& Header) {
    mf::TWriter w;
    w.U32(PlaceableKey);
    // The fields must follow the offsets ReadPlaceableHeader uses: box at 6, units an inch at 14,
    // checksum at 20. The box is cut to 16 bits a side, so callers must pass values that fit.
    w.U16(0);
    w.I16(int16_t(Header.Box.Left));
    w.I16(int16_t(Header.Box.Top));
    w.I16(int16_t(Header.Box.Right));
    w.I16(int16_t(Header.Box.Bottom));
    w.U16(Header.Inch);
    w.U32(0);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= uint16_t(w.Bytes[2 * i] | w.Bytes[2 * i + 1] << 8);
    w.U16(sum);
    w.Put(Bits);
    return std::move(w.Bytes);
}

std::unique_ptr<TEnhMetaFile> LoadMetafileBits(std::span<const uint8_t> Bits) {
    if (IsEnhMetaFileBits(Bits)) return TEnhMetaFile::FromBits(Bits);
    // Whatever is not an enhanced metafile is tried as an old one; data that is neither gives
    // null.
    return SetWinMetaFileBits(Bits);
}

std::vector<uint8_t> SaveWinMetafileFile(const TEnhMetaFile& Metafile) {
    std::vector<uint8_t> wmf = GetWinMetaFileBits(Metafile, MM_ANISOTROPIC);
    if (wmf.empty()) return {};
    // The window the writer set is the frame in hundredths of a millimetre (maybe scaled):
    // 1440 units an inch in the header, the box sized to match.
    const TSize px = Metafile.PixelSize();
    TPlaceableHeader h;
    h.Inch = 1440;
    const double k = 1440.0 / 96;
    const double m = std::max(px.cx, px.cy) * k;
    // A first size at 1440 units an inch, reduced when the longer side would pass 32000. It stands
    // only if no window is found in the written metafile below.
    const double scale = m > 32000 ? 32000 / m : 1;
    h.Inch = uint16_t(std::max(1.0, std::round(1440 * scale)));
    h.Box = {0, 0, int32_t(std::lround(px.cx * k * scale)),
             int32_t(std::lround(px.cy * k * scale))};
    // The metafile's own window is in its own units; the header's box must span it.
    mf::TDRect win{0, 0, 0, 0};
    // The units an inch follow from the window's width and the picture's pixel width: a window
    // 2540 wide for a picture of 96 pixels gives 2540 * 96 / 96 = 2540.
    if (mf::WmfWindow(wmf, win)) {
        h.Box = {0, 0, int32_t(win.Right - win.Left), int32_t(win.Bottom - win.Top)};
        h.Inch = uint16_t(std::clamp(
            std::lround((win.Right - win.Left) * 96.0 / std::max(1, px.cx)), 1L, 65535L));
    }
    return AddPlaceableHeader(wmf, h);
}

std::unique_ptr<TGdiBitmap> MetafileToBitmap(const TEnhMetaFile& Metafile, TSize Size) {
    if (Size.cx <= 0 || Size.cy <= 0) Size = Metafile.PixelSize();
    // The product is taken in 64 bits because two int32 sides can overflow 32. Too many pixels
    // give null before any memory is taken.
    if (Size.cx <= 0 || Size.cy <= 0 || int64_t(Size.cx) * Size.cy > mf::MaxDibPixels * 2LL)
        return nullptr;
    auto bmp = std::make_unique<TGdiBitmap>(Size.cx, Size.cy);
    {
        TDeviceContext dc(*bmp);
        dc.FillRect(TRect{0, 0, Size.cx, Size.cy}, clWhite);
        // The result is not looked at: when playing fails part-way, the bitmap is still returned
        // with what was drawn until then.
        PlayEnhMetaFile(dc, Metafile, TRect{0, 0, Size.cx, Size.cy});
        dc.Flush();
    }
    return bmp;
}

std::unique_ptr<TEnhMetaFile> BitmapToMetafile(const TDib& Dib, TColor Transparent) {
    if (Dib.IsEmpty()) return nullptr;
    const TDib* pic = &Dib;
    TDib keyed;
    // Pixels of the key colour become white in a 24-bit copy, so the caller's picture stays
    // unchanged. Only the low three bytes of the key are compared.
    if (Transparent != clNone) {
        keyed = TDib(Dib.Width(), Dib.Height(), 24);
        const TColor key = Transparent & 0x00FFFFFF;
        for (int32_t y = 0; y < Dib.Height(); ++y)
            for (int32_t x = 0; x < Dib.Width(); ++x) {
                const TColor c = Dib.GetPixel(x, y);
                keyed.SetPixel(x, y, c == key ? clWhite : c);
            }
        pic = &keyed;
    }
    TMetafileRecorder rec(Dib.Width(), Dib.Height());
    rec.StretchDIBits(TRect{0, 0, Dib.Width(), Dib.Height()}, *pic,
                      TRect{0, 0, Dib.Width(), Dib.Height()});
    return rec.Close();
}

std::unique_ptr<TEnhMetaFile> BitmapToMetafile(const TGdiBitmap& Bitmap, TColor Transparent) {
    TDib dib(Bitmap.Width(), Bitmap.Height(), 24);
    for (int32_t y = 0; y < Bitmap.Height(); ++y) {
        uint8_t* row = dib.Row(y);
        const uint32_t* src =
            reinterpret_cast<const uint32_t*>(Bitmap.Pixels() + size_t(y) * Bitmap.Stride());
        for (int32_t x = 0; x < Bitmap.Width(); ++x) {
            // Premultiplied pixels composed over white.
            const uint32_t p = src[x];
            const uint32_t a = p >> 24;
            // A premultiplied channel is at most alpha, so adding 255 - a cannot pass 255. Alpha
            // 128 with a channel of 64 gives 64 + 127 = 191.
            row[3 * x] = uint8_t((p & 0xFF) + (255 - a));
            row[3 * x + 1] = uint8_t((p >> 8 & 0xFF) + (255 - a));
            row[3 * x + 2] = uint8_t((p >> 16 & 0xFF) + (255 - a));
        }
    }
    return BitmapToMetafile(dib, Transparent);
}

// ---- Recorder ----------------------------------------------------------------------------

struct TMetafileRecorder::TImpl {
    // The drawing state is one copyable value, so saving and restoring are plain copies. Pen,
    // brush and text attributes go to the writer with the drawing calls that use them; the clip is
    // sent when it changes.
    struct TState {
        mf::TPenAttr Pen;
        mf::TBrushAttr Brush;
        mf::TTextAttr Text;
        bool Winding = false;
        TPoint Pos;
        std::optional<TRegion> Clip;
    };
    // Null once Close has run; the drawing methods test it and then record nothing.
    std::unique_ptr<mf::TEmfWriter> Writer;
    TState S;
    std::vector<TState> Saved;

    TImpl(int32_t W, int32_t H) {
        const bool sized = W > 0 && H > 0;
        const mf::TDRect frame{0, 0, double(sized ? W : 1), double(sized ? H : 1)};
        Writer = std::make_unique<mf::TEmfWriter>(frame, frame, !sized);
        S.Text.Font.Height = -16;
        S.Text.Font.FaceName = "Arial";
    }
    mf::TPenAttr Pen() const {
        mf::TPenAttr p = S.Pen;
        // In GDI a pen of width 0 is one pixel wide at any scale. Recording a 1-pixel pen that way
        // keeps it from growing thick when the metafile is enlarged.
        if (p.Width <= 1) p.Width = 0;
        return p;
    }
    void Shape(std::span<const mf::TDPoint> P, bool Fill = true) {
        const uint32_t n = uint32_t(P.size());
        mf::TBrushAttr b = S.Brush;
        if (!Fill) b.Style = BS_NULL;
        if (Writer && !P.empty()) Writer->PolyPolygon(P, std::span(&n, 1), S.Winding, Pen(), b);
    }
    void Clip() {
        if (Writer) Writer->SetClip(S.Clip ? &*S.Clip : nullptr);
    }
};

TMetafileRecorder::TMetafileRecorder(int32_t Width, int32_t Height)
    : FImpl(std::make_unique<TImpl>(Width, Height)) {}
TMetafileRecorder::~TMetafileRecorder() = default;

void TMetafileRecorder::SetPen(TColor Color, int32_t Width, TPenStyle Style) {
    FImpl->S.Pen = {Style, double(std::max(0, Width)), Color & 0x00FFFFFF};
}
void TMetafileRecorder::SetBrush(TColor Color, TBrushStyle Style) {
    FImpl->S.Brush = {Style, Color & 0x00FFFFFF};
}
void TMetafileRecorder::SetTextColor(TColor Color) {
    FImpl->S.Text.Color = Color & 0x00FFFFFF;
}
void TMetafileRecorder::SetBkColor(TColor Color) {
    FImpl->S.Text.BkColor = Color & 0x00FFFFFF;
}
void TMetafileRecorder::SetBkMode(int32_t Mode) {
    FImpl->S.Text.BkMode = Mode;
}
void TMetafileRecorder::SetTextAlign(uint32_t Align) {
    // Bit 0 is GDI's TA_UPDATECP, which places text at the current position. It is dropped because
    // ExtTextOut records the coordinates it is given.
    FImpl->S.Text.Align = Align & ~1u;
}
void TMetafileRecorder::SelectFont(const TLogFont& Font) {
    FImpl->S.Text.Font = Font;
}
void TMetafileRecorder::SetPolyFillMode(bool Winding) {
    FImpl->S.Winding = Winding;
}

int TMetafileRecorder::SaveDC() {
    FImpl->Saved.push_back(FImpl->S);
    return int(FImpl->Saved.size());
}
void TMetafileRecorder::RestoreDC(int Saved) {
    auto& st = FImpl->Saved;
    // A negative number counts back from the newest state and a positive one is a level returned
    // by SaveDC; 0 or a level that does not exist changes nothing. With three states saved, -1
    // restores the third and leaves two, while 1 restores the first and leaves none.
    size_t keep;
    if (Saved < 0 && size_t(-int64_t(Saved)) <= st.size())
        keep = st.size() - size_t(-int64_t(Saved));
    else if (Saved > 0 && size_t(Saved) <= st.size())
        keep = size_t(Saved) - 1;
    else
        return;
    FImpl->S = st[keep];
    st.resize(keep);
    // The writer knows only the clip it was last given, so the restored one must be sent again.
    FImpl->Clip();
}
void TMetafileRecorder::IntersectClipRect(const TRect& R) {
    auto& c = FImpl->S.Clip;
    if (c)
        c->Combine(R, RGN_AND);
    else
        c = TRegion(R);
    FImpl->Clip();
}
void TMetafileRecorder::ExcludeClipRect(const TRect& R) {
    auto& c = FImpl->S.Clip;
    // A rectangle can only be cut out of an existing region. Without a clip, one reaching 2^28
    // units each way stands for the whole plane.
    if (!c) c = TRegion(TRect{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
    c->Combine(R, RGN_DIFF);
    FImpl->Clip();
}
void TMetafileRecorder::SelectClipRect(const TRect* R) {
    if (R)
        FImpl->S.Clip = TRegion(*R);
    else
        FImpl->S.Clip.reset();
    FImpl->Clip();
}

void TMetafileRecorder::MoveTo(int32_t X, int32_t Y) {
    FImpl->S.Pos = {X, Y};
}
void TMetafileRecorder::LineTo(int32_t X, int32_t Y) {
    // The start is copied before the position moves on. The position advances even when Polyline
    // then records nothing, as with a null pen.
    const TPoint p[2] = {FImpl->S.Pos, {X, Y}};
    FImpl->S.Pos = {X, Y};
    Polyline(p);
}
void TMetafileRecorder::Polyline(std::span<const TPoint> Points) {
    if (!FImpl->Writer || Points.size() < 2 || FImpl->S.Pen.Style == PS_NULL) return;
    std::vector<mf::TDPoint> p;
    for (TPoint q : Points)
        p.push_back({double(q.X), double(q.Y)});
    FImpl->Writer->Polyline(p, FImpl->Pen());
}
void TMetafileRecorder::Polygon(std::span<const TPoint> Points) {
    std::vector<mf::TDPoint> p;
    for (TPoint q : Points)
        p.push_back({double(q.X), double(q.Y)});
    FImpl->Shape(p);
}
void TMetafileRecorder::PolyPolygon(std::span<const TPoint> Points,
                                    std::span<const int32_t> Counts) {
    std::vector<mf::TDPoint> p;
    for (TPoint q : Points)
        p.push_back({double(q.X), double(q.Y)});
    std::vector<uint32_t> c;
    size_t total = 0;
    for (int32_t n : Counts) {
        // A negative count drops the whole call, and so does a total that differs from the number
        // of points, so the counts passed on match the points exactly.
        if (n < 0) return;
        c.push_back(uint32_t(n));
        total += size_t(n);
    }
    if (total != p.size() || !FImpl->Writer || p.empty()) return;
    FImpl->Writer->PolyPolygon(p, c, FImpl->S.Winding, FImpl->Pen(), FImpl->S.Brush);
}
void TMetafileRecorder::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    const mf::TDPoint p[4] = {{double(Left), double(Top)},
                              {double(Right), double(Top)},
                              {double(Right), double(Bottom)},
                              {double(Left), double(Bottom)}};
    FImpl->Shape(p);
}
void TMetafileRecorder::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    const double cx = (Left + Right) / 2.0, cy = (Top + Bottom) / 2.0, rx = (Right - Left) / 2.0,
                 ry = (Bottom - Top) / 2.0;
    // The curve is recorded as a polygon with a number of corners that grows with its size: 100 x
    // 60 has radii of 50 and 30, so (50 + 30) * 2 = 160 corners, held between 16 and 1024.
    const int n = int(std::clamp((std::abs(rx) + std::abs(ry)) * 2, 16.0, 1024.0));
    std::vector<mf::TDPoint> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        p.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    FImpl->Shape(p);
}
void TMetafileRecorder::Arc(const TRect& Box, TPoint Start, TPoint End) {
    const double cx = (Box.Left + Box.Right) / 2.0, cy = (Box.Top + Box.Bottom) / 2.0,
                 rx = Box.Width() / 2.0, ry = Box.Height() / 2.0;
    // Y grows downwards, so it is negated to make angles grow counter-clockwise on the screen.
    const double a0 = std::atan2(-(Start.Y - cy), Start.X - cx);
    double sweep = std::atan2(-(End.Y - cy), End.X - cx) - a0;
    // The arc runs counter-clockwise, so the sweep must be positive: from 90 degrees to 0 the
    // difference is -90, which becomes 270. Equal directions give a full turn.
    if (sweep <= 0) sweep += 2 * M_PI;
    const int n = int(std::clamp((std::abs(rx) + std::abs(ry)) * sweep, 8.0, 1024.0));
    std::vector<TPoint> p;
    // The loop includes n, since n segments need n + 1 points; stopping earlier would leave the
    // arc short of its end.
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        p.push_back({int32_t(std::lround(cx + rx * std::cos(a))),
                     int32_t(std::lround(cy - ry * std::sin(a)))});
    }
    Polyline(p);
}
void TMetafileRecorder::FillRect(const TRect& R, TColor Color) {
    if (FImpl->Writer)
        FImpl->Writer->FillRect({double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)},
                                Color & 0x00FFFFFF);
}
void TMetafileRecorder::TextOut(int32_t X, int32_t Y, std::u16string_view Text,
                                std::span<const int32_t> Dx) {
    ExtTextOut(X, Y, 0, nullptr, Text, Dx);
}
void TMetafileRecorder::ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                                   std::u16string_view Text, std::span<const int32_t> Dx) {
    if (!FImpl->Writer) return;
    std::vector<double> dx(Dx.begin(), Dx.end());
    mf::TDRect rc;
    if (Rect)
        rc = {double(Rect->Left), double(Rect->Top), double(Rect->Right), double(Rect->Bottom)};
    FImpl->Writer->Text({double(X), double(Y)}, Options, Rect ? &rc : nullptr, Text, dx,
                        FImpl->S.Text);
}
void TMetafileRecorder::StretchDIBits(const TRect& Dest, const TDib& Dib, const TRect& SrcRect,
                                      uint32_t Rop) {
    if (FImpl->Writer)
        FImpl->Writer->StretchDib(
            {double(Dest.Left), double(Dest.Top), double(Dest.Right), double(Dest.Bottom)}, Dib,
            SrcRect, Rop);
}

std::unique_ptr<TEnhMetaFile> TMetafileRecorder::Close() {
    if (!FImpl->Writer) return nullptr;
    auto bits = FImpl->Writer->Finish();
    // Dropping the writer makes later drawing calls do nothing and a second Close return null.
    FImpl->Writer.reset();
    return TEnhMetaFile::FromBits(bits);
}

} // namespace mv::platform
