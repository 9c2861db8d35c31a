// Compound-file storage, reading side: the storages and streams inside a structured file of
// fixed-size sectors (Word 97 documents, embedded objects), of 512 or 4,096 bytes. Opens a
// file or a buffer, finds entries by name and reads streams. Every offset, count and chain of
// the file is checked and every chain is bounded by what the file can hold, so a damaged file
// gives a failure, never a hang or a read outside the data. The writing side is
// CompoundFileWriter.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mv::platform {

// Whether the bytes start with the 8-byte signature of a compound file.
bool IsCompoundFileSignature(std::span<const uint8_t> Head);
// Whether the file exists and starts with the signature.
bool IsStorageFile(const std::string& FileName);

// Kinds of directory entries.
enum class TStorageEntryType : uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

struct TStorageEntry {
    std::u16string Name;
    TStorageEntryType Type = TStorageEntryType::Empty;
    uint32_t Left = 0xFFFFFFFFu, Right = 0xFFFFFFFFu, Child = 0xFFFFFFFFu;
    bool Red = false; // the entry's colour in its storage's red-black tree
    uint32_t StartSector = 0;
    uint64_t Size = 0;
};

class TCompoundFile;

// One open stream: a fixed list of sectors and a size, read at any offset.
class TStorageStream {
public:
    uint64_t Size() const { return FSize; }
    // Reads up to Count bytes from Offset; the number read (fewer only at the end of the
    // stream), or -1 when the file is damaged there.
    int64_t ReadAt(uint64_t Offset, void* Dest, size_t Count) const;
    // The whole stream (at most MaxSize bytes); false when it cannot be read.
    bool ReadAll(std::vector<uint8_t>& Out, uint64_t MaxSize = UINT64_MAX) const;

private:
    friend class TCompoundFile;
    const TCompoundFile* File = nullptr;
    bool Mini = false;
    uint32_t SectorSize = 0;
    std::vector<uint32_t> Sectors;
    uint64_t FSize = 0;
};

class TCompoundFile {
public:
    ~TCompoundFile();
    TCompoundFile(const TCompoundFile&) = delete;
    TCompoundFile& operator=(const TCompoundFile&) = delete;

    // Opens a file for reading (null when it is no readable compound file).
    static std::unique_ptr<TCompoundFile> OpenFile(const std::string& FileName);
    // Works on a copy of the bytes.
    static std::unique_ptr<TCompoundFile> OpenBytes(std::span<const uint8_t> Bytes);

    const std::vector<TStorageEntry>& Entries() const { return FEntries; }
    // The root storage's entry index (0).
    static constexpr uint32_t RootEntry = 0;
    // The child of a storage with that name (compared without regard to case); -1 when none.
    int32_t FindChild(uint32_t Storage, std::u16string_view Name) const;
    // The children of a storage, in the order of their tree. Every entry belongs to one
    // storage at most: links that would reach an entry a second time are not followed.
    std::vector<uint32_t> Children(uint32_t Storage) const;
    // The storage an entry belongs to; -1 for the root and entries outside the tree.
    int32_t Parent(uint32_t Entry) const;
    // Opens a stream entry; null when the entry is no stream or its chain is damaged.
    std::unique_ptr<TStorageStream> OpenStream(uint32_t Entry) const;
    // Opens a stream of the root storage by name.
    std::unique_ptr<TStorageStream> OpenStream(std::u16string_view Name) const;
    // Opens a stream of a storage by name.
    std::unique_ptr<TStorageStream> OpenStream(uint32_t Storage, std::u16string_view Name) const;
    // 3 (512-byte sectors) or 4 (4,096-byte sectors), as the header says.
    uint16_t MajorVersion() const { return FMajorVersion; }
    uint32_t SectorSize() const { return 1u << SectorShift; }

private:
    TCompoundFile();
    friend class TStorageStream;
    struct TSource;

    bool Load();
    void BuildTree();
    uint64_t SectorOffset(uint32_t Sector) const;
    bool ReadSector(uint32_t Sector, uint8_t* Dest) const;
    // The sectors of a chain in a table, at most Limit of them; false on a loop, a bad link
    // or a chain longer than Limit.
    bool FollowChain(const std::vector<uint32_t>& Table, uint32_t Start, size_t Limit,
                     std::vector<uint32_t>& Chain) const;
    // The first Needed sectors of a stream's chain: links past them are not followed, as
    // writers may leave a chain longer than its stream needs. False on a bad link, a sector
    // met twice, a chain that ends short, a sector the table marks free or as its own, and
    // (Big: a chain of the main table) a sector that holds the file's own tables.
    bool StreamChain(const std::vector<uint32_t>& Table, uint32_t Start, size_t Needed,
                     std::vector<uint32_t>& Chain, bool Big) const;
    bool ReadChain(const std::vector<uint32_t>& Chain, std::vector<uint8_t>& Out) const;

    std::unique_ptr<TSource> Source;
    uint64_t FileSize = 0;
    uint16_t FMajorVersion = 3;
    uint32_t SectorShift = 9;
    uint32_t SectorCount = 0; // sectors the file can hold
    std::vector<uint32_t> Fat;
    // The sectors that hold the allocation table, its index, the directory and the mini
    // stream's table: no stream's data lies there.
    std::vector<bool> Reserved;
    std::vector<uint32_t> MiniFat;
    std::vector<uint32_t> MiniStreamSectors; // the root's chain: where the mini sectors lie
    uint64_t MiniStreamSize = 0;
    std::vector<TStorageEntry> FEntries;
    std::vector<std::vector<uint32_t>> FKids; // per entry: its children in tree order
    std::vector<uint32_t> FParent;            // per entry: its storage, or none
};

} // namespace mv::platform
