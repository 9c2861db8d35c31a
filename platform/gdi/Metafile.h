// Metafiles: recorded drawings in the enhanced (EMF) and old Windows (WMF) record formats.
// TEnhMetaFile holds the bits of an enhanced metafile; the player draws EMF and WMF records
// onto a device context; TMetafileRecorder is a drawing surface that records what is drawn on
// it as an enhanced metafile; and the conversions go between the two formats and to and from
// bitmaps. Every reader checks sizes, counts and offsets against the record and the file: a
// damaged metafile draws what came before the damage and stops.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"

namespace mv::platform {

class TDib;
class TGdiBitmap;

// Mapping modes.
constexpr int32_t MM_TEXT = 1;
constexpr int32_t MM_LOMETRIC = 2;
constexpr int32_t MM_HIMETRIC = 3;
constexpr int32_t MM_LOENGLISH = 4;
constexpr int32_t MM_HIENGLISH = 5;
constexpr int32_t MM_TWIPS = 6;
constexpr int32_t MM_ISOTROPIC = 7;
constexpr int32_t MM_ANISOTROPIC = 8;

// The reference device metafiles are recorded for and measured against: a screen of 96
// pixels an inch. Its size in pixels and millimetres goes into every recorded header.
constexpr TSize ReferenceDevicePixels{1920, 1440};
constexpr TSize ReferenceDeviceMillimeters{508, 381};

// The header of an enhanced metafile. Bounds are in reference-device pixels, Frame in
// hundredths of a millimetre.
struct TEnhMetaHeader {
    TRect Bounds;
    TRect Frame;
    uint32_t Bytes = 0;
    uint32_t Records = 0;
    uint16_t Handles = 0;
    TSize Device = ReferenceDevicePixels;
    TSize Millimeters = ReferenceDeviceMillimeters;
};

// The picture of an old Windows metafile handed along with its bits: the mapping mode and,
// for the isotropic and anisotropic modes, the extents in hundredths of a millimetre.
struct TMetaFilePict {
    int32_t mm = MM_ANISOTROPIC;
    int32_t xExt = 0;
    int32_t yExt = 0;
};

// An enhanced metafile: its bits, immutable once made.
class TEnhMetaFile {
public:
    // A copy of the bits; null when they do not begin with a sound enhanced-metafile header.
    static std::unique_ptr<TEnhMetaFile> FromBits(std::span<const uint8_t> Bits);

