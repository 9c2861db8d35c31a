// Autocorrect language data: per language the replace pairs, the two exception lists, the
// ordinal endings, the quote style, the punctuation-spacing tables and a few language flags.
// The built-in data are front-coded "TXT" resources, one per list and language; what the user
// adds or removes is kept in the settings as a difference from the built-in list, so a new
// built-in list reaches every user and an edited list keeps the user's changes.
//
// Words are 8-bit strings in the ANSI code page of their language. Languages are keyed by the
// primary language number (the low 10 bits of a language identifier).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proofing/WordLists.h"

namespace mv {

class TSettingsStorage;
class TSpellAutocorrectData;

// ---- Front-coded word lists ------------------------------------------------------------------

// The lines of the "TXT" resource of that name (empty when there is none); the front-coded
// list routines are in WordLists.h.
void LoadResourceList(std::vector<std::string>& List, std::string_view ResourceName);

// Replacements are stored as "^_#U" and four upper-case hexadecimal digits per UTF-16 code
// unit, the low byte's digits first (U+00A9 is "A900").
constexpr std::string_view StoredValueMark = "^_#U";
std::string EncodeStoredValue(std::u16string_view Text);
// Decodes the digits after the mark; stops at the first group that is not four digits.
std::u16string DecodeStoredValue(std::string_view Stored);

// ---- Spacing tables ------------------------------------------------------------------------

// The separator set: characters (of the character buffer) the word scanner treats as
// non-word characters. With a Spanish user default, the inverted marks are separators too.
const std::array<uint8_t, 256>& AutocorrectSeparators();
// The built-in SepL (no space after) and SepR (no space before) tables of a language.
std::array<uint8_t, 256> DefaultSepL(uint32_t Lang);
std::array<uint8_t, 256> DefaultSepR(uint32_t Lang);

// ---- Language-specific flags (the table is AutocorrectLangFlags, foundation/ConstTables.h) --

// Flag bits of French and Spanish.
constexpr uint32_t acfFrenchLigatures = 0x01, acfFrenchThousands = 0x02,
                   acfFrenchUnaccentedCaps = 0x04, acfSpanishOrdinals = 0x01;
// Allows the ligature conversion of French; always set by default, no dialog changes it.
constexpr uint32_t acfLigatureConversion = 1u << 12;

// A replace pair: key, stored value ("^_#U" form) and the replacement it stands for.
struct TReplaceText_Pair {
    std::string Key;
    std::string Stored;
    std::u16string Replacement;
};

// A piece of text: start and length.
struct TTextSpan {
    int32_t Start = 0;
    int32_t Len = 0;
};

// Reads a built-in list's bytes by resource name; false when there is no such resource.
using TAutocorrectResources = std::function<bool(std::string_view Name, std::string& Bytes)>;

class TAutocorrectLangOptions {
public:
    // Loads the language from the built-in lists and the settings (none when Settings is
    // null). Resources default to the program's "TXT" resources.
    TAutocorrectLangOptions(uint32_t Lang, TSettingsStorage* Settings,
                            const TAutocorrectResources& Resources = {});
    // A detached copy (for a dialog's Cancel) and copying back from it.
    TAutocorrectLangOptions(const TAutocorrectLangOptions& Source);
    void Assign(const TAutocorrectLangOptions& Source);

    uint32_t Lang = 0;
    std::vector<std::string> CapSentEx; // sorted, case-insensitive
    std::vector<std::string> OtherEx;   // sorted, case-insensitive
    std::vector<std::string> RplcTxt;   // stored lines "key TAB ^_#U...", sorted by key
    std::array<int32_t, 256> FirstIndex{}, LastIndex{}; // by lower-cased first key byte
    size_t LongestKey = 0;
    // Counts the rebuilds of the index (every change of the pairs ends with one), so that
    // what is derived from the pairs knows when to derive it again.
    uint32_t PairsGeneration = 0;
    // What the rule engine derives from the pairs (its key index), kept with the language
    // and made again when the generation changed.
    mutable std::shared_ptr<void> EngineData;
    // Decisions of a whole-document run: matched text, 1 accept or 2 reject; sorted.
    std::vector<std::pair<std::string, int32_t>> RunDecisions;
    std::vector<std::string> Ordinals;
    bool OrdinalsEditable = false;
    int32_t FlagsIndex = -1;
    uint32_t Flags = 0x7FFFFFFF;
    bool AllowQuotes = true;
    uint8_t Quotes = 0;
    std::array<uint8_t, 256> SepL{}, SepR{};
    bool TwoSentSpcs = true;
    bool NonbrSpcs = true;

    static constexpr int32_t NoIndex = int32_t(0x80000000u);

