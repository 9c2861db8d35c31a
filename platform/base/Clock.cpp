/*
 * Reads the steady clock in milliseconds; the 32-bit count is the 64-bit one cut to its low half.
 */
#include "platform/base/Clock.h"

#include <chrono>

namespace mv::platform {

uint64_t GetTickCount64() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

}  // namespace mv::platform
