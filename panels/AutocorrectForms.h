// The autocorrect dialogs: the options of a language (the switches of the rules, the quote
// style and the replace pairs), the smart-space rules, the language's own flags, and the
// notice through which a whole-document AutoCorrect run offers each correction. The options
// dialog edits the live data and puts them back on Cancel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Options.h"
#include "foundation/ui/FormBase.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TAutocorrectLangOptions;
class TPanelCommandWindows;

class TAutocorrectOptionsForm : public TStdDlgForm {
public:
    TAutocorrectOptionsForm(platform::TComponent* AOwner, uint32_t Lang);
    ~TAutocorrectOptionsForm() override;

    platform::TCheckBox* AsYouTypeChkBx = nullptr;
    platform::TCheckBox* InitCapsChkBx = nullptr;
    platform::TCheckBox* CapSentChkBx = nullptr;
    platform::TButton* CapSentExceptBtn = nullptr;
    platform::TCheckBox* CapsLockChkBx = nullptr;
    platform::TCheckBox* RmvSpacesChkBx = nullptr;
    platform::TButton* RulesBtn = nullptr;
    platform::TCheckBox* RplcQuotesChkBx = nullptr;
    platform::TRadioButton* SmartQuotesRadBtn = nullptr;
    platform::TRadioButton* FrQuotesRadBtn = nullptr;
    platform::TRadioButton* GerQuotesRadBtn = nullptr;
    platform::TRadioButton* GerGuillQuotesRadBtn = nullptr;
    platform::TCheckBox* FmtUrlChkBx = nullptr;
    platform::TCheckBox* OrdinalChkBx = nullptr;
    platform::TButton* OrdinalBtn = nullptr;
    platform::TButton* FileExtsBtn = nullptr;
    platform::TCheckBox* FractChkBx = nullptr;
    platform::TButton* OtherExceptBtn = nullptr;
    platform::TCheckBox* NumberingChkBx = nullptr;
    platform::TGroupBox* RplcGrpBx = nullptr;
    platform::TCheckBox* RplcChkBx = nullptr;
    platform::TEdit* RplcEdt = nullptr;
    platform::TEdit* WithEdt = nullptr;
    // Inserts a symbol chosen from the symbol picker at the caret of WithEdt.
    platform::TButton* CharMapSpdBtn = nullptr;
    platform::TListBox* RplcLstBx = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TButton* RplcBtn = nullptr;
    platform::TButton* DelBtn = nullptr;
    platform::TButton* RestoreBtn = nullptr;
    platform::TCheckBox* SplchkChkBx = nullptr;
    platform::TButton* MoreOptBtn = nullptr;

    TAutocorrectLangOptions& LangOptions() { return *FOptions; }

    // Puts a word into the Replace box (the With box gets the focus).
    void SetReplaceText(const std::string& Text);
    // Sets every control from the values and the buttons' states.
    void UpdateControls(bool FromWith = false);
    void AddClick();
    void CharMapClick();
    void ReplaceClick();
    void DeleteClick();
    void RestoreClick();
    void ListClick();
    // OK while Add is enabled asks whether to close without adding.
    void ButtonsClick(platform::TObject* Sender) override;
    // Cancel: the language's data, the global values and the extensions back as they were.
    void Restore();

private:
    void CheckClick(platform::TObject* Sender);
    std::string ReplaceKey() const;
    std::string PairLine() const;
    void FillList(int Select);

    uint32_t FLang;
    TAutocorrectLangOptions* FOptions;
    std::unique_ptr<TAutocorrectLangOptions> FCopy;
    TAutocorrectOptions FSavedGlobal;
    bool FUpdating = false;
};

// The options dialog of a language; ReplaceText (when not empty) goes into the Replace box.
// True when closed with OK.
bool ShowAutocorrectOptionsDialog(uint32_t Lang, const std::string& ReplaceText = {});

class TAutocorrectRulesForm : public TStdDlgForm {
public:
    TAutocorrectRulesForm(platform::TComponent* AOwner, TAutocorrectLangOptions& Options);

    platform::TEdit* RightAdjEdt = nullptr; // space before these
    platform::TEdit* LeftAdjEdt = nullptr;  // space after these
    platform::TCheckBox* TwoSpacesChkBx = nullptr;
    platform::TCheckBox* NonbrSpcsChkBx = nullptr;

    // Writes the tables and the two switches.
    void Apply();

private:
    TAutocorrectLangOptions& FOptions;
};
// The smart-space rules of the language; true when closed with OK (the values then changed).
bool ShowAutocorrectRulesDialog(TAutocorrectLangOptions& Options);

class TLangSpecificFlagsForm : public TStdDlgForm {
public:
    TLangSpecificFlagsForm(platform::TComponent* AOwner, TAutocorrectLangOptions& Options,
                           const std::string& Caption);
    platform::TCheckListBox* ChkLstBx = nullptr;
    void Apply();

private:
    TAutocorrectLangOptions& FOptions;
    int FCount = 0;
};
bool ShowLangSpecificFlagsDialog(TAutocorrectLangOptions& Options, const std::string& Caption);

// The notice of a whole-document run: not modal; the run waits for one of its buttons.
class TAutocorrectForm : public TFormEx {
public:
    explicit TAutocorrectForm(platform::TComponent* AOwner);

    platform::TLabel* Correct2Lbl = nullptr;
    platform::TButton* AddExceptSpdBtn = nullptr;
    platform::TButton* OptSpdBtn = nullptr;
    platform::TButton* AcceptBtn = nullptr;
    platform::TButton* AcceptAllBtn = nullptr;
    platform::TButton* AutoCorrAllBtn = nullptr;
    platform::TButton* RejectBtn = nullptr;
    platform::TButton* RejectAllBtn = nullptr;
    platform::TButton* CancelBtn = nullptr;

    int Result = 0; // 0 none yet, 1-6 the buttons
    uint32_t Lang = 9;
    std::string Word;

    // Shows the correction and waits for a button (PollOnly: processes pending messages
    // once and answers what was pressed, 0 for nothing).
    int Ask(TDoc& Doc, const std::string& RuleText, const std::string& Word, uint32_t Lang,
            bool PollOnly);
    // A whole-document run begins: every other shown top-level window is disabled. It ends:
    // they are enabled again, the notice hides and the main window is activated.
    void DocumentRunning(bool Running);

private:
    std::vector<platform::TForm*> FDisabled;
};

// The notice the whole-document run uses (made on first use, owned here).
TAutocorrectForm& AutocorrectNotice();
void FreeAutocorrectNotice();

void AddAutocorrectCommands(TPanelCommandWindows& Table);

} // namespace mv
