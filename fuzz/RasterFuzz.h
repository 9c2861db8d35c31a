// What the fuzz targets of the picture readers share: a lower pixel-buffer limit, loading with
// the errors a bad file may raise, and the check that a picture written again reads back with
// the same size, format and pixels.
#pragma once

#include <span>

#include "foundation/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdi/Graphic.h"

namespace mv::fuzz {

// Pictures up to 16 MB of pixels, so that the fuzzer's 64 MB allocation limit finds real
// blow-ups rather than large valid pictures.
inline void LimitPictureSizes() {
    static const bool Limited = [] {
        platform::SetMaxPictureBytes(int64_t(16) << 20);
        return true;
    }();
    (void)Limited;
}

inline bool LoadPicture(platform::TGraphic& Picture, std::span<const uint8_t> Bytes) {
    platform::TMemoryStream Stream(Bytes);
    try {
        Picture.LoadFromStream(Stream);
        return true;
    } catch (const EAbort&) {
    } catch (const platform::EStreamError&) {
    } catch (const platform::EInvalidGraphic&) {
    }
    return false;
}

// A picture saved by its own class and read back as a TAgain must keep its size and pixels,
// and with SameFormat its pixel format too. Large pictures are left out (time, not faults).
template <class TAgain> void CheckSaveRoundTrip(platform::TBitmap& Image, bool SameFormat) {
    if (int64_t(Image.Width()) * Image.Height() > (1 << 20)) return;
    platform::TMemoryStream Out;
    Image.SaveToStream(Out);
    TAgain Again;
    MV_FUZZ_CHECK(LoadPicture(Again, Out.Bytes()), "a written picture does not load");
    MV_FUZZ_CHECK(Again.Width() == Image.Width() && Again.Height() == Image.Height(),
                  "the size changed");
    if (SameFormat)
        MV_FUZZ_CHECK(Again.PixelFormat() == Image.PixelFormat(), "the pixel format changed");
    for (int32_t Y = 0; Y < Image.Height(); ++Y)
        for (int32_t X = 0; X < Image.Width(); ++X)
            MV_FUZZ_CHECK(Again.GetPixel(X, Y) == Image.GetPixel(X, Y), "a pixel changed");
}

// A picture without pixels (a side of 0) is left out: the BMP format has no form for it.
inline void CheckBmpRoundTrip(platform::TBitmap& Image) {
    if (!Image.Empty()) CheckSaveRoundTrip<platform::TBitmap>(Image, true);
}

} // namespace mv::fuzz
