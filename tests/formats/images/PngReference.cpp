/*
 * Builds PNG files from chunks and decodes PNG files into plain pixel lists. Decode walks the
 * chunks, joining the image data and keeping header, palette, transparency and gamma, then
 * inflates the data as a whole and undoes the row filters pass by pass. Each pixel's samples
 * become a colour and a palette index stored at its place in the picture, so interlaced and plain
 * files end in the same layout. A truncated chunk, an unknown filter or too little data gives an
 * empty result.
 */
#include "tests/formats/images/PngReference.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tests/support/ZlibInflate.h"

namespace mv::test::pngref {

namespace {

// The uint8_t casts keep bytes above 127 from spreading their sign into the higher bits. The
// caller must make sure that four bytes exist from At on.
uint32_t ReadBe(const std::string& S, size_t At) {
    return (uint32_t(uint8_t(S[At])) << 24) | (uint32_t(uint8_t(S[At + 1])) << 16) |
           (uint32_t(uint8_t(S[At + 2])) << 8) | uint32_t(uint8_t(S[At + 3]));
}

std::string Be(uint32_t V) {
    return std::string{char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
}

// Ties go to a, then to b: a 12, b 6 and c 10 give p = 8 and distances 4, 2 and 2, so b is
// returned.
int PaethRef(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

} // namespace

std::string Inflate(const std::string& Compressed) {
    std::string out;
    test::InflateZlib(Compressed, out);
    return out;
}

std::string Zlib(const std::string& Raw) {
    // compressBound gives the most room the compressed data can need; compress then sets size to
    // the length used, and the string is cut to it.
    uLongf size = compressBound(uLong(Raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(Raw.data()), uLong(Raw.size()));
    out.resize(size);
    return out;
}

// Chunks are written as given, with no check on order, number or content, so malformed files can
// be built too. The length counts the data alone, while the CRC covers type and data.
std::string BuildPng(const std::vector<TChunkSpec>& Chunks) {
    std::string out = "\x89PNG\r\n\x1A\n";
    for (const TChunkSpec& c : Chunks) {
        out += Be(uint32_t(c.Data.size())) + c.Type + c.Data;
        const std::string td = c.Type + c.Data;
        out += Be(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(td.data()), uInt(td.size()))));
    }
    return out;
}

// The two fixed zeros are the compression and filter methods.
std::string Ihdr(uint32_t Width, uint32_t Height, int Depth, int ColorType, int Interlace) {
    return Be(Width) + Be(Height) +
           std::string{char(Depth), char(ColorType), 0, 0, char(Interlace)};
}

std::optional<TReferenceImage> Decode(const std::string& Bytes) {
    if (Bytes.size() < 8 || Bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return std::nullopt;
    std::string ihdr, plte, trns, idat;
    std::optional<uint32_t> gamma;
    for (size_t at = 8; at + 8 <= Bytes.size();) {
        const uint32_t len = ReadBe(Bytes, at);
        const std::string type = Bytes.substr(at + 4, 4);
        // The 12 bytes are length, type and CRC around the data. Without this test substr would
        // quietly return a shorter chunk.
        if (at + 12 + len > Bytes.size()) return std::nullopt;
        const std::string data = Bytes.substr(at + 8, len);
        // IDAT chunks continue one zlib stream, so their data is appended; of the other kinds the
        // last chunk counts.
        if (type == "IHDR")
            ihdr = data;
        else if (type == "PLTE")
            plte = data;
        else if (type == "tRNS")
            trns = data;
        else if (type == "IDAT")
            idat += data;
        else if (type == "gAMA" && len == 4)
            gamma = ReadBe(data, 0);
        at += 12 + len;
        if (type == "IEND") break;
    }
    // This also catches a missing IHDR, which leaves the string empty, and makes the offsets up to
    // 12 readable.
    if (ihdr.size() != 13) return std::nullopt;
    TReferenceImage img;
    img.Width = ReadBe(ihdr, 0);
    img.Height = ReadBe(ihdr, 4);
    img.Depth = uint8_t(ihdr[8]);
    img.ColorType = uint8_t(ihdr[9]);
    img.Interlaced = ihdr[12] == 1;
    const int d = img.Depth, ct = img.ColorType;
    const int channels = ct == 2 ? 3 : ct == 4 ? 2 : ct == 6 ? 4 : 1;
    const std::string raw = Inflate(idat);

    // The chunk stores gamma times 100000: at 100000 the exponent is 1 / 2.2 and 128 becomes 186.
    // Without the chunk, values pass unchanged.
    uint8_t gammaTable[256];
    for (int i = 0; i < 256; ++i)
        gammaTable[i] =
            gamma ? uint8_t(std::nearbyint(255.0 * std::pow(i / 255.0, 100000.0 / (*gamma * 2.2))))
                  : uint8_t(i);

    img.Pixels.assign(size_t(img.Width) * img.Height, 0);
    img.Indices.assign(size_t(img.Width) * img.Height, 0);
    const size_t bitsPerPixel = size_t(channels) * d;
    // How far back the filters find the left neighbour: 6 bytes for 16-bit RGB, and 1 for pixels
    // smaller than a byte.
    const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
    struct TPass {
        int r0, c0, rs, cs;
    };
    const std::vector<TPass> passes =
        img.Interlaced ? std::vector<TPass>{{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                            {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}}
                       : std::vector<TPass>{{0, 0, 1, 1}};
    size_t pos = 0;
    for (const TPass& p : passes) {
        // Rounded up: width 5 with start 4 and step 8 gives 1 pixel. The comparison keeps the
        // unsigned subtraction from wrapping in narrower pictures.
        const uint32_t pw = img.Width > uint32_t(p.c0) ? (img.Width - p.c0 + p.cs - 1) / p.cs : 0;
        const uint32_t ph = img.Height > uint32_t(p.r0) ? (img.Height - p.r0 + p.rs - 1) / p.rs : 0;
        // An empty pass takes no bytes from the data, not even filter bytes.
        if (!pw || !ph) continue;
        const size_t rowBytes = (pw * bitsPerPixel + 7) / 8;
        // Filters in the first row of each pass see a row of zeros above them, so prev starts
        // afresh here.
        std::vector<uint8_t> prev(rowBytes, 0), row(rowBytes);
        for (uint32_t r = 0; r < ph; ++r) {
            if (pos + 1 + rowBytes > raw.size()) return std::nullopt;
            const int filter = uint8_t(raw[pos]);
            for (size_t i = 0; i < rowBytes; ++i) {
                const int x = uint8_t(raw[pos + 1 + i]);
                const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i];
                const int c = i >= bpp ? prev[i - bpp] : 0;
                int v;
                switch (filter) {
                case 0:
                    v = x;
                    break;
                case 1:
                    v = x + a;
                    break;
                case 2:
                    v = x + b;
                    break;
                // The sum is taken in int, before any cut to a byte: 200 and 100 average 150.
                case 3:
                    v = x + (a + b) / 2;
                    break;
                case 4:
                    v = x + PaethRef(a, b, c);
                    break;
                default:
                    return std::nullopt;
                }
                row[i] = uint8_t(v);
            }
            pos += 1 + rowBytes;
            // Sample k of the row, at the file's depth.
            auto sample = [&](size_t k) -> unsigned {
                if (d == 16) return (unsigned(row[2 * k]) << 8) | row[2 * k + 1];
                if (d == 8) return row[k];
                // The leftmost sample sits in the top bits: at depth 2, sample 1 of 0x1B is
                // shifted right by 4 and masked to 1.
                const size_t bit = k * d;
                return (row[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1);
            };
            auto high = [&](unsigned s) { return d == 16 ? s >> 8 : s; };
            for (uint32_t k = 0; k < pw; ++k) {
                const uint32_t x = p.c0 + k * p.cs, y = p.r0 + r * p.rs;
                const size_t at = size_t(y) * img.Width + x;
                TColor colour = 0;
                int index = 0;
                if (ct == 0 || ct == 4) {
                    // For type 4 the index steps over the alpha sample, which has no effect on the
                    // colour.
                    const unsigned s = sample(size_t(k) * channels);
                    // The palette: 2^depth greys, or 256 of the high byte for 16 bits.
                    const int n = d == 16 ? 256 : 1 << d;
                    index = int(high(s));
                    const uint8_t grey = gammaTable[uint8_t(std::lround(index * 255.0 / (n - 1)))];
                    colour = RGBColor(grey, grey, grey);
                    // Repeats the two bits in a nibble, so 2 becomes 10. This must follow the grey
                    // calculation, which needs the unscaled value.
                    if (d == 2) index *= 5;
                } else if (ct == 3) {
                    index = int(high(sample(k)));
                    // An index past the end of the palette leaves the pixel black.
                    if (size_t(index) * 3 + 2 < plte.size()) {
                        uint8_t c[3];
                        for (int j = 0; j < 3; ++j) {
                            c[j] = gammaTable[uint8_t(plte[size_t(index) * 3 + j])];
                            // Entries beyond the end of tRNS stay opaque. Gamma has been applied
                            // before the blend with white.
                            if (size_t(index) < trns.size()) {
                                const unsigned al = uint8_t(trns[size_t(index)]);
                                c[j] = uint8_t((al * c[j] + 255 * (255 - al)) / 255);
                            }
                        }
                        colour = RGBColor(c[0], c[1], c[2]);
                    }
                    if (d == 2) index *= 5;
                } else {
                    uint8_t c[3];
                    for (int j = 0; j < 3; ++j)
                        c[j] = gammaTable[high(sample(size_t(k) * channels + j))];
                    if (ct == 6) {
                        // Alpha is used as stored; the gamma table applies to the three colours
                        // alone.
                        const unsigned al = high(sample(size_t(k) * channels + 3));
                        for (uint8_t& v : c)
                            v = uint8_t((al * v + 255 * (255 - al)) / 255);
                    }
                    colour = RGBColor(c[0], c[1], c[2]);
                }
                img.Pixels[at] = colour;
                img.Indices[at] = index;
            }
            std::swap(prev, row);
            row.assign(rowBytes, 0);
        }
    }
    return img;
}

} // namespace mv::test::pngref
