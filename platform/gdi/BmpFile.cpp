// The BMP file format of TBitmap.
#include <algorithm>
#include <cstring>

#include "platform/gdi/Graphic.h"
#include "platform/gdi/GraphicPrivate.h"

namespace mv::platform {

namespace bmpfile {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;

// Puts the value together byte by byte, so it works at odd addresses and on hosts of either byte
// order.
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& Out, uint32_t V) {
    Out.push_back(uint8_t(V)), Out.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& Out, uint32_t V) {
    Put16(Out, V & 0xFFFF), Put16(Out, V >> 16);
}

// One channel of a bit-field pixel widened to 8 bits.
struct TMaskChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    // Finds the lowest set bit and the length of the run of ones from there: 0xF800 gives Shift 11
    // and Bits 5. A zero mask returns early, because the first loop would never meet a set bit;
    // Bits then stays 0 and Get answers 0.
    explicit TMaskChannel(uint32_t M) : Mask(M) {
        if (!M) return;
        while (!((M >> Shift) & 1))
            ++Shift;
        while (Shift + Bits < 32 && ((M >> (Shift + Bits)) & 1))
            ++Bits;
    }
    uint8_t Get(uint32_t Pixel) const {
        if (!Bits) return 0;
        const uint32_t v = (Pixel & Mask) >> Shift;
        // Wide channels keep their top eight bits: a 10-bit value of 1023 is shifted by 2 and
        // gives 255.
        if (Bits >= 8) return uint8_t(v >> (Bits - 8));
        // Repeat the bits downwards so that full scale stays full scale.
        uint32_t out = 0;
        // With 5 bits two rounds run and out holds 10 bits, the value twice. The value 31 becomes
        // 1023, and shifting by total - 8 = 2 gives 255; the value 16 becomes 528 and gives 132.
        for (int have = 0; have < 8; have += Bits)
            out = (out << Bits) | v;
        const int total = ((8 + Bits - 1) / Bits) * Bits;
        return uint8_t(out >> (total - 8));
    }
};

[[noreturn]] void Bad(const std::string& What) {
    throw EInvalidGraphic("Invalid bitmap: " + What);
}

} // namespace bmpfile

