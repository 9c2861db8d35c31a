// The command images that toolbars, menus and the command lists of dialogs share: two
// built-in strips of 16 x 16 images (normal and greyed) in the order of a built-in list of
// image identifiers, and their double-size copies for large buttons, scaled in memory.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/Types.h"

namespace mv {
namespace platform {
class TCanvas;
class TImageList;
struct TBitmapPixels;
} // namespace platform

// The command whose image a command shows (the command itself when it has no alias).
int32_t ToolbarImageAlias(int32_t Command);
// The position of Command (after its alias) in an ascending list of image identifiers; -1
// when it is not there.
int32_t ImageIndexIn(std::span<const int32_t> CommandIds, int32_t Command);
// The image identifiers of the built-in strips, ascending (empty when the built-in list is
// damaged).
const std::vector<int32_t>& ToolbarImageCommandIds();

class TToolbarButtonImages {
public:
    // The identifiers and the two 16 x 16 lists, still empty.
    TToolbarButtonImages();
    ~TToolbarButtonImages();
    TToolbarButtonImages(const TToolbarButtonImages&) = delete;
    TToolbarButtonImages& operator=(const TToolbarButtonImages&) = delete;

    const std::vector<int32_t>& CommandIds() const { return ToolbarImageCommandIds(); }
    // Fills the lists still empty from the strips; with LargeButtons the 32 x 32 lists too
    // (made on first need and kept when large buttons are turned off again).
    void LoadImages(bool LargeButtons);
    // The image index of a command; -1 when it has none.
    int32_t ImageIndexOf(int32_t Command) const;
    // The command's 16 x 16 image on an olive background (the look of command lists);
    // olive alone when the command has no image.
    platform::TBitmapPixels CommandImage(int32_t Command) const;

    platform::TImageList* Images() const { return FImages.get(); }
    platform::TImageList* DisabledImages() const { return FDisabledImages.get(); }
    // Null until large buttons were first used.
    platform::TImageList* LargeImages() const { return FLargeImages.get(); }
    platform::TImageList* LargeDisabledImages() const { return FLargeDisabledImages.get(); }

private:
    std::unique_ptr<platform::TImageList> FImages, FDisabledImages;
    std::unique_ptr<platform::TImageList> FLargeImages, FLargeDisabledImages;
};

// The olive that stands for "transparent" behind command images.
constexpr TColor ToolbarImageBackground = 0x00008080;

} // namespace mv
