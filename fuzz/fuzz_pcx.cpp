// PCX pictures (formats/Pcx): the input is a PCX file. A picture that loads is a 4-, 8- or
// 24-bit bitmap of the header's size, and saved (as a BMP file) it reads back the same.
#include "formats/images/Pcx.h"
#include "fuzz/RasterFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::LimitPictureSizes();
    TPCXImage Image;
    if (!fuzz::LoadPicture(Image, {Data, Size})) return 0;
    const platform::TPixelFormat F = Image.PixelFormat();
    MV_FUZZ_CHECK(F == platform::TPixelFormat::pf4bit || F == platform::TPixelFormat::pf8bit ||
                      F == platform::TPixelFormat::pf24bit,
                  "an unexpected pixel format");
    const int32_t W = (Data[8] | (Data[9] << 8)) - (Data[4] | (Data[5] << 8)) + 1;
    MV_FUZZ_CHECK(Image.Width() == W, "the width is not the header's");
    fuzz::CheckBmpRoundTrip(Image);
    return 0;
}
