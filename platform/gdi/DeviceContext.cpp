/*
 * Draws shapes, images and text through cairo, either into an image surface or, for print
 * contexts, into a PDF document. A print context also has a cairo context, but only to build paths
 * and track the clip; DcFill, DcStroke, DcPaint and DcClip turn its path, colour and clip into
 * document output. Shapes are mapped from logical to device units with the window and viewport of
 * the drawing state, built as a path and then filled or stroked. Mixes that need the old pixels
 * run through ForEachPixel, on images only. Code that changes the clip region must reapply it,
 * because cairo holds its own clip.
 */
#include "platform/gdi/DeviceContext.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/GdiPrivate.h"
#include "platform/gdi/PdfDocument.h"

namespace mv::platform {

// Alpha is set to full, so the premultiplied pixel equals the plain colour: red 255, green 128,
// blue 0 gives 0xFFFF8000.
uint32_t ColorToPixel(TColor Color) {
    const TColor c = ColorToRGB(Color);
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

TColor PixelToColor(uint32_t Pixel) {
    return RGBColor(uint8_t(Pixel >> 16), uint8_t(Pixel >> 8), uint8_t(Pixel));
}

namespace {

// Result of a ternary raster operation on whole pixels (bitwise on the colour channels).
inline uint32_t Rop3(uint8_t Rop, uint32_t P, uint32_t S, uint32_t D) {
    // These cases give what the loop below would give, without its eight rounds for each pixel.
    switch (Rop) {
    case 0xCC: return S;
    case 0x66: return S ^ D;
    case 0x55: return ~D;
    case 0x5A: return P ^ D;
    case 0xF0: return P;
    case 0x88: return S & D;
    case 0xEE: return S | D;
    case 0x33: return ~S;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    default: break;
    }
    uint32_t r = 0;
    // Bit i of the code is the result where P, S and D have the bits of i, with P worth 4, S worth
    // 2 and D worth 1. Code 0x88 has bits 3 and 7 set, the two cases where both S and D are 1,
    // hence S & D.
    for (int i = 0; i < 8; ++i)
        if ((Rop >> i) & 1)
            r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    return r;
}

// Binary mix of a pen and the destination (R2_* codes 1..16).
inline uint32_t Rop2(int32_t Mode, uint32_t P, uint32_t D) {
    // The code less one is a truth table with P worth 2 and D worth 1. Mode 13 gives 12, binary
    // 1100: bits 2 and 3, so the result is P. Modes outside 1 to 16 are clamped.
    const int table = std::clamp(Mode, 1, 16) - 1;
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i)
        if ((table >> i) & 1) r |= ((i & 2) ? P : ~P) & ((i & 1) ? D : ~D);
    return r;
}

void SetSourceColor(cairo_t* cr, TColor Color) {
    const TColor c = ColorToRGB(Color);
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

const TGdiFont& DefaultFont() {
    // Made on first use and never deleted, so the reference stays valid even while other static
    // objects are destroyed at exit.
    static const TGdiFont* font = [] {
        TLogFont lf;
        lf.Height = -16;
        lf.FaceName = "Arial";
        return new TGdiFont(lf);
    }();
    return *font;
}

// A print context's path-building context for its page size.
void MakePathContext(TDeviceContext::TImpl& d);

TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

}  // namespace

TDeviceContext::TImpl::~TImpl() {
    // A document never ended is ended here, as a finished print job.
    if (Pdf && !Ended) Pdf->Finish();
    // Either pointer may be null, as in a context whose document could not be opened.
    if (Cr) cairo_destroy(Cr);
    if (Surface) cairo_surface_destroy(Surface);
}

// ---- Construction ----------------------------------------------------------------------------

TDeviceContext::TDeviceContext() : FImpl(std::make_unique<TImpl>()) {}

TDeviceContext::TDeviceContext(int32_t Width, int32_t Height) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, Width),
                                                std::max(1, Height));
    if (cairo_surface_status(FImpl->Surface) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create image surface");
    FImpl->Cr = cairo_create(FImpl->Surface);
    FImpl->Image = true;
    cairo_set_source_rgb(FImpl->Cr, 1, 1, 1);
    cairo_paint(FImpl->Cr);
    // Shapes are drawn with hard edges: a pixel is either covered or not.
    cairo_set_antialias(FImpl->Cr, CAIRO_ANTIALIAS_NONE);
}

TDeviceContext::TDeviceContext(TGdiBitmap& Bitmap) : FImpl(std::make_unique<TImpl>()) {
    // Takes a reference of its own, so drawing goes straight into the bitmap's pixels and the
    // surface outlives the TGdiBitmap if that is destroyed first.
    FImpl->Surface = cairo_surface_reference(Bitmap.Impl()->Surface);
    FImpl->Cr = cairo_create(FImpl->Surface);
    FImpl->Image = true;
    cairo_set_antialias(FImpl->Cr, CAIRO_ANTIALIAS_NONE);
}

std::unique_ptr<TDeviceContext> TDeviceContext::CreatePdf(const std::filesystem::path& FileName,
                                                          double WidthPt, double HeightPt) {
    std::unique_ptr<TDeviceContext> dc(new TDeviceContext());
    dc->FImpl->Pdf = std::make_unique<TPdfDocument>();
    if (!dc->FImpl->Pdf->Open(FileName, WidthPt, HeightPt)) {
        // Drops the document before throwing; otherwise the destructor of the implementation would
        // call Finish on a document that never opened.
        dc->FImpl->Pdf.reset();
        throw std::runtime_error("cannot create print document " + FileName.string());
    }
    MakePathContext(*dc->FImpl);
    return dc;
}

TDeviceContext::~TDeviceContext() = default;

// Print contexts report 0 for width, height and stride and null for the pixels, since their
// surface is not an image.
int32_t TDeviceContext::Width() const {
    return FImpl->Image ? cairo_image_surface_get_width(FImpl->Surface) : 0;
}
int32_t TDeviceContext::Height() const {
    return FImpl->Image ? cairo_image_surface_get_height(FImpl->Surface) : 0;
}
int32_t TDeviceContext::Stride() const {
    return FImpl->Image ? cairo_image_surface_get_stride(FImpl->Surface) : 0;
}
// Does not flush by itself: call Flush before reading through the pointer and MarkDirty after
// writing, or cairo and the caller may see different pixels.
uint8_t* TDeviceContext::Pixels() {
    return FImpl->Image ? cairo_image_surface_get_data(FImpl->Surface) : nullptr;
}
const uint8_t* TDeviceContext::Pixels() const {
    return FImpl->Image ? cairo_image_surface_get_data(FImpl->Surface) : nullptr;
}
void TDeviceContext::Flush() { cairo_surface_flush(FImpl->Surface); }
void TDeviceContext::MarkDirty() { cairo_surface_mark_dirty(FImpl->Surface); }
bool TDeviceContext::IsImage() const { return FImpl->Image; }

// Only the surface and the cairo context are exchanged; pens, mapping and clip live in the drawing
// state and carry over. The new cairo context starts unclipped, so the region has to be set on it
// again. Print contexts ignore the call.
void TDeviceContext::SelectBitmap(TGdiBitmap& Bitmap) {
    if (!FImpl->Image) return;
    cairo_destroy(FImpl->Cr);
    cairo_surface_destroy(FImpl->Surface);
    FImpl->Surface = cairo_surface_reference(Bitmap.Impl()->Surface);
    FImpl->Cr = cairo_create(FImpl->Surface);
    cairo_set_antialias(FImpl->Cr, CAIRO_ANTIALIAS_NONE);
    if (FImpl->S.Clip) {
        cairo_new_path(FImpl->Cr);
        for (const TRect& r : FImpl->S.Clip->Rects())
            SafeRectangle(FImpl->Cr, r.Left, r.Top, r.Width(), r.Height());
        if (FImpl->S.Clip->IsEmpty()) SafeRectangle(FImpl->Cr, 0, 0, 0, 0);
        cairo_clip(FImpl->Cr);
    }
}

void TDeviceContext::NewPage() {
    if (FImpl->Pdf && !FImpl->Ended) FImpl->Pdf->NewPage();
}
// The first call finishes the document and keeps the outcome, and later calls return that same
// outcome. A context without a document has nothing to end and reports success.
bool TDeviceContext::EndDocument() {
    if (!FImpl->Pdf) return true;
    if (!FImpl->Ended) {
        FImpl->Ended = true;
        FImpl->EndResult = FImpl->Pdf->Finish();
    }
    return FImpl->EndResult;
}
void TDeviceContext::SetPageSize(double WidthPt, double HeightPt) {
    if (!FImpl->Pdf || FImpl->Ended) return;
    FImpl->Pdf->SetPageSize(WidthPt, HeightPt);
    // The path context takes its extents from the page, so a new size needs a new one.
    MakePathContext(*FImpl);
}

