// Photo CD pictures (formats/Pcd): the input is a Photo CD file. A picture that loads is the
// base image, 768 x 512 or turned to 512 x 768, and saved (as a BMP file) it reads back the same.
#include "formats/images/Pcd.h"
#include "fuzz/RasterFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::LimitPictureSizes();
    TPCDImage Image;
    if (!fuzz::LoadPicture(Image, {Data, Size})) return 0;
    MV_FUZZ_CHECK((Image.Width() == 768 && Image.Height() == 512) ||
                      (Image.Width() == 512 && Image.Height() == 768),
                  "the picture is not the base image's size");
    fuzz::CheckBmpRoundTrip(Image);
    return 0;
}
