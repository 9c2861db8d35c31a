/*
 * Caches kerning pairs and reads facts about fonts. A kerning lookup starts in SelectPairs, which
 * tries the current set, then the cache, and otherwise packs the font's pairs into 8-byte records
 * and calls BuildIndex, so that GetKernAmount can go straight to the run of one first code.
 * CurrentKerningPairs is shared state that points into the manager's Pairs without owning
 * anything. Apart from this, the character lists come from a raw character map parsed with
 * bounds-checked big-endian readers, which also serve to read the family name and style of a font
 * file.
 */
#include "foundation/Kerning.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <fstream>

#include "foundation/ConstTables.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

// Borrowed from a manager's Pairs, so whoever frees those sets must also reset this pointer, as
// Clear and the destructor do.
TKerningPairs* CurrentKerningPairs = nullptr;
TKerningManager* KerningManager = nullptr;

namespace {

// This is the cache key: formats that agree in these fields share one set of pairs.
bool SameKerningFormat(const TCharFormat& a, const TCharFormat& b) {
    return a.Font == b.Font && a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Strike == b.Strike && a.DoubleStrike == b.DoubleStrike && a.Underline == b.Underline &&
           a.Scale == b.Scale;
}

struct TPairRecord {
    uint16_t First;
    uint16_t Second;
    int32_t Amount;
};
// PairCount divides the buffer size by 8 and the copies use 8-byte steps, so padding or a new
// field here would shift every record.
static_assert(sizeof(TPairRecord) == 8);

// Copies the record out, so Data needs no particular alignment. The index is not checked and must
// lie in 0..PairCount()-1.
TPairRecord PairAt(const TKerningPairs& p, int32_t i) {
    TPairRecord r;
    std::memcpy(&r, p.Data + size_t(i) * 8, 8);
    return r;
}

// Big-endian readers over a byte buffer; out of range reads give 0.
uint32_t U16(const std::vector<uint8_t>& b, size_t o) {
    return o + 2 <= b.size() ? (uint32_t(b[o]) << 8) | b[o + 1] : 0;
}
uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
    return o + 4 <= b.size() ? (U16(b, o) << 16) | U16(b, o + 2) : 0;
}

}  // namespace

// ---- Kerning pairs ---------------------------------------------------------------------------

void TKerningPairs::BuildIndex() {
    // A code without pairs keeps First 0 and Count 0, which makes the loop in GetKernAmount start
    // at -1 and end at once.
    PairIndex.fill(TIndexEntry{});
    const int32_t n = PairCount();
    for (int32_t i = 0; i < n; ++i) {
        const TPairRecord r = PairAt(*this, i);
        if (r.First > 255) continue;
        TIndexEntry& e = PairIndex[r.First];
        // Works only while equal first codes stand together: firsts 65, 65, 86 give entry 65 {0,
        // 2} and entry 86 {2, 1}.
        if (e.Count == 0) e.First = i;
        ++e.Count;
    }
}

int32_t TKerningPairs::GetKernAmount(uint8_t First, uint8_t Second) const {
    const TIndexEntry& e = PairIndex[First];
    // Walks the run from its end, where the second codes are highest, and gives up at the first
    // smaller one. With seconds 97, 101, 111, a search for 105 passes 111, meets 101 and returns
    // 0.
    for (int32_t i = e.First + e.Count - 1; i >= e.First; --i) {
        const TPairRecord r = PairAt(*this, i);
        if (r.Second < Second) return 0;
        if (r.Second == Second) return r.Amount;
    }
    return 0;
}

