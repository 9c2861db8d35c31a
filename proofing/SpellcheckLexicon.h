// Lexicons of a spellchecker: compiled lexicons (a front-coded, deflated, sorted word list
// read into one contiguous word area with an index of entry starts) and text lexicons (the
// user dictionaries, one word a line). Words are 8-bit strings in the ANSI code page of the
// lexicon's language and are ordered by that language's case-insensitive collation, the same
// collator for the compiler (LexiconCompiler) and for lookup.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

constexpr uint32_t CompiledLexiconMagic = 0xBFE54C02;
// The older compiled format, which is refused.
constexpr uint32_t ObsoleteLexiconMagic = 0xBFE54C01;
constexpr size_t CompiledLexiconHeaderSize = 24;
// An index-table slot of a first byte that starts no entry.
constexpr uint32_t LexiconNoEntry = 0x80000000;
// Stream bytes: the end of an entry, and the largest shared-prefix byte.
constexpr uint8_t LexiconEntryEnd = 0x7F;
constexpr uint8_t LexiconMaxPrefix = 63;
// The largest inflated entry stream the reader accepts.
constexpr uint32_t LexiconMaxStreamSize = 256u << 20;

// Little-endian 32-bit fields of the lexicon and cache headers.
inline uint32_t LexReadU32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
inline void LexAppendU32(std::string& S, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        S.push_back(char((V >> (8 * i)) & 0xFF));
}

// Messages of loading and writing lexicons (the path goes in %s).
extern const char* const LexiconLoadErrorFmt;  // "Error loading spellcheck dictionary ..."
extern const char* const UserDictCreatedFmt;   // "The "%s" user dictionary could not be found..."
extern const char* const LexiconWriteErrorFmt; // "Error writing file "%s""
// The older compiled format (path, language name, language name).
extern const char* const ObsoleteLexiconFmt;
// Added to the write error when the words added in this run were kept elsewhere (the path).
extern const char* const AddedWordsKeptFmt;

// Byte-level facts of a language's ANSI code page: the character of each byte, simple case
// mapping inside the code page, and comparison under the language's collation (case
// ignored, hyphens and apostrophes counting as characters).
class TLexiconCodePage {
public:
    explicit TLexiconCodePage(uint32_t Lang);
    uint32_t Lang() const { return lang_; }
    uint32_t CodePage() const { return codePage_; }
    uint8_t Upper(uint8_t B) const { return upper_[B]; }
    uint8_t Lower(uint8_t B) const { return lower_[B]; }
    // The first byte with its case toggled: its upper-case form when that differs, else its
    // lower-case form.
    uint8_t ToggleCase(uint8_t B) const { return upper_[B] != B ? upper_[B] : lower_[B]; }
    WideString Widen(std::string_view Bytes) const;
    // -1, 0 or 1, case ignored.
    int Compare(std::u16string_view A, std::string_view B) const;
    int Compare(std::string_view A, std::string_view B) const;
    int Compare(std::u16string_view A, std::u16string_view B) const;

private:
    uint32_t lang_ = 0;
    uint32_t codePage_ = 1252;
    bool singleByte_ = true;
    std::array<char16_t, 256> wide_{};
    std::array<uint8_t, 256> upper_{}, lower_{};
};

// Sorts Items stably in a lexicon's order (case ignored) of Key(item), a byte string of the
// code page: each key is widened once, not at every comparison.
template <class T, class TAlloc, class TKey>
void SortInLexiconOrder(std::vector<T, TAlloc>& Items, const TLexiconCodePage& Cp, TKey Key) {
    std::vector<std::pair<WideString, size_t>> keyed;
    keyed.reserve(Items.size());
    for (size_t i = 0; i < Items.size(); ++i)
        keyed.emplace_back(Cp.Widen(Key(Items[i])), i);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& A, const auto& B) {
        return Cp.Compare(std::u16string_view(A.first), std::u16string_view(B.first)) < 0;
    });
    std::vector<T, TAlloc> sorted;
    sorted.reserve(Items.size());
    for (const auto& k : keyed)
        sorted.push_back(std::move(Items[k.second]));
    Items = std::move(sorted);
}

// The case classes of a word under a code page. Parts split at blanks, "'" and "-"; a part is
// mixed when it holds both cases and starts lower case or has more than one capital, and
// capitalized when it starts upper case and the rest is lower case.
struct TLexCaseParts {
    bool MixedPart = false;
    bool CapitalizedPart = false;
    bool AllLower = true;
    bool AllUpper = true;
};
TLexCaseParts LexCaseClasses(const TLexiconCodePage& Cp, std::string_view S);

// True when the word, as typed, may stand for the lexicon entry: identical; else not when the
// word has a mixed-case part; else when the entry is all lower case; else when the entry has
// a capitalized part and the word has one or is all upper case. Parts split at blanks, "'"
// and "-".
bool IsCaseCompatible(const TLexiconCodePage& Cp, std::string_view Word, std::string_view Entry);

