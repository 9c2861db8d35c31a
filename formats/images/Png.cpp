/*
 * Loads a PNG by collecting the chunks it knows into a list, with the IDAT data joined, then
 * inflating that data row by row, undoing the row filters and converting each row to a bitmap
 * format. Gamma, and the transparency of palette and colour pictures, are worked into the palette
 * or the pixels at load time, blended over white, so the bitmap keeps no alpha. Saving goes the
 * other way: each row is tried with four filters, the chosen form is deflated, and the result is
 * written as chunks.
 */
#include "formats/images/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Exceptions.h"
#include "platform/gdi/Picture.h"

namespace mv {

using platform::TBitmap;
using platform::TLogPalette;
using platform::TPaletteEntry;
using platform::TPixelFormat;
using platform::TStream;

namespace png {

const uint8_t Signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The chunk types the image reads, in the order of the registry; others are skipped.
enum TChunkKind { ckIEND, ckIHDR, ckGAMA, ckIDAT, ckPLTE, ckTRNS, ckUnknown };
// Indexed by TChunkKind: KindOf casts the index it finds to the enum, so both lists must keep the
// same order and ckUnknown must stay last.
const char* const ChunkTypes[] = {"IEND", "IHDR", "gAMA", "IDAT", "PLTE", "tRNS"};

TChunkKind KindOf(const uint8_t Type[4]) {
    for (int i = 0; i < ckUnknown; ++i)
        if (std::memcmp(Type, ChunkTypes[i], 4) == 0) return TChunkKind(i);
    return ckUnknown;
}

// One chunk as read, without its length and CRC. The first IDAT chunk also takes in the data of
// the later ones.
struct TChunk {
    TChunkKind Kind = ckUnknown;
    std::vector<uint8_t> Data;
    // gAMA: the table once built.
    bool HasTable = false;
    std::array<uint8_t, 256> Gamma{};
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void PutBe32(std::vector<uint8_t>& Out, uint32_t V) {
    Out.push_back(uint8_t(V >> 24)), Out.push_back(uint8_t(V >> 16)),
        Out.push_back(uint8_t(V >> 8));
    Out.push_back(uint8_t(V));
}

// A * B / C rounded to the nearest integer; the product is formed in double, so it cannot overflow
// an int. C must not be 0.
int MulDiv(int A, int B, int C) {
    return int(std::lround(double(A) * B / C));
}

// g[i] = round(255 x (i / 255)^(1 / (gamma x 2.2))), halves to even. A gamma of 0 leaves the
// exponent undefined: the file is refused.
void BuildGammaTable(TChunk& Chunk) {
    // LoadFromStream may ask for the same table twice, so a second call does nothing.
    if (Chunk.HasTable) return;
    if (Chunk.Data.size() < 4) throw EAbort();
    const uint32_t stored = Be32(Chunk.Data.data());
    if (stored == 0) throw EAbort();
    // The chunk stores gamma times 100000. A stored 45455 makes the exponent about 1 and leaves
    // values as they are; 100000 makes it 0.4545 and turns 128 into 186.
    const double gamma = stored / 100000.0;
    for (int i = 0; i < 256; ++i)
        Chunk.Gamma[i] = uint8_t(std::nearbyint(255.0 * std::pow(i / 255.0, 1.0 / (gamma * 2.2))));
    Chunk.HasTable = true;
}

// Blends a sample C with alpha A over white, rounding down: A = 0 gives 255, A = 255 gives C, and
// A = 128 with C = 10 gives 33665 / 255 = 132.
uint8_t Composite(unsigned A, unsigned C) {
    return uint8_t((A * C + 255 * (255 - A)) / 255);
}

// The Paeth predictor of the PNG format.
uint8_t Paeth(int Left, int Up, int UpLeft) {
    const int p = Left + Up - UpLeft;
    const int pa = std::abs(p - Left), pb = std::abs(p - Up), pc = std::abs(p - UpLeft);
    // The order of the tests settles ties: left, then up, then upper left. Left 10, up 20 and
    // upper left 12 give p = 18 and distances 8, 2 and 6, so 20 is returned.
    if (pa <= pb && pa <= pc) return uint8_t(Left);
    if (pb <= pc) return uint8_t(Up);
    return uint8_t(UpLeft);
}

// Restores a row in place, adding modulo 256. The loops must run from left to right, because the
// byte Bpp positions back has to be restored already, and Prev must be the restored row above, or
// zeros for the first row.
void Unfilter(uint8_t Type, uint8_t* Row, const uint8_t* Prev, size_t Size, size_t Bpp) {
    switch (Type) {
    case 0:
        break;
    case 1:
        // The first Bpp bytes have no left neighbour; it counts as 0, so they stay unchanged.
        for (size_t i = Bpp; i < Size; ++i)
            Row[i] = uint8_t(Row[i] + Row[i - Bpp]);
        break;
    case 2:
        for (size_t i = 0; i < Size; ++i)
            Row[i] = uint8_t(Row[i] + Prev[i]);
        break;
    case 3:
        // Left and up are added as ints before halving, so 200 and 100 average to 150 without
        // wrapping.
        for (size_t i = 0; i < Size; ++i)
            Row[i] = uint8_t(Row[i] + ((i >= Bpp ? Row[i - Bpp] : 0) + Prev[i]) / 2);
        break;
    case 4:
        for (size_t i = 0; i < Size; ++i)
            Row[i] = uint8_t(
                Row[i] + Paeth(i >= Bpp ? Row[i - Bpp] : 0, Prev[i], i >= Bpp ? Prev[i - Bpp] : 0));
        break;
    default:
        throw EAbort();
    }
}

// Inflates the joined image data row by row.
class TInflater {
public:
    explicit TInflater(const std::vector<uint8_t>& Data) {
        if (inflateInit(&FZ) != Z_OK) throw EAbort();
        // zlib reads straight from Data, which must therefore outlive the inflater and stay
        // unchanged.
        FZ.next_in = const_cast<Bytef*>(Data.data());
        FZ.avail_in = uInt(Data.size());
    }
    ~TInflater() { inflateEnd(&FZ); }
    // A copy would share the inflate state and end it twice.
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Exactly Size bytes; data that ends early or is damaged refuses the file.
    void Read(uint8_t* Out, size_t Size) {
        FZ.next_out = Out;
        FZ.avail_out = uInt(Size);
        while (FZ.avail_out > 0) {
            // The compressed stream has ended but the row still wants bytes. Running out of input
            // before that end makes inflate return something other than Z_OK, which is refused
            // below.
            if (FEnded) throw EAbort();
            const int rc = inflate(&FZ, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                FEnded = true;
            else if (rc != Z_OK)
                throw EAbort();
        }
    }

private:
    // Zero-initialised because inflateInit looks at the allocator fields; null there selects
    // zlib's own allocator.
    z_stream FZ{};
    bool FEnded = false;
};

struct THeader {
    uint32_t Width = 0, Height = 0;
    int Depth = 0, ColorType = 0, Interlace = 0;
};

// Samples per pixel: 3 for RGB, 2 for grey with alpha, 4 for RGB with alpha, and 1 for grey and
// palette pictures.
int Channels(int ColorType) {
    switch (ColorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

size_t RowSize(const THeader& H, uint32_t Width) {
    // Bits rounded up to whole bytes, without the filter byte: 5 grey pixels of 2 bits are 10
    // bits, so 2 bytes.
    return (size_t(Width) * size_t(Channels(H.ColorType)) * size_t(H.Depth) + 7) / 8;
}

// Decodes the image data into Image (already sized, with its palette).
class TRowDecoder {
public:
    TRowDecoder(const THeader& H, TBitmap& Image, const uint8_t* Gamma)
        : FH(H), FImage(Image), FGamma(Gamma) {}

    // Converts one unfiltered row of Width pixels into Line (a scan line of the image's format).
    void Convert(const uint8_t* Row, uint32_t Width, uint8_t* Line) const {
        // Grey and palette rows pass through without gamma, which LoadFromStream has already put
        // into the palette; colour rows get it here.
        const int ct = FH.ColorType, d = FH.Depth;
        if (ct == 0 || ct == 3) {
            if (d == 2) {
                for (uint32_t x = 0; x < Width; ++x) {
                    // Four pixels to a byte, the leftmost in the high bits: x = 5 is in byte 1,
                    // shifted right by 4.
                    const unsigned v = (Row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                    const unsigned idx = unsigned(MulDiv(int(v), 15, 3));
                    uint8_t& b = Line[x >> 1];
                    // An even x fills the high half of the byte and an odd x the low half, each
                    // keeping the other half.
                    b = (x & 1) ? uint8_t((b & 0xF0) | idx) : uint8_t((b & 0x0F) | (idx << 4));
                }
            } else if (d == 16) {
                for (uint32_t x = 0; x < Width; ++x)
                    Line[x] = Row[2 * x];
            } else {
                // Depths 1, 4 and 8 are packed the same way in the file and in the bitmap, so the
                // bytes are copied as they are.
                std::memcpy(Line, Row, (size_t(Width) * d + 7) / 8);
            }
        } else if (ct == 4 && d >= 8) {
            const size_t step = d == 16 ? 4 : 2;
            for (uint32_t x = 0; x < Width; ++x)
                Line[x] = Row[step * x];
        } else if ((ct == 2 || ct == 6) && d >= 8) {
            const size_t sample = d / 8, step = sample * (ct == 6 ? 4 : 3);
            for (uint32_t x = 0; x < Width; ++x) {
                const uint8_t* p = Row + step * x;
                uint8_t r = p[0], g = p[sample], b = p[2 * sample];
                // Gamma comes before the blend with white, the same order as for palette entries.
                if (FGamma) r = FGamma[r], g = FGamma[g], b = FGamma[b];
                if (ct == 6) {
                    const unsigned a = p[3 * sample];
                    r = Composite(a, r), g = Composite(a, g), b = Composite(a, b);
                }
                Line[3 * x] = b, Line[3 * x + 1] = g, Line[3 * x + 2] = r;
            }
        }
        // Combinations the format forbids (colour with fewer than 8 bits, grey-alpha with
        // fewer than 8) leave the row as it is.
    }

    void Decode(const std::vector<uint8_t>& Data) {
        // One inflater serves all the passes: an interlaced picture is a single compressed stream
        // holding the passes one after another, so they must be read in order.
        TInflater z(Data);
        const size_t bpp = BytesPerPixel();
        if (FH.Interlace == 0) {
            DecodePass(z, bpp, 0, 0, 1, 1);
            return;
        }
        // The seven Adam7 passes. The second, for instance, takes every eighth column from column
        // 4 in every eighth row from row 0.
        static const int RowStart[7] = {0, 0, 4, 0, 2, 0, 1};
        static const int ColStart[7] = {0, 4, 0, 2, 0, 1, 0};
        static const int RowStep[7] = {8, 8, 8, 4, 4, 2, 2};
        static const int ColStep[7] = {8, 8, 4, 4, 2, 2, 1};
        for (int p = 0; p < 7; ++p)
            DecodePass(z, bpp, RowStart[p], ColStart[p], RowStep[p], ColStep[p]);
    }

private:
    // The distance in bytes to the left neighbour that the filters use; at least 1, so pixels
    // smaller than a byte are filtered against the previous byte.
    size_t BytesPerPixel() const {
        if (FH.ColorType == 0 || FH.ColorType == 3) return FH.Depth == 16 ? 2 : 1;
        return std::max<size_t>(1, size_t(Channels(FH.ColorType)) * FH.Depth / 8);
    }

    void DecodePass(TInflater& Z, size_t Bpp, int R0, int C0, int RStep, int CStep) {
        const uint32_t w = FH.Width, h = FH.Height;
        // Counts the columns C0, C0 + CStep and so on below w. With C0 = 4 and CStep = 8, a width
        // of 5 gives 1 and a width of 4 gives 0.
        const uint32_t pw = uint32_t((int64_t(w) + CStep - C0 - 1) / CStep);
        const uint32_t ph = uint32_t((int64_t(h) + RStep - R0 - 1) / RStep);
        // An empty pass has no bytes in the stream, not even filter bytes, so nothing may be read
        // for it.
        if (pw == 0 || ph == 0) return;
        const size_t size = RowSize(FH, pw);
        // Byte 0 of each row is its filter type. The zeroed row above is made anew for each pass,
        // since filtering does not reach back into the pass before.
        std::vector<uint8_t> row(size + 1), prev(size + 1, 0);
        // With a column step of 1 the pass covers whole scan lines and is converted straight into
        // the image; otherwise a packed row is made first and its pixels are spread out.
        const bool scatter = CStep != 1;
        const int bits = FImage.BitsPerPixel();
        std::vector<uint8_t> line(scatter ? size_t(TBitmap::StrideFor(int32_t(pw), bits)) : 0);
        for (uint32_t r = 0; r < ph; ++r) {
            Z.Read(row.data(), size + 1);
            Unfilter(row[0], row.data() + 1, prev.data() + 1, size, Bpp);
            const int32_t y = int32_t(R0 + int64_t(r) * RStep);
            if (!scatter) {
                Convert(row.data() + 1, pw, FImage.ScanLine(y));
            } else {
                Convert(row.data() + 1, pw, line.data());
                uint8_t* dst = FImage.ScanLine(y);
                for (uint32_t k = 0; k < pw; ++k)
                    CopyPixel(line.data(), k, dst, uint32_t(C0 + int64_t(k) * CStep), bits);
            }
            // The restored row becomes the row above; the old buffer is then overwritten in full
            // by the next Read.
            std::swap(row, prev);
        }
    }

    // Copies pixel SX of a packed row to pixel DX of a scan line. Below 8 bits the neighbours
    // sharing the byte must survive, as earlier passes may have written them.
    static void CopyPixel(const uint8_t* Src, uint32_t SX, uint8_t* Dst, uint32_t DX, int Bits) {
        switch (Bits) {
        case 1: {
            const unsigned v = (Src[SX >> 3] >> (7 - (SX & 7))) & 1;
            const uint8_t m = uint8_t(0x80 >> (DX & 7));
            Dst[DX >> 3] = uint8_t(v ? Dst[DX >> 3] | m : Dst[DX >> 3] & ~m);
            break;
        }
        case 4: {
            const unsigned v = (Src[SX >> 1] >> ((SX & 1) ? 0 : 4)) & 0x0F;
            uint8_t& b = Dst[DX >> 1];
            b = (DX & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
            break;
        }
        case 8:
            Dst[DX] = Src[SX];
            break;
        default:
            std::memcpy(Dst + 3 * size_t(DX), Src + 3 * size_t(SX), 3);
        }
    }

    // The header, the image and the gamma table are borrowed and must outlive the decoder. FGamma
    // is null when the picture has no gAMA chunk.
    const THeader& FH;
    TBitmap& FImage;
    const uint8_t* FGamma;
};

// ---- Writing ---------------------------------------------------------------------------------

void WriteChunk(TStream& Stream, const char* Type, const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> head;
    // The length counts the data alone, while the CRC covers the type and the data.
    PutBe32(head, uint32_t(Data.size()));
    head.insert(head.end(), Type, Type + 4);
    Stream.WriteBuffer(head);
    Stream.WriteBuffer(Data);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(Type), 4);
    // An empty vector may hand over a null pointer, for which crc32 returns its starting value and
    // would lose the CRC of the type.
    if (!Data.empty()) crc = crc32(crc, Data.data(), uInt(Data.size()));
    std::vector<uint8_t> tail;
    PutBe32(tail, uint32_t(crc));
    Stream.WriteBuffer(tail);
}

// The number of positions from 4 on whose byte equals each of the four before it.
int RunScore(const uint8_t* F, size_t Size) {
    int score = 0;
    // Six equal bytes score 2, at positions 4 and 5; a row shorter than five bytes scores 0.
    for (size_t i = 4; i < Size; ++i)
        if (F[i] == F[i - 1] && F[i] == F[i - 2] && F[i] == F[i - 3] && F[i] == F[i - 4]) ++score;
    return score;
}

// Returns the zlib stream for the IDAT chunk. RowBytes is the row without padding or filter byte,
// and Bpp the distance to the left neighbour, which must match what BytesPerPixel gives on
// reading.
std::vector<uint8_t> CompressRows(const TBitmap& Image, size_t RowBytes, size_t Bpp) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    // Frees the deflate state on every way out, including an exception while out grows.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    auto pump = [&](const uint8_t* In, size_t Size, int Flush) {
        z.next_in = const_cast<Bytef*>(In);
        z.avail_in = uInt(Size);
        // Room left in buf means deflate has taken all its input, so the caller may reuse the row
        // buffer afterwards.
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            deflate(&z, Flush);
            out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        } while (z.avail_out == 0 || (Flush == Z_FINISH && z.avail_in > 0));
    };
    const bool bgr = Image.BitsPerPixel() == 24;
    std::vector<uint8_t> raw(RowBytes), prev(RowBytes, 0);
    // Filter types 0 (none), 1 (Sub), 3 (Average) and 4 (Paeth); Up is not tried.
    static const uint8_t Types[4] = {0, 1, 3, 4};
    std::array<std::vector<uint8_t>, 4> forms;
    for (auto& f : forms)
        f.resize(RowBytes + 1);
    for (int32_t y = 0; y < Image.Height(); ++y) {
        const uint8_t* line = Image.ScanLine(y);
        // Bitmaps keep blue first and PNG red first, so the outer bytes of each pixel change
        // places.
        if (bgr)
            for (size_t i = 0; i + 2 < RowBytes; i += 3)
                raw[i] = line[i + 2], raw[i + 1] = line[i + 1], raw[i + 2] = line[i];
        else if (RowBytes > 0)
            std::memcpy(raw.data(), line, RowBytes);
        int best = 0, bestScore = -1;
        for (int k = 0; k < 4; ++k) {
            uint8_t* f = forms[k].data() + 1;
            forms[k][0] = Types[k];
            for (size_t i = 0; i < RowBytes; ++i) {
                // Predictions use the unfiltered bytes of this row and the one above, the same
                // values the reader has when it undoes the filter.
                const int left = i >= Bpp ? raw[i - Bpp] : 0, up = prev[i];
                const int upLeft = i >= Bpp ? prev[i - Bpp] : 0;
                int pred = 0;
                switch (Types[k]) {
                case 1:
                    pred = left;
                    break;
                case 3:
                    pred = (left + up) / 2;
                    break;
                case 4:
                    pred = Paeth(left, up, upLeft);
                    break;
                default:
                    break;
                }
                f[i] = uint8_t(raw[i] - pred);
            }
            const int score = RunScore(f, RowBytes);
            // The strict comparison keeps the earlier filter on a tie, and the start at -1 makes
            // the first one count even with a score of 0.
            if (score > bestScore) best = k, bestScore = score;
        }
        if (bestScore == 0) best = 0;
        pump(forms[best].data(), RowBytes + 1, Z_NO_FLUSH);
        std::swap(raw, prev);
    }
    // Writes what deflate still holds and the end of the stream; for a picture without rows this
    // alone makes a valid empty stream.
    pump(nullptr, 0, Z_FINISH);
    return out;
}

} // namespace png

void TPNGImage::LoadFromStream(TStream& Stream) {
    using namespace png;
    uint8_t sig[8];
    Stream.ReadBuffer(sig, 8);
    if (std::memcmp(sig, Signature, 8) != 0) throw EAbort();

    // Read the chunks; later IDAT chunks join the first one's data.
    std::vector<TChunk> chunks;
    // An index rather than a pointer, because push_back may move the chunks.
    int idat = -1;
    const int64_t size = Stream.Size();
    while (Stream.Position() < size) {
        uint8_t head[8];
        Stream.ReadBuffer(head, 8);
        const uint32_t length = Be32(head);
        const TChunkKind kind = KindOf(head + 4);
        if (kind == ckUnknown) {
            // Skips the data and the four CRC bytes.
            Stream.Seek(int64_t(length) + 4, platform::TSeekOrigin::soCurrent);
            continue;
        }
        // Checked before anything is allocated: the data and the CRC must be in the stream.
        if (int64_t(length) + 4 > size - Stream.Position()) throw platform::EReadError();
        if (kind == ckIDAT && idat >= 0) {
            std::vector<uint8_t>& d = chunks[size_t(idat)].Data;
            const size_t old = d.size();
            d.resize(old + length);
            Stream.ReadBuffer(d.data() + old, length);
        } else {
            TChunk c;
            c.Kind = kind;
            c.Data.resize(length);
            Stream.ReadBuffer(c.Data.data(), length);
            if (kind == ckIDAT) idat = int(chunks.size());
            chunks.push_back(std::move(c));
        }
        uint8_t crc[4];
        Stream.ReadBuffer(crc, 4); // not checked
        if (kind == ckIEND) break;
    }
    // The first known chunk must be the header; skipped chunks before it do not count. A stream
    // that ends without IEND is accepted.
    if (chunks.empty() || chunks.front().Kind != ckIHDR || idat < 0) throw EAbort();

    // When a chunk type occurs more than once, its last occurrence is used, even one after the
    // image data.
    auto last = [&](TChunkKind Kind) -> TChunk* {
        for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
            if (it->Kind == Kind) return &*it;
        return nullptr;
    };

    // Decode the chunks in order: gamma tables, then the image.
    for (TChunk& c : chunks) {
        if (c.Kind == ckGAMA) BuildGammaTable(c);
        // The joined data sits in a single IDAT entry, so the part below runs once.
        if (c.Kind != ckIDAT) continue;
        const TChunk& ihdr = chunks.front();
        if (ihdr.Data.size() < 13) throw EAbort();
        THeader h;
        h.Width = Be32(ihdr.Data.data());
        h.Height = Be32(ihdr.Data.data() + 4);
        h.Depth = ihdr.Data[8];
        h.ColorType = ihdr.Data[9];
        h.Interlace = ihdr.Data[12];
        const int ct = h.ColorType, d = h.Depth;
        if (ct != 0 && ct != 2 && ct != 3 && ct != 4 && ct != 6) throw EAbort();
        // A depth the format does not have at all (0, 3, 99, ...) is refused as damaged.
        if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16) throw EAbort();
        if (h.Interlace > 1) throw EAbort();

        TChunk* gama = last(ckGAMA);
        // A gAMA chunk placed after the image data has not been reached by the loop yet, so its
        // table is built here.
        if (gama) BuildGammaTable(*gama);
        const uint8_t* gamma = gama ? gama->Gamma.data() : nullptr;

        TPixelFormat format = TPixelFormat::pf24bit;
        if (ct == 0 || ct == 3 || ct == 4)
            format = d == 1   ? TPixelFormat::pf1bit
                     : d <= 4 ? TPixelFormat::pf4bit
                              : TPixelFormat::pf8bit;
        // Checked before the current picture is touched, so a size over the limits leaves it in
        // place.
        platform::CheckPictureSize(h.Width, h.Height, platform::PixelFormatBits(format));

        TLogPalette pal;
        if (ct == 0 || ct == 4) {
            const int n = d == 16 ? 256 : 1 << d;
            for (int i = 0; i < n; ++i) {
                // An even ramp from black to white: 2-bit grey gives 0, 85, 170 and 255.
                uint8_t v = uint8_t(MulDiv(i, 255, n - 1));
                if (gamma) v = gamma[v];
                pal.palPalEntry.push_back(TPaletteEntry{v, v, v, platform::PC_NOCOLLAPSE});
            }
        } else if (ct == 3) {
            const TChunk* plte = last(ckPLTE);
            if (!plte || plte->Data.size() % 3 != 0) throw EAbort();
            // The palette record holds 256 entries: a longer table is refused.
            if (plte->Data.size() / 3 > TLogPalette::MaxEntries) throw EAbort();
            const TChunk* trns = last(ckTRNS);
            for (size_t i = 0; i < plte->Data.size() / 3; ++i) {
                uint8_t r = plte->Data[3 * i], g = plte->Data[3 * i + 1], b = plte->Data[3 * i + 2];
                if (gamma) r = gamma[r], g = gamma[g], b = gamma[b];
                // The transparency table may be shorter than the palette; the entries past its end
                // stay opaque.
                if (trns && i < trns->Data.size()) {
                    const unsigned a = trns->Data[i];
                    r = Composite(a, r), g = Composite(a, g), b = Composite(a, b);
                }
                pal.palPalEntry.push_back(TPaletteEntry{r, g, b, 0});
            }
        }
        if (d == 2 && (ct == 0 || ct == 3 || ct == 4) && pal.palPalEntry.size() < 16) {
            // 2-bit values are stored as 4-bit indices 0, 5, 10 and 15.
            std::vector<TPaletteEntry> four(4);
            for (size_t i = 0; i < 4 && i < pal.palPalEntry.size(); ++i)
                four[i] = pal.palPalEntry[i];
            pal.palPalEntry.clear();
            // Four copies in a row put each colour at its stored index: value 2 is stored as 10,
            // and entry 10 is colour 10 mod 4 = 2.
            for (int k = 0; k < 4; ++k)
                pal.palPalEntry.insert(pal.palPalEntry.end(), four.begin(), four.end());
        }

        // The old picture is dropped first, so the format change has no pixels to convert. The
        // size and palette must be set before Decode, which writes into the scan lines.
        SetPalette(TLogPalette());
        SetSize(0, 0);
        SetPixelFormat(format);
        SetSize(int32_t(h.Width), int32_t(h.Height));
        SetPalette(pal);
        TRowDecoder(h, *this, gamma).Decode(c.Data);
    }
}

void TPNGImage::SaveToStream(TStream& Stream) {
    using namespace png;
    // Anything but a palette bitmap is written as 24-bit colour from a converted copy, so
    // that saving never changes the picture.
    const TBitmap* image = this;
    TBitmap converted;
    const int bits = BitsPerPixel();
    const bool paletted = bits <= 8;
    if (!paletted && PixelFormat() != TPixelFormat::pf24bit) {
        converted = static_cast<const TBitmap&>(*this);
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        image = &converted;
    }
    Stream.WriteBuffer(Signature, 8);

    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, uint32_t(Width()));
    PutBe32(ihdr, uint32_t(Height()));
    ihdr.push_back(uint8_t(paletted ? bits : 8));
    // Type 3 is a palette picture and type 2 is RGB. A picture loaded as grey is a palette bitmap
    // here and is written as type 3.
    ihdr.push_back(paletted ? 3 : 2);
    // Compression method 0, filter method 0 and no interlacing.
    ihdr.push_back(0), ihdr.push_back(0), ihdr.push_back(0);
    WriteChunk(Stream, "IHDR", ihdr);

