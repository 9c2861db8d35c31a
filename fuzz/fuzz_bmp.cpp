// BMP files of the bitmap class (platform/gdi): the input is a BMP file. It is read; a bitmap
// that loads is written back, and the copy must read back to the same format and pixels.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/gdi/Graphic.h"

using namespace mv;

namespace {

const bool Limited = [] {
    platform::SetMaxPictureBytes(int64_t(16) << 20);
    return true;
}();

bool Load(platform::TBitmap& Bitmap, std::span<const uint8_t> Bytes) {
    platform::TMemoryStream Stream(Bytes);
    try {
        Bitmap.LoadFromStream(Stream);
        return true;
    } catch (const platform::EStreamError&) {
    } catch (const platform::EInvalidGraphic&) {
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    (void)Limited;
    platform::TBitmap Bitmap;
    if (!Load(Bitmap, {Data, Size})) return 0;
    if (int64_t(Bitmap.Width()) * Bitmap.Height() > (1 << 20)) return 0;
    platform::TMemoryStream Out;
    Bitmap.SaveToStream(Out);
    platform::TBitmap Again;
    MV_FUZZ_CHECK(Load(Again, Out.Bytes()), "a written bitmap does not load");
    MV_FUZZ_CHECK(Again.PixelFormat() == Bitmap.PixelFormat(), "the pixel format changed");
    for (int32_t Y = 0; Y < Bitmap.Height(); ++Y)
        for (int32_t X = 0; X < Bitmap.Width(); ++X)
            MV_FUZZ_CHECK(Again.GetPixel(X, Y) == Bitmap.GetPixel(X, Y), "a pixel changed");
    return 0;
}
