// Bitmaps of the drawing layer: TGdiBitmap, an ARGB32 image that device contexts draw into
// and copy from, and TDib, device-independent bits (1, 4, 8, 24 or 32 bits a pixel, rows
// bottom-up and padded to 4 bytes, with a colour table up to 8 bits) as picture formats and
// the clipboard exchange them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {

class TDeviceContext;

class TGdiBitmap {
public:
    // A bitmap of Width x Height pixels (at least 1 x 1), opaque white.
    TGdiBitmap(int32_t Width, int32_t Height);
    ~TGdiBitmap();
    TGdiBitmap(const TGdiBitmap&) = delete;
    TGdiBitmap& operator=(const TGdiBitmap&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    // Rows of premultiplied 0xAARRGGBB pixels, Stride() bytes apart.
    int32_t Stride() const;
    uint8_t* Pixels();
    const uint8_t* Pixels() const;
    TColor GetPixel(int32_t X, int32_t Y) const;  // clNone outside
    bool SaveToPng(const std::filesystem::path& FileName) const;

    struct TImpl;
    TImpl* Impl() const { return FImpl.get(); }

private:
    std::unique_ptr<TImpl> FImpl;
};

struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

class TDib {
public:
    TDib() = default;
    // Bits cleared to 0; for 1 bit the colour table is black and white, for 4 and 8 bits it
    // is the standard palette of the screen (see StandardPalette).
    TDib(int32_t Width, int32_t Height, int BitCount);

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int BitCount() const { return FBitCount; }
    bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0; }
    // Bytes of one row (padded to 4 bytes).
    int32_t RowBytes() const;
    // Row Y counted from the top of the picture (stored bottom-up).
    uint8_t* Row(int32_t Y);
    const uint8_t* Row(int32_t Y) const;
    std::vector<uint8_t>& Bits() { return FBits; }
    const std::vector<uint8_t>& Bits() const { return FBits; }
    std::vector<TRGBQuad>& Colors() { return FColors; }
    const std::vector<TRGBQuad>& Colors() const { return FColors; }

    TColor GetPixel(int32_t X, int32_t Y) const;  // clNone outside
    // Paletted pictures take the nearest colour of their table.
    void SetPixel(int32_t X, int32_t Y, TColor Color);

    // The first 2^BitCount colours of the screen's standard palette (16 or 256 entries).
    static std::vector<TRGBQuad> StandardPalette(int BitCount);

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int FBitCount = 24;
    std::vector<uint8_t> FBits;
    std::vector<TRGBQuad> FColors;
};

}  // namespace mv::platform
