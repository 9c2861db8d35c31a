// TTiffImage: a bitmap that loads from and saves to Tagged Image File Format files. Every
// sample layout it knows becomes a 24-bit bitmap, bilevel images a 1-bit one; it writes any
// bitmap as 24-bit RGB, LZW-coded with horizontal differencing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Graphic.h"

namespace mv {

// The values of one image file directory that the decoder uses.
struct TTIFFVars {
    int64_t ImageWidth = 0;
    int64_t ImageLength = 0;
    int SamplesPerPixel = 1;
    int BitsPerSample = 1;
    int64_t RowsPerStrip = 0;
    int64_t TileWidth = -1;
    int64_t TileLength = -1;
    int Photometric = 2;
    int PlanarConfig = 1;
    int Compression = 1;
    int Predictor = 1;
    uint32_t T4Options = 0;
    int FillOrder = 1;
    std::string Software;
    std::vector<uint32_t> StripOffsets;
    std::vector<uint32_t> StripByteCounts;
    std::vector<uint32_t> TileOffsets;
    std::vector<uint32_t> TileByteCounts;
    // 2^BitsPerSample entries of blue, green, red (the high bytes of the 16-bit map values).
    std::vector<uint8_t> ColorMap;
    bool BigEndian = false;
};

// The Software text that one outside imaging program writes into files whose 16-bit grey
// samples hold 12 significant bits (the low 12). A setting; empty (the default) matches no
// file.
const std::string& KnownSoftware12Bit();
void SetKnownSoftware12Bit(const std::string& Value);

class TTiffImage : public platform::TBitmap {
public:
    // Decodes the last image of the file's directory chain; offsets count from the stream's
    // beginning. A file that is refused raises EAbort after the rows decoded so far are drawn
    // (the picture keeps them); a picture past the size limits raises EInvalidGraphic before
    // anything is allocated. A directory chain that leads back to an earlier directory is
    // refused.
    void LoadFromStream(platform::TStream& Stream) override;
    // Writes 24-bit RGB in one LZW strip with horizontal differencing. A bitmap of another
    // pixel format is converted on the way out; the bitmap itself keeps its format.
    void SaveToStream(platform::TStream& Stream) override;
};

// Registers "tif" and "tiff" with the picture-format registry (called by the start-up root),
// and undoes it.
void RegisterTiffFormat();
void UnregisterTiffFormat();

} // namespace mv
