// The spellcheck manager and its spellcheckers. The manager owns one spellchecker per
// registered description file, picks the one for a language (with the English and primary
// language fallbacks), shares loaded lexicons between spellcheckers and drops cached results
// when a dictionary changes. A spellchecker loads lazily: registered, then its description,
// then its lexicons; it answers whether a word is correct (CheckWord), what the suggestions
// are, and keeps the session lists (ignored words, replace-all pairs) and user dictionaries.
// Words are 8-bit strings in the ANSI code page of their language.
//
// Callers outside proofing (document spellcheck, word finding, the dialogs) use:
//   GetSpellcheckManager().GetSpellchecker(Lang, Interactive) -> TSpellchecker*
//   TSpellchecker::CheckWord(Word, Lang, UseCache, &Suggestions) -> 0 / 1 / 2
//   TSpellchecker::ContextCheck(ParagraphText, Start, Len, Lang, &Suggestions) -> 0 / 2
//   TSpellchecker::AddToDictionary / IgnoreWord / GetProperCase / AddReplaceAll
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/DocPos.h"
#include "proofing/CompletionCache.h"
#include "proofing/LexiconRegistry.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckLexicon.h"

namespace mv {

class TDoc;

// The unit the spellchecker checks at a position: a stretch of one paragraph (Count 0:
// nothing to check) and whether it is an Internet or file address that is skipped.
struct TCheckSpan : TDocSpan {
    bool Skip = false;
};

// Results of CheckWord.
constexpr int SpellCorrect = 0, SpellReplaceAll = 1, SpellWrong = 2;

// Spellcheck option flags (the settings value "Flags2").
constexpr uint16_t spIgnoreCapitalized = 0x01, spIgnoreAllCaps = 0x02, spIgnoreWithNumbers = 0x04,
                   spIgnoreMixedCase = 0x08, spIgnoreAddresses = 0x10, spCaseRule = 0x20,
                   spReportDoubled = 0x40, spAsYouType = 0x80, spUnderline = 0x100;

// The suggestions of a check, best first. A scratch list is filled but neither ranked nor
// cut (callers that want only the first candidate or a capitalisation).
struct TSuggestionList {
    std::vector<std::string> Items;
    bool Scratch = false;
    void Clear() { Items.clear(); }
    bool Has(std::string_view S) const;
    // Adds S unless the list holds it already (exact comparison); true when added.
    bool Add(std::string_view S);
};

// The autocorrect data the spellchecker uses: ligatures, exceptions, the replacement entries
// and the options that bear on spelling. Filled by the autocorrect manager; the defaults give
// the ligature expansion of English and French and no lists.
class TSpellAutocorrectData {
public:
    virtual ~TSpellAutocorrectData() = default;
    // Œ œ Æ æ written out as OE, oe, AE, ae ("Oe"/"Ae" at the start of an otherwise
    // lower-case word); true when the word changed.
    virtual bool ExpandLigatures(uint32_t Lang, std::string& Word);
    // The reverse, for suggestions (default: none).
    virtual void ApplyLigatures(uint32_t /*Lang*/, std::string& /*Word*/) {}
    // The entries of the language's two exception lists.
    virtual std::vector<std::string> Exceptions(uint32_t /*Lang*/) { return {}; }
    // The replacement entries of the language: key, replacement (in the language's code page).
    virtual std::vector<std::pair<std::string, std::string>> Replacements(uint32_t /*Lang*/) {
        return {};
    }
    // French: unaccented capitals count as correctly spelt.
    virtual bool AcceptUnaccentedCapitals() { return false; }
    // Straight quotes are replaced by typographic ones, and the quote style (0 to 3).
    virtual bool ReplacesStraightQuotes(uint32_t /*Lang*/) { return false; }
    virtual int QuoteStyle(uint32_t /*Lang*/) { return 0; }
};

// What the spellchecker asks of the documents and the user.
class TSpellcheckHost {
public:
    virtual ~TSpellcheckHost() = default;
    // A dictionary changed: every open document whose background check is not idle restarts it.
    virtual void RestartBackgroundChecks() {}
    // The active document's spelling marks are repainted.
    virtual void RefreshSpellingMarks() {}
    // The word being checked is one the user has just finished typing (and may be collected
    // for word completion).
    virtual bool CheckingTypedWord() { return false; }
};

class TDoc;
struct TSpellcheckQuery;

// Answers of the Spellcheck dialog.
constexpr int SpellDialogLeave = 0, SpellDialogChange = 1, SpellDialogCancel = 3;

// The dialogs of the spellcheck: the Spellcheck dialog of the interactive run, and those the
// spellchecker opens while it changes a user dictionary (installed with the dialogs; the
// defaults leave every word as it is, take the word as it is and edit nothing).
class TSpellcheckDialogs {
public:
    virtual ~TSpellcheckDialogs() = default;
    // The Spellcheck dialog on a misspelt word or a doubled pair of Doc: SpellDialogLeave,
    // SpellDialogChange (Query.Replacement then holds the user's text) or SpellDialogCancel.
    virtual int SpellcheckDialog(TDoc& /*Doc*/, TSpellcheckQuery& /*Query*/) {
        return SpellDialogLeave;
    }
    // The capitalisation in which a word goes into a dictionary; false: cancelled.
    virtual bool AdjustWordCase(std::string& /*Word*/, uint32_t /*Lang*/) { return true; }
    // The string-list editor on a dictionary's words, with Select (when not empty) typed into
    // its edit box so that the nearest word is selected; true on OK.
    virtual bool EditWordList(std::vector<std::string>& /*Words*/, const std::string& /*Caption*/,
                              uint32_t /*Lang*/, const std::string& /*Select*/) {
        return false;
    }
    // The language chooser for a document none of whose words has a language, opened on
    // Lang; true with the chosen language in Lang when the user confirmed one.
    virtual bool ChooseTextLanguage(uint32_t& /*Lang*/) { return false; }
};

// Where the spellcheck manager finds its files and whom it asks (installed by the start-up
// root; the defaults do nothing and use the program's data folder).
struct TSpellcheckHooks {
    TSpellAutocorrectData* Autocorrect = nullptr;
    TSpellcheckHost* Host = nullptr;
    TSpellcheckDialogs* Dialogs = nullptr;
    // The program's home folder: the installed descriptions lie in its "Spellcheck/" folder
    // (empty: the program's data folder). It is only read.
    std::string HomeFolder;
    // The user's data folder (empty: the user's data folder of the desktop): its
    // "Spellcheck/" folder holds the user's copies of the descriptions, which are read in
    // preference to the installed ones, the user's lexicons and the completion caches; the
    // words of a user dictionary that cannot be written are kept there too.
    std::string UserDataFolder;
    // The program runs from removable media (full lexicon paths are then not trusted).
    bool RunsFromRemovableMedia = false;
};
void SetSpellcheckHooks(const TSpellcheckHooks& Hooks);
const TSpellcheckHooks& SpellcheckHooks();

class TSpellcheckManager;

// Messages.
extern const char* const SpellcheckerInitErrorFmt; // "Error initializing the %s spellchecker..."
extern const char* const UnregisteredSpellcheckersFmt; // question 47
extern const char* const CannotOpenFileFmt;            // "Cannot open file "%s""
constexpr uint8_t UnregisteredSpellcheckersQuestion = 47;

// One spellchecker: a description file and what it loads.
class TSpellchecker {
public:
    // DescriptionPath is where the description is written; InstalledPath (when not empty) is
    // the installed description it copies, read until the user's copy exists.
    TSpellchecker(TSpellcheckManager& Manager, std::string DescriptionPath,
                  std::string InstalledPath = {});
    ~TSpellchecker();
    TSpellchecker(const TSpellchecker&) = delete;
    TSpellchecker& operator=(const TSpellchecker&) = delete;

