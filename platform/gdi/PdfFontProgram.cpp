// Font programs for PDF documents: TrueType subsets and CFF tables with unused charstrings
// emptied. Every read is checked against the table it reads.
#include "platform/gdi/PdfFontProgram.h"

#include <algorithm>
#include <array>
#include <vector>

namespace mv::platform {

namespace {

// ---- Big-endian access within a table ----

uint32_t Get(std::string_view T, size_t At, size_t Bytes) { return SfntGet(T, At, Bytes); }
bool Fits(std::string_view T, size_t At, size_t Bytes) { return SfntFits(T, At, Bytes); }
void Put(std::string& T, size_t At, uint32_t V, size_t Bytes) {
    for (size_t i = 0; i < Bytes; ++i)
        T[At + i] = char(V >> (8 * (Bytes - 1 - i)));
}
void Append(std::string& T, uint32_t V, size_t Bytes) {
    T.resize(T.size() + Bytes);
    Put(T, T.size() - Bytes, V, Bytes);
}

// ---- TrueType ----

// Offsets within the tables the subset reads or rewrites.
constexpr size_t HeadSize = 54, HeadCheckSumAdjustment = 8, HeadIndexToLocFormat = 50;
constexpr size_t MaxpNumGlyphs = 4, HheaSize = 36, HheaNumberOfHMetrics = 34;
constexpr size_t GlyphHeaderSize = 10;
// Composite glyph component flags.
constexpr uint16_t ArgsAreWords = 0x0001, HaveScale = 0x0008, MoreComponents = 0x0020,
                   HaveXYScale = 0x0040, HaveTwoByTwo = 0x0080;
constexpr uint32_t SfntVersionTrueType = 0x00010000, CheckSumMagic = 0xB1B0AFBA;

// The glyph table as the location table divides it.
struct TGlyphs {
    std::string_view Glyf;
    std::vector<uint32_t> Offsets; // NumGlyphs + 1 offsets into Glyf, never decreasing

