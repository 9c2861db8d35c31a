// Metafiles (platform/gdi/Metafile): the input is an enhanced or old Windows metafile (with
// or without placeable header). It is played into a small bitmap and converted to the other
// format and back; what the converters write must read again as a metafile of its kind.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Metafile.h"

using namespace mv;
using namespace mv::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::span<const uint8_t> Bits(Data, Size);
    if (IsEnhMetaFileBits(Bits)) {
        auto Emf = SetEnhMetaFileBits(Bits);
        MV_FUZZ_CHECK(Emf != nullptr, "a sound header refused");
        MetafileToBitmap(*Emf, TSize{64, 48});
        const std::vector<uint8_t> Wmf = GetWinMetaFileBits(*Emf, MM_ANISOTROPIC);
        MV_FUZZ_CHECK(IsWinMetaFileBits(Wmf), "the converted metafile is no Windows metafile");
        auto Back = SetWinMetaFileBits(Wmf);
        MV_FUZZ_CHECK(Back != nullptr, "the converted metafile does not convert back");
        MetafileToBitmap(*Back, TSize{64, 48});
    } else if (IsWinMetaFileBits(Bits)) {
        TGdiBitmap Bitmap(64, 48);
        {
            TDeviceContext Dc(Bitmap);
            PlayWinMetaFile(Dc, Bits, TRect{0, 0, 64, 48});
        }
        auto Emf = SetWinMetaFileBits(Bits);
        if (Emf) {
            MetafileToBitmap(*Emf, TSize{64, 48});
            const std::vector<uint8_t> File = SaveWinMetafileFile(*Emf);
            MV_FUZZ_CHECK(IsWinMetaFileBits(File), "the saved file is no Windows metafile");
        }
    }
    return 0;
}
