// TPNGImage: a bitmap that loads from and saves to Portable Network Graphics files. Drawing,
// palettes and scan lines are the bitmap's; only the stream format differs.
#pragma once

#include "platform/gdi/Graphic.h"

namespace mv {

class TPNGImage : public platform::TBitmap {
public:
    // Every colour type and bit depth, interlaced or not: 1, 2 and 4 bits become a 1- or 4-bit
    // palette bitmap, grey and palette images 8 bits, colour 24 bits; alpha is composited over
    // white. A file that is refused raises EAbort (the picture keeps what was decoded so far);
    // a stream that ends inside a chunk EReadError, a picture past the size limits
    // EInvalidGraphic.
    void LoadFromStream(platform::TStream& Stream) override;
    // Palette bitmaps of 1, 4 and 8 bits as palette images, everything else as 24-bit colour
    // (converted on the way out; the bitmap itself keeps its format).
    void SaveToStream(platform::TStream& Stream) override;
};

// Registers "png" with the picture-format registry (called by the start-up root), and undoes it.
void RegisterPngFormat();
void UnregisterPngFormat();

} // namespace mv