    std::string_view Glyph(uint32_t Id) const {
        return Glyf.substr(Offsets[Id], Offsets[Id + 1] - Offsets[Id]);
    }
};

std::string_view Table(const TSfntTables& Tables, uint32_t Tag) {
    const auto it = Tables.find(Tag);
    return it == Tables.end() ? std::string_view() : std::string_view(it->second);
}

// Reads loca against glyf: every offset within glyf and none before its predecessor.
std::optional<TGlyphs> ReadGlyphs(const TSfntTables& Tables) {
    const auto head = Table(Tables, SfntTag("head")), maxp = Table(Tables, SfntTag("maxp"));
    const auto loca = Table(Tables, SfntTag("loca"));
    if (head.size() < HeadSize || !Fits(maxp, MaxpNumGlyphs, 2)) return std::nullopt;
    const uint32_t count = Get(maxp, MaxpNumGlyphs, 2);
    const uint32_t format = Get(head, HeadIndexToLocFormat, 2);
    if (count == 0 || format > 1) return std::nullopt;
    const size_t entry = format == 0 ? 2 : 4;
    if (loca.size() / entry < size_t(count) + 1) return std::nullopt;
    TGlyphs g{Table(Tables, SfntTag("glyf")), {}};
    g.Offsets.resize(size_t(count) + 1);
    for (size_t i = 0; i <= count; ++i) {
        const uint32_t v = Get(loca, i * entry, entry);
        g.Offsets[i] = format == 0 ? v * 2 : v;
        if (g.Offsets[i] > g.Glyf.size() || (i > 0 && g.Offsets[i] < g.Offsets[i - 1]))
            return std::nullopt;
    }
    return g;
}

// The glyph ids a composite glyph refers to; a component past the glyph's end stops the list.
std::vector<uint32_t> Components(std::string_view Glyph) {
    std::vector<uint32_t> ids;
    if (Glyph.size() < GlyphHeaderSize || int16_t(Get(Glyph, 0, 2)) >= 0) return ids;
    size_t at = GlyphHeaderSize;
    for (;;) {
        if (!Fits(Glyph, at, 4)) break;
        const uint16_t flags = uint16_t(Get(Glyph, at, 2));
        ids.push_back(Get(Glyph, at + 2, 2));
        at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
        at += (flags & HaveTwoByTwo) ? 8 : (flags & HaveXYScale) ? 4 : (flags & HaveScale) ? 2 : 0;
        if (!(flags & MoreComponents)) break;
    }
    return ids;
}

// The used glyphs, glyph 0 and, recursively, every component of a composite among them.
std::vector<bool> KeptGlyphs(const TGlyphs& G, const std::set<uint32_t>& Used) {
    const uint32_t count = uint32_t(G.Offsets.size() - 1);
    std::vector<bool> kept(count, false);
    std::vector<uint32_t> pending{0};
    for (uint32_t id : Used)
        if (id < count) pending.push_back(id);
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        if (id >= count || kept[id]) continue; // a loop of components ends here
        kept[id] = true;
        for (uint32_t part : Components(G.Glyph(id)))
            pending.push_back(part);
    }
    return kept;
}

// The glyph table of the kept glyphs and its location table, in the short form when the
// offsets allow it.
struct TNewGlyphs {
    std::string Glyf, Loca;
    bool LongLoca = false;
};

TNewGlyphs WriteGlyphs(const TGlyphs& G, const std::vector<bool>& Kept) {
    TNewGlyphs out;
    std::vector<uint32_t> offsets{0};
    for (uint32_t id = 0; id < Kept.size(); ++id) {
        if (Kept[id]) {
            out.Glyf += G.Glyph(id);
            out.Glyf.resize((out.Glyf.size() + 1) & ~size_t(1)); // short offsets count words
        }
        offsets.push_back(uint32_t(out.Glyf.size()));
    }
    out.LongLoca = out.Glyf.size() / 2 > 0xFFFF;
    for (uint32_t o : offsets)
        Append(out.Loca, out.LongLoca ? o : o / 2, out.LongLoca ? 4 : 2);
    return out;
}

// Horizontal metrics with the unused glyphs' entries zeroed (the document's widths come from
// its own width array; zeros compress). A table that stops within the trailing side bearings
// is completed with zeros, as the font engine reads it.
std::optional<std::string> WriteMetrics(const TSfntTables& Tables, const std::vector<bool>& Kept) {
    const auto hhea = Table(Tables, SfntTag("hhea"));
    std::string hmtx(Table(Tables, SfntTag("hmtx")));
    if (hhea.size() < HheaSize) return std::nullopt;
    const size_t longCount = Get(hhea, HheaNumberOfHMetrics, 2);
    const size_t count = Kept.size();
    if (longCount == 0 || longCount > count || hmtx.size() < longCount * 4) return std::nullopt;
    hmtx.resize(longCount * 4 + (count - longCount) * 2, '\0');
    for (size_t id = 0; id < count; ++id) {
        if (Kept[id]) continue;
        if (id < longCount)
            Put(hmtx, id * 4, 0, 4);
        else
            Put(hmtx, longCount * 4 + (id - longCount) * 2, 0, 2);
    }
    return hmtx;
}

uint32_t CheckSum(std::string_view T) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= T.size(); i += 4)
        sum += Get(T, i, 4);
    uint32_t last = 0;
    for (size_t k = 0; k < 4; ++k)
        last = last << 8 | (i + k < T.size() ? uint8_t(T[i + k]) : 0);
    return sum + (i < T.size() ? last : 0);
}

// An sfnt file of Tables (sorted by tag, as the map is), each 4-byte aligned, with table and
// file checksums; head's checkSumAdjustment balances the whole file.
std::string WriteSfnt(TSfntTables Tables) {
    const uint16_t count = uint16_t(Tables.size());
    uint16_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power = uint16_t(power * 2);
        ++log2;
    }
    std::string file;
    Append(file, SfntVersionTrueType, 4);
    Append(file, count, 2);
    Append(file, power * 16u, 2);
    Append(file, log2, 2);
    Append(file, count * 16u - power * 16u, 2);
    auto& head = Tables.at(SfntTag("head"));
    Put(head, HeadCheckSumAdjustment, 0, 4);
    size_t at = 12 + 16 * size_t(count);
    for (const auto& [tag, data] : Tables) {
        Append(file, tag, 4);
        Append(file, CheckSum(data), 4);
        Append(file, uint32_t(at), 4);
        Append(file, uint32_t(data.size()), 4);
        at += (data.size() + 3) & ~size_t(3);
    }
    size_t headAt = 0;
    for (const auto& [tag, data] : Tables) {
        if (tag == SfntTag("head")) headAt = file.size();
        file += data;
        file.resize((file.size() + 3) & ~size_t(3));
    }
    Put(file, headAt + HeadCheckSumAdjustment, CheckSumMagic - CheckSum(file), 4);
    return file;
}

