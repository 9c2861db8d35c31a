// The rules of the dictionary and language dialogs, without windows: the capitalisation
// choices offered for a word going into a user dictionary, the entries and button states of
// the spellcheckers dialog, and the entries and result of the language choosers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// "No language chosen" in the language chooser's answer.
constexpr uint32_t NoLanguageChosen = 0x80000000u;
// The neutral language listed as "<none>".
constexpr uint32_t NeutralLanguage = 1024;

// The capitalisations a word may go into a dictionary with ("Add Word To Dictionary").
struct TWordCaseChoice {
    // False: the word goes in as it is, without asking (one character, all lower case, or a
    // part in mixed case such as "McDONALD").
    bool Ask = false;
    std::string Lower, Capitalized, Upper;
    // The option preselected: 2 (capitalized) or 3 (upper case, for a word in upper case).
    int Preselected = 2;
};
// Word is in the ANSI code page of Lang. The capitalized form has the first character and
// every one after "-" (and after "'" in English and the elision languages) in upper case.
TWordCaseChoice WordCaseChoice(const std::string& Word, uint32_t Lang);

// The file name of a path, without its folder.
std::string FileNameOnly(const std::string& Path);
// File names compared without their folders, case ignored.
bool SameFileName(const std::string& A, const std::string& B);
// Two lists whose entries are the same file names in the same order (SameFileName).
bool SameFileNames(const std::vector<std::string>& A, const std::vector<std::string>& B);
// The index of the name in Names with the file name of Path; -1 when none.
int IndexOfFileName(const std::vector<std::string>& Names, const std::string& Path);
// A registered spellchecker's entry: its language's name when the description loaded and
// the language is known (LanguageName not empty), else the file name without folder and
// extension.
std::string SpellcheckerEntry(const std::string& RegisteredName, bool Loaded,
                              const std::string& LanguageName);

// The enabled states of the spellcheckers dialog's dictionary controls.
struct TDictionaryButtons {
    bool Lists = false;                          // the two dictionary lists
    bool AddMain = false;                        // "Add..." of both lists and "New..."
    bool RemoveMain = false, RemoveUser = false; // "Remove" (and "Edit..." for user ones)
};
TDictionaryButtons DictionaryButtons(bool HasSpellcheckers, bool SelectedReady, size_t MainCount,
                                     size_t UserCount);

// The entries of a language list: the recently used languages, "<none>" when offered, every
// known language, and Passed when it is a language not listed yet. SeparatorAt is the last
// recently used entry (-1 without history).
struct TLanguageEntries {
    std::vector<uint32_t> Langs;
    int SeparatorAt = -1;
};
TLanguageEntries LanguageEntries(const std::vector<uint32_t>& History,
                                 const std::vector<uint32_t>& Known, uint32_t Passed,
                                 bool OfferNone);
// The entry of Lang the list starts on (the first one); -1 when none.
int LanguageEntryIndex(const TLanguageEntries& Entries, uint32_t Lang);

// Language chooser options: 1 offer "<none>", 2 report OK even when nothing changed.
constexpr int clOfferNone = 1, clAlwaysReport = 2;
// Whether the chooser reports a choice: confirmed, and the language changed or option 2.
bool LanguageChoiceReported(bool Confirmed, uint32_t Passed, uint32_t Chosen, int Options);

} // namespace mv