    const std::string& DescriptionPath() const { return descPath_; }
    // The description that is read: the user's copy when it exists, else the installed one.
    std::string ReadDescriptionPath() const;
    uint32_t Language() const { return lang_; }
    bool DescriptionLoaded() const { return descLoaded_; }
    bool LexiconsLoaded() const { return lexLoaded_; }
    // The lexicons are being loaded: a box about a lexicon that cannot be read runs a modal
    // loop, whose timers must not load them again meanwhile.
    bool LexiconsLoading() const { return loading_; }
    bool Modified() const { return modified_; }
    bool CollectsWords = true;

    bool LoadDescription(bool Interactive);
    // Writes the description and, when both completion lists have entries, the cache.
    bool SaveDescription();
    bool LoadLexicons(bool Interactive);
    void UnloadLexicons();
    void ReloadLexicons();

    // Lexicon names as written in the description, each with its loaded lexicon or none.
    struct TLexiconEntry {
        std::string Name;
        TSpellcheckLexicon* Lexicon = nullptr;
    };
    const std::vector<TLexiconEntry>& FixedLexicons() const { return fixed_; }
    const std::vector<TLexiconEntry>& EditableLexicons() const { return editable_; }
    // Kind 0 fixed, 1 editable, 2 new editable (an absent file is created empty first).
    void AddLexicon(const std::string& FileName, int Kind);
    void RemoveLexicon(size_t Index, bool Editable);
    std::string GetNewUserDictionaryName() const;
    // The file of entry Index of the fixed or editable lexicons, and of the completion cache
    // (empty until the description is loaded).
    std::string LexiconPath(size_t Index, bool Editable) const;
    const std::string& CachePath() const { return cachePath_; }
    int CurrentUserDictionary = 0;

