// Helpers the units of the picture classes share.
#pragma once

#include "platform/gdi/Graphic.h"

namespace mv::platform {

bool IsPaletteFormat(TPixelFormat F);
// Black and white for 1 bit, the screen's standard 16 or 256 colours for 4 and 8 bits.
TLogPalette DefaultPalette(int Bits);

} // namespace mv::platform
