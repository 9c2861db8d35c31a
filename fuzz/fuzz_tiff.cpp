// TIFF pictures (formats/Tiff): the input is a TIFF file. It is decoded; a picture that loads
// is written back, and the copy must read back to the same size and pixels (as 24-bit colour).
#include <string>

#include "formats/Tiff.h"
#include "foundation/Exceptions.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

// Pictures up to 16 MB of pixels, so that the fuzzer's 64 MB allocation limit finds real
// blow-ups rather than large valid pictures.
const bool Limited = [] {
    platform::SetMaxPictureBytes(int64_t(16) << 20);
    return true;
}();

bool Load(TTiffImage& Image, std::span<const uint8_t> Bytes) {
    platform::TMemoryStream Stream(Bytes);
    try {
        Image.LoadFromStream(Stream);
        return true;
    } catch (const EAbort&) {
    } catch (const platform::EStreamError&) {
    } catch (const platform::EInvalidGraphic&) {
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    (void)Limited;
    TTiffImage Image;
    if (!Load(Image, {Data, Size})) return 0;
    if (int64_t(Image.Width()) * Image.Height() > (1 << 20)) return 0;
    platform::TMemoryStream Out;
    Image.SaveToStream(Out);
    TTiffImage Again;
    MV_FUZZ_CHECK(Load(Again, Out.Bytes()), "a written picture does not load");
    MV_FUZZ_CHECK(Again.Width() == Image.Width() && Again.Height() == Image.Height(),
                  "the size changed");
    for (int32_t Y = 0; Y < Image.Height(); ++Y)
        for (int32_t X = 0; X < Image.Width(); ++X)
            MV_FUZZ_CHECK(Again.GetPixel(X, Y) == Image.GetPixel(X, Y), "a pixel changed");
    return 0;
}
