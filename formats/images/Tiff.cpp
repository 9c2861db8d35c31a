/*
 * Reads the last image of a TIFF file into a 1-bit or 24-bit bitmap, and writes bitmaps as a
 * single LZW-coded strip of 24-bit colour. Loading takes the whole file into memory, gathers the
 * directory's tags in a TTIFFVars and checks the sizes. DecodeStrips or DecodeTiles then runs a
 * fresh TRowDecoder for each strip or tile and hands its rows to TTiffDecoder, which unpacks
 * samples and converts colours. Rows go straight into the target's scan lines, so its format and
 * size must be set first, and a failure midway leaves the rows drawn so far.
 */
#include "formats/images/Tiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "formats/images/TiffFax.h"
#include "formats/images/TiffLzw.h"
#include "foundation/Exceptions.h"
#include "foundation/SystemRoutines.h"
#include "platform/gdi/Picture.h"

namespace mv {

using platform::TBitmap;
using platform::TPixelFormat;
using platform::TStream;

namespace {

// The string is created on first use, so it can be reached even during static initialisation. It
// starts empty, which TTiffDecoder takes to mean that no program is known.
std::string& Software12BitSetting() {
    static std::string value;
    return value;
}

// ---- Tags ------------------------------------------------------------------------------------

enum TTiffTag : uint16_t {
    tagImageWidth = 256,
    tagImageLength = 257,
    tagBitsPerSample = 258,
    tagCompression = 259,
    tagPhotometric = 262,
    tagFillOrder = 266,
    tagStripOffsets = 273,
    tagSamplesPerPixel = 277,
    tagRowsPerStrip = 278,
    tagStripByteCounts = 279,
    tagXResolution = 282,
    tagYResolution = 283,
    tagXPosition = 286,
    tagYPosition = 287,
    tagPlanarConfig = 284,
    tagT4Options = 292,
    tagResolutionUnit = 296,
    tagSoftware = 305,
    tagPredictor = 317,
    tagColorMap = 320,
    tagTileWidth = 322,
    tagTileLength = 323,
    tagTileOffsets = 324,
    tagTileByteCounts = 325,
};

enum TFieldType : uint16_t { ftByte = 1, ftAscii = 2, ftShort = 3, ftLong = 4, ftRational = 5 };

// Samples recognises the fax codings by the range cmHuffman to cmFax4, so no other coding may be
// given a value between them.
enum TCompression {
    cmNone = 1,
    cmHuffman = 2,
    cmFax3 = 3,
    cmFax4 = 4,
    cmLzw = 5,
    cmPackBits = 32773
};

enum TPhotometric {
    phWhiteIsZero = 0,
    phBlackIsZero = 1,
    phRgb = 2,
    phPalette = 3,
    phSeparated = 5,
    phCieLab = 8
};

[[noreturn]] void Fail() {
    throw EAbort();
}

// The file in memory, with reads in its byte order that fail past its end.
struct TTiffFile {
    std::span<const uint8_t> Bytes;
    bool BigEndian = false;

