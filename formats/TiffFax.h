// Decoding of bilevel rows coded by the fax recommendations T.4 and T.6: modified Huffman
// (TIFF compression 2), T.4 one- and two-dimensional (3) and T.6 (4). Rows come out packed
// most significant bit first, 1 for white and 0 for black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mv::tiff {

// The coded data of one strip (not copied), read most significant bit first, or with
// FillOrder 2 least significant bit first.
class TFaxBits {
public:
    TFaxBits(std::span<const uint8_t> Data, int FillOrder);
    // The 32 bits from bit Pos on (0 past the end).
    uint32_t Peek(size_t Pos) const;
    size_t BitCount() const { return FData.size() * 8; }

private:
    std::span<const uint8_t> FData;
    bool FReversed;
};

// Decodes one row at bit Pos; returns the bit position after it.
size_t FaxOneDimRow(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t Pos);
// Decodes one modified Huffman row that starts at byte BytePos; returns the bytes it used
// (the next row starts on the byte after them).
size_t FaxHuffmanRow(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t BytePos);
// Decodes one two-dimensional row at bit Pos against Reference (the previous row, all white
// before the first row of a strip), then copies the row into Reference; returns the bit
// position after the row.
size_t FaxTwoDimRow(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t Pos,
                    std::span<uint8_t> Reference);

} // namespace mv::tiff
