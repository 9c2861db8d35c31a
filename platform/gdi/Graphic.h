// The picture classes every picture format builds on: TGraphic, a picture that loads from
// and saves to a stream and draws itself onto a device context, and TBitmap, a raster
// picture of 1, 4, 8, 15, 16, 24 or 32 bits a pixel with a logical palette, scan-line access
// and the BMP file format. Picture sizes from outside data are checked against one limit
// before anything is allocated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Streams.h"
#include "platform/base/Types.h"

namespace mv::platform {

class TDeviceContext;
class TDib;

// A picture that cannot be read (bad header, unsupported form, too large); the message says
// what is wrong.
class EInvalidGraphic : public std::runtime_error {
public:
    explicit EInvalidGraphic(const std::string& Msg) : std::runtime_error(Msg) {}
};

// ---- Size limits -----------------------------------------------------------------------------

// The largest picture side, and the default of the largest pixel buffer, a picture may have.
constexpr int32_t MaxPictureSide = 32767;
constexpr int64_t DefaultMaxPictureBytes = int64_t(256) << 20;
// The pixel-buffer limit in force (tests and fuzzing lower it; returns the previous value).
int64_t MaxPictureBytes();
int64_t SetMaxPictureBytes(int64_t Bytes);
// Raises EInvalidGraphic when a Width x Height picture of BitsPerPixel bits (rows padded to
// 4 bytes) passes a side or the byte limit, or a side is negative.
void CheckPictureSize(int64_t Width, int64_t Height, int BitsPerPixel);

// ---- Palettes --------------------------------------------------------------------------------

constexpr uint8_t PC_RESERVED = 1;
constexpr uint8_t PC_EXPLICIT = 2;
constexpr uint8_t PC_NOCOLLAPSE = 4;

struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// A logical palette: version 0x300 and at most 256 entries.
struct TLogPalette {
    static constexpr uint16_t Version = 0x300;
    static constexpr size_t MaxEntries = 256;
    uint16_t palVersion = Version;
    std::vector<TPaletteEntry> palPalEntry;
    bool Empty() const { return palPalEntry.empty(); }
    friend bool operator==(const TLogPalette&, const TLogPalette&) = default;
};

// ---- TGraphic --------------------------------------------------------------------------------

class TGraphic {
public:
    virtual ~TGraphic() = default;

    // Replaces the picture by the one read from the stream's current position.
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;
    void LoadFromFile(const std::filesystem::path& FileName);
    void SaveToFile(const std::filesystem::path& FileName);

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetWidth(int32_t Value) = 0;
    virtual void SetHeight(int32_t Value) = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Draws the picture scaled into Rect (logical units of the context).
    virtual void Draw(TDeviceContext& DC, const TRect& Rect) const = 0;
    // Copies another picture (a class that does not know Source's class raises
    // EInvalidGraphic).
    virtual void Assign(const TGraphic& Source);
    // Copies this picture into Dest when this class knows how (Assign asks the source when it
    // does not know the source's class); false when it does not.
    virtual bool AssignTo(TGraphic& Dest) const {
        (void)Dest;
        return false;
    }

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;

private:
    bool FTransparent = false;
};

// ---- TBitmap ---------------------------------------------------------------------------------

// pfDevice stands for the screen's depth, which is 24 bits here.
enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

int PixelFormatBits(TPixelFormat Format);

// A raster picture. Pixels are stored as a device-independent bitmap: rows bottom-up, each
// padded to 4 bytes; 1, 4 and 8 bits are palette indices (1 and 4 packed from the high bit),
// 15 bits are x-R5-G5-B5 and 16 bits R5-G6-B5 little-endian words, 24 bits blue, green, red,
// 32 bits blue, green, red and an unused byte. A new bitmap is empty and 24 bits.
class TBitmap : public TGraphic {
public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = default;
    TBitmap& operator=(const TBitmap&) = default;
    TBitmap(TBitmap&&) = default;
    TBitmap& operator=(TBitmap&&) = default;

    // BMP files (a file header, then an information header of 12, 40, 52, 56, 108 or 124
    // bytes, the colour table and the pixels; no compression, or bit fields for 16 and 32
    // bits). Every header field is checked; a bad one raises EInvalidGraphic, a stream that
    // ends early EReadError.
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }
    void SetWidth(int32_t Value) override { SetSize(Value, FHeight); }
    void SetHeight(int32_t Value) override { SetSize(FWidth, Value); }
    // Resizes, keeping the pixels that stay inside; new pixels are 0 (black or palette entry
    // 0). Raises EInvalidGraphic past the size limits.
    void SetSize(int32_t Width, int32_t Height);
    void Draw(TDeviceContext& DC, const TRect& Rect) const override;
    void Assign(const TGraphic& Source) override;

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Switching converts the pixels. To a palette format: through the bitmap's palette when it
    // fits the depth (indices of a palette bitmap are kept, other colours take the nearest
    // entry), otherwise through black and white or the screen's standard 16 or 256 colours.
    void SetPixelFormat(TPixelFormat Value);
    int BitsPerPixel() const { return PixelFormatBits(FPixelFormat); }

    // Row Y counted from the top. Only valid until the size or pixel format changes.
    uint8_t* ScanLine(int32_t Y);
    const uint8_t* ScanLine(int32_t Y) const;
    // Bytes from one row to the next in memory (rows are stored bottom-up, so ScanLine(Y + 1)
    // is ScanLine(Y) - RowBytes()).
    int32_t RowBytes() const { return StrideFor(FWidth, BitsPerPixel()); }
    static int32_t StrideFor(int32_t Width, int Bits);

    const TLogPalette& Palette() const { return FPalette; }
    // Takes at most 256 entries; the pixels keep their indices.
    void SetPalette(const TLogPalette& Value);

    // A pixel as a colour (clNone outside); palette indices past the palette show black.
    TColor GetPixel(int32_t X, int32_t Y) const;
    // Palette formats take the nearest entry of the palette.
    void SetPixel(int32_t X, int32_t Y, TColor Color);

    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value) { FTransparentColor = Value; }

    // The pixels as device-independent bits (1, 4, 8, 24 or 32 bits; 15 and 16 bits become
    // 24), and back.
    TDib ToDib() const;
    void AssignDib(const TDib& Dib);

private:
    void Reallocate(int32_t Width, int32_t Height, TPixelFormat Format);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
    std::vector<uint8_t> FBits;
    TLogPalette FPalette;
    TColor FTransparentColor = clDefault;
};

} // namespace mv::platform