// Reads the headers, masks, colour table and pixels in stream order and builds a separate bitmap.
// This object is replaced only after the last row has been read, so an exception during reading
// leaves the old picture in place.
void TBitmap::LoadFromStream(TStream& Stream) {
    // The pixel offset in the file counts from the file header, and the picture may begin in the
    // middle of a stream, so the start is remembered.
    const int64_t start = Stream.Position();
    uint8_t fh[bmpfile::FileHeaderSize];
    Stream.ReadBuffer(fh, sizeof fh);
    if (fh[0] != 'B' || fh[1] != 'M') bmpfile::Bad("no BM signature");
    const uint32_t offBits = bmpfile::Le32(fh + 10);

    uint8_t sizeBytes[4];
    Stream.ReadBuffer(sizeBytes, 4);
    const uint32_t headerSize = bmpfile::Le32(sizeBytes);
    // The 12-byte header has 16-bit sizes, no compression field and colour entries of three bytes
    // instead of four.
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        bmpfile::Bad("unknown information header size " + std::to_string(headerSize));
    // Holds the largest accepted header, 124 bytes. The size check above must come first, since
    // headerSize decides how much is read into this array.
    uint8_t h[124] = {};
    std::memcpy(h, sizeBytes, 4);
    Stream.ReadBuffer(h + 4, headerSize - 4);

    int64_t width, height;
    int planes, bitCount;
    uint32_t compression = bmpfile::BI_RGB, clrUsed = 0;
    if (core) {
        width = bmpfile::Le16(h + 4);
        height = bmpfile::Le16(h + 6);
        planes = bmpfile::Le16(h + 8);
        bitCount = bmpfile::Le16(h + 10);
    } else {
        width = int32_t(bmpfile::Le32(h + 4));
        // The height is signed in the file. In 64 bits even the lowest 32-bit value can be negated
        // below without overflow.
        height = int32_t(bmpfile::Le32(h + 8));
        planes = bmpfile::Le16(h + 12);
        bitCount = bmpfile::Le16(h + 14);
        compression = bmpfile::Le32(h + 16);
        clrUsed = bmpfile::Le32(h + 32);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0)
        bmpfile::Bad("size " + std::to_string(width) + " x " + std::to_string(height));
    if (planes != 1) bmpfile::Bad("plane count " + std::to_string(planes));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        bmpfile::Bad("bit count " + std::to_string(bitCount));
    if (compression == bmpfile::BI_RLE8 || compression == bmpfile::BI_RLE4)
        bmpfile::Bad("compressed bitmaps are not supported");
    const bool fields =
        compression == bmpfile::BI_BITFIELDS || compression == bmpfile::BI_ALPHABITFIELDS;
    if (compression != bmpfile::BI_RGB && !fields)
        bmpfile::Bad("compression " + std::to_string(compression));
    if (fields && bitCount != 16 && bitCount != 32)
        bmpfile::Bad("bit fields with " + std::to_string(bitCount) + " bits");
    // Stands before the narrowing casts and the buffers that are sized from width and height.
    CheckPictureSize(width, height, bitCount);

    // Channel masks: in the header from 52 bytes on, else behind a 40-byte header.
    uint32_t masks[3] = {0, 0, 0};
    if (fields) {
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                masks[i] = bmpfile::Le32(h + 40 + 4 * i);
        } else {
            uint8_t m[16];
            const int n = compression == bmpfile::BI_ALPHABITFIELDS ? 16 : 12;
            Stream.ReadBuffer(m, n);
            for (int i = 0; i < 3; ++i)
                masks[i] = bmpfile::Le32(m + 4 * i);
        }
    } else if (bitCount == 16) {
        // Without masks in the file these are the layouts the format implies, 5-5-5 and 8-8-8.
        // Filling them in lets the format choice below treat both cases alike.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bitCount == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }

    // The colour table.
    TLogPalette pal;
    if (bitCount <= 8) {
        const uint32_t maxColors = 1u << bitCount;
        // A count of zero means the full table. The limit keeps indexes within the bit depth and
        // bounds the table to at most 256 entries.
        if (clrUsed > maxColors) bmpfile::Bad("colour count " + std::to_string(clrUsed));
        const uint32_t count = clrUsed ? clrUsed : maxColors;
        const int entry = core ? 3 : 4;
        std::vector<uint8_t> table(size_t(count) * entry);
        Stream.ReadBuffer(table.data(), int64_t(table.size()));
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* q = table.data() + size_t(i) * entry;
            pal.palPalEntry.push_back(TPaletteEntry{q[2], q[1], q[0], 0});
        }
    }

    // The pixels start at the file header's offset, which may leave a gap but never points
    // back into the headers or the colour table.
    const int64_t here = Stream.Position() - start;
    if (offBits != 0) {
        if (int64_t(offBits) < here)
            bmpfile::Bad("pixel offset " + std::to_string(offBits) + " inside the headers");
        Stream.SetPosition(start + offBits);
    }
    const int32_t stride = StrideFor(int32_t(width), bitCount);
    // Checks that all rows are there before the picture is allocated, so a short stream fails
    // early. The product is taken in 64 bits.
    if (Stream.Size() - Stream.Position() < int64_t(stride) * height) throw EReadError();

    TPixelFormat format;
    const uint32_t r = masks[0], g = masks[1], b = masks[2];
    bool generic = false;
    switch (bitCount) {
    case 1:
        format = TPixelFormat::pf1bit;
        break;
    case 4:
        format = TPixelFormat::pf4bit;
        break;
    case 8:
        format = TPixelFormat::pf8bit;
        break;
    case 16:
        // Mask layouts that match a pixel format are copied row by row; any other layout is
        // converted to 24 bits, which generic records for the row loop.
        if (r == 0x7C00 && g == 0x03E0 && b == 0x001F)
            format = TPixelFormat::pf15bit;
        else if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
            format = TPixelFormat::pf16bit;
        else
            format = TPixelFormat::pf24bit, generic = true;
        break;
    case 24:
        format = TPixelFormat::pf24bit;
        break;
    default:
        if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
            format = TPixelFormat::pf32bit;
        else
            format = TPixelFormat::pf24bit, generic = true;
        break;
    }

    TBitmap result;
    result.Reallocate(int32_t(width), int32_t(height), format);
    result.FPalette = std::move(pal);
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    const bmpfile::TMaskChannel cr(r), cg(g), cb(b);
    for (int64_t i = 0; i < height; ++i) {
        // A positive height stores the bottom row first: with a height of 3, file row 0 goes to y
        // = 2.
        const int32_t y = int32_t(topDown ? i : height - 1 - i);
        Stream.ReadBuffer(row.data(), stride);
        uint8_t* dst = result.ScanLine(y);
        if (!generic) {
            std::memcpy(dst, row.data(), size_t(result.RowBytes()));
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t px = bitCount == 16 ? bmpfile::Le16(row.data() + 2 * x)
                                               : bmpfile::Le32(row.data() + 4 * x);
            dst[3 * x] = cb.Get(px), dst[3 * x + 1] = cg.Get(px), dst[3 * x + 2] = cr.Get(px);
        }
    }
    // The transparency settings are those of the target and not of the file, so they are read
    // before the assignment replaces them. The colour is written last, so it holds whatever
    // SetTransparent does.
    const bool transparent = Transparent();
    const TColor transparentColor = FTransparentColor;
    TBitmap::operator=(std::move(result));
    SetTransparent(transparent);
    FTransparentColor = transparentColor;
}

