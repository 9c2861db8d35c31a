// Bounds-checked little-endian access to the bytes of a Word file's structures. Every read
// names an offset and says whether the bytes were there, so a damaged length or offset gives
// a failure the caller can act on, never a read outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/ole/CompoundFileFormat.h"

namespace mv::word {

using TBytes = std::span<const uint8_t>;

// Whether Count bytes stand at Offset (no overflow for any values).
inline bool HasBytes(TBytes B, size_t Offset, size_t Count) {
    return Offset <= B.size() && Count <= B.size() - Offset;
}
inline bool GetU8(TBytes B, size_t Offset, uint8_t& V) {
    if (!HasBytes(B, Offset, 1)) return false;
    V = B[Offset];
    return true;
}
inline bool GetU16(TBytes B, size_t Offset, uint16_t& V) {
    if (!HasBytes(B, Offset, 2)) return false;
    V = uint16_t(B[Offset] | (B[Offset + 1] << 8));
    return true;
}
inline bool GetU32(TBytes B, size_t Offset, uint32_t& V) {
    if (!HasBytes(B, Offset, 4)) return false;
    V = uint32_t(B[Offset]) | (uint32_t(B[Offset + 1]) << 8) | (uint32_t(B[Offset + 2]) << 16) |
        (uint32_t(B[Offset + 3]) << 24);
    return true;
}
// The value at Offset, or 0 when the bytes are not there (for optional fields of a block
// whose length was already checked).
inline uint16_t U16At(TBytes B, size_t Offset) {
    uint16_t V = 0;
    GetU16(B, Offset, V);
    return V;
}
inline uint32_t U32At(TBytes B, size_t Offset) {
    uint32_t V = 0;
    GetU32(B, Offset, V);
    return V;
}

// Appending and patching little-endian values.
inline void PutU8(std::vector<uint8_t>& Out, uint8_t V) {
    Out.push_back(V);
}
inline void PutU16(std::vector<uint8_t>& Out, uint16_t V) {
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}
inline void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        Out.push_back(uint8_t(V >> (8 * I)));
}
// Patching values in place: the compound file's own little-endian writers.
using platform::cfb::Put16;
using platform::cfb::Put32;
inline void SetU16(uint8_t* P, uint16_t V) {
    Put16(P, V);
}
inline void SetU32(uint8_t* P, uint32_t V) {
    Put32(P, V);
}

} // namespace mv::word