    const std::vector<uint8_t>& Bits() const { return FBits; }
    const TEnhMetaHeader& Header() const { return FHeader; }
    // The frame converted to pixels of the reference device (at least 1 x 1).
    TSize PixelSize() const;

private:
    TEnhMetaFile() = default;
    std::vector<uint8_t> FBits;
    TEnhMetaHeader FHeader;
};

// Same as TEnhMetaFile::FromBits.
std::unique_ptr<TEnhMetaFile> SetEnhMetaFileBits(std::span<const uint8_t> Bits);

// Plays an enhanced metafile into Dest (logical units of the context): its frame is mapped
// onto the rectangle. The context's state is the same afterwards. False when nothing could
// be played (bad header); a record that is damaged ends the playing early, still true.
bool PlayEnhMetaFile(TDeviceContext& DC, const TEnhMetaFile& Metafile, const TRect& Dest);

// Plays an old Windows metafile (with or without its placeable header) into Dest: the
// picture's window (from the placeable header or the metafile's own window records) is
// mapped onto the rectangle.
bool PlayWinMetaFile(TDeviceContext& DC, std::span<const uint8_t> Bits, const TRect& Dest);

// The enhanced metafile as old Windows metafile bits (no placeable header). MapMode
// MM_TEXT writes reference-device pixels; every other mode writes an anisotropic picture
// whose window spans the frame in hundredths of a millimetre (scaled down when it would not
// fit 16-bit coordinates). Empty when the metafile cannot be converted.
std::vector<uint8_t> GetWinMetaFileBits(const TEnhMetaFile& Metafile,
                                        int32_t MapMode = MM_ANISOTROPIC);

// An enhanced metafile drawing the old Windows metafile (with or without placeable
// header). Pict, when given with positive extents, sets the frame; otherwise the placeable
// header's box or the metafile's window gives the size. Null when the bits are no metafile.
std::unique_ptr<TEnhMetaFile> SetWinMetaFileBits(std::span<const uint8_t> Bits,
                                                 const TMetaFilePict* Pict = nullptr);

// The 22-byte placeable header in front of an old Windows metafile file.
struct TPlaceableHeader {
    TRect Box;         // in metafile units
    uint16_t Inch = 0; // metafile units an inch
};
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
// Reads the header when Bits begin with one whose checksum matches.
bool ReadPlaceableHeader(std::span<const uint8_t> Bits, TPlaceableHeader& Header);
// Header + Bits (the metafile without placeable header).
std::vector<uint8_t> AddPlaceableHeader(std::span<const uint8_t> Bits,
                                        const TPlaceableHeader& Header);

// True when the bits look like an enhanced metafile, an old Windows metafile (with or
// without placeable header).
bool IsEnhMetaFileBits(std::span<const uint8_t> Bits);
bool IsWinMetaFileBits(std::span<const uint8_t> Bits);
// Reads a metafile file of either kind as an enhanced metafile (old ones are converted).
std::unique_ptr<TEnhMetaFile> LoadMetafileBits(std::span<const uint8_t> Bits);
// An old Windows metafile file: placeable header (1440 units an inch) and the metafile.
std::vector<uint8_t> SaveWinMetafileFile(const TEnhMetaFile& Metafile);

// The metafile played on white into a bitmap of Size pixels; Size 0 x 0 (width 0) takes the
// metafile's pixel size. Null when the size is over the picture limits.
std::unique_ptr<TGdiBitmap> MetafileToBitmap(const TEnhMetaFile& Metafile, TSize Size = {});
// An enhanced metafile of the picture's size holding it drawn at (0, 0) with one
// StretchDIBits record; pixels of the Transparent colour (unless clNone) become white.
std::unique_ptr<TEnhMetaFile> BitmapToMetafile(const TGdiBitmap& Bitmap,
                                               TColor Transparent = clNone);
std::unique_ptr<TEnhMetaFile> BitmapToMetafile(const TDib& Dib, TColor Transparent = clNone);

// A drawing surface that records an enhanced metafile. Logical units are reference-device
// pixels. Attributes are set as on a device context and written with the drawing that uses
// them; Close gives the metafile (the recorder is empty afterwards).
class TMetafileRecorder {
public:
    // A picture of Width x Height pixels (its frame); 0 x 0 takes the bounds of the drawing.
    TMetafileRecorder(int32_t Width = 0, int32_t Height = 0);
    ~TMetafileRecorder();
    TMetafileRecorder(const TMetafileRecorder&) = delete;
    TMetafileRecorder& operator=(const TMetafileRecorder&) = delete;

    void SetPen(TColor Color, int32_t Width = 1, TPenStyle Style = PS_SOLID);
    void SetBrush(TColor Color, TBrushStyle Style = BS_SOLID);
    void SetTextColor(TColor Color);
    void SetBkColor(TColor Color);
    void SetBkMode(int32_t Mode);
    void SetTextAlign(uint32_t Align);
    void SelectFont(const TLogFont& Font);
    // Polygons are filled with the alternate (even-odd) rule unless Winding is set.
    void SetPolyFillMode(bool Winding);

    int SaveDC();
    void RestoreDC(int Saved);
    void IntersectClipRect(const TRect& R);
    void ExcludeClipRect(const TRect& R);
    void SelectClipRect(const TRect* R); // null removes the clipping

    void MoveTo(int32_t X, int32_t Y);
    void LineTo(int32_t X, int32_t Y);
    void Polyline(std::span<const TPoint> Points);
    void Polygon(std::span<const TPoint> Points);
    void PolyPolygon(std::span<const TPoint> Points, std::span<const int32_t> Counts);
    void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void Arc(const TRect& Box, TPoint Start, TPoint End);
    void FillRect(const TRect& R, TColor Color);
    void TextOut(int32_t X, int32_t Y, std::u16string_view Text, std::span<const int32_t> Dx = {});
    void ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                    std::u16string_view Text, std::span<const int32_t> Dx = {});
    void StretchDIBits(const TRect& Dest, const TDib& Dib, const TRect& SrcRect,
                       uint32_t Rop = SRCCOPY);

    std::unique_ptr<TEnhMetaFile> Close();

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace mv::platform
