/*
 * Turns LZW-coded GIF pixel data into bitmap rows and back, and cuts a true-colour picture down to
 * 256 colours. Decoding pulls codes from TCodeReader, rebuilds each string from the prefix and
 * suffix tables and hands its pixels to TRowWriter, which knows the row order. Encoding looks up
 * strings in TStringTable and passes their codes to TBitWriter, which cuts them into blocks. Both
 * directions must widen their codes at the same moment, though the decoder's table runs one string
 * behind the encoder's.
 */
#include "formats/images/GifCoding.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mv {

using platform::TBitmap;
using platform::TLogPalette;
using platform::TPaletteEntry;
using platform::TPixelFormat;

namespace {

constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;

// ---- Decoding --------------------------------------------------------------------------------

// Codes least significant bit first across the sub-blocks that follow the first byte.
class TCodeReader {
public:
    explicit TCodeReader(std::span<const uint8_t> Data) : FData(Data) {}

    // The next code of Width bits, or -1 when the data ends first.
    int Read(int Width) {
        // New bytes go above the bits still held, so a code may span bytes and sub-blocks. With at
        // most 12 bits asked for, FBits holds no more than 19.
        while (FBitCount < Width) {
            uint8_t b;
            if (!NextByte(b)) return -1;
            FBits |= uint32_t(b) << FBitCount;
            FBitCount += 8;
        }
        const int code = int(FBits & ((1u << Width) - 1));
        FBits >>= Width;
        FBitCount -= Width;
        return code;
    }

private:
    bool NextByte(uint8_t& B) {
        if (FEnded) return false;
        if (FBlockLeft == 0) {
            // A length byte of 0 closes the data. Like running off the end, it sets FEnded for
            // good, so later calls fail at once; the comma expression sets the flag and returns
            // false.
            if (FPos >= FData.size() || FData[FPos] == 0) return FEnded = true, false;
            FBlockLeft = FData[FPos++];
        }
        if (FPos >= FData.size()) return FEnded = true, false;
        B = FData[FPos++];
        --FBlockLeft;
        return true;
    }

    std::span<const uint8_t> FData;
    size_t FPos = 1; // after the minimum code size byte
    size_t FBlockLeft = 0;
    uint32_t FBits = 0;
    int FBitCount = 0;
    bool FEnded = false;
};

// Puts pixels at their places in output order: rows from the top, or the four passes of
// interlaced data.
class TRowWriter {
public:
    // Pixels must already have its size and format, since they are read here once. A picture
    // without rows or columns is done from the start, and no row pointer is fetched.
    TRowWriter(TBitmap& Pixels, bool Interlaced, int TableBits)
        : FPixels(Pixels), FWidth(Pixels.Width()), FHeight(Pixels.Height()),
          FBits(Pixels.BitsPerPixel()), FMask(unsigned((1 << TableBits) - 1)),
          FInterlaced(Interlaced) {
        FDone = FWidth <= 0 || FHeight <= 0;
        if (!FDone) FLine = FPixels.ScanLine(0);
    }

    bool Done() const { return FDone; }

