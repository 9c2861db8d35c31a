// What the mouse code of the document window computes for pictures and objects: the limits
// and offsets of a resize by one of the eight handles, and the pointer over each handle.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

namespace mv {

class TDocLayout;
class TDocObject;

// Handles of a selected object: 1 top left, 2 top middle, 3 top right, 4 middle left,
// 5 middle right, 6 bottom left, 7 bottom middle, 8 bottom right.
constexpr uint8_t FirstHandle = 1, LastHandle = 8;

// The smallest and largest band of a resize, in zoomed pixels: 5 % and 1000 % of the
// object's own size whatever its present scale (the smallest at least 1 pixel).
struct TResizeLimits {
    int32_t MinWidth = 1, MinHeight = 1;
    int32_t MaxWidth = 0, MaxHeight = 0;
};
TResizeLimits ObjectResizeLimits(const TDocLayout& Layout, const TDocObject& Object);

// The offsets from the press point to the edges the handle grabs (client pixels; 0 for the
// direction a middle handle does not move), so that the grabbed edge stays under the point.
TPoint ResizeHandleOffsets(uint8_t Handle, const TRect& ClientRect, TPoint Press);

// The pointer over a handle: the platform's sizing shape of its direction (the arrow for 0).
int ObjectHandleCursor(uint8_t Handle);

} // namespace mv
