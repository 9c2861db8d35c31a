/*
 * Creates and reads two kinds of bitmap: a cairo image surface with 32-bit pixels, and a plain
 * byte buffer of packed rows with an optional colour table. Code that reads cairo's memory flushes
 * the surface first, so that pending drawing has reached the bytes. In the byte buffer RowBytes
 * fixes the distance between rows, Row turns a top-down Y into a bottom-up address, and GetPixel
 * and SetPixel build on both. SetPixel picks its index from the colour table that the constructor
 * filled or a caller changed through Colors.
 */
#include "platform/gdi/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>

#include "platform/gdi/GdiPrivate.h"

namespace mv::platform {

// ---- TGdiBitmap ------------------------------------------------------------------------------

TGdiBitmap::TGdiBitmap(int32_t Width, int32_t Height) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, Width),
                                                std::max(1, Height));
    // cairo returns a surface object even when creation fails, so the status has to be asked; a
    // null test would not notice.
    if (cairo_surface_status(FImpl->Surface) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create bitmap");
    // A new ARGB32 surface starts as transparent black; painting it white also sets alpha to full.
    cairo_t* cr = cairo_create(FImpl->Surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}

TGdiBitmap::~TGdiBitmap() = default;

int32_t TGdiBitmap::Width() const { return cairo_image_surface_get_width(FImpl->Surface); }
int32_t TGdiBitmap::Height() const { return cairo_image_surface_get_height(FImpl->Surface); }
int32_t TGdiBitmap::Stride() const { return cairo_image_surface_get_stride(FImpl->Surface); }
// After writing through this pointer the caller has to mark the surface dirty before cairo uses it
// again, as cairo requires for direct pixel access.
uint8_t* TGdiBitmap::Pixels() {
    cairo_surface_flush(FImpl->Surface);
    return cairo_image_surface_get_data(FImpl->Surface);
}
const uint8_t* TGdiBitmap::Pixels() const {
    cairo_surface_flush(FImpl->Surface);
    return cairo_image_surface_get_data(FImpl->Surface);
}

TColor TGdiBitmap::GetPixel(int32_t X, int32_t Y) const {
    if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return clNone;
    const uint8_t* row = Pixels() + size_t(Y) * size_t(Stride());
    return PixelToColor(reinterpret_cast<const uint32_t*>(row)[X]);
}

bool TGdiBitmap::SaveToPng(const std::filesystem::path& FileName) const {
    cairo_surface_flush(FImpl->Surface);
    return cairo_surface_write_to_png(FImpl->Surface, FileName.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- TDib ------------------------------------------------------------------------------------

std::vector<TRGBQuad> TDib::StandardPalette(int BitCount) {
    std::vector<TRGBQuad> pal;
    // Takes red, green, blue as the tables list them, and turns them round because TRGBQuad starts
    // with blue.
    auto add = [&](int r, int g, int b) {
        pal.push_back(TRGBQuad{uint8_t(b), uint8_t(g), uint8_t(r), 0});
    };
    // The 16 colours of the screen palette: the first and last eight system entries.
    static const uint8_t vga[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    if (BitCount == 4) {
        for (const auto& c : vga) add(c[0], c[1], c[2]);
        return pal;
    }
    if (BitCount != 8) return pal;
    // 256 entries: ten static colours at each end, a 6x6x6 colour cube and greys between.
    static const uint8_t first[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},
                                         {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
                                         {0, 128, 128}, {192, 192, 192}, {192, 220, 192},
                                         {166, 202, 240}};
    static const uint8_t last[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128},
                                        {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                        {255, 255, 255}};
    for (const auto& c : first) add(c[0], c[1], c[2]);
    // Six levels a channel, 0 to 255 in steps of 51, with blue changing fastest. The entry of (r,
    // g, b) is 10 + 36r + 6g + b, so pure red (5, 0, 0) is entry 190.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    // The cube ends at 10 + 216 = 226 entries. Twenty greys from 8 to 236 in steps of 12 take
    // entries 226 to 245 and leave room for the last ten.
    while (pal.size() < 246) {
        const int v = int(8 + (pal.size() - 226) * 12);
        add(v, v, v);
    }
    for (const auto& c : last) add(c[0], c[1], c[2]);
    return pal;
}

TDib::TDib(int32_t Width, int32_t Height, int BitCount)
    : FWidth(std::max(0, Width)), FHeight(std::max(0, Height)) {
    // Any other depth, 16 for example, becomes 24. This must be settled before RowBytes is called,
    // which computes from FBitCount.
    FBitCount = (BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 32) ? BitCount : 24;
    FBits.assign(size_t(RowBytes()) * size_t(FHeight), 0);
    if (FBitCount == 1) FColors = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
    else if (FBitCount <= 8) FColors = StandardPalette(FBitCount);
}

// Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes of which 15 hold pixels.
int32_t TDib::RowBytes() const { return ((FWidth * FBitCount + 31) / 32) * 4; }

// Y is not checked here, so callers keep it within 0 to FHeight - 1. With a height of 3, row 0
// starts at 2 * RowBytes().
uint8_t* TDib::Row(int32_t Y) { return FBits.data() + size_t(FHeight - 1 - Y) * size_t(RowBytes()); }
const uint8_t* TDib::Row(int32_t Y) const {
    return FBits.data() + size_t(FHeight - 1 - Y) * size_t(RowBytes());
}

TColor TDib::GetPixel(int32_t X, int32_t Y) const {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return clNone;
    const uint8_t* row = Row(Y);
    size_t index = 0;
    switch (FBitCount) {
    // The leftmost pixel sits in the highest bit: X = 10 reads byte 1 shifted right by 5.
    case 1: index = (row[X / 8] >> (7 - X % 8)) & 1; break;
    case 4: index = (row[X / 2] >> (X % 2 ? 0 : 4)) & 0x0F; break;
    case 8: index = row[X]; break;
    case 24: return RGBColor(row[X * 3 + 2], row[X * 3 + 1], row[X * 3]);
    default: return RGBColor(row[X * 4 + 2], row[X * 4 + 1], row[X * 4]);
    }
    // Colors() lets callers shorten the table, so an index may lie beyond its end; such pixels
    // read as black.
    if (index >= FColors.size()) return clBlack;
    const TRGBQuad& q = FColors[index];
    return RGBColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void TDib::SetPixel(int32_t X, int32_t Y, TColor Color) {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
    const TColor c = ColorToRGB(Color);
    const uint8_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    uint8_t* row = Row(Y);
    if (FBitCount == 24) {
        row[X * 3] = b, row[X * 3 + 1] = g, row[X * 3 + 2] = r;
        return;
    }
    if (FBitCount == 32) {
        row[X * 4] = b, row[X * 4 + 1] = g, row[X * 4 + 2] = r, row[X * 4 + 3] = 0;
        return;
    }
    size_t best = 0;
    long bestDist = -1;
    for (size_t i = 0; i < FColors.size(); ++i) {
        const long dr = long(FColors[i].rgbRed) - r, dg = long(FColors[i].rgbGreen) - g,
                   db = long(FColors[i].rgbBlue) - b;
        const long dist = dr * dr + dg * dg + db * db;
        // bestDist is -1 until the first entry is measured. The strict comparison keeps the lowest
        // index when several entries are equally near.
        if (bestDist < 0 || dist < bestDist) best = i, bestDist = dist;
    }
    switch (FBitCount) {
    case 1:
        // Replaces only this pixel's bit and keeps its seven neighbours: for X = 10 the mask
        // clears 0x20 in byte 1 and the new bit is shifted left by 5.
        row[X / 8] = uint8_t((row[X / 8] & ~(0x80 >> (X % 8))) | ((best & 1) << (7 - X % 8)));
        break;
    case 4:
        if (X % 2) row[X / 2] = uint8_t((row[X / 2] & 0xF0) | (best & 0x0F));
        else row[X / 2] = uint8_t((row[X / 2] & 0x0F) | ((best & 0x0F) << 4));
        break;
    default: row[X] = uint8_t(best); break;
    }
}

}  // namespace mv::platform
