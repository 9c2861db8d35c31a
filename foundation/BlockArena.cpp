/*
 * Hands out blocks by size class from large mapped regions and leaves sizes outside its range to
 * the heap. Allocate takes a freed block of the class if there is one and carves a new one
 * otherwise; Free puts it back on that class's list. The size given at release picks the route and
 * the list again, so it must match the size given at allocation. One lock guards the lists, the
 * regions and the count of bytes in use.
 */
#include "foundation/BlockArena.h"

#include <bit>
#include <cstdlib>

#include "platform/base/Heap.h"
#include "platform/base/Sanitized.h"

namespace mv {

namespace {

// Instrumented builds take every block from the heap, where the address checker watches its
// bounds; the arena itself is tested on its own.
#if defined(MV_ADDRESS_SANITIZED)
constexpr bool UseArena = false;
#else
constexpr bool UseArena = true;
#endif

// malloc(0) may return null, which would look like exhausted memory here, so one byte is requested
// instead.
void* HeapBlock(size_t Size) {
    void* Block = std::malloc(Size > 0 ? Size : 1);
    if (!Block) throw std::bad_alloc();
    return Block;
}

} // namespace

TBlockArena::~TBlockArena() {
    ReleaseRegions();
}

int32_t TBlockArena::ClassOf(size_t Size) {
    if (Size <= 128) return Size == 0 ? 0 : int32_t((Size + 15) / 16) - 1;
    // 2^P < Size <= 2^(P+1): eight classes of 2^(P-3) bytes apart.
    const int32_t P = int32_t(std::bit_width(Size - 1)) - 1;
    // For 200 bytes P is 7, Step 16 and K 13 - 8 = 5: class 12, whose blocks hold 208. Taking Size
    // - 1 above keeps a power of two in the lower doubling, so 256 gives class 15, of exactly 256.
    // MaxArenaBlock gives class 95, the last list.
    const size_t Step = size_t(1) << (P - 3);
    const int32_t K = int32_t((Size + Step - 1) / Step) - 8; // 1 ... 8
    return 8 + (P - 7) * 8 + K - 1;
}

size_t TBlockArena::ClassSize(int32_t Class) {
    if (Class < 8) return size_t(Class + 1) * 16;
    const int32_t P = 7 + (Class - 8) / 8, K = (Class - 8) % 8 + 1;
    return size_t(8 + K) << (P - 3);
}

void* TBlockArena::Carve(size_t Size) {
    // The caller holds Lock. Before the first region both pointers are null, so the room is 0 and
    // a region is mapped; later, a remainder too short for the block is left behind.
    if (size_t(End - Next) < Size) {
        void* Region = platform::MapLargeBlock(ArenaRegionSize);
        if (!Region) throw std::bad_alloc();
        Regions.push_back(static_cast<uint8_t*>(Region));
        Next = static_cast<uint8_t*>(Region);
        End = Next + ArenaRegionSize;
    }
    void* Block = Next;
    Next += Size;
    return Block;
}

void* TBlockArena::Allocate(size_t Size) {
    if (Size > MaxArenaBlock) return HeapBlock(Size);
    const int32_t Class = ClassOf(Size);
    const size_t Rounded = ClassSize(Class);
    std::lock_guard<std::mutex> Guard(Lock);
    void* Block;
    if (TFreeBlock* F = FreeLists[Class]) {
        FreeLists[Class] = F->Next;
        Block = F;
    } else {
        Block = Carve(Rounded);
    }
    InUse += Rounded;
    return Block;
}

void TBlockArena::Free(void* Block, size_t Size) {
    if (!Block) return;
    if (Size > MaxArenaBlock) {
        std::free(Block);
        return;
    }
    const int32_t Class = ClassOf(Size);
    std::lock_guard<std::mutex> Guard(Lock);
    // The link is stored in the freed block itself; the smallest class has 16 bytes, enough for a
    // pointer.
    auto* F = static_cast<TFreeBlock*>(Block);
    F->Next = FreeLists[Class];
    FreeLists[Class] = F;
    InUse -= ClassSize(Class);
    // Nothing in use: the regions go back (a document that held indexes was closed).
    if (InUse == 0) ReleaseRegions();
}

void TBlockArena::ReleaseRegions() {
    for (uint8_t* Region : Regions)
        platform::UnmapLargeBlock(Region, ArenaRegionSize);
    Regions.clear();
    // The list links lie inside the regions just unmapped, so no list may keep one.
    for (TFreeBlock*& F : FreeLists)
        F = nullptr;
    Next = End = nullptr;
}

size_t TBlockArena::BytesInUse() const {
    std::lock_guard<std::mutex> Guard(Lock);
    return InUse;
}

size_t TBlockArena::BytesMapped() const {
    std::lock_guard<std::mutex> Guard(Lock);
    return Regions.size() * ArenaRegionSize;
}

TBlockArena& SharedBlockArena() {
    static TBlockArena* Arena = new TBlockArena();
    return *Arena;
}

void* ArenaAllocate(size_t Size) {
    if constexpr (!UseArena) return HeapBlock(Size);
    return SharedBlockArena().Allocate(Size);
}

void ArenaFree(void* Block, size_t Size) {
    if constexpr (!UseArena) {
        std::free(Block);
        return;
    }
    SharedBlockArena().Free(Block, Size);
}

void* LargeAllocate(size_t Size) {
    if (!UseArena || Size < LargeBlockMin) return HeapBlock(Size);
    void* Block = platform::MapLargeBlock(Size);
    if (!Block) throw std::bad_alloc();
    return Block;
}

void LargeFree(void* Block, size_t Size) {
    if (!UseArena || Size < LargeBlockMin)
        std::free(Block);
    else
        platform::UnmapLargeBlock(Block, Size);
}

} // namespace mv
