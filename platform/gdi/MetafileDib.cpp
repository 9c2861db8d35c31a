// Device-independent bitmaps as metafile records carry them: a BITMAPINFO (core or info
// header, colour table or bit masks) and the bits, read into a TDib with every size checked.
#include <algorithm>
#include <cmath>

#include "platform/gdi/MetafilePrivate.h"

namespace mv::platform::mf {

namespace {

// ReadDib refuses any compression greater than BI_BITFIELDS, so the order of these values matters.
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

// Counts the zero bits below the lowest set bit: 0x03E0 gives 5. A zero mask gives 32, too far to
// shift a 32-bit value, so Channel tests for it first.
int MaskShift(uint32_t Mask) {
    int s = 0;
    while (s < 32 && !(Mask >> s & 1))
        ++s;
    return s;
}
// Length of the unbroken run of ones that starts at Shift: 0x7C00 from bit 10 gives 5. Bits above
// a gap are not counted.
int MaskBits(uint32_t Mask, int Shift) {
    int n = 0;
    while (Shift + n < 32 && (Mask >> (Shift + n) & 1))
        ++n;
    return n;
}
// Stretches the masked field to 0..255: under a 5-bit mask 31 becomes 255 and 16 becomes 16 * 255
// / 31 = 131. A zero mask yields 0.
uint8_t Channel(uint32_t Pixel, uint32_t Mask) {
    if (!Mask) return 0;
    const int s = MaskShift(Mask), n = MaskBits(Mask, s);
    const uint32_t v = (Pixel & Mask) >> s;
    // A shift by 32 is undefined, so a mask of all ones gets its maximum written out.
    const uint32_t max = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    return uint8_t(max ? uint64_t(v) * 255 / max : 0);
}

// Run-length coded bits (bottom-up rows) into an 8- or 4-bit picture; stops at the end of
// the data or of the picture.
void DecodeRle(std::span<const uint8_t> In, TDib& Dib, bool Four) {
    const int32_t w = Dib.Width(), h = Dib.Height();
    int32_t x = 0, y = 0; // y counts rows from the bottom
    // Writes one pixel and steps right. x advances even where nothing is written, so pixels beyond
    // the edge are dropped.
    auto put = [&](uint8_t v) {
        if (x < w && y < h) {
            uint8_t* row = Dib.Row(h - 1 - y);
            if (Four) {
                uint8_t& b = row[x / 2];
                // An even pixel sits in the high half of the byte and an odd one in the low half;
                // the neighbour's half is kept.
                b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
            } else {
                row[x] = v;
            }
        }
        ++x;
    };
    size_t i = 0;
    while (i + 1 < In.size() && y < h) {
        const uint8_t n = In[i], c = In[i + 1];
        i += 2;
        if (n > 0) {
            // A run stops at the right edge and does not wrap. In 4-bit data c holds two
            // alternating pixels: n = 3 with 0x5A writes 5, A, 5.
            for (int k = 0; k < n && x < w; ++k)
                put(Four ? ((k & 1) ? (c & 0x0F) : (c >> 4)) : c);
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            return;
        } else if (c == 2) {
            // A jump right and up by the next two bytes; the pixels passed over are not written.
            if (i + 1 >= In.size()) return;
            x += In[i];
            y += In[i + 1];
            i += 2;
        } else {
            // Literal pixels, two to a byte in 4-bit data: c = 5 takes 3 bytes.
            const size_t bytes = Four ? (size_t(c) + 1) / 2 : c;
            if (i + bytes > In.size()) return;
            for (int k = 0; k < c; ++k) {
                const uint8_t b = In[i + (Four ? k / 2 : k)];
                put(Four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // Literal data is padded to an even length, so 3 bytes use up 4. This may step past
            // the end, which the loop condition catches.
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

} // namespace

std::optional<TDib> ReadDib(std::span<const uint8_t> Info, std::span<const uint8_t> Bits,
                            bool PaletteIndices) {
    TReader r(Info);
    const auto size = r.U32(0);
    if (!size) return std::nullopt;
    int32_t w = 0, h = 0;
    uint32_t bpp = 0, compression = BI_RGB, used = 0;
    size_t tableAt = 0, entry = 4;
    uint32_t masks[3] = {0, 0, 0};
    bool hasMasks = false;
    // The core header has unsigned 16-bit sizes, so its rows are always bottom-up, and its colour
    // entries take 3 bytes.
    if (*size == 12) {
        auto cw = r.U16(4);
        auto ch = r.U16(6);
        auto cb = r.U16(10);
        if (!cw || !ch || !cb) return std::nullopt;
        w = *cw;
        h = *ch;
        bpp = *cb;
        tableAt = 12;
        entry = 3;
    } else if (*size >= 40 && *size <= Info.size()) {
        auto iw = r.I32(4);
        auto ih = r.I32(8);
        auto ib = r.U16(14);
        auto ic = r.U32(16);
        auto iu = r.U32(32);
        if (!iw || !ih || !ib || !ic || !iu) return std::nullopt;
        w = *iw;
        h = *ih;
        bpp = *ib;
        compression = *ic;
        used = *iu;
        tableAt = *size;
        if (compression == BI_BITFIELDS) {
            // A header of 52 bytes or more holds the masks itself, at 40; a shorter one is
            // followed by them, which pushes the colour table 12 bytes on.
            const size_t at = *size >= 52 ? 40 : *size;
            for (int i = 0; i < 3; ++i) {
                auto m = r.U32(at + 4 * i);
                if (!m) return std::nullopt;
                masks[i] = *m;
            }
            hasMasks = true;
            if (*size < 52) tableAt += 12;
        }
    } else {
        return std::nullopt;
    }
    // INT32_MIN has no positive counterpart, so it must go before std::abs.
    if (w <= 0 || h == 0 || h == INT32_MIN) return std::nullopt;
    const bool topDown = h < 0;
    h = std::abs(h);
    if (int64_t(w) * h > MaxDibPixels) return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return std::nullopt;
    if ((compression == BI_RLE8 && bpp != 8) || (compression == BI_RLE4 && bpp != 4) ||
        (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) || compression > BI_BITFIELDS)
        return std::nullopt;
    if ((compression == BI_RLE8 || compression == BI_RLE4) && topDown) return std::nullopt;

    // Colour table.
    std::vector<TRGBQuad> colors;
    if (bpp <= 8) {
        const uint32_t full = 1u << bpp;
        // A count of zero, or one too large for the depth, means the full table.
        const uint32_t n = used && used < full ? used : full;
        if (PaletteIndices) {
            const auto standard = TDib::StandardPalette(8);
            for (uint32_t i = 0; i < n; ++i) {
                auto idx = r.U16(tableAt + 2 * i);
                if (!idx) return std::nullopt;
                // The mask keeps any stored index within 0..255.
                colors.push_back(standard[*idx & 0xFF]);
            }
        } else {
            for (uint32_t i = 0; i < n; ++i) {
                auto q = r.Span(tableAt + entry * i, 3);
                if (q.empty()) return std::nullopt;
                colors.push_back(TRGBQuad{q[0], q[1], q[2], 0});
            }
        }
        // Filled up to the full size so that every possible pixel value has an entry, even when
        // the file stores fewer.
        colors.resize(full);
    }

    // 16-bit pixels and 32-bit ones with masks are unpacked to 24 bits; the other depths keep
    // their layout and are copied row by row.
    const int outBpp = bpp <= 8 || bpp == 24 ? int(bpp) : (bpp == 32 && !hasMasks ? 32 : 24);
    TDib dib(w, h, outBpp);
    if (bpp <= 8) dib.Colors() = colors;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        DecodeRle(Bits, dib, compression == BI_RLE4);
        return dib;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
    const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    // Dividing avoids the overflow that stride * h could meet; stride is at least 4 because w is
    // positive.
    if (Bits.size() / stride < size_t(h)) return std::nullopt;
    if (!hasMasks && bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    for (int32_t y = 0; y < h; ++y) {
        // Row y from the top of the picture.
        const uint8_t* src = Bits.data() + stride * size_t(topDown ? y : h - 1 - y);
        uint8_t* dst = dib.Row(y);
        if (outBpp == int(bpp)) {
            std::copy(src, src + std::min<size_t>(stride, size_t(dib.RowBytes())), dst);
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            uint32_t p = bpp == 16
                             ? uint32_t(src[2 * x] | src[2 * x + 1] << 8)
                             : uint32_t(src[4 * x] | src[4 * x + 1] << 8 | src[4 * x + 2] << 16 |
                                        uint32_t(src[4 * x + 3]) << 24);
            // The masks come in the order red, green, blue, while the output bytes run blue,
            // green, red.
            dst[3 * x] = Channel(p, masks[2]);
            dst[3 * x + 1] = Channel(p, masks[1]);
            dst[3 * x + 2] = Channel(p, masks[0]);
        }
    }
    return dib;
}

// Works out where the colour table ends and gives ReadDib the two halves; the checks on size and
// depth are left to it.
std::optional<TDib> ReadPackedDib(std::span<const uint8_t> Packed, bool PaletteIndices) {
    TReader r(Packed);
    const auto size = r.U32(0);
    if (!size) return std::nullopt;
    size_t bitsAt = 0;
    if (*size == 12) {
        auto bpp = r.U16(10);
        if (!bpp) return std::nullopt;
        bitsAt = 12 + (*bpp <= 8 ? 3u << *bpp : 0);
    } else if (*size >= 40 && *size <= Packed.size()) {
        auto bpp = r.U16(14);
        auto comp = r.U32(16);
        auto used = r.U32(32);
        if (!bpp || !comp || !used) return std::nullopt;
        size_t n = 0;
        if (*bpp <= 8)
            n = *used && *used < (1u << *bpp) ? *used : (1u << *bpp);
        else
            n = std::min<uint32_t>(*used, 256);
        // A 40-byte header with 4-bit pixels and a zero count has 16 entries, so the bits start at
        // 40 + 64 = 104, or at 40 + 32 = 72 with palette indices.
        bitsAt = *size + n * (PaletteIndices && *bpp <= 8 ? 2 : 4) +
                 (*comp == BI_BITFIELDS && *size < 52 ? 12 : 0);
    } else {
        return std::nullopt;
    }
    if (bitsAt > Packed.size()) return std::nullopt;
    return ReadDib(Packed.first(bitsAt), Packed.subspan(bitsAt), PaletteIndices);
}

std::vector<uint8_t> DibInfo(const TDib& Dib) {
    TWriter w;
    w.U32(40);
    w.I32(Dib.Width());
    w.I32(Dib.Height());
    w.U16(1);
    w.U16(uint16_t(Dib.BitCount()));
    w.U32(BI_RGB);
    w.U32(uint32_t(Dib.Bits().size()));
    w.I32(3780);
    w.I32(3780);
    // Above 8 bits no table is written, and the header says so with a count of zero.
    const uint32_t n = Dib.BitCount() <= 8 ? uint32_t(Dib.Colors().size()) : 0;
    w.U32(n);
    w.U32(0);
    for (uint32_t i = 0; i < n; ++i) {
        const TRGBQuad& q = Dib.Colors()[i];
        w.U8(q.rgbBlue);
        w.U8(q.rgbGreen);
        w.U8(q.rgbRed);
        w.U8(0);
    }
    // A member is not moved on return by itself; without std::move the bytes would be copied.
    return std::move(w.Bytes);
}

TColor DibAverageColor(const TDib& Dib) {
    if (Dib.IsEmpty()) return clBlack;
    uint64_t r = 0, g = 0, b = 0, n = 0;
    // Takes a grid of roughly 4096 samples: 640 x 480 gives a step of 8 and 80 x 60 samples. The
    // lower limit of 1 keeps the loops moving on small pictures.
    const int32_t step = std::max(1, int32_t(std::sqrt(double(Dib.Width()) * Dib.Height() / 4096)));
    for (int32_t y = 0; y < Dib.Height(); y += step)
        for (int32_t x = 0; x < Dib.Width(); x += step) {
            const TColor c = Dib.GetPixel(x, y);
            r += c & 0xFF;
            g += c >> 8 & 0xFF;
            b += c >> 16 & 0xFF;
            ++n;
        }
    return RGBColor(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n));
}

} // namespace mv::platform::mf
