// The word and phrase index of a paragraph: its words and the runs of up to 33 consecutive
// words of a sentence, keyed by the lexicon form of each word, with their character ranges.
// The overused-words finder counts the keys across a document; the index is kept until the
// paragraph's text changes.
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
// The longest phrase, in words.
constexpr int32_t MaxPhraseWords = 33;

int32_t WordEntryCount(const TPar& Par);
TWordEntry WordEntryAt(const TPar& Par, int32_t Index);

// Normalises the paragraph, builds its index unless it is still valid, and stamps ParIndex
// into every entry. ParIndex is the paragraph's index in its document (sentences are found
// there).
void BuildWordIndex(TPar& Par, int32_t ParIndex);

} // namespace mv
