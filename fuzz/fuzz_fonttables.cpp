// Font tables (foundation/Kerning): the input is a font file when it starts with a font
// file's version tag (TrueType 0x00010000, "true" or "OTTO"), else a raw "cmap" table. A font
// file's family and style are read as the installed-font list reads them, and its "cmap" table
// is found through the table directory. The character list of a cmap holds each character
// once, so it never exceeds the 65,536 codes.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Kerning.h"
#include "fuzz/FuzzSupport.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const uint32_t version = Size >= 4 ? U32(Data) : 0;
    if (version != 0x00010000u && version != 0x74727565u && version != 0x4F54544Fu) {
        CheckCharacters(std::vector<uint8_t>(Data, Data + Size));
        return 0;
    }
    const std::string file = fuzz::WriteScratchFile("font.ttf", fuzz::AsText(Data, Size));
    std::string family;
    uint32_t style = 0;
    ReadFontFileName(file, family, style);
    const size_t tables = Size >= 6 ? (size_t(Data[4]) << 8 | Data[5]) : 0;
    for (size_t i = 0; i < tables && 12 + (i + 1) * 16 <= Size; ++i) {
        const uint8_t* r = Data + 12 + i * 16;
        if (U32(r) != 0x636D6170u) continue; // "cmap"
        const uint64_t offset = U32(r + 8), length = U32(r + 12);
        if (offset > Size || length > Size - offset) break;
        CheckCharacters(std::vector<uint8_t>(Data + offset, Data + offset + length));
        break;
    }
    return 0;
}