    // A palette bitmap without a palette still gets its (empty) palette chunk, which a
    // palette image needs to be read back.
    if (paletted) {
        std::vector<uint8_t> plte;
        // No more entries than the pixel depth can address, such as 16 for a 4-bit bitmap.
        const size_t n = std::min(Palette().palPalEntry.size(), size_t(1) << bits);
        for (size_t i = 0; i < n; ++i) {
            const TPaletteEntry& e = Palette().palPalEntry[i];
            plte.push_back(e.peRed), plte.push_back(e.peGreen), plte.push_back(e.peBlue);
        }
        WriteChunk(Stream, "PLTE", plte);
    }
    // Scan-line padding is left out: 5 pixels of 4 bits are 20 bits, so 3 bytes.
    const size_t rowBytes = paletted ? (size_t(Width()) * bits + 7) / 8 : size_t(Width()) * 3;
    WriteChunk(Stream, "IDAT", CompressRows(*image, rowBytes, paletted ? 1 : 3));
    WriteChunk(Stream, "IEND", {});
}

namespace {
std::unique_ptr<platform::TGraphic> MakePngImage() {
    return std::make_unique<TPNGImage>();
}
} // namespace

void RegisterPngFormat() {
    platform::TPicture::RegisterFileFormat("png", "Portable Network Graphics", &MakePngImage);
}

// The factory function's address is what identifies the registration, so it must be the one passed
// to RegisterFileFormat.
void UnregisterPngFormat() {
    platform::TPicture::UnregisterFileFormat(&MakePngImage);
}

} // namespace mv
