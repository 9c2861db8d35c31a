// The pixel coding of GIF frames: variable-length-code LZW data (a minimum code size byte,
// sub-blocks of at most 255 bytes each preceded by its length, an empty block) to and from the
// rows of a 1-, 4- or 8-bit palette bitmap, with the interlaced row order; and the reduction of
// a true-colour picture to 256 colours before it is encoded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gdi/Graphic.h"

namespace mv {

// Decodes a frame's data into Pixels, a 1-, 4- or 8-bit bitmap already sized to the frame.
// Pixel values are masked to TableBits (1..8). Rows the data does not reach keep their
// pixels. Returns false when the data was damaged (a minimum code size outside 2..9, a string
// chain longer than the table, codes past the table); decoding then stops early.
bool GifDecode(std::span<const uint8_t> Data, bool Interlaced, int TableBits,
               platform::TBitmap& Pixels);

// Appends the minimum code size byte, the data sub-blocks and the empty block for the pixels
// of a 1-, 4- or 8-bit bitmap (rows from the top, left to right) to Output.
void GifEncode(std::vector<uint8_t>& Output, const platform::TBitmap& Pixels);

// An 8-bit copy of the picture with a 256-entry palette of its most frequent colours (colours
// narrowed to fewer bits while there are more than 2,049 of them); an 8-bit picture is copied
// unchanged. The picture itself is not changed.
std::unique_ptr<platform::TBitmap> ReduceTo256Colors(const platform::TBitmap& Bitmap);

} // namespace mv
