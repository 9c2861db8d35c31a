/*
 * Finds the picture for a toolbar command and loads the image lists that buttons draw from. The
 * command identifiers and the two strips of 16 x 16 pictures come from resources, and a picture's
 * position in its strip is its identifier's position in the sorted list. A lookup first swaps a
 * command for the one whose image it borrows, then searches that list, so an index fits all four
 * image lists alike. LoadImages fills the lists; until it has run, CommandImage has only its plain
 * background to give.
 */
#include "shell/ToolbarImages.h"

#include <algorithm>

#include "foundation/Resources.h"
#include "platform/ui/Graphics.h"

namespace mv {
namespace toolbar_images {

constexpr int SmallSize = 16, LargeSize = 32;

// Commands that show another command's image.
struct TImageAlias {
    int32_t Command, ImageOf;
};
// Resolved in a single step, so an ImageOf here must not itself be listed as a Command.
constexpr TImageAlias ImageAliases[] = {
    {4534, 3930},   {4541, 4540},   {4900, 5000},   {9001, 9000},       {9002, 9000},
    {15812, 9000},  {9301, 9300},   {9302, 9300},   {9500, 1000010001}, {9501, 1000010000},
    {9502, 9332},   {9503, 9334},   {9534, 9334},   {9504, 9335},       {9535, 9335},
    {9505, 6582},   {9506, 6583},   {9530, 3580},   {9531, 150200},     {9609, 9310},
    {12001, 12000}, {12002, 12000}, {15811, 12000}, {12441, 12440},     {12442, 12440},
    {15825, 9508},  {15830, 702},   {90402, 90020}, {90403, 90040},
};

// Identifiers are stored as four bytes, lowest first: 28 23 00 00 (hex) gives 0x2328, which is
// 9000. A size that is not a multiple of 4, or a repeated identifier, yields an empty list, and
// then no command finds an image.
std::vector<int32_t> ReadCommandIds() {
    const std::span<const uint8_t> Data =
        GetResourceData("TOOLBARIMAGECOMMANDS", "TOOLBARIMAGECOMMANDS");
    std::vector<int32_t> Ids;
    if (Data.size() % 4) return Ids;
    Ids.reserve(Data.size() / 4);
    for (size_t i = 0; i + 4 <= Data.size(); i += 4) {
        const uint32_t V = uint32_t(Data[i]) | uint32_t(Data[i + 1]) << 8 |
                           uint32_t(Data[i + 2]) << 16 | uint32_t(Data[i + 3]) << 24;
        // The lookup is a binary search: a list out of order is no list at all.
        if (!Ids.empty() && int32_t(V) <= Ids.back()) return {};
        Ids.push_back(int32_t(V));
    }
    return Ids;
}

platform::TBitmapPixels ReadStrip(const char* Name) {
    platform::TBitmapPixels Strip;
    platform::DecodePicturePixels(GetResourceData(Name, "BITMAP"), Strip);
    return Strip;
}

// Fills an empty list from a strip of 16 x 16 images (the list scales them to its size);
// images beyond the identifiers are left out.
void FillList(platform::TImageList& List, const platform::TBitmapPixels& Strip, size_t Count) {
    // A list that already has images is left alone, so LoadImages may pass every list again
    // without doubling its contents.
    if (List.Count() > 0 || Strip.Empty() || Strip.Height < SmallSize) return;
    const size_t Images = std::min<size_t>(size_t(Strip.Width) / SmallSize, Count);
    platform::TBitmapPixels One;
    One.Width = One.Height = SmallSize;
    One.Pixels.resize(size_t(SmallSize) * SmallSize);
    for (size_t i = 0; i < Images; ++i) {
        // The strip's rows run across all its images: in a strip 480 pixels wide, row 1 of image 2
        // starts at 1 * 480 + 2 * 16 = 512.
        for (int y = 0; y < SmallSize; ++y)
            std::copy_n(Strip.Pixels.begin() +
                            std::ptrdiff_t(size_t(y) * Strip.Width + i * SmallSize),
                        SmallSize, One.Pixels.begin() + std::ptrdiff_t(y * SmallSize));
        List.Add(One);
    }
}

} // namespace toolbar_images

using namespace toolbar_images;

int32_t ToolbarImageAlias(int32_t Command) {
    for (const TImageAlias& A : ImageAliases)
        if (A.Command == Command) return A.ImageOf;
    return Command;
}

// With identifiers 702, 9000, 12000, command 9001 becomes 9000 and gives 1. The list must be
// ascending; an identifier not in it gives -1.
int32_t ImageIndexIn(std::span<const int32_t> CommandIds, int32_t Command) {
    const int32_t Id = ToolbarImageAlias(Command);
    const auto It = std::lower_bound(CommandIds.begin(), CommandIds.end(), Id);
    return It != CommandIds.end() && *It == Id ? int32_t(It - CommandIds.begin()) : -1;
}

const std::vector<int32_t>& ToolbarImageCommandIds() {
    // Read once, on the first call; an empty result is kept as well.
    static const std::vector<int32_t> Ids = ReadCommandIds();
    return Ids;
}

TToolbarButtonImages::TToolbarButtonImages()
    : FImages(std::make_unique<platform::TImageList>(nullptr, SmallSize, SmallSize)),
      FDisabledImages(std::make_unique<platform::TImageList>(nullptr, SmallSize, SmallSize)) {}

TToolbarButtonImages::~TToolbarButtonImages() = default;

void TToolbarButtonImages::LoadImages(bool LargeButtons) {
    const size_t Count = CommandIds().size();
    // The large lists are made on first demand and must exist before the counts below look into
    // them; with small buttons they may still be null.
    if (LargeButtons && !FLargeImages) {
        FLargeImages = std::make_unique<platform::TImageList>(nullptr, LargeSize, LargeSize);
        FLargeDisabledImages =
            std::make_unique<platform::TImageList>(nullptr, LargeSize, LargeSize);
    }
    const bool NeedNormal = FImages->Count() == 0 || (LargeButtons && FLargeImages->Count() == 0);
    const bool NeedGrayed =
        FDisabledImages->Count() == 0 || (LargeButtons && FLargeDisabledImages->Count() == 0);
    // A strip is decoded only while some list still needs it. If nothing could be added, the count
    // stays 0 and the next call tries again.
    if (NeedNormal) {
        const platform::TBitmapPixels Strip = ReadStrip("NORMALTOOLBARIMAGES");
        FillList(*FImages, Strip, Count);
        // The large list takes each image doubled (the list scales what it is given).
        if (LargeButtons) FillList(*FLargeImages, Strip, Count);
    }
    if (NeedGrayed) {
        const platform::TBitmapPixels Strip = ReadStrip("GRAYEDTOOLBARIMAGES");
        FillList(*FDisabledImages, Strip, Count);
        if (LargeButtons) FillList(*FLargeDisabledImages, Strip, Count);
    }
}

int32_t TToolbarButtonImages::ImageIndexOf(int32_t Command) const {
    return ImageIndexIn(CommandIds(), Command);
}

// An unknown command, or one whose image is not loaded, returns the plain olive square.
platform::TBitmapPixels TToolbarButtonImages::CommandImage(int32_t Command) const {
    platform::TBitmapPixels Out;
    Out.Width = Out.Height = SmallSize;
    // 0xAARRGGBB olive, opaque.
    Out.Pixels.assign(size_t(SmallSize) * SmallSize, 0xFF808000u);
    const int32_t Index = ImageIndexOf(Command);
    if (Index < 0 || Index >= FImages->Count()) return Out;
    const platform::TBitmapPixels& Img = FImages->Image(Index);
    for (size_t i = 0; i < Out.Pixels.size() && i < Img.Pixels.size(); ++i) {
        const uint32_t S = Img.Pixels[i], D = Out.Pixels[i], A = S >> 24;
        // Weights picture and background by alpha: s 255 over d 128 at A 128 gives (32640 + 16256)
        // / 255 = 191. The result never exceeds 255, so it cannot spill into the neighbouring
        // channel.
        auto Mix = [A](uint32_t s, uint32_t d) { return (s * A + d * (255 - A)) / 255; };
        Out.Pixels[i] = 0xFF000000u | Mix((S >> 16) & 255, (D >> 16) & 255) << 16 |
                        Mix((S >> 8) & 255, (D >> 8) & 255) << 8 | Mix(S & 255, D & 255);
    }
    return Out;
}

} // namespace mv