bool TDeviceContext::SaveToPng(const std::filesystem::path& FileName) {
    if (!FImpl->Image) return false;
    Flush();
    return cairo_surface_write_to_png(FImpl->Surface, FileName.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- State -----------------------------------------------------------------------------------

namespace {

// Applies the state's clipping region to the cairo context.
void ApplyClip(TDeviceContext::TImpl& d) {
    // A cairo clip can only shrink, so the old one is removed before the region is applied.
    // Without the reset, a wider region would have no effect.
    cairo_reset_clip(d.Cr);
    if (!d.S.Clip) return;
    cairo_new_path(d.Cr);
    for (const TRect& r : d.S.Clip->Rects()) SafeRectangle(d.Cr, r.Left, r.Top, r.Width(), r.Height());
    // An empty region must hide everything, unlike a missing region, which returns above with no
    // clip at all.
    if (d.S.Clip->IsEmpty()) SafeRectangle(d.Cr, 0, 0, 0, 0);
    cairo_clip(d.Cr);
}

// The path-building context of a print context: a recording surface of the page's size that
// is never drawn on (its clip extents are the page's, as GetClipBox and hatching need).
void MakePathContext(TDeviceContext::TImpl& d) {
    // Both pointers are null on the first call, from CreatePdf; on a page size change they hold
    // the previous pair.
    if (d.Cr) cairo_destroy(d.Cr);
    if (d.Surface) cairo_surface_destroy(d.Surface);
    const cairo_rectangle_t page{0, 0, d.Pdf->PageWidth(), d.Pdf->PageHeight()};
    d.Surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &page);
    d.Cr = cairo_create(d.Surface);
    cairo_set_antialias(d.Cr, CAIRO_ANTIALIAS_NONE);
    // The new cairo context knows nothing of the region in the drawing state, so it is applied
    // here.
    ApplyClip(d);
}

// The source colour as 0xRRGGBB.
uint32_t SourceRgb(cairo_t* Cr) {
    // If the source is not a plain colour cairo leaves these values alone, and the result is
    // black.
    double r = 0, g = 0, b = 0, a = 1;
    cairo_pattern_get_rgba(cairo_get_source(Cr), &r, &g, &b, &a);
    const auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A cairo path as document path operators: rectangles (a move, three lines and a close, the
// first edge horizontal) as one operator, moves that start nothing left out.
void AppendPath(TPdfPath& Out, const cairo_path_t* Path) {
    // The array mixes headers and points: a header gives its type and a length that counts itself
    // and the points behind it. The index i has to stand on a header at the start of each round.
    const cairo_path_data_t* d = Path->data;
    const int n = Path->num_data;
    bool pending = false;
    cairo_path_data_t move{};
    for (int i = 0; i < n;) {
        const cairo_path_data_type_t type = d[i].header.type;
        const int length = std::max(1, d[i].header.length);
        if (type == CAIRO_PATH_MOVE_TO) {
            // A rectangle takes nine elements: four headers with one point each and the header of
            // the close. The length test comes first so that none of them is read beyond the end.
            if (i + 9 <= n && d[i + 2].header.type == CAIRO_PATH_LINE_TO &&
                d[i + 4].header.type == CAIRO_PATH_LINE_TO &&
                d[i + 6].header.type == CAIRO_PATH_LINE_TO &&
                d[i + 8].header.type == CAIRO_PATH_CLOSE_PATH) {
                const auto &p0 = d[i + 1].point, &p1 = d[i + 3].point, &p2 = d[i + 5].point,
                           &p3 = d[i + 7].point;
                if (p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x) {
                    // Width and height may be negative. They are passed on as they are, because
                    // the direction of a rectangle decides whether it cuts a hole in another one.
                    Out.Rect(p0.x, p0.y, p2.x - p0.x, p2.y - p0.y);
                    pending = false;
                    i += 9;
                    continue;
                }
            }
            pending = true;
            // Held back until a line or curve follows. cairo puts a move behind each closed
            // figure, and writing those would leave empty figures in the document.
            move = d[i + 1];
        } else if (type == CAIRO_PATH_LINE_TO || type == CAIRO_PATH_CURVE_TO) {
            if (pending) Out.MoveTo(move.point.x, move.point.y);
            pending = false;
            if (type == CAIRO_PATH_LINE_TO)
                Out.LineTo(d[i + 1].point.x, d[i + 1].point.y);
            else
                Out.CurveTo(d[i + 1].point.x, d[i + 1].point.y, d[i + 2].point.x, d[i + 2].point.y,
                            d[i + 3].point.x, d[i + 3].point.y);
        } else if (type == CAIRO_PATH_CLOSE_PATH && !pending) {
            Out.Close();
        }
        i += length;
    }
}

// The current path in device units (Device) or in the current user units.
TPdfPath PathOperators(cairo_t* Cr, bool Device) {
    // cairo_copy_path gives coordinates in the current user space, so with the identity matrix
    // they come out in device units. The path is not part of what cairo_save and cairo_restore
    // keep, so it survives the pair.
    if (Device) {
        cairo_save(Cr);
        cairo_identity_matrix(Cr);
    }
    cairo_path_t* path = cairo_copy_path(Cr);
    if (Device) cairo_restore(Cr);
    TPdfPath out;
    if (path->status == CAIRO_STATUS_SUCCESS) AppendPath(out, path);
    cairo_path_destroy(path);
    return out;
}

// The clip as cairo gives it in device units: rectangles (cairo widens a rectangle that is
// not on whole device units to whole units), or false when it cannot give rectangles.
bool ClipRectangles(cairo_t* Cr, std::vector<cairo_rectangle_t>& Out) {
    cairo_save(Cr);
    cairo_identity_matrix(Cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(Cr);
    cairo_restore(Cr);
    const bool ok = list->status == CAIRO_STATUS_SUCCESS;
    // On failure Out is emptied, so callers must look at the return value to tell an empty clip
    // from one that rectangles cannot express.
    Out.assign(ok ? list->rectangles : nullptr,
               ok ? list->rectangles + list->num_rectangles : nullptr);
    cairo_rectangle_list_destroy(list);
    return ok;
}

bool SameRectangles(const std::vector<cairo_rectangle_t>& A,
                    const std::vector<cairo_rectangle_t>& B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const auto& a, const auto& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    });
}

// Forgets the clip paths of DcClip once cairo's clip is no longer the one they made.
void ForgetRestoredPathClips(TDeviceContext::TImpl& d, bool Representable,
                             const std::vector<cairo_rectangle_t>& Rects) {
    // Comparing rectangles is how a restored clip is noticed, since cairo does not report one. If
    // the clip was and still is not expressible as rectangles, both lists are empty and the paths
    // are kept.
    if (!d.PathClips.empty() &&
        (Representable != d.PathClipRepresentable || !SameRectangles(Rects, d.PathClipRects)))
        d.PathClips.clear();
}

// Gives the document the clip of what is drawn next; false when nothing can show. Clips set
// with DcClip (the text rectangle, metafile polygons) are written as their own paths within
// the region while cairo's clip is still the one they made; once it differs (restored, or
// the region changed) they are forgotten and cairo's rectangles are the clip.
bool SyncClip(TDeviceContext::TImpl& d) {
    // Kept between calls so that its storage is reused; ClipRectangles replaces the contents.
    thread_local std::vector<cairo_rectangle_t> rects;
    const bool representable = ClipRectangles(d.Cr, rects);
    ForgetRestoredPathClips(d, representable, rects);
    TPdfPath clip;
    bool visible = true;
    if (d.PathClips.empty() && representable) {
        const double w = d.Pdf->PageWidth(), h = d.Pdf->PageHeight();
        if (rects.empty()) {
            visible = false;
        } else if (!(rects.size() == 1 && rects[0].x <= 0 && rects[0].y <= 0 &&
                     rects[0].x + rects[0].width >= w && rects[0].y + rects[0].height >= h)) {
            for (const cairo_rectangle_t& r : rects)
                clip.Rect(r.x, r.y, r.width, r.height);
            clip.ClipWith(false);
        }
        if (visible) d.Pdf->SetClip(clip.Ops());
        return visible;
    }
    if (representable && rects.empty()) visible = false;
    // Reached with DcClip paths pending or a clip that rectangles cannot express. The region is
    // written first and the paths behind it.
    if (d.S.Clip) {
        if (d.S.Clip->IsEmpty()) visible = false;
        for (const TRect& r : d.S.Clip->Rects())
            clip.Rect(r.Left, r.Top, r.Width(), r.Height());
        clip.ClipWith(false);
    }
    std::string ops = clip.Ops();
    // Each W intersects with the clip before it, so the result is the area inside the region and
    // inside all of the paths. The n ends the path without painting it.
    for (const auto& [path, evenOdd] : d.PathClips) {
        ops += path;
        ops += evenOdd ? "W* n\n" : "W n\n";
    }
    if (visible) d.Pdf->SetClip(ops);
    return visible;
}

} // namespace

// Consumes the current path in both kinds of context, as cairo_fill does. On a print context the
// path is dropped even when the clip hides it, or it would run into the next shape.
void DcFill(TDeviceContext::TImpl& d) {
    if (!d.Pdf) {
        cairo_fill(d.Cr);
        return;
    }
    if (SyncClip(d))
        d.Pdf->Fill(PathOperators(d.Cr, true), SourceRgb(d.Cr),
                    cairo_get_fill_rule(d.Cr) == CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_path(d.Cr);
}

void DcStroke(TDeviceContext::TImpl& d) {
    if (!d.Pdf) {
        cairo_stroke(d.Cr);
        return;
    }
    if (SyncClip(d)) {
        cairo_matrix_t m;
        cairo_get_matrix(d.Cr, &m);
        TPdfStroke s;
        // The path goes out in user units together with its matrix, not in device units, so that
        // an uneven scale also shapes the width of the line.
        const double matrix[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
        std::copy(std::begin(matrix), std::end(matrix), s.Matrix);
        s.Width = cairo_get_line_width(d.Cr);
        // cairo's numbers for caps and joins are those of PDF: 0 butt, 1 round, 2 square, and 0
        // miter, 1 round, 2 bevel.
        s.Cap = int(cairo_get_line_cap(d.Cr));
        s.Join = int(cairo_get_line_join(d.Cr));
        d.Pdf->Stroke(PathOperators(d.Cr, false), SourceRgb(d.Cr), s);
    }
    cairo_new_path(d.Cr);
}

void DcPaint(TDeviceContext::TImpl& d) {
    if (!d.Pdf) {
        cairo_paint(d.Cr);
        return;
    }
    if (!SyncClip(d)) return;
    // A document has no operation for painting everything, so the whole page is filled; the clip
    // just set limits it. The current path is left alone, as cairo_paint leaves it.
    TPdfPath page;
    page.Rect(0, 0, d.Pdf->PageWidth(), d.Pdf->PageHeight());
    d.Pdf->Fill(page, SourceRgb(d.Cr), false);
}

void DcClip(TDeviceContext::TImpl& d) {
    if (!d.Pdf) {
        cairo_clip(d.Cr);
        return;
    }
    // Paths clipped earlier whose clip has since been restored are forgotten.
    std::vector<cairo_rectangle_t> before;
    const bool representable = ClipRectangles(d.Cr, before);
    ForgetRestoredPathClips(d, representable, before);
    // The path must be copied before cairo_clip, which clears it.
    d.PathClips.emplace_back(PathOperators(d.Cr, true).Ops(),
                             cairo_get_fill_rule(d.Cr) == CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(d.Cr);
    // Notes what cairo's clip looks like with this path in it. SyncClip compares against this to
    // see whether the stored paths still apply.
    d.PathClipRepresentable = ClipRectangles(d.Cr, d.PathClipRects);
}

namespace {

double ScaleX(const TDcState& s) { return s.WinExt.cx ? double(s.VpExt.cx) / s.WinExt.cx : 1; }
double ScaleY(const TDcState& s) { return s.WinExt.cy ? double(s.VpExt.cy) / s.WinExt.cy : 1; }
// Moves to the window origin, scales, then moves to the viewport origin. With window origin 100
// and extent 200, viewport origin 10 and extent 100, x = 140 gives 40 * 0.5 + 10 = 30.
double DevX(const TDcState& s, double x) { return (x - s.WinOrg.X) * ScaleX(s) + s.VpOrg.X; }
double DevY(const TDcState& s, double y) { return (y - s.WinOrg.Y) * ScaleY(s) + s.VpOrg.Y; }
int32_t DevXi(const TDcState& s, double x) { return int32_t(std::lround(DevX(s, x))); }
int32_t DevYi(const TDcState& s, double y) { return int32_t(std::lround(DevY(s, y))); }

// Device pixels a per-pixel operation may touch: the rectangle within the surface and the clip.
TRegion PixelArea(const TDeviceContext::TImpl& d, const TRect& DeviceRect) {
    // Corners are put in order first, as a mirrored mapping may swap them. The result can be
    // empty, and it reads the surface as an image, so print contexts must not get here.
    TRegion area(IntersectRect(Normalized(DeviceRect),
                               TRect{0, 0, cairo_image_surface_get_width(d.Surface),
                                     cairo_image_surface_get_height(d.Surface)}));
    if (d.S.Clip) area.Combine(*d.S.Clip, RGN_AND);
    return area;
}

// Neither x nor y is checked; callers stay inside the surface, usually by way of PixelArea.
inline uint32_t* PixelAt(cairo_surface_t* s, int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                       size_t(y) * size_t(cairo_image_surface_get_stride(s))) +
           x;
}

// Runs Op on every pixel of the region (image surfaces only).
void ForEachPixel(TDeviceContext::TImpl& d, const TRegion& Area,
                  const std::function<uint32_t(int32_t, int32_t, uint32_t)>& Op) {
    // The flush brings pending drawing into memory before it is read, and marking the surface
    // dirty tells cairo to drop what it had cached. Op sees the old pixel, and whatever alpha it
    // returns is replaced by full.
    cairo_surface_flush(d.Surface);
    for (const TRect& r : Area.Rects())
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            uint32_t* p = PixelAt(d.Surface, r.Left, y);
            for (int32_t x = r.Left; x < r.Right; ++x, ++p)
                *p = 0xFF000000u | Op(x, y, *p);
        }
    cairo_surface_mark_dirty(d.Surface);
}

// Fills the current cairo path (device space). With a pen mix other than copy on an image,
// the path is rendered into a mask and the mix applied to the covered pixels.
void FillPath(TDeviceContext::TImpl& d, TColor Color, int32_t Mix) {
    // Nothing is to be drawn, but the path still has to go, since each way out of this function
    // leaves none behind.
    if (Mix == R2_NOP) {
        cairo_new_path(d.Cr);
        return;
    }
    if (Mix == R2_COPYPEN || !d.Image) {
        // Black and white mixes ignore the pen colour, so a plain fill is enough on print contexts
        // too. Other mixes reach this line only without an image, where the old pixels cannot be
        // read, and draw their own colour.
        SetSourceColor(d.Cr, Mix == R2_BLACK ? clBlack : Mix == R2_WHITE ? clWhite : Color);
        DcFill(d);
        return;
    }
    double x1, y1, x2, y2;
    // Only the bounds of the path are needed here; rounding outwards keeps partly touched pixels
    // inside the box.
    cairo_fill_extents(d.Cr, &x1, &y1, &x2, &y2);
    TRect box{int32_t(std::floor(x1)), int32_t(std::floor(y1)), int32_t(std::ceil(x2)),
              int32_t(std::ceil(y2))};
    TRegion area = PixelArea(d, box);
    if (area.IsEmpty()) {
        cairo_new_path(d.Cr);
        return;
    }
    // Shrinks the box to what surface and clip allow, so the mask is no larger than needed. From
    // here on mask pixel (0, 0) is device pixel (box.Left, box.Top).
    box = area.Bounds();
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height());
    cairo_t* mc = cairo_create(mask);
    cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
    cairo_path_t* path = cairo_copy_path(d.Cr);
    cairo_translate(mc, -box.Left, -box.Top);
    cairo_append_path(mc, path);
    cairo_path_destroy(path);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    cairo_new_path(d.Cr);
    const uint8_t* mdata = cairo_image_surface_get_data(mask);
    const int mstride = cairo_image_surface_get_stride(mask);
    const uint32_t pen = ColorToPixel(Color);
    ForEachPixel(d, area, [&](int32_t x, int32_t y, uint32_t px) {
        // Uncovered pixels keep their value. The mask records coverage once, so a pixel hit by
        // several parts of the path is mixed once; with an exclusive-or a second pass would undo
        // the first.
        if (mdata[(y - box.Top) * mstride + (x - box.Left)] < 128) return px;
        return Rop2(Mix, pen, px);
    });
    cairo_surface_destroy(mask);
}

// Adds the pixels of a one-pixel line from (x0, y0) to (x1, y1), without the last point, to
// the path, following the pen's dash pattern.
void AddThinLine(cairo_t* cr, int32_t x0, int32_t y0, int32_t x1, int32_t y1, TPenStyle Style,
                 int& Phase) {
    // Lengths in pixels, drawn and blank by turns. A style outside these three has no pattern and
    // is drawn solid.
    static const int dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6};
    const int* pattern = nullptr;
    int count = 0;
    if (Style == PS_DASH) pattern = dash, count = 2;
    else if (Style == PS_DOT) pattern = dot, count = 2;
    else if (Style == PS_DASHDOT) pattern = dashdot, count = 4;
    int period = 0;
    for (int i = 0; i < count; ++i) period += pattern[i];
    auto on = [&](int n) {
        if (!pattern) return true;
        // For the dash pattern the period is 24. Phase 20 passes the 18 drawn pixels with 2 left
        // over, which falls into entry 1, an odd one, so the pixel stays blank.
        n %= period;
        for (int i = 0; i < count; ++i) {
            if (n < pattern[i]) return i % 2 == 0;
            n -= pattern[i];
        }
        return true;
    };
    if (!pattern && (y0 == y1 || x0 == x1)) {
        // One rectangle replaces a row of single pixels. From x = 2 to 6 it covers 2 to 5, and
        // from 6 to 2 it covers 3 to 6: the starting point is in, the end point out. Equal points
        // add nothing.
        if (y0 == y1 && x0 != x1)
            SafeRectangle(cr, x1 > x0 ? x0 : x1 + 1, y0, std::abs(x1 - x0), 1);
        else if (x0 == x1 && y0 != y1)
            SafeRectangle(cr, x0, y1 > y0 ? y0 : y1 + 1, 1, std::abs(y1 - y0));
        return;
    }
    // Integer line stepping with dy kept negative; when both tests below hold, the step is
    // diagonal. From (0, 0) to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0) and (2,
    // 1); the loop stops on reaching (3, 1) without drawing it.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    while (!(x == x1 && y == y1)) {
        // Phase advances for blank pixels as well and belongs to the caller, so the pattern runs
        // on round the corners of a polyline.
        if (on(Phase++)) SafeRectangle(cr, x, y, 1, 1);
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

} // namespace

// The result is the depth after saving, 1 for the first save, and serves as the argument of
// RestoreDC.
int TDeviceContext::SaveDC() {
    FImpl->Saved.push_back(FImpl->S);
    return int(FImpl->Saved.size());
}

bool TDeviceContext::RestoreDC(int Saved) {
    auto& st = FImpl->Saved;
    const int n = int(st.size());
    // A positive value names a level as SaveDC returned it, a negative one counts back from the
    // newest. With three saved states, -1 and 3 both give index 2; 0 gives -1 and is refused.
    const int index = Saved < 0 ? n + Saved : Saved - 1;
    if (index < 0 || index >= n) return false;
    FImpl->S = st[size_t(index)];
    // Removes the restored state together with those saved after it, so a level can be restored
    // once.
    st.resize(size_t(index));
    // The restored state may carry another region, or none, which cairo has to be told.
    ApplyClip(*FImpl);
    return true;
}

void TDeviceContext::SetPen(TColor Color, int32_t Width, TPenStyle Style) {
    FImpl->S.PenColor = Color;
    // Width 0 means the thinnest pen, so it is stored as 1.
    FImpl->S.PenWidth = std::max(1, Width);
    FImpl->S.PenStyle = Style;
}
void TDeviceContext::SetBrush(TColor Color, TBrushStyle Style) {
    FImpl->S.BrushColor = Color;
    // The colour clNone switches filling off whatever style was asked for; the shape functions
    // test only the style.
    FImpl->S.BrushStyle = Color == clNone ? BS_NULL : Style;
}
TColor TDeviceContext::PenColor() const { return FImpl->S.PenColor; }
TColor TDeviceContext::BrushColor() const { return FImpl->S.BrushColor; }
// This and the setters below return the previous value, so a caller can put it back afterwards.
TColor TDeviceContext::SetTextColor(TColor Color) { return std::exchange(FImpl->S.TextColor, Color); }
TColor TDeviceContext::SetBkColor(TColor Color) { return std::exchange(FImpl->S.BkColor, Color); }
int32_t TDeviceContext::SetBkMode(int32_t Mode) { return std::exchange(FImpl->S.BkMode, Mode); }
int32_t TDeviceContext::SetROP2(int32_t Mode) { return std::exchange(FImpl->S.Rop2, Mode); }
uint32_t TDeviceContext::SetTextAlign(uint32_t Align) {
    return std::exchange(FImpl->S.TextAlign, Align);
}
TColor TDeviceContext::TextColor() const { return FImpl->S.TextColor; }
TColor TDeviceContext::BkColor() const { return FImpl->S.BkColor; }
int32_t TDeviceContext::BkMode() const { return FImpl->S.BkMode; }
int32_t TDeviceContext::ROP2() const { return FImpl->S.Rop2; }
uint32_t TDeviceContext::TextAlign() const { return FImpl->S.TextAlign; }
// Only the pointer is kept, in the saved states too, so the font must live as long as it is
// selected or may be restored. With null, text falls back to DefaultFont.
const TGdiFont* TDeviceContext::SelectFont(const TGdiFont* Font) {
    return std::exchange(FImpl->S.Font, Font);
}
const TGdiFont* TDeviceContext::Font() const { return FImpl->S.Font; }

// ---- Mapping ---------------------------------------------------------------------------------

void TDeviceContext::SetWindowOrg(int32_t X, int32_t Y) { FImpl->S.WinOrg = {X, Y}; }
void TDeviceContext::SetViewportOrg(int32_t X, int32_t Y) { FImpl->S.VpOrg = {X, Y}; }
void TDeviceContext::SetWindowExt(int32_t Cx, int32_t Cy) {
    // A zero extent would make the scale zero or undefined, so such a call changes nothing.
    if (Cx && Cy) FImpl->S.WinExt = {Cx, Cy};
}
void TDeviceContext::SetViewportExt(int32_t Cx, int32_t Cy) {
    if (Cx && Cy) FImpl->S.VpExt = {Cx, Cy};
}
TPoint TDeviceContext::WindowOrg() const { return FImpl->S.WinOrg; }
TPoint TDeviceContext::ViewportOrg() const { return FImpl->S.VpOrg; }
TPoint TDeviceContext::LPtoDP(TPoint P) const {
    return {DevXi(FImpl->S, P.X), DevYi(FImpl->S, P.Y)};
}
TPoint TDeviceContext::DPtoLP(TPoint P) const {
    const TDcState& s = FImpl->S;
    // The reverse of DevX and DevY, rounded to the nearest unit. Where several logical units share
    // a pixel, going there and back may end on a neighbouring unit.
    return {int32_t(std::lround((P.X - s.VpOrg.X) / ScaleX(s) + s.WinOrg.X)),
            int32_t(std::lround((P.Y - s.VpOrg.Y) / ScaleY(s) + s.WinOrg.Y))};
}
TRect TDeviceContext::LPtoDP(const TRect& R) const {
    const TPoint a = LPtoDP(TPoint{R.Left, R.Top}), b = LPtoDP(TPoint{R.Right, R.Bottom});
    // With a mirrored axis the mapped corners swap, and callers rely on Left and Top being the
    // smaller values.
    return Normalized(TRect{a.X, a.Y, b.X, b.Y});
}

// ---- Clipping --------------------------------------------------------------------------------

void TDeviceContext::SelectClipRgn(const TRegion* Region) {
    // The region is taken in device units, without mapping, and copied into the drawing state.
    // Null removes the clip, whereas an empty region hides everything.
    if (Region) FImpl->S.Clip = *Region;
    else FImpl->S.Clip.reset();
    ApplyClip(*FImpl);
}

bool TDeviceContext::GetClipRgn(TRegion& Region) const {
    if (!FImpl->S.Clip) return false;
    Region = *FImpl->S.Clip;
    return true;
}

void TDeviceContext::IntersectClipRect(const TRect& R) {
    // The rectangle is given in logical units, while the stored region is in device units.
    const TRegion r(LPtoDP(R));
    if (FImpl->S.Clip) FImpl->S.Clip->Combine(r, RGN_AND);
    else FImpl->S.Clip = r;
    ApplyClip(*FImpl);
}

void TDeviceContext::ExcludeClipRect(const TRect& R) {
    if (!FImpl->S.Clip) {
        // Without a region everything is visible: start from a region that covers all.
        constexpr int32_t big = 1 << 28;
        // Subtracting from no region would have nothing to work on. The limits are plus and minus
        // 268435456.
        FImpl->S.Clip = TRegion(TRect{-big, -big, big, big});
    }
    FImpl->S.Clip->Combine(TRegion(LPtoDP(R)), RGN_DIFF);
    ApplyClip(*FImpl);
}

TRect TDeviceContext::GetClipBox() const {
    TRect box;
    if (FImpl->Image) box = TRect{0, 0, Width(), Height()};
    else {
        double x1, y1, x2, y2;
        // A print context has no pixel size, so its page bounds come from the extents of the path
        // context. The upper corner is rounded up so that a partly covered last unit counts.
        cairo_clip_extents(FImpl->Cr, &x1, &y1, &x2, &y2);
        box = TRect{int32_t(x1), int32_t(y1), int32_t(std::ceil(x2)), int32_t(std::ceil(y2))};
    }
    if (FImpl->S.Clip) box = IntersectRect(box, FImpl->S.Clip->Bounds());
    const TPoint a = DPtoLP(TPoint{box.Left, box.Top}), b = DPtoLP(TPoint{box.Right, box.Bottom});
    return Normalized(TRect{a.X, a.Y, b.X, b.Y});
}

// ---- Lines and shapes ------------------------------------------------------------------------

void TDeviceContext::MoveTo(int32_t X, int32_t Y) { FImpl->S.Pos = {X, Y}; }
TPoint TDeviceContext::CurrentPosition() const { return FImpl->S.Pos; }

void TDeviceContext::LineTo(int32_t X, int32_t Y) {
    // The end point is left out by thin pens and becomes the new position, so a following LineTo
    // begins with that pixel and no pixel is drawn by both.
    const TPoint from = FImpl->S.Pos;
    const TPoint pts[2] = {from, {X, Y}};
    Polyline(pts);
    FImpl->S.Pos = {X, Y};
}

void TDeviceContext::Polyline(std::span<const TPoint> Points) {
    TImpl& d = *FImpl;
    if (Points.size() < 2 || d.S.PenStyle == PS_NULL) return;
    cairo_new_path(d.Cr);
    // The pen scales with the horizontal mapping. A pen of width 3 at scale 0.5 gives 1.5 and
    // still takes the one-pixel way.
    const double w = d.S.PenWidth * std::abs(ScaleX(d.S));
    if (w <= 1.5) {
        int phase = 0;
        for (size_t i = 1; i < Points.size(); ++i)
            AddThinLine(d.Cr, DevXi(d.S, Points[i - 1].X), DevYi(d.S, Points[i - 1].Y),
                        DevXi(d.S, Points[i].X), DevYi(d.S, Points[i].Y), d.S.PenStyle, phase);
        // The pixels of all segments are gathered in one path, so a mix applies once where
        // segments cross.
        FillPath(d, d.S.PenColor, d.S.Rop2);
        return;
    }
    // Wide pens: a stroked outline, converted to a fill so that mixes apply to it too.
    cairo_save(d.Cr);
    cairo_set_line_width(d.Cr, w);
    cairo_set_line_cap(d.Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(d.Cr, CAIRO_LINE_JOIN_ROUND);
    // Half a pixel moves the line from the corner of a pixel to its centre, so a wide pen spreads
    // evenly to both sides.
    SafeMoveTo(d.Cr, DevX(d.S, Points[0].X) + 0.5, DevY(d.S, Points[0].Y) + 0.5);
    for (size_t i = 1; i < Points.size(); ++i)
        SafeLineTo(d.Cr, DevX(d.S, Points[i].X) + 0.5, DevY(d.S, Points[i].Y) + 0.5);
    if (d.S.Rop2 == R2_COPYPEN || !d.Image) {
        SetSourceColor(d.Cr, d.S.PenColor);
        DcStroke(d);
        cairo_restore(d.Cr);
        return;
    }
    // Stroke to a fill path through a scratch mask surface: draw the stroke as a mask.
    double x1, y1, x2, y2;
    // Measured while the pen width, caps and joins are still set, since they decide how far the
    // stroke reaches beyond its points.
    cairo_stroke_extents(d.Cr, &x1, &y1, &x2, &y2);
    cairo_restore(d.Cr);
    TRegion area = PixelArea(d, TRect{int32_t(std::floor(x1)), int32_t(std::floor(y1)),
                                      int32_t(std::ceil(x2)), int32_t(std::ceil(y2))});
    if (area.IsEmpty()) return;
    const TRect box = area.Bounds();
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height());
    cairo_t* mc = cairo_create(mask);
    cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
    // The pen settings are repeated because the mask has a cairo context of its own. The
    // translation puts the upper left corner of the box at mask pixel (0, 0).
    cairo_translate(mc, -box.Left, -box.Top);
    cairo_set_line_width(mc, w);
    cairo_set_line_cap(mc, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(mc, CAIRO_LINE_JOIN_ROUND);
    SafeMoveTo(mc, DevX(d.S, Points[0].X) + 0.5, DevY(d.S, Points[0].Y) + 0.5);
    for (size_t i = 1; i < Points.size(); ++i)
        SafeLineTo(mc, DevX(d.S, Points[i].X) + 0.5, DevY(d.S, Points[i].Y) + 0.5);
    cairo_stroke(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    const uint8_t* m = cairo_image_surface_get_data(mask);
    const int ms = cairo_image_surface_get_stride(mask);
    const uint32_t pen = ColorToPixel(d.S.PenColor);
    ForEachPixel(d, area, [&](int32_t x, int32_t y, uint32_t px) {
        return m[(y - box.Top) * ms + (x - box.Left)] >= 128 ? Rop2(d.S.Rop2, pen, px) : px;
    });
    cairo_surface_destroy(mask);
}

void TDeviceContext::Polygon(std::span<const TPoint> Points) {
    TImpl& d = *FImpl;
    if (Points.size() < 2) return;
    // Two points enclose no area, so they get only the outline below.
    if (d.S.BrushStyle != BS_NULL && Points.size() >= 3) {
        cairo_new_path(d.Cr);
        SafeMoveTo(d.Cr, DevX(d.S, Points[0].X), DevY(d.S, Points[0].Y));
        for (size_t i = 1; i < Points.size(); ++i)
            SafeLineTo(d.Cr, DevX(d.S, Points[i].X), DevY(d.S, Points[i].Y));
        cairo_close_path(d.Cr);
        FillPath(d, d.S.BrushColor, d.S.Rop2);
    }
    std::vector<TPoint> closed(Points.begin(), Points.end());
    // Going back to the first point closes the outline. It also covers every corner, as each
    // segment leaves out only its end, where the next one begins.
    closed.push_back(Points[0]);
    Polyline(closed);
}

void TDeviceContext::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    TImpl& d = *FImpl;
    const TRect r = LPtoDP(TRect{Left, Top, Right, Bottom});
    if (r.IsEmpty()) return;
    const bool pen = d.S.PenStyle != PS_NULL;
    if (d.S.BrushStyle != BS_NULL) {
        cairo_new_path(d.Cr);
        // With a pen the brush stays one pixel inside, so outline and filling do not overlap and a
        // mix does not hit the border twice. Without a pen the right column and bottom row stay
        // free: a 10 x 6 box fills 9 x 5 pixels.
        if (pen) SafeRectangle(d.Cr, r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2);
        else SafeRectangle(d.Cr, r.Left, r.Top, r.Width() - 1, r.Height() - 1);
        FillPath(d, d.S.BrushColor, d.S.Rop2);
    }
    if (pen) {
        const TPoint dp[5] = {{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1},
                              {r.Left, r.Bottom - 1}, {r.Left, r.Top}};
        // Outline in device pixels: draw with an identity mapping.
        const TDcState keep = d.S;
        // The corners are already device pixels, and Polyline would map them a second time. The
        // full state is put back afterwards.
        d.S.WinOrg = d.S.VpOrg = {};
        d.S.WinExt = d.S.VpExt = {1, 1};
        if (d.S.PenWidth <= 1 && d.S.PenStyle == PS_SOLID) {
            cairo_new_path(d.Cr);
            SafeRectangle(d.Cr, r.Left, r.Top, r.Width(), r.Height());
            // The inner rectangle has a negative width, so it runs the opposite way and the
            // winding rule leaves a hole. A 10 x 6 box loses its inner 8 x 4 pixels, which leaves
            // a frame one pixel wide. Boxes up to two pixels wide or high have no inside.
            if (r.Width() > 2 && r.Height() > 2)
                SafeRectangle(d.Cr, r.Right - 1, r.Top + 1, -(r.Width() - 2), r.Height() - 2);
            FillPath(d, d.S.PenColor, d.S.Rop2);
        } else {
            Polyline(dp);
        }
        d.S = keep;
    }
}

void TDeviceContext::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    TImpl& d = *FImpl;
    TRect r = LPtoDP(TRect{Left, Top, Right, Bottom});
    if (r.IsEmpty()) return;
    // An ellipse far beyond any surface is drawn within cairo's coordinate range.
    const auto limit = [](int32_t V) {
        return std::clamp<int32_t>(V, -int32_t(kMaxCairoCoord), int32_t(kMaxCairoCoord));
    };
    r = TRect{limit(r.Left), limit(r.Top), limit(r.Right), limit(r.Bottom)};
    // The unit circle is stretched only while the path is built. cairo stores the points in device
    // units, so after the restore the shape stays while later pen widths are not distorted.
    auto path = [&](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, r.Left + r.Width() / 2.0, r.Top + r.Height() / 2.0);
        cairo_scale(cr, (r.Width() - 1) / 2.0, (r.Height() - 1) / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    if (d.S.BrushStyle != BS_NULL) {
        path(d.Cr);
        FillPath(d, d.S.BrushColor, d.S.Rop2);
    }
    if (d.S.PenStyle != PS_NULL) {
        // Filling has consumed the path, so the outline needs it built again.
        path(d.Cr);
        cairo_save(d.Cr);
        // A pen scaled below one pixel is still drawn one pixel wide.
        cairo_set_line_width(d.Cr, std::max(1.0, d.S.PenWidth * std::abs(ScaleX(d.S))));
        SetSourceColor(d.Cr, d.S.PenColor);
        DcStroke(d);
        cairo_restore(d.Cr);
    }
}

// Uses the colour given, and neither the brush nor the mix mode of the drawing state.
void TDeviceContext::FillRect(const TRect& R, TColor Color) {
    const TRect r = LPtoDP(R);
    if (r.IsEmpty()) return;
    cairo_new_path(FImpl->Cr);
    SafeRectangle(FImpl->Cr, r.Left, r.Top, r.Width(), r.Height());
    SetSourceColor(FImpl->Cr, Color);
    DcFill(*FImpl);
}

void TDeviceContext::FillRect(const TRect& R) {
    if (FImpl->S.BrushStyle != BS_NULL) FillRect(R, FImpl->S.BrushColor);
}

void TDeviceContext::FrameRect(const TRect& R, TColor Color) {
    const TRect r = LPtoDP(R);
    if (r.IsEmpty()) return;
    cairo_new_path(FImpl->Cr);
    SafeRectangle(FImpl->Cr, r.Left, r.Top, r.Width(), r.Height());
    // The opposite direction cuts the inside out. The frame is one device pixel wide whatever the
    // mapping.
    if (r.Width() > 2 && r.Height() > 2)
        SafeRectangle(FImpl->Cr, r.Right - 1, r.Top + 1, -(r.Width() - 2), r.Height() - 2);
    SetSourceColor(FImpl->Cr, Color);
    DcFill(*FImpl);
}

void TDeviceContext::FillRgn(const TRegion& Region, TColor Color) {
    cairo_new_path(FImpl->Cr);
    // The region is taken as device units; the mapping does not apply to it.
    for (const TRect& r : Region.Rects()) SafeRectangle(FImpl->Cr, r.Left, r.Top, r.Width(), r.Height());
    SetSourceColor(FImpl->Cr, Color);
    DcFill(*FImpl);
}

void TDeviceContext::InvertRect(const TRect& R) {
    // Inverting needs the old pixels, which a print context does not have, so nothing happens
    // there.
    if (!FImpl->Image) return;
    ForEachPixel(*FImpl, PixelArea(*FImpl, LPtoDP(R)),
                 [](int32_t, int32_t, uint32_t px) { return ~px; });
}

void TDeviceContext::InvertRgn(const TRegion& Region) {
    if (!FImpl->Image) return;
    // The bounds give the part within surface and clip; the second step brings back the shape of
    // the region, which its bounds alone would lose.
    TRegion area = PixelArea(*FImpl, Region.Bounds());
    area.Combine(Region, RGN_AND);
    ForEachPixel(*FImpl, area, [](int32_t, int32_t, uint32_t px) { return ~px; });
}

TColor TDeviceContext::SetPixel(int32_t X, int32_t Y, TColor Color) {
    const TPoint p = LPtoDP(TPoint{X, Y});
    cairo_new_path(FImpl->Cr);
    SafeRectangle(FImpl->Cr, p.X, p.Y, 1, 1);
    SetSourceColor(FImpl->Cr, Color);
    DcFill(*FImpl);
    // Returns the colour asked for even when the clip kept the pixel from changing.
    return ColorToRGB(Color);
}

TColor TDeviceContext::GetPixel(int32_t X, int32_t Y) {
    if (!FImpl->Image) return clNone;
    const TPoint p = LPtoDP(TPoint{X, Y});
    if (p.X < 0 || p.Y < 0 || p.X >= Width() || p.Y >= Height()) return clNone;
    // A pixel outside the clip answers clNone, the same as one outside the surface.
    if (FImpl->S.Clip && !FImpl->S.Clip->Contains(p)) return clNone;
    Flush();
    return PixelToColor(*PixelAt(FImpl->Surface, p.X, p.Y));
}

// ---- Bit-block transfers ---------------------------------------------------------------------

namespace {

// Compares the halves of the code in which S is 1 and S is 0. For 0xCC they are 0x33 and 0x00, so
// the source matters; for 0xF0 both are 0x30, so it does not.
bool RopUsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }

// Copies or mixes pixels of an image surface into the destination. DestRect is in device
// pixels; the source pixel of (x, y) is (x + OffX, y + OffY).
void BlitSurface(TDeviceContext::TImpl& d, const TRect& DestRect, cairo_surface_t* Src,
                 int32_t OffX, int32_t OffY, uint32_t Rop) {
    // The operation code sits in bits 16 to 23 of the raster operation value.
    const uint8_t rop = uint8_t(Rop >> 16);
    if (d.Pdf) {
        // Mixes have no meaning on paper: the source is copied.
        if (!Src || !SyncClip(d)) return;
        // The wanted part in source pixels, cut to what the source has. Taking the offsets off
        // again below puts the remaining part where it belongs, so a source that is too small does
        // not shift the picture.
        const TRect covered = IntersectRect(
            TRect{DestRect.Left + OffX, DestRect.Top + OffY, DestRect.Right + OffX,
                  DestRect.Bottom + OffY},
            TRect{0, 0, cairo_image_surface_get_width(Src), cairo_image_surface_get_height(Src)});
        if (covered.IsEmpty()) return;
        cairo_surface_flush(Src);
        const int32_t stride = cairo_image_surface_get_stride(Src);
        d.Pdf->DrawImage(cairo_image_surface_get_data(Src) + size_t(covered.Top) * size_t(stride) +
                             size_t(covered.Left) * 4,
                         stride, covered.Width(), covered.Height(), covered.Left - OffX,
                         covered.Top - OffY, covered.Width(), covered.Height());
        return;
    }
    if (rop == 0xCC) {
        if (!Src) return;
        cairo_save(d.Cr);
        // Replaces the destination pixels instead of blending over them. The restore afterwards
        // brings back the normal operator.
        cairo_set_operator(d.Cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(d.Cr, Src, -OffX, -OffY);
        cairo_new_path(d.Cr);
        SafeRectangle(d.Cr, DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height());
        cairo_fill(d.Cr);
        cairo_restore(d.Cr);
        return;
    }
    TRegion area = PixelArea(d, DestRect);
    // Without a source, or when the operation ignores it, no copy is made and S counts as white.
    const bool useSrc = RopUsesSource(rop) && Src;
    cairo_surface_t* src = nullptr;
    int32_t sw = 0, sh = 0;
    if (useSrc) {
        // A copy, so that a transfer within one surface reads the pixels as they were.
        cairo_surface_flush(Src);
        sw = cairo_image_surface_get_width(Src);
        sh = cairo_image_surface_get_height(Src);
        src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
        cairo_t* c = cairo_create(src);
        cairo_set_source_surface(c, Src, 0, 0);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_destroy(c);
        cairo_surface_flush(src);
    }
    const uint32_t pat = ColorToPixel(d.S.BrushColor);
    ForEachPixel(d, area, [&](int32_t x, int32_t y, uint32_t px) {
        uint32_t s = 0xFFFFFFFFu;
        if (src) {
            const int32_t sx = x + OffX, sy = y + OffY;
            // Source pixels outside the surface read as white, the same value as without a source.
            s = (sx >= 0 && sy >= 0 && sx < sw && sy < sh) ? *PixelAt(src, sx, sy) : 0xFFFFFFFFu;
        }
        return Rop3(rop, pat, s, px);
    });
    if (src) cairo_surface_destroy(src);
}

// A scaled copy of part of an image surface, as a new surface of the destination size.
cairo_surface_t* ScaledCopy(cairo_surface_t* Src, const TRect& SrcRect, int32_t W, int32_t H,
                            cairo_filter_t Filter) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, W),
                                                      std::max(1, H));
    cairo_t* c = cairo_create(out);
    // The scale applies to what follows: a 10-pixel source width drawn 30 wide scales by 3, and
    // the shift in source pixels then brings the corner of SrcRect to (0, 0).
    cairo_scale(c, double(W) / SrcRect.Width(), double(H) / SrcRect.Height());
    cairo_set_source_surface(c, Src, -SrcRect.Left, -SrcRect.Top);
    cairo_pattern_set_filter(cairo_get_source(c), Filter);
    // Repeats the border pixels when the filter reads beyond the source; otherwise it would mix in
    // transparency at the edges.
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    return out;
}

}  // namespace