// ---- CFF ----

constexpr size_t CffHeaderSize = 4;
constexpr int CffOpCharset = 15, CffOpCharStrings = 17, CffOpRos = 0x0C1E;
constexpr uint8_t CffEndChar = 14;
// Operand bytes of a DICT: 28 and 29 are 2- and 4-byte integers, 30 a nibble-coded real,
// 32-254 one- or two-byte integers; 0-21 are operators (12 escapes a second byte).
constexpr uint8_t DictShortInt = 28, DictLongInt = 29, DictReal = 30, DictEscape = 12;

// One INDEX: where its offsets and its data lie.
struct TCffIndex {
    size_t Start = 0, End = 0; // the INDEX's bytes
    uint32_t Count = 0;
    uint8_t OffSize = 0;
    size_t Data = 0; // data offsets count from Data + 1

    // Object I's bytes; the offsets are checked when the INDEX is read.
    size_t ItemStart(std::string_view T, uint32_t I) const {
        return Data + Get(T, Start + 3 + size_t(I) * OffSize, OffSize);
    }
};

std::optional<TCffIndex> ReadIndex(std::string_view T, size_t At) {
    TCffIndex x;
    x.Start = At;
    if (!Fits(T, At, 2)) return std::nullopt;
    x.Count = Get(T, At, 2);
    if (x.Count == 0) {
        x.End = At + 2;
        return x;
    }
    if (!Fits(T, At, 3)) return std::nullopt;
    x.OffSize = uint8_t(T[At + 2]);
    if (x.OffSize < 1 || x.OffSize > 4 || !Fits(T, At + 3, (size_t(x.Count) + 1) * x.OffSize))
        return std::nullopt;
    x.Data = At + 3 + (size_t(x.Count) + 1) * x.OffSize - 1;
    size_t previous = 0;
    for (uint32_t i = 0; i <= x.Count; ++i) {
        const size_t offset = Get(T, At + 3 + size_t(i) * x.OffSize, x.OffSize);
        if (offset < 1 || offset < previous || offset - 1 > T.size() - x.Data - 1)
            return std::nullopt;
        previous = offset;
    }
    if (Get(T, At + 3, x.OffSize) != 1) return std::nullopt;
    x.End = x.ItemStart(T, x.Count);
    return x;
}

// The integer operands of a DICT by operator (escaped operators as 0x0C00 + second byte);
// reals are kept as 0, as none of the entries read here is a real.
std::optional<std::map<int, std::vector<int64_t>>> ReadDict(std::string_view D) {
    std::map<int, std::vector<int64_t>> entries;
    std::vector<int64_t> operands;
    for (size_t i = 0; i < D.size();) {
        const uint8_t b = uint8_t(D[i]);
        if (b <= 21) {
            int op = b;
            if (b == DictEscape) {
                if (i + 1 >= D.size()) return std::nullopt;
                op = 0x0C00 | uint8_t(D[i + 1]);
                ++i;
            }
            entries[op] = std::move(operands);
            operands.clear();
            ++i;
        } else if (b == DictShortInt || b == DictLongInt) {
            const size_t n = b == DictShortInt ? 2 : 4;
            if (!Fits(D, i + 1, n)) return std::nullopt;
            operands.push_back(n == 2 ? int16_t(Get(D, i + 1, 2)) : int32_t(Get(D, i + 1, 4)));
            i += 1 + n;
        } else if (b == DictReal) {
            ++i;
            while (i < D.size() && (uint8_t(D[i]) & 0x0F) != 0x0F && (uint8_t(D[i]) >> 4) != 0x0F)
                ++i;
            if (i >= D.size()) return std::nullopt;
            ++i;
            operands.push_back(0);
        } else if (b >= 32 && b <= 246) {
            operands.push_back(int64_t(b) - 139);
            ++i;
        } else if (b >= 247 && b <= 254) {
            if (i + 1 >= D.size()) return std::nullopt;
            const int64_t v = (int64_t(b) - (b <= 250 ? 247 : 251)) * 256 + uint8_t(D[i + 1]) + 108;
            operands.push_back(b <= 250 ? v : -v);
            i += 2;
        } else {
            return std::nullopt; // reserved byte
        }
    }
    return entries;
}

