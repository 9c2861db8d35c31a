// The word and phrase index of a paragraph: its words and the runs of up to 33 consecutive
// words of a sentence, keyed by the lexicon form of each word, with their character ranges.
// The overused-words finder counts the keys across a document; the index is kept until the
// paragraph's text changes.
#pragma once

#include <cstdint>

#include "document/WordEntries.h"

namespace mv {

class TPar;

// The longest phrase, in words.
constexpr int32_t MaxPhraseWords = 33;

// Normalises the paragraph, builds its index unless it is still valid, and stamps ParIndex
// into every entry. ParIndex is the paragraph's index in its document (sentences are found
// there).
void BuildWordIndex(TPar& Par, int32_t ParIndex);

} // namespace mv
