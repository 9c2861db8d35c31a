/*
 * Decodes a Targa file held in memory into a platform bitmap, and registers that reader for the
 * "tga" extension. One TByteCursor passes through header, identification field, colour map and
 * pixels in file order, so each step must consume exactly its own bytes before the next begins.
 * Sizes and the least possible amount of pixel data are checked before the bitmap is allocated.
 * TPixelReader then supplies the values for a row buffer, which is mirrored if needed and copied
 * to its scan line. The work happens in a local bitmap assigned at the very end, so a load that
 * throws leaves the former picture untouched.
 */
#include "formats/images/Targa.h"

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

namespace tga {

constexpr size_t HeaderSize = 18;

struct TTgaHeader {
    int IdLength = 0;
    int ColorMapType = 0;
    int ImageType = 0;
    int FirstEntry = 0;
    int MapLength = 0;
    int EntrySize = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int Depth = 0;
    int Descriptor = 0;
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3; ReadHeader refuses other types
    // above 8.
    bool Rle() const { return ImageType >= 9; }
    bool TopDown() const { return (Descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (Descriptor & 0x10) != 0; }
};

TTgaHeader ReadHeader(TByteCursor& In) {
    TTgaHeader H;
    H.IdLength = In.Byte();
    H.ColorMapType = In.Byte();
    H.ImageType = In.Byte();
    H.FirstEntry = In.Word();
    H.MapLength = In.Word();
    H.EntrySize = In.Byte();
    In.Word(), In.Word(); // origin, not used
    H.Width = In.Word();
    H.Height = In.Word();
    H.Depth = In.Byte();
    H.Descriptor = In.Byte();
    const int t = H.ImageType;
    const bool TypeOk = t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11;
    const int d = H.Depth;
    const bool DepthOk = d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32;
    if (!TypeOk || !DepthOk) throw EAbort();
    return H;
}

// The working palette, 6 bits a channel: the colour map (15-, 16-, 24- and 32-bit entries;
// entries of other sizes are skipped), or a grey ramp for an 8-bit picture without one.
struct TRgb6 {
    uint8_t R = 0, G = 0, B = 0;
};

void ReadColorMap(TByteCursor& In, const TTgaHeader& H, TRgb6 (&Pal)[256]) {
    if (H.ColorMapType == 1) {
        // Rounds bits up to whole bytes: a 15-bit entry takes (15 + 7) / 8 = 2.
        const size_t EntryBytes = size_t(H.EntrySize + 7) / 8;
        for (int k = 0; k < H.MapLength; ++k) {
            const uint8_t* e = In.Take(EntryBytes);
            const int i = H.FirstEntry + k;
            // Goes on instead of stopping, because entries past 255 must still be consumed for the
            // cursor to reach the pixels.
            if (i > 255) continue;
            if (H.EntrySize == 24 || H.EntrySize == 32) {
                // The file stores blue, green, red. 255 / 4 is 63, which LoadFromStream later
                // multiplies back to 252.
                Pal[i] = {uint8_t(e[2] / 4), uint8_t(e[1] / 4), uint8_t(e[0] / 4)};
            } else if (H.EntrySize == 15 || H.EntrySize == 16) {
                const int v = e[0] | (e[1] << 8);
                // Five-bit channels are doubled to share the 6-bit scale: 31 becomes 62, then 248
                // in the bitmap's palette.
                Pal[i] = {uint8_t(((v >> 10) & 31) * 2), uint8_t(((v >> 5) & 31) * 2),
                          uint8_t((v & 31) * 2)};
            }
        }
    } else if (H.Depth == 8) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t g = uint8_t(i * 63 / 255);
            Pal[i] = {g, g, g};
        }
    }
}

// The 256-colour cube the 24-bit bitmaps carry as their palette.
TLogPalette ColorCube() {
    // Eight reds, eight greens and four blues: the last index is 32 * 7 + 4 * 7 + 3 = 255, with
    // all three channels at 252.
    TLogPalette P;
    P.palPalEntry.resize(256);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 4; ++k)
                P.palPalEntry[32 * i + 4 * j + k] = TPaletteEntry{
                    uint8_t(32 * i + 28), uint8_t(32 * j + 28), uint8_t(64 * k + 60), 0};
    return P;
}

// Reads pixel values of Size bytes, raw or run-length coded. A run may go on past the end of
// a row into the next one, as some writers code whole pictures as one run sequence.
class TPixelReader {
public:
    TPixelReader(TByteCursor& In, size_t Size, bool Rle) : FIn(In), FSize(Size), FRle(Rle) {}

    // The packet state survives between calls, so a packet may span rows. Header byte 0x83
    // announces 4 copies of one value, 0x02 announces 3 separate values. The returned pointer
    // leads into the file's bytes and is valid as long as they are.
    const uint8_t* Next() {
        if (!FRle) return FIn.Take(FSize);
        if (FLeft == 0) {
            const uint8_t c = FIn.Byte();
            FLeft = (c & 127) + 1;
            FRepeat = (c & 128) != 0;
            if (FRepeat) FValue = FIn.Take(FSize);
        }
        --FLeft;
        return FRepeat ? FValue : FIn.Take(FSize);
    }

private:
    TByteCursor& FIn;
    size_t FSize;
    bool FRle;
    int FLeft = 0;
    bool FRepeat = false;
    const uint8_t* FValue = nullptr;
};

} // namespace tga

