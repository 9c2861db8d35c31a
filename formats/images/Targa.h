// TTargaImage: a bitmap that loads Targa pictures (colour-mapped, true-colour and grey, raw or
// run-length coded). Saving writes a BMP file, like any bitmap.
#pragma once

#include "platform/gdi/Graphic.h"

namespace mv {

class TTargaImage : public platform::TBitmap {
public:
    // Depth 1 becomes a black-and-white 1-bit bitmap, depth 8 an 8-bit bitmap with the file's
    // colour map (or a grey ramp) at 6 bits a channel, other depths 24 bits. An image type or
    // depth it does not read raises EAbort; a stream that ends early EReadError; a picture
    // past the size limits EInvalidGraphic.
    void LoadFromStream(platform::TStream& Stream) override;
};

// Registers "tga" with the picture-format registry (called by the start-up root), and undoes it.
void RegisterTargaFormat();
void UnregisterTargaFormat();

} // namespace mv