    // Subtracts instead of adding Offset and Count, whose sum could wrap around. In a file of 100
    // bytes, 4 bytes at offset 96 pass (4 <= 4), while at offset 97 they fail (4 > 3).
    bool Has(uint64_t Offset, uint64_t Count) const {
        return Offset <= Bytes.size() && Count <= Bytes.size() - Offset;
    }
    uint16_t U16(uint64_t Off) const {
        if (!Has(Off, 2)) Fail();
        const uint8_t* p = Bytes.data() + Off;
        return BigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t U32(uint64_t Off) const {
        if (!Has(Off, 4)) Fail();
        const uint8_t* p = Bytes.data() + Off;
        return BigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                         : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

// Bytes per value of a field type. The signed types 6, 8 and 9 share the sizes of their unsigned
// partners and are read as unsigned. Zero marks a type whose values are not read, rationals among
// them; Array returns an empty list for it.
int FieldSize(uint16_t Type) {
    switch (Type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
        return 4;
    default:
        return 0;
    }
}

// One directory entry at Pos.
struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count;
    // From here the tag is at +0, the type at +2, the count at +4 and the value field at +8.
    uint64_t Pos; // of the entry

    // A single value: SHORT from the first two bytes of the value field.
    uint32_t Value(const TTiffFile& F) const {
        // A SHORT is left-justified in the 4-byte field. Read as a LONG, the big-endian bytes 00
        // 05 00 00 would give 0x50000 instead of 5. The byte case below indexes directly because
        // LastDirectory has already checked that the whole entry table lies in the file.
        if (FieldSize(Type) == 2) return F.U16(Pos + 8);
        if (FieldSize(Type) == 1) return F.Bytes[size_t(Pos + 8)];
        return F.U32(Pos + 8);
    }
    // Where the values are: inside the entry when they fit in 4 bytes, else at the offset.
    uint64_t DataOffset(const TTiffFile& F) const {
        // Computed in 64 bits, since a count near 2^32 times 4 would wrap in 32. Two SHORTs take 4
        // bytes and sit in the entry itself; three take 6, so the field holds their offset.
        const uint64_t size = uint64_t(FieldSize(Type)) * Count;
        const uint64_t off = size <= 4 ? Pos + 8 : F.U32(Pos + 8);
        if (!F.Has(off, size)) Fail();
        return off;
    }
    std::vector<uint32_t> Array(const TTiffFile& F) const {
        std::vector<uint32_t> out;
        const int size = FieldSize(Type);
        if (size == 0) return out;
        // Must come before the resize: it refuses a count whose values do not fit in the file, so
        // the list cannot grow beyond four bytes for each byte of the file.
        const uint64_t off = DataOffset(F);
        out.resize(Count);
        for (uint32_t i = 0; i < Count; ++i) {
            const uint64_t at = off + uint64_t(i) * size;
            out[i] = size == 4 ? F.U32(at) : size == 2 ? F.U16(at) : F.Bytes[size_t(at)];
        }
        return out;
    }
};

// Follows the chain of directories and returns the offset of the last one. A next offset of
// 0, or of the current directory, ends the chain; one that leads back to an earlier directory
// is a loop and refuses the file.
uint64_t LastDirectory(const TTiffFile& F) {
    // Byte 4 of the header holds the offset of the first directory. Each has a 2-byte entry count,
    // 12 bytes per entry and the 4-byte offset of the next.
    uint64_t off = F.U32(4);
    std::set<uint64_t> seen;
    for (;;) {
        const uint16_t n = F.U16(off);
        if (!F.Has(off + 2, uint64_t(n) * 12)) Fail();
        // A last directory cut off before its next offset ends the chain.
        const uint64_t next = F.Has(off + 2 + uint64_t(n) * 12, 4) ? F.U32(off + 2 + n * 12) : 0;
        if (next == 0 || next == off) return off;
        // Every pass adds a new offset, so the walk ends. With directories at 8, 100 and 200 where
        // the last points back to 8, the third pass finds 8 in the set and fails.
        seen.insert(off);
        if (seen.count(next)) Fail();
        off = next;
    }
}

// Collects the tags the decoder uses and skips the others; a field whose tag is absent keeps its
// TTIFFVars default. When a tag with a single value occurs twice, the later entry wins. Values
// that depend on another tag are settled after the loop, so the order of the entries does not
// matter.
TTIFFVars ReadDirectory(const TTiffFile& F, uint64_t Dir) {
    TTIFFVars v;
    v.BigEndian = F.BigEndian;
    bool hasRowsPerStrip = false;
    const uint16_t n = F.U16(Dir);
    std::optional<TEntry> colorMap;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t p = Dir + 2 + uint64_t(i) * 12;
        const TEntry e{F.U16(p), F.U16(p + 2), F.U32(p + 4), p};
        switch (e.Tag) {
        case tagImageWidth:
            v.ImageWidth = e.Value(F);
            break;
        case tagImageLength:
            v.ImageLength = e.Value(F);
            break;
        case tagBitsPerSample: {
            const std::vector<uint32_t> bits = e.Array(F);
            if (bits.empty()) break;
            // One depth serves all samples in the decoder, so a file with unequal depths, such as
            // 5, 6 and 5, is refused.
            for (uint32_t b : bits)
                if (b != bits[0]) Fail();
            // The cap here and the one on SamplesPerPixel keep the product of the two below 2^32,
            // which leaves room for a 31-bit width in the signed 64-bit multiplication of
            // RowBytes.
            v.BitsPerSample = int(std::min<uint32_t>(bits[0], 0xFFFF));
            break;
        }
        case tagCompression:
            v.Compression = int(e.Value(F));
            break;
        case tagPhotometric:
            v.Photometric = int(e.Value(F));
            break;
        case tagFillOrder:
            v.FillOrder = int(e.Value(F));
            break;
        case tagStripOffsets:
            v.StripOffsets = e.Array(F);
            break;
        case tagSamplesPerPixel:
            v.SamplesPerPixel = int(std::min<uint32_t>(e.Value(F), 0xFFFF));
            break;
        case tagRowsPerStrip: {
            const uint32_t rows = e.Value(F);
            // The largest value of the field means that the whole image is one strip. It is
            // treated like a missing tag, and the image length is filled in after the loop, when
            // it is sure to have been read.
            if (rows != 0xFFFFFFFFu && !(e.Type == ftShort && rows == 0xFFFF)) {
                v.RowsPerStrip = rows;
                hasRowsPerStrip = true;
            }
            break;
        }
        case tagStripByteCounts:
            v.StripByteCounts = e.Array(F);
            break;
        case tagPlanarConfig:
            v.PlanarConfig = int(e.Value(F));
            break;
        case tagT4Options:
            v.T4Options = e.Value(F);
            break;
        case tagSoftware:
            if (e.Type == ftAscii) {
                const uint64_t off = e.DataOffset(F);
                const char* p = reinterpret_cast<const char*>(F.Bytes.data() + off);
                // strnlen stops at the first NUL or after Count bytes, so text without a
                // terminator does not run on into the data behind it.
                v.Software.assign(p, strnlen(p, e.Count));
            }
            break;
        case tagPredictor:
            v.Predictor = int(e.Value(F));
            break;
        case tagColorMap:
            // Only remembered here, because the size of its blocks depends on BitsPerSample, which
            // may not have been read yet.
            colorMap = e;
            break;
        case tagTileWidth:
            v.TileWidth = int32_t(e.Value(F));
            break;
        case tagTileLength:
            v.TileLength = int32_t(e.Value(F));
            break;
        case tagTileOffsets:
            v.TileOffsets = e.Array(F);
            break;
        case tagTileByteCounts:
            v.TileByteCounts = e.Array(F);
            break;
        default:
            break;
        }
    }
    if (!hasRowsPerStrip) v.RowsPerStrip = v.ImageLength;
    // The colour map: red, green and blue blocks of 2^bits values each.
    if (colorMap && v.BitsPerSample >= 1 && v.BitsPerSample <= 8) {
        const size_t entries = size_t(1) << v.BitsPerSample;
        const std::vector<uint32_t> map = colorMap->Array(F);
        // Entries that the file's map is too short to supply stay 0, which is black.
        v.ColorMap.assign(entries * 3, 0);
        for (size_t i = 0; i < entries; ++i)
            for (size_t c = 0; c < 3; ++c) {
                // Turns three blocks into blue, green, red triples and keeps the high byte of each
                // 16-bit value. With 4 bits there are 16 entries, so the green of colour 5 is read
                // at 16 + 5 = 21 and stored at 5 * 3 + 2 - 1 = 16.
                const size_t at = c * entries + i;
                if (at < map.size()) v.ColorMap[i * 3 + 2 - c] = uint8_t(map[at] >> 8);
            }
    }
    return v;
}

// ---- Rows ------------------------------------------------------------------------------------

// Hands out the decoded rows of one strip or tile.
class TRowDecoder {
public:
    // The row buffer takes the larger of two sizes, because the fax routines are given a row of
    // one bit per pixel whatever the sample depth says. V and the bytes behind Data are only
    // referred to and must outlive the decoder.
    TRowDecoder(const TTIFFVars& V, std::span<const uint8_t> Data, size_t RowBytes, int PixelWidth)
        : FV(V), FData(Data), FRowBytes(RowBytes), FPixelWidth(PixelWidth),
          FRow(std::max(RowBytes, size_t(PixelWidth + 7) / 8)), FFax(Data, V.FillOrder) {
        if (V.Compression == cmLzw) FLzw = std::make_unique<tiff::TLzwDecoder>(Data, RowBytes);
    }