    void Put(unsigned Value) {
        if (FDone) return;
        const unsigned v = Value & FMask;
        switch (FBits) {
        case 8:
            FLine[FX] = uint8_t(v);
            break;
        case 4: {
            uint8_t& b = FLine[FX >> 1];
            // Even columns use the high four bits, odd ones the low four, and the neighbour is
            // kept: writing 5 at column 1 over 0xA3 gives 0xA5.
            b = (FX & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
            break;
        }
        default: {
            const uint8_t m = uint8_t(0x80 >> (FX & 7));
            FLine[FX >> 3] = uint8_t((v & 1) ? FLine[FX >> 3] | m : FLine[FX >> 3] & ~m);
            break;
        }
        }
        if (++FX < FWidth) return;
        FX = 0;
        NextRow();
    }

private:
    // Moves FLine to the next row in output order or sets FDone. Ten interlaced rows come as 0, 8,
    // then 4, then 2, 6, then 1, 3, 5, 7, 9; with three rows the pass starting at 4 is skipped and
    // the order is 0, 2, 1.
    void NextRow() {
        static const int Start[4] = {0, 4, 2, 1};
        static const int Step[4] = {8, 8, 4, 2};
        if (!FInterlaced) {
            ++FY;
        } else {
            FY += Step[FPass];
            // A pass whose first row lies below the picture is skipped.
            while (FY >= FHeight && ++FPass < 4)
                FY = Start[FPass];
            if (FPass >= 4) FY = FHeight;
        }
        if (FY >= FHeight)
            FDone = true;
        else
            FLine = FPixels.ScanLine(FY);
    }

    TBitmap& FPixels;
    int32_t FWidth, FHeight;
    int FBits;
    unsigned FMask;
    bool FInterlaced;
    bool FDone = false;
    int32_t FX = 0, FY = 0;
    int FPass = 0;
    uint8_t* FLine = nullptr;
};

// ---- Encoding --------------------------------------------------------------------------------

// Packs codes least significant bit first into blocks of 255 bytes.
class TBitWriter {
public:
    explicit TBitWriter(std::vector<uint8_t>& Out) : FOut(Out) {}

    // Code must fit in Width bits, as higher bits would run into the next code. Up to 7 bits stay
    // behind for the next call.
    void Write(int Code, int Width) {
        FBits |= uint32_t(Code) << FBitCount;
        FBitCount += Width;
        while (FBitCount >= 8) {
            FBlock[FCount++] = uint8_t(FBits);
            FBits >>= 8;
            FBitCount -= 8;
            if (FCount == 255) EmitBlock();
        }
    }

    // The remaining bits as a last block, then the empty block.
    void Finish() {
        if (FBitCount > 0) {
            FBlock[FCount++] = uint8_t(FBits);
            FBits = 0;
            FBitCount = 0;
            if (FCount == 255) EmitBlock();
        }
        if (FCount > 0) EmitBlock();
        FOut.push_back(0);
    }

private:
    void EmitBlock() {
        FOut.push_back(uint8_t(FCount));
        FOut.insert(FOut.end(), FBlock.begin(), FBlock.begin() + FCount);
        FCount = 0;
    }

    std::vector<uint8_t>& FOut;
    std::array<uint8_t, 255> FBlock{};
    int FCount = 0;
    uint32_t FBits = 0;
    int FBitCount = 0;
};

// The strings of the encoder: (prefix code, pixel) -> code, open addressing.
class TStringTable {
public:
    // A probe ends only at a match or a free slot, so the table must not fill up. The encoder
    // starts over after code 4094, which keeps the strings under a quarter of the slots.
    static constexpr size_t Slots = 17777;

    TStringTable() : FKeys(Slots), FCodes(Slots) { Clear(); }
    void Clear() { std::fill(FKeys.begin(), FKeys.end(), -1); }

