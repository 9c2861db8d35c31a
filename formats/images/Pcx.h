// TPCXImage: a bitmap that loads from PCX pictures (one to four planes of 1, 2, 4 or 8 bits,
// run-length coded). Saving writes a BMP file, like any bitmap.
#pragma once

#include "platform/gdi/Graphic.h"

namespace mv {

class TPCXImage : public platform::TBitmap {
public:
    // Reads from the stream's position to its end. A wrong manufacturer byte, a version other
    // than 0, 2 or 5, or a plane count other than 1, 3 or 4 raises EAbort; a header cut short
    // EReadError; a picture past the size limits EInvalidGraphic. Pixel data that ends early
    // leaves the rest of the picture black (palette entry 0).
    void LoadFromStream(platform::TStream& Stream) override;
};

// Registers "pcx" with the picture-format registry (called by the start-up root), and undoes it.
void RegisterPcxFormat();
void UnregisterPcxFormat();

} // namespace mv