void TDeviceContext::PatBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop) {
    const TRect r = LPtoDP(TRect{X, Y, X + W, Y + H});
    if (r.IsEmpty()) return;
    const uint8_t rop = uint8_t(Rop >> 16);
    // These three need neither source nor old pixels, so a plain fill does and also works on print
    // contexts. FillRect maps again, hence the logical coordinates.
    if (rop == 0xF0 || rop == 0x00 || rop == 0xFF) {
        FillRect(TRect{X, Y, X + W, Y + H},
                 rop == 0xF0 ? FImpl->S.BrushColor : rop == 0 ? clBlack : clWhite);
        return;
    }
    BlitSurface(*FImpl, r, nullptr, 0, 0, Rop);
}

void TDeviceContext::BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, TDeviceContext& Src,
                            int32_t SX, int32_t SY, uint32_t Rop) {
    const TRect r = LPtoDP(TRect{X, Y, X + W, Y + H});
    const TPoint s = Src.LPtoDP(TPoint{SX, SY});
    if (r.IsEmpty()) return;
    if (Src.FImpl->Image) cairo_surface_flush(Src.FImpl->Surface);
    // The offset leads from a destination pixel to its source pixel: a source x of 5 for a
    // destination starting at 20 gives -15, and pixel 22 reads from 7. A source that is not an
    // image counts as none.
    BlitSurface(*FImpl, r, Src.FImpl->Image ? Src.FImpl->Surface : nullptr, s.X - r.Left,
                s.Y - r.Top, Rop);
}

