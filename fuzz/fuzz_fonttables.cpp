// Font tables (foundation/Kerning, platform/gdi): the input is a font file when it starts with
// a font file's version tag (TrueType 0x00010000, "true" or "OTTO"), else one raw table, read
// both as a "cmap" and as a "kern" table. A font file's family and style are read as the
// installed-font list reads them, and its "cmap" and "kern" tables are found through the table
// directory. The character list of a cmap holds each character once, so it never exceeds the
// 65,536 codes; kerning pairs come sorted, once each, with an amount. Any input is also read
// as a font file or collection by the font list's face reader, whose family agrees with the
// traits it gives, and as a bare CFF table whose glyph names lie within it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Kerning.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdi/FaceTraits.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/PdfFontProgram.h"

using namespace mv;

namespace {

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void CheckCharacters(const std::vector<uint8_t>& Cmap) {
    std::vector<WideChar> list;
    bool hasMap = false;
    GetCharactersFromCmap(Cmap, list, hasMap);
    MV_FUZZ_CHECK(list.size() <= 65536, "a cmap of " + std::to_string(Cmap.size()) +
                                            " bytes lists " + std::to_string(list.size()) +
                                            " characters");
    for (WideChar c : list)
        FindUnicodeBlock(c);
}

void CheckKerning(std::span<const uint8_t> Kern) {
    // Byte codes show glyphs 3.. as in common fonts; two codes share a glyph.
    std::array<uint32_t, 256> glyphs{};
    for (int b = 32; b < 256; ++b)
        glyphs[b] = uint32_t(b - 29);
    glyphs[160] = glyphs[32];
    const auto pairs = platform::KerningPairsFromTable(Kern, glyphs, 0.5);
    for (size_t i = 0; i < pairs.size(); ++i) {
        MV_FUZZ_CHECK(pairs[i].Amount != 0, "a kerning pair without amount");
        MV_FUZZ_CHECK(pairs[i].First < 256 && pairs[i].Second < 256, "a pair of no byte codes");
        if (i > 0)
            MV_FUZZ_CHECK(
                pairs[i - 1].First < pairs[i].First ||
                    (pairs[i - 1].First == pairs[i].First && pairs[i - 1].Second < pairs[i].Second),
                "kerning pairs out of order or listed twice");
    }
}

void CheckFaceTraits(std::string_view File) {
    using namespace platform;
    for (int index = 0; index < 3; ++index) {
        const auto tables = SfntTableViews(File, index);
        if (!tables) continue;
        for (const auto& [tag, table] : *tables)
            MV_FUZZ_CHECK(table.data() >= File.data() &&
                              table.data() + table.size() <= File.data() + File.size(),
                          "a table outside the file");
        const auto traits = FaceTraitsFromTables(*tables);
        if (!traits) continue;
        const uint8_t family = traits->Family4;
        MV_FUZZ_CHECK(family == FF_ROMAN || family == FF_SWISS || family == FF_MODERN ||
                          family == FF_SCRIPT || family == FF_DECORATIVE,
                      "a face of no family");
        MV_FUZZ_CHECK(!traits->Symbol || family == FF_DECORATIVE, "a symbol face not decorative");
        MV_FUZZ_CHECK(traits->Symbol || !traits->FixedPitch || family == FF_MODERN,
                      "a fixed-pitch text face not modern");
    }
    for (uint32_t glyph : {0u, 1u, 66u, 300u}) {
        const auto name = platform::CffGlyphName(File, glyph);
        if (name && !name->Own.empty())
            MV_FUZZ_CHECK(name->Own.data() >= File.data() &&
                              name->Own.data() + name->Own.size() <= File.data() + File.size(),
                          "a glyph name outside the table");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    CheckFaceTraits(fuzz::AsText(Data, Size));
    const uint32_t version = Size >= 4 ? U32(Data) : 0;
    if (version != 0x00010000u && version != 0x74727565u && version != 0x4F54544Fu) {
        CheckCharacters(std::vector<uint8_t>(Data, Data + Size));
        CheckKerning({Data, Size});
        return 0;
    }
    const std::string file = fuzz::WriteScratchFile("font.ttf", fuzz::AsText(Data, Size));
    std::string family;
    uint32_t style = 0;
    ReadFontFileName(file, family, style);
    (void)platform::ReadFaceTraits(file, 0);
    const size_t tables = Size >= 6 ? (size_t(Data[4]) << 8 | Data[5]) : 0;
    for (size_t i = 0; i < tables && 12 + (i + 1) * 16 <= Size; ++i) {
        const uint8_t* r = Data + 12 + i * 16;
        const uint32_t tag = U32(r);
        const uint64_t offset = U32(r + 8), length = U32(r + 12);
        if (offset > Size || length > Size - offset) continue;
        if (tag == 0x636D6170u) // "cmap"
            CheckCharacters(std::vector<uint8_t>(Data + offset, Data + offset + length));
        else if (tag == 0x6B65726Eu) // "kern"
            CheckKerning({Data + offset, size_t(length)});
    }
    return 0;
}
