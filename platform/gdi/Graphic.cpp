/*
 * Holds a raster picture as bottom-up, 4-byte-aligned rows and converts it between pixel depths,
 * device-independent bitmaps and other picture kinds. Conversions that change the pixel form go
 * through 0x00RRGGBB: RgbAt reads a pixel, then SetRgbAt writes it, or NearestEntry and SetIndexAt
 * do when the target has a palette. Resizing, format changes and AssignDib get their buffer from
 * Reallocate, which calls CheckPictureSize first, so the process-wide byte limit applies before
 * memory is taken. SetSize and SetPixelFormat move the old picture aside, build the new one and
 * move the old one back if that throws.
 */
#include "platform/gdi/Graphic.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GraphicPrivate.h"

namespace mv::platform {

// ---- Size limits -----------------------------------------------------------------------------

namespace {
std::atomic<int64_t> PictureByteLimit{DefaultMaxPictureBytes};
} // namespace

int64_t MaxPictureBytes() {
    return PictureByteLimit.load(std::memory_order_relaxed);
}
int64_t SetMaxPictureBytes(int64_t Bytes) {
    // The swap returns the old value in one atomic step, so a caller can put back exactly the
    // limit it replaced. A limit of 0 leaves room only for pictures without pixels.
    return PictureByteLimit.exchange(Bytes);
}

void CheckPictureSize(int64_t Width, int64_t Height, int BitsPerPixel) {
    if (Width < 0 || Height < 0)
        throw EInvalidGraphic("Invalid picture size " + std::to_string(Width) + " x " +
                              std::to_string(Height));
    // The side limit comes before the product below: with both sides at most 32767 the 64-bit byte
    // count cannot overflow. A side of 0 is accepted, which an empty bitmap needs.
    if (Width > MaxPictureSide || Height > MaxPictureSide)
        throw EInvalidGraphic("Picture too large: " + std::to_string(Width) + " x " +
                              std::to_string(Height) + " pixels (at most " +
                              std::to_string(MaxPictureSide) + " on a side)");
    // Rows round up to whole 32-bit words. A row of 10 pixels at 24 bits has 240 bits, (240 + 31)
    // / 32 = 8 words or 32 bytes, so 2 rows need 64 bytes.
    const int64_t bytes = ((Width * BitsPerPixel + 31) / 32) * 4 * Height;
    if (bytes > MaxPictureBytes())
        throw EInvalidGraphic("Picture too large: " + std::to_string(Width) + " x " +
                              std::to_string(Height) + " pixels need " + std::to_string(bytes) +
                              " bytes (at most " + std::to_string(MaxPictureBytes()) + ")");
}

// ---- TGraphic --------------------------------------------------------------------------------

void TGraphic::LoadFromFile(const std::filesystem::path& FileName) {
    TFileStream f(FileName, TFileStream::fmOpenRead);
    LoadFromStream(f);
}

void TGraphic::SaveToFile(const std::filesystem::path& FileName) {
    TFileStream f(FileName, TFileStream::fmCreate);
    SaveToStream(f);
}

void TGraphic::Assign(const TGraphic& Source) {
    // The work is handed to the source, which may know how to write itself into this class.
    // TGraphic's own AssignTo returns false, so a source class that does not override it ends in
    // the exception.
    if (Source.AssignTo(*this)) return;
    throw EInvalidGraphic("Cannot assign this picture to a picture of another kind");
}

// ---- Pixel access helpers --------------------------------------------------------------------

int PixelFormatBits(TPixelFormat Format) {
    switch (Format) {
    case TPixelFormat::pf1bit:
        return 1;
    case TPixelFormat::pf4bit:
        return 4;
    case TPixelFormat::pf8bit:
        return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
        return 16;
    case TPixelFormat::pf32bit:
        return 32;
    default:
        return 24;
    }
}

bool IsPaletteFormat(TPixelFormat F) {
    return F == TPixelFormat::pf1bit || F == TPixelFormat::pf4bit || F == TPixelFormat::pf8bit;
}

TLogPalette DefaultPalette(int Bits) {
    TLogPalette pal;
    // TRGBQuad starts with blue and TPaletteEntry with red, so the channels are copied by member
    // name; a plain member-order copy would swap them.
    for (const TRGBQuad& q :
         Bits == 1 ? std::vector<TRGBQuad>{TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}}
                   : TDib::StandardPalette(Bits))
        pal.palPalEntry.push_back(TPaletteEntry{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
    return pal;
}

namespace pixels {

// X is not checked; callers keep it inside the row. At 1 bit the leftmost pixel is the highest
// bit: X = 10 reads byte 1 and shifts it right by 7 - 2 = 5.
unsigned IndexAt(const uint8_t* Row, int32_t X, int Bits) {
    switch (Bits) {
    case 1:
        return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case 4:
        return (Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 0x0F;
    default:
        return Row[X];
    }
}

void SetIndexAt(uint8_t* Row, int32_t X, int Bits, unsigned Index) {
    switch (Bits) {
    case 1: {
        // Seven neighbouring pixels share the byte, so the mask changes one bit and writes the
        // others back as they were. Only the low bit of Index counts.
        const uint8_t m = uint8_t(0x80 >> (X & 7));
        Row[X >> 3] = uint8_t((Row[X >> 3] & ~m) | ((Index & 1) ? m : 0));
        break;
    }
    case 4:
        if (X & 1)
            Row[X >> 1] = uint8_t((Row[X >> 1] & 0xF0) | (Index & 0x0F));
        else
            Row[X >> 1] = uint8_t((Row[X >> 1] & 0x0F) | ((Index & 0x0F) << 4));
        break;
    default:
        Row[X] = uint8_t(Index);
        break;
    }
}

uint8_t Widen5(unsigned V) {
    // The top bits are repeated in the free low bits, which spreads 0..31 over the full 0..255: 31
    // gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. A plain shift would leave white at 248.
    return uint8_t((V << 3) | (V >> 2));
}
uint8_t Widen6(unsigned V) {
    // The same spreading for six bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
    return uint8_t((V << 2) | (V >> 4));
}

// The colour of pixel X of a row as 0x00RRGGBB.
uint32_t RgbAt(const uint8_t* Row, int32_t X, TPixelFormat F, const TLogPalette& Pal) {
    switch (F) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
        const unsigned i = IndexAt(Row, X, PixelFormatBits(F));
        if (i >= Pal.palPalEntry.size()) return 0;
        const TPaletteEntry& e = Pal.palPalEntry[i];
        return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
    }
    case TPixelFormat::pf15bit: {
        const unsigned w = Row[X * 2] | (Row[X * 2 + 1] << 8);
        return (uint32_t(Widen5((w >> 10) & 31)) << 16) | (uint32_t(Widen5((w >> 5) & 31)) << 8) |
               Widen5(w & 31);
    }
    case TPixelFormat::pf16bit: {
        const unsigned w = Row[X * 2] | (Row[X * 2 + 1] << 8);
        return (uint32_t(Widen5((w >> 11) & 31)) << 16) | (uint32_t(Widen6((w >> 5) & 63)) << 8) |
               Widen5(w & 31);
    }
    case TPixelFormat::pf32bit:
        return (uint32_t(Row[X * 4 + 2]) << 16) | (uint32_t(Row[X * 4 + 1]) << 8) | Row[X * 4];
    default:
        return (uint32_t(Row[X * 3 + 2]) << 16) | (uint32_t(Row[X * 3 + 1]) << 8) | Row[X * 3];
    }
}

// For direct-colour formats only. A palette format would fall into the 24-bit branch and write
// three bytes a pixel, past the end of its narrower row.
void SetRgbAt(uint8_t* Row, int32_t X, TPixelFormat F, uint32_t Rgb) {
    const unsigned r = (Rgb >> 16) & 0xFF, g = (Rgb >> 8) & 0xFF, b = Rgb & 0xFF;
    switch (F) {
    case TPixelFormat::pf15bit: {
        // The low bits are cut off, not rounded. This undoes Widen5 exactly (132 >> 3 = 16), so
        // the colour of a 15-bit pixel survives being read by RgbAt and written again.
        const unsigned w = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        Row[X * 2] = uint8_t(w), Row[X * 2 + 1] = uint8_t(w >> 8);
        break;
    }
    case TPixelFormat::pf16bit: {
        const unsigned w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        Row[X * 2] = uint8_t(w), Row[X * 2 + 1] = uint8_t(w >> 8);
        break;
    }
    case TPixelFormat::pf32bit:
        Row[X * 4] = uint8_t(b), Row[X * 4 + 1] = uint8_t(g), Row[X * 4 + 2] = uint8_t(r);
        Row[X * 4 + 3] = 0;
        break;
    default:
        Row[X * 3] = uint8_t(b), Row[X * 3 + 1] = uint8_t(g), Row[X * 3 + 2] = uint8_t(r);
    }
}

// The entry of Pal (among its first Count) nearest to Rgb by squared distance; the first on ties.
unsigned NearestEntry(const TLogPalette& Pal, size_t Count, uint32_t Rgb) {
    const int r = int(Rgb >> 16) & 0xFF, g = int(Rgb >> 8) & 0xFF, b = int(Rgb) & 0xFF;
    // With an empty palette the loop does not run and the answer is 0, an index that fits every
    // depth.
    unsigned best = 0;
    long bestDist = -1;
    for (size_t i = 0; i < std::min(Count, Pal.palPalEntry.size()); ++i) {
        const TPaletteEntry& e = Pal.palPalEntry[i];
        const long dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) best = unsigned(i), bestDist = d;
    }
    return best;
}

} // namespace pixels