void TDeviceContext::BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TGdiBitmap& Src,
                            int32_t SX, int32_t SY, uint32_t Rop) {
    const TRect r = LPtoDP(TRect{X, Y, X + W, Y + H});
    if (r.IsEmpty()) return;
    BlitSurface(*FImpl, r, Src.Impl()->Surface, SX - r.Left, SY - r.Top, Rop);
}

void TDeviceContext::StretchBlt(const TRect& Dest, TDeviceContext& Src, const TRect& SrcRect,
                                uint32_t Rop) {
    const TRect r = LPtoDP(Dest);
    const TRect s = Src.LPtoDP(SrcRect);
    if (r.IsEmpty() || s.IsEmpty() || !Src.FImpl->Image) return;
    cairo_surface_flush(Src.FImpl->Surface);
    // The copy already has the destination size, so its pixel (0, 0) belongs to the corner of r
    // and the offsets are simply -r.Left and -r.Top. The caller owns the copy and destroys it
    // after use.
    cairo_surface_t* scaled = ScaledCopy(Src.FImpl->Surface, s, r.Width(), r.Height(),
                                         CAIRO_FILTER_NEAREST);
    BlitSurface(*FImpl, r, scaled, -r.Left, -r.Top, Rop);
    cairo_surface_destroy(scaled);
}