TKerningPairs* TKerningManager::SelectPairs(const TCharFormat& Format, int32_t Size,
                                            platform::TDeviceContext* DC) {
    TCharFormat want = Format;
    // The Size argument replaces the size inside Format, both for the search and in the stored
    // key.
    want.Size = Size;
    if (CurrentKerningPairs && SameKerningFormat(CurrentKerningPairs->Format, want))
        return CurrentKerningPairs;
    for (size_t i = Pairs.size(); i-- > 0;) {
        CurrentKerningPairs = Pairs[i].get();
        if (SameKerningFormat(Pairs[i]->Format, want)) return CurrentKerningPairs;
    }
    auto pairs = std::make_unique<TKerningPairs>();
    pairs->Format = want;
    // Without a device context or font the set stays empty but is cached all the same, so callers
    // get a valid pointer.
    if (DC && DC->Font()) {
        const auto list = DC->Font()->GetKerningPairs();
        pairs->SetSize(int32_t(list.size() * 8));
        for (size_t i = 0; i < list.size(); ++i) {
            const TPairRecord r{list[i].First, list[i].Second, list[i].Amount};
            std::memcpy(pairs->Data + i * 8, &r, 8);
        }
    }
    pairs->BuildIndex();
    // The vector holds pointers, so growing it does not move the sets and earlier results of
    // SelectPairs stay valid.
    Pairs.push_back(std::move(pairs));
    CurrentKerningPairs = Pairs.back().get();
    return CurrentKerningPairs;
}

TKerningManager::~TKerningManager() {
    // Pairs that belong to another manager stay current.
    for (const auto& P : Pairs)
        if (P.get() == CurrentKerningPairs) CurrentKerningPairs = nullptr;
}

// Frees the sets, so pointers obtained from SelectPairs before this call must not be used again.
void TKerningManager::Clear() {
    Pairs.clear();
    CurrentKerningPairs = nullptr;
}

// ---- Characters of a font --------------------------------------------------------------------

void GetCharactersFromCmap(const std::vector<uint8_t>& Cmap, std::vector<WideChar>& List,
                           bool& HasMap) {
    List.clear();
    HasMap = false;
    std::vector<std::pair<uint32_t, uint32_t>> segments;  // (start, end)
    const uint32_t records = U16(Cmap, 2);
    for (uint32_t i = 0; i < records; ++i) {
        const size_t rec = 4 + size_t(i) * 8;
        if (rec + 8 > Cmap.size()) break;
        const uint32_t platform = U16(Cmap, rec), encoding = U16(Cmap, rec + 2);
        if (platform != 3 || (encoding != 0 && encoding != 1)) continue;
        const size_t sub = U32(Cmap, rec + 4);
        if (U16(Cmap, sub) == 4 && sub + 14 <= Cmap.size()) {
            const uint32_t segX2 = U16(Cmap, sub + 6);
            // segX2 is twice the segment count, and two padding bytes separate the end codes from
            // the start codes. Three segments give segX2 6, so the start codes begin 8 bytes after
            // the end codes.
            const size_t ends = sub + 14, starts = ends + segX2 + 2;
            if (starts + segX2 <= Cmap.size()) {
                HasMap = true;
                for (uint32_t s = 0; s + 1 < segX2; s += 2)
                    segments.emplace_back(U16(Cmap, starts + s), U16(Cmap, ends + s));
            }
        }
        break;  // only the first Windows Unicode or symbol record is used
    }
    // The second pair is a dummy terminator, needed because the loop below leaves out the last
    // segment.
    if (!HasMap) segments = {{0, 255}, {0xFFFF, 0xFFFF}};
    // Every segment but the last (the 0xFFFF terminator). Codes are marked in a set and
    // listed in ascending order once: segments of a damaged table may overlap, and listing
    // each segment's codes would repeat them without bound.
    std::bitset<0x10000> covered;
    for (size_t s = 0; s + 1 < segments.size(); ++s) {
        const auto [start, end] = segments[s];
        // Skips segments of control codes alone and those reaching 0xFFFF. A segment whose end
        // lies before its start marks nothing.
        if ((start <= 31 && end <= 31) || end == 0xFFFF) continue;
        for (uint32_t c = std::max<uint32_t>(32, start); c <= end; ++c)
            covered.set(c);
    }
    for (uint32_t c = 32; c < 0xFFFF; ++c) {
        if (!covered.test(c) || (c >= 128 && c <= 160) || c == 173) continue;
        List.push_back(WideChar(c));
    }
}

void GetFontCharacters(platform::TDeviceContext* DC, std::vector<WideChar>& List, bool& HasMap) {
    std::vector<uint8_t> cmap;
    // With no font the table stays empty, its reads give 0, and the fallback list results.
    if (DC && DC->Font()) cmap = DC->Font()->GetFontData("cmap");
    GetCharactersFromCmap(cmap, List, HasMap);
}

