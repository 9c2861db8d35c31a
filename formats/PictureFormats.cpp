/*
 * Registers and unregisters the picture formats as one set; a format added to one of the two
 * functions needs its counterpart in the other, or it would stay registered after the set is
 * withdrawn.
 */
#include "formats/PictureFormats.h"

#include "formats/Gif.h"
#include "formats/Jpeg.h"
#include "formats/Pcd.h"
#include "formats/Pcx.h"
#include "formats/Png.h"
#include "formats/Targa.h"
#include "formats/Tiff.h"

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
