// TIFF pictures (formats/Tiff): the input is a TIFF file. It is decoded; a picture that loads
// is written back, and the copy must read back to the same size and pixels (as 24-bit colour).
#include "formats/images/Tiff.h"
#include "fuzz/RasterFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::LimitPictureSizes();
    TTiffImage Image;
    if (!fuzz::LoadPicture(Image, {Data, Size})) return 0;
    fuzz::CheckSaveRoundTrip<TTiffImage>(Image, false);
    return 0;
}
