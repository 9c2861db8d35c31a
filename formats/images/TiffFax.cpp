#include "formats/images/TiffFax.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace mv::tiff {

namespace {

// ---- Code tables -----------------------------------------------------------------------------

// Run lengths that are not runs.
constexpr int RunEol = -3;     // end of line
constexpr int RunIgnored = -1; // a code that is read and ignored

struct TCodeDef {
    const char* Bits;
    int Run;
};

// Terminating codes (runs 0 to 63), then make-up codes (64 to 1728), of white runs.
const char* const WhiteTerm[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};
const char* const WhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};
const char* const BlackTerm[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};
const char* const BlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};
// Make-up codes of 1792 to 2560, the same for both colours.
const char* const ExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

// A decoded code: its length in bits and what it stands for.
struct TCode {
    uint8_t Len = 0; // 0: no code matches
    int16_t Value = 0;
};

// The codes of up to 13 bits, indexed by the next 13 bits; the first code of the list that
// matches is entered.
constexpr int LookupBits = 13;
using TLookup = std::array<TCode, 1 << LookupBits>;

void Enter(TLookup& Table, const char* Bits, int Value) {
    const int len = int(std::strlen(Bits));
    int code = 0;
    for (int i = 0; i < len; ++i)
        code = (code << 1) | (Bits[i] == '1');
    const int first = code << (LookupBits - len), count = 1 << (LookupBits - len);
    for (int i = first; i < first + count; ++i)
        if (Table[i].Len == 0) Table[i] = {uint8_t(len), int16_t(Value)};
}

TLookup BuildRunTable(bool White) {
    TLookup t{};
    for (int i = 0; i < 64; ++i)
        Enter(t, White ? WhiteTerm[i] : BlackTerm[i], i);
    for (int i = 0; i < 27; ++i)
        Enter(t, White ? WhiteMakeUp[i] : BlackMakeUp[i], 64 * (i + 1));
    for (int i = 0; i < 13; ++i)
        Enter(t, ExtendedMakeUp[i], 1792 + 64 * i);
    Enter(t, "000000000001", RunEol);
    Enter(t, "000000001", RunIgnored);
    Enter(t, "0000000001", RunIgnored);
    Enter(t, "00000000001", RunIgnored);
    // Zeros ending in a single 1 at bit 13 to 32: fill followed by an end of line.
    Enter(t, "0000000000001", RunEol);
    return t;
}

const TLookup& RunTable(bool White) {
    static const TLookup white = BuildRunTable(true), black = BuildRunTable(false);
    return White ? white : black;
}

// One run-length code at the top of Bits (32 bits); Len 0 when none matches.
TCode LookupRun(bool White, uint32_t Bits) {
    const TCode c = RunTable(White)[Bits >> (32 - LookupBits)];
    if (c.Len != 0 || Bits == 0) return c;
    // 13 zeros or more, then a 1: fill followed by an end of line.
    return {uint8_t(std::countl_zero(Bits) + 1), RunEol};
}

enum TMode : int16_t {
    mdSkip12,
    mdPass,
    mdHorizontal,
    mdVL3,
    mdVL2,
    mdVL1,
    mdV0,
    mdVR1,
    mdVR2,
    mdVR3,
    mdExt2D,
    mdExt1D,
    mdEol
};

TLookup BuildModeTable() {
    TLookup t{};
    const TCodeDef modes[] = {{"000000000000", mdSkip12},
                              {"0001", mdPass},
                              {"001", mdHorizontal},
                              {"0000010", mdVL3},
                              {"000010", mdVL2},
                              {"010", mdVL1},
                              {"1", mdV0},
                              {"011", mdVR1},
                              {"000011", mdVR2},
                              {"0000011", mdVR3},
                              {"0000001111", mdExt2D},
                              {"000000001111", mdExt1D},
                              {"000000000001", mdEol}};
    for (const TCodeDef& m : modes)
        Enter(t, m.Bits, m.Run);
    // A pattern that matches none counts as the 12-bit zero pattern.
    for (TCode& c : t)
        if (c.Len == 0) c = {12, mdSkip12};
    return t;
}

TCode LookupMode(uint32_t Bits) {
    static const TLookup table = BuildModeTable();
    // Twelve zeros or more and then a 1: an end of line after fill bits (writers pad with zeros
    // so that each end of line ends on a byte boundary). Skipping twelve of those zeros would
    // leave the rest of the code to be read as modes. Only zeros all the way are fill alone.
    if (Bits != 0 && std::countl_zero(Bits) >= 12)
        return {uint8_t(std::countl_zero(Bits) + 1), mdEol};
    return table[Bits >> (32 - LookupBits)];
}

