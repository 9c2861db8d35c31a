// The Spellcheck dialog of the interactive spellcheck run and the Spellcheck command: the
// dialog shows one misspelt word (or doubled pair) with its suggestions and lets the user
// change it, leave it, ignore it for the session, record a replacement for the rest of the
// run, add the word or its replacement to a user dictionary, or cancel the run.
#pragma once

#include <string>

#include "foundation/ui/FormBase.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/DocumentSpellcheck.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

class TSpellcheckForm : public TFormEx {
public:
    TSpellcheckForm(platform::TComponent* AOwner, TSpellcheckQuery& Query);

    // Button actions, as their tags number them.
    enum TAction {
        aChange,
        aChangeAll,
        aIgnore,
        aIgnoreAll,
        aAddWord,
        aAddReplacement,
        aEdit,
        aCancel
    };

    platform::TLabel* MisspeltWordLbl = nullptr;
    platform::TEdit* MisspeltWordEdt = nullptr;
    platform::TEdit* RplcWithEdt = nullptr;
    platform::TListBox* SuggestLstBx = nullptr;
    platform::TButton* ChangeBtn = nullptr;
    platform::TButton* ChangeAllBtn = nullptr;
    platform::TButton* IgnoreBtn = nullptr;
    platform::TButton* IgnoreAllBtn = nullptr;
    platform::TButton* AddToLexBtn = nullptr;
    platform::TButton* AddReplacementToLexBtn = nullptr;
    platform::TComboBox* LexCmbBx = nullptr;
    platform::TButton* EditLexBtn = nullptr;
    platform::TButton* CancelBtn = nullptr;

    // Carries out a button's action (closing the dialog where the action does).
    void Act(int Action);
    void UpdateActionHints();
    // Up, Down, Page Up and Page Down in the replacement box select a suggestion and copy it
    // into the box; false for other keys.
    bool MoveInSuggestions(uint16_t Key);
    // 0 leave the word, 1 change it (the replacement is then in the query).
    int Chosen = SpellDialogLeave;

private:
    TSpellcheckQuery& Q;
    bool EnsureUserDictionary();
    std::string ToText(const std::string& Word) const; // code page to the edits' UTF-8
    std::string FromText(const std::string& Text) const;
};

// Shows the dialog for the query; SpellDialogLeave, SpellDialogChange (Query.Replacement
// holds the text) or SpellDialogCancel.
int ShowSpellcheckDialog(TDoc& Doc, TSpellcheckQuery& Query);

// The Spellcheck command: the interactive run over the active document with the dialog.
void AddSpellcheckCommands(TPanelCommandWindows& Table);

// Hints and messages of the dialog.
extern const char* const SpellcheckCaptionFmt; // "Spellcheck - %s"
extern const char* const NoSuggestionsText;    // "(no suggestions)"

} // namespace mv
