#include "formats/PictureFormats.h"

#include "formats/Gif.h"
#include "formats/Png.h"

namespace mv {

void RegisterPictureFormats() {
    RegisterPngFormat();
    RegisterGifFormat();
}

void UnregisterPictureFormats() {
    UnregisterGifFormat();
    UnregisterPngFormat();
}

} // namespace mv
