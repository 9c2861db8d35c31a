// Internals of the metafile units: the little-endian byte reader and writer, device-
// independent bitmaps in record form, and the drawing sink the player resolves records into
// (a device context, or a writer of the other format). Never included outside platform/gdi.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Region.h"

namespace mv::platform::mf {

// Bounds of what a metafile may make the player do.
constexpr uint32_t MaxObjects = 65535;    // entries of an object table
constexpr int32_t MaxDibPixels = 8 << 20; // pixels of one bitmap in a record
constexpr int32_t MaxSavedStates = 1024;  // nested SaveDC levels
constexpr uint32_t MaxCurvePoints = 4096; // points of one flattened ellipse or arc
constexpr double MaxFontHeight = 4096;    // target units; larger text is not drawn

// Reads little-endian values at offsets; every read is checked and reports failure.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> Data) : FData(Data) {}
    size_t Size() const { return FData.size(); }
    bool Has(size_t Offset, size_t Count) const {
        return Offset <= FData.size() && Count <= FData.size() - Offset;
    }
    std::optional<uint8_t> U8(size_t At) const {
        if (!Has(At, 1)) return std::nullopt;
        return FData[At];
    }
    std::optional<uint16_t> U16(size_t At) const {
        if (!Has(At, 2)) return std::nullopt;
        return uint16_t(FData[At] | FData[At + 1] << 8);
    }
    std::optional<int16_t> I16(size_t At) const {
        auto v = U16(At);
        if (!v) return std::nullopt;
        return int16_t(*v);
    }
    std::optional<uint32_t> U32(size_t At) const {
        if (!Has(At, 4)) return std::nullopt;
        return uint32_t(FData[At]) | uint32_t(FData[At + 1]) << 8 | uint32_t(FData[At + 2]) << 16 |
               uint32_t(FData[At + 3]) << 24;
    }
    std::optional<int32_t> I32(size_t At) const {
        auto v = U32(At);
        if (!v) return std::nullopt;
        return int32_t(*v);
    }
    std::optional<float> F32(size_t At) const {
        auto v = U32(At);
        if (!v) return std::nullopt;
        float f;
        uint32_t u = *v;
        std::memcpy(&f, &u, 4);
        return f;
    }
    std::span<const uint8_t> Span(size_t At, size_t Count) const {
        if (!Has(At, Count)) return {};
        return FData.subspan(At, Count);
    }
    std::span<const uint8_t> Data() const { return FData; }

private:
    std::span<const uint8_t> FData;
};

