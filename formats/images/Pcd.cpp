/*
 * Decodes the picture in one pass over the rest of the stream, held in memory: one header byte
 * gives the orientation, then groups of two luma lines and one shared chroma line become 24-bit
 * pixels. The pixels go into a local bitmap that replaces the object's contents only at the end,
 * so an exception on the way leaves the old picture in place. A factory function connects the
 * class to the picture-format registry.
 */
#include "formats/images/Pcd.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "formats/images/RasterInput.h"
#include "platform/gdi/Picture.h"

namespace mv {

namespace pcd {

constexpr size_t OrientationAt = 72;
constexpr size_t BaseImageAt = 0x30000;
constexpr int BaseWidth = 768;
constexpr int BaseHeight = 512;
constexpr int Groups = BaseHeight / 2;
constexpr size_t LineBytes = BaseWidth;
// Two luma lines, then one line holding 384 C1 and 384 C2 bytes: 2304 bytes in all.
constexpr size_t GroupBytes = 3 * LineBytes;

// Rounds to the nearest integer, halves to even, and clamps to a byte.
uint8_t ToByte(double V) {
    const double r = std::nearbyint(V);
    return uint8_t(std::clamp(r, 0.0, 255.0));
}

// YCC to blue, green, red.
void YccToBgr(int Y, int C1, int C2, uint8_t* Bgr) {
    // At C1 = 156 and C2 = 137 the three channels are equal; Y = 182 then gives 256.2, which is
    // clamped to 255.
    const double y = 1.407488 * Y;
    const double c1 = C1 - 156;
    const double c2 = C2 - 137;
    Bgr[2] = ToByte(y + 1.3230336 * c2);
    Bgr[1] = ToByte(y - 0.3954176 * c1 - 0.67392 * c2);
    Bgr[0] = ToByte(y + 2.0360448 * c1);
}

} // namespace pcd

using namespace pcd;

void TPCDImage::LoadFromStream(platform::TStream& Stream) {
    const std::vector<uint8_t> Data = ReadRestOfStream(Stream);
    if (Data.size() <= OrientationAt) throw platform::EReadError();
    // Any value but 8 in the low six bits counts as turned.
    const bool Landscape = (Data[OrientationAt] & 63) == 8;

    TBitmap Bmp;
    Bmp.SetPixelFormat(platform::TPixelFormat::pf24bit);
    if (Landscape)
        Bmp.SetSize(BaseWidth, BaseHeight);
    else
        Bmp.SetSize(BaseHeight, BaseWidth);

    for (int k = 0; k < Groups; ++k) {
        const size_t At = BaseImageAt + size_t(k) * GroupBytes;
        // A group cut short is skipped whole, and the loop ends there.
        if (At + GroupBytes > Data.size()) break;
        const uint8_t* Luma1 = Data.data() + At;
        const uint8_t* Luma2 = Luma1 + LineBytes;
        const uint8_t* Chroma = Luma2 + LineBytes;
        for (int b = 0; b < BaseWidth; ++b) {
            // One chroma pair serves two by two pixels: columns 4 and 5 both read C1 at 2 and C2
            // at 386.
            const int C1 = Chroma[b / 2], C2 = Chroma[LineBytes / 2 + b / 2];
            uint8_t P1[3], P2[3];
            YccToBgr(Luma1[b], C1, C2, P1);
            YccToBgr(Luma2[b], C1, C2, P2);
            uint8_t *D1, *D2;
            if (Landscape) {
                D1 = Bmp.ScanLine(2 * k) + 3 * b;
                D2 = Bmp.ScanLine(2 * k + 1) + 3 * b;
            } else {
                // Turned a quarter counter-clockwise: column b becomes row 767 - b.
                D1 = Bmp.ScanLine(BaseWidth - 1 - b) + 3 * (2 * k);
                D2 = D1 + 3;
            }
            std::copy(P1, P1 + 3, D1);
            std::copy(P2, P2 + 3, D2);
        }
    }
    TBitmap::operator=(Bmp);
}

namespace {
std::unique_ptr<platform::TGraphic> MakePcdImage() {
    return std::make_unique<TPCDImage>();
}
} // namespace

void RegisterPcdFormat() {
    platform::TPicture::RegisterFileFormat("pcd", "Kodak Photo CD", &MakePcdImage);
}

void UnregisterPcdFormat() {
    platform::TPicture::UnregisterFileFormat(&MakePcdImage);
}

} // namespace mv
