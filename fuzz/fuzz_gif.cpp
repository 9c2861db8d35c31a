// GIF pictures (formats/Gif): the input is a GIF file. It is read and every frame decoded; a
// picture that loads is written back, and the copy must read back to the same frames and
// pixels. The first frame is also encoded afresh from its pixels (and, when small, from a
// true-colour copy through the 256-colour reduction), and must read back the same.
#include <string>

#include "formats/images/ColorQuantizer.h"
#include "formats/images/Gif.h"
#include "foundation/Exceptions.h"
#include "fuzz/RasterFuzz.h"

using namespace mv;

namespace {

// The frame's pixels, or null when the frame cannot be decoded.
const platform::TBitmap* Decoded(const TGIFFrame& Frame) {
    try {
        return &Frame.Bitmap();
    } catch (const EAbort&) {
    } catch (const platform::EInvalidGraphic&) {
    }
    return nullptr;
}

bool SamePixels(const platform::TBitmap& A, const platform::TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    for (int32_t Y = 0; Y < A.Height(); ++Y)
        for (int32_t X = 0; X < A.Width(); ++X)
            if (A.GetPixel(X, Y) != B.GetPixel(X, Y)) return false;
    return true;
}

std::vector<uint8_t> Save(TGIFImage& Image) {
    platform::TMemoryStream Out;
    Image.SaveToStream(Out);
    return Out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::LimitPictureSizes();
    TGIFImage Image;
    if (!fuzz::LoadPicture(Image, {Data, Size})) return 0;
    int64_t Pixels = 0;
    for (int i = 0; i < Image.FrameCount(); ++i)
        Pixels += int64_t(Image.Frame(i).Width()) * Image.Frame(i).Height();
    if (Pixels > (1 << 20)) return 0;
    for (int i = 0; i < Image.FrameCount(); ++i)
        Decoded(Image.Frame(i));

    // A frame of no pixels is written with a size of 0, which a reader takes as the logical
    // screen's size (perhaps past the picture limits): such pictures are only written and read.
    bool NoPixels = false;
    for (int i = 0; i < Image.FrameCount(); ++i)
        NoPixels |= Image.Frame(i).Width() <= 0 || Image.Frame(i).Height() <= 0;
    TGIFImage Again;
    if (NoPixels) {
        fuzz::LoadPicture(Again, Save(Image));
        return 0;
    }
    MV_FUZZ_CHECK(fuzz::LoadPicture(Again, Save(Image)), "a written picture does not load");
    MV_FUZZ_CHECK(Again.FrameCount() == Image.FrameCount(), "the number of frames changed");
    for (int i = 0; i < Image.FrameCount(); ++i) {
        const platform::TBitmap* A = Decoded(Image.Frame(i));
        const platform::TBitmap* B = Decoded(Again.Frame(i));
        MV_FUZZ_CHECK((A == nullptr) == (B == nullptr), "a frame decodes in one copy only");
        if (A) MV_FUZZ_CHECK(SamePixels(*A, *B), "a frame's pixels changed");
    }

    if (Image.FrameCount() == 0) return 0;
    const platform::TBitmap* First = Decoded(Image.Frame(0));
    if (!First) return 0;
    TGIFImage Fresh;
    Fresh.Assign(*First);
    TGIFImage FreshBack;
    MV_FUZZ_CHECK(fuzz::LoadPicture(FreshBack, Save(Fresh)), "an encoded frame does not load");
    MV_FUZZ_CHECK(SamePixels(FreshBack.GetBitmap(), *First), "an encoded frame changed");

    if (int64_t(First->Width()) * First->Height() <= 4096) {
        // A true-colour copy has at most 256 colours: the reduction keeps every one.
        platform::TBitmap True(*First);
        True.SetPixelFormat(platform::TPixelFormat::pf24bit);
        TGIFImage Reduced;
        Reduced.Assign(True);
        TGIFImage ReducedBack;
        MV_FUZZ_CHECK(fuzz::LoadPicture(ReducedBack, Save(Reduced)),
                      "a reduced frame does not load");
        MV_FUZZ_CHECK(SamePixels(ReducedBack.GetBitmap(), True), "the reduction lost a colour");
        platform::TBitmap Depth(True);
        ReduceBitmapColorDepth(Depth);
        MV_FUZZ_CHECK(SamePixels(Depth, True), "the colour-depth reduction lost a colour");
    }
    return 0;
}
