// Identifier tables (foundation/Resources): the input is the table. Lookups never leave the
// table; a table that passes the check lists entries whose texts its lookups find, and the
// same entries built into a new table read back unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Resources.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::span<const uint8_t> table(Data, Size);
    std::vector<TIdTableEntry> entries;
    LoadIdTableStrings(table, entries);
    const bool valid = IsValidIdTable(table);
    for (int32_t id : {0, 1, -1, 1000, INT32_MAX, INT32_MIN})
        LookupIdTableText(table, id);
    if (Size >= 8) {
        int32_t id;
        std::memcpy(&id, Data + 4, 4);
        LookupIdTableText(table, id);
    }
    if (!valid) return 0;
    for (const TIdTableEntry& e : entries)
        MV_FUZZ_CHECK(LookupIdTableText(table, e.Id) == e.Text,
                      "entry " + std::to_string(e.Id) +
                          " listed with another text than it looks up");
    const std::vector<uint8_t> rebuilt = BuildIdTable(entries);
    MV_FUZZ_CHECK(IsValidIdTable(rebuilt), "a table built from valid entries is not valid");
    std::vector<TIdTableEntry> again;
    LoadIdTableStrings(rebuilt, again);
    MV_FUZZ_CHECK(again == entries, "entries changed when built into a new table");
    return 0;
}