// ---- TBitmap ---------------------------------------------------------------------------------

int32_t TBitmap::StrideFor(int32_t Width, int Bits) {
    return int32_t(((int64_t(Width) * Bits + 31) / 32) * 4);
}

void TBitmap::Reallocate(int32_t Width, int32_t Height, TPixelFormat Format) {
    // Checked before any member changes, so a refused size leaves the bitmap as it was. All pixels
    // become 0, and the palette is left to the caller.
    CheckPictureSize(Width, Height, PixelFormatBits(Format));
    FWidth = Width;
    FHeight = Height;
    FPixelFormat = Format;
    FBits.assign(size_t(StrideFor(Width, PixelFormatBits(Format))) * size_t(Height), 0);
}

void TBitmap::SetSize(int32_t Width, int32_t Height) {
    if (Width == FWidth && Height == FHeight) return;
    CheckPictureSize(Width, Height, BitsPerPixel());
    // The old pixels move out (a large picture is never held twice); the palette stays.
    TBitmap old(std::move(*this));
    try {
        // The move took the palette along; it is copied back because the indices in the kept
        // pixels still refer to it.
        FPalette = old.FPalette;
        Reallocate(Width, Height, old.FPixelFormat);
    } catch (...) {
        *this = std::move(old);
        throw;
    }
    // Rows are copied one at a time through ScanLine, since the stride and the place of row Y in
    // memory both depend on the picture's size.
    const int32_t w = std::min(Width, old.FWidth), h = std::min(Height, old.FHeight);
    const size_t bytes = size_t((int64_t(w) * BitsPerPixel() + 7) / 8);
    if (bytes > 0)
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(ScanLine(y), old.ScanLine(y), bytes);
}

