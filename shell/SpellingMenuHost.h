// The spelling menu of the document windows, answered by the spellcheck manager: the word at
// the caret checked with its suggestions and dictionaries, and the menu's choices (a
// suggestion replaces the word, the word goes to a user dictionary, a dictionary is edited).
#pragma once

#include "docwindow/Hooks.h"

namespace mv {

class TCommandManager;

// The word last checked at the caret for the spelling menu (the spellcheck manager's misspelt
// word at the caret): the word the spelling commands act on. Empty Misspelt: none.
const TWordCheck& WordUnderCheck();

// The spelling commands on the word under check: 813 Ignore All, 814 Clear Ignored Words (of
// the spellchecker of the word, else of Doc's typing language), 816 Add to Dictionary (the
// current user dictionary, a new one when there is none), 817 Edit Dictionary. False for
// another command.
bool RunSpellingCommand(int32_t Command, TDoc* Doc = nullptr);
// Delete Doubled Word (840): selects the second word of the doubled pair under check with the
// blanks before it; false when the word under check is no doubled word of Doc.
bool SelectDoubledWord(TDoc& Doc);

// Whether the current spellchecker (of the word under check, else of Doc's typing language)
// ignores words for this session: Clear Ignored Words (814) shows only then. Asks nothing and
// starts no spellchecking that has not started.
bool HasIgnoredWords(TDoc* Doc);

// Spellcheck Dialog... of the spelling menu (822): the Spellcheck command on the word under
// check alone, then, when its dialog asked for it, on the whole document from the word.
// False when there is no word under check in Doc.
bool SpellcheckFromWord(TCommandManager& Manager, TDoc& Doc);

class TProgramSpelling : public TDocWindowSpelling {
public:
    bool CheckWordAtCaret(TDoc& Doc, TWordCheck& Result) override;
    void SpellingMenuChoice(TDoc& Doc, const TWordCheck& Word, int Action, int32_t Value) override;
    // The language manager's history, most recent first.
    std::vector<int32_t> LanguageHistory() override;
};

} // namespace mv