    void RebuildIndex();
    // Index of the pair whose key is Key, -1 when none.
    int32_t FindReplacement(std::string_view Key) const;
    void GetPair(size_t Index, TReplaceText_Pair& Pair) const;
    // Adds the pair of Key or replaces its value; Value8 in the language's code page.
    void SetReplacement(std::string_view Key, std::string_view Value8);
    // The same with the replacement as UTF-16 text (the options dialog's "With" box).
    void SetReplacementW(std::string_view Key, std::u16string_view Value);
    // Removes the pair at Index.
    void DeletePair(size_t Index);
    // The replace pairs become the built-in list of the language again.
    void RestoreDefaultPairs();
    // The span of the ending to superscript (length 0 when Word is no ordinal).
    void FindOrdinalSuffix(std::string_view Word, TTextSpan WordSpan, TTextSpan& SuffixSpan);

    bool IsOpeningQuote(char16_t Ch) const;
    bool IsClosingQuote(char16_t Ch) const;
    bool IsOpeningMark(char16_t Ch) const;
    bool IsClosingMark(char16_t Ch) const;

    // "ae"/"oe" to their ligatures (the doubled-consonant and French word guards apply).
    void ApplyLigatures(std::string_view Word, std::string& Result) const;
    // Ligatures written out; true when the length changed.
    bool ExpandLigatures(std::string& Word) const;

    // Writes the options and the lists as differences from the built-in lists.
    void SaveSettings(TSettingsStorage& Storage) const;

    // The code page of the language's words.
    uint32_t CodePage() const { return FCodePage; }
    // The language's built-in list (expanded, replace values in stored form); List is
    // "CapSentEx", "OtherEx" or "RplcTxt".
    const std::vector<std::string>& BuiltInList(std::string_view List) const;

private:
    // A built-in list as read from the resources, and its lines sorted for look-ups: read once
    // per language, as every saving of the settings compares the lists with them.
    struct TBuiltInList {
        std::vector<std::string> Lines;
        std::vector<std::string> Sorted;
    };
    const TBuiltInList& BuiltIn(std::string_view List) const;

    void SortList(std::vector<std::string>& List, bool Pairs) const;
    std::vector<std::string> MergeList(std::string_view List, TSettingsStorage* Settings) const;
    void SortOrdinals();

    uint32_t FCodePage = 1252;
    bool FOrdinalsSorted = false;
    TAutocorrectResources FResources;
    // The built-in lists read so far, in the order "CapSentEx", "OtherEx", "RplcTxt" (shared
    // with copies: they read the same language from the same resources).
    mutable std::array<std::shared_ptr<const TBuiltInList>, 3> FBuiltIn;
    // What the last saving wrote for each list: the list it compared and the two values it
    // gave. Settings are saved far more often than a list changes (every Options dialog, every
    // settings file written), and comparing a list of tens of thousands of lines with the
    // built-in one is the costly part; an unchanged list writes the same values again.
    struct TSavedList {
        std::vector<std::string> Lines;
        std::string Additions;
        std::string Removals;
    };
    mutable std::array<std::shared_ptr<const TSavedList>, 3> FSaved;
};

class TAutocorrectManager {
public:
    // Settings: the store languages are read from (the options holder's when null and one
    // exists). Resources default to the program's.
    explicit TAutocorrectManager(TSettingsStorage* Settings = nullptr,
                                 TAutocorrectResources Resources = {});
    ~TAutocorrectManager();
    TAutocorrectManager(const TAutocorrectManager&) = delete;
    TAutocorrectManager& operator=(const TAutocorrectManager&) = delete;

    // The data of a language (an identifier or a primary number), loaded on first request.
    TAutocorrectLangOptions& GetLangOptions(uint32_t LangId);
    // Writes every listed language; WritingIni first loads every language 0-97 the source
    // store holds settings for, so that all reach the file.
    void SaveSettings(TSettingsStorage& Storage, bool WritingIni = false);
    // A whole-document run: the remembered decisions are cleared when one begins.
    void BeginDocumentRun();
    void EndDocumentRun();
    bool NoticeUsed = false;

    const std::vector<std::unique_ptr<TAutocorrectLangOptions>>& Languages() const {
        return FLanguages;
    }

private:
    TSettingsStorage* Source();

    TSettingsStorage* FSettings;
    TAutocorrectResources FResources;
    std::vector<std::unique_ptr<TAutocorrectLangOptions>> FLanguages;
};

// The global manager, made on first call over the options holder's settings.
TAutocorrectManager& GetAutocorrectManager();
// The global manager when something has asked for it, else null.
TAutocorrectManager* ExistingAutocorrectManager();
void FreeAutocorrectManager();
// What the spellchecker reads of autocorrect, answered from the global manager.
TSpellAutocorrectData& AutocorrectSpellData();

} // namespace mv