uint8_t* TBitmap::ScanLine(int32_t Y) {
    if (Y < 0 || Y >= FHeight) throw std::out_of_range("Scan line index out of range");
    // The top row lies last in memory: with 3 rows of 8 bytes, Y = 0 starts at offset 16 and Y = 2
    // at offset 0.
    return FBits.data() + size_t(FHeight - 1 - Y) * size_t(RowBytes());
}

const uint8_t* TBitmap::ScanLine(int32_t Y) const {
    return const_cast<TBitmap*>(this)->ScanLine(Y);
}

void TBitmap::SetPalette(const TLogPalette& Value) {
    FPalette.palPalEntry.assign(Value.palPalEntry.begin(),
                                Value.palPalEntry.begin() +
                                    std::min(Value.palPalEntry.size(), TLogPalette::MaxEntries));
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == TPixelFormat::pfDevice) Value = TPixelFormat::pf24bit;
    if (Value == FPixelFormat) return;
    CheckPictureSize(FWidth, FHeight, PixelFormatBits(Value));
    TBitmap old(std::move(*this));
    try {
        FPalette = old.FPalette;
        Reallocate(old.FWidth, old.FHeight, Value);
    } catch (...) {
        *this = std::move(old);
        throw;
    }
    const int bits = BitsPerPixel();
    if (!IsPaletteFormat(Value)) {
        for (int32_t y = 0; y < FHeight; ++y) {
            const uint8_t* src = old.ScanLine(y);
            uint8_t* dst = ScanLine(y);
            for (int32_t x = 0; x < FWidth; ++x)
                pixels::SetRgbAt(dst, x, Value,
                                 pixels::RgbAt(src, x, old.FPixelFormat, old.FPalette));
        }
        return;
    }
    // A palette that does not fit the new depth gives way to the depth's standard colours.
    if (FPalette.Empty() || FPalette.palPalEntry.size() > (size_t(1) << bits))
        FPalette = DefaultPalette(bits);
    const size_t count = std::min(FPalette.palPalEntry.size(), size_t(1) << bits);
    // Indices can be kept only while they mean the same colours. Going from 8 to 4 bits with 200
    // entries replaces the palette above, so the pixels are then matched by colour.
    const bool keepIndices = IsPaletteFormat(old.FPixelFormat) && old.FPalette == FPalette;
    const int oldBits = old.BitsPerPixel();
    // Keeps the answer for each distinct colour, because NearestEntry walks the whole palette and
    // pictures repeat their colours.
    std::unordered_map<uint32_t, unsigned> nearest;
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* src = old.ScanLine(y);
        uint8_t* dst = ScanLine(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            if (keepIndices) {
                const unsigned i = pixels::IndexAt(src, x, oldBits);
                // An index past the palette's end goes on to the colour path, where it reads as
                // black and takes the entry nearest to black.
                if (i < count) {
                    pixels::SetIndexAt(dst, x, bits, i);
                    continue;
                }
            }
            const uint32_t rgb = pixels::RgbAt(src, x, old.FPixelFormat, old.FPalette);
            auto it = nearest.find(rgb);
            if (it == nearest.end())
                it = nearest.emplace(rgb, pixels::NearestEntry(FPalette, count, rgb)).first;
            pixels::SetIndexAt(dst, x, bits, it->second);
        }
    }
    FPalette.palPalEntry.resize(count);
}

