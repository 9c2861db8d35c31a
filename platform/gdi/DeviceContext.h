// A device context: the drawing target every painting routine writes to. Screens, off-screen
// bitmaps and tests draw into an image (ARGB32, premultiplied, native byte order); printing
// draws into a PDF document. Coordinates are logical units mapped to device pixels (or
// points) by the window/viewport mapping. Lines, fills and bit-block transfers are aliased
// like the screen drawing the program was written for; text is anti-aliased and placed at
// explicit advances. The drawing engine stays behind a private implementation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"
#include "platform/gdi/Region.h"

namespace mv::platform {

class TGdiBitmap;
class TGdiFont;
class TDib;

// Pen styles.
enum TPenStyle : int32_t { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5 };
// Brush styles.
enum TBrushStyle : int32_t { BS_SOLID = 0, BS_NULL = 1 };
// Background modes.
constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;
// Mix modes of pens and brushes (ROP2).
constexpr int32_t R2_BLACK = 1;
constexpr int32_t R2_NOT = 6;
constexpr int32_t R2_XORPEN = 7;
constexpr int32_t R2_NOTXORPEN = 10;
constexpr int32_t R2_NOP = 11;
constexpr int32_t R2_COPYPEN = 13;
constexpr int32_t R2_WHITE = 16;
// Raster operations of bit-block transfers (ternary: pattern, source, destination).
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGECOPY = 0x00C000CA;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t PATPAINT = 0x00FB0A09;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;
// Text alignment.
constexpr uint32_t TA_LEFT = 0;
constexpr uint32_t TA_RIGHT = 2;
constexpr uint32_t TA_CENTER = 6;
constexpr uint32_t TA_TOP = 0;
constexpr uint32_t TA_BOTTOM = 8;
constexpr uint32_t TA_BASELINE = 24;
// ExtTextOut options.
constexpr uint32_t ETO_OPAQUE = 2;
constexpr uint32_t ETO_CLIPPED = 4;

class TDeviceContext {
public:
    // An image device context of Width x Height pixels, cleared to opaque white.
    TDeviceContext(int32_t Width, int32_t Height);
    // A device context drawing into a bitmap (shares its pixels).
    explicit TDeviceContext(TGdiBitmap& Bitmap);
    // A print device context writing a PDF document; pages are WidthPt x HeightPt points and
    // one logical unit is one point until the mapping says otherwise. Throws when the file
    // cannot be created.
    static std::unique_ptr<TDeviceContext> CreatePdf(const std::filesystem::path& FileName,
                                                     double WidthPt, double HeightPt);
    ~TDeviceContext();
    TDeviceContext(const TDeviceContext&) = delete;
    TDeviceContext& operator=(const TDeviceContext&) = delete;

    // Pixels of an image device context. Rows are Stride() bytes apart; each pixel is a
    // 32-bit ARGB value with premultiplied alpha in native byte order (0xAARRGGBB).
    // Call Flush() before reading pixels drawn through the context and MarkDirty() after
    // writing pixels directly. A print context has no pixels (null, 0).
    int32_t Width() const;
    int32_t Height() const;
    int32_t Stride() const;
    uint8_t* Pixels();
    const uint8_t* Pixels() const;
    void Flush();
    void MarkDirty();
    // True when the context draws into an image (rather than a print document).
    bool IsImage() const;
    // Makes an image context draw into Bitmap from now on (as selecting another bitmap into
    // a memory context); the drawing state, clipping included, is kept. The context shares
    // the bitmap's pixels and keeps them alive.
    void SelectBitmap(TGdiBitmap& Bitmap);
    // Print contexts: ends the current page and starts the next; EndDocument finishes the file
    // (false when it could not be written). SetPageSize sets the size of the page being
    // started (before anything is drawn on it).
    void NewPage();
    bool EndDocument();
    void SetPageSize(double WidthPt, double HeightPt);
    // Writes the image as PNG (for debugging and tests); false on failure or for print contexts.
    bool SaveToPng(const std::filesystem::path& FileName);

    // ---- State ----
    // Saves the whole drawing state (objects, colours, mapping, clipping); RestoreDC(-1)
    // restores the last one, RestoreDC(n) the state saved as number n. SaveDC returns n.
    int SaveDC();
    bool RestoreDC(int Saved);

