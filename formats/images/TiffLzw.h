// LZW coding of TIFF image data (compression 5): codes of 9 to 12 bits packed most
// significant bit first, clear code 256, end-of-information code 257, and the code width
// growing one code early. The decoder hands out one row at a time from a strip; the encoder
// takes one row at a time into a single stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Streams.h"

namespace mv::tiff {

// Decodes one strip. Each strip is an independent LZW stream.
class TLzwDecoder {
public:
    TLzwDecoder(std::span<const uint8_t> Data, size_t RowSize);

    // The next RowSize decoded bytes (valid until the next call), or null once the data has
    // proved bad. A strip that ends, with or without an end-of-information code, hands out
    // what it decoded; the bytes it could not supply are 0.
    const uint8_t* NextRow();
    bool Failed() const { return FError; }

private:
    static constexpr int ClearCode = 256;
    static constexpr int EndCode = 257;
    static constexpr int FirstFree = 258;
    static constexpr int MaxEntries = 4096;

    int ReadCode();
    void ResetTable();
    // Appends the string of Code to the output buffer; returns its first byte.
    uint8_t OutputString(int Code);
    void AddEntry(int Prefix, uint8_t Byte);

    std::span<const uint8_t> FData;
    size_t FBitPos = 0;
    size_t FRowSize;
    // The string table: each entry is its prefix entry plus one byte.
    int16_t FPrefix[MaxEntries];
    uint8_t FSuffix[MaxEntries];
    uint8_t FFirst[MaxEntries];
    uint16_t FLength[MaxEntries];
    int FCount = FirstFree;
    int FWidth = 9;
    int FPrevious = -1;
    bool FEnded = false;
    bool FError = false;
    std::vector<uint8_t> FOut; // decoded bytes not yet handed out, from FOutStart on
    size_t FOutStart = 0;
    std::vector<uint8_t> FRow;
};

// Encodes rows into one LZW stream written to Stream.
class TLzwEncoder {
public:
    // Writes the clear code.
    explicit TLzwEncoder(platform::TStream& Stream);
    void EncodeRow(std::span<const uint8_t> Row);
    // Writes the pending prefix code, the end-of-information code and the last bits padded
    // to a byte, and flushes. Called once.
    void Finish();

private:
    static constexpr int HashSize = 5003;
    static constexpr int HashShift = 4;

    void PutCode(int Code);
    void Flush();

    platform::TStream& FStream;
    int32_t FKeys[HashSize];
    uint16_t FCodes[HashSize];
    int FNextFree = 258;
    int FWidth = 9;
    int FMaxCode = 511;
    int FPrefixCode = -1;
    uint32_t FBits = 0;
    int FBitCount = 0;
    uint8_t FBuffer[256];
    int FBufferLen = 0;
};

} // namespace mv::tiff