// Settles the table and masks first, because their size moves the pixel offset: an 8-bit picture
// with 256 colours has its pixels at 14 + 40 + 1024 = 1078, a pf16bit one at 14 + 40 + 12 = 66.
void TBitmap::SaveToStream(TStream& Stream) {
    const int bits = BitsPerPixel();
    const bool paletted = IsPaletteFormat(FPixelFormat);
    std::vector<TPaletteEntry> table;
    if (paletted) {
        table = FPalette.Empty() ? DefaultPalette(bits).palPalEntry : FPalette.palPalEntry;
        // Cuts entries that an index of this depth cannot reach; LoadFromStream would refuse a
        // larger count. A shorter table stays short and its real length is written to the header.
        table.resize(std::min(table.size(), size_t(1) << bits));
    }
    const bool fields = FPixelFormat == TPixelFormat::pf16bit;
    const uint32_t tableBytes = uint32_t(table.size() * 4) + (fields ? 12 : 0);
    const uint32_t imageSize = uint32_t(FBits.size());
    const uint32_t offBits = bmpfile::FileHeaderSize + bmpfile::InfoHeaderSize + tableBytes;

    std::vector<uint8_t> head;
    head.push_back('B'), head.push_back('M');
    bmpfile::Put32(head, offBits + imageSize);
    bmpfile::Put32(head, 0);
    bmpfile::Put32(head, offBits);
    bmpfile::Put32(head, bmpfile::InfoHeaderSize);
    bmpfile::Put32(head, uint32_t(FWidth));
    // A positive height declares the rows bottom-up. FBits is written unchanged below, so it has
    // to hold its rows in that order and with the file's padding.
    bmpfile::Put32(head, uint32_t(FHeight));
    bmpfile::Put16(head, 1);
    bmpfile::Put16(head, uint32_t(bits));
    // A 16-bit picture without masks is read as 5-5-5, so the 5-6-5 layout has to state its masks.
    bmpfile::Put32(head, fields ? bmpfile::BI_BITFIELDS : bmpfile::BI_RGB);
    bmpfile::Put32(head, imageSize);
    bmpfile::Put32(head, 0), bmpfile::Put32(head, 0); // pixels per metre
    bmpfile::Put32(head, uint32_t(table.size()));
    bmpfile::Put32(head, 0);
    if (fields)
        bmpfile::Put32(head, 0xF800), bmpfile::Put32(head, 0x07E0), bmpfile::Put32(head, 0x001F);
    for (const TPaletteEntry& e : table)
        head.push_back(e.peBlue), head.push_back(e.peGreen), head.push_back(e.peRed),
            head.push_back(0);
    Stream.WriteBuffer(head);
    Stream.WriteBuffer(FBits);
}

} // namespace mv::platform