    // The next row (FRow's size), or null when it cannot be decoded.
    uint8_t* Next() {
        // Rows come out strictly in order, since position, fax reference line and LZW state carry
        // over from one call to the next. They share one buffer: the returned pointer shows the
        // new row after the next call, and the caller may change the bytes in place.
        switch (FV.Compression) {
        case cmNone:
            if (!(FPos <= FData.size() && FRowBytes <= FData.size() - FPos)) return nullptr;
            if (FRowBytes > 0) std::memcpy(FRow.data(), FData.data() + FPos, FRowBytes);
            FPos += FRowBytes;
            return FRow.data();
        case cmHuffman:
            // This routine returns the amount to add to the position, whereas those for codings 3
            // and 4 return the new position itself.
            FPos += tiff::FaxHuffmanRow(FaxRow(), FFax, FPixelWidth, FPos);
            return FRow.data();
        case cmFax3:
            // Bit 0 of the T4 options selects two-dimensional coding, where a row is coded against
            // the one before it; FReference carries that line between calls.
            if (FV.T4Options & 1)
                FPos = tiff::FaxTwoDimRow(FaxRow(), FFax, FPixelWidth, FPos, FReference);
            else
                FPos = tiff::FaxOneDimRow(FaxRow(), FFax, FPixelWidth, FPos);
            return FRow.data();
        case cmFax4:
            FPos = tiff::FaxTwoDimRow(FaxRow(), FFax, FPixelWidth, FPos, FReference);
            return FRow.data();
        case cmLzw: {
            const uint8_t* row = FLzw->NextRow();
            if (!row) return nullptr;
            // Copied because Samples may undo the predictor in place, and the row from the LZW
            // decoder is read-only.
            if (FRowBytes > 0) std::memcpy(FRow.data(), row, FRowBytes);
            return FRow.data();
        }
        case cmPackBits:
            return PackBits() ? FRow.data() : nullptr;
        default:
            return nullptr;
        }
    }

private:
    std::span<uint8_t> FaxRow() { return {FRow.data(), size_t(FPixelWidth + 7) / 8}; }

    bool PackBits() {
        size_t filled = 0;
        while (filled < FRowBytes) {
            if (FPos >= FData.size()) return false;
            // The control byte is signed. 0x02 copies the next 3 bytes as they are; 0xFE is -2 and
            // repeats the next byte 1 + 2 = 3 times; -128 does nothing and is passed over.
            const int n = int8_t(FData[FPos++]);
            if (n >= 0) {
                const size_t count = size_t(n) + 1;
                if (count > FData.size() - FPos) return false;
                const size_t take = std::min(count, FRowBytes - filled);
                std::memcpy(FRow.data() + filled, FData.data() + FPos, take);
                // Advances by the full count even if only part of it fitted, so a packet that
                // overruns the row loses its surplus and the next row starts at a control byte.
                FPos += count;
                filled += take;
            } else if (n != -128) {
                if (FPos >= FData.size()) return false;
                const size_t take = std::min(size_t(1 - n), FRowBytes - filled);
                std::memset(FRow.data() + filled, FData[FPos++], take);
                filled += take;
            }
        }
        return true;
    }

    const TTIFFVars& FV;
    std::span<const uint8_t> FData;
    size_t FRowBytes;
    int FPixelWidth;
    std::vector<uint8_t> FRow;
    size_t FPos = 0; // byte position, or bit position for the fax codings 3 and 4
    tiff::TFaxBits FFax;
    tiff::TFaxReference FReference; // all white at the start of the strip
    std::unique_ptr<tiff::TLzwDecoder> FLzw;
};

// The decoder's state for the whole image: turns decoded rows into pixels of the bitmap.
class TTiffDecoder {
public:
    TTiffDecoder(TBitmap& Bitmap, const TTiffFile& F, const TTIFFVars& V)
        : FBitmap(Bitmap), FFile(F), FV(V) {
        // The file counts as 12-bit when its Software text begins with the configured name. The
        // test for an empty name is needed because an empty prefix would match every file.
        const std::string& soft = KnownSoftware12Bit();
        F12Bit = !soft.empty() && V.Software.compare(0, soft.size(), soft) == 0;
    }

