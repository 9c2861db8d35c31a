// The per-language word groups of the overused-words finder and of word completion: the
// inflected forms of a word, its homophones, the pairs whose repetition is not reported and
// the unwanted words and phrases. Each language has built-in groups (English: the program's
// "INFLECTEDFORMS_9" and "HOMOPHONES_9" lists) and the user's groups, kept packed in the
// options ("LangCustomData"). The expanded built-in inflected groups are cached in the user's
// cache folder, keyed on the build's data. Words are 8-bit strings in the ANSI code page of
// their language.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/BlockArena.h"
#include "proofing/EnglishWordForms.h"
#include "proofing/SpellcheckLexicon.h"

namespace mv {

// A sorted index from each word of a list of groups to its group's number (a word may stand
// once per group). Sorted ignoring case in the language's code page. The built-in index takes
// megabytes at once: in huge-page memory (foundation/BlockArena.h).
struct TGroupIndex {
    TLargeVector<std::pair<std::string, int32_t>> Entries;
    bool operator==(const TGroupIndex&) const = default;
};

// The stored user lists of one language (one record of "LangCustomData"); texts hold their
// lines separated by CR LF.
struct TOverusedRecord {
    uint32_t Language = 0;
    std::string Inflected, Homophones, Ignore, Unwanted;
    bool operator==(const TOverusedRecord&) const = default;
};

// The largest inflated content of the stored records and of the cache.
constexpr size_t OverusedRecordsMaxContent = 16u << 20;
constexpr size_t InflectedCacheMaxContent = 64u << 20;

// The records as one zlib stream (level 6); empty for no records.
std::vector<uint8_t> BuildOverusedRecords(const std::vector<TOverusedRecord>& Records);
// Reads the stored records; false (Records empty) when the stream or a record is damaged.
bool ParseOverusedRecords(std::span<const uint8_t> Packed, std::vector<TOverusedRecord>& Records);

// The cache of the expanded built-in groups and their index, for the build's data BuildId.
std::vector<uint8_t> BuildInflectedCache(uint32_t BuildId, const std::vector<std::string>& Groups,
                                         const TGroupIndex& Index);
// Result of reading a cache.
enum class TCacheRead { Valid, Outdated, Damaged };
// Reads a cache; anything but Valid leaves both lists empty.
TCacheRead ParseInflectedCache(std::span<const uint8_t> Bytes, uint32_t BuildId,
                               std::vector<std::string>& Groups, TGroupIndex& Index);

// The messages.
extern const char* const OverusedRecordsDamagedText;
extern const char* const InflectedCacheDamagedText;

class TOverusedWords_LangData {
public:
    explicit TOverusedWords_LangData(uint32_t Lang);

    uint32_t Language = 0; // the primary language number
    std::vector<std::string> BuiltInInflectedGroups;
    TGroupIndex BuiltInInflectedIndex, BuiltInHomophoneIndex;
    std::vector<std::string> UserInflectedGroups, UserHomophoneGroups;
    TGroupIndex UserInflectedIndex, UserHomophoneIndex;
    // Sorted ignoring case: pairs "first,second" and the unwanted words and phrases.
    std::vector<std::string> WordsToIgnore, Unwanted;
    std::string DefaultIgnoreText;

    // Loads the built-in groups of the language (the inflected ones through the cache in
    // CacheFolder, when given) and rebuilds the user indexes.
    void LoadLanguageResources(const std::string& CacheFolder);
    // Fills Index from the resource's groups (cached in CachePath when not empty); returns
    // the groups.
    std::vector<std::string> LoadBuiltInGroups(TGroupIndex& Index, const std::string& Resource,
                                               const std::string& CachePath);
    // Rebuilds the user indexes from the user groups: user inflected groups that share a
    // word are merged into the first of them.
    void RebuildUserIndexes();
    // Appends the words of Word's groups (by Index over Groups), each with Tag.
    void CollectGroupForms(const std::string& Word, intptr_t Tag, std::vector<TWordForm>& Forms,
                           const TGroupIndex& Index, const std::vector<std::string>& Groups) const;
    bool AreInOneGroup(const std::string& A, const std::string& B, const TGroupIndex& Index) const;
    bool SameWordIgnoringCase(std::string_view A, std::string_view B) const;
    // A and B are forms of one word (the built-in and user groups, else the rules).
    bool IsSameWord(const std::string& A, const std::string& B);
    // The pair, in either order, is in the words to ignore.
    bool IsIgnoredPair(const std::string& A, const std::string& B) const;
    bool IsUnwanted(const std::string& Text) const;
    // Sorts the words to ignore and the unwanted list (ignoring case, repeats dropped).
    void SortLists();
    // The sorted related forms of Word for grouping: its user and built-in groups, else the
    // rule-based forms.
    std::vector<std::string> RelatedForms(const std::string& Word) const;
    // The user lists differ from a new object's.
    bool HasUserData() const;
    TOverusedRecord ToRecord() const;
    void FromRecord(const TOverusedRecord& Record);
    const TLexiconCodePage& CodePage() const { return Cp; }

private:
    std::string LowerOf(const std::string& S) const;

    TLexiconCodePage Cp;
    TWordFormsData FormsData;
    bool FormsBuiltInReady = false;
};

// The data of LangId's primary language, created on first use (never null). The first call
// unpacks the stored user lists (Options.OverusedWords.LangCustomData); a damaged store is
// reported once and left as it is. Every call marks the data as in use (word completion then
// groups its candidates by forms).
TOverusedWords_LangData& GetOverusedWordsData(uint32_t LangId);
bool OverusedWordsDataInUse();
// Where the inflected-forms cache lies (empty: the user's cache folder); for tests.
void SetOverusedCacheFolder(const std::string& Folder);
// The identifier of the build's built-in data the cache is keyed on.
uint32_t OverusedDataBuildId();
// Packs the user lists of the language objects into Options.OverusedWords.LangCustomData
// (after every change, so that the options are saved with them); nothing when they were
// never unpacked or the store was damaged.
void StoreOverusedWordsData();
// The stored block as the finder's data stand now ("LangCustomData": the records of the
// languages the user changed); empty before the data are unpacked and after a damaged block.
std::vector<uint8_t> OverusedWordsBlock();
// Packs the user lists of every language object into Options.OverusedWords.LangCustomData
// (unchanged when they were never unpacked), then frees the objects.
void FreeOverusedWordsData();

} // namespace mv
