#include "platform/base/Heap.h"

#include <malloc.h>

namespace mv::platform {

void TuneHeap() {
    // Fixed values also stop the allocator's own adjusting of the thresholds as it goes.
    constexpr int TrimThreshold = 64 << 20;
    constexpr int TopPad = 16 << 20;
    constexpr int MmapThreshold = 32 << 20;
    mallopt(M_TRIM_THRESHOLD, TrimThreshold);
    mallopt(M_TOP_PAD, TopPad);
    mallopt(M_MMAP_THRESHOLD, MmapThreshold);
}

} // namespace mv::platform