    std::span<const uint8_t> Data(const std::vector<uint32_t>& Offsets,
                                  const std::vector<uint32_t>& Counts, size_t I) const {
        const uint64_t off = Offsets[I];
        const uint64_t size = FFile.Bytes.size();
        // An offset past the end yields no data, leaving it to the row decoder to fail. A count
        // that is missing, zero or too large becomes the rest of the file: in 1000 bytes, offset
        // 900 with count 500 gives 100 bytes.
        if (off >= size) return {};
        uint64_t count = I < Counts.size() ? Counts[I] : 0;
        if (count == 0 || count > size - off) count = size - off;
        return FFile.Bytes.subspan(size_t(off), size_t(count));
    }

    // The bytes of one decoded row of PixelWidth pixels, checked with the Rows rows of it the
    // image decodes: the raw samples may take at most four times the pixel-buffer limit (a
    // picture at the limit with 16-bit samples of four channels needs 2.67 times), so that
    // rows of samples nothing is drawn from cannot make the decoder run for hours.
    size_t RowBytes(int64_t PixelWidth, bool Planar, int64_t Rows) const {
        const int64_t bits =
            PixelWidth * (Planar ? 1 : FV.SamplesPerPixel) * int64_t(FV.BitsPerSample);
        const int64_t bytes = (bits + 7) / 8;
        // Dividing the limit by the rows avoids a product of bytes and rows that could overflow. A
        // row is rounded up to whole bytes first: 10 pixels of three 4-bit samples are 120 bits,
        // so 15 bytes.
        if (bytes > 4 * platform::MaxPictureBytes() / std::max<int64_t>(Rows, 1))
            throw platform::EInvalidGraphic("TIFF samples too large");
        return size_t(bytes);
    }

    // Expands packed samples to a byte each and undoes the predictor. Returns the samples.
    std::span<uint8_t> Samples(uint8_t* Row, size_t RowBytes, int PixelWidth, int Channels) {
        // The result is either FExpanded, which the next call overwrites, or Row itself, changed
        // in place. Callers that ignore the result rely on the second case, which holds for 8-bit
        // samples.
        const int bits = FV.BitsPerSample;
        const bool fax = FV.Compression >= cmHuffman && FV.Compression <= cmFax4;
        const size_t count = size_t(PixelWidth) * size_t(Channels);
        if (bits == 4 || (!fax && bits >= 2 && bits <= 7)) {
            FExpanded.assign(count, 0);
            // Four-bit grey moves to the high half of the byte because DrawRow takes it as an
            // 8-bit level, while palette indexes stay as they are. The byte 0xA3 gives 160 and 48
            // as grey, 10 and 3 as indexes.
            const bool grey = bits == 4 && Channels == 1 &&
                              (FV.Photometric == phWhiteIsZero || FV.Photometric == phBlackIsZero);
            for (size_t i = 0; i < count; ++i) {
                const size_t bit = i * size_t(bits);
                // Where the packed row ends early, the remaining samples keep the 0 they were
                // assigned above.
                if ((bit + bits + 7) / 8 > RowBytes) break;
                uint32_t v = 0;
                for (int b = 0; b < bits; ++b) {
                    const size_t at = bit + size_t(b);
                    v = (v << 1) | ((Row[at >> 3] >> (7 - (at & 7))) & 1);
                }
                FExpanded[i] = uint8_t(grey ? v << 4 : v);
            }
            return FExpanded;
        }
        std::span<uint8_t> out(Row, RowBytes);
        if (FV.Predictor == 2 && FV.Compression == cmLzw) {
            if (bits == 8 && (Channels == 1 || Channels == 3 || Channels == 4)) {
                const size_t n = std::min(count, RowBytes);
                // The predictor stores each sample as its difference from the same channel one
                // pixel to the left. Going left to right, that neighbour is already restored: 100,
                // 5, 250 becomes 100, 105, 99, modulo 256. The first pixel is stored whole, so the
                // loop starts after it.
                for (size_t i = size_t(Channels); i < n; ++i)
                    Row[i] = uint8_t(Row[i] + Row[i - size_t(Channels)]);
            } else if (bits == 16 && Channels == 3) {
                const size_t n = std::min(count, RowBytes / 2);
                for (size_t i = 3; i < n; ++i) {
                    // The sum is formed on the 16-bit value so that carries cross the bytes, then
                    // written back in the file's byte order, which DrawRow expects when it picks
                    // the high byte.
                    const uint16_t v = uint16_t(Get16(Row + 2 * i) + Get16(Row + 2 * (i - 3)));
                    Put16(Row + 2 * i, v);
                }
            }
        }
        return out;
    }