using TCffDict = std::map<int, std::vector<int64_t>>;

// A DICT entry of one offset within the table (the second of two for Private's size and
// offset); nothing when the entry is absent or the offset out of bounds.
std::optional<size_t> DictOffset(const TCffDict& Dict, int Op, std::string_view Cff,
                                 size_t Operands = 1) {
    const auto entry = Dict.find(Op);
    if (entry == Dict.end() || entry->second.size() != Operands) return std::nullopt;
    const int64_t at = entry->second.back();
    if (at < 0 || uint64_t(at) >= Cff.size()) return std::nullopt;
    return size_t(at);
}

// The offset of a structure a DICT may leave out: 0 without an entry (the header's place, never
// a structure's), nothing when the entry is damaged or points outside the table.
std::optional<size_t> OptionalOffset(const TCffDict& Dict, int Op, std::string_view Cff) {
    return Dict.count(Op) ? DictOffset(Dict, Op, Cff) : std::optional<size_t>(0);
}

// Where a charset (formats 0, 1 and 2) of Count glyphs ends.
std::optional<size_t> CharsetEnd(std::string_view Cff, size_t At, uint32_t Count) {
    const uint8_t format = uint8_t(Cff[At++]);
    if (format > 2) return std::nullopt;
    const size_t entry = format == 0 ? 2 : format == 1 ? 3 : 4;
    for (uint32_t glyph = 1; glyph < Count; At += entry) {
        if (!Fits(Cff, At, entry)) return std::nullopt;
        glyph += format == 0 ? 1 : Get(Cff, At + 2, entry - 2) + 1;
    }
    return At;
}

// The string id a charset (formats 0, 1 and 2) gives Glyph (glyph 0 is always .notdef).
std::optional<uint32_t> CharsetSid(std::string_view Cff, size_t At, uint32_t Glyph) {
    if (Glyph == 0) return 0;
    const uint8_t format = uint8_t(Cff[At++]);
    if (format == 0) {
        const size_t entry = At + 2 * (size_t(Glyph) - 1);
        return Fits(Cff, entry, 2) ? std::optional<uint32_t>(Get(Cff, entry, 2)) : std::nullopt;
    }
    if (format > 2) return std::nullopt;
    const size_t entry = format == 1 ? 3 : 4;
    for (uint32_t first = 1; first <= Glyph; At += entry) {
        if (!Fits(Cff, At, entry)) return std::nullopt;
        const uint32_t left = Get(Cff, At + 2, entry - 2);
        if (Glyph - first <= left) return Get(Cff, At, 2) + (Glyph - first);
        first += left + 1;
    }
    return std::nullopt;
}

// Where an encoding (formats 0 and 1, with supplements) or an FDSelect (formats 0 and 3)
// ends.
std::optional<size_t> EncodingEnd(std::string_view Cff, size_t At) {
    constexpr uint8_t HasSupplements = 0x80;
    if (!Fits(Cff, At, 2)) return std::nullopt;
    const uint8_t format = uint8_t(Cff[At]);
    if ((format & 0x7F) > 1) return std::nullopt;
    size_t end = At + 2 + size_t(uint8_t(Cff[At + 1])) * ((format & 0x7F) == 0 ? 1 : 2);
    if ((format & HasSupplements) && Fits(Cff, end, 1)) end += 1 + 3 * size_t(uint8_t(Cff[end]));
    return end;
}

std::optional<size_t> FdSelectEnd(std::string_view Cff, size_t At, uint32_t Count) {
    const uint8_t format = uint8_t(Cff[At]);
    if (format == 0) return At + 1 + Count;
    if (format != 3 || !Fits(Cff, At + 1, 2)) return std::nullopt;
    return At + 3 + 3 * size_t(Get(Cff, At + 1, 2)) + 2;
}

using TCffSpan = std::pair<size_t, size_t>; // [first, end) of the table

