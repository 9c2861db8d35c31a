// A second, deliberately plain PNG decoder for the tests: whole-buffer inflate, per-sample
// extraction at any bit depth and Adam7 placement, written straight from the format's rules
// and sharing no code with TPNGImage. It returns what each pixel must show on the bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv::test::pngref {

struct TReferenceImage {
    uint32_t Width = 0, Height = 0;
    int Depth = 0, ColorType = 0;
    bool Interlaced = false;
    // The colour each pixel shows (grey and palette values through the gamma table, alpha
    // composited over white), row by row from the top.
    std::vector<TColor> Pixels;
    // The 8-bit palette index a palette-format bitmap holds for each pixel (depth 2: 5 x v).
    std::vector<int> Indices;
};

// Empty when the file is not a PNG this reference understands.
std::optional<TReferenceImage> Decode(const std::string& Bytes);

// A PNG file assembled from chunks, with correct CRCs.
struct TChunkSpec {
    std::string Type;
    std::string Data;
};
std::string BuildPng(const std::vector<TChunkSpec>& Chunks);
std::string Ihdr(uint32_t Width, uint32_t Height, int Depth, int ColorType, int Interlace = 0);
// Zlib-compresses raw rows (each already led by its filter byte).
std::string Zlib(const std::string& Raw);
std::string Inflate(const std::string& Compressed);

} // namespace mv::test::pngref
