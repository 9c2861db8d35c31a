// The heap's new memory in huge pages. The allocator grows its main heap by moving the
// program break, in steps of at least the top pad TuneHeap sets; each 4 KiB page of a step is
// then faulted in on first touch. Where a fault is dear (a virtual machine pays several
// microseconds for each), laying out and printing a large document or building its word
// index spent a tenth to a quarter of its time there. Every allocation through operator new
// looks at the break afterwards (a read of the C library's own variable) and advises the
// whole huge pages the break has newly passed, before the allocator hands most of them out,
// so that they fault in 2 MiB at a time. Memory the allocator gives back when the break falls
// is advised again when it grows over it.
//
// The address checker's own operator new is kept in its builds: replacing it would blind
// its checks of mismatched allocation and release.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/base/Heap.h"
#include "platform/base/Sanitized.h"


namespace mv::platform {

namespace {

// The end of the part of the heap advised so far, on a huge-page boundary (0: none yet).
std::atomic<uintptr_t> AdvisedEnd{0};

} // namespace

void AdviseHeapGrowth() {
    const uintptr_t brk = uintptr_t(sbrk(0));
    const uintptr_t whole = brk & ~uintptr_t(HugePageSize - 1);
    uintptr_t end = AdvisedEnd.load(std::memory_order_relaxed);
    if (whole == end || brk == uintptr_t(-1)) return;
    if (!AdvisedEnd.compare_exchange_strong(end, whole, std::memory_order_relaxed)) return;
    // The first look only marks where the heap stood (what it holds is in use already); a
    // break that fell is followed down, and what it grows over again is advised anew.
    if (end != 0 && whole > end)
        AdviseHugePages(reinterpret_cast<void*>(end), whole - end);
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