    // The code of the string, or -1; Slot receives where it is or would go.
    int Find(int Prefix, unsigned Pixel, size_t& Slot) const {
        // Prefix codes stay below 4096 and pixels below 256, so a key is never negative and cannot
        // be mistaken for the -1 of a free slot.
        const int32_t key = (Prefix << 8) | int32_t(Pixel);
        size_t s = (uint32_t(key) * 2654435761u) % Slots;
        while (FKeys[s] >= 0 && FKeys[s] != key)
            s = s + 1 == Slots ? 0 : s + 1;
        Slot = s;
        return FKeys[s] == key ? FCodes[s] : -1;
    }
    // Slot must come from a failed Find for the same string, with no Add or Clear in between.
    void Add(size_t Slot, int Prefix, unsigned Pixel, int Code) {
        FKeys[Slot] = (Prefix << 8) | int32_t(Pixel);
        FCodes[Slot] = uint16_t(Code);
    }

private:
    std::vector<int32_t> FKeys;
    std::vector<uint16_t> FCodes;
};

unsigned PixelAt(const uint8_t* Line, int32_t X, int Bits) {
    switch (Bits) {
    case 8:
        return Line[X];
    case 4:
        return (Line[X >> 1] >> ((X & 1) ? 0 : 4)) & 0x0F;
    default:
        return (Line[X >> 3] >> (7 - (X & 7))) & 1;
    }
}

} // namespace

bool GifDecode(std::span<const uint8_t> Data, bool Interlaced, int TableBits, TBitmap& Pixels) {
    TableBits = std::clamp(TableBits, 1, 8);
    TRowWriter out(Pixels, Interlaced, TableBits);
    if (Data.empty()) return false;
    int m = Data[0];
    bool damaged = false;
    if (m < 2 || m > 9) {
        m = std::clamp(m, 2, 9);
        damaged = true;
    }
    const int clear = 1 << m, end = clear + 1;
    // Codes below clear are pixel values and strings start at clear + 2. With m = 2, clear is 4,
    // end is 5, the first string is 6 and codes start 3 bits wide.
    int width = m + 1, next = clear + 2;
    bool full = false;
    int prev = -1;
    unsigned first = 0;
    std::vector<uint16_t> prefix(TableSize, 0), suffix(TableSize, 0);
    // One longer than the table, as a chain of TableSize suffixes still needs a place for its
    // leading pixel.
    std::vector<uint16_t> stack(TableSize + 1);
    TCodeReader in(Data);

    while (!out.Done()) {
        int code = in.Read(width);
        if (code < 0 || code == end) break;
        // A negative prev means no code has been read yet: data that does not open with a clear
        // code has its first code taken as a pixel.
        if (code == clear || prev < 0) {
            if (code != clear && damaged) break;
            if (code == clear) {
                width = m + 1;
                next = clear + 2;
                full = false;
                do
                    code = in.Read(width);
                while (code == clear);
                if (code < 0 || code == end) break;
            }
            // After a clear only a pixel value can follow.
            if (code > end) {
                damaged = true;
                break;
            }
            out.Put(unsigned(code));
            prev = code;
            first = unsigned(code);
            continue;
        }
        if (damaged) break;
        size_t top = 0;
        int c = code;
        // A code may name the string this very step is about to add. With m = 2 the pixels 1 1 1
        // are coded as 1, 6: when 6 arrives, prev and first are both 1, so it comes out as 1 1
        // before it is stored.
        if (code >= next) {
            // The string of the previous code followed by its own first pixel.
            stack[top++] = uint16_t(first);
            c = prev;
        }
        while (c > end) {
            // Damaged data can link an entry to itself; without this limit the walk would run past
            // the stack.
            if (top >= TableSize) {
                damaged = true;
                break;
            }
            stack[top++] = suffix[size_t(c)];
            c = prefix[size_t(c)];
        }
        if (damaged) break;
        // The chain runs from the last pixel to the first, so the stack is emptied from the top.
        // The pixel found last opens the string and also completes the table entry added below.
        stack[top++] = uint16_t(c);
        first = stack[top - 1];
        while (top > 0 && !out.Done())
            out.Put(stack[--top]);
        if (!full) {
            prefix[size_t(next)] = uint16_t(prev);
            suffix[size_t(next)] = uint16_t(first);
            // The width grows before the next read, as soon as the next free code no longer fits.
            // At 12 bits it stays, and the table is frozen until a clear code.
            if (++next == (1 << width)) {
                if (width < MaxCodeBits)
                    ++width;
                else
                    full = true;
            }
        }
        prev = code;
    }
    return !damaged;
}

void GifEncode(std::vector<uint8_t>& Output, const TBitmap& Pixels) {
    const int bits = Pixels.BitsPerPixel();
    // The minimum code size becomes 2 for 1-bit pixels, the smallest GIF allows, else 4 or 8.
    // Codes begin one bit wider to make room for clear and end.
    const int initWidth = bits == 1 ? 3 : bits <= 4 ? 5 : 9;
    Output.push_back(uint8_t(initWidth - 1));
    const int clear = 1 << (initWidth - 1), end = clear + 1;
    int width = initWidth, next = clear + 2;
    TBitWriter writer(Output);
    TStringTable table;
    writer.Write(clear, width);

    const int32_t w = Pixels.Width(), h = Pixels.Height();
    int cur = -1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* line = Pixels.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const unsigned p = PixelAt(line, x, bits);
            if (cur < 0) {
                cur = int(p);
                continue;
            }
            size_t slot;
            // cur is the code of the longest string matched so far. When p makes it unknown, cur
            // is written and a new string starts at p.
            const int found = table.Find(cur, p, slot);
            if (found >= 0) {
                cur = found;
                continue;
            }
            writer.Write(cur, width);
            const int code = next++;
            table.Add(slot, cur, p, code);
            cur = int(p);
            // Once code 512 is given out, the next code takes 10 bits. The decoder, one string
            // behind, has its next at 512 at the same point and widens too.
            if (code == (1 << width)) ++width;
            // Writing p alone after code 4094 brings the decoder's next to 4095, short of 4096, so
            // the clear code is still read with 12 bits.
            if (code > 4093 && code < (1 << width)) {
                // The table is full: the pixel goes out on its own and everything starts over.
                writer.Write(int(p), width);
                writer.Write(clear, width);
                table.Clear();
                width = initWidth;
                next = clear + 2;
                cur = -1;
            }
        }
    }
    // No string is open for an empty picture or when the last pixel caused a restart.
    if (cur >= 0) {
        writer.Write(cur, width);
        // A decoder adds one more string on reading that code and may widen its codes for
        // the end code: write it as wide as it will be read.
        if (next == (1 << width) && width < MaxCodeBits) ++width;
    }
    writer.Write(end, width);
    writer.Finish();
}