    // Adds a word to editable lexicon Index (-1: a new user dictionary); false when the
    // capitalisation question was cancelled.
    bool AddToDictionary(std::string Word, int Index);
    // Select: a word for the editor to show selected (the Spellcheck dialog's word).
    bool EditDictionary(int Index, const std::string& Select = {});
    void IgnoreWord(std::string Word);
    // Empties the session ignore list (Clear Ignored Words); the words are checked anew.
    void ClearIgnoredWords();
    // The replace-all list of the spellcheck dialog: Word is then replaced by Replacement.
    void AddReplaceAll(const std::string& Word, const std::string& Replacement);
    // Empties the replace-all list (at the end of every interactive run).
    void ClearReplaceAll() { replaceAll_.clear(); }
    std::string GetProperCase(const std::string& Word);
    void ClearWordCaches();
    void WaitForLoaderThread();
    // The hyphenated words the word finder has decided: checked whole, or split at their
    // hyphens (emptied with the other word caches).
    std::unordered_set<std::string> HyphenatedWhole, HyphenatedSplit;

    // 0 correct, 1 in the replace-all list (its replacement is the only suggestion), 2 wrong.
    int CheckWord(std::string Word, uint32_t Lang, bool UseCache, TSuggestionList* Suggestions);
    // The check of a word already normalised; Result 0, 1 or 2.
    void CheckAndSuggest(const std::string& Word, uint32_t Lang, int& Result,
                         TSuggestionList* Suggestions);
    // A misspelt word (Paragraph[Start, Start + Len)) that is part of a multi-word lexicon
    // entry with its neighbours ("ad hoc"), or a parenthesised plural ("book(s)"): 0;
    // otherwise 2. Paragraph is in the language's code page.
    int ContextCheck(std::string_view Paragraph, size_t Start, size_t Len, uint32_t Lang,
                     TSuggestionList* Suggestions);
    // The word Paragraph[Start, Start + Len) doubled: the previous word of the paragraph,
    // separated from it only by blanks, of the same length, equal ignoring case and not a
    // number; the result is the joined text (previous word, blanks, word), else empty.
    std::string DoubledWord(std::string_view Paragraph, size_t Start, size_t Len) const;
    // Clitics stripped (English, Dutch), apostrophes normalised, ligatures expanded.
    void PrepareWordForLookup(std::string& Word, uint32_t Lang, bool StripClitics);

    // Word completion data (the loader fills them in the background).
    TCompletionList CompletionWords, CompletionPhrases;
    // The loader has finished: the lists may be read without waiting (word completion
    // while typing uses no spellchecker whose loader still runs).
    bool CompletionListsReady() const { return loaderFinished_.load(std::memory_order_acquire); }
    void CountCompletionWord(std::string_view Word);
    // The completion lists were changed in place (written back with the description).
    void CompletionListsChanged() { modified_ = true; }
    void AddCompletionPhrase(std::string_view Phrase);
    // The longest text the user may add to the completion word list.
    static constexpr size_t MaxUserCompletionText = 63;
    // Adds a text the user chose to the completion word list (leading blanks dropped): one
    // already there (case ignored) counts once more and takes the new text when that is
    // longer; a single word goes in the form the lexicons know it by (lower case when they
    // do not know it); anything else as it stands. False when the text is empty or longer
    // than MaxUserCompletionText (nothing changes).
    bool AddUserCompletionText(std::string Text);
    // The completion word list becomes Texts (sorted anew); texts that stay keep their counts.
    void SetCompletionWordTexts(const std::vector<std::string>& Texts);
    // Counts the phrases that end with a range just typed: the range with the one and with
    // the two words before it in its paragraph (Before: the paragraph's text up to the range),
    // quotes made straight. Nothing for a range shorter than 3 characters or a spellchecker
    // that does not collect words.
    void CollectCompletionPhrases(std::string_view Before, std::string_view Range);
    const std::vector<std::string>& PriorityWords() const { return priority_; }
    const std::vector<std::string>& WordCharacters() const { return wordChars_; }
    std::vector<std::string> SingularDeterminers, PluralDeterminers;