void TDeviceContext::StretchDIBits(const TRect& Dest, const TDib& Dib, const TRect& SrcRect,
                                   uint32_t Rop) {
    const TRect r = LPtoDP(Dest);
    TRect s = IntersectRect(Normalized(SrcRect), TRect{0, 0, Dib.Width(), Dib.Height()});
    if (r.IsEmpty() || s.IsEmpty()) return;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Dib.Width(), Dib.Height());
    for (int32_t y = 0; y < Dib.Height(); ++y) {
        uint32_t* p = PixelAt(img, 0, y);
        // GetPixel resolves depth, colour table and row order, so the image ends up top-down with
        // full alpha whatever the form of the source.
        for (int32_t x = 0; x < Dib.Width(); ++x) p[x] = ColorToPixel(Dib.GetPixel(x, y));
    }
    cairo_surface_mark_dirty(img);
    // At equal size the pixels are taken straight from the unpacked image, which spares a copy and
    // any smoothing.
    const bool same = r.Width() == s.Width() && r.Height() == s.Height();
    cairo_surface_t* scaled = same ? nullptr
                                   : ScaledCopy(img, s, r.Width(), r.Height(), CAIRO_FILTER_GOOD);
    if (scaled) BlitSurface(*FImpl, r, scaled, -r.Left, -r.Top, Rop);
    else BlitSurface(*FImpl, r, img, s.Left - r.Left, s.Top - r.Top, Rop);
    if (scaled) cairo_surface_destroy(scaled);
    cairo_surface_destroy(img);
}

