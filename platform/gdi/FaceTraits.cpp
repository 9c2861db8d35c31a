// A face's traits for the font list, from its sfnt tables: the Unicode character map says
// whether 'a' and 'z' have glyphs, the glyph names say whether those are letters, the post
// table gives the fixed pitch and the OS/2 table the family class. The choices follow the
// font engine's, so that a face read here is listed as the engine would list it; whatever
// this reader does not follow is left to the engine.
#include "platform/gdi/FaceTraits.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gdi/GdiFont.h"
#include "platform/gdi/PdfFontProgram.h"

namespace mv::platform {

namespace {

constexpr uint32_t CollectionTag = SfntTag("ttcf");
constexpr uint32_t SfntVersions[] = {0x00010000, SfntTag("OTTO"), SfntTag("true")};
constexpr size_t TableRecordSize = 16, SfntHeaderSize = 12;

// ---- Character map ----

// The platforms and encodings of the Unicode maps, as the engine counts them: every Unicode
// and ISO encoding, and the Windows UCS-2 and UCS-4 ones. A full-repertoire map is preferred.
constexpr uint16_t PlatformUnicode = 0, PlatformIso = 2, PlatformWindows = 3;
constexpr uint16_t WindowsUcs2 = 1, WindowsUcs4 = 10, UnicodeFullRepertoire = 4;

bool IsUnicodeMap(uint16_t Platform, uint16_t Encoding) {
    return Platform == PlatformUnicode || Platform == PlatformIso ||
           (Platform == PlatformWindows && (Encoding == WindowsUcs2 || Encoding == WindowsUcs4));
}
bool IsFullRepertoireMap(uint16_t Platform, uint16_t Encoding) {
    return (Platform == PlatformWindows && Encoding == WindowsUcs4) ||
           (Platform == PlatformUnicode && Encoding == UnicodeFullRepertoire);
}

// The Unicode subtable the engine selects: the last full-repertoire one, else the last one.
std::optional<std::string_view> UnicodeSubtable(std::string_view Cmap) {
    if (!SfntFits(Cmap, 0, 4)) return std::nullopt;
    const uint32_t count = SfntGet(Cmap, 2, 2);
    if (!SfntFits(Cmap, 4, size_t(count) * 8)) return std::nullopt;
    std::optional<uint32_t> chosen;
    for (bool full : {true, false}) {
        for (uint32_t i = count; i-- > 0 && !chosen;) {
            const size_t rec = 4 + size_t(i) * 8;
            const auto platform = uint16_t(SfntGet(Cmap, rec, 2));
            const auto encoding = uint16_t(SfntGet(Cmap, rec + 2, 2));
            if (IsUnicodeMap(platform, encoding) &&
                (!full || IsFullRepertoireMap(platform, encoding)))
                chosen = SfntGet(Cmap, rec + 4, 4);
        }
    }
    if (!chosen || !SfntFits(Cmap, *chosen, 2)) return std::nullopt;
    return Cmap.substr(*chosen);
}

// The glyph a subtable gives a character (0: none); nothing for a form not read here or a
// subtable that ends early.
std::optional<uint32_t> MapChar(std::string_view Sub, char32_t Ch) {
    switch (SfntGet(Sub, 0, 2)) {
    case 4: {
        if (!SfntFits(Sub, 0, 14)) return std::nullopt;
        const size_t segs2 = SfntGet(Sub, 6, 2);
        const size_t ends = 14, starts = ends + segs2 + 2, deltas = starts + segs2,
                     ranges = deltas + segs2;
        if (segs2 % 2 || !SfntFits(Sub, ranges, segs2)) return std::nullopt;
        for (size_t s = 0; s < segs2; s += 2) {
            if (SfntGet(Sub, ends + s, 2) < Ch) continue;
            const uint32_t start = SfntGet(Sub, starts + s, 2);
            if (Ch < start) return 0;
            const uint32_t delta = SfntGet(Sub, deltas + s, 2);
            const uint32_t range = SfntGet(Sub, ranges + s, 2);
            if (range == 0) return (Ch + delta) & 0xFFFF;
            if (range == 0xFFFF) return std::nullopt; // a damaged segment the engine mends
            const size_t at = ranges + s + range + 2 * (Ch - start);
            if (!SfntFits(Sub, at, 2)) return std::nullopt;
            const uint32_t glyph = SfntGet(Sub, at, 2);
            return glyph ? (glyph + delta) & 0xFFFF : 0;
        }
        return 0;
    }
    case 6: {
        if (!SfntFits(Sub, 0, 10)) return std::nullopt;
        const uint32_t first = SfntGet(Sub, 6, 2), count = SfntGet(Sub, 8, 2);
        if (!SfntFits(Sub, 10, size_t(count) * 2)) return std::nullopt;
        if (Ch < first || Ch - first >= count) return 0;
        return SfntGet(Sub, 10 + 2 * size_t(Ch - first), 2);
    }
    case 12: {
        if (!SfntFits(Sub, 0, 16)) return std::nullopt;
        const uint32_t groups = SfntGet(Sub, 12, 4);
        if (!SfntFits(Sub, 16, size_t(groups) * 12)) return std::nullopt;
        for (uint32_t g = 0; g < groups; ++g) {
            const size_t at = 16 + size_t(g) * 12;
            const uint32_t first = SfntGet(Sub, at, 4), last = SfntGet(Sub, at + 4, 4);
            if (Ch >= first && Ch <= last) return SfntGet(Sub, at + 8, 4) + (Ch - first);
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// ---- Glyph names ----

// Whether a glyph name is that of the letter a (or a variant of it, "a.sc", "a_b").
bool NamesLetterA(std::string_view Name) {
    return Name == "a" || Name.starts_with("a.") || Name.starts_with("a_");
}

// The standard names that are the letter a: the Macintosh glyph order's and the CFF standard
// strings' entry for it (no other standard name is a variant of it).
constexpr uint32_t MacStandardNames = 258, MacNameOfA = 68, CffStandardNameOfA = 66;

// Whether the face names Glyph as a letter a: true or false when it names it, nothing for a
// name this reader does not read. A face without names answers true (nothing to object).
std::optional<bool> GlyphNamedA(const TSfntTableViews& Tables, uint32_t Glyph,
                                uint32_t GlyphCount) {
    if (const auto cff = Tables.find(SfntTag("CFF ")); cff != Tables.end()) {
        const auto name = CffGlyphName(cff->second, Glyph);
        if (!name) return std::nullopt;
        if (name->CidKeyed) return true;
        return name->Sid < CffStandardStrings ? name->Sid == CffStandardNameOfA
                                              : NamesLetterA(name->Own);
    }
    const std::string_view post = Tables.at(SfntTag("post"));
    switch (SfntGet(post, 0, 4)) {
    case 0x00010000:
        return Glyph < MacStandardNames ? std::optional<bool>(Glyph == MacNameOfA) : std::nullopt;
    case 0x00030000:
        return true;
    case 0x00020000: {
        constexpr size_t Count = 32, Indexes = 34;
        if (!SfntFits(post, Count, 2) || SfntGet(post, Count, 2) != GlyphCount ||
            !SfntFits(post, Indexes, size_t(GlyphCount) * 2))
            return std::nullopt;
        const uint32_t index = SfntGet(post, Indexes + 2 * size_t(Glyph), 2);
        if (index < MacStandardNames) return index == MacNameOfA;
        size_t at = Indexes + size_t(GlyphCount) * 2;
        for (uint32_t skip = index - MacStandardNames; skip > 0; --skip) {
            if (!SfntFits(post, at, 1)) return std::nullopt;
            at += 1 + uint8_t(post[at]);
        }
        if (!SfntFits(post, at, 1) || !SfntFits(post, at + 1, uint8_t(post[at])))
            return std::nullopt;
        return NamesLetterA(post.substr(at + 1, uint8_t(post[at])));
    }
    default:
        return std::nullopt;
    }
}

// ---- The file ----

// A font file mapped for reading (the engine reads its files the same way).
class TMappedFile {
public:
    explicit TMappedFile(const std::string& Path) {
        const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                FData = p;
                FSize = size_t(st.st_size);
            }
        }
        close(fd);
    }
    ~TMappedFile() {
        if (FData) munmap(FData, FSize);
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    std::string_view Bytes() const { return {static_cast<const char*>(FData), FSize}; }

private:
    void* FData = nullptr;
    size_t FSize = 0;
};

} // namespace

uint8_t FamilyFromTraits(bool Symbol, bool FixedPitch, bool HasOs2, int16_t FamilyClass,
                         uint8_t PanoseFamily, uint8_t PanoseSerif) {
    // OS/2 family classes: 1-7 serifs, 10 scripts, 12 symbolic; panose family 2 is text and
    // display, whose serif styles 2-10 are serifs.
    constexpr int ScriptClass = 10, SymbolicClass = 12;
    constexpr uint8_t PanoseTextFamily = 2;
    if (Symbol) return FF_DECORATIVE;
    if (FixedPitch) return FF_MODERN;
    if (!HasOs2) return FF_SWISS;
    const int cls = FamilyClass >> 8;
    if (cls >= 1 && cls <= 7) return FF_ROMAN;
    if (cls == ScriptClass) return FF_SCRIPT;
    if (cls == SymbolicClass) return FF_DECORATIVE;
    if (PanoseFamily == PanoseTextFamily && PanoseSerif >= 2 && PanoseSerif <= 10) return FF_ROMAN;
    return FF_SWISS;
}

std::optional<TSfntTableViews> SfntTableViews(std::string_view File, int Index) {
    if (Index < 0 || !SfntFits(File, 0, SfntHeaderSize)) return std::nullopt;
    size_t header = 0;
    if (SfntGet(File, 0, 4) == CollectionTag) {
        const uint32_t faces = SfntGet(File, 8, 4);
        if (uint32_t(Index) >= faces || !SfntFits(File, 12 + size_t(Index) * 4, 4))
            return std::nullopt;
        header = SfntGet(File, 12 + size_t(Index) * 4, 4);
    } else if (Index != 0) {
        return std::nullopt;
    }
    if (!SfntFits(File, header, SfntHeaderSize)) return std::nullopt;
    const uint32_t version = SfntGet(File, header, 4);
    if (std::find(std::begin(SfntVersions), std::end(SfntVersions), version) ==
        std::end(SfntVersions))
        return std::nullopt;
    const size_t tables = SfntGet(File, header + 4, 2);
    if (!SfntFits(File, header + SfntHeaderSize, tables * TableRecordSize)) return std::nullopt;
    TSfntTableViews views;
    for (size_t t = 0; t < tables; ++t) {
        const size_t rec = header + SfntHeaderSize + t * TableRecordSize;
        const uint32_t offset = SfntGet(File, rec + 8, 4), length = SfntGet(File, rec + 12, 4);
        if (!SfntFits(File, offset, length)) return std::nullopt;
        views.emplace(SfntGet(File, rec, 4), File.substr(offset, length));
    }
    return views;
}

std::optional<TFaceTraits> FaceTraitsFromTables(const TSfntTableViews& Tables) {
    // OS/2 versions 0, 1 and 2 and later end at these sizes; a shorter table counts as none.
    constexpr size_t Os2Size[] = {78, 86, 96};
    constexpr size_t PostSize = 32, PostIsFixedPitch = 12, MaxpNumGlyphs = 4;
    constexpr size_t Os2FamilyClass = 30, Os2Panose = 32;
    auto table = [&](const char(&Tag)[5]) -> std::optional<std::string_view> {
        const auto it = Tables.find(SfntTag(Tag));
        return it == Tables.end() ? std::nullopt : std::optional(it->second);
    };
    // The tables every face the engine opens has; their absence is the engine's to judge.
    const auto cmap = table("cmap"), post = table("post"), maxp = table("maxp");
    if (!cmap || !post || !maxp || !table("head") || !table("hhea") ||
        !SfntFits(*post, 0, PostSize) || !SfntFits(*maxp, MaxpNumGlyphs, 2) ||
        (!table("CFF ") && !table("glyf")))
        return std::nullopt;
    const uint32_t glyphs = SfntGet(*maxp, MaxpNumGlyphs, 2);

    const auto sub = UnicodeSubtable(*cmap);
    if (!sub) return std::nullopt;
    const auto glyphA = MapChar(*sub, 'a'), glyphZ = MapChar(*sub, 'z');
    if (!glyphA || !glyphZ) return std::nullopt;
    // The engine takes a glyph past the face's count for none.
    bool hasLetters = *glyphA && *glyphA < glyphs && *glyphZ && *glyphZ < glyphs;
    if (hasLetters) {
        const auto namedA = GlyphNamedA(Tables, *glyphA, glyphs);
        if (!namedA) return std::nullopt;
        hasLetters = *namedA;
    }

    TFaceTraits traits;
    traits.Symbol = !hasLetters;
    traits.FixedPitch = SfntGet(*post, PostIsFixedPitch, 4) != 0;
    // An OS/2 table shorter than its version's fields is the engine's to judge.
    const auto os2 = table("OS/2");
    if (os2 && (os2->size() < Os2Size[0] ||
                os2->size() < Os2Size[std::min<size_t>(SfntGet(*os2, 0, 2), 2)]))
        return std::nullopt;
    const bool hasOs2 = os2 && SfntGet(*os2, 0, 2) != 0xFFFF;
    traits.Family4 =
        FamilyFromTraits(traits.Symbol, traits.FixedPitch, hasOs2,
                         hasOs2 ? int16_t(SfntGet(*os2, Os2FamilyClass, 2)) : int16_t(0),
                         hasOs2 ? uint8_t((*os2)[Os2Panose]) : uint8_t(0),
                         hasOs2 ? uint8_t((*os2)[Os2Panose + 1]) : uint8_t(0));
    return traits;
}

std::optional<TFaceTraits> ReadFaceTraits(const std::string& File, int Index) {
    const TMappedFile file(File);
    const auto tables = SfntTableViews(file.Bytes(), Index);
    return tables ? FaceTraitsFromTables(*tables) : std::nullopt;
}

} // namespace mv::platform
