// The user's and the system's settings for mouse timing, the wheel and scroll bars, read from
// the toolkit, with the usual desktop values while no application object runs.
#pragma once

#include <cstdint>

namespace mv::platform {

// The longest time between two clicks that still makes a double click, in milliseconds.
uint32_t DoubleClickTime();
// Lines to scroll per wheel notch (-1: a page per notch).
int32_t WheelScrollLines();
// The width of a vertical scroll bar and the height of a horizontal one, in pixels.
int32_t ScrollBarWidth();
int32_t ScrollBarHeight();

} // namespace mv::platform
