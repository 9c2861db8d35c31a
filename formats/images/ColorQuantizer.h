// Colour reduction of bitmaps: an octree quantizer (TColorQuantizer) that finds a palette of at
// most N colours, a cached nearest-colour lookup (TColorLookup), a serpentine error-diffusion
// ditherer (TDitherer), and the bitmap routines built on them: reduce a picture to 2..256
// colours, store a picture of at most 256 colours as a palette bitmap of the smallest depth,
// collect the distinct colours of a picture, rotate.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"

namespace mv {

// Colour values here are 0x00RRGGBB: a 24-bit pixel (blue, green, red) read as a little-endian
// number.
constexpr uint32_t ColorValue(uint8_t R, uint8_t G, uint8_t B) {
    return uint32_t(B) | (uint32_t(G) << 8) | (uint32_t(R) << 16);
}

// One node of the quantizer's octree. A leaf sums the pixels that reached it.
struct TOctreeNode {
    bool IsLeaf = false;
    // 64-bit sums, so that a picture of many millions of pixels of one colour keeps it.
    uint64_t PixelCount = 0;
    uint64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
    TOctreeNode* Next = nullptr; // the next node of its level's reducible list
    std::array<std::unique_ptr<TOctreeNode>, 8> Child;
};

// Builds a palette of at most MaxColors colours from the colours added to it, merging the most
// recently created deepest nodes whenever there are more leaves than colours.
class TColorQuantizer {
public:
    explicit TColorQuantizer(int MaxColors);
    void AddColor(uint8_t R, uint8_t G, uint8_t B);
    // One entry per leaf (the mean of its pixels), depth first; then black up to MaxColors.
    platform::TLogPalette Palette() const;
    int LeafCount() const { return FLeafCount; }

private:
    std::unique_ptr<TOctreeNode> NewNode(int Level);
    void Reduce();

    std::unique_ptr<TOctreeNode> FRoot;
    int FLeafCount = 0;
    std::array<TOctreeNode*, 8> FReducible{};
    int FMaxColors;
};

// The nearest palette entry of a colour (least sum of channel differences), cached by a
// 15-bit key of the colour: two colours with the same key get the index found for the first.
class TColorLookup {
public:
    explicit TColorLookup(const platform::TLogPalette& Palette);
    // The index of the entry; Entry receives its colour.
    int Lookup(uint8_t R, uint8_t G, uint8_t B, platform::TPaletteEntry& Entry);

private:
    const platform::TLogPalette& FPalette;
    std::vector<int16_t> FCache;
};

// Maps the pixels of one row after another to palette indices, walking the rows in serpentine
// order and spreading each pixel's error over the pixels ahead and the two rows below (or
// mapping without error diffusion).
class TDitherer {
public:
    TDitherer(int32_t Width, TColorLookup& Lookup, bool Dither);
    // The palette index of the pixel at the current column, then steps one column on.
    int Dither(uint8_t R, uint8_t G, uint8_t B);
    // Turns round at the end of a row.
    void NextLine();
    int32_t Column() const { return FColumn; }
    int Direction() const { return FDirection; }

private:
    int32_t FWidth;
    int FDirection = 1;
    int32_t FColumn = 0;
    TColorLookup& FLookup;
    bool FDither;
    // Current, next and after-next error rows of red, green and blue, with two spare entries
    // at either end.
    std::array<std::vector<int32_t>, 9> FErrors;
};

// Set around calls of ReduceBitmapColorDepth by writers whose readers do not take 4-bit
// pictures: pictures of 3 to 16 colours then become 8-bit.
extern std::atomic<bool> NoFourBitPalettes;

// Called after every row with the number of rows done so far.
using TColorProgress = std::function<void(int32_t)>;

// A new 8-bit bitmap of the picture's size with 2^(Depth + 1) palette colours (Depth 0..7):
// the most frequent colours for up to 16 colours when the picture has few, otherwise the
// octree palette. The caller makes sure the picture has more colours than that.
std::unique_ptr<platform::TBitmap> ReduceBitmapColors(const platform::TBitmap& Bitmap, int Depth,
                                                      const TColorProgress& Progress = {});
// The octree route: palette from the quantizer, error diffusion for 64 colours and more.
// The picture must be 24-bit.
std::unique_ptr<platform::TBitmap> QuantizeBitmap(const platform::TBitmap& Bitmap, int Depth,
                                                  const TColorProgress& Progress = {});
// A picture of at most 256 colours becomes a 1-, 4- or 8-bit bitmap whose palette is its
// colours in ascending order; any other picture is left 24-bit. Changes the bitmap in place.
void ReduceBitmapColorDepth(platform::TBitmap& Bitmap);
// Appends the distinct colour values of the picture (as 24-bit) not yet in List.
void CollectBitmapColors(const platform::TBitmap& Bitmap, std::vector<uint32_t>& List);
// The picture turned 90 degrees counter-clockwise; 8- and 24-bit pixels are moved, the copy
// keeps the format and palette.
void RotateBitmap90(platform::TBitmap& Bitmap);

// Plays the metafile on white into Bitmap, sized to Size or, when Size's width is 0, to the
// metafile's own pixel size, and stores it with the smallest depth its colours allow. False
// (the bitmap unchanged) when the size is over the picture limits.
bool MetafileToBitmap(const platform::TEnhMetaFile& Metafile, platform::TBitmap& Bitmap,
                      TSize Size = {});
// A metafile of the picture's size holding it drawn at (0, 0); the transparent colour of a
// transparent picture shows white.
std::unique_ptr<platform::TEnhMetaFile> BitmapToMetafile(const platform::TBitmap& Bitmap);

} // namespace mv
