/*
 * Lowers the number of colours in bitmaps, packs them into the smallest pixel format that fits,
 * rotates them and converts them to and from metafiles. QuantizeBitmap makes two passes: the first
 * feeds the pixels to an octree that yields a palette, the second sends each row through the
 * ditherer, which asks a cached lookup for palette indexes. ReduceBitmapColors counts colours
 * instead when 16 or fewer are wanted, and falls back to the octree when the picture has too many.
 * ReduceBitmapColorDepth picks no substitute colours: it changes the format only if the existing
 * colours fit a palette. The pixel loops that gather colours read 24-bit rows, so other formats
 * are converted first.
 */
#include "formats/images/ColorQuantizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/gdi/Bitmap.h"

namespace mv {

using platform::TBitmap;
using platform::TLogPalette;
using platform::TPaletteEntry;
using platform::TPixelFormat;

// While this is set, ReduceBitmapColorDepth stores pictures of 3 to 16 colours as 8-bit instead of
// 4-bit. It is atomic, so it can be changed while another thread reads it.
std::atomic<bool> NoFourBitPalettes{false};

namespace {

// A 24-bit copy of the picture (the picture itself when it already is 24-bit).
const TBitmap& As24(const TBitmap& Bitmap, TBitmap& Copy) {
    // The result refers either to the argument or to Copy, so the caller has to keep both alive
    // for as long as it reads the rows.
    if (Bitmap.PixelFormat() == TPixelFormat::pf24bit) return Bitmap;
    Copy = Bitmap;
    Copy.SetPixelFormat(TPixelFormat::pf24bit);
    return Copy;
}

// Line must be a 24-bit row, stored blue, green, red. The value has blue in its low byte and red
// in bits 16 to 23, so pure red is 0xFF0000.
uint32_t ValueAt(const uint8_t* Line, int32_t X) {
    const uint8_t* p = Line + 3 * size_t(X);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

uint8_t RedOf(uint32_t V) {
    return uint8_t(V >> 16);
}
uint8_t GreenOf(uint32_t V) {
    return uint8_t(V >> 8);
}
uint8_t BlueOf(uint32_t V) {
    return uint8_t(V);
}

// A new 8-bit bitmap of Width x Height holding Palette.
std::unique_ptr<TBitmap> NewPaletteBitmap(int32_t Width, int32_t Height, const TLogPalette& Pal) {
    auto out = std::make_unique<TBitmap>();
    out->SetPixelFormat(TPixelFormat::pf8bit);
    out->SetSize(Width, Height);
    out->SetPalette(Pal);
    return out;
}

// The sum of the three channel differences, not a Euclidean distance: (10, 20, 30) against (13,
// 18, 30) gives 3 + 2 + 0 = 5.
int Distance(const TPaletteEntry& E, uint8_t R, uint8_t G, uint8_t B) {
    return std::abs(int(E.peRed) - R) + std::abs(int(E.peGreen) - G) + std::abs(int(E.peBlue) - B);
}

} // namespace

// ---- TColorQuantizer ---------------------------------------------------------------------------

TColorQuantizer::TColorQuantizer(int MaxColors) : FMaxColors(MaxColors) {}

// Level 8 is past the last of the 8 colour bits, so its nodes are leaves and count towards the
// limit. A node of level 0 to 7 goes to the head of its level's list, where Reduce finds it. The
// list holds plain pointers; the tree owns the nodes.
std::unique_ptr<TOctreeNode> TColorQuantizer::NewNode(int Level) {
    auto node = std::make_unique<TOctreeNode>();
    if (Level == 8) {
        node->IsLeaf = true;
        ++FLeafCount;
    } else {
        node->Next = FReducible[size_t(Level)];
        FReducible[size_t(Level)] = node.get();
    }
    return node;
}

// Walks down from the root, one bit of each channel per level, and creates missing nodes on the
// way. The walk ends at level 8 at the latest, or earlier at a node that Reduce has turned into a
// leaf, which then takes in every colour below it.
void TColorQuantizer::AddColor(uint8_t R, uint8_t G, uint8_t B) {
    std::unique_ptr<TOctreeNode>* slot = &FRoot;
    for (int level = 0;; ++level) {
        if (!*slot) *slot = NewNode(level);
        TOctreeNode& node = **slot;
        if (node.IsLeaf) {
            ++node.PixelCount;
            node.RedSum += R;
            node.GreenSum += G;
            node.BlueSum += B;
            break;
        }
        // The top bits are used first, so nearby colours share their upper nodes. For (255, 0,
        // 128) at level 0 the bits are 1, 0, 1 and the child is 5.
        const int shift = 7 - level;
        const int index =
            (((R >> shift) & 1) << 2) | (((G >> shift) & 1) << 1) | ((B >> shift) & 1);
        slot = &node.Child[size_t(index)];
    }
    // One fold may not lower the count, since a node with a single child just swaps one leaf for
    // another, hence the loop. The limit must be at least 1, because the tree can't shrink below a
    // lone root leaf.
    while (FLeafCount > FMaxColors)
        Reduce();
}

// Folds the most recently listed node of the deepest level that has inner nodes. With no inner
// nodes deeper down, its children are all leaves, so their sums can be added up and the children
// freed without leaving a list pointing at them.
void TColorQuantizer::Reduce() {
    int level = 7;
    while (level > 0 && !FReducible[size_t(level)])
        --level;
    TOctreeNode* node = FReducible[size_t(level)];
    if (!node) return;
    // The node leaves its list before it becomes a leaf, so it can't be folded a second time.
    FReducible[size_t(level)] = node->Next;
    int children = 0;
    for (auto& child : node->Child) {
        if (!child) continue;
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        child.reset();
        ++children;
    }
    node->IsLeaf = true;
    // The children's leaves go and the node itself becomes one: folding 3 children lowers the
    // count by 2.
    FLeafCount -= children - 1;
}

// Each leaf gives one entry, the average of the pixels that ended in it, with fractions cut off.
// The walk uses its own stack and doesn't change the tree.
TLogPalette TColorQuantizer::Palette() const {
    TLogPalette pal;
    std::vector<const TOctreeNode*> stack;
    if (FRoot) stack.push_back(FRoot.get());
    while (!stack.empty()) {
        const TOctreeNode* node = stack.back();
        stack.pop_back();
        if (node->IsLeaf) {
            const uint64_t n = std::max<uint64_t>(node->PixelCount, 1);
            pal.palPalEntry.push_back(TPaletteEntry{uint8_t(node->RedSum / n),
                                                    uint8_t(node->GreenSum / n),
                                                    uint8_t(node->BlueSum / n), 0});
            continue;
        }
        // Pushed from last to first so that child 0 is popped first, which puts the entries in
        // octree order.
        for (int i = 7; i >= 0; --i)
            if (node->Child[size_t(i)]) stack.push_back(node->Child[size_t(i)].get());
    }
    // The palette is filled up to the requested size: with a limit of 16 and 5 leaves, entries 5
    // to 15 are default ones. The cap below keeps it within what a logical palette can hold.
    pal.palPalEntry.resize(size_t(std::max<int>(FMaxColors, int(pal.palPalEntry.size()))));
    if (pal.palPalEntry.size() > TLogPalette::MaxEntries)
        pal.palPalEntry.resize(TLogPalette::MaxEntries);
    return pal;
}

// ---- TColorLookup ------------------------------------------------------------------------------

namespace {
// Keeps the top 5 bits of each channel, giving 32 * 32 * 32 = 32768 keys, the size of FCache. For
// (255, 0, 8) the key is 1 * 1024 + 0 + 31 = 1055.
int LookupKey(uint8_t R, uint8_t G, uint8_t B) {
    return (B >> 3) * 1024 + (G >> 3) * 32 + (R >> 3);
}
} // namespace

// A cell of -1 is not yet decided. Each palette colour claims its own cell beforehand, and where
// several share a cell the lowest index keeps it.
TColorLookup::TColorLookup(const TLogPalette& Palette) : FPalette(Palette), FCache(32768, -1) {
    for (size_t i = 0; i < Palette.palPalEntry.size(); ++i) {
        const TPaletteEntry& e = Palette.palPalEntry[i];
        int16_t& cell = FCache[size_t(LookupKey(e.peRed, e.peGreen, e.peBlue))];
        if (cell < 0) cell = int16_t(i);
    }
}

// Answers per cell, not per exact colour: the 8 x 8 x 8 colours of a cell all get the same index.
// In an unclaimed cell the first colour asked for decides by a full search, so the order of calls
// can affect the result. Equal distances go to the lower index.
int TColorLookup::Lookup(uint8_t R, uint8_t G, uint8_t B, TPaletteEntry& Entry) {
    int16_t& cell = FCache[size_t(LookupKey(R, G, B))];
    if (cell < 0) {
        int best = 0, bestDist = 1 << 30;
        for (size_t i = 0; i < FPalette.palPalEntry.size(); ++i) {
            const int d = Distance(FPalette.palPalEntry[i], R, G, B);
            if (d < bestDist) best = int(i), bestDist = d;
        }
        cell = int16_t(best);
    }
    // With an empty palette the search leaves index 0, which has no entry, so the size is checked
    // before reading.
    Entry = size_t(cell) < FPalette.palPalEntry.size() ? FPalette.palPalEntry[size_t(cell)]
                                                       : TPaletteEntry{};
    return cell;
}

// ---- TDitherer ---------------------------------------------------------------------------------

TDitherer::TDitherer(int32_t Width, TColorLookup& Lookup, bool Dither)
    : FWidth(Width), FLookup(Lookup), FDither(Dither) {
    // Errors spread up to two columns to either side, so each row has two spare cells at both ends
    // and the edge pixels need no special case.
    if (FDither)
        for (auto& row : FErrors)
            row.assign(size_t(Width) + 4, 0);
}

// Returns the palette index for the pixel at the current column and steps to the next one in the
// row's direction. The caller must therefore pass the pixels in the order that Column gives.
int TDitherer::Dither(uint8_t R, uint8_t G, uint8_t B) {
    TPaletteEntry chosen;
    if (!FDither) {
        const int index = FLookup.Lookup(R, G, B, chosen);
        FColumn += FDirection;
        return index;
    }
    // Rows 0..2 red, 3..5 green, 6..8 blue: current, next, after next.
    const size_t c = size_t(FColumn + 2);
    // The offsets below are multiplied by the direction, so the error pattern is mirrored on rows
    // that run right to left.
    const int d = FDirection;
    // Stored errors are in 32nds. An error of 10 puts 5 * 10 = 50 in the cell ahead, which adds
    // (50 + 16) / 32 = 2 to that pixel if nothing else reaches it. The clamp keeps the sum within
    // a byte for the lookup.
    int v[3] = {R, G, B};
    for (int k = 0; k < 3; ++k)
        v[k] = std::clamp(v[k] + (FErrors[size_t(3 * k)][c] + 16) / 32, 0, 255);
    const int index = FLookup.Lookup(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), chosen);
    const int got[3] = {chosen.peRed, chosen.peGreen, chosen.peBlue};
    for (int k = 0; k < 3; ++k) {
        // The error is taken from the clamped value, so what the clamp cut off is not passed on.
        // The ten weights below add up to 32, the divisor used when the errors are read.
        const int32_t e = v[k] - got[k];
        int32_t* cur = FErrors[size_t(3 * k)].data() + c;
        int32_t* next = FErrors[size_t(3 * k + 1)].data() + c;
        int32_t* after = FErrors[size_t(3 * k + 2)].data() + c;
        cur[d] += 5 * e;
        cur[2 * d] += 3 * e;
        next[-2 * d] += 2 * e;
        next[-d] += 4 * e;
        next[0] += 5 * e;
        next[d] += 4 * e;
        next[2 * d] += 2 * e;
        after[-d] += 2 * e;
        after[0] += 3 * e;
        after[d] += 2 * e;
    }
    FColumn += d;
    return index;
}

// Must be called after each row: it moves the error rows up by one, turns the direction round and
// puts the column at the end where the next row starts.
void TDitherer::NextLine() {
    if (FDither)
        for (size_t k = 0; k < 3; ++k) {
            auto& cur = FErrors[3 * k];
            std::fill(cur.begin(), cur.end(), 0);
            // current <- next, next <- after next, after next <- the cleared current row
            std::swap(FErrors[3 * k], FErrors[3 * k + 1]);
            std::swap(FErrors[3 * k + 1], FErrors[3 * k + 2]);
        }
    FDirection = -FDirection;
    FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

// ---- Reducing to N colours
// -----------------------------------------------------------------------

std::unique_ptr<TBitmap> QuantizeBitmap(const TBitmap& Bitmap, int Depth,
                                        const TColorProgress& Progress) {
    TBitmap copy;
    const TBitmap& src = As24(Bitmap, copy);
    Depth = std::clamp(Depth, 0, 7);
    // Depth is one less than the bits of an index: 3 gives 16 colours and 7 gives 256. Depth 0
    // skips the octree and uses plain black and white.
    const int n = 1 << (Depth + 1);
    const int32_t w = src.Width(), h = src.Height();
    int32_t done = 0;
    TLogPalette pal;
    if (Depth == 0) {
        pal.palPalEntry = {TPaletteEntry{0, 0, 0, 0}, TPaletteEntry{255, 255, 255, 0}};
    } else {
        TColorQuantizer q(n);
        for (int32_t y = h - 1; y >= 0; --y) {
            const uint8_t* line = src.ScanLine(y);
            for (int32_t x = 0; x < w; ++x)
                q.AddColor(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
            // The count runs on through both passes, so it ends at twice the height, or at the
            // height alone when Depth is 0.
            if (Progress) Progress(++done);
        }
        pal = q.Palette();
    }
    auto out = NewPaletteBitmap(w, h, pal);
    TColorLookup lookup(out->Palette());
    // Errors are diffused only for 64, 128 and 256 colours. Below that each pixel takes the
    // lookup's answer directly.
    TDitherer ditherer(w, lookup, Depth > 4);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* line = src.ScanLine(y);
        uint8_t* dst = out->ScanLine(y);
        // Dither moves the column itself, so the row is finished when the column leaves 0 to w - 1
        // at either end.
        while (ditherer.Column() >= 0 && ditherer.Column() < w) {
            const int32_t x = ditherer.Column();
            dst[x] = uint8_t(ditherer.Dither(line[3 * x + 2], line[3 * x + 1], line[3 * x]));
        }
        ditherer.NextLine();
        if (Progress) Progress(++done);
    }
    return out;
}

std::unique_ptr<TBitmap> ReduceBitmapColors(const TBitmap& Bitmap, int Depth,
                                            const TColorProgress& Progress) {
    Depth = std::clamp(Depth, 0, 7);
    if (Depth >= 4) return QuantizeBitmap(Bitmap, Depth, Progress);
    TBitmap copy;
    const TBitmap& src = As24(Bitmap, copy);
    const int32_t w = src.Width(), h = src.Height();
    const size_t n = size_t(1) << (Depth + 1);

    // Colours and their counts, bucketed by the blue byte and kept sorted in each bucket.
    struct TBucket {
        std::vector<uint32_t> Colors;
        std::vector<uint32_t> Counts;
    };
    // Colours and Counts run in parallel, so every insertion goes to the same position in both.
    // That position is taken as a number because inserting invalidates the iterator.
    std::vector<TBucket> buckets(256);
    int32_t done = 0;
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint8_t* line = src.ScanLine(y);
        for (int32_t x = w - 1; x >= 0; --x) {
            const uint32_t v = ValueAt(line, x);
            TBucket& b = buckets[v & 0xFF];
            const auto it = std::lower_bound(b.Colors.begin(), b.Colors.end(), v);
            const size_t at = size_t(it - b.Colors.begin());
            if (it != b.Colors.end() && *it == v) {
                ++b.Counts[at];
                continue;
            }
            b.Colors.insert(it, v);
            // The limit applies to one blue value, not to the whole picture. On the fallback
            // QuantizeBitmap starts its own progress count, so the reported numbers begin again at
            // 1.
            b.Counts.insert(b.Counts.begin() + ptrdiff_t(at), 1);
            // Too many colours for counting: the octree does better.
            if (b.Colors.size() > 256) return QuantizeBitmap(src, Depth, Progress);
        }
        if (Progress) Progress(++done);
    }
    std::vector<std::pair<uint32_t, uint32_t>> all; // (count, colour)
    for (const TBucket& b : buckets)
        for (size_t i = 0; i < b.Colors.size(); ++i)
            all.emplace_back(b.Counts[i], b.Colors[i]);
    // The most frequent colours come first. The stable sort keeps equal counts in order of blue,
    // then of the whole value, so the same picture gives the same palette.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& A, const auto& B) { return A.first > B.first; });
    TLogPalette pal;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = i < all.size() ? all[i].second : 0;
        pal.palPalEntry.push_back(TPaletteEntry{RedOf(v), GreenOf(v), BlueOf(v), 0});
    }
    // Black and white replace the two most frequent colours. A pixel then turns white when its
    // channels add up to 383 or more, as white is 765 minus that sum away.
    if (Depth == 0) {
        pal.palPalEntry[0] = TPaletteEntry{0, 0, 0, 0};
        pal.palPalEntry[1] = TPaletteEntry{255, 255, 255, 0};
    }
    auto out = NewPaletteBitmap(w, h, pal);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* line = src.ScanLine(y);
        uint8_t* dst = out->ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t b = line[3 * x], g = line[3 * x + 1], r = line[3 * x + 2];
            // Searching downwards with a strict comparison gives ties to the higher index. With 3
            // colours and 4 entries, entry 3 is black filler, so black pixels get index 3 even if
            // black is also an earlier entry.
            int best = int(n) - 1, bestDist = 1 << 30;
            for (int i = int(n) - 1; i >= 0; --i) {
                const int d = Distance(pal.palPalEntry[size_t(i)], r, g, b);
                if (d < bestDist) best = i, bestDist = d;
            }
            dst[x] = uint8_t(best);
        }
        if (Progress) Progress(++done);
    }
    return out;
}