// ---- Rows ------------------------------------------------------------------------------------

// Sets the pixels From..To-1 (clipped to the row) to white (1) or black (0).
void Paint(std::span<uint8_t> Row, int Width, int64_t From, int64_t To, bool White) {
    From = std::max<int64_t>(From, 0);
    To = std::min<int64_t>(To, Width);
    for (int64_t x = From; x < To; ++x) {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (White)
            Row[size_t(x >> 3)] |= bit;
        else
            Row[size_t(x >> 3)] &= uint8_t(~bit);
    }
}

bool PixelWhite(std::span<const uint8_t> Row, int64_t X) {
    if (X < 0) return true;
    return (Row[size_t(X >> 3)] >> (7 - (X & 7))) & 1;
}

void StartRow(std::span<uint8_t> Row) {
    std::fill(Row.begin(), Row.end(), uint8_t(0xFF));
}

// One-dimensional coding from pixel 0, the colour starting white. Changes (when given)
// receives the positions where the colour changes.
size_t OneDim(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t Pos,
              std::vector<int32_t>* Changes = nullptr) {
    bool white = true, pending = false, used = false;
    int64_t x = 0;
    while ((x < Width || pending) && Pos < Bits.BitCount()) {
        const TCode c = LookupRun(white, Bits.Peek(Pos));
        if (c.Len == 0) {
            ++Pos; // a pattern that is no code of this colour
            continue;
        }
        Pos += c.Len;
        if (c.Value == RunEol) {
            if (!used) continue;
            Paint(Row, Width, x, Width, white);
            break;
        }
        if (c.Value == RunIgnored) {
            pending = true;
            continue;
        }
        Paint(Row, Width, x, x + c.Value, white);
        x += c.Value;
        used = true;
        pending = c.Value >= 64;
        if (!pending) {
            white = !white;
            if (Changes && x < Width) Changes->push_back(int32_t(x));
        }
    }
    return Pos;
}

// A run of horizontal mode: make-up codes ended by a terminating code; an end of line counts
// -3 and an ignored code -1 (and ends the run).
int64_t HorizontalRun(const TFaxBits& Bits, bool White, size_t& Pos) {
    int64_t sum = 0;
    while (Pos < Bits.BitCount()) {
        const TCode c = LookupRun(White, Bits.Peek(Pos));
        if (c.Len == 0) {
            ++Pos;
            continue;
        }
        Pos += c.Len;
        sum += c.Value;
        if (c.Value < 64) break;
    }
    return sum;
}

// Uncompressed mode after an extension code: code words of n zeros and a one (n = 0 to 4)
// stand for n white pixels and a black one, six zeros and a one for five white pixels; the
// exit codes (n = 6 to 10 zeros, a one and the colour bit of the next run) for n - 6 white
// pixels. Returns the colour the coding goes on with.
bool Uncompressed(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t& Pos,
                  int64_t& X) {
    Pos += 3; // the mode bits that follow the extension code
    while (Pos < Bits.BitCount() && X < Width) {
        const int zeros = std::countl_zero(Bits.Peek(Pos));
        if (zeros <= 4) {
            Paint(Row, Width, X, X + zeros, true);
            Paint(Row, Width, X + zeros, X + zeros + 1, false);
            X += zeros + 1;
            Pos += size_t(zeros) + 1;
        } else if (zeros == 5) {
            Paint(Row, Width, X, X + 5, true);
            X += 5;
            Pos += 6;
        } else if (zeros <= 10) {
            Paint(Row, Width, X, X + zeros - 6, true);
            X += zeros - 6;
            Pos += size_t(zeros) + 1;
            const bool black = (Bits.Peek(Pos) >> 31) != 0;
            Pos += 1;
            return !black;
        } else {
            break;
        }
    }
    return true;
}

} // namespace

// ---- Bit reader ------------------------------------------------------------------------------

namespace {

std::array<uint8_t, 256> BuildReversal() {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            t[size_t(b)] |= uint8_t(((b >> i) & 1) << (7 - i));
    return t;
}

const std::array<uint8_t, 256> Reversed = BuildReversal();

} // namespace

TFaxBits::TFaxBits(std::span<const uint8_t> Data, int FillOrder)
    : FData(Data), FReversed(FillOrder == 2) {}

