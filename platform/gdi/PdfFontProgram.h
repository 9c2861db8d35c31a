// The font programs PDF documents embed, made from a face's sfnt tables: a TrueType subset
// (glyf/loca outlines) or a CFF table whose unused charstrings are emptied. Both keep every
// glyph id, so the documents' two-byte codes stay glyph ids. For the font embedder
// (PdfFonts.cpp) and the font list's face reader (FaceTraits.cpp); the tables are outside
// data, checked at every offset, and a damaged table ends in "no program", never in a broken
// one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace mv::platform {

// Four-character sfnt table tags as their big-endian numbers.
constexpr uint32_t SfntTag(const char (&Name)[5]) {
    return uint32_t(uint8_t(Name[0])) << 24 | uint32_t(uint8_t(Name[1])) << 16 |
           uint32_t(uint8_t(Name[2])) << 8 | uint32_t(uint8_t(Name[3]));
}

// A big-endian number of Bytes (at most 4) at At within a table, and whether Bytes at At
// lie within it (check before reading).
inline uint32_t SfntGet(std::string_view T, size_t At, size_t Bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < Bytes; ++i)
        v = v << 8 | uint8_t(T[At + i]);
    return v;
}
inline bool SfntFits(std::string_view T, size_t At, size_t Bytes) {
    return At <= T.size() && Bytes <= T.size() - At;
}

// A face's tables by tag; a table the face lacks is absent.
using TSfntTables = std::map<uint32_t, std::string>;

// The tables a TrueType subset is made from (the hinting programs only when present).
inline constexpr uint32_t TrueTypeSubsetTables[] = {
    SfntTag("head"), SfntTag("hhea"), SfntTag("maxp"), SfntTag("loca"), SfntTag("glyf"),
    SfntTag("hmtx"), SfntTag("cvt "), SfntTag("fpgm"), SfntTag("prep")};

// A TrueType font file holding the outlines of Glyphs, glyph 0 and every component of a
// composite among them; other glyphs are empty. Glyph ids past the font's count are ignored.
std::optional<std::string> TrueTypeSubset(const TSfntTables& Tables,
                                          const std::set<uint32_t>& Glyphs);

// What the embedder needs to know of a CFF table.
struct TCffInfo {
    uint32_t GlyphCount = 0;
};

// Reads a CFF table's header, its first font's top dictionary and charstrings. Nothing when
// any of them is out of bounds or the charstrings overlap another structure.
std::optional<TCffInfo> ReadCffInfo(std::string_view Cff);

// How a CFF font names a glyph through its charset: by a standard string's number (below
// CffStandardStrings) or by a string of its own (Own). A CID-keyed font names no glyphs.
inline constexpr uint32_t CffStandardStrings = 391;
struct TCffGlyphName {
    bool CidKeyed = false;
    uint32_t Sid = 0;
    std::string_view Own;
};

// The name of Glyph; nothing when the table is damaged, the glyph is past the font's glyphs,
// the font uses one of the predefined expert charsets, or the name's string is missing.
std::optional<TCffGlyphName> CffGlyphName(std::string_view Cff, uint32_t Glyph);

// The CFF table with the charstrings of glyphs outside Glyphs (and glyph 0) replaced by a
// bare end of glyph; every offset stays, and the bytes set free are zeros. A CID-keyed font's
// charset is rewritten so that glyph i is CID i.
std::optional<std::string> CffSubset(std::string Cff, const std::set<uint32_t>& Glyphs);

} // namespace mv::platform