int32_t FindUnicodeBlock(WideChar Ch) {
    // Binary search over the half-open range lo..hi, which needs the blocks in ascending order
    // without overlaps. A character in a gap between blocks narrows the range to nothing.
    size_t lo = 0, hi = UnicodeBlocks.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (Ch < UnicodeBlocks[mid].First) hi = mid;
        else if (Ch > UnicodeBlocks[mid].Last) lo = mid + 1;
        else return int32_t(mid);
    }
    return static_cast<int32_t>(0x80000000u);
}

// ---- Installed font files --------------------------------------------------------------------

bool ReadFontFileName(const std::string& Path, std::string& Family, uint32_t& Style) {
    Family.clear();
    Style = 0;
    std::ifstream in(Path, std::ios::binary);
    if (!in) return false;
    auto read = [&](size_t offset, size_t count) {
        std::vector<uint8_t> buf(count);
        // A short read leaves the stream in a failed state, and without the reset the next seek
        // would fail too.
        in.clear();
        in.seekg(std::streamoff(offset));
        in.read(reinterpret_cast<char*>(buf.data()), std::streamsize(count));
        buf.resize(size_t(std::max<std::streamsize>(0, in.gcount())));
        return buf;
    };
    const std::vector<uint8_t> head = read(0, 12);
    if (head.size() < 12) return false;
    const uint32_t version = U32(head, 0);
    if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */) return false;
    const uint32_t numTables = U16(head, 4);
    const std::vector<uint8_t> dir = read(12, size_t(numTables) * 16);
    uint32_t nameOff = 0, nameLen = 0, headOff = 0, headLen = 0;
    for (uint32_t i = 0; i < numTables && (i + 1) * 16 <= dir.size(); ++i) {
        const size_t r = size_t(i) * 16;
        const uint32_t tag = U32(dir, r);
        if (tag == 0x6E616D65u) nameOff = U32(dir, r + 8), nameLen = U32(dir, r + 12);       // name
        else if (tag == 0x68656164u) headOff = U32(dir, r + 8), headLen = U32(dir, r + 12);  // head
    }
    if (!nameOff || nameLen < 6) return false;
    // The cap keeps a damaged length field from asking for a huge buffer.
    const std::vector<uint8_t> name = read(nameOff, std::min<uint32_t>(nameLen, 1u << 20));
    const uint32_t count = U16(name, 2), strings = U16(name, 4);
    for (uint32_t i = 0; i < count && Family.empty(); ++i) {
        const size_t rec = 6 + size_t(i) * 12;
        if (rec + 12 > name.size()) break;
        if (U16(name, rec + 6) != 1) continue;  // name id 1: family
        const size_t len = U16(name, rec + 8), off = size_t(strings) + U16(name, rec + 10);
        if (off + len > name.size()) continue;
        const auto* p = reinterpret_cast<const char*>(name.data() + off);
        // Stops at the first zero byte. A UTF-16 name in Latin letters starts with one, so Family
        // stays empty and the loop goes on to the next record.
        Family.assign(p, strnlen(p, len));
    }
    if (Family.empty()) return false;
    if (headOff && headLen >= 46) {
        const std::vector<uint8_t> h = read(headOff, 46);
        // The two lowest bits of this field are bold and italic, matching FontStyleBold and
        // FontStyleItalic.
        if (h.size() == 46) Style = U16(h, 44) & (FontStyleBold | FontStyleItalic);
    }
    return true;
}

void ListFontFiles(std::vector<TFontFileName>& Names, std::vector<TFontFile>& Files) {
    Names.clear();
    Files.clear();
    // The font configuration's own list: it reads every naming record (the UTF-16 ones too,
    // which are all that many fonts carry) and knows the files of every font folder.
    for (const platform::TInstalledFontFile& f : platform::ListInstalledFontFiles()) {
        if (f.Family.empty()) continue;
        Files.push_back({f.File, uint32_t(f.Style) & (FontStyleBold | FontStyleItalic)});
        // The index refers to the file pushed just before, so the two pushes must keep this order.
        // Only Names is sorted afterwards, which leaves the indexes valid.
        Names.push_back({f.Family, int32_t(Files.size() - 1)});
    }
    std::stable_sort(Names.begin(), Names.end(),
                     [](const TFontFileName& a, const TFontFileName& b) { return a.Family < b.Family; });
}

}  // namespace mv