enum class TLexiconKind : uint8_t { Compiled = 0, Text = 1 };

// The outcome of a lookup in one lexicon.
enum class TLexiconMatch : uint8_t { NotFound, Found, Misspelling };

class TSpellcheckLexicon {
public:
    explicit TSpellcheckLexicon(uint32_t Lang, TLexiconKind Kind = TLexiconKind::Text);

    std::string Path; // empty for a session lexicon
    TLexiconKind Kind() const { return kind_; }
    uint32_t Lang() const { return cp_.Lang(); }
    const TLexiconCodePage& CodePage() const { return cp_; }
    bool Modified = false;
    int RefCount = 0;

    // Number of entries of either kind.
    uint32_t Count() const;
    // The word of entry I (without corrections).
    std::string_view Word(uint32_t I) const;
    // The corrections stored after a known misspelling; empty for a plain entry.
    std::vector<std::string_view> Corrections(uint32_t I) const;
    bool IsMisspellingEntry(uint32_t I) const;

    // Binary search, case ignored: an entry that compares equal to Word, or -1. A compiled
    // lexicon searches only the range of Word's first byte (both cases).
    int64_t FindEntry(std::string_view Word) const;
    // The run [first, end) of entries equal to Word (case ignored); empty when none.
    std::pair<int64_t, int64_t> EqualRange(std::string_view Word) const { return Range(Word); }
    // Compiled kind: the entries whose first byte is B or its other case, [first, end).
    std::pair<int64_t, int64_t> ByteRange(uint8_t B) const {
        if (first_[B] == LexiconNoEntry || last_[B] == LexiconNoEntry) return {0, 0};
        return {first_[B], int64_t(last_[B]) + 1};
    }
    // Looks the word up: Found when an entry equal to it (case ignored) is a plain word that
    // the capitalisation rule accepts (CaseRule off: any case); Misspelling when only a known
    // misspelling matched; NotFound otherwise. Every entry of the equal run is considered,
    // so "polish" and "Polish" are both found when both are entries.
    TLexiconMatch Lookup(std::string_view Word, bool CaseRule) const;

    // Compiled kind.
    bool HasCorrectionEntries() const { return corrections_; }
    uint32_t WordAreaSize() const { return uint32_t(area_.size()); }
    uint32_t FirstOfByte(uint8_t B) const { return first_[B]; }
    uint32_t LastOfByte(uint8_t B) const { return last_[B]; }
    // Every byte of 32 or more in the word area, ordered under the lexicon's language.
    const std::vector<uint8_t>& Alphabet() const { return alphabet_; }

    // Text kind: the entries, sorted case-insensitively (duplicates allowed).
    const std::vector<std::string>& TextEntries() const { return text_; }
    // Inserts a word at its sorted place and marks the lexicon modified.
    void AddWord(std::string_view Word);
    // The same for many words at once (as many AddWord calls in their order would), sorting
    // once: lists of thousands of words are read into lexicons this way.
    void AddWords(const std::vector<std::string>& Words);
    // The words added since the lexicon was loaded, in the order they came.
    const std::vector<std::string>& AddedWords() const { return added_; }
    // The text-file form: the entries joined with CR LF.
    std::string TextFileBytes() const;

    // Reads a compiled lexicon from the whole file's bytes; false when the magic, a count, a
    // size or the stream is wrong (nothing is kept then).
    bool ParseCompiled(std::span<const uint8_t> Bytes);
    // Reads a text lexicon: comment lines ("#", ";") dropped, marking the lexicon modified;
    // empty lines dropped; the rest sorted.
    void ParseText(std::string_view Bytes);

private:
    std::pair<int64_t, int64_t> Range(std::string_view Word) const;
    TLexiconKind kind_;
    TLexiconCodePage cp_;
    bool corrections_ = false;
    std::string area_;             // entries, each followed by 0 (TABs made 0)
    std::vector<uint32_t> starts_; // N + 1 offsets into area_
    std::array<uint32_t, 256> first_{}, last_{};
    std::vector<uint8_t> alphabet_;
    std::vector<std::string> text_;
    std::vector<std::string> added_;
};

enum class TLexiconLoad : uint8_t {
    Loaded,   // compiled or text lexicon in Out
    Obsolete, // a compiled lexicon of the older format: refused
    Missing,  // no such file
    Failed,   // unreadable, or a damaged compiled lexicon
};

// Loads the lexicon file Path in language Lang: a file that starts with the compiled magic
// is read as a compiled lexicon, the older magic is refused, anything else is a text lexicon.
TLexiconLoad LoadLexiconFile(const std::string& Path, uint32_t Lang,
                             std::unique_ptr<TSpellcheckLexicon>& Out);
// Writes a text lexicon to its path atomically: 0 or the system's error number.
int SaveTextLexicon(const TSpellcheckLexicon& Lexicon);

} // namespace mv