// ---- Colour-depth reduction
// -----------------------------------------------------------------------

namespace {

// Collects colours rows from the bottom up, pixels from right to left; stops after the row in
// which the list grew past Limit (0: no limit).
void CollectColors(const TBitmap& Src24, std::vector<uint32_t>& List, size_t Limit) {
    // Seeded with what List already holds, so a list can be carried over several pictures without
    // duplicates. New colours are appended in the order they are met.
    std::unordered_set<uint32_t> seen(List.begin(), List.end());
    for (int32_t y = Src24.Height() - 1; y >= 0; --y) {
        const uint8_t* line = Src24.ScanLine(y);
        for (int32_t x = Src24.Width() - 1; x >= 0; --x) {
            const uint32_t v = ValueAt(line, x);
            if (seen.insert(v).second) List.push_back(v);
        }
        if (Limit && List.size() > Limit) return;
    }
}

// Brings a TColor into the form ValueAt gives, so that it can be compared with pixel values.
uint32_t ValueOfColor(TColor C) {
    return ColorValue(GetRValue(C), GetGValue(C), GetBValue(C));
}

} // namespace

void CollectBitmapColors(const TBitmap& Bitmap, std::vector<uint32_t>& List) {
    TBitmap copy;
    CollectColors(As24(Bitmap, copy), List, 0);
}

