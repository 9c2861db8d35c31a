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
// The previous row of a strip for two-dimensional coding: the positions where its colour
// changes, white to black first, as its codes gave them (a run of length 0 leaves two equal
// positions, which the next row's codes count). Empty: all white, as before the first row of
// a strip.
struct TFaxReference {
    std::vector<int32_t> Changes;
};

// Decodes one two-dimensional row at bit Pos against Reference, then makes the row the
// reference; returns the bit position after the row.
size_t FaxTwoDimRow(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t Pos,
                    TFaxReference& Reference);

} // namespace mv::tiff
