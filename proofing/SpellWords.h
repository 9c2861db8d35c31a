// Small helpers on words in a language's code page, shared by lookup and suggestions.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "proofing/SpellcheckManager.h"

namespace mv {

inline bool IsUpperByte(const TLexiconCodePage& Cp, uint8_t B) {
    return Cp.Lower(B) != B;
}
inline bool IsLowerByte(const TLexiconCodePage& Cp, uint8_t B) {
    return Cp.Upper(B) != B;
}
inline bool IsAllLower(const TLexiconCodePage& Cp, std::string_view S) {
    for (char c : S)
        if (IsUpperByte(Cp, uint8_t(c))) return false;
    return true;
}
inline bool IsAllUpper(const TLexiconCodePage& Cp, std::string_view S) {
    for (char c : S)
        if (IsLowerByte(Cp, uint8_t(c))) return false;
    return true;
}
inline std::string UpperOf(const TLexiconCodePage& Cp, std::string S) {
    for (char& c : S)
        c = char(Cp.Upper(uint8_t(c)));
    return S;
}
inline std::string LowerOf(const TLexiconCodePage& Cp, std::string S) {
    for (char& c : S)
        c = char(Cp.Lower(uint8_t(c)));
    return S;
}
inline std::string FirstUpperOf(const TLexiconCodePage& Cp, std::string S) {
    if (!S.empty()) S[0] = char(Cp.Upper(uint8_t(S[0])));
    return S;
}
inline bool StartsUpper(const TLexiconCodePage& Cp, std::string_view S) {
    return !S.empty() && IsUpperByte(Cp, uint8_t(S[0]));
}
inline bool IsLetterByte(const TLexiconCodePage& Cp, uint8_t B) {
    return IsUpperByte(Cp, B) || IsLowerByte(Cp, B);
}

// Apostrophe-like bytes: 39, 96, 145, 146, and 180 when it is the same character in the
// language's code page as in the program's.
bool IsApostrophe(uint8_t B, const TLexiconCodePage& Cp);
// Typographic double quotes made straight, apostrophe-like characters made "'".
std::string NormalizeQuotes(std::string Word, const TLexiconCodePage& Cp);
bool IsElisionLanguage(uint32_t Lang);
// Danish, German, Finnish, Dutch, Norwegian and Swedish join words into compounds.
inline bool IsCompoundLanguage(uint32_t Primary) {
    return Primary == 6 || Primary == 7 || Primary == 11 || Primary == 19 || Primary == 20 ||
           Primary == 29;
}

// The positions of the first Max characters of Word that begin one of the Groups (each a
// character followed by its other forms), with the group of each.
inline void GroupPositions(std::string_view Word, std::span<const char* const> Groups, size_t Max,
                           std::vector<size_t>& At, std::vector<const char*>& Group) {
    for (size_t i = 0; i < Word.size() && At.size() < Max; ++i)
        for (const char* g : Groups)
            if (Word[i] == g[0]) {
                At.push_back(i);
                Group.push_back(g);
            }
}

// The installed autocorrect data and host, or harmless defaults.
TSpellAutocorrectData& SpellAutocorrect();
TSpellcheckHost& SpellHost();

// The state of one check (CheckAndSuggest and the lookups it makes).
struct TSpellchecker::TLookupContext {
    uint32_t Lang = 0;
    TSuggestionList* Sugg = nullptr;
    bool SuggestionMode = false; // add every entry equal to a looked-up string, all lexicons
    bool Collect = false;        // count found words for word completion
    bool CaseRule = true;        // the capitalisation rule of the lookup
    bool Wildcard = false;       // byte 1 stands for any one character
    bool AcKeys = false;         // the autocorrect keys are searched last
    bool Excluded = false;       // an exclusion entry names the word
    int Direct = 0, Corrections = 0;
};

} // namespace mv
