// Millisecond tick count for timing user activity, timers and time-outs.
#pragma once

#include <cstdint>

namespace mv::platform {

// Milliseconds since an arbitrary start, monotonic, wrapping at 2^32 like a system tick count.
uint32_t GetTickCount();
// The same without wrapping.
uint64_t GetTickCount64();

}  // namespace mv::platform
