// A ZIP archive held whole in memory whose entries are extracted one at a time into a
// destination folder (document packages: format detection and the package readers). Reads
// stored and deflated entries; the central directory is walked until its first record that
// is damaged, encrypted or of another method, and the entries before it stay listed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

class TUnpackedZip {
public:
    // Reads the whole file of Fd. Folder ends with "/"; an entry is
    // listed as Folder followed by its path in the archive.
    TUnpackedZip(int Fd, std::string Folder);
    // Works on a copy of the archive's bytes.
    TUnpackedZip(std::span<const uint8_t> Bytes, std::string Folder);

    int32_t Count() const { return int32_t(Entries.size()); }
    // The full names, sorted without regard to case.
    const std::string& Name(int32_t Index) const { return Entries[size_t(Index)].Name; }
    // Whether an entry of that full name is listed (without regard to case, "\\" and "/"
    // alike), found by a binary search.
    bool Has(const std::string& FullName) const { return Find(FullName) != nullptr; }
    // Writes the entry of that full name ("\" and "/" both separate folders) to the file of
    // that name, making its folders; false when no such entry is listed or its data is
    // damaged.
    bool ExtractFile(const std::string& FullName) const;
    // The entry's bytes, at most MaxSize of them; false when it is not listed or damaged.
    // Out is sized once for what the entry may unpack to: it never grows past that.
    bool ExtractToMemory(const std::string& FullName, std::vector<uint8_t>& Out,
                         size_t MaxSize) const;

private:
    struct TPackedFile {
        std::string Name;
        size_t DataStart = 0;
        uint32_t PackedSize = 0;
        uint32_t UnpackedSize = 0;
        uint32_t Crc = 0;
        bool Deflated = false;
    };

    void List();
    const TPackedFile* Find(std::string_view FullName) const;
    // Unpacks an entry, handing the bytes on in pieces; false on damaged data.
    template <class TSink> bool Unpack(const TPackedFile& F, size_t MaxSize, TSink&& Sink) const;

    std::string Folder;
    std::vector<uint8_t> Data;
    std::vector<TPackedFile> Entries;
    // Bytes unpacked so far, held against the archive's total limit.
    mutable uint64_t TotalUnpacked = 0;
};

} // namespace mv
