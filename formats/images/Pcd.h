// TPCDImage: a bitmap that loads the base resolution (768 x 512) of a Photo CD image pack.
// Saving writes a BMP file, like any bitmap.
#pragma once

#include "platform/gdi/Graphic.h"

namespace mv {

class TPCDImage : public platform::TBitmap {
public:
    // A 24-bit picture, 768 x 512 for a landscape picture and 512 x 768 for a turned one.
    // A stream too short to hold the orientation byte raises EReadError; rows the stream
    // ends before stay black.
    void LoadFromStream(platform::TStream& Stream) override;
};

// Registers "pcd" with the picture-format registry (called by the start-up root), and undoes it.
void RegisterPcdFormat();
void UnregisterPcdFormat();

} // namespace mv