TColor TBitmap::GetPixel(int32_t X, int32_t Y) const {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return clNone;
    const uint32_t rgb = pixels::RgbAt(ScanLine(Y), X, FPixelFormat, FPalette);
    return RGBColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void TBitmap::SetPixel(int32_t X, int32_t Y, TColor Color) {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
    const uint32_t rgb =
        (uint32_t(GetRValue(Color)) << 16) | (uint32_t(GetGValue(Color)) << 8) | GetBValue(Color);
    if (IsPaletteFormat(FPixelFormat))
        pixels::SetIndexAt(ScanLine(Y), X, BitsPerPixel(),
                           pixels::NearestEntry(FPalette, size_t(1) << BitsPerPixel(), rgb));
    else
        pixels::SetRgbAt(ScanLine(Y), X, FPixelFormat, rgb);
}

TDib TBitmap::ToDib() const {
    const int bits = BitsPerPixel();
    const bool direct = bits != 16;
    TDib dib(FWidth, FHeight, direct ? bits : 24);
    if (dib.IsEmpty()) return dib;
    if (direct) {
        dib.Bits() = FBits;
    } else {
        for (int32_t y = 0; y < FHeight; ++y) {
            const uint8_t* src = ScanLine(y);
            uint8_t* dst = dib.Row(y);
            for (int32_t x = 0; x < FWidth; ++x)
                pixels::SetRgbAt(dst, x, TPixelFormat::pf24bit,
                                 pixels::RgbAt(src, x, FPixelFormat, FPalette));
        }
    }
    if (IsPaletteFormat(FPixelFormat)) {
        dib.Colors().clear();
        for (const TPaletteEntry& e : FPalette.palPalEntry)
            dib.Colors().push_back(TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0});
    }
    return dib;
}

void TBitmap::AssignDib(const TDib& Dib) {
    TPixelFormat f = TPixelFormat::pf24bit;
    switch (Dib.BitCount()) {
    case 1:
        f = TPixelFormat::pf1bit;
        break;
    case 4:
        f = TPixelFormat::pf4bit;
        break;
    case 8:
        f = TPixelFormat::pf8bit;
        break;
    case 32:
        f = TPixelFormat::pf32bit;
        break;
    default:
        break;
    }
    Reallocate(Dib.IsEmpty() ? 0 : Dib.Width(), Dib.IsEmpty() ? 0 : Dib.Height(), f);
    if (!FBits.empty())
        std::memcpy(FBits.data(), Dib.Bits().data(), std::min(FBits.size(), Dib.Bits().size()));
    FPalette = TLogPalette();
    if (IsPaletteFormat(f))
        for (const TRGBQuad& q : Dib.Colors())
            if (FPalette.palPalEntry.size() < TLogPalette::MaxEntries)
                FPalette.palPalEntry.push_back(TPaletteEntry{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
}

void TBitmap::Draw(TDeviceContext& DC, const TRect& Rect) const {
    if (Empty()) return;
    DC.StretchDIBits(Rect, ToDib(), TRect{0, 0, FWidth, FHeight});
}

void TBitmap::Assign(const TGraphic& Source) {
    if (&Source == this) return;
    if (const auto* bmp = dynamic_cast<const TBitmap*>(&Source)) {
        TBitmap::operator=(*bmp);
        return;
    }
    if (Source.AssignTo(*this)) return;
    // Any other picture is drawn onto white at its own size.
    SetTransparent(Source.Transparent());
    FPalette = TLogPalette();
    if (Source.Empty()) {
        Reallocate(0, 0, TPixelFormat::pf24bit);
        return;
    }
    // Checked at 32 bits because the drawing surface takes four bytes a pixel, more than the
    // 24-bit result kept afterwards.
    CheckPictureSize(Source.Width(), Source.Height(), 32);
    TGdiBitmap surface(Source.Width(), Source.Height());
    TDeviceContext dc(surface);
    Source.Draw(dc, TRect{0, 0, Source.Width(), Source.Height()});
    AssignDib(dc.GetDIBits(TRect{0, 0, Source.Width(), Source.Height()}, 24));
}

} // namespace mv::platform