TDib TDeviceContext::GetDIBits(const TRect& DeviceRect, int BitCount) {
    const TRect r = IntersectRect(Normalized(DeviceRect), TRect{0, 0, Width(), Height()});
    // A context that is not an image has width and height 0 and gives the same empty result as a
    // rectangle outside the surface.
    if (r.IsEmpty() || !FImpl->Image) return TDib();
    Flush();
    // Any depth but 32 gives 24 bits, so no colours are lost to a table.
    TDib dib(r.Width(), r.Height(), BitCount == 32 ? 32 : 24);
    for (int32_t y = 0; y < r.Height(); ++y) {
        const uint32_t* p = PixelAt(FImpl->Surface, r.Left, r.Top + y);
        for (int32_t x = 0; x < r.Width(); ++x) dib.SetPixel(x, y, PixelToColor(p[x]));
    }
    return dib;
}

// ---- Text ------------------------------------------------------------------------------------

namespace {

// Text as glyphs with their positions, counted from 0 at the start of the run. The optional lists
// are either empty or run parallel to Glyphs, so code that adds a glyph has to add to each list in
// use.
struct TGlyphRun {
    std::vector<cairo_glyph_t> Glyphs;
    // The face of each glyph where another face stands in for characters the font lacks
    // (null: the font's own); empty when the font draws them all.
    std::vector<cairo_font_face_t*> Faces;
    // The font file face of each glyph of Faces (null: the font's own).
    std::vector<FT_FaceRec_*> FtFaces;
    // The character each glyph stands for; filled only for vector targets.
    std::vector<char32_t> Chars;
    // Each glyph's own unrounded advance in logical units; filled only for vector targets,
    // where the glyphs follow the advances while they stay close to the given positions.
    std::vector<double> OwnAdvances;
    // The sum of the given or rounded advances, which alignment, background and underline go by.
    // FollowOwnAdvances moves glyphs but leaves this value alone.
    double Width = 0;
    // Empties the run, keeping the lists' storage.
    void Clear() {
        Glyphs.clear();
        Faces.clear();
        FtFaces.clear();
        OwnAdvances.clear();
        Chars.clear();
        Width = 0;
    }
};

// The run text output builds its glyphs in, kept from call to call (text is drawn a line
// part at a time, and lists made afresh for each were a good part of drawing it).
TGlyphRun& ScratchRun() {
    // One run for each thread: the next call that builds text or measures it overwrites the
    // contents, so the reference must not be kept.
    thread_local TGlyphRun run;
    return run;
}

// How far, in points, a glyph on a vector target may stand from its laid-out position when
// it follows the previous glyph's own advance. Laid-out positions are whole pixels of the
// target's resolution and differ from the font's advances by a fraction of a pixel per glyph;
// written as they are, every glyph needs its own adjustment in the PDF text, which makes the
// page's content several times larger and slower to write. Following the advances lets a run
// of glyphs be written as one string. A glyph goes back to its laid-out position when it would
// stand further off than this (a tab, a justified blank, drift grown too large), so that every
// glyph stays within this distance of where the layout put it.
constexpr double GlyphDriftPt = 0.5;

// On vector targets: moves the glyphs of a run onto the font's own advances within
// `Tolerance` logical units of their laid-out positions. The first glyph keeps its place.
void FollowOwnAdvances(TGlyphRun& Run, double Tolerance) {
    // Runs built without own advances, as for images, are left as laid out.
    if (Run.OwnAdvances.size() != Run.Glyphs.size()) return;
    double natural = 0;
    for (size_t i = 0; i < Run.Glyphs.size(); ++i) {
        cairo_glyph_t& g = Run.Glyphs[i];
        // With positions 0, 7 and 14, advances of 6.7 and a tolerance of 0.5, the second glyph
        // moves to 6.7. The third would come to 13.4, which is 0.6 off, so it stays at 14 and the
        // count goes on from there.
        if (i > 0 && std::abs(natural - g.x) <= Tolerance) g.x = natural;
        natural = g.x + Run.OwnAdvances[i];
    }
}

// The font options of all text (unhinted outlines and metrics, grey edges), made once and
// only read afterwards (cairo_set_font_options copies them).
const cairo_font_options_t* TextFontOptions() {
    struct TOptions {
        cairo_font_options_t* Options = cairo_font_options_create();
        TOptions() {
            cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_GRAY);
        }
        ~TOptions() { cairo_font_options_destroy(Options); }
    };
    // A local static, so its creation is safe across threads under the language's rules, and the
    // destructor frees the options at exit.
    static const TOptions Text;
    return Text.Options;
}