using namespace tga;

void TTargaImage::LoadFromStream(platform::TStream& Stream) {
    const std::vector<uint8_t> Data = ReadRestOfStream(Stream);
    TByteCursor In(Data);
    const TTgaHeader H = ReadHeader(In);
    In.Skip(size_t(H.IdLength));
    TRgb6 Pal[256];
    ReadColorMap(In, H, Pal);

    const TPixelFormat Format = H.Depth == 1   ? TPixelFormat::pf1bit
                                : H.Depth == 8 ? TPixelFormat::pf8bit
                                               : TPixelFormat::pf24bit;
    platform::CheckPictureSize(H.Width, H.Height, platform::PixelFormatBits(Format));
    // A raw picture must hold all its pixels, a coded one at least a packet per 128 values:
    // a header that promises more than the file holds is refused before the bitmap is made.
    const size_t ValueBytes = H.Depth == 1 ? 1 : size_t(H.Depth) / 8;
    // Ten pixels of 1 bit take (10 + 7) / 8 = 2 bytes, each read as one value.
    const size_t RowValues = H.Depth == 1 ? size_t(H.Width + 7) / 8 : size_t(H.Width);
    const uint64_t Values = H.Depth == 4 ? 0 : uint64_t(RowValues) * uint64_t(H.Height);
    // Coded, 300 values of one byte need at least 3 packets of 2 bytes, so 6 bytes; raw, they need
    // 300.
    const uint64_t MinBytes =
        H.Rle() ? (Values + 127) / 128 * (1 + ValueBytes) : Values * ValueBytes;
    if (MinBytes > In.Left()) throw platform::EReadError();

    TBitmap Bmp;
    Bmp.SetPixelFormat(Format);
    TLogPalette P;
    if (Format == TPixelFormat::pf1bit) {
        P.palPalEntry = {TPaletteEntry{0, 0, 0, 0}, TPaletteEntry{255, 255, 255, 0}};
    } else if (Format == TPixelFormat::pf8bit) {
        for (const TRgb6& c : Pal)
            P.palPalEntry.push_back(
                TPaletteEntry{uint8_t(c.R * 4), uint8_t(c.G * 4), uint8_t(c.B * 4), 0});
    } else {
        P = ColorCube();
    }
    Bmp.SetPalette(P);
    Bmp.SetSize(H.Width, H.Height);

    if (H.Depth != 4 && H.Width > 0) {
        TPixelReader Reader(In, ValueBytes, H.Rle());
        const int Channels = Format == TPixelFormat::pf24bit ? 3 : 1;
        std::vector<uint8_t> Row(size_t(H.Width) * 3);
        for (int32_t r = 0; r < H.Height; ++r) {
            for (size_t x = 0; x < RowValues; ++x) {
                const uint8_t* v = Reader.Next();
                uint8_t* d = Row.data() + x * Channels;
                switch (H.Depth) {
                case 16: {
                    // Five bits a channel with blue lowest: 0x7C00 gives red 31 * 8 = 248 and no
                    // green or blue. The top bit is ignored.
                    const int w = v[0] | (v[1] << 8);
                    d[0] = uint8_t((w & 31) * 8);
                    d[1] = uint8_t(((w >> 5) & 31) * 8);
                    d[2] = uint8_t(((w >> 10) & 31) * 8);
                    break;
                }
                case 24:
                case 32:
                    d[0] = v[0], d[1] = v[1], d[2] = v[2];
                    break;
                default: // 1 (eight pixels a byte) and 8
                    d[0] = v[0];
                }
            }
            // Whole pixels are swapped, not bytes, so the channel order inside each pixel stays as
            // it was.
            if (H.RightToLeft() && Format != TPixelFormat::pf1bit)
                for (int32_t a = 0, b = H.Width - 1; a < b; ++a, --b)
                    std::swap_ranges(Row.data() + a * Channels, Row.data() + (a + 1) * Channels,
                                     Row.data() + b * Channels);
            // Without the top-down bit the first row in the file is the bottom one and goes to
            // scan line Height - 1.
            const int32_t y = H.TopDown() ? r : H.Height - 1 - r;
            std::memcpy(Bmp.ScanLine(y), Row.data(), RowValues * Channels);
        }
    }
    TBitmap::operator=(Bmp);
}

namespace {
std::unique_ptr<platform::TGraphic> MakeTargaImage() {
    return std::make_unique<TTargaImage>();
}
} // namespace

void RegisterTargaFormat() {
    platform::TPicture::RegisterFileFormat("tga", "Truevision Targa", &MakeTargaImage);
}

// The factory is the only key passed here, so it must be the function given at registration.
void UnregisterTargaFormat() {
    platform::TPicture::UnregisterFileFormat(&MakeTargaImage);
}

} // namespace mv