    void SetPen(TColor Color, int32_t Width = 1, TPenStyle Style = PS_SOLID);
    void SetBrush(TColor Color, TBrushStyle Style = BS_SOLID);
    TColor PenColor() const;
    TColor BrushColor() const;
    TColor SetTextColor(TColor Color);  // return the previous value
    TColor SetBkColor(TColor Color);
    int32_t SetBkMode(int32_t Mode);
    int32_t SetROP2(int32_t Mode);
    uint32_t SetTextAlign(uint32_t Align);
    TColor TextColor() const;
    TColor BkColor() const;
    int32_t BkMode() const;
    int32_t ROP2() const;
    uint32_t TextAlign() const;
    // The font used by text output and measuring; the caller keeps it alive while selected.
    const TGdiFont* SelectFont(const TGdiFont* Font);
    const TGdiFont* Font() const;

    // ---- Mapping: device = (logical - WindowOrg) * ViewportExt / WindowExt + ViewportOrg ----
    void SetWindowOrg(int32_t X, int32_t Y);
    void SetViewportOrg(int32_t X, int32_t Y);
    void SetWindowExt(int32_t Cx, int32_t Cy);
    void SetViewportExt(int32_t Cx, int32_t Cy);
    TPoint WindowOrg() const;
    TPoint ViewportOrg() const;
    TPoint LPtoDP(TPoint P) const;
    TPoint DPtoLP(TPoint P) const;
    TRect LPtoDP(const TRect& R) const;

    // ---- Clipping (in device pixels for regions, logical units for rectangles) ----
    // Null removes the clipping region.
    void SelectClipRgn(const TRegion* Region);
    bool GetClipRgn(TRegion& Region) const;  // false when there is none
    void IntersectClipRect(const TRect& R);
    void ExcludeClipRect(const TRect& R);
    // The clip box in logical units (the whole surface without clipping).
    TRect GetClipBox() const;

    // ---- Lines and shapes ----
    void MoveTo(int32_t X, int32_t Y);
    void LineTo(int32_t X, int32_t Y);  // the last point is not drawn
    TPoint CurrentPosition() const;
    void Polyline(std::span<const TPoint> Points);
    void Polygon(std::span<const TPoint> Points);  // filled with the brush, outlined by the pen
    void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void FillRect(const TRect& R, TColor Color);
    void FillRect(const TRect& R);  // with the current brush
    void FrameRect(const TRect& R, TColor Color);
    void FillRgn(const TRegion& Region, TColor Color);  // region in device pixels
    void InvertRect(const TRect& R);
    void InvertRgn(const TRegion& Region);
    TColor SetPixel(int32_t X, int32_t Y, TColor Color);
    TColor GetPixel(int32_t X, int32_t Y);  // clNone outside or for print contexts

    // ---- Bit-block transfers ----
    // Rop is a ternary raster operation; the pattern is the current brush colour.
    void PatBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop);
    void BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, TDeviceContext& Src, int32_t SX,
                int32_t SY, uint32_t Rop = SRCCOPY);
    void BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TGdiBitmap& Src, int32_t SX,
                int32_t SY, uint32_t Rop = SRCCOPY);
    void StretchBlt(const TRect& Dest, TDeviceContext& Src, const TRect& SrcRect,
                    uint32_t Rop = SRCCOPY);
    // Device-independent bits to the context, scaled from SrcRect (pixels of the picture,
    // top-down) to Dest.
    void StretchDIBits(const TRect& Dest, const TDib& Dib, const TRect& SrcRect,
                       uint32_t Rop = SRCCOPY);
    // The pixels of a device rectangle as device-independent bits (24 or 32 bits).
    TDib GetDIBits(const TRect& DeviceRect, int BitCount = 24);

    // ---- Text ----
    // Text at (X, Y) with the selected font, aligned by TextAlign. Dx, when given, holds one
    // advance per character (UTF-16 unit; a surrogate pair's second unit advances 0) in
    // logical units; otherwise the font's widths are used. With an opaque background mode
    // the text cell is filled with the background colour first.
    void TextOut(int32_t X, int32_t Y, std::u16string_view Text,
                 std::span<const int32_t> Dx = {});
    // Byte codes of the font's code page (or its symbol encoding).
    void TextOutA(int32_t X, int32_t Y, std::string_view Text, std::span<const int32_t> Dx = {});
    // ETO_OPAQUE fills Rect with the background colour; ETO_CLIPPED clips the text to Rect.
    void ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                    std::u16string_view Text, std::span<const int32_t> Dx = {});
    TSize GetTextExtent(std::u16string_view Text) const;
    TSize GetTextExtentA(std::string_view Text) const;

    struct TImpl;
    TImpl* Impl() const { return FImpl.get(); }

private:
    TDeviceContext();
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace mv::platform
