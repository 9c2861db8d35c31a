// The word frequencies of a document for the overused-words finder: the distinct words and
// phrases of the main text and both notes stories with the positions of their occurrences,
// collected by DocProofing(Doc).CollectWordFrequencies() (WordFrequencies.cpp) and kept in the
// document's proofing companion until its undo state changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/BlockArena.h"
#include "foundation/Memory.h"

namespace mv {

// One entry of the word list: a word or phrase and, as its object, the byte offset of its
// occurrence group in the occurrence buffer (-1 while collecting: not a group head).
struct TWordListEntry {
    std::string Text;
    int32_t Object = -1;
};
// The word list: a long document's list takes megabytes at once, in memory mapped in huge
// pages (foundation/BlockArena.h) rather than in thousands of fresh small pages.
using TWordList = TLargeVector<TWordListEntry>;

// One occurrence record of the occurrence buffer (WordOccurrenceSize bytes, little-endian).
// The records of one group lie one after another in position order; Count is valid in the
// group's first record only.
struct TWordOccurrence {
    int32_t Par = 0;
    int32_t StartChar = 0;
    int32_t EndChar = 0;
    uint8_t IsNumeral = 0;
    uint8_t IsPhrase = 0;
    uint8_t IsUnwanted = 0;
    uint8_t Reserved = 0;
    int32_t Count = 0;
};
constexpr int32_t WordOccurrenceSize = 20;

// Reads and writes the record at a byte offset of an occurrence buffer (the caller keeps the
// offset in range).
TWordOccurrence ReadWordOccurrence(const TMemory& Buffer, int32_t Offset);
void WriteWordOccurrence(TMemory& Buffer, int32_t Offset, const TWordOccurrence& Record);

// The staleness mark that matches no undo state.
constexpr uint32_t WordFrequenciesStale = 0x80000000u;

// What a document keeps of its last word-frequency collection.
struct TWordFrequencyData {
    // Null when nothing was collected (or the collection was cancelled).
    std::unique_ptr<TWordList> WordList;
    TMemory Occurrences;
    // The main language the collection found (a locale identifier).
    int32_t Language = 0;
    // The undo state the data belongs to: the serial of the last recorded operation and of
    // the first redo step.
    uint32_t Serial = WordFrequenciesStale;
    uint32_t RedoSerial = WordFrequenciesStale;

    bool Exists() const { return WordList != nullptr; }
    // The group head of an entry of the word list: its first record.
    TWordOccurrence FirstOccurrence(int32_t Entry) const;
    // Frees the word list and the occurrence buffer and clears the marks.
    void Free();
};

// For English text: whether a phrase starts or ends with one of the words "a", "and", "or",
// "that", "the" or "to" (case ignored). A phrase of "to" and one word counts; "to" before two
// or more words does not count as a start.
bool IsFunctionWordPhrase(std::string_view Phrase);

} // namespace mv
