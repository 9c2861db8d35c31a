// The font programs PDF documents embed, made from a face's sfnt tables: a TrueType subset
// (glyf/loca outlines) or a CFF table whose unused charstrings are emptied. Both keep every
// glyph id, so the documents' two-byte codes stay glyph ids. For the font embedder
// (PdfFonts.cpp), its tests and its fuzz target only; the tables are outside data, checked
// at every offset, and a damaged table ends in "no program", never in a broken one.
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

// The CFF table with the charstrings of glyphs outside Glyphs (and glyph 0) replaced by a
// bare end of glyph; every offset stays, and the bytes set free are zeros. A CID-keyed font's
// charset is rewritten so that glyph i is CID i.
std::optional<std::string> CffSubset(std::string Cff, const std::set<uint32_t>& Glyphs);

} // namespace mv::platform
