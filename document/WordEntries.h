// The entries of a paragraph's word and phrase index (TPar::WordEntries): one fixed-size
// record per entry, with its key as a range of TPar::WordText (TPar::WordSpans). The layout
// builds the index (layout/WordIndex.h); the document's word-frequency collection and the
// layout both read it through these.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mv {

class TPar;
class TMemory;

// One entry of TPar::WordEntries (15 bytes each, in the order of TPar::WordSpans).
struct TWordEntry {
    int32_t Par = 0;     // paragraph index
    int32_t First = 0;   // first character index
    int32_t End = 0;     // character index after the last character
    uint8_t Numeric = 0; // the word, or a word of the phrase, is a number or starts with one
    uint8_t Phrase = 0;  // 1 for phrases
    uint8_t Zero = 0;
};
constexpr int32_t WordEntrySize = 15;

// Where an entry's key lies in TPar::WordText.
struct TWordSpan {
    int32_t Start = 0;
    int32_t Size = 0;
};

int32_t WordEntryCount(const TPar& Par);
// The entry with that index; an empty entry when the index is out of range.
TWordEntry WordEntryAt(const TPar& Par, int32_t Index);
// Writes the entry with that index into an entry buffer, appending when Index is its count.
void WriteWordEntry(TMemory& Entries, int32_t Index, const TWordEntry& Entry);
// The key of an entry (a word or a phrase); empty when the index is out of range.
std::string_view WordKey(const TPar& Par, int32_t Index);
// Appends an entry whose key goes at the end of the paragraph's word text (for indexes made
// by hand).
void AppendWordEntry(TPar& Par, std::string_view Key, int32_t Sentence, const TWordEntry& Entry);
// The entries' indexes in the order of their keys (byte order; equal keys in entry order).
std::vector<int32_t> SortedWordEntries(const TPar& Par);

} // namespace mv