    // The lexicons searched, in lookup order (not owned).
    const std::vector<TSpellcheckLexicon*>& LexiconSet() const { return set_; }
    const TLexiconCodePage& CodePage() const { return cp_; }
    TSpellcheckLexicon* IgnoreList() const { return ignore_.get(); }

private:
    friend class TSpellLookup;
    struct TLookupContext;
    bool LookupWord(TLookupContext& C, const std::string& Word);
    bool LookupWithLanguageRules(TLookupContext& C, const std::string& Word);
    bool IsCompoundWord(TLookupContext& C, const std::string& Word, size_t From,
                        std::vector<uint8_t>& Failed);
    bool MatchWildcard(TLookupContext& C, const std::string& Candidate);
    void Suggest(TLookupContext& C, const std::string& Word);
    void RankSuggestions(TLookupContext& C, const std::string& Word);
    bool SuggestPrefixForms(TLookupContext& C, const std::string& Word, size_t& SkipSplit);
    // Word found in some lexicon ignoring case; when its first lexicon form does not fit the
    // word's capitalisation, Word takes that form.
    bool LookupDictionaryForm(uint32_t Lang, std::string& Word);
    void SuggestFrenchAccents(TLookupContext& C, const std::string& Word);
    bool IsExcluded(const std::string& Word) const;
    void AddReplacementSuggestion(TLookupContext& C, const std::string& Word, std::string_view Key);
    // Adds Candidate when it is found (capitalisation rule on).
    bool TryCandidate(TLookupContext& C, const std::string& Candidate, bool CaseRule = true);
    bool LoadLexiconEntry(size_t Index, bool Editable);
    // Lexicon Name beside the installed description (empty without one).
    std::string InstalledLexiconPath(const std::string& Name) const;
    // The lexicon of user dictionary Index, or of a new one (Index then names it).
    TSpellcheckLexicon* UserDictionary(int& Index);
    void ReleaseAllLexicons();
    void StartLoader(const std::string& CachePath);
    void Changed(); // InvalidateResults and repaint

    TSpellcheckManager& mgr_;
    std::string descPath_, installedDescPath_;
    uint32_t lang_ = 0;
    TLexiconCodePage cp_{0x0409};
    bool descLoaded_ = false, lexLoaded_ = false, modified_ = false, loading_ = false;
    std::vector<TLexiconEntry> fixed_, editable_;
    std::vector<TSpellcheckLexicon*> set_;
    std::unique_ptr<TSpellcheckLexicon> ignore_, exceptions_, acKeys_;
    std::vector<std::pair<std::string, std::string>> acPairs_; // key, replacement (key order)
    std::vector<std::pair<std::string, std::string>> replaceAll_;
    std::array<std::unordered_set<std::string>, 256> correct_;
    std::vector<std::string> wordChars_;
    std::vector<uint8_t> wordAlphabet_;
    std::vector<std::string> priority_, suffixWords_;
    std::vector<std::pair<std::string, int>> properCase_; // sorted by word; 0 given, 1 own
    uint32_t changeSnapshot_ = 0;
    std::string cachePath_;
    // The completion-cache loader: the lists are its until Finished is published.
    std::thread loader_;
    std::atomic<bool> loaderFinished_{true};
};

// The registered description files: names without folder (a full path for a file from
// elsewhere), in the manager's order, stored as the names joined with ";".
struct TSpellcheckerFileNames {
    // The stored list without empty names and later duplicates, plus the description files
    // of the Spellcheck folders (the installed one and the user's) that are not registered,
    // when the user agrees to add them (on a first start without asking).
    static std::vector<std::string> Initialize(const std::string& Stored,
                                               const std::vector<std::string>& SpellcheckFolders,
                                               bool FirstStart);
    static std::string Join(const std::vector<std::string>& Names);
};

// A word of a paragraph: the paragraph's text (8-bit, as the document holds it) and the
// word's place in it.
struct TWordPlace {
    std::string_view Paragraph;
    size_t Start = 0, Length = 0;
};

// Publishes a word's place as the manager's word under check for its lifetime.
class TWordUnderCheck {
public:
    TWordUnderCheck(TSpellcheckManager& Manager, const TWordPlace& Place);
    ~TWordUnderCheck();
    TWordUnderCheck(const TWordUnderCheck&) = delete;
    TWordUnderCheck& operator=(const TWordUnderCheck&) = delete;

private:
    TSpellcheckManager& manager_;
    const TWordPlace* saved_;
};

// Whether the word stands inside straight double quotes: the first double quote met leftwards
// from the word decides (straight: true, typographic: false); with none, the first one from
// the second character after the word rightwards. False without a place.
bool IsInsideStraightQuotes(const TWordPlace* Place);

// The entries of Lex (plain, of the candidate's length) that equal Candidate with its
// wildcard byte 1 replaced by some character of Alphabet (sorted under the lexicon's
// language), found by a divide-and-conquer join of the sorted entries and candidates.
void WildcardJoin(const TSpellcheckLexicon& Lex, std::span<const uint8_t> Alphabet,
                  const std::string& Candidate, std::vector<std::string_view>& Out);

// "s" or "es" in English, "e" or "s" in French (any case) at Paragraph[Start, Start + Len),
// with "(" right before and ")" right after it, not at the paragraph's start: "word(s)".
bool IsParenthesisedPluralSuffix(std::string_view Paragraph, size_t Start, size_t Len,
                                 uint32_t Lang);

// Expands a lexicon or description name: the name itself when it has a folder, exists and
// the program does not run from removable media; else Folder + Subfolder + its file name.
std::string ExpandSpellcheckPath(const std::string& Folder, const std::string& FileName,
                                 const std::string& Subfolder);

class TSpellcheckManager {
public:
    TSpellcheckManager();
    ~TSpellcheckManager();
    TSpellcheckManager(const TSpellcheckManager&) = delete;
    TSpellcheckManager& operator=(const TSpellcheckManager&) = delete;

