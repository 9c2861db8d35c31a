// JPEG pictures (formats/Jpeg over libjpeg): the input is a JPEG file. A picture that loads
// keeps the input as its bytes (saving writes them unchanged), and compressed anew it reads
// back at the same size. No input may end the process through libjpeg's error handling.
#include <vector>

#include "formats/images/Jpeg.h"
#include "fuzz/RasterFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::LimitPictureSizes();
    TJPEGImage Image;
    if (!fuzz::LoadPicture(Image, {Data, Size})) return 0;
    MV_FUZZ_CHECK(Image.Width() > 0 && Image.Height() > 0, "an empty picture loaded");
    MV_FUZZ_CHECK(Image.Data() == std::vector<uint8_t>(Data, Data + Size),
                  "the kept bytes are not the file");
    if (int64_t(Image.Width()) * Image.Height() > (1 << 18)) return 0;
    Image.SetCompressionQuality(50);
    Image.Compress();
    TJPEGImage Again;
    MV_FUZZ_CHECK(fuzz::LoadPicture(Again, Image.Data()), "a compressed picture does not load");
    MV_FUZZ_CHECK(Again.Width() == Image.Width() && Again.Height() == Image.Height(),
                  "the size changed");
    return 0;
}
