// TMemory: the growable byte buffer used for paragraph text, selections, kerning pairs,
// writer output and whole file images. Small buffers live in five bucket sizes so that many
// small paragraph buffers stay on few heap size classes; large ones grow by a quarter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace mv {

class TMemory {
public:
    TMemory() = default;
    TMemory(const TMemory& other) { Assign(other); }
    TMemory& operator=(const TMemory& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    TMemory(TMemory&& other) noexcept;
    TMemory& operator=(TMemory&& other) noexcept;
    // Not virtual: a buffer is 16 bytes, every paragraph holds two, and nothing frees a
    // derived buffer through a TMemory pointer.
    ~TMemory();

    // The pointer first and the two counts together: 16 bytes, no padding.
    uint8_t* Data = nullptr;
    int32_t Capacity = 0;
    int32_t Size = 0;

    // Sets Size to N and adjusts the block by the capacity rule.
    void SetSize(int32_t N);
    void Clear() { SetSize(0); }
    // Gives the block back down to Size bytes (a buffer that is done growing).
    void ShrinkToFit();
    // Takes ownership of a block from the same heap (malloc); no copy.
    void Attach(void* Buffer, int32_t Len);
    void SetData(const void* Src, int32_t Count);
    void Append(const void* Src, int32_t Count);
    void AppendMemory(const TMemory& Other) { Append(Other.Data, Other.Size); }
    void AppendByte(uint8_t B);
    void AppendWord(uint16_t W);
    void AppendDWord(uint32_t D);
    void Insert(const void* Src, int32_t Pos, int32_t Count);
    void Delete(int32_t Pos, int32_t Count);
    void Read(void* Dest, int32_t Pos, int32_t Count) const;
    void Assign(const TMemory& Other);
    // Throws EFileError when the file cannot be read (or is larger than a buffer can hold).
    void LoadFromFile(const std::filesystem::path& FileName);
    // Throws EFileError when the file cannot be written.
    void SaveToFile(const std::filesystem::path& FileName) const;

    std::span<const uint8_t> Bytes() const {
        return Size > 0 ? std::span<const uint8_t>(Data, size_t(Size)) : std::span<const uint8_t>();
    }
    std::span<uint8_t> Bytes() {
        return Size > 0 ? std::span<uint8_t>(Data, size_t(Size)) : std::span<uint8_t>();
    }

    // The capacity SetSize(N) gives a buffer whose capacity is Current.
    static int32_t CapacityFor(int32_t N, int32_t Current);
};

}  // namespace mv
