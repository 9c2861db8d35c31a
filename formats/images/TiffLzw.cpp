/*
 * Turns LZW strips into rows of bytes, and rows of bytes into one LZW stream. The decoder expands
 * codes into a buffer that can run past a row and copies out one row per call; what is left over
 * starts the next row. The encoder carries its pending prefix code from row to row, so Finish must
 * follow the last row. Both sides keep the code width in step: when the encoder writes a code with
 * FNextFree at 511, the decoder's FCount reaches 511 on reading it, and both go to 10 bits.
 */
#include "formats/images/TiffLzw.h"

#include <algorithm>
#include <cstring>

namespace mv::tiff {

// ---- Decoder ---------------------------------------------------------------------------------

TLzwDecoder::TLzwDecoder(std::span<const uint8_t> Data, size_t RowSize)
    : FData(Data), FRowSize(RowSize), FRow(std::max<size_t>(RowSize, 1)) {
    for (int i = 0; i < 256; ++i) {
        FPrefix[i] = -1;
        FSuffix[i] = FFirst[i] = uint8_t(i);
        FLength[i] = 1;
    }
    // NextRow stops once a row is full, and a string is shorter than MaxEntries bytes, so the
    // buffer does not outgrow this.
    FOut.reserve(RowSize + MaxEntries);
}

void TLzwDecoder::ResetTable() {
    FCount = FirstFree;
    FWidth = 9;
}

// The next code, or -1 when fewer bits than the code width remain.
int TLzwDecoder::ReadCode() {
    if (FBitPos + FWidth > FData.size() * 8) return -1;
    size_t byte = FBitPos >> 3;
    uint32_t v = 0;
    // Three bytes always hold a code: 7 bits of offset and 12 of width make 19. At bit 9 with
    // width 9 the read starts at byte 1, and shift is 24 - 1 - 9 = 14.
    for (int i = 0; i < 3; ++i)
        v = (v << 8) | (byte + i < FData.size() ? FData[byte + i] : 0);
    const int shift = 24 - int(FBitPos & 7) - FWidth;
    FBitPos += FWidth;
    return int((v >> shift) & ((1u << FWidth) - 1));
}

uint8_t TLzwDecoder::OutputString(int Code) {
    const size_t len = FLength[Code];
    const size_t end = FOut.size();
    FOut.resize(end + len);
    uint8_t* p = FOut.data() + end + len;
    // Prefix links run from the last byte to the first, so the string is written backwards until
    // the prefix -1 of a single byte.
    for (int c = Code; c >= 0; c = FPrefix[c])
        *--p = FSuffix[c];
    return FFirst[Code];
}

void TLzwDecoder::AddEntry(int Prefix, uint8_t Byte) {
    if (FCount >= MaxEntries - 1) {
        // A table that would pass 4,095 entries: the writer never sent its clear code.
        FError = true;
        return;
    }
    FPrefix[FCount] = int16_t(Prefix);
    FSuffix[FCount] = Byte;
    FFirst[FCount] = FFirst[Prefix];
    FLength[FCount] = uint16_t(FLength[Prefix] + 1);
    ++FCount;
    if (FCount == 511)
        FWidth = 10;
    else if (FCount == 1023)
        FWidth = 11;
    else if (FCount == 2047)
        FWidth = 12;
}

const uint8_t* TLzwDecoder::NextRow() {
    if (FError) return nullptr;
    // Bytes left over from the previous row move to the front.
    if (FOutStart > 0) {
        FOut.erase(FOut.begin(), FOut.begin() + ptrdiff_t(FOutStart));
        FOutStart = 0;
    }
    while (FOut.size() < FRowSize && !FEnded) {
        int code = ReadCode();
        if (code < 0 || code == EndCode) {
            FEnded = true;
            break;
        }
        // FPrevious below 0 lets a strip begin without a clear code. No entry is added on this
        // path, as the fresh table has no previous string to extend.
        if (code == ClearCode || FPrevious < 0) {
            // After a clear code (and at the start of a strip) the table starts afresh and
            // the next code stands for a single byte.
            while (code == ClearCode) {
                ResetTable();
                code = ReadCode();
            }
            if (code < 0 || code == EndCode) {
                FEnded = true;
                break;
            }
            if (code >= FCount) {
                FError = true;
                return nullptr;
            }
            OutputString(code);
            FPrevious = code;
            continue;
        }
        if (code < FCount) {
            const uint8_t first = OutputString(code);
            AddEntry(FPrevious, first);
        } else if (code == FCount) {
            // The string the writer was adding while it sent this code: the previous string
            // followed by its own first byte.
            AddEntry(FPrevious, FFirst[FPrevious]);
            if (FError) return nullptr;
            // After the code for "a", code 258 adds "aa" and then outputs it, so the entry has to
            // exist first.
            OutputString(code);
        } else {
            FError = true;
        }
        if (FError) return nullptr;
        FPrevious = code;
    }
    const size_t n = std::min(FOut.size(), FRowSize);
    if (n > 0) std::memcpy(FRow.data(), FOut.data(), n);
    std::fill(FRow.begin() + ptrdiff_t(n), FRow.end(), 0);
    FOutStart = n;
    return FRow.data();
}

// ---- Encoder ---------------------------------------------------------------------------------

TLzwEncoder::TLzwEncoder(platform::TStream& Stream) : FStream(Stream) {
    std::fill(std::begin(FKeys), std::end(FKeys), -1);
    PutCode(256);
}

void TLzwEncoder::PutCode(int Code) {
    FBits = (FBits << FWidth) | uint32_t(Code);
    FBitCount += FWidth;
    while (FBitCount >= 8) {
        FBitCount -= 8;
        FBuffer[FBufferLen++] = uint8_t(FBits >> FBitCount);
        if (FBufferLen > 253) Flush();
    }
    FBits &= (1u << FBitCount) - 1;
    if (FNextFree >= FMaxCode && FWidth < 12) {
        ++FWidth;
        FMaxCode = FWidth == 12 ? 4095 : (1 << FWidth) - 1;
    }
}

void TLzwEncoder::Flush() {
    if (FBufferLen > 0) FStream.WriteBuffer(FBuffer, FBufferLen);
    FBufferLen = 0;
}

void TLzwEncoder::EncodeRow(std::span<const uint8_t> Row) {
    for (const uint8_t c : Row) {
        if (FPrefixCode < 0) {
            FPrefixCode = c;
            continue;
        }
        // Prefix codes stay below 4096, so each pair of byte and prefix has its own key.
        const int32_t key = (int32_t(c) << 12) + FPrefixCode;
        int i = (int(c) << HashShift) ^ FPrefixCode;
        if (FKeys[i] == key) {
            FPrefixCode = FCodes[i];
            continue;
        }
        if (FKeys[i] >= 0) {
            // HashSize is prime, so a step from 1 to 5002 reaches every slot. At most 3836 entries
            // are held, so the search meets an empty slot, and i is left there for the new entry.
            const int step = i == 0 ? 1 : HashSize - i;
            bool found = false;
            do {
                i -= step;
                if (i < 0) i += HashSize;
                if (FKeys[i] == key) {
                    found = true;
                    break;
                }
            } while (FKeys[i] >= 0);
            if (found) {
                FPrefixCode = FCodes[i];
                continue;
            }
        }
        PutCode(FPrefixCode);
        FPrefixCode = c;
        if (FNextFree > 4093) {
            // The table is full: start over.
            std::fill(std::begin(FKeys), std::end(FKeys), -1);
            FNextFree = 258;
            // The clear code still goes out at the old width, which the decoder is reading; only
            // then does the width drop to 9.
            PutCode(256);
            FWidth = 9;
            FMaxCode = 511;
        } else {
            FCodes[i] = uint16_t(FNextFree++);
            FKeys[i] = key;
        }
    }
}

void TLzwEncoder::Finish() {
    if (FPrefixCode >= 0) PutCode(FPrefixCode);
    FPrefixCode = -1;
    PutCode(257);
    if (FBitCount > 0) {
        FBuffer[FBufferLen++] = uint8_t(FBits << (8 - FBitCount));
        FBitCount = 0;
        FBits = 0;
    }
    Flush();
}

} // namespace mv::tiff
