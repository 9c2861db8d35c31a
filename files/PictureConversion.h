// Picture bytes in another form than the image holds them: a picture's own metafile unpacked
// from its zlib-compressed form, and the conversions between metafiles and bitmaps (Windows
// metafile bits of an enhanced metafile or bitmap, a PNG rendering of a metafile, the file
// types of Save Picture As). Raster files are decoded and encoded through the picture-format
// registry, so a conversion to a type whose format is not registered yields no data and the
// caller keeps the picture in the form it has.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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

// The image's PNG rendering for a file being written (its PngCopy, made once and kept), in
// the fewest bits a pixel its colours allow, as a reader keeps a PNG it reads: the file read
// back holds the same PNG, and saving it again writes the same bytes.
void MakeWrittenPngCopy(TDocObjectImage& Image);

// The picture as a file of picture file type Type (0 bitmap, 1 enhanced metafile, 2 Windows
// metafile with its placeable header, 3 JPEG, 4 GIF, 5 PNG, 6 TIFF): true (the hook contract
// of Save Picture As) with the file's bytes in Data, empty when the picture cannot be decoded
// or the type's format is not registered. The image itself is left as it was.
bool ConvertPictureFile(TDocObject& Picture, int32_t Type, std::vector<uint8_t>& Data);

// Tests replace the conversion through TFilesHooks::PictureConversion (files/Hooks.h).

// The packed bytes of a metafile image as the metafile itself: inflated into Out when they are
// compressed. False (Out empty) when the image has no packed bytes or they do not inflate.
// Uncompressed bytes are not copied: View then points at the image's own bytes.
bool UnpackedMetafileBytes(const TDocObjectImage& Image, TMemory& Out, const uint8_t*& View,
                           int32_t& Size);

} // namespace mv
