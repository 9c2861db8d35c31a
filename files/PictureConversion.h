// Picture bytes the RTF writer needs in another form than the image holds them: a picture's
// own metafile unpacked from its zlib-compressed form, and the conversions that need the
// picture code (Windows metafile bits of an enhanced metafile or bitmap, a PNG rendering of a
// metafile). Until the picture code can draw and encode pictures, those conversions yield no
// data and the writer keeps the picture in the form it has.
#pragma once

#include <cstdint>
#include <functional>

namespace mv {

class TDocObject;
class TDocObjectImage;
class TMemory;

enum class TPictureConversion : uint8_t {
    WinMetafileBits, // Windows metafile bits (anisotropic mapping), for "\wmetafile8"
    PngCopy,         // a PNG rendering at the object's pixel size, for "\pngblip"
};

// Converts Object's image into Out (its size set to the bytes made) and answers their count;
// 0 when the conversion yields no data. Out keeps its capacity between calls.
int32_t ConvertPicture(TDocObject& Object, TPictureConversion To, TMemory& Out);

// Replaces the conversion for tests; null restores the built-in one.
using TPictureConverter = std::function<int32_t(TDocObject&, TPictureConversion, TMemory&)>;
void SetTestPictureConverter(TPictureConverter Converter);

// The packed bytes of a metafile image as the metafile itself: inflated into Out when they are
// compressed. False (Out empty) when the image has no packed bytes or they do not inflate.
// Uncompressed bytes are not copied: View then points at the image's own bytes.
bool UnpackedMetafileBytes(const TDocObjectImage& Image, TMemory& Out, const uint8_t*& View,
                           int32_t& Size);

} // namespace mv
