// Compound-file storage, writing side: storages and streams created by name in memory, written
// and re-written at any offset, then laid out as one compound file (header, allocation
// tables, directory, mini stream, streams) when committed. A commit gives the bytes to a
// sink, to a buffer, or to a file through the safe save of platform/base, so that a failed
// save leaves the old file whole. Files read back with TCompoundFile (CompoundFile.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ole/CompoundFile.h"

namespace mv::platform {

// One stream being written: a position and the bytes so far.
class TStorageWriteStream {
public:
    // The largest stream a file with 512-byte sectors may hold (2 GB).
    static constexpr uint64_t MaxSize = 0x80000000u;

    uint64_t Size() const { return FBytes.size(); }
    uint64_t Position() const { return FPosition; }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    // Moves the position; past the end is allowed and a write there fills the gap with zeros.
    // False (the position unchanged) beyond MaxSize.
    bool Seek(uint64_t Offset);
    // Writes Count bytes at the position and moves past them. False, with nothing written,
    // when the stream would grow past MaxSize or memory runs out.
    bool Write(const void* Data, size_t Count);
    bool Write(std::span<const uint8_t> Data) { return Write(Data.data(), Data.size()); }
    // Cuts or extends (with zeros) the stream; the position stays where it is.
    bool SetSize(uint64_t Size);

private:
    std::vector<uint8_t> FBytes;
    uint64_t FPosition = 0;
};

class TCompoundFileWriter {
public:
    // Version 3 (512-byte sectors), what Word 97 files use, or 4 (4,096-byte sectors).
    explicit TCompoundFileWriter(uint16_t MajorVersion = 3);
    ~TCompoundFileWriter();
    TCompoundFileWriter(const TCompoundFileWriter&) = delete;
    TCompoundFileWriter& operator=(const TCompoundFileWriter&) = delete;

    static constexpr uint32_t RootEntry = 0;

    // Whether a name may be given to a storage or stream: 1 to 31 UTF-16 units, none of
    // them '/', '\\', ':', '!' or a zero.
    static bool IsValidName(std::u16string_view Name);
    // A new storage inside Storage: its entry number, or -1 when the name is not valid, is
    // already used in Storage (compared without regard to case) or Storage is no storage.
    int32_t CreateStorage(uint32_t Storage, std::u16string_view Name);
    // A new empty stream inside Storage, owned by the writer; null as for CreateStorage.
    TStorageWriteStream* CreateStream(uint32_t Storage, std::u16string_view Name);
    TStorageWriteStream* CreateStream(std::u16string_view Name) {
        return CreateStream(RootEntry, Name);
    }
    // The entry of that name inside Storage (any case); -1 when none.
    int32_t FindChild(uint32_t Storage, std::u16string_view Name) const;
    // The stream of an entry; null when the entry is no stream.
    TStorageWriteStream* Stream(uint32_t Entry) const;

    // Gives the whole file to Sink, in order, a piece at a time; false when Sink returns
    // false (nothing more is given) or the file would need more sectors than the format
    // can number.
    bool Commit(const std::function<bool(std::span<const uint8_t>)>& Sink) const;
    // The whole file in memory; empty when it cannot be laid out.
    std::vector<uint8_t> CommitToBytes() const;
    // Saves the file as Path through the safe save (a temporary file in Path's folder that
    // replaces Path once whole): 0, or the system's error number, Path then as it was.
    int SaveToFile(const std::string& Path) const;

private:
    struct TNode;
    struct TLayout;
    int32_t AddEntry(uint32_t Storage, std::u16string_view Name, TStorageEntryType Type);
    bool Plan(TLayout& L) const;

    uint32_t SectorShift;
    std::vector<TNode> Nodes; // entry 0 is the root storage
};

} // namespace mv::platform