// Appends little-endian values.
class TWriter {
public:
    std::vector<uint8_t> Bytes;
    size_t Pos() const { return Bytes.size(); }
    void U8(uint8_t v) { Bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Put(std::span<const uint8_t> b) { Bytes.insert(Bytes.end(), b.begin(), b.end()); }
    void Pad(size_t Align) {
        while (Bytes.size() % Align)
            U8(0);
    }
    void PatchU32(size_t At, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Bytes[At + i] = uint8_t(v >> (8 * i));
    }
    void PatchU16(size_t At, uint16_t v) {
        Bytes[At] = uint8_t(v);
        Bytes[At + 1] = uint8_t(v >> 8);
    }
};

// A device-independent bitmap from a BITMAPINFO and its bits (core or info header of any
// version; 1, 4, 8, 16, 24 and 32 bits; uncompressed, bit fields, RLE4 and RLE8). Colour
// indices (DIB_PAL_COLORS) read through the standard palette. Null when the header or bits
// are damaged or over the size limit.
std::optional<TDib> ReadDib(std::span<const uint8_t> Info, std::span<const uint8_t> Bits,
                            bool PaletteIndices);
// A packed DIB (info header, colour table, bits) read as above.
std::optional<TDib> ReadPackedDib(std::span<const uint8_t> Packed, bool PaletteIndices);
// BITMAPINFOHEADER and colour table of a TDib (for records that carry it).
std::vector<uint8_t> DibInfo(const TDib& Dib);
// The average colour of a bitmap (a stand-in for pattern brushes).
TColor DibAverageColor(const TDib& Dib);

struct TDPoint {
    double X = 0;
    double Y = 0;
};
struct TDRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TPenAttr {
    int32_t Style = PS_SOLID; // PS_* (PS_NULL draws nothing)
    double Width = 0;         // target units; 0 is one device pixel
    TColor Color = clBlack;
    friend bool operator==(const TPenAttr&, const TPenAttr&) = default;
};
// Brush style of records beyond the context's solid and null brushes.
constexpr int32_t BrushHatched = 2;
struct TBrushAttr {
    int32_t Style = BS_SOLID; // BS_SOLID, BS_NULL or BrushHatched
    TColor Color = clWhite;
    int32_t Hatch = 0;       // HS_* pattern of a hatched brush
    TColor HatchBk = clNone; // the background between the hatch lines (clNone: none)
    friend bool operator==(const TBrushAttr&, const TBrushAttr&) = default;
};
struct TTextAttr {
    TLogFont Font; // Height in target units
    int32_t Escapement = 0;
    TColor Color = clBlack;
    TColor BkColor = clWhite;
    int32_t BkMode = OPAQUE;
    uint32_t Align = TA_LEFT | TA_TOP; // without TA_UPDATECP
};

inline bool SameFont(const TLogFont& a, const TLogFont& b) {
    return a.Height == b.Height && a.Width == b.Width && a.Weight == b.Weight &&
           a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut &&
           a.Charset == b.Charset && a.FaceName == b.FaceName;
}

// Where played records go, in target units, each primitive with the attributes it uses.
class TSink {
public:
    virtual ~TSink() = default;
    virtual void Polyline(std::span<const TDPoint> Points, const TPenAttr& Pen) = 0;
    virtual void PolyPolygon(std::span<const TDPoint> Points, std::span<const uint32_t> Counts,
                             bool Winding, const TPenAttr& Pen, const TBrushAttr& Brush) = 0;
    virtual void Text(TDPoint Ref, uint32_t Options, const TDRect* Rect, std::u16string_view Text,
                      std::span<const double> Dx, const TTextAttr& Attr) = 0;
    virtual void StretchDib(const TDRect& Dest, const TDib& Dib, const TRect& Src,
                            uint32_t Rop) = 0;
    virtual void FillRect(const TDRect& R, TColor Color) = 0;
    // The clipping region in target units; null removes it.
    virtual void SetClip(const TRegion* Clip) = 0;
};

// Plays records into a sink with the picture mapped onto Target (target units). For an old
// Windows metafile, Window is the logical rectangle used when the metafile sets none.
// False when the header is not sound.
bool PlayEmf(std::span<const uint8_t> Bits, TSink& Sink, const TDRect& Target);
bool PlayWmf(std::span<const uint8_t> Bits, TSink& Sink, const TDRect& Target,
             const TDRect& Window);

// The window of an old Windows metafile (no placeable header): the first window origin and
// extent it sets; false when it sets no extent.
bool WmfWindow(std::span<const uint8_t> Bits, TDRect& Window);
// The metafile without its placeable header (when it has one).
std::span<const uint8_t> StripPlaceable(std::span<const uint8_t> Bits, TPlaceableHeader* Header);

// Writes an enhanced metafile. Drawing arrives in "space" units: Space maps onto the frame
// (in reference pixels, FramePx); when the two are equal no mapping records are written.
class TEmfWriter final : public TSink {
public:
    TEmfWriter(const TDRect& Space, const TDRect& FramePx, bool FrameFromBounds);
    void Polyline(std::span<const TDPoint> Points, const TPenAttr& Pen) override;
    void PolyPolygon(std::span<const TDPoint> Points, std::span<const uint32_t> Counts,
                     bool Winding, const TPenAttr& Pen, const TBrushAttr& Brush) override;
    void Text(TDPoint Ref, uint32_t Options, const TDRect* Rect, std::u16string_view Text,
              std::span<const double> Dx, const TTextAttr& Attr) override;
    void StretchDib(const TDRect& Dest, const TDib& Dib, const TRect& Src, uint32_t Rop) override;
    void FillRect(const TDRect& R, TColor Color) override;
    void SetClip(const TRegion* Clip) override;
    std::vector<uint8_t> Finish();

private:
    void Begin(uint32_t Type);
    void End();
    int32_t X(double x) const;
    int32_t Y(double y) const;
    void Touch(double x, double y);
    void UsePen(const TPenAttr& Pen);
    void UseBrush(const TBrushAttr& Brush);
    void UseFont(const TTextAttr& Attr);
    void SelectReplacing(uint32_t New, bool HadOld, uint32_t Old);
    void SetValue(uint32_t Type, std::optional<uint32_t>& Cache, uint32_t Value);
    uint32_t NewHandle();