// Text on a print context, in the user space of the context's current matrix: glyphs of
// faces that can be embedded as text of the document's fonts, along the fonts' own widths
// (the document's width array) within GlyphDriftPt of their laid-out places; glyphs of other
// faces (and of faces cairo makes bold or slanted) as filled outlines.
void ShowGlyphsPdf(TDeviceContext::TImpl& d, const TGdiFont& Font, const cairo_matrix_t& FontMatrix,
                   double X0, double Base, TGlyphRun& Run) {
    const TGdiFont::TImpl& f = *Font.Impl();
    cairo_t* cr = d.Cr;
    TPdfDocument& pdf = *d.Pdf;
    const size_t n = Run.Glyphs.size();
    // If cairo thickens or slants the face itself, the font file does not contain those shapes, so
    // the text must go out as outlines.
    const bool ownSynthesized = cairo_ft_font_face_get_synthesize(f.CairoFace) != 0;
    // Scratch lists kept from call to call (a document shows text a million times).
    thread_local std::vector<int32_t> fonts;
    thread_local std::vector<TPdfGlyph> glyphs;
    // -1 marks a glyph that is drawn as an outline; from 0 on it is a font of the document.
    fonts.assign(n, -1);
    FT_FaceRec_* ownFace = FaceOfEntry(f.Face);
    const int32_t ownFont = ownSynthesized ? -1 : pdf.FontOf(ownFace);
    for (size_t i = 0; i < n; ++i) {
        FT_FaceRec_* face = i < Run.FtFaces.size() && Run.FtFaces[i] ? Run.FtFaces[i] : nullptr;
        fonts[i] = face ? pdf.FontOf(face) : ownFont;
        // Replaces the advance with the width the document states for the glyph, in thousandths of
        // the font size. At width 500 and a size of 12 that is 6 units. The glyphs then line up
        // with what a PDF reader adds by itself.
        if (fonts[i] >= 0 && i < Run.OwnAdvances.size())
            Run.OwnAdvances[i] =
                pdf.GlyphWidth(fonts[i], uint32_t(Run.Glyphs[i].index)) / 1000.0 * FontMatrix.xx;
    }
    double ux = 1, uy = 0;
    // Length of one horizontal user unit in points, which turns the tolerance from points into
    // user units. At 0.1 point a unit, half a point is 5 units.
    cairo_user_to_device_distance(cr, &ux, &uy);
    const double ptPerUnit = std::hypot(ux, uy);
    // Must run before X0 is added only in so far as positions and advances share one scale; the
    // test above keeps a zero scale from dividing.
    if (ptPerUnit > 0) FollowOwnAdvances(Run, GlyphDriftPt / ptPerUnit);
    for (auto& g : Run.Glyphs) {
        g.x += X0;
        g.y = Base;
    }
    // Comes after the positions are final. When the clip hides the text nothing is written.
    if (!SyncClip(d)) return;
    SetSourceColor(cr, d.S.TextColor);
    const uint32_t rgb = SourceRgb(cr);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // Font size and current mapping multiplied into one matrix. The position is left out, as each
    // glyph brings its own.
    const double em[4] = {ctm.xx * FontMatrix.xx, ctm.yx * FontMatrix.xx, ctm.xy * FontMatrix.yy,
                          ctm.yy * FontMatrix.yy};
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        const auto faceOf = [&](size_t k) {
            return k < Run.Faces.size() && Run.Faces[k] ? Run.Faces[k] : f.CairoFace;
        };
        // Gathers neighbouring glyphs with the same document font and the same face, so that each
        // stretch goes out in one call.
        while (j < n && fonts[j] == fonts[i] && faceOf(j) == faceOf(i))
            ++j;
        if (fonts[i] >= 0) {
            glyphs.clear();
            for (size_t k = i; k < j; ++k) {
                const double ux = Run.Glyphs[k].x, uy = Run.Glyphs[k].y;
                // The document takes positions in device units, so the current matrix is applied
                // by hand.
                const double x = ctm.xx * ux + ctm.xy * uy + ctm.x0,
                             y = ctm.yx * ux + ctm.yy * uy + ctm.y0;
                glyphs.push_back(
                    {uint32_t(Run.Glyphs[k].index), x, y, k < Run.Chars.size() ? Run.Chars[k] : 0});
            }
            pdf.ShowGlyphs(fonts[i], em, glyphs, rgb);
        } else {
            // cairo_glyph_path uses the font set on the context, which may differ for each
            // stretch. It gives outlines in the user space the positions are in, and DcFill
            // consumes them.
            cairo_set_font_face(cr, faceOf(i));
            cairo_set_font_matrix(cr, &FontMatrix);
            cairo_set_font_options(cr, TextFontOptions());
            cairo_new_path(cr);
            cairo_glyph_path(cr, Run.Glyphs.data() + i, int(j - i));
            DcFill(d);
        }
        i = j;
    }
}

// Places the run by the text alignment, then draws in a fixed order: background, clip, glyphs,
// lines. It changes the glyph positions in Run, so a run can be drawn once only.
void DrawGlyphs(TDeviceContext::TImpl& d, const TGdiFont& Font, int32_t X, int32_t Y,
                uint32_t Options, const TRect* Rect, TGlyphRun& Run) {
    const TTextMetric& tm = Font.Metrics();
    const TGdiFont::TImpl& f = *Font.Impl();
    double x0 = X, base = Y;
    const uint32_t align = d.S.TextAlign;
    // The centre flag contains the bit of the right flag, so it must be compared as a whole and
    // tested first; the same holds for baseline and bottom.
    if ((align & TA_CENTER) == TA_CENTER) x0 -= Run.Width / 2;
    else if (align & TA_RIGHT) x0 -= Run.Width;
    if ((align & TA_BASELINE) == TA_BASELINE) base = Y;
    else if (align & TA_BOTTOM) base = Y - tm.tmDescent;
    else base = Y + tm.tmAscent;

    cairo_t* cr = d.Cr;
    cairo_save(cr);
    // The same mapping as DevX and DevY, set as a matrix: cairo applies the last step first, so a
    // point loses the window origin, is scaled and then gains the viewport origin. Text thereby
    // scales with the mapping.
    cairo_translate(cr, d.S.VpOrg.X, d.S.VpOrg.Y);
    cairo_scale(cr, ScaleX(d.S), ScaleY(d.S));
    cairo_translate(cr, -d.S.WinOrg.X, -d.S.WinOrg.Y);
    if (Options & ETO_OPAQUE && Rect) {
        SafeRectangle(cr, Rect->Left, Rect->Top, Rect->Width(), Rect->Height());
        SetSourceColor(cr, d.S.BkColor);
        // Painted before the clip below is set and before the glyphs, which must lie on top.
        DcFill(d);
    }
    if (Options & ETO_CLIPPED && Rect) {
        SafeRectangle(cr, Rect->Left, Rect->Top, Rect->Width(), Rect->Height());
        // Holds until the cairo_restore at the end, so it covers glyphs and underline but does not
        // outlast the call.
        DcClip(d);
    }
    // Fills the band behind the run, from ascent to descent. It is skipped when the caller asked
    // for an opaque rectangle.
    if (d.S.BkMode == OPAQUE && !(Options & ETO_OPAQUE)) {
        SafeRectangle(cr, x0, base - tm.tmAscent, Run.Width, tm.tmHeight);
        SetSourceColor(cr, d.S.BkColor);
        DcFill(d);
    }
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, f.Em * f.XScale, f.Em);
    if (f.CairoFace && !Run.Glyphs.empty() && d.Pdf) {
        ShowGlyphsPdf(d, Font, m, x0, base, Run);
    } else if (f.CairoFace && !Run.Glyphs.empty()) {
        for (auto& g : Run.Glyphs) {
            g.x += x0;
            g.y = base;
        }
        cairo_set_font_face(cr, f.CairoFace);
        cairo_set_font_matrix(cr, &m);
        cairo_set_font_options(cr, TextFontOptions());
        SetSourceColor(cr, d.S.TextColor);
        // No list of faces means that the font draws the whole run, which then goes out in one
        // call.
        if (Run.Faces.empty()) {
            cairo_show_glyphs(cr, Run.Glyphs.data(), int(Run.Glyphs.size()));
        } else {
            // Stretches of one face at a time, at the same em size and matrix.
            for (size_t i = 0; i < Run.Glyphs.size();) {
                size_t j = i + 1;
                while (j < Run.Glyphs.size() && Run.Faces[j] == Run.Faces[i])
                    ++j;
                cairo_set_font_face(cr, Run.Faces[i] ? Run.Faces[i] : f.CairoFace);
                cairo_set_font_matrix(cr, &m);
                cairo_show_glyphs(cr, Run.Glyphs.data() + i, int(j - i));
                i = j;
            }
        }
    }
    // Underline and strike-out run under the whole run, blanks included; on images in whole
    // pixel rows (at least one) so that thin strokes stay sharp.
    auto stroke = [&](double top, double size) {
        // Turns the stroke into two device corners, because rounding to whole rows only makes
        // sense there. The mapping may swap them, which the minimum and maximum below put right.
        double xa = x0, ya = base + top, xb = x0 + Run.Width, yb = base + top + size;
        cairo_user_to_device(cr, &xa, &ya);
        cairo_user_to_device(cr, &xb, &yb);
        double r0 = std::min(ya, yb), r1 = std::max(ya, yb);
        if (d.Image) {
            r0 = std::round(r0);
            // A stroke from 20.4 to 20.9 becomes rows 20 to 21, one full row. Without the minimum,
            // one from 20.1 to 20.4 would round to nothing.
            r1 = std::max(r0 + 1, std::round(r1));
        }
        cairo_save(cr);
        // The corners are device units now, so the text mapping must not apply again.
        cairo_identity_matrix(cr);
        SafeRectangle(cr, std::min(xa, xb), r0, std::abs(xb - xa), r1 - r0);
        SetSourceColor(cr, d.S.TextColor);
        DcFill(d);
        cairo_restore(cr);
    };
    if (Run.Width > 0) {
        if (Font.Request().Underline) stroke(f.UnderlineY, f.UnderlineSize);
        if (Font.Request().StrikeOut) stroke(f.StrikeoutY, f.StrikeoutSize);
    }
    cairo_restore(cr);
}

