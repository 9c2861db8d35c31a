/*
 * Works out what the dictionary and language dialogs show and return, as free functions that keep
 * no state and touch no control. File names are compared by their last path part, and
 * IndexOfFileName and SameFileNames both build on SameFileName. LanguageEntries builds a list that
 * LanguageEntryIndex then searches, so the indexes of the two agree only while the list stays
 * unchanged.
 */
#include "panels/DictionaryRules.h"

#include <algorithm>
#include <cctype>

#include "proofing/SpellWords.h"
#include "proofing/SpellcheckLexicon.h"

namespace mv {

std::string FileNameOnly(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

TWordCaseChoice WordCaseChoice(const std::string& Word, uint32_t Lang) {
    TWordCaseChoice c;
    const TLexiconCodePage cp(Lang);
    for (char ch : Word) {
        c.Lower += char(cp.Lower(uint8_t(ch)));
        c.Upper += char(cp.Upper(uint8_t(ch)));
    }
    // Returning here leaves Ask false and Capitalized empty, so a caller must test Ask before
    // offering the forms.
    if (Word.size() <= 1 || Word == c.Lower || LexCaseClasses(cp, Word).MixedPart) return c;
    c.Ask = true;
    // The low ten bits of a Windows language identifier are the primary language, 9 being English:
    // 1033 & 0x3FF gives 9, whatever the region.
    const bool apostrophe = (Lang & 0x3FF) == 9 || IsElisionLanguage(Lang);
    c.Capitalized = c.Lower;
    // Works in place, since upper-casing leaves the separators alone: English "o'neil-smith"
    // becomes "O'Neil-Smith", elsewhere without elision "O'neil-Smith".
    for (size_t i = 0; i < c.Capitalized.size(); ++i)
        if (i == 0 || c.Capitalized[i - 1] == '-' || (apostrophe && c.Capitalized[i - 1] == '\''))
            c.Capitalized[i] = char(cp.Upper(uint8_t(c.Capitalized[i])));
    c.Preselected = Word == c.Upper ? 3 : 2;
    return c;
}

bool SameFileName(const std::string& A, const std::string& B) {
    const std::string a = FileNameOnly(A), b = FileNameOnly(B);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char X, char Y) {
               return std::tolower(uint8_t(X)) == std::tolower(uint8_t(Y));
           });
}

bool SameFileNames(const std::vector<std::string>& A, const std::vector<std::string>& B) {
    // The sizes are compared first because this form of std::equal reads as many entries from B as
    // A has.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), SameFileName);
}

int IndexOfFileName(const std::vector<std::string>& Names, const std::string& Path) {
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameFileName(Names[i], Path)) return int(i);
    return -1;
}

std::string SpellcheckerEntry(const std::string& RegisteredName, bool Loaded,
                              const std::string& LanguageName) {
    if (Loaded && !LanguageName.empty()) return LanguageName;
    std::string name = FileNameOnly(RegisteredName);
    const size_t dot = name.rfind('.');
    // Only the last extension goes ("a.b.dat" gives "a.b"), and a leading dot is kept so the entry
    // cannot become empty.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

TDictionaryButtons DictionaryButtons(bool HasSpellcheckers, bool SelectedReady, size_t MainCount,
                                     size_t UserCount) {
    TDictionaryButtons b;
    b.Lists = HasSpellcheckers;
    b.AddMain = HasSpellcheckers && SelectedReady;
    b.RemoveMain = b.AddMain && MainCount > 0;
    b.RemoveUser = b.AddMain && UserCount > 0;
    return b;
}

TLanguageEntries LanguageEntries(const std::vector<uint32_t>& History,
                                 const std::vector<uint32_t>& Known, uint32_t Passed,
                                 bool OfferNone) {
    TLanguageEntries e;
    e.Langs = History;
    // Three history entries give 2, none gives -1. A language in both History and Known is listed
    // twice, and LanguageEntryIndex finds the earlier one.
    e.SeparatorAt = int(History.size()) - 1;
    if (OfferNone) e.Langs.push_back(NeutralLanguage);
    e.Langs.insert(e.Langs.end(), Known.begin(), Known.end());
    if (Passed != 0 && Passed != NoLanguageChosen &&
        std::find(e.Langs.begin(), e.Langs.end(), Passed) == e.Langs.end())
        e.Langs.push_back(Passed);
    return e;
}

int LanguageEntryIndex(const TLanguageEntries& Entries, uint32_t Lang) {
    const auto it = std::find(Entries.Langs.begin(), Entries.Langs.end(), Lang);
    return it == Entries.Langs.end() ? -1 : int(it - Entries.Langs.begin());
}

bool LanguageChoiceReported(bool Confirmed, uint32_t Passed, uint32_t Chosen, int Options) {
    return Confirmed && (Chosen != Passed || (Options & clAlwaysReport) != 0);
}

} // namespace mv
