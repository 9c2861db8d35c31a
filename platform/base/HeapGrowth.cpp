// The heap's new memory in huge pages. The allocator grows its main heap by moving the
// program break, in steps of at least the top pad TuneHeap sets; each 4 KiB page of a step is
// then faulted in on first touch. Where a fault is dear (a virtual machine pays several
// microseconds for each), laying out and printing a large document or building its word
// index spent a tenth to a quarter of its time there. Every allocation through operator new
// looks at the break afterwards (a read of the C library's own variable) and advises the
// whole huge pages the break has newly passed, before the allocator hands most of them out,
// so that they fault in 2 MiB at a time. Memory the allocator gives back when the break falls
// is advised again when it grows over it. The heap's first 64 MiB stay in small pages.
//
// The address checker's own operator new is kept in its builds: replacing it would blind
// its checks of mismatched allocation and release.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/base/Heap.h"
#include "platform/base/Sanitized.h"

namespace mv::platform {

namespace {

// The heap's first this many bytes stay in small pages: a small document's memory is not
// rounded up to whole huge pages (its loads would hold a few percent more), and its faults
// are few anyway.
constexpr uintptr_t SmallHeap = uintptr_t(64) << 20;

// The end of the part of the heap looked at so far, on a huge-page boundary (0: none yet),
// and where advice begins: SmallHeap past where the heap stood at the first look.
std::atomic<uintptr_t> AdvisedEnd{0}, AdviceFloor{0};

} // namespace

void AdviseHeapGrowth() {
    const uintptr_t whole = uintptr_t(sbrk(0)) & ~uintptr_t(HugePageSize - 1);
    uintptr_t end = AdvisedEnd.load(std::memory_order_relaxed);
    if (whole == end) return;
    if (!AdvisedEnd.compare_exchange_strong(end, whole, std::memory_order_relaxed)) return;
    // The first look only marks where the heap stood; a break that fell is followed down,
    // and what it grows over again is advised anew.
    if (end == 0) {
        AdviceFloor.store(whole + SmallHeap, std::memory_order_relaxed);
        return;
    }
    const uintptr_t from = std::max(end, AdviceFloor.load(std::memory_order_relaxed));
    if (whole > from) AdviseHugePages(reinterpret_cast<void*>(from), whole - from);
}

} // namespace mv::platform

#ifndef MV_ADDRESS_SANITIZED

void* operator new(std::size_t Size) {
    if (Size == 0) Size = 1;
    for (;;) {
        if (void* block = std::malloc(Size)) {
            mv::platform::AdviseHeapGrowth();
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

#endif