// ---- 256-colour reduction --------------------------------------------------------------------

namespace {

constexpr int HistogramSlots = 5191;
// This limit fills about two fifths of the slots, so a probe always meets a free one, and entry
// indexes fit in int16_t.
constexpr int MaxHistogram = 2049;

struct THistEntry {
    uint8_t Blue, Green, Red;
    uint32_t Count;
    int PaletteIndex; // -1 until it has one
};

class THistogram {
public:
    THistogram() : FSlots(HistogramSlots, -1) {}

    void Clear() {
        std::fill(FSlots.begin(), FSlots.end(), int16_t(-1));
        Entries.clear();
    }

    // The entry of a (masked) colour; -1 when a new one would be past the limit.
    int Add(uint8_t R, uint8_t G, uint8_t B) {
        const size_t s = Probe(R, G, B);
        if (FSlots[s] >= 0) {
            ++Entries[size_t(FSlots[s])].Count;
            return FSlots[s];
        }
        if (int(Entries.size()) >= MaxHistogram) return -1;
        FSlots[s] = int16_t(Entries.size());
        Entries.push_back(THistEntry{B, G, R, 1, -1});
        return FSlots[s];
    }
    int Find(uint8_t R, uint8_t G, uint8_t B) const { return FSlots[Probe(R, G, B)]; }

    std::vector<THistEntry> Entries;

private:
    // Returns the slot holding the colour or the free one where it belongs. The product is at most
    // 510 cubed, about 133 million, and does not overflow.
    size_t Probe(uint8_t R, uint8_t G, uint8_t B) const {
        size_t s =
            size_t((unsigned(R) + G) * (unsigned(B) + G) * (unsigned(R) + B)) % HistogramSlots;
        for (;;) {
            const int16_t e = FSlots[s];
            if (e < 0) return s;
            const THistEntry& h = Entries[size_t(e)];
            if (h.Red == R && h.Green == G && h.Blue == B) return s;
            s = s + 1 == HistogramSlots ? 0 : s + 1;
        }
    }