bool Overlap(const TCffSpan& A, const TCffSpan& B) {
    return A.first < B.second && B.first < A.second;
}

// The first font's top dictionary, its charstrings and its own charset's bytes.
struct TCffFont {
    TCffDict TopDict;
    TCffIndex CharStrings;
    std::optional<TCffSpan> Charset;
};

// A Private DICT's bytes and its local subroutines, both added to Regions.
bool AddPrivate(std::string_view Cff, const TCffDict& Dict, std::vector<TCffSpan>& Regions) {
    constexpr int CffOpPrivate = 18, CffOpSubrs = 19;
    if (!Dict.count(CffOpPrivate)) return true;
    const auto at = DictOffset(Dict, CffOpPrivate, Cff, 2);
    if (!at) return false;
    const int64_t size = Dict.at(CffOpPrivate)[0];
    if (size < 0 || !Fits(Cff, *at, size_t(size))) return false;
    Regions.emplace_back(*at, *at + size_t(size));
    const auto priv = ReadDict(Cff.substr(*at, size_t(size)));
    if (!priv) return false;
    const auto subrs = priv->find(CffOpSubrs);
    if (subrs == priv->end()) return true;
    if (subrs->second.size() != 1 || subrs->second[0] < 0) return false;
    const auto index = ReadIndex(Cff, *at + size_t(subrs->second[0]));
    if (!index) return false;
    Regions.emplace_back(index->Start, index->End);
    return true;
}

// The structures besides the charstrings: the header and the INDEXes before them, the
// charset, encoding, private data and, in a CID-keyed font, the font dictionaries and their
// selector. Nothing when one of them is out of bounds, or its entry points outside the table.
std::optional<std::vector<TCffSpan>> OtherRegions(std::string_view Cff, const TCffDict& Top,
                                                  size_t HeadEnd, uint32_t Count,
                                                  const std::optional<TCffSpan>& Charset) {
    constexpr int CffOpEncoding = 16, CffOpFdArray = 0x0C24, CffOpFdSelect = 0x0C25;
    std::vector<TCffSpan> regions{{0, HeadEnd}};
    if (Charset) regions.push_back(*Charset);
    const auto encoding = OptionalOffset(Top, CffOpEncoding, Cff);
    const auto fdSelect = OptionalOffset(Top, CffOpFdSelect, Cff);
    const auto fdArray = OptionalOffset(Top, CffOpFdArray, Cff);
    if (!encoding || !fdSelect || !fdArray) return std::nullopt;
    if (*encoding > 1) { // 0 and 1 name the predefined encodings
        const auto end = EncodingEnd(Cff, *encoding);
        if (!end) return std::nullopt;
        regions.emplace_back(*encoding, *end);
    }
    if (!AddPrivate(Cff, Top, regions)) return std::nullopt;
    if (*fdSelect > 0) {
        const auto end = FdSelectEnd(Cff, *fdSelect, Count);
        if (!end) return std::nullopt;
        regions.emplace_back(*fdSelect, *end);
    }
    if (*fdArray > 0) {
        const auto fonts = ReadIndex(Cff, *fdArray);
        if (!fonts) return std::nullopt;
        regions.emplace_back(fonts->Start, fonts->End);
        for (uint32_t i = 0; i < fonts->Count; ++i) {
            const size_t start = fonts->ItemStart(Cff, i);
            const auto dict = ReadDict(Cff.substr(start, fonts->ItemStart(Cff, i + 1) - start));
            if (!dict || !AddPrivate(Cff, *dict, regions)) return std::nullopt;
        }
    }
    return regions;
}

// The header and the INDEXes in front of the first font's data: its top dictionary, the
// strings, and where the global subroutines end.
struct TCffTop {
    TCffDict Dict;
    TCffIndex Strings;
    size_t GlobalSubrsEnd = 0;
};