uint32_t TFaxBits::Peek(size_t Pos) const {
    const size_t byte = Pos >> 3;
    uint64_t v = 0;
    for (size_t i = 0; i < 5; ++i) {
        uint8_t b = byte + i < FData.size() ? FData[byte + i] : 0;
        v = (v << 8) | (FReversed ? Reversed[b] : b);
    }
    return uint32_t(v >> (8 - (Pos & 7)));
}

// ---- Row decoders ----------------------------------------------------------------------------

size_t FaxOneDimRow(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t Pos) {
    StartRow(Row);
    return OneDim(Row, Bits, Width, Pos);
}

size_t FaxHuffmanRow(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t BytePos) {
    StartRow(Row);
    const size_t start = BytePos * 8;
    const size_t end = OneDim(Row, Bits, Width, start);
    return (end - start + 7) / 8;
}

size_t FaxTwoDimRow(std::span<uint8_t> Row, const TFaxBits& Bits, int Width, size_t Pos,
                    TFaxReference& Reference) {
    StartRow(Row);
    const std::vector<int32_t>& ref = Reference.Changes;
    std::vector<int32_t> changes;
    int64_t a0 = -1;
    bool white = true, first = true, fromPixels = false;
    // Changes at the row's end or past it end the row: they are not kept.
    auto change = [&](int64_t X) {
        if (X < Width) changes.push_back(int32_t(std::max<int64_t>(X, 0)));
    };
    // b1: the first changing element of the reference row right of a0 whose colour is the
    // opposite of a0's (element k changes to black when k is even); b2: the next one. The
    // search starts where the last one ended, as a0 moves back by a few pixels at most.
    size_t k = 0;
    auto findB1 = [&](int64_t& B2) {
        while (k > 0 && ref[k - 1] > a0)
            --k;
        while (k < ref.size() && ref[k] <= a0)
            ++k;
        size_t b = k;
        while (b < ref.size() && (b % 2 == 0) != white)
            ++b;
        B2 = b + 1 < ref.size() ? ref[b + 1] : Width;
        return b < ref.size() ? int64_t(ref[b]) : int64_t(Width);
    };
    while (a0 < Width && Pos < Bits.BitCount()) {
        const TCode m = LookupMode(Bits.Peek(Pos));
        Pos += m.Len;
        switch (m.Value) {
        case mdSkip12:
            continue;
        case mdEol:
            if (first) {
                const bool oneDim = (Bits.Peek(Pos) >> 31) != 0;
                ++Pos;
                if (oneDim) {
                    Pos = OneDim(Row, Bits, Width, Pos, &changes);
                    Reference.Changes = std::move(changes);
                    return Pos;
                }
                break;
            }
            Paint(Row, Width, a0, Width, white);
            Pos -= 12;
            a0 = Width;
            continue;
        case mdPass: {
            int64_t b2;
            findB1(b2);
            Paint(Row, Width, a0, b2, white);
            a0 = b2;
            break;
        }
        case mdHorizontal: {
            const int64_t r1 = HorizontalRun(Bits, white, Pos);
            const int64_t r2 = HorizontalRun(Bits, !white, Pos);
            if (r1 < 0 || r2 < 0) break;
            const int64_t start = std::max<int64_t>(a0, 0);
            Paint(Row, Width, start, start + r1, white);
            Paint(Row, Width, start + r1, start + r1 + r2, !white);
            // A run of length 0 still counts as two changes on the next row's reference.
            change(start + r1);
            change(start + r1 + r2);
            a0 = start + r1 + r2;
            break;
        }
        case mdExt2D:
        case mdExt1D: {
            int64_t x = std::max<int64_t>(a0, 0);
            white = Uncompressed(Row, Bits, Width, Pos, x);
            a0 = x;
            fromPixels = true;
            break;
        }
        default: {
            int64_t b2;
            const int64_t a1 = findB1(b2) + (m.Value - mdV0);
            Paint(Row, Width, a0, a1, white);
            change(a1);
            a0 = a1;
            white = !white;
            break;
        }
        }
        first = false;
    }
    if (fromPixels) {
        // Uncompressed pixels: the changes are read off the row.
        changes.clear();
        for (int64_t x = 0; x < Width; ++x)
            if (PixelWhite(Row, x) != PixelWhite(Row, x - 1)) change(x);
    }
    Reference.Changes = std::move(changes);
    return Pos;
}

} // namespace mv::tiff
