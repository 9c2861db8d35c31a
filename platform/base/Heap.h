// The process heap's settings, made once when a program starts, and large blocks of memory
// straight from the system.
#pragma once

#include <cstddef>

namespace mv::platform {

// Keeps freed memory at the top of the heap up to a generous threshold and grows the heap in
// large steps, instead of returning memory to the system after every large free and asking
// for it again moments later: printing, loading and the settings file free and regrow
// megabytes in a loop, and the trimming that follows each free was a third of their time.
// Safe to call more than once.
void TuneHeap();

// The size of a huge page: the unit large blocks are mapped in.
constexpr size_t HugePageSize = size_t(2) << 20;

// A block of Size bytes rounded up to whole huge pages, aligned to a huge page and zero-filled,
// mapped from the system and asked to be backed by huge pages where the system allows them
// (else it is backed by ordinary pages as any memory). Filling megabytes of fresh memory then
// costs one page fault for every huge page instead of one for every small page. Null when
// the system has no memory to give.
void* MapLargeBlock(size_t Size);
// Gives back a block of MapLargeBlock (Size as it was asked for).
void UnmapLargeBlock(void* Block, size_t Size);
// Asks for huge pages to back the whole huge pages inside a heap block that is about to be
// filled (pages of it already in use stay as they are).
void AdviseHugePages(void* Block, size_t Size);

// Advises the huge pages the heap has grown over since the last call (HeapGrowth.cpp): every
// allocation through operator new calls it, except in address-checked builds, which keep the
// checker's own operator new.
void AdviseHeapGrowth();

} // namespace mv::platform
