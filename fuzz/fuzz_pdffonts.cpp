// Font programs for PDF documents (platform/gdi/PdfFontProgram): the input is a font file
// when it starts with an sfnt version tag (TrueType 0x00010000, "true" or "OTTO"), its tables
// found through the table directory, else a bare CFF table. A TrueType subset made of the
// tables is a whole font file (its checksum balances) that subsets again to itself; a CFF
// program keeps the table's size, reads back with the same glyph count and subsets again to
// itself (a CID-keyed one with its charset already numbering the glyphs).
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/gdi/PdfFontProgram.h"

using namespace mv;
using namespace mv::platform;

namespace {

// The glyphs a document showed: a few low ids, as text mostly uses.
const std::set<uint32_t> Shown{1, 2, 3, 5, 8, 13, 36, 68, 300};

uint32_t U32(std::string_view T, size_t At) {
    return uint32_t(uint8_t(T[At])) << 24 | uint32_t(uint8_t(T[At + 1])) << 16 |
           uint32_t(uint8_t(T[At + 2])) << 8 | uint8_t(T[At + 3]);
}

// The tables of a font file whose directory entries lie within it; others are left out.
TSfntTables Tables(std::string_view File) {
    TSfntTables tables;
    const size_t count = File.size() >= 6 ? (size_t(uint8_t(File[4])) << 8 | uint8_t(File[5])) : 0;
    for (size_t i = 0; i < count && 12 + (i + 1) * 16 <= File.size(); ++i) {
        const size_t at = 12 + i * 16;
        const uint64_t offset = U32(File, at + 8), length = U32(File, at + 12);
        if (offset <= File.size() && length <= File.size() - offset)
            tables[U32(File, at)] = std::string(File.substr(offset, length));
    }
    return tables;
}

uint32_t FileCheckSum(std::string_view File) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= File.size(); i += 4)
        sum += U32(File, i);
    return sum;
}

void CheckTrueType(const TSfntTables& FontTables) {
    const auto subset = TrueTypeSubset(FontTables, Shown);
    if (!subset) return;
    MV_FUZZ_CHECK(subset->size() % 4 == 0, "a subset of unaligned length");
    MV_FUZZ_CHECK(FileCheckSum(*subset) == 0xB1B0AFBAu, "a subset whose checksum does not balance");
    const auto again = TrueTypeSubset(Tables(*subset), Shown);
    MV_FUZZ_CHECK(again && *again == *subset, "a subset that does not subset to itself");
}

void CheckCff(const std::string& Cff) {
    const auto info = ReadCffInfo(Cff);
    const auto subset = CffSubset(Cff, Shown);
    if (!subset) return;
    MV_FUZZ_CHECK(info.has_value(), "a CFF program made of a table that does not read");
    MV_FUZZ_CHECK(subset->size() == Cff.size(), "a CFF program of another size");
    const auto after = ReadCffInfo(*subset);
    MV_FUZZ_CHECK(after && after->GlyphCount == info->GlyphCount,
                  "a CFF program that lost its glyphs");
    const auto again = CffSubset(*subset, Shown);
    MV_FUZZ_CHECK(again && *again == *subset, "a CFF program that does not subset to itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view input = fuzz::AsText(Data, Size);
    const uint32_t version = Size >= 4 ? U32(input, 0) : 0;
    if (version != 0x00010000u && version != 0x74727565u && version != 0x4F54544Fu) {
        CheckCff(std::string(input));
        return 0;
    }
    const TSfntTables tables = Tables(input);
    CheckTrueType(tables);
    if (const auto cff = tables.find(SfntTag("CFF ")); cff != tables.end()) CheckCff(cff->second);
    return 0;
}
