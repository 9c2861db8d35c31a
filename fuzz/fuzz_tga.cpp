// Targa pictures (formats/Targa): the input is a Targa file. A picture that loads is a 1-, 8-
// or 24-bit bitmap of the header's size, and saved (as a BMP file) it reads back the same.
#include "formats/images/Targa.h"
#include "fuzz/RasterFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::LimitPictureSizes();
    TTargaImage Image;
    if (!fuzz::LoadPicture(Image, {Data, Size})) return 0;
    const platform::TPixelFormat F = Image.PixelFormat();
    MV_FUZZ_CHECK(F == platform::TPixelFormat::pf1bit || F == platform::TPixelFormat::pf8bit ||
                      F == platform::TPixelFormat::pf24bit,
                  "an unexpected pixel format");
    MV_FUZZ_CHECK(Image.Width() == (Data[12] | (Data[13] << 8)) &&
                      Image.Height() == (Data[14] | (Data[15] << 8)),
                  "the size is not the header's");
    fuzz::CheckBmpRoundTrip(Image);
    return 0;
}