    TWriter W;
    size_t FRecordStart = 0;
    uint32_t FRecords = 0;
    TDRect FSpace, FFramePx;
    bool FFrameFromBounds;
    double FSx = 1, FSy = 1; // space units to reference pixels
    bool FHasBounds = false;
    double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
    uint32_t FNextHandle = 1;
    std::vector<uint32_t> FFreeHandles;
    uint32_t FMaxHandle = 0;
    std::optional<TPenAttr> FPen;
    std::optional<TBrushAttr> FBrush;
    std::optional<TTextAttr> FFont;
    uint32_t FPenHandle = 0, FBrushHandle = 0, FFontHandle = 0;
    std::optional<uint32_t> FTextColor, FBkColor, FBkMode, FAlign, FFillMode;
};

// Writes an old Windows metafile. Drawing arrives in space units; the picture's window is
// (0, 0, Ext) in metafile units, Scale metafile units to a space unit.
class TWmfWriter final : public TSink {
public:
    TWmfWriter(const TDRect& Space, double Scale, int32_t MapMode);
    void Polyline(std::span<const TDPoint> Points, const TPenAttr& Pen) override;
    void PolyPolygon(std::span<const TDPoint> Points, std::span<const uint32_t> Counts,
                     bool Winding, const TPenAttr& Pen, const TBrushAttr& Brush) override;
    void Text(TDPoint Ref, uint32_t Options, const TDRect* Rect, std::u16string_view Text,
              std::span<const double> Dx, const TTextAttr& Attr) override;
    void StretchDib(const TDRect& Dest, const TDib& Dib, const TRect& Src, uint32_t Rop) override;
    void FillRect(const TDRect& R, TColor Color) override;
    void SetClip(const TRegion* Clip) override;
    std::vector<uint8_t> Finish();

private:
    void Begin(uint16_t Function);
    void End();
    int16_t X(double x) const;
    int16_t Y(double y) const;
    int16_t Len(double v) const;
    void Point(double x, double y);
    void UsePen(const TPenAttr& Pen);
    void UseBrush(const TBrushAttr& Brush);
    void UseFont(const TTextAttr& Attr);
    void SetValue16(uint16_t Function, std::optional<uint32_t>& Cache, uint16_t Value);
    void SetColor(uint16_t Function, std::optional<uint32_t>& Cache, TColor Value);
    uint16_t NewSlot();
    void FreeSlot(uint16_t Slot);
    void Reselect();

    TWriter W;
    size_t FRecordStart = 0;
    uint32_t FMaxRecord = 0;
    TDRect FSpace;
    double FScale;
    std::vector<bool> FSlots;
    std::optional<TPenAttr> FPen;
    std::optional<TBrushAttr> FBrush;
    std::optional<TTextAttr> FFont;
    uint16_t FPenSlot = 0, FBrushSlot = 0, FFontSlot = 0;
    bool FPenSelected = false, FBrushSelected = false, FFontSelected = false;
    std::optional<uint32_t> FTextColor, FBkColor, FBkMode, FAlign, FFillMode;
};

} // namespace mv::platform::mf
