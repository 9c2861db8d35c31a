#include "document/WordEntries.h"

#include "document/Par.h"

namespace mv {

int32_t WordEntryCount(const TPar& Par) {
    return Par.WordEntries.Size / WordEntrySize;
}

TWordEntry WordEntryAt(const TPar& Par, int32_t Index) {
    TWordEntry e;
    if (Index < 0 || Index >= WordEntryCount(Par)) return e;
    const uint8_t* b = Par.WordEntries.Data + Index * WordEntrySize;
    auto get = [&](int at) {
        return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                       uint32_t(b[at + 3]) << 24);
    };
    e.Par = get(0);
    e.First = get(4);
    e.End = get(8);
    e.Numeric = b[12];
    e.Phrase = b[13];
    e.Zero = b[14];
    return e;
}

} // namespace mv