    // Draws one decoded row of PixelWidth pixels at (X, Y).
    void DrawRow(int64_t Y, int64_t X, uint8_t* Row, size_t RowBytes, int PixelWidth) {
        // Edge tiles reach past the picture, so rows and columns outside the bitmap are dropped
        // here.
        if (Y >= FBitmap.Height() || X >= FBitmap.Width()) return;
        uint8_t* dst = FBitmap.ScanLine(int32_t(Y));
        const int64_t pixels = std::min<int64_t>(PixelWidth, FBitmap.Width() - X);
        const int spp = FV.SamplesPerPixel, bits = FV.BitsPerSample;
        const int ph = FV.Photometric;
        if (FBitmap.PixelFormat() == TPixelFormat::pf1bit) {
            // Palette entry 0 is black and 1 is white, so raw, LZW and PackBits data in which 0
            // means white must be flipped. Bits from the fax routines are taken as they come.
            const bool invert =
                ph == phWhiteIsZero && (FV.Compression == cmNone || FV.Compression == cmLzw ||
                                        FV.Compression == cmPackBits);
            const size_t at = size_t(X / 8);
            const size_t n = std::min(RowBytes, size_t(FBitmap.RowBytes()) - at);
            for (size_t i = 0; i < n; ++i)
                dst[at + i] = invert ? uint8_t(~Row[i]) : Row[i];
            return;
        }
        const std::span<uint8_t> s = Samples(Row, RowBytes, PixelWidth, spp);
        dst += X * 3;
        auto put = [&](int64_t i, int R, int G, int B) {
            dst[i * 3] = uint8_t(B);
            dst[i * 3 + 1] = uint8_t(G);
            dst[i * 3 + 2] = uint8_t(R);
        };
        // Lets the loops below stop at the last complete pixel when a row holds fewer samples than
        // its width calls for.
        auto have = [&](int64_t Bytes) { return int64_t(s.size()) >= Bytes; };
        if (ph == phRgb && (spp == 3 || spp == 4) && bits == 8) {
            for (int64_t i = 0; i < pixels && have((i + 1) * spp); ++i)
                put(i, s[i * spp], s[i * spp + 1], s[i * spp + 2]);
        } else if (ph == phRgb && (spp == 3 || spp == 4) && bits == 16) {
            // Only the high byte of a 16-bit sample is used; it comes first in big-endian files
            // and second in little-endian ones.
            const int hi = FV.BigEndian ? 0 : 1;
            for (int64_t i = 0; i < pixels && have((i + 1) * spp * 2); ++i)
                put(i, s[i * spp * 2 + hi], s[i * spp * 2 + 2 + hi], s[i * spp * 2 + 4 + hi]);
        } else if (ph == phRgb && spp == 1 && bits == 16) {
            for (int64_t i = 0; i < pixels && have((i + 1) * 2); ++i) {
                const unsigned v = unsigned(s[i * 2]) | unsigned(s[i * 2 + 1]) << 8;
                // Five bits a channel, red highest. Dividing by 1024 leaves bit 15 in the result,
                // and the cast to a byte drops it: 63 * 8 = 504 becomes 248.
                put(i, uint8_t((v / 1024) * 8), uint8_t(((v >> 5) & 31) * 8),
                    uint8_t((v & 31) * 8));
            }
        } else if (ph == phPalette && spp == 1 && bits >= 2 && bits <= 8) {
            for (int64_t i = 0; i < pixels && have(i + 1); ++i) {
                const size_t e = size_t(s[i]) * 3;
                // A pixel whose index lies beyond the colour map is left undrawn.
                if (e + 2 < FV.ColorMap.size())
                    put(i, FV.ColorMap[e + 2], FV.ColorMap[e + 1], FV.ColorMap[e]);
            }
        } else if ((ph == phWhiteIsZero || ph == phBlackIsZero) && spp == 1 &&
                   (bits == 4 || bits == 8)) {
            for (int64_t i = 0; i < pixels && have(i + 1); ++i) {
                const int v = ph == phBlackIsZero ? s[i] : 255 - s[i];
                put(i, v, v, v);
            }
        } else if ((ph == phWhiteIsZero || ph == phBlackIsZero) && spp == 1 && bits == 16 &&
                   FV.Compression == cmNone) {
            for (int64_t i = 0; i < pixels && have((i + 1) * 2); ++i) {
                unsigned v = Get16(&s[i * 2]);
                if (ph == phWhiteIsZero) v = 65535 - v;
                // Twelve-bit data fills only the low bits of the word, so 4095 >> 4 gives 255. The
                // cast also clears what the inversion above sets in the upper bits: 65535 - 4095 =
                // 61440, shifted to 3840, leaves 0.
                const int g = uint8_t(F12Bit ? v >> 4 : v >> 8);
                put(i, g, g, g);
            }
        } else if (ph == phSeparated && spp == 4 && bits == 8) {
            for (int64_t i = 0; i < pixels && have((i + 1) * 4); ++i) {
                // The light that black ink lets through scales the other three inks. With C 0, M
                // 255, Y 0 and K 55, k is 200 and the pixel becomes 200, 0, 200.
                const int k = 255 - s[i * 4 + 3];
                put(i, (255 - s[i * 4]) * k / 255, (255 - s[i * 4 + 1]) * k / 255,
                    (255 - s[i * 4 + 2]) * k / 255);
            }
        } else if (ph == phCieLab && spp == 3 && bits == 8) {
            for (int64_t i = 0; i < pixels && have((i + 1) * 3); ++i) {
                int r, g, b;
                LabToRgb(s[i * 3], s[i * 3 + 1], s[i * 3 + 2], r, g, b);
                put(i, r, g, b);
            }
        }
        // Other combinations draw nothing.
    }

    // Planar configuration 2: one row of each of the red, green and blue planes.
    void DrawPlanarRow(int64_t Y, const uint8_t* R, const uint8_t* G, const uint8_t* B) {
        // Each plane is read for the full bitmap width without a length check, so all three must
        // be rows of 8-bit samples that wide. DecodeStrips sees to that before it starts.
        if (Y >= FBitmap.Height()) return;
        uint8_t* dst = FBitmap.ScanLine(int32_t(Y));
        for (int32_t i = 0; i < FBitmap.Width(); ++i) {
            dst[i * 3] = B[i];
            dst[i * 3 + 1] = G[i];
            dst[i * 3 + 2] = R[i];
        }
    }