// The character a printed document gives for a character of the text: a symbol face's code
// (F020-F0FF or 20-FF) the character its glyph stands for.
char32_t PrintedChar(const TGdiFont::TImpl& f, char32_t Ch) {
    // Both ranges lead to the same entry through the low byte: F041 and 41 both read entry 41 hex.
    if (f.Symbol && Ch >= 0x20 && (Ch < 0x100 || (Ch >= 0xF020 && Ch <= 0xF0FF)))
        return f.ByteChars[Ch & 0xFF];
    return f.Shown(Ch);
}

// `OwnAdvances` asks for each glyph's unrounded advance as well (for vector targets).
void WideRun(TGlyphRun& Out, const TGdiFont& Font, std::u16string_view Text,
             std::span<const int32_t> Dx,
                  bool OwnAdvances = false) {
    // Dx is either empty or holds one advance for each UTF-16 unit. Positions add up from these
    // whole advances, not from the fractional ones kept for vector targets.
    TGlyphRun& run = Out;
    run.Clear();
    run.Glyphs.reserve(Text.size());
    if (OwnAdvances) run.OwnAdvances.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        char32_t ch = Text[i];
        int32_t adv = i < Dx.size() ? Dx[i] : 0;
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
            Text[i + 1] < 0xE000) {
            // Joins a surrogate pair to one character: D83D and DE00 give 10000 + F400 + 200 =
            // 1F600 in hexadecimal. A half without its partner goes on as it stands.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
            // The pair yields one glyph, so the advances given for its two units are added
            // together.
            if (i < Dx.size()) adv += Dx[i];
        }
        if (Dx.empty()) adv = Font.WideCharWidth(ch);
        // Glyph 0 means that the font lacks the character; only then is another face looked for
        // below.
        uint32_t glyph = Font.GlyphOfChar(ch);
        if (OwnAdvances) run.Chars.push_back(PrintedChar(*Font.Impl(), ch));
        if (TGdiFont::TImpl::TFallbackGlyph fb; !glyph && Font.Impl()->Fallback(ch, fb)) {
            glyph = fb.Glyph;
            // The list starts at the first substitute and is filled with null for the glyphs
            // before it. The present glyph must not be in Glyphs yet, or the lists would be one
            // entry apart.
            run.Faces.resize(run.Glyphs.size(), nullptr);
            run.Faces.push_back(fb.Face);
            run.FtFaces.resize(run.Glyphs.size(), nullptr);
            run.FtFaces.push_back(fb.FtFace);
            if (OwnAdvances) run.OwnAdvances.push_back(fb.Advance);
        } else {
            // Once the lists are in use, glyphs of the font itself add a null entry to keep them
            // in step.
            if (!run.Faces.empty()) run.Faces.push_back(nullptr);
            if (!run.FtFaces.empty()) run.FtFaces.push_back(nullptr);
            if (OwnAdvances) run.OwnAdvances.push_back(Font.Impl()->Advance(glyph));
        }
        run.Glyphs.push_back({glyph, run.Width, 0});
        run.Width += adv;
    }
}

void ByteRun(TGlyphRun& Out, const TGdiFont& Font, std::string_view Text,
             std::span<const int32_t> Dx,
                  bool OwnAdvances = false) {
    TGlyphRun& run = Out;
    run.Clear();
    run.Glyphs.reserve(Text.size());
    if (OwnAdvances) run.OwnAdvances.reserve(Text.size());
    // The font's own widths only for the characters without a given advance (a painted line
    // gives them all).
    int32_t widths[256];
    // Filled only when the loop will need it; with a full Dx the array stays unset and is not
    // read.
    if (Dx.size() < Text.size()) Font.GetCharWidths(0, 255, widths);
    for (size_t i = 0; i < Text.size(); ++i) {
        const uint8_t b = uint8_t(Text[i]);
        uint32_t glyph = Font.GlyphOfByte(b);
        if (OwnAdvances) {
            run.OwnAdvances.push_back(Font.Impl()->ByteAdvances[b]);
            run.Chars.push_back(Font.Impl()->ByteChars[b]);
        }
        // A character the face lacks, in the face that stands in for it.
        if (const auto& fb = Font.Impl()->ByteFallbacks[b]; !glyph && fb.Face) {
            glyph = fb.Glyph;
            // Pads the list up to this glyph with null, meaning the font's own face; it works only
            // while the glyph itself has not been added.
            run.Faces.resize(run.Glyphs.size(), nullptr);
            run.Faces.push_back(fb.Face);
            run.FtFaces.resize(run.Glyphs.size(), nullptr);
            run.FtFaces.push_back(fb.FtFace);
        } else if (!run.Faces.empty()) {
            run.Faces.push_back(nullptr);
            run.FtFaces.push_back(nullptr);
        }
        run.Glyphs.push_back({glyph, run.Width, 0});
        // Unlike in WideRun, a Dx that is too short falls back to the font's width for each
        // remaining character.
        run.Width += i < Dx.size() ? Dx[i] : widths[b];
    }
}

}  // namespace

void TDeviceContext::TextOut(int32_t X, int32_t Y, std::u16string_view Text,
                             std::span<const int32_t> Dx) {
    ExtTextOut(X, Y, 0, nullptr, Text, Dx);
}

void TDeviceContext::TextOutA(int32_t X, int32_t Y, std::string_view Text,
                              std::span<const int32_t> Dx) {
    const TGdiFont& font = FImpl->S.Font ? *FImpl->S.Font : DefaultFont();
    TGlyphRun& run = ScratchRun();
    // Own advances and characters are asked for only when the target is not an image, since only
    // the document output uses them.
    ByteRun(run, font, Text, Dx, !FImpl->Image);
    DrawGlyphs(*FImpl, font, X, Y, 0, nullptr, run);
}

void TDeviceContext::ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                                std::u16string_view Text, std::span<const int32_t> Dx) {
    const TGdiFont& font = FImpl->S.Font ? *FImpl->S.Font : DefaultFont();
    TGlyphRun& run = ScratchRun();
    WideRun(run, font, Text, Dx, !FImpl->Image);
    // DrawGlyphs gets the very font the run was built with; glyph numbers are meaningless in
    // another one.
    DrawGlyphs(*FImpl, font, X, Y, Options, Rect, run);
}

TSize TDeviceContext::GetTextExtent(std::u16string_view Text) const {
    const TGdiFont& font = FImpl->S.Font ? *FImpl->S.Font : DefaultFont();
    TGlyphRun& run = ScratchRun();
    // Measures by building the same run that output would build, so extent and drawn width agree.
    // It uses the shared run, so a run still in use must not be held across this call.
    WideRun(run, font, Text, {});
    // Width is in logical units, and the height comes from the font alone, so empty text still has
    // a height.
    return TSize{int32_t(run.Width), font.Metrics().tmHeight};
}

TSize TDeviceContext::GetTextExtentA(std::string_view Text) const {
    const TGdiFont& font = FImpl->S.Font ? *FImpl->S.Font : DefaultFont();
    TGlyphRun& run = ScratchRun();
    ByteRun(run, font, Text, {});
    return TSize{int32_t(run.Width), font.Metrics().tmHeight};
}

}  // namespace mv::platform
