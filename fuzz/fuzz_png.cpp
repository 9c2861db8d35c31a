// PNG pictures (formats/Png): the input is a PNG file. It is decoded; a picture that loads is
// written back, and the copy must read back to the same size, pixel format and pixels.
#include "formats/images/Png.h"
#include "fuzz/RasterFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::LimitPictureSizes();
    TPNGImage Image;
    if (!fuzz::LoadPicture(Image, {Data, Size})) return 0;
    fuzz::CheckSaveRoundTrip<TPNGImage>(Image, true);
    return 0;
}
