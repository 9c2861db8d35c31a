/*
 * Gathers the register and unregister functions of seven picture formats behind one call for each
 * direction.
 */
#include "formats/images/PictureFormats.h"

#include "formats/images/Gif.h"
#include "formats/images/Jpeg.h"
#include "formats/images/Pcd.h"
#include "formats/images/Pcx.h"
#include "formats/images/Png.h"
#include "formats/images/Targa.h"
#include "formats/images/Tiff.h"

namespace mv {

void RegisterPictureFormats() {
    RegisterPngFormat();
    RegisterJpegFormat();
    RegisterPcxFormat();
    RegisterPcdFormat();
    RegisterTargaFormat();
    RegisterTiffFormat();
    RegisterGifFormat();
}

// GIF, registered last, is removed first; the others go in the order they were registered.
void UnregisterPictureFormats() {
    UnregisterGifFormat();
    UnregisterPngFormat();
    UnregisterJpegFormat();
    UnregisterPcxFormat();
    UnregisterPcdFormat();
    UnregisterTargaFormat();
    UnregisterTiffFormat();
}

} // namespace mv
