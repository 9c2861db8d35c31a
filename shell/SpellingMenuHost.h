// The spelling menu of the document windows, answered by the spellcheck manager: the word at
// the caret checked with its suggestions and dictionaries, and the menu's choices (a
// suggestion replaces the word, the word goes to a user dictionary, a dictionary is edited).
#pragma once

#include "docwindow/Hooks.h"

namespace mv {

class TProgramSpelling : public TDocWindowSpelling {
public:
    bool CheckWordAtCaret(TDoc& Doc, TWordCheck& Result) override;
    void SpellingMenuChoice(TDoc& Doc, const TWordCheck& Word, int Action, int32_t Value) override;
};

} // namespace mv
