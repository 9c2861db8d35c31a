// The Go To window: a tool window that stays open on top and moves the caret of the active
// document to a page, section, paragraph, bookmark, footnote or endnote, by number, relative
// to the current one ("+n", "-n") or step by step with Previous and Next; with its command.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/GoToRules.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

class TGoToForm : public TFloatingNonModalForm {
public:
    explicit TGoToForm(platform::TComponent* AOwner);

    platform::TListBox* GoToLstBx = nullptr;
    platform::TLabel* NumLbl = nullptr;
    platform::TEdit* NumUpDnEdt = nullptr;
    platform::TComboBox* NameCmbBx = nullptr;
    platform::TRadioButton* SortByNameRadBtn = nullptr;
    platform::TRadioButton* SortByLocatRadBtn = nullptr;
    platform::TButton* PrevBtn = nullptr;
    platform::TButton* GoToBtn = nullptr;
    platform::TButton* CloseBtn = nullptr;

    // The document the window acts on (the active one).
    void SetDoc(TDoc* Doc);
    // Selects the target with that code (the first row when absent) and updates.
    void SelectTarget(TGoToTarget Code);
    TGoToTarget Target() const;
    // Prompt, current index and count, which controls show and what the buttons read.
    void UpdateControls();
    void GoClick();
    void PrevClick();

private:
    TDoc* ActiveDoc();
    std::vector<TGoToTarget> FRows;
    TDoc* FDoc = nullptr;
    bool FUpdating = false;
    TGoToCount FCount;
};

// Creates the window on first use and shows it on Doc; it is kept until the program ends.
TGoToForm* ShowGoToWindow(TDoc& Doc);
// The window when it has been created (tests close it), else null.
TGoToForm* GoToWindow();
// Frees the window (the program's end, tests).
void FreeGoToWindow();

// The Go To command (4500).
void AddGoToCommands(TPanelCommandWindows& Table);

} // namespace mv
