// What the overused-words window finds in a document: the next or previous word (or phrase
// grown from it) repeated within a number of words, counting inflected forms and homophones
// as repetitions; the next or previous overlong sentence; and the frequency list of the
// document's words and phrases, with the inflected forms of a word grouped into one entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DocPos.h"
#include "foundation/Memory.h"

namespace mv {

class TDoc;
class TOverusedWords_LangData;
struct TWordFrequencyData;

// The options of a repetition search.
struct TRepetitionOptions {
    int32_t MinDistance = 15;
    bool ReportInflected = true;
    bool ReportHomophones = true;
};

// A reported pair: the two words or phrases.
struct TRepetition {
    TDocRange First, Second;
};

// Searches from the caret (or, backwards, from the start of Previous when the last reported
// pair is still selected: PreviousSelected). True with the pair found; the document is not
// changed.
bool FindRepetition(TDoc& Doc, bool Backward, const TRepetitionOptions& Options,
                    bool PreviousSelected, TRepetition& Found);

// The next or previous sentence of at least SentSize words from the caret or selection;
// true with its range and word count.
bool FindOverlongSentence(TDoc& Doc, bool Backward, int32_t SentSize, TDocRange& Found,
                          int32_t& Words);
// The words of a range (runs of letters and digits).
int32_t CountWordsInRange(TDoc& Doc, const TDocRange& Range);

// The options of the frequency list.
struct TFrequencyOptions {
    bool AlphaSort = false;
    bool BringUnwantedToTop = true;
    bool GroupInflected = true;
    bool ReportNumerals = false;
    bool ReportPhrases = true;
};

// One entry of the frequency list: a word, a phrase or a group ("house / houses") with the
// byte offset of its first occurrence record in the list's own occurrence store.
struct TFrequencyEntry {
    std::string Text;
    int32_t Offset = -1;
};

// Builds the list from a document's frequency data: numerals and phrases left out unless
// asked for, inflected forms grouped (their occurrences merged in text order), then sorted.
void BuildFrequencyList(const TWordFrequencyData& Data, TOverusedWords_LangData& LangData,
                        const TFrequencyOptions& Options, std::vector<TFrequencyEntry>& Entries,
                        TMemory& Occurrences);
// Sorts the entries: alphabetically, or by count (larger first) then text; unwanted entries
// to the top when asked.
void SortFrequencyList(std::vector<TFrequencyEntry>& Entries, const TMemory& Occurrences,
                       TOverusedWords_LangData& LangData, const TFrequencyOptions& Options);
// The occurrences of an entry, in text order.
std::vector<TDocRange> EntryOccurrences(const TFrequencyEntry& Entry, const TMemory& Occurrences);
// The count of an entry (its first record's).
int32_t EntryCount(const TFrequencyEntry& Entry, const TMemory& Occurrences);
bool EntryIsUnwanted(const TFrequencyEntry& Entry, const TMemory& Occurrences);
// Marks an entry unwanted or not in its first record; on unmarking, a phrase that occurs once
// leaves the list (Entries[Index] is erased). False when Index names no entry.
bool SetEntryUnwanted(std::vector<TFrequencyEntry>& Entries, TMemory& Occurrences, size_t Index,
                      bool Unwanted);
// The same for the entry of a document's frequency data whose text is Text (compared as the
// language compares words); false when the data holds no such entry.
bool SetUnwantedInFrequencies(TWordFrequencyData& Data, const TOverusedWords_LangData& LangData,
                              const std::string& Text, bool Unwanted);

// The list as text: one line per entry, its text, a TAB and its count with blanks between
// the thousands.
std::string FrequencyListText(const std::vector<TFrequencyEntry>& Entries,
                              const TMemory& Occurrences);

} // namespace mv
