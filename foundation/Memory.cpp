#include "foundation/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/Exceptions.h"

namespace mv {

namespace {

// Blocks up to this capacity move when they shrink to fit (see ShrinkToFit).
constexpr int32_t ShrinkMovesBelow = 4096;

} // namespace

TMemory::TMemory(TMemory&& other) noexcept
    : Data(other.Data), Capacity(other.Capacity), Size(other.Size) {
    other.Capacity = 0;
    other.Data = nullptr;
    other.Size = 0;
}

TMemory& TMemory::operator=(TMemory&& other) noexcept {
    if (this != &other) {
        if (Capacity > 0) std::free(Data);
        Capacity = other.Capacity;
        Data = other.Data;
        Size = other.Size;
        other.Capacity = 0;
        other.Data = nullptr;
        other.Size = 0;
    }
    return *this;
}

TMemory::~TMemory() {
    if (Capacity > 0) std::free(Data);
}

int32_t TMemory::CapacityFor(int32_t N, int32_t Current) {
    if (N == Current) return Current;
    if (N <= 0) return 0;
    if (N >= 256) {
        if (N <= Current) return Current;
        int64_t grown = int64_t(N) + N / 4;
        if (grown > std::numeric_limits<int32_t>::max())
            grown = std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(grown);
    }
    if (N < 16) return 16;
    if (N < 32) return 32;
    if (N < 64) return 64;
    if (N < 128) return 128;
    return 256;
}

void TMemory::SetSize(int32_t N) {
    if (N < 0) N = 0;
    const int32_t oldSize = Size;
    Size = N;
    if (N == Capacity) return;
    if (N == 0) {
        if (Capacity > 0) std::free(Data);
        Data = nullptr;
        Capacity = 0;
        return;
    }
    int32_t cap = CapacityFor(N, Capacity);
    if (cap == Capacity) return;
    void* block = Capacity > 0 ? std::realloc(Data, size_t(cap)) : std::malloc(size_t(cap));
    if (!block) {
        // The old block is still valid after a failed realloc. Size and Capacity go back to
        // describe it, so that a caller who survives the error (an emergency save reads every
        // paragraph) never reads or writes past the real block.
        Size = std::min(oldSize, Capacity);
        throw EOutOfMemory();
    }
    Capacity = cap;
    Data = static_cast<uint8_t*>(block);
}

void TMemory::ShrinkToFit() {
    if (Size == 0 || Size >= Capacity) return;
    // A small block moves to a fresh block of its size and is freed whole, so that the next
    // buffer growing through the same sizes takes it again; shrinking it in place would leave
    // a sliver behind it that few requests fit, or (under the heap's smallest block) nothing
    // given back. A large block shrinks where it is. A failure leaves the larger block.
    if (Capacity <= ShrinkMovesBelow) {
        if (void* block = std::malloc(size_t(Size))) {
            std::memcpy(block, Data, size_t(Size));
            std::free(Data);
            Data = static_cast<uint8_t*>(block);
            Capacity = Size;
        }
        return;
    }
    if (void* block = std::realloc(Data, size_t(Size))) {
        Data = static_cast<uint8_t*>(block);
        Capacity = Size;
    }
}

void TMemory::Attach(void* Buffer, int32_t Len) {
    Clear();
    Data = static_cast<uint8_t*>(Buffer);
    Capacity = Len;
    Size = Len;
}

void TMemory::SetData(const void* Src, int32_t Count) {
    SetSize(Count);
    if (Count > 0) std::memmove(Data, Src, size_t(Count));
}

void TMemory::Append(const void* Src, int32_t Count) {
    if (Count <= 0) return;
    int32_t p = Size;
    // Src may point into our own block, which SetSize can move.
    if (Capacity > 0 && Src >= Data && Src < Data + Capacity) {
        ptrdiff_t off = static_cast<const uint8_t*>(Src) - Data;
        SetSize(p + Count);
        std::memmove(Data + p, Data + off, size_t(Count));
        return;
    }
    SetSize(p + Count);
    std::memcpy(Data + p, Src, size_t(Count));
}

void TMemory::AppendByte(uint8_t B) {
    SetSize(Size + 1);
    Data[Size - 1] = B;
}

void TMemory::AppendWord(uint16_t W) {
    SetSize(Size + 2);
    Data[Size - 2] = uint8_t(W);
    Data[Size - 1] = uint8_t(W >> 8);
}

void TMemory::AppendDWord(uint32_t D) {
    SetSize(Size + 4);
    for (int i = 0; i < 4; ++i)
        Data[Size - 4 + i] = uint8_t(D >> (8 * i));
}

void TMemory::Insert(const void* Src, int32_t Pos, int32_t Count) {
    if (Count <= 0) return;
    int32_t old = Size;
    bool inside = Capacity > 0 && Src >= Data && Src < Data + Capacity;
    ptrdiff_t off = inside ? static_cast<const uint8_t*>(Src) - Data : 0;
    SetSize(old + Count);
    std::memmove(Data + Pos + Count, Data + Pos, size_t(old - Pos));
    if (inside) {
        // The source moved up by Count when it stood at or after Pos.
        if (off >= Pos) off += Count;
        std::memmove(Data + Pos, Data + off, size_t(Count));
    } else {
        std::memcpy(Data + Pos, Src, size_t(Count));
    }
}

void TMemory::Delete(int32_t Pos, int32_t Count) {
    if (Count <= 0) return;
    std::memmove(Data + Pos, Data + Pos + Count, size_t(Size - Pos - Count));
    SetSize(Size - Count);
}

void TMemory::Read(void* Dest, int32_t Pos, int32_t Count) const {
    if (Count > 0) std::memcpy(Dest, Data + Pos, size_t(Count));
}

void TMemory::Assign(const TMemory& Other) {
    if (&Other == this) return;
    SetSize(Other.Size);
    if (Other.Size > 0) std::memcpy(Data, Other.Data, size_t(Other.Size));
}

void TMemory::LoadFromFile(const std::filesystem::path& FileName) {
    std::FILE* f = std::fopen(FileName.c_str(), "rb");
    if (!f) throw EFileError("Cannot open file \"" + FileName.string() + "\"");
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    if (std::fseek(f, 0, SEEK_END) != 0) throw EFileError("Stream read error");
    long long len = ftello(f);
    if (len < 0 || len > std::numeric_limits<int32_t>::max())
        throw EFileError("File \"" + FileName.string() + "\" is too large");
    std::rewind(f);
    SetSize(static_cast<int32_t>(len));
    if (len > 0 && std::fread(Data, 1, size_t(len), f) != size_t(len))
        throw EFileError("Stream read error");
}

void TMemory::SaveToFile(const std::filesystem::path& FileName) const {
    std::FILE* f = std::fopen(FileName.c_str(), "wb");
    if (!f) throw EFileError("Cannot create file \"" + FileName.string() + "\"");
    bool ok = Size <= 0 || std::fwrite(Data, 1, size_t(Size), f) == size_t(Size);
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) throw EFileError("Stream write error");
}

} // namespace mv