std::optional<TCffTop> ReadCffTop(std::string_view Cff) {
    if (Cff.size() < CffHeaderSize || Cff[0] != 1) return std::nullopt;
    const auto names = ReadIndex(Cff, uint8_t(Cff[2]));
    if (!names || names->Count < 1) return std::nullopt;
    const auto dicts = ReadIndex(Cff, names->End);
    if (!dicts || dicts->Count < 1) return std::nullopt;
    const auto strings = ReadIndex(Cff, dicts->End);
    const auto globalSubrs = strings ? ReadIndex(Cff, strings->End) : std::nullopt;
    if (!globalSubrs) return std::nullopt;
    const size_t dictStart = dicts->ItemStart(Cff, 0);
    auto top = ReadDict(Cff.substr(dictStart, dicts->ItemStart(Cff, 1) - dictStart));
    if (!top) return std::nullopt;
    return TCffTop{std::move(*top), *strings, globalSubrs->End};
}

// Reads the first font and its charstrings, which must lie apart from every other structure
// (the charstrings are rewritten in place).
std::optional<TCffFont> ReadCffFont(std::string_view Cff) {
    auto top = ReadCffTop(Cff);
    const auto at = top ? DictOffset(top->Dict, CffOpCharStrings, Cff) : std::nullopt;
    const auto index = at ? ReadIndex(Cff, *at) : std::nullopt;
    if (!index || index->Count == 0) return std::nullopt;
    const auto start = OptionalOffset(top->Dict, CffOpCharset, Cff);
    if (!start) return std::nullopt;
    std::optional<TCffSpan> charset;
    if (*start > 2) { // 0 to 2 name the predefined charsets
        const auto end = CharsetEnd(Cff, *start, index->Count);
        if (!end) return std::nullopt;
        charset = TCffSpan{*start, *end};
    }
    const auto others = OtherRegions(Cff, top->Dict, top->GlobalSubrsEnd, index->Count, charset);
    if (!others) return std::nullopt;
    // The charstrings and the charset are written over in place: nothing else may share
    // their bytes.
    const TCffSpan charStrings{index->Start, index->End};
    for (const auto& region : *others)
        if (Overlap(region, charStrings) ||
            (charset && region != *charset && Overlap(region, *charset)))
            return std::nullopt;
    return TCffFont{std::move(top->Dict), *index, charset};
}

// Empties the charstrings of the glyphs outside Glyphs (and glyph 0) in place: the kept ones
// whole, the others one end-of-glyph byte (an empty one stays empty, so the data never grows);
// the rest of the old data becomes zeros.
void EmptyUnusedCharStrings(std::string& Cff, const TCffIndex& X,
                            const std::set<uint32_t>& Glyphs) {
    std::string data;
    std::vector<size_t> offsets{1};
    for (uint32_t id = 0; id < X.Count; ++id) {
        const size_t start = X.ItemStart(Cff, id), end = X.ItemStart(Cff, id + 1);
        if (id == 0 || Glyphs.count(id) || start == end)
            data.append(Cff, start, end - start);
        else
            data.push_back(char(CffEndChar));
        offsets.push_back(data.size() + 1);
    }
    for (size_t i = 0; i < offsets.size(); ++i)
        Put(Cff, X.Start + 3 + i * X.OffSize, uint32_t(offsets[i]), X.OffSize);
    std::fill(Cff.begin() + std::ptrdiff_t(X.Data + 1), Cff.begin() + std::ptrdiff_t(X.End), '\0');
    std::copy(data.begin(), data.end(), Cff.begin() + std::ptrdiff_t(X.Data + 1));
}

// Gives a CID-keyed font's glyph i the CID i, since the codes shown are glyph ids and a reader
// takes them for CIDs: the charset is written over in the first form that fits its old bytes
// (a list of CIDs, or one range), the rest zeros. False when the font has no charset of its own.
bool NumberGlyphsAsCids(std::string& Cff, const TCffFont& Font) {
    constexpr size_t Format0 = 0, Format1 = 1, Format2 = 2, MaxFormat1Left = 0xFF;
    if (!Font.Charset) return false; // a predefined charset names glyphs; it numbers no CIDs
    const auto [at, end] = *Font.Charset;
    const uint32_t count = Font.CharStrings.Count;
    const size_t room = end - at;
    std::string charset;
    if (1 + 2 * size_t(count - 1) <= room) {
        Append(charset, Format0, 1);
        for (uint32_t glyph = 1; glyph < count; ++glyph)
            Append(charset, glyph, 2);
    } else if (room >= 5) {
        Append(charset, Format2, 1);
        Append(charset, 1, 2);
        Append(charset, count - 2, 2);
    } else if (count - 2 <= MaxFormat1Left) {
        Append(charset, Format1, 1);
        Append(charset, 1, 2);
        Append(charset, count - 2, 1);
    }
    if (charset.empty() || charset.size() > room) return false;
    std::fill(Cff.begin() + std::ptrdiff_t(at), Cff.begin() + std::ptrdiff_t(end), '\0');
    std::copy(charset.begin(), charset.end(), Cff.begin() + std::ptrdiff_t(at));
    return true;
}

