// Memory for data made in bulk and kept: the paragraphs' word indexes (millions of small
// arrays made in one pass over a document and kept until their paragraphs change) and the
// word-frequency collection's large working arrays.
//
// TBlockArena hands out blocks of up to MaxArenaBlock bytes, carved from regions of
// ArenaRegionSize bytes that are mapped in huge pages (platform/base/Heap.h): filling the
// blocks of a long document faults in a few huge pages instead of tens of thousands of small
// ones, the cost that dominated a first count. A block's size is rounded up to its size class
// (16-byte steps up to 128 bytes, then eight classes for each doubling); a freed block goes on
// its class's list and serves the next block of that class. When no block is left in use
// (every document that held indexes was closed), the regions go back to the system. Larger
// blocks come from the heap. Safe to use from several threads.
//
// TArenaAllocator: the standard allocator over the process's arena (SharedBlockArena), for
// the containers of such data. TLargeAllocator: blocks of a megabyte or more mapped on their
// own in huge pages, smaller ones from the heap, for working arrays that are filled at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace mv {

constexpr size_t MaxArenaBlock = size_t(256) << 10;
constexpr size_t ArenaRegionSize = size_t(32) << 20;

class TBlockArena {
public:
    TBlockArena() = default;
    TBlockArena(const TBlockArena&) = delete;
    TBlockArena& operator=(const TBlockArena&) = delete;
    ~TBlockArena();

    // A block of at least Size bytes, 16-byte aligned; throws std::bad_alloc when the system
    // has no memory to give.
    void* Allocate(size_t Size);
    // Gives back a block of Allocate (Size as it was asked for).
    void Free(void* Block, size_t Size);

    // The bytes of the blocks in use (as rounded to their classes), and of the regions mapped.
    size_t BytesInUse() const;
    size_t BytesMapped() const;

    // The class of a size and the size of a class's blocks.
    static int32_t ClassOf(size_t Size);
    static size_t ClassSize(int32_t Class);
    static constexpr int32_t Classes = 8 + 8 * 11; // to 128 bytes, then 256 B ... 256 KB

private:
    void* Carve(size_t Size);
    void ReleaseRegions();

    struct TFreeBlock {
        TFreeBlock* Next;
    };
    mutable std::mutex Lock;
    TFreeBlock* FreeLists[Classes] = {};
    std::vector<uint8_t*> Regions;
    uint8_t* Next = nullptr; // the unused rest of the last region
    uint8_t* End = nullptr;
    size_t InUse = 0;
};

// The process's arena (never destroyed: blocks may be freed while the program exits).
TBlockArena& SharedBlockArena();

// Blocks past MaxArenaBlock come from the heap.
void* ArenaAllocate(size_t Size);
void ArenaFree(void* Block, size_t Size);

// Blocks of this size or more are mapped on their own.
constexpr size_t LargeBlockMin = size_t(1) << 20;

void* LargeAllocate(size_t Size);
void LargeFree(void* Block, size_t Size);

// The standard allocator over a pair of block routines.
template <class T, void* (*Allocate)(size_t), void (*Free)(void*, size_t)> struct TBlockAllocator {
    using value_type = T;
    template <class U> struct rebind { using other = TBlockAllocator<U, Allocate, Free>; };
    TBlockAllocator() noexcept = default;
    template <class U> TBlockAllocator(const TBlockAllocator<U, Allocate, Free>&) noexcept {}
    T* allocate(size_t N) {
        if (N > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(Allocate(N * sizeof(T)));
    }
    void deallocate(T* P, size_t N) noexcept { Free(P, N * sizeof(T)); }
    template <class U> bool operator==(const TBlockAllocator<U, Allocate, Free>&) const noexcept {
        return true;
    }
};

template <class T> using TArenaAllocator = TBlockAllocator<T, ArenaAllocate, ArenaFree>;
template <class T> using TLargeAllocator = TBlockAllocator<T, LargeAllocate, LargeFree>;

template <class T> using TLargeVector = std::vector<T, TLargeAllocator<T>>;
using TLargeString = std::basic_string<char, std::char_traits<char>, TLargeAllocator<char>>;

} // namespace mv