    // Goes from CIE L*a*b* through XYZ to RGB. L is scaled to 0..100, and the darkest values take
    // the linear branch instead of the cubic one.
    static void LabToRgb(uint8_t LByte, uint8_t AByte, uint8_t BByte, int& R, int& G, int& B) {
        auto signedAxis = [](uint8_t v) {
            int s = int8_t(v);
            // The axes run from -127 to 128, so the byte 0x80 counts as +128. That range is spread
            // over -100 to 100: 128 gives 255 / 255 * 200 - 100 = 100.
            if (s == -128) s = 128;
            return (s + 127) / 255.0 * 200.0 - 100.0;
        };
        const double L = LByte / 255.0 * 100.0;
        const double a = signedAxis(AByte), b = signedAxis(BByte);
        const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
        double X, Y, Z;
        if (L >= 7.9996) {
            X = fx * fx * fx, Y = fy * fy * fy, Z = fz * fz * fz;
        } else {
            Y = L / 903.3, X = Y + a / 3893.5, Z = Y - b / 1557.4;
        }
        auto channel = [](double c) {
            if (c <= 0) return 0;
            if (c >= 1) return 255;
            // The square root serves as the gamma curve: 0.25 becomes 0.5 * 256 = 128. Values of 1
            // and above were caught before, so the result stays within 255.
            return int(std::trunc(std::sqrt(c) * 256));
        };
        // The factors of each line add up to 1, so equal X, Y and Z come out as a neutral grey.
        R = channel(2.69 * X - 1.276 * Y - 0.414 * Z);
        G = channel(-1.022 * X + 1.978 * Y + 0.044 * Z);
        B = channel(0.061 * X - 0.224 * Y + 1.163 * Z);
    }

private:
    unsigned Get16(const uint8_t* P) const {
        return FV.BigEndian ? unsigned(P[0]) << 8 | P[1] : unsigned(P[1]) << 8 | P[0];
    }
    void Put16(uint8_t* P, uint16_t V) const {
        if (FV.BigEndian)
            P[0] = uint8_t(V >> 8), P[1] = uint8_t(V);
        else
            P[0] = uint8_t(V), P[1] = uint8_t(V >> 8);
    }

