// The fixed values of the compound-file layout shared by the reader and the writer: the
// header's fields, the special sector numbers, the directory entry's fields and the order of
// entry names.
#pragma once

#include <cstdint>
#include <string_view>

namespace mv::platform::cfb {

inline constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Special values of an allocation table entry.
inline constexpr uint32_t MaxRegularSector = 0xFFFFFFFAu;
inline constexpr uint32_t DifatSector = 0xFFFFFFFCu;
inline constexpr uint32_t FatSector = 0xFFFFFFFDu;
inline constexpr uint32_t EndOfChain = 0xFFFFFFFEu;
inline constexpr uint32_t FreeSector = 0xFFFFFFFFu;
// No entry: an empty link of the directory.
inline constexpr uint32_t NoStream = 0xFFFFFFFFu;

// Header fields (byte offsets).
inline constexpr uint32_t HeaderSize = 512;
inline constexpr uint32_t HMinorVersion = 0x18, HMajorVersion = 0x1A, HByteOrder = 0x1C,
                          HSectorShift = 0x1E, HMiniSectorShift = 0x20, HDirSectors = 0x28,
                          HFatSectors = 0x2C, HFirstDirSector = 0x30, HMiniCutoff = 0x38,
                          HFirstMiniFatSector = 0x3C, HMiniFatSectors = 0x40,
                          HFirstDifatSector = 0x44, HDifatSectors = 0x48, HDifat = 0x4C;
inline constexpr uint32_t HeaderDifatCount = 109;
inline constexpr uint16_t ByteOrderMark = 0xFFFE;
inline constexpr uint16_t MinorVersion = 0x3E;
inline constexpr uint32_t MiniSectorShift = 6;
inline constexpr uint32_t MiniStreamCutoff = 4096;

// Directory entries.
inline constexpr uint32_t EntrySize = 128;
inline constexpr uint32_t ENameLength = 0x40, EType = 0x42, EColor = 0x43, ELeft = 0x44,
                          ERight = 0x48, EChild = 0x4C, EStartSector = 0x74, ESize = 0x78;
// Names hold at most 31 UTF-16 units and a terminating zero.
inline constexpr size_t MaxNameLength = 31;
inline constexpr uint8_t Red = 0, Black = 1;

inline uint16_t Le16(const uint8_t* P) {
    return uint16_t(P[0] | (P[1] << 8));
}
inline uint32_t Le32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
inline void Put16(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
inline void Put32(uint8_t* P, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        P[I] = uint8_t(V >> (8 * I));
}

// The order of the entries of one storage: a shorter name comes first; names of one length
// compare unit by unit after simple upper-casing. 0 for names that are the same entry.
int CompareEntryNames(std::u16string_view A, std::u16string_view B);

} // namespace mv::platform::cfb
