/*
 * Implements fonts, canvas drawing and image lists on top of a device context. Canvas calls hand
 * the current pen, brush or font to the bound context just before drawing, so a change to them
 * takes effect at the next call. Code that touches pixels directly calls Flush on the context
 * first, works on rows through Pixels and Stride, and calls MarkDirty after writing. With no
 * context bound, drawing does nothing, but text can still be measured. Pictures are held as ARGB32
 * vectors and go through QImage for decoding, scaling and icons.
 */
#include "platform/ui/Graphics.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/UiPrivate.h"

namespace mv::platform {

// ---- TFont ----

namespace {

// Stores a new value in a field; true when the field changed.
template <class T> bool Replace(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

} // namespace

TFont::TFont() = default;

// Runs after the field is stored, so a handler reading the font sees the new value. Setting an
// equal value never gets here.
void TFont::Changed() {
    if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& Value) {
    if (Replace(FName, Value)) Changed();
}

void TFont::SetHeight(int Value) {
    if (Replace(FHeight, Value)) Changed();
}

int TFont::Size() const {
    // The default height of -11 at 96 pixels per inch is 8.25 points and reads as 8. A positive
    // cell height gives a negative size.
    return static_cast<int>(std::lround(-double(FHeight) * 72.0 / FPixelsPerInch));
}

void TFont::SetSize(int Points) {
    // The minus sign selects character height: 8 points at 96 pixels per inch is 10.67, stored as
    // -11. Changing PixelsPerInch later does not recompute the height.
    SetHeight(-static_cast<int>(std::lround(double(Points) * FPixelsPerInch / 72.0)));
}

void TFont::SetStyle(TFontStyles Value) {
    if (Replace(FStyle, Value)) Changed();
}

void TFont::SetColor(TColor Value) {
    if (Replace(FColor, Value)) Changed();
}

void TFont::SetCharset(int Value) {
    if (Replace(FCharset, Value)) Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Replace(FPitch, Value)) Changed();
}

void TFont::Assign(const TFont& Source) {
    // The fields are copied directly rather than through the setters, so a whole assignment raises
    // one notification, and an equal source raises none. OnChange itself stays with the target.
    if (&Source == this || SameAs(Source)) return;
    FName = Source.FName;
    FHeight = Source.FHeight;
    FStyle = Source.FStyle;
    FColor = Source.FColor;
    FCharset = Source.FCharset;
    FPitch = Source.FPitch;
    FPixelsPerInch = Source.FPixelsPerInch;
    Changed();
}

bool TFont::SameAs(const TFont& o) const {
    return FName == o.FName && FHeight == o.FHeight && FStyle == o.FStyle && FColor == o.FColor &&
           FCharset == o.FCharset && FPitch == o.FPitch && FPixelsPerInch == o.FPixelsPerInch;
}

// Colour, pitch and PixelsPerInch are not part of the request, so changing only those does not
// make the canvas rebuild its cached font.
TLogFont TFont::LogFont() const {
    TLogFont lf;
    lf.Height = FHeight;
    lf.Weight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.Italic = FStyle.Contains(fsItalic);
    lf.Underline = FStyle.Contains(fsUnderline);
    lf.StrikeOut = FStyle.Contains(fsStrikeOut);
    lf.Charset = FCharset;
    lf.FaceName = FName;
    return lf;
}

// ---- TCanvas ----

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

namespace {

// Reorders a colour into the 0xAARRGGBB layout of the surface with full alpha: clMaroon becomes
// 0xFF800000. ColorToRGB comes first because a TColor may hold a system-colour index instead of
// channels.
uint32_t OpaquePixel(TColor c) {
    c = ColorToRGB(c);
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

bool SameRequest(const TLogFont& a, const TLogFont& b) {
    return a.Height == b.Height && a.Width == b.Width && a.Weight == b.Weight &&
           a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut &&
           a.Charset == b.Charset && a.FaceName == b.FaceName;
}

// Makes the canvas pen the device's pen for lines and outlines.
void SelectPen(TDeviceContext& dc, const TPen& pen) {
    dc.SetPen(ColorToRGB(pen.Color), pen.Width,
              pen.Style == psClear  ? PS_NULL
              : pen.Style == psDash ? PS_DASH
              : pen.Style == psDot  ? PS_DOT
                                    : PS_SOLID);
}

} // namespace

void TCanvas::FillRect(const TRect& R) {
    if (!FHandle || FBrush.Style == bsClear || FBrush.Color == clNone) return;
    FHandle->FillRect(R, ColorToRGB(FBrush.Color));
}

void TCanvas::FrameRect(const TRect& R) {
    // The brush style is not consulted, so a clear brush still draws its frame.
    if (!FHandle || FBrush.Color == clNone) return;
    FHandle->FrameRect(R, ColorToRGB(FBrush.Color));
}

void TCanvas::Rectangle(const TRect& R) {
    if (!FHandle) return;
    SelectPen(*FHandle, FPen);
    FHandle->SetBrush(ColorToRGB(FBrush.Color), FBrush.Style == bsClear ? BS_NULL : BS_SOLID);
    FHandle->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
}

void TCanvas::MoveTo(int X, int Y) {
    if (FHandle) FHandle->MoveTo(X, Y);
}

void TCanvas::LineTo(int X, int Y) {
    if (!FHandle) return;
    // Pen() hands out a plain reference and reports no changes, so the pen is selected again for
    // each line.
    SelectPen(*FHandle, FPen);
    FHandle->LineTo(X, Y);
}

const TGdiFont& TCanvas::GdiFont() {
    TLogFont want = FFont.LogFont();
    // The cache is checked by comparing requests, which leaves the font's OnChange free for
    // others. A rebuild destroys the previous object, so don't keep the returned reference across
    // a font change.
    if (!FGdiFont || !SameRequest(want, FGdiFontRequest)) {
        FGdiFont = std::make_unique<TGdiFont>(want);
        FGdiFontRequest = want;
    }
    return *FGdiFont;
}

// Needs a bound context; callers check that first. Alignment and background mode are set each time
// because other users of the context may have left different values.
void TCanvas::PrepareText() {
    FHandle->SelectFont(&GdiFont());
    FHandle->SetTextColor(ColorToRGB(FFont.Color()));
    FHandle->SetTextAlign(TA_LEFT | TA_TOP);
    if (FBrush.Style == bsClear || FBrush.Color == clNone) {
        FHandle->SetBkMode(TRANSPARENT);
    } else {
        FHandle->SetBkMode(OPAQUE);
        FHandle->SetBkColor(ColorToRGB(FBrush.Color));
    }
}

void TCanvas::TextOut(int X, int Y, const WideString& Text) {
    if (!FHandle) return;
    PrepareText();
    FHandle->TextOut(X, Y, Text);
}

void TCanvas::TextOutTurned(int X, int Y, const WideString& Text) {
    if (!FHandle) return;
    if (!FHandle->IsImage()) {
        TextOut(X, Y, Text);
        return;
    }
    const TSize Ext = TextExtent(Text);
    if (Ext.cx <= 0 || Ext.cy <= 0) return;
    // The text is drawn upright in black on white on a scratch surface; its darkness is the
    // ink's coverage, laid on the canvas turned, in the font colour.
    TDeviceContext Scratch(Ext.cx, Ext.cy);
    Scratch.SelectFont(&GdiFont());
    Scratch.SetTextColor(clBlack);
    Scratch.SetBkMode(TRANSPARENT);
    Scratch.SetTextAlign(TA_LEFT | TA_TOP);
    Scratch.TextOut(0, 0, Text);
    Scratch.Flush();
    const bool Opaque = FBrush.Style != bsClear && FBrush.Color != clNone;
    const uint32_t Back = OpaquePixel(FBrush.Color);
    const uint32_t Ink = OpaquePixel(FFont.Color());
    // The loop below writes pixels directly, bypassing the context's mapping and clipping, so both
    // the clip box and the origin are converted to device pixels here.
    const TRect Clip = FHandle->LPtoDP(FHandle->GetClipBox());
    const TPoint Origin = FHandle->LPtoDP(TPoint{X, Y});
    const int W = FHandle->Width(), H = FHandle->Height();
    FHandle->Flush();
    // Blends each channel separately; adding 127 rounds to nearest. Under 200, over 100 and A 64
    // give 44727 / 255 = 175, where plain truncation would give 174.
    auto Mix = [](uint32_t Under, uint32_t Over, uint32_t A) {
        uint32_t Out = 0xFF000000u;
        for (int Shift = 0; Shift <= 16; Shift += 8) {
            const uint32_t U = (Under >> Shift) & 0xFF, O = (Over >> Shift) & 0xFF;
            Out |= ((U * (255 - A) + O * A + 127) / 255) << Shift;
        }
        return Out;
    };
    for (int ty = 0; ty < Ext.cy; ++ty) {
        const auto* Src =
            reinterpret_cast<const uint32_t*>(Scratch.Pixels() + size_t(ty) * Scratch.Stride());
        // For a text 30 wide and 10 high, source (0, 0) lands 29 rows below the origin and source
        // (29, 0) on the origin itself.
        for (int tx = 0; tx < Ext.cx; ++tx) {
            // Turned counter-clockwise: the text's left edge lies along the cell's bottom.
            const int DX = Origin.X + ty, DY = Origin.Y + (Ext.cx - 1 - tx);
            // The surface bounds keep the row access inside the buffer; the clip test keeps the
            // text within the area being painted.
            if (DX < 0 || DY < 0 || DX >= W || DY >= H || DX < Clip.Left || DX >= Clip.Right ||
                DY < Clip.Top || DY >= Clip.Bottom)
                continue;
            auto& Dst =
                reinterpret_cast<uint32_t*>(FHandle->Pixels() + size_t(DY) * FHandle->Stride())[DX];
            // One channel is enough because the scratch text is black on white: white gives cover
            // 0, black 255.
            const uint32_t Cover = 255 - (Src[tx] & 0xFF);
            Dst = Mix(Opaque ? Back : Dst, Ink, Cover);
        }
    }
    FHandle->MarkDirty();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const WideString& Text) {
    if (!FHandle) return;
    PrepareText();
    uint32_t opts = ETO_CLIPPED;
    if (FBrush.Style != bsClear && FBrush.Color != clNone) opts |= ETO_OPAQUE;
    FHandle->ExtTextOut(X, Y, opts, &R, Text);
}

TSize TCanvas::TextExtent(const WideString& Text) {
    // Allows layout before painting: widths are summed per UTF-16 unit, and empty text still has
    // the height of a line.
    if (!FHandle) {
        const TTextMetric& m = GdiFont().Metrics();
        int w = 0;
        for (char16_t c : Text)
            w += GdiFont().WideCharWidth(c);
        return TSize{w, m.tmHeight};
    }
    // Without this the context would measure with whatever font was last selected.
    FHandle->SelectFont(&GdiFont());
    return FHandle->GetTextExtent(Text);
}

TColor TCanvas::Pixel(int X, int Y) const {
    if (!FHandle || X < 0 || Y < 0 || X >= FHandle->Width() || Y >= FHandle->Height())
        return clNone;
    FHandle->Flush();
    const auto* row =
        reinterpret_cast<const uint32_t*>(FHandle->Pixels() + size_t(Y) * FHandle->Stride());
    uint32_t p = row[X];
    return RGBColor(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
    if (!FHandle || X < 0 || Y < 0 || X >= FHandle->Width() || Y >= FHandle->Height()) return;
    FHandle->Flush();
    auto* row = reinterpret_cast<uint32_t*>(FHandle->Pixels() + size_t(Y) * FHandle->Stride());
    row[X] = OpaquePixel(Color);
    FHandle->MarkDirty();
}

// ---- pictures and toolkit images ----

TBitmapPixels FromQImage(const QImage& src) {
    // Fixing the format first gives four bytes per pixel and straight alpha whatever the source
    // held.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    TBitmapPixels r;
    r.Width = img.width();
    r.Height = img.height();
    // Rows are appended as they stand (no zero-filled buffer first: window pictures are large).
    r.Pixels.reserve(size_t(r.Width) * r.Height);
    for (int y = 0; y < r.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        r.Pixels.insert(r.Pixels.end(), row, row + r.Width);
    }
    return r;
}

// The result only views p's pixels, so p must outlive it and stay unmodified; ImageIcon takes a
// copy for this reason.
QImage ToQImage(const TBitmapPixels& p) {
    return QImage(reinterpret_cast<const uchar*>(p.Pixels.data()), p.Width, p.Height, p.Width * 4,
                  QImage::Format_ARGB32);
}

QIcon ImageIcon(const TImageList* Images, int Index) {
    if (!Images || Index < 0 || Index >= Images->Count()) return QIcon();
    return QIcon(QPixmap::fromImage(ToQImage(Images->Image(Index)).copy()));
}

// ---- TImageList ----

TImageList::TImageList(TComponent* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner), FWidth(std::max(1, AWidth)), FHeight(std::max(1, AHeight)) {}

namespace {

// Proportions are not kept: a 32 by 16 picture is squeezed into a 16 by 16 list.
TBitmapPixels Scaled(const TBitmapPixels& src, int w, int h) {
    if (src.Width == w && src.Height == h) return src;
    return FromQImage(ToQImage(src).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

bool DecodePicturePixels(std::span<const uint8_t> Data, TBitmapPixels& Out) {
    Out = {};
    // The upper limit protects the cast of the length to int below.
    if (Data.empty() || Data.size() > size_t(INT32_MAX)) return false;
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(Data.data()), int(Data.size())) ||
        img.isNull())
        return false;
    Out = FromQImage(img);
    return !Out.Empty();
}

int TImageList::Add(const TBitmapPixels& Image) {
    // ToQImage relies on Width and Height alone, so a pixel vector shorter than they promise must
    // be refused here.
    if (Image.Empty() || Image.Pixels.size() < size_t(Image.Width) * Image.Height) return -1;
    FImages.push_back(Scaled(Image, FWidth, FHeight));
    return Count() - 1;
}

int TImageList::AddStrip(const TBitmapPixels& Strip) {
    if (Strip.Empty() || Strip.Pixels.size() < size_t(Strip.Width) * Strip.Height) return -1;
    int first = Count();
    // Only whole cells are taken: a strip 50 wide with 16-pixel images yields three, and the last
    // two columns are dropped.
    for (int x = 0; x + FWidth <= Strip.Width; x += FWidth) {
        TBitmapPixels one;
        one.Width = FWidth;
        // A taller strip loses its lower rows; a shorter one is stretched to the list's height by
        // Add.
        one.Height = std::min(FHeight, Strip.Height);
        one.Pixels.resize(size_t(one.Width) * one.Height);
        for (int y = 0; y < one.Height; ++y)
            std::memcpy(&one.Pixels[size_t(y) * one.Width],
                        &Strip.Pixels[size_t(y) * Strip.Width + x], size_t(one.Width) * 4);
        Add(one);
    }
    return Count() > first ? first : -1;
}

void TImageList::Delete(int Index) {
    // Later images move down by one, so indexes held elsewhere shift. An index out of range is
    // ignored.
    if (Index >= 0 && Index < Count()) FImages.erase(FImages.begin() + Index);
}

void TImageList::Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled) const {
    TDeviceContext* dc = Canvas.Handle();
    if (!dc || Index < 0 || Index >= Count()) return;
    const TBitmapPixels& img = FImages[Index];
    dc->Flush();
    uint8_t* base = dc->Pixels();
    for (int y = 0; y < img.Height; ++y) {
        int ty = Y + y;
        if (ty < 0 || ty >= dc->Height()) continue;
        auto* row = reinterpret_cast<uint32_t*>(base + size_t(ty) * dc->Stride());
        for (int x = 0; x < img.Width; ++x) {
            int tx = X + x;
            if (tx < 0 || tx >= dc->Width()) continue;
            uint32_t s = img.Pixels[size_t(y) * img.Width + x];
            uint32_t a = s >> 24;
            if (a == 0) continue;
            uint32_t r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, b = s & 0xFF;
            if (!Enabled) {
                // The weights add up to 100, so the grey stays within 0 to 255. It is then moved
                // halfway to white and its alpha halved: opaque red becomes grey 165 with alpha
                // 127.
                uint32_t l = (r * 30 + g * 59 + b * 11) / 100;
                r = g = b = (l + 255) / 2;
                a /= 2;
            }
            uint32_t d = row[tx];
            // The lambda copies a, so it has to be created after the disabled step has halved it.
            auto mix = [a](uint32_t sc, uint32_t dcv) { return (sc * a + dcv * (255 - a)) / 255; };
            row[tx] = 0xFF000000u | (mix(r, (d >> 16) & 0xFF) << 16) |
                      (mix(g, (d >> 8) & 0xFF) << 8) | mix(b, d & 0xFF);
        }
    }
    dc->MarkDirty();
}

} // namespace mv::platform
