#include "files/PictureConversion.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "document/DocObjects.h"
#include "foundation/Memory.h"

namespace mv {

namespace {

TPictureConverter TestConverter;

// A metafile larger than this is not unpacked (a damaged stream cannot make the writer
// allocate without bound).
constexpr int32_t MaxUnpackedMetafile = 256 << 20;

} // namespace

int32_t ConvertPicture(TDocObject& Object, TPictureConversion To, TMemory& Out) {
    if (TestConverter) {
        const int32_t N = TestConverter(Object, To, Out);
        return N > 0 && N <= Out.Size ? N : 0;
    }
    // Drawing a metafile, turning a bitmap into one and encoding PNG belong to the picture
    // code, which cannot yet do it.
    return 0;
}

void SetTestPictureConverter(TPictureConverter Converter) {
    TestConverter = std::move(Converter);
}

bool UnpackedMetafileBytes(const TDocObjectImage& Image, TMemory& Out, const uint8_t*& View,
                           int32_t& Size) {
    View = nullptr;
    Size = 0;
    if (Image.Packed.empty() || Image.Packed.size() > size_t(INT32_MAX)) return false;
    if (!Image.IsCompressed) {
        View = Image.Packed.data();
        Size = int32_t(Image.Packed.size());
        return true;
    }
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK) return false;
    Z.next_in = const_cast<Bytef*>(Image.Packed.data());
    Z.avail_in = uInt(Image.Packed.size());
    // The unpacked size the image records is the first guess; a stream that holds more grows
    // the buffer.
    int32_t Want = std::clamp(Image.UncompressedSize, 256, MaxUnpackedMetafile);
    Out.SetSize(Want);
    int32_t Done = 0;
    int Rc = Z_OK;
    while (Rc == Z_OK) {
        if (Done == Out.Size) {
            if (Out.Size >= MaxUnpackedMetafile) break;
            Out.SetSize(std::min(MaxUnpackedMetafile, Out.Size * 2));
        }
        Z.next_out = Out.Data + Done;
        Z.avail_out = uInt(Out.Size - Done);
        Rc = inflate(&Z, Z_NO_FLUSH);
        Done = Out.Size - int32_t(Z.avail_out);
    }
    inflateEnd(&Z);
    if (Rc != Z_STREAM_END || Done == 0) {
        Out.SetSize(0);
        return false;
    }
    Out.SetSize(Done);
    View = Out.Data;
    Size = Done;
    return true;
}

} // namespace mv