    std::vector<int16_t> FSlots;
};

} // namespace

std::unique_ptr<TBitmap> ReduceTo256Colors(const TBitmap& Bitmap) {
    if (Bitmap.PixelFormat() == TPixelFormat::pf8bit) return std::make_unique<TBitmap>(Bitmap);
    TBitmap src(Bitmap);
    src.SetPixelFormat(TPixelFormat::pf24bit);
    const int32_t w = src.Width(), h = src.Height();

    // Histogram of the masked colours, bottom row first; masks narrow while there are too many.
    uint8_t mask[3] = {0xFF, 0xFF, 0xFF}; // blue, red, green: the order they narrow in
    int narrow = 0;
    THistogram hist;
    // Each failed pass drops one mask bit and counts again from scratch. After at most 13 drops
    // blue has 3 bits and red and green 4 each; those 2,048 colours fit, so the loop ends.
    for (bool fits = false; !fits;) {
        hist.Clear();
        fits = true;
        for (int32_t y = h - 1; y >= 0 && fits; --y) {
            const uint8_t* line = src.ScanLine(y);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = line + 3 * size_t(x);
                if (hist.Add(p[2] & mask[1], p[1] & mask[2], p[0] & mask[0]) < 0) {
                    fits = false;
                    break;
                }
            }
        }
        if (!fits) {
            // Drops the lowest bit still set, taking the masks in turn.
            for (int tries = 0; tries < 3; ++tries, narrow = (narrow + 1) % 3) {
                uint8_t& m = mask[narrow];
                if (m) {
                    // Clears the lowest set bit: 0xFF becomes 0xFE, then 0xFC. narrow moves on
                    // here because break skips the loop's own step.
                    m = uint8_t(m & (m - 1));
                    narrow = (narrow + 1) % 3;
                    break;
                }
            }
        }
    }

    // Palette: the most frequent colours, first found on ties; the rest grey.
    TLogPalette pal;
    auto& entries = hist.Entries;
    for (int k = 0; k < 256; ++k) {
        int best = -1;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].PaletteIndex < 0 &&
                (best < 0 || entries[i].Count > entries[size_t(best)].Count))
                best = int(i);
        if (best < 0) break;
        THistEntry& e = entries[size_t(best)];
        e.PaletteIndex = k;
        pal.palPalEntry.push_back(TPaletteEntry{e.Red, e.Green, e.Blue, 0});
    }
    const size_t used = pal.palPalEntry.size();
    pal.palPalEntry.resize(256, TPaletteEntry{128, 128, 128, 0});
    for (THistEntry& e : entries) {
        // Colours are left over only when all 256 places are taken. Each gets the nearest palette
        // colour by squared distance, at most 3 * 255 * 255 = 195,075 and so below the starting 1
        // << 30.
        if (e.PaletteIndex >= 0) continue;
        int best = 0, bestDist = 1 << 30;
        for (size_t i = 0; i < used; ++i) {
            const TPaletteEntry& p = pal.palPalEntry[i];
            const int dr = int(p.peRed) - e.Red, dg = int(p.peGreen) - e.Green,
                      db = int(p.peBlue) - e.Blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDist) best = int(i), bestDist = d;
        }
        e.PaletteIndex = best;
    }

    auto out = std::make_unique<TBitmap>();
    out->SetPixelFormat(TPixelFormat::pf8bit);
    out->SetSize(w, h);
    out->SetPalette(pal);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* line = src.ScanLine(y);
        uint8_t* dst = out->ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = line + 3 * size_t(x);
            // The masks must be those of the last counting pass, or the lookup would miss the
            // entries made there.
            const int e = hist.Find(p[2] & mask[1], p[1] & mask[2], p[0] & mask[0]);
            dst[x] = uint8_t(e >= 0 ? entries[size_t(e)].PaletteIndex : 0);
        }
    }
    return out;
}

} // namespace mv
