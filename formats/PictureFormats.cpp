#include "formats/PictureFormats.h"

#include "formats/Png.h"
#include "formats/Tiff.h"

namespace mv {

void RegisterPictureFormats() {
    RegisterPngFormat();
    RegisterTiffFormat();
}

void UnregisterPictureFormats() {
    UnregisterPngFormat();
    UnregisterTiffFormat();
}

} // namespace mv
