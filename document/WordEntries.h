// The entries of a paragraph's word and phrase index (TPar::WordEntries): one fixed-size
// record per item of TPar::Words. The layout builds the index (layout/WordIndex.h); the
// document's word-frequency collection and the layout both read it through these.
#pragma once

#include <cstdint>

namespace mv {

class TPar;

// One entry of TPar::WordEntries (15 bytes each, in the order of TPar::Words).
struct TWordEntry {
    int32_t Par = 0;     // paragraph index
    int32_t First = 0;   // first character index
    int32_t End = 0;     // character index after the last character
    uint8_t Numeric = 0; // the word, or a word of the phrase, is a number or starts with one
    uint8_t Phrase = 0;  // 1 for phrases
    uint8_t Zero = 0;
};
constexpr int32_t WordEntrySize = 15;

int32_t WordEntryCount(const TPar& Par);
// The entry with that index; an empty entry when the index is out of range.
TWordEntry WordEntryAt(const TPar& Par, int32_t Index);

} // namespace mv