    TBitmap& FBitmap;
    const TTiffFile& FFile;
    const TTIFFVars& FV;
    bool F12Bit = false;
    std::vector<uint8_t> FExpanded;
};

void DecodeStrips(TTiffDecoder& D, const TTIFFVars& V) {
    const int64_t height = V.ImageLength, width = V.ImageWidth;
    if (V.PlanarConfig == 2) {
        if (!(V.SamplesPerPixel == 3 && V.BitsPerSample == 8)) return;
        // The offsets list all red strips, then all green, then all blue. With 6 offsets each
        // plane has 2 strips, and the second strip of the picture uses entries 1, 3 and 5.
        const size_t planes = V.StripOffsets.size() / 3;
        // A row of each plane is decoded for every picture row, hence three times the height in
        // the limit.
        const size_t rowBytes = D.RowBytes(width, true, 3 * height);
        for (size_t i = 0; i < planes; ++i) {
            const int64_t first = V.RowsPerStrip * int64_t(i);
            if (first >= height) break;
            // The last strip may be shorter: 100 rows at 40 a strip are decoded as 40, 40 and 20.
            const int64_t rows = std::min(V.RowsPerStrip, height - first);
            // Three decoders are needed because each hands out its own buffer, and the three rows
            // must exist side by side until they are drawn.
            TRowDecoder r(V, D.Data(V.StripOffsets, V.StripByteCounts, i), rowBytes, int(width));
            TRowDecoder g(V, D.Data(V.StripOffsets, V.StripByteCounts, i + planes), rowBytes,
                          int(width));
            TRowDecoder b(V, D.Data(V.StripOffsets, V.StripByteCounts, i + 2 * planes), rowBytes,
                          int(width));
            for (int64_t y = 0; y < rows; ++y) {
                uint8_t* rr = r.Next();
                uint8_t* gg = rr ? g.Next() : nullptr;
                uint8_t* bb = gg ? b.Next() : nullptr;
                if (!bb) Fail();
                // Called for its effect on the rows, the undone predictor; with 8-bit samples the
                // result is the row itself.
                for (uint8_t* p : {rr, gg, bb})
                    D.Samples(p, rowBytes, int(width), 1);
                D.DrawPlanarRow(first + y, rr, gg, bb);
            }
        }
        return;
    }
    const size_t rowBytes = D.RowBytes(width, false, height);
    for (size_t i = 0; i < V.StripOffsets.size(); ++i) {
        const int64_t first = V.RowsPerStrip * int64_t(i);
        if (first >= height) break;
        const int64_t rows = std::min(V.RowsPerStrip, height - first);
        TRowDecoder dec(V, D.Data(V.StripOffsets, V.StripByteCounts, i), rowBytes, int(width));
        for (int64_t y = 0; y < rows; ++y) {
            uint8_t* row = dec.Next();
            // Data that ends early refuses the file, but the rows already drawn stay in the
            // bitmap.
            if (!row) Fail();
            D.DrawRow(first + y, 0, row, rowBytes, int(width));
        }
    }
}

void DecodeTiles(TTiffDecoder& D, const TTIFFVars& V) {
    // Counts every row that will be decoded, padding included: a 100 x 50 image in 64 x 64 tiles
    // has 2 * 1 tiles and so 128 rows.
    const int64_t tileRows = (V.ImageWidth + V.TileWidth - 1) / V.TileWidth *
                             ((V.ImageLength + V.TileLength - 1) / V.TileLength) * V.TileLength;
    const size_t rowBytes = D.RowBytes(V.TileWidth, false, tileRows);
    int64_t x = 0, y = 0;
    for (size_t t = 0; t < V.TileOffsets.size() && y < V.ImageLength; ++t) {
        TRowDecoder dec(V, D.Data(V.TileOffsets, V.TileByteCounts, t), rowBytes, int(V.TileWidth));
        for (int64_t r = 0; r < V.TileLength; ++r) {
            uint8_t* row = dec.Next();
            if (!row) Fail();
            D.DrawRow(y + r, x, row, rowBytes, int(V.TileWidth));
        }
        // Tiles run left to right, then down. With width 100 and tiles of 64, x goes 0, 64, and at
        // 128 returns to 0 while y moves on by a tile length. Missing offsets at the end leave
        // their area undrawn.
        x += V.TileWidth;
        if (x >= V.ImageWidth) {
            x = 0;
            y += V.TileLength;
        }
    }
}

std::unique_ptr<platform::TGraphic> MakeTiffImage() {
    return std::make_unique<TTiffImage>();
}

void PutLe16(std::vector<uint8_t>& Out, uint32_t V) {
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}
void PutLe32(std::vector<uint8_t>& Out, uint32_t V) {
    PutLe16(Out, V & 0xFFFF);
    PutLe16(Out, V >> 16);
}

} // namespace

const std::string& KnownSoftware12Bit() {
    return Software12BitSetting();
}

// The decoder looks the name up when it is constructed, so a change applies to pictures loaded
// afterwards.
void SetKnownSoftware12Bit(const std::string& Value) {
    Software12BitSetting() = Value;
}

// ---- Reading ---------------------------------------------------------------------------------

void TTiffImage::LoadFromStream(TStream& Stream) {
    // Offsets inside a TIFF count from its first byte, so the file is taken to begin at position
    // 0, wherever the stream stood.
    Stream.SetPosition(0);
    const int64_t size = Stream.Size();
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(size, 0)));
    Stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));

    // Holds a view of the bytes, not a copy; the vector must stay alive and unchanged until
    // decoding is over.
    TTiffFile f{bytes, false};
    if (bytes.size() < 8) Fail();
    if (bytes[0] == 'M' && bytes[1] == 'M')
        f.BigEndian = true;
    else if (!(bytes[0] == 'I' && bytes[1] == 'I'))
        Fail();
    TTIFFVars v = ReadDirectory(f, LastDirectory(f));

    const bool bilevel = v.SamplesPerPixel == 1 && v.BitsPerSample == 1;
    // A single 1-bit sample cannot hold RGB, so the tag is read as white-is-zero; for raw data
    // this makes DrawRow flip the bits.
    if (bilevel && v.Photometric == phRgb && v.Compression >= cmNone && v.Compression <= cmFax4)
        v.Photometric = phWhiteIsZero;
    if (v.ImageWidth == 0 || v.ImageLength == 0) Fail();
    const bool tiled = v.TileWidth > 0 || v.TileLength > 0;
    if (tiled) {
        if (v.TileOffsets.empty() || v.PlanarConfig == 2) Fail();
        // A tiled image needs both tile sides.
        if (v.TileWidth <= 0 || v.TileLength <= 0) Fail();
    } else if (v.StripOffsets.empty()) {
        Fail();
    }

    const TPixelFormat format = bilevel ? TPixelFormat::pf1bit : TPixelFormat::pf24bit;
    const int bpp = bilevel ? 1 : 24;
    // Every size is checked before anything is allocated.
    platform::CheckPictureSize(v.ImageWidth, v.ImageLength, bpp);
    if (tiled)
        platform::CheckPictureSize(v.ImageWidth + v.TileWidth, v.ImageLength + v.TileLength, bpp);

    // The former picture is given up here, once the checks above have passed. Shrinking first
    // leaves the format change a single pixel to deal with.
    SetSize(1, 1);
    SetPixelFormat(format);
    if (bilevel) {
        platform::TLogPalette pal;
        pal.palPalEntry = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        // A palette image of one bit shows its two colour-map colours.
        if (v.Photometric == phPalette && v.ColorMap.size() >= 6)
            for (int i = 0; i < 2; ++i)
                pal.palPalEntry[size_t(i)] = {v.ColorMap[size_t(i) * 3 + 2],
                                              v.ColorMap[size_t(i) * 3 + 1],
                                              v.ColorMap[size_t(i) * 3], 0};
        SetPalette(pal);
    }
    const int32_t w = int32_t(v.ImageWidth), h = int32_t(v.ImageLength);
    // Can be built before the final size is set, because it asks the bitmap for its scan line anew
    // with each row.
    TTiffDecoder decoder(*this, f, v);
    if (!tiled) {
        SetSize(w, h);
        DecodeStrips(decoder, v);
        return;
    }
    // While tiles are drawn the bitmap is one tile larger each way, so those crossing the right or
    // lower edge fit whole. It is cut back to the picture's size afterwards, on failure too, so
    // that a partly decoded picture has the right dimensions.
    SetSize(int32_t(w + v.TileWidth), int32_t(h + v.TileLength));
    try {
        DecodeTiles(decoder, v);
    } catch (...) {
        SetSize(w, h);
        throw;
    }
    SetSize(w, h);
}

// ---- Writing ---------------------------------------------------------------------------------

