#include "platform/base/Heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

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

namespace {

size_t RoundToHugePages(size_t Size) {
    return (Size + HugePageSize - 1) / HugePageSize * HugePageSize;
}

} // namespace

void* MapLargeBlock(size_t Size) {
    if (Size == 0 || Size > SIZE_MAX / 2) return nullptr;
    const size_t Length = RoundToHugePages(Size);
    // One huge page more than needed, so that an aligned start lies inside; the ends beyond
    // the aligned block go back at once.
    const size_t Mapped = Length + HugePageSize;
    void* Raw = mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED) return nullptr;
    const uintptr_t Start = uintptr_t(Raw);
    const uintptr_t Aligned = (Start + HugePageSize - 1) & ~uintptr_t(HugePageSize - 1);
    if (Aligned > Start) munmap(Raw, Aligned - Start);
    const uintptr_t End = Aligned + Length, MappedEnd = Start + Mapped;
    if (MappedEnd > End) munmap(reinterpret_cast<void*>(End), MappedEnd - End);
    void* Block = reinterpret_cast<void*>(Aligned);
    madvise(Block, Length, MADV_HUGEPAGE); // advice only: without huge pages the block still serves
    return Block;
}

void UnmapLargeBlock(void* Block, size_t Size) {
    if (Block) munmap(Block, RoundToHugePages(Size));
}

void AdviseHugePages(void* Block, size_t Size) {
    const uintptr_t Start = uintptr_t(Block);
    const uintptr_t From = (Start + HugePageSize - 1) & ~uintptr_t(HugePageSize - 1);
    const uintptr_t To = (Start + Size) & ~uintptr_t(HugePageSize - 1);
    if (Block && To > From) madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE);
}

} // namespace mv::platform
