#include "formats/images/Pcx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/images/RasterInput.h"
#include "foundation/Exceptions.h"
#include "platform/gdi/Picture.h"

namespace mv {

using platform::TLogPalette;
using platform::TPaletteEntry;
using platform::TPixelFormat;

namespace pcx {

constexpr size_t HeaderSize = 128;
constexpr size_t EndPaletteSize = 768;

struct TPcxHeader {
    int Version = 0;
    int BitsPerPixel = 0; // per plane
    int32_t Width = 0;
    int32_t Height = 0;
    int Planes = 0;
    int32_t BytesPerLine = 0; // per plane
    const uint8_t* Palette16 = nullptr;
};

TPcxHeader ReadHeader(const uint8_t* H) {
    auto word = [H](int At) { return int32_t(H[At] | (H[At + 1] << 8)); };
    TPcxHeader Hd;
    if (H[0] != 10) throw EAbort();
    Hd.Version = H[1];
    if (Hd.Version != 0 && Hd.Version != 2 && Hd.Version != 5) throw EAbort();
    Hd.Planes = H[65];
    if (Hd.Planes != 1 && Hd.Planes != 3 && Hd.Planes != 4) throw EAbort();
    Hd.BitsPerPixel = H[3];
    Hd.Width = word(8) - word(4) + 1;
    Hd.Height = word(10) - word(6) + 1;
    Hd.BytesPerLine = word(66);
    Hd.Palette16 = H + 16;
    return Hd;
}

// Run-length decoding into Size bytes: a byte of 192 or more repeats the next byte (its low
// six bits) times. Runs are cut at the end of the buffer; data that ends early leaves zeros.
std::vector<uint8_t> DecodeRuns(const uint8_t* In, size_t InSize, size_t Size) {
    std::vector<uint8_t> Out(Size, 0);
    size_t o = 0;
    for (size_t i = 0; i < InSize && o < Size;) {
        const uint8_t b = In[i++];
        if (b < 192) {
            Out[o++] = b;
            continue;
        }
        if (i >= InSize) break;
        const uint8_t v = In[i++];
        const size_t n = std::min<size_t>(b & 63, Size - o);
        std::memset(Out.data() + o, v, n);
        o += n;
    }
    return Out;
}

TLogPalette PaletteOf(const uint8_t* Rgb, int Count) {
    TLogPalette P;
    for (int i = 0; i < Count; ++i)
        P.palPalEntry.push_back(TPaletteEntry{Rgb[3 * i], Rgb[3 * i + 1], Rgb[3 * i + 2], 0});
    return P;
}

} // namespace pcx

using namespace pcx;

void TPCXImage::LoadFromStream(platform::TStream& Stream) {
    uint8_t H[HeaderSize];
    Stream.ReadBuffer(H, HeaderSize);
    const TPcxHeader Hd = ReadHeader(H);
    const int Total = Hd.Planes * Hd.BitsPerPixel;
    const TPixelFormat Format = (Total == 1 || Total == 4) ? TPixelFormat::pf4bit
                                : Total == 8               ? TPixelFormat::pf8bit
                                                           : TPixelFormat::pf24bit;
    platform::CheckPictureSize(Hd.Width, Hd.Height, platform::PixelFormatBits(Format));
    // The decoded planes are held whole: their size comes from the file too, so it is capped
    // like the bitmap's before anything is allocated.
    const int64_t LineBytes = int64_t(Hd.Planes) * Hd.BytesPerLine;
    const int64_t Planes = LineBytes * std::max(Hd.Height, 0);
    if (Planes > platform::MaxPictureBytes())
        throw platform::EInvalidGraphic("The PCX picture is too large");

    const std::vector<uint8_t> Data = ReadRestOfStream(Stream);
    const std::vector<uint8_t> Pixels = DecodeRuns(Data.data(), Data.size(), size_t(Planes));

    TBitmap Bmp;
    Bmp.SetPixelFormat(Format);
    if (Format == TPixelFormat::pf4bit)
        Bmp.SetPalette(PaletteOf(Hd.Palette16, 16));
    else if (Format == TPixelFormat::pf8bit) {
        uint8_t Rgb[EndPaletteSize] = {};
        if (Data.size() >= EndPaletteSize)
            std::memcpy(Rgb, Data.data() + Data.size() - EndPaletteSize, EndPaletteSize);
        Bmp.SetPalette(PaletteOf(Rgb, 256));
    }
    Bmp.SetSize(Hd.Width, Hd.Height);

    const int Bits = Hd.BitsPerPixel;
    const bool Decodable = Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8;
    // A picture without pixels has no scan lines to fill.
    if (Decodable && !Bmp.Empty()) {
        const uint32_t Mask = (1u << Bits) - 1;
        // Sample x of plane j in a scan line; bytes past the plane's line read as 0.
        auto sample = [&](const uint8_t* Line, int j, int32_t x) -> uint32_t {
            const int64_t bit = int64_t(x) * Bits;
            const int64_t at = bit / 8;
            if (at >= Hd.BytesPerLine) return 0;
            const int shift = 8 - Bits - int(bit % 8);
            return (Line[int64_t(j) * Hd.BytesPerLine + at] >> shift) & Mask;
        };
        for (int32_t y = 0; y < Hd.Height; ++y) {
            const uint8_t* Line = Pixels.data() + y * LineBytes;
            uint8_t* Row = Bmp.ScanLine(y);
            if (Format == TPixelFormat::pf4bit) std::memset(Row, 0, size_t(Bmp.RowBytes()));
            for (int32_t x = 0; x < Hd.Width; ++x) {
                if (Format == TPixelFormat::pf24bit) {
                    uint8_t* px = Row + 3 * x;
                    if (Total < 8) {
                        // Two or three bits a pixel: the header palette colours them.
                        uint32_t v = 0;
                        for (int j = Hd.Planes - 1; j >= 0; --j)
                            v = (v << Bits) | sample(Line, j, x);
                        const uint8_t* c = Hd.Palette16 + 3 * (v & 15);
                        px[0] = c[2], px[1] = c[1], px[2] = c[0];
                    } else {
                        // Red from plane 0, green from plane 1, blue from plane 2 (a single
                        // plane is grey); a fourth plane is ignored.
                        uint8_t ch[3];
                        for (int j = 0; j < 3; ++j)
                            ch[j] =
                                uint8_t(sample(Line, std::min(j, Hd.Planes - 1), x) * 255 / Mask);
                        px[0] = ch[2], px[1] = ch[1], px[2] = ch[0];
                    }
                    continue;
                }
                uint32_t v = 0;
                for (int j = Hd.Planes - 1; j >= 0; --j)
                    v = (v << Bits) | sample(Line, j, x);
                if (Format == TPixelFormat::pf8bit)
                    Row[x] = uint8_t(v);
                else
                    Row[x / 2] |= uint8_t((v & 15) << ((x & 1) ? 0 : 4));
            }
        }
    }
    TBitmap::operator=(Bmp);
}

namespace {
std::unique_ptr<platform::TGraphic> MakePcxImage() {
    return std::make_unique<TPCXImage>();
}
} // namespace

void RegisterPcxFormat() {
    platform::TPicture::RegisterFileFormat("pcx", "PCX Image", &MakePcxImage);
}

void UnregisterPcxFormat() {
    platform::TPicture::UnregisterFileFormat(&MakePcxImage);
}

} // namespace mv