void TTiffImage::SaveToStream(TStream& Stream) {
    // The bitmap keeps its pixel format: a copy is converted.
    const TBitmap* source = this;
    TBitmap converted;
    if (PixelFormat() != TPixelFormat::pf24bit) {
        converted.Assign(*this);
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        source = &converted;
    }
    const int32_t w = source->Width(), h = source->Height();
    // All offsets written to the file count from here, so the stream need not be at its beginning.
    const int64_t start = Stream.Position();
    auto seekTo = [&](int64_t Off) { Stream.SetPosition(start + Off); };
    const uint8_t zeros[8] = {};
    // Holds the header's place. The header needs the offset of the directory, which is unknown
    // until the length of the compressed strip is known.
    Stream.WriteBuffer(zeros, 8);
    std::vector<uint8_t> out;
    // BitsPerSample.
    const uint32_t bitsOffset = 8;
    // Three SHORTs take 6 bytes, too many for the entry's value field, so they are stored
    // separately at offset 8 and the strip begins at 14.
    PutLe16(out, 8), PutLe16(out, 8), PutLe16(out, 8);
    Stream.WriteBuffer(out);
    // The image in one strip.
    const uint32_t stripOffset = uint32_t(Stream.Position() - start);
    {
        tiff::TLzwEncoder lzw(Stream);
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = source->ScanLine(y);
            // Swaps blue and red and subtracts the left neighbour, which is what Samples undoes on
            // loading: reds of 100, 105, 99 are stored as 100, 5, 250. The neighbour comes from
            // the untouched source, not from the row being filled.
            for (int32_t x = w - 1; x >= 0; --x) {
                uint8_t* p = &row[size_t(x) * 3];
                p[0] = src[x * 3 + 2], p[1] = src[x * 3 + 1], p[2] = src[x * 3];
                if (x > 0)
                    for (int c = 0; c < 3; ++c)
                        p[c] = uint8_t(p[c] - src[(x - 1) * 3 + 2 - c]);
            }
            lzw.EncodeRow(row);
        }
        // Must precede the position taken below, so that the strip's byte count includes
        // everything the encoder still has to write.
        lzw.Finish();
    }
    const uint32_t stripBytes = uint32_t(Stream.Position() - start) - stripOffset;
    // Resolutions and positions.
    const uint32_t ppi = uint32_t(std::max<int32_t>(ScreenPixelsPerInch(), 1));
    const uint32_t rationals = stripOffset + stripBytes;
    out.clear();
    PutLe32(out, ppi), PutLe32(out, 1);   // XResolution
    PutLe32(out, ppi), PutLe32(out, 1);   // YResolution
    PutLe32(out, 0), PutLe32(out, 10000); // XPosition
    PutLe32(out, 0), PutLe32(out, 10000); // YPosition
    // A directory has to start at an even offset. If the 32 bytes of rationals start at 1001 they
    // end at 1033, so a pad byte moves the directory to 1034.
    if ((rationals + out.size()) & 1) out.push_back(0);
    const uint32_t dirOffset = rationals + uint32_t(out.size());
    // The directory, tags ascending.
    struct TOut {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    // Value holds the value itself or, where it does not fit in 4 bytes, the offset of the data.
    // The compression and predictor entries must match what the row loop above produced, and a new
    // tag has to go in at its numeric place.
    const TOut entries[] = {
        {tagImageWidth, ftLong, 1, uint32_t(w)},
        {tagImageLength, ftLong, 1, uint32_t(h)},
        {tagBitsPerSample, ftShort, 3, bitsOffset},
        {tagCompression, ftShort, 1, cmLzw},
        {tagPhotometric, ftShort, 1, phRgb},
        {tagStripOffsets, ftLong, 1, stripOffset},
        {tagSamplesPerPixel, ftShort, 1, 3},
        {tagRowsPerStrip, ftLong, 1, uint32_t(h)},
        {tagStripByteCounts, ftLong, 1, stripBytes},
        {tagXResolution, ftRational, 1, rationals},
        {tagYResolution, ftRational, 1, rationals + 8},
        {tagXPosition, ftRational, 1, rationals + 16},
        {tagYPosition, ftRational, 1, rationals + 24},
        {tagResolutionUnit, ftShort, 1, 2},
        {tagPredictor, ftShort, 1, 2},
    };
    PutLe16(out, uint32_t(std::size(entries)));
    for (const TOut& e : entries) {
        PutLe16(out, e.Tag), PutLe16(out, e.Type), PutLe32(out, e.Count);
        // A single SHORT fills the first two bytes of the field and zeros the rest. BitsPerSample
        // has three values, so its field takes the 4-byte offset.
        if (e.Type == ftShort && e.Count == 1)
            PutLe16(out, e.Value), PutLe16(out, 0);
        else
            PutLe32(out, e.Value);
    }
    // No further directory follows, which is where LastDirectory stops.
    PutLe32(out, 0);
    Stream.WriteBuffer(out);
    const int64_t end = Stream.Position();
    // The header.
    out.clear();
    out = {'I', 'I'};
    PutLe16(out, 42);
    PutLe32(out, dirOffset);
    seekTo(0);
    Stream.WriteBuffer(out);
    // Leaves the stream behind the picture, not behind the header just filled in, so that whatever
    // is written next does not overwrite it.
    Stream.SetPosition(end);
}

// ---- Registration ----------------------------------------------------------------------------

void RegisterTiffFormat() {
    // Both extensions lead to the same factory, which is also what UnregisterTiffFormat passes to
    // remove the format.
    platform::TPicture::RegisterFileFormat("tif", "Tagged Image File Format", &MakeTiffImage);
    platform::TPicture::RegisterFileFormat("tiff", "Tagged Image File Format", &MakeTiffImage);
}

void UnregisterTiffFormat() {
    platform::TPicture::UnregisterFileFormat(&MakeTiffImage);
}

} // namespace mv
