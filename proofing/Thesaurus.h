// The thesaurus: meanings and related terms of English words, read from a pair of data files
// installed with the system (an index "<name>.idx" and the data "<name>.dat"). The index has
// its encoding on the first line, the entry count on the second, then one "word|offset" line
// per entry in byte order of the (lower-case) words; at each offset the data has
// "word|count", then count lines "(part of speech)|term|term...".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv {

// The data the program looks for when it starts: one fixed pair, no folder is searched.
constexpr const char* DefaultThesaurusData = "/usr/share/mythes/th_en_US_v2";

// The most meanings of one entry and the longest line read; larger values are a damaged file.
constexpr int32_t MaxThesaurusMeanings = 1000;
constexpr size_t MaxThesaurusLine = 65536;

struct TThesaurusMeaning {
    std::string PartOfSpeech; // as written, e.g. "(noun)"
    std::vector<std::string> Terms;
    bool operator==(const TThesaurusMeaning&) const = default;
};

class TThesaurus {
public:
    // The pair at DataPath (without extension); nothing is read until the first look-up.
    explicit TThesaurus(std::string DataPath = DefaultThesaurusData);

    // Both files exist (the check the program makes when it starts).
    bool Present() const;
    // The meanings of Word (UTF-8; case ignored), empty when it has no entry. The index is
    // read on the first call; an unreadable or damaged index or entry gives no meanings and
    // the reason in Error().
    std::vector<TThesaurusMeaning> LookUp(std::string_view Word);
    const std::string& Error() const { return FError; }

private:
    bool LoadIndex();

    std::string FPath;
    bool FLoaded = false;
    bool FUtf8 = true;                                   // else ISO 8859-1
    std::vector<std::pair<std::string, int64_t>> FIndex; // UTF-8 words, sorted
    std::string FError;
};

// The index and an entry parsed from bytes (the file readers' own steps, for tests and the
// fuzz target). ParseThesaurusIndex gives false for a damaged index; ParseThesaurusEntry
// reads the entry at the start of Bytes, false when it is damaged or cut short.
bool ParseThesaurusIndex(std::string_view Bytes, bool& Utf8,
                         std::vector<std::pair<std::string, int64_t>>& Index);
bool ParseThesaurusEntry(std::string_view Bytes, bool Utf8, std::string& Word,
                         std::vector<TThesaurusMeaning>& Meanings);

} // namespace mv