// Changes the picture in place to 1, 4 or 8 bits per pixel when it has at most 256 colours. With
// more it returns early and the picture stays 24-bit.
void ReduceBitmapColorDepth(TBitmap& Bitmap) {
    Bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    const int32_t w = Bitmap.Width(), h = Bitmap.Height();
    std::vector<uint32_t> colors;
    CollectColors(Bitmap, colors, 256);
    // Transparent pixels are stored as white.
    const bool transparent = Bitmap.Transparent() && w > 0 && h > 0;
    uint32_t transparentValue = 0;
    if (transparent) {
        TColor tc = Bitmap.TransparentColor();
        // The default transparent colour is the bottom-left pixel's.
        if (tc == clDefault) tc = Bitmap.GetPixel(0, h - 1);
        transparentValue = ValueOfColor(tc);
        // White needs a palette entry even if no pixel has it, because the transparent pixels are
        // mapped to it. That extra entry counts towards the 256.
        if (std::find(colors.begin(), colors.end(), 0xFFFFFFu) == colors.end())
            colors.push_back(0xFFFFFF);
    }
    // CollectColors may stop before it has seen every row, but only with more than 256 colours in
    // the list. Past this point the list is therefore complete.
    if (colors.size() > 256) return;
    if (NoFourBitPalettes && colors.size() >= 3 && colors.size() <= 16) {
        // Unused values from 0 upwards raise the count to 17, just enough to make the choice below
        // 8 bits. A picture of 10 colours gets 7 such entries.
        for (uint32_t v = 0; colors.size() < 17; ++v)
            if (std::find(colors.begin(), colors.end(), v) == colors.end()) colors.push_back(v);
    }
    // The position in the sorted list is also the palette index, which lets indexOf use a binary
    // search. Every value passed to it is in the list, so the search finds an exact match.
    std::sort(colors.begin(), colors.end());
    const int bits = colors.size() <= 2 ? 1 : colors.size() <= 16 ? 4 : 8;
    TLogPalette pal;
    pal.palPalEntry.resize(size_t(1) << bits);
    for (size_t i = 0; i < colors.size(); ++i)
        pal.palPalEntry[i] =
            TPaletteEntry{RedOf(colors[i]), GreenOf(colors[i]), BlueOf(colors[i]), 0};
    auto indexOf = [&](uint32_t V) {
        return unsigned(std::lower_bound(colors.begin(), colors.end(), V) - colors.begin());
    };
    const unsigned white = transparent ? indexOf(0xFFFFFF) : 0;

    TBitmap out;
    out.SetPixelFormat(bits == 1   ? TPixelFormat::pf1bit
                       : bits == 4 ? TPixelFormat::pf4bit
                                   : TPixelFormat::pf8bit);
    out.SetSize(w, h);
    out.SetPalette(pal);
    for (int32_t y = 0; y < h && w > 0; ++y) {
        const uint8_t* src = Bitmap.ScanLine(y);
        uint8_t* dst = out.ScanLine(y);
        // Pixels narrower than a byte are merged in with OR, so the row has to start at zero.
        std::memset(dst, 0, size_t(out.RowBytes()));
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = ValueAt(src, x);
            const unsigned i = transparent && v == transparentValue ? white : indexOf(v);
            if (bits == 8)
                dst[x] = uint8_t(i);
            else if (bits == 4)
                dst[x >> 1] |= uint8_t((x & 1) ? i : i << 4);
            else
                dst[x >> 3] |= uint8_t(i << (7 - (x & 7)));
        }
    }
    // The picture keeps its transparency settings; only its pixels change form.
    const bool wasTransparent = Bitmap.Transparent();
    const TColor transparentColor = Bitmap.TransparentColor();
    static_cast<TBitmap&>(Bitmap) = out;
    Bitmap.SetTransparent(wasTransparent);
    Bitmap.SetTransparentColor(transparentColor);
}

