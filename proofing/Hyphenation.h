// Hyphenation points of words: the data file "Hyphenation.dat" with one block of patterns
// and exception words per language, the user's own hyphenated words per language (kept in
// the settings), and the method that proposes syllable breaks and lets the patterns confirm,
// move or veto them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Types.h"
#include "proofing/HyphFormat.h"

namespace mv {

class TSettingsStorage;

constexpr const char* HyphDataFileName = "Hyphenation.dat";
// The settings sub-key of the user words, below the options' root key.
constexpr const char* HyphSettingsKey = "Hyphenation";
// Primary language numbers the method treats specially.
constexpr int32_t HyphLangEnglish = 9;

// The hyphenation data of one language. Words are 8-bit strings in the ANSI code page of the
// language.
class TLangHyphData {
public:
    struct TUserWord {
        AnsiString Word;  // the user's form without its hyphens
        int32_t Line = 0; // index of its form among the lines the user words were read from
    };

    // A language without data; Lang is reduced to its primary language number.
    explicit TLangHyphData(int32_t Lang);

    int32_t Lang;
    std::vector<AnsiString> Patterns;       // in file order
    std::vector<THyphException> Exceptions; // sorted by word
    std::vector<TUserWord> UserWords;       // sorted by word, case-insensitively
    std::vector<AnsiString> UserForms;      // "com-bi-na-tion", in the order of UserWords
    bool HasData = false;
    bool Changed = false;

    // Takes the patterns and exception words of an inflated block (sorting the exceptions);
    // sets HasData.
    void SetData(THyphBlock Block);
    // Replaces both user lists by the hyphenated words of Lines (hyphens removed for the
    // keys, sorted, forms in the keys' order). Does not touch Changed.
    void SetUserLines(const std::vector<AnsiString>& Lines);

    // Clears Points and fills it with the numbers of letters after which Word may break, in
    // ascending order: the user's form, else the exception word, else the pattern method.
    void Hyphenate(const AnsiString& Word, std::vector<int32_t>& Points) const;
    // The pattern method alone: Word (lower case) with a "-" at each proposed break.
    AnsiString HyphenateByPatterns(const AnsiString& Word) const;
    // Word in lower case by the language's case mapping.
    AnsiString LowerCase(const AnsiString& Word) const;
    // The code page of the language's words.
    uint32_t CodePage() const { return FCodePage; }

private:
    // One pattern: its letters and the digit standing before each letter and after the last
    // (-1 where none stands).
    struct TPattern {
        std::vector<int8_t> Digits;
    };
    // Patterns grouped by their letters; patterns with "?" are kept apart and searched one by
    // one.
    struct TPatternGroup {
        std::string Letters;
        std::vector<TPattern> Items;
    };
    void CompilePatterns();
    void GapValues(const AnsiString& Word, std::vector<int8_t>& Values) const;
    AnsiString ProposeSyllables(const AnsiString& Word) const;
    void AdjustHyphens(AnsiString& Form, const std::vector<int8_t>& Values) const;
    AnsiString PatternMethod(const AnsiString& Word) const;
    bool IsVowel(char C) const { return FVowels[uint8_t(C)]; }
    bool IsEnglish() const { return Lang == HyphLangEnglish; }

    uint32_t FCodePage = 1252;
    std::array<bool, 256> FVowels{};
    std::vector<TPatternGroup> FGroups;
    std::unordered_map<std::string, size_t> FGroupIndex;
    std::vector<size_t> FWildGroups;
    size_t FMaxPatternLength = 0;
};

// Owns the data file and one TLangHyphData per language asked for.
class THyphManager {
public:
    // Opens the data file; a missing, unreadable or foreign file leaves the manager without
    // data (after its message). UserSettings gives the user words (none when null).
    THyphManager(const std::filesystem::path& FileName, TSettingsStorage* UserSettings);
    // Reads the data from a stream standing for the file FileName (tests, fuzzing).
    THyphManager(std::unique_ptr<std::istream> Stream, const std::string& FileName,
                 TSettingsStorage* UserSettings);
    ~THyphManager();
    THyphManager(const THyphManager&) = delete;
    THyphManager& operator=(const THyphManager&) = delete;

    // The data of a language (a locale id or a primary language number), loaded on first
    // request; never null.
    TLangHyphData& GetLangData(int32_t LangId);
    // Writes the user words of the languages whose user words changed (every listed language
    // when WritingIni); with WritingIni, first loads every language the source store holds
    // user words for, so that the INI file gets them all.
    void SaveSettings(TSettingsStorage& Storage, bool WritingIni = false);

    bool Valid() const { return FValid; }
    const std::string& FileName() const { return FFileName; }
    const std::vector<std::unique_ptr<TLangHyphData>>& Languages() const { return FLanguages; }

private:
    void Open();
    void ReportCorrupt();
    bool LoadBlock(const THyphDirEntry& Entry, TLangHyphData& Data);
    void ReadUserWords(TLangHyphData& Data);

    std::unique_ptr<std::istream> FStream;
    std::string FFileName;
    TSettingsStorage* FUserSettings;
    uint64_t FFileSize = 0;
    std::vector<uint8_t> FDirectory;
    std::vector<std::unique_ptr<TLangHyphData>> FLanguages;
    bool FValid = false;
    bool FCorruptReported = false;
};

// The global manager over "Hyphenation.dat" of the program's data folder and the settings of
// the options holder, created on first call.
THyphManager& GetHyphManager();
// The global manager when something has asked for it, else null (saving the settings needs
// no manager that was never made).
THyphManager* ExistingHyphManager();
// Frees the global manager (the program's end; tests).
void FreeHyphManager();
// Where the global manager looks for the data file.
std::filesystem::path HyphDataFilePath();

// The user's lines as stored ("||" between lines) and back.
std::vector<AnsiString> SplitUserHyphLines(const std::string& Stored);
std::string JoinUserHyphLines(const std::vector<AnsiString>& Lines);

} // namespace mv
