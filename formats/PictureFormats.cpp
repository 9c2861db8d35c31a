#include "formats/PictureFormats.h"

#include "formats/Png.h"

namespace mv {

void RegisterPictureFormats() {
    RegisterPngFormat();
}

void UnregisterPictureFormats() {
    UnregisterPngFormat();
}

} // namespace mv
