// The language dialogs: the language chooser (an owner-drawn list of the languages, the ones
// used last first) that sets the language of text, and "Default Language", which sets the
// language of new text in a document.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/ui/FormBase.h"
#include "panels/DictionaryRules.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

class TChooseLangForm : public TStdDlgForm {
public:
    // Options: clOfferNone, clAlwaysReport.
    TChooseLangForm(platform::TComponent* AOwner, uint32_t LangId, int Options);

    platform::TListBox* LangLstBx = nullptr;
    const TLanguageEntries& Languages() const { return FEntries; }
    // The selected entry's language; NoLanguageChosen when none is selected.
    uint32_t ChosenLanguage() const;

private:
    TLanguageEntries FEntries;
};

// The language chooser on LangId; true when the user confirmed a language that differs
// from LangId (or, with clAlwaysReport, any confirmation). On confirmation LangId holds the
// choice, which joins the recently used languages.
bool ChooseLanguage(uint32_t& LangId, int Options, const std::string& Caption, int32_t HelpTopic);

class TDefLangForm : public TStdDlgForm {
public:
    TDefLangForm(platform::TComponent* AOwner, TDoc& Doc);

    platform::TCheckBox* DefLangChkBx = nullptr;
    platform::TComboBox* LangCmbBx = nullptr;
    platform::TButton* DefaultBtn = nullptr;
    const TLanguageEntries& Languages() const { return FEntries; }
    // The language the dialog gives: the combo's when the box is ticked, else 0 (none).
    int32_t ChosenLanguage() const;

    void DefLangChkBxClick();
    // Offers the choice to the default document template.
    void DefaultBtnClick();
    // OK: the document's default language becomes the choice (an undoable step), and a
    // chosen language joins the recently used ones.
    void Apply();

private:
    TDoc& FDoc;
    TLanguageEntries FEntries;
};

// "Default Language" on Doc; true on OK (the choice is then applied).
bool ShowDefaultLanguageDialog(TDoc& Doc);

// Language (the selection's language through the chooser; also the languages searched for and
// replaced with by the Find / Replace window) and Default Language.
void AddLanguageCommands(TPanelCommandWindows& Table);

} // namespace mv