bool IsRewritten(uint32_t Tag) {
    return Tag == SfntTag("glyf") || Tag == SfntTag("loca") || Tag == SfntTag("hmtx");
}

} // namespace

std::optional<std::string> TrueTypeSubset(const TSfntTables& Tables,
                                          const std::set<uint32_t>& Glyphs) {
    const auto glyphs = ReadGlyphs(Tables);
    if (!glyphs) return std::nullopt;
    const auto kept = KeptGlyphs(*glyphs, Glyphs);
    auto hmtx = WriteMetrics(Tables, kept);
    if (!hmtx) return std::nullopt;
    auto written = WriteGlyphs(*glyphs, kept);
    TSfntTables out;
    for (uint32_t tag : TrueTypeSubsetTables)
        if (Tables.count(tag) && !IsRewritten(tag)) out[tag] = Tables.at(tag);
    out[SfntTag("glyf")] = std::move(written.Glyf);
    out[SfntTag("loca")] = std::move(written.Loca);
    out[SfntTag("hmtx")] = std::move(*hmtx);
    Put(out[SfntTag("head")], HeadIndexToLocFormat, written.LongLoca ? 1 : 0, 2);
    return WriteSfnt(std::move(out));
}

std::optional<TCffInfo> ReadCffInfo(std::string_view Cff) {
    const auto font = ReadCffFont(Cff);
    if (!font) return std::nullopt;
    return TCffInfo{font->CharStrings.Count};
}

std::optional<TCffGlyphName> CffGlyphName(std::string_view Cff, uint32_t Glyph) {
    // Charsets 0-2 are predefined: the standard one numbers the first glyphs as the standard
    // strings; the two expert sets are not read here.
    constexpr int64_t IsoAdobeCharset = 0, LastPredefinedCharset = 2;
    constexpr uint32_t IsoAdobeLastGlyph = 228;
    const auto top = ReadCffTop(Cff);
    if (!top) return std::nullopt;
    if (top->Dict.count(CffOpRos)) return TCffGlyphName{true, 0, {}};
    const auto at = DictOffset(top->Dict, CffOpCharStrings, Cff);
    const auto index = at ? ReadIndex(Cff, *at) : std::nullopt;
    if (!index || Glyph >= index->Count) return std::nullopt;
    const auto charset = top->Dict.find(CffOpCharset);
    std::optional<uint32_t> sid;
    if (charset == top->Dict.end() || (charset->second.size() == 1 &&
                                       charset->second[0] == IsoAdobeCharset)) {
        if (Glyph <= IsoAdobeLastGlyph) sid = Glyph;
    } else if (const auto start = DictOffset(top->Dict, CffOpCharset, Cff);
               start && *start > LastPredefinedCharset) {
        sid = CharsetSid(Cff, *start, Glyph);
    }
    if (!sid) return std::nullopt;
    if (*sid < CffStandardStrings) return TCffGlyphName{false, *sid, {}};
    const uint32_t own = *sid - CffStandardStrings;
    if (own >= top->Strings.Count) return std::nullopt;
    const size_t from = top->Strings.ItemStart(Cff, own);
    return TCffGlyphName{false, *sid,
                         Cff.substr(from, top->Strings.ItemStart(Cff, own + 1) - from)};
}

std::optional<std::string> CffSubset(std::string Cff, const std::set<uint32_t>& Glyphs) {
    const auto font = ReadCffFont(Cff);
    if (!font) return std::nullopt;
    if (font->TopDict.count(CffOpRos) && !NumberGlyphsAsCids(Cff, *font)) return std::nullopt;
    EmptyUnusedCharStrings(Cff, font->CharStrings, Glyphs);
    return Cff;
}

} // namespace mv::platform
