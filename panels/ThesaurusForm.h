// The thesaurus window and the Thesaurus command: the word at the caret or the selected word
// is looked up, the window lists its meanings and, for the chosen meaning, the related terms;
// a chosen term goes into "Replace with", and Replace puts it in the word's place (its case
// adapted to the word's) as one undoable step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/Thesaurus.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

class TThesaurusForm : public TStdDlgForm {
public:
    TThesaurusForm(platform::TComponent* AOwner, TThesaurus& Data, bool AllowReplace);

    platform::TEdit* WordEdt = nullptr;
    platform::TButton* LookUpBtn = nullptr;
    platform::TLabel* StatusLbl = nullptr;
    platform::TListBox* MeaningsLst = nullptr;
    platform::TListBox* TermsLst = nullptr;
    platform::TEdit* ReplaceEdt = nullptr;

    // Looks up the word of the edit and lists its meanings (the first one chosen).
    void LookUp();
    // The terms of the chosen meaning; the first goes into "Replace with".
    void MeaningClick();
    // A chosen term goes into "Replace with"; a double click looks it up in turn.
    void TermClick();
    void TermDblClick();
    // The chosen related term without its note in brackets; empty when none is chosen.
    std::string ChosenTerm() const;

    const std::vector<TThesaurusMeaning>& Meanings() const { return FMeanings; }

private:
    TThesaurus& FData;
    std::vector<TThesaurusMeaning> FMeanings;
};

// Shows the window for Word (UTF-8; may be empty). True when the user chose Replace, with the
// text in Result; AllowReplace false offers only Close.
bool ShowModalThesaurus(TThesaurus& Data, const std::string& Word, std::string& Result,
                        bool AllowReplace);

// The replacement as it goes into the text: trimmed, upper-cased when the word was all upper
// case, its first letter capitalised when the word's was, and "'" written as the word's own
// apostrophe (Apostrophe; 0 keeps "'").
WideString AdaptThesaurusResult(const WideString& Word, const WideString& Result,
                                char16_t Apostrophe);

// Runs the Thesaurus command on Doc with the given window (ShowModalThesaurus in the
// program): true when a word was replaced.
using TThesaurusWindow =
    std::function<bool(const std::string& Word, std::string& Result, bool AllowReplace)>;
bool RunThesaurusCommand(TDoc& Doc, const TThesaurusWindow& Window);

// The Thesaurus command (enabled while the data is installed and the document's typing
// language is English).
void AddThesaurusCommands(TPanelCommandWindows& Table);

} // namespace mv
