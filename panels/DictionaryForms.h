// The spellchecker's dictionary dialogs: "Spellcheckers & Dictionaries", where the user
// registers spellchecker descriptions and adds, removes, creates and edits their
// dictionaries (run inside an edit session that the opening dialog can undo), and "Add Word
// To Dictionary", which fixes the capitalisation of a word before it goes into a user
// dictionary. SpellcheckDialogs() is the role the spellcheck opens them (and the Spellcheck
// dialog) through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

class TSpellcheckEditForm : public TStdDlgForm {
public:
    explicit TSpellcheckEditForm(platform::TComponent* AOwner);

    platform::TListBox* SystemLstBx = nullptr;
    platform::TButton* AddSysBtn = nullptr;
    platform::TButton* RmvSysBtn = nullptr;
    platform::TListBox* UsrLexLstBx = nullptr;
    platform::TButton* AddUsrLexBtn = nullptr;
    platform::TButton* RmvUsrLexBtn = nullptr;
    platform::TButton* NewUsrLexBtn = nullptr;
    platform::TButton* EdtLexBtn = nullptr;
    platform::TListBox* MainLexLstBx = nullptr;
    platform::TButton* AddMainLexBtn = nullptr;
    platform::TButton* RmvMainLexBtn = nullptr;
    platform::TOpenDialog* OpenSystemDlg = nullptr;
    platform::TOpenDialog* OpenLexDlg = nullptr;
    platform::TSaveDialog* SaveLexDlg = nullptr;

    void RefreshSpellcheckerList();
    void RefreshMainLexicons();
    void RefreshUserLexicons();

    void SystemLstBxClick();
    void UsrLexLstBxClick();
    void MainLexLstBxClick();
    void AddSysBtnClick();
    void RmvSysBtnClick();
    void AddMainLexBtnClick();
    void RmvMainLexBtnClick();
    void AddUsrLexBtnClick();
    void RmvUsrLexBtnClick();
    void NewUsrLexBtnClick();
    void EdtLexBtnClick();

    int SelectedSpellchecker() const { return FSelSystem; }

private:
    TSpellchecker* Selected() const;
    void RefreshAll();
    void RefreshLexicons(bool User);
    // Adds the file chosen in OpenLexDlg or SaveLexDlg with Kind and selects its entry.
    void AddChosenLexicon(const std::string& File, int Kind);
    void AddLexiconFromFile(bool User);
    void RemoveSelectedLexicon(bool User);
    int FSelSystem = 0, FSelMain = 0, FSelUser = 0;
    bool FUpdating = false;
};

// Opens "Spellcheckers & Dictionaries" in an edit session (a session already open is set aside
// for the time of the dialog and is active again afterwards); Cancel restores what the
// session backed up. Without a session before, the new one stays open for the caller to end
// (EndSpellcheckerEditSession) or undo (RestoreSpellcheckers). True on OK.
bool ShowSpellcheckersDialog();

class TAdjustWordCaseFrm : public TStdDlgForm {
public:
    TAdjustWordCaseFrm(platform::TComponent* AOwner, const std::string& Word, uint32_t Lang);

    platform::TLabel* ExplanationLbl = nullptr;
    platform::TRadioButton* RadBtn1 = nullptr;
    platform::TRadioButton* RadBtn2 = nullptr;
    platform::TRadioButton* RadBtn3 = nullptr;
    platform::TLabel* L1 = nullptr;
    platform::TLabel* L2 = nullptr;
    platform::TLabel* L3 = nullptr;
    // The word in the form the checked option gives.
    std::string ChosenWord() const;

private:
    std::string FLower, FCapitalized, FUpper;
};

// Asks for the capitalisation of a word going into a user dictionary (Word in the code page
// of Lang); false when cancelled. Words that need no question pass unchanged.
bool AdjustWordCase(std::string& Word, uint32_t Lang);

// The dialogs of the spellcheck: the Spellcheck dialog, the capitalisation question, the
// word-list editor of a user dictionary and the language chooser for text without language
// (installed by the program's root).
class TSpellcheckDialogForms : public TSpellcheckDialogs {
public:
    int SpellcheckDialog(TDoc& Doc, TSpellcheckQuery& Query) override;
    bool AdjustWordCase(std::string& Word, uint32_t Lang) override;
    bool EditWordList(std::vector<std::string>& Words, const std::string& Caption, uint32_t Lang,
                      const std::string& Select) override;
    bool ChooseTextLanguage(uint32_t& Lang) override;
};
TSpellcheckDialogForms& SpellcheckDialogs();

} // namespace mv