    // The folder of the installed descriptions ("Spellcheck/" under the home folder).
    std::string SpellcheckFolder() const;
    // The folder of the user's descriptions and lexicons ("Spellcheck/" under the user's
    // data folder).
    std::string UserSpellcheckFolder() const;
    // Registers the names (TSpellcheckerFileNames) and creates their spellcheckers.
    void Register(const std::vector<std::string>& Names);
    const std::vector<std::string>& RegisteredNames() const { return names_; }

    TSpellchecker* GetSpellchecker(uint32_t LangId, bool Interactive);
    bool HasSpellchecker(uint32_t LangId);
    TSpellchecker* AddSpellchecker(const std::string& FileName);
    void RemoveSpellchecker(size_t Index);
    size_t Count() const { return checkers_.size(); }
    TSpellchecker& Spellchecker(size_t I) { return *checkers_[I]; }

    void InvalidateResults();
    void ReloadLexicons();
    uint32_t ChangeCount() const { return changeCount_; }
    TLexiconRegistry& Lexicons() { return registry_; }

    // Cuts the unit to check at Pos out of its paragraph: a word, a part of a hyphenated or
    // elided word, an abbreviation with its period, words glued by punctuation without a
    // blank; never running into a field. With addresses ignored (spIgnoreAddresses) an
    // address at Pos gives Span.Skip and leaves LangId alone; otherwise LangId becomes the
    // word's language. FoundChecker is the spellchecker used (null when there is none).
    void FindWordAt(TDoc& Doc, const TDocPos& Pos, TCheckSpan& Span, int32_t& LangId);
    TSpellchecker* FoundChecker = nullptr;

    // Flags: 0x01 whole-document check asked by the dialog, 0x08 ligatures expanded.
    uint8_t Flags = 0;
    static constexpr uint8_t WholeDocumentRequested = 0x01;
    // The Spellcheck command runs on the one word chosen from the spelling menu: it asks
    // about no remainder and reports nothing at the end.
    bool SingleWordCheck = false;
    // The word being checked in its paragraph, while a check of a document's word (the
    // document spellcheck, the spelling menu at the caret) asks for suggestions; null
    // otherwise. Set through TWordUnderCheck.
    const struct TWordPlace* WordUnderCheck = nullptr;

private:
    std::vector<std::unique_ptr<TSpellchecker>> checkers_;
    std::vector<std::string> names_;
    TLexiconRegistry registry_;
    uint32_t changeCount_ = 1;
};

// The one manager, created on first use with the registered names of the options; freed by
// FreeSpellcheckGlobals (each spellchecker writing what changed).
TSpellcheckManager& GetSpellcheckManager();
bool SpellcheckManagerExists();
void FreeSpellcheckGlobals();

} // namespace mv