// Turns the picture counter-clockwise: the pixel at (x, y) moves to (y, w - 1 - x), so the top
// right corner becomes the top left. Width and height change places.
void RotateBitmap90(TBitmap& Bitmap) {
    const int32_t w = Bitmap.Width(), h = Bitmap.Height();
    TBitmap out;
    out.SetPixelFormat(Bitmap.PixelFormat());
    out.SetSize(h, w);
    out.SetPalette(Bitmap.Palette());
    const int bits = Bitmap.BitsPerPixel();
    if (bits == 8 || bits == 24) {
        // Pixels are moved as whole bytes, 1 for an 8-bit picture and 3 for a 24-bit one. Palette
        // indexes stay valid because the palette is carried over.
        const size_t bpp = size_t(bits / 8);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = Bitmap.ScanLine(y);
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(out.ScanLine(w - 1 - x) + bpp * size_t(y), src + bpp * size_t(x), bpp);
        }
    }
    out.SetTransparent(Bitmap.Transparent());
    out.SetTransparentColor(Bitmap.TransparentColor());
    static_cast<TBitmap&>(Bitmap) = out;
}

// The picture is built in a local bitmap, so Bitmap is left as it was when drawing fails and false
// is returned. On success its old content and settings are replaced.
bool MetafileToBitmap(const platform::TEnhMetaFile& Metafile, TBitmap& Bitmap, TSize Size) {
    const auto drawn = platform::MetafileToBitmap(Metafile, Size);
    if (!drawn) return false;
    TBitmap out;
    out.SetSize(drawn->Width(), drawn->Height());
    for (int32_t y = 0; y < out.Height(); ++y) {
        // Played on opaque white, so the premultiplied pixels are plain colours.
        const uint8_t* src = drawn->Pixels() + size_t(y) * size_t(drawn->Stride());
        uint8_t* dst = out.ScanLine(y);
        // Drops the fourth byte of each drawn pixel and keeps the three colour bytes in their
        // order.
        for (int32_t x = 0; x < out.Width(); ++x)
            std::memcpy(dst + 3 * size_t(x), src + 4 * size_t(x), 3);
    }
    ReduceBitmapColorDepth(out);
    static_cast<TBitmap&>(Bitmap) = std::move(out);
    return true;
}

// Passes clNone for a picture without transparency. The default transparent colour is resolved to
// the bottom-left pixel here, and the check for an empty picture ensures that this pixel exists.
std::unique_ptr<platform::TEnhMetaFile> BitmapToMetafile(const TBitmap& Bitmap) {
    TColor transparent = clNone;
    if (Bitmap.Transparent() && !Bitmap.Empty()) {
        transparent = Bitmap.TransparentColor();
        if (transparent == clDefault) transparent = Bitmap.GetPixel(0, Bitmap.Height() - 1);
    }
    return platform::BitmapToMetafile(Bitmap.ToDib(), transparent);
}

} // namespace mv
