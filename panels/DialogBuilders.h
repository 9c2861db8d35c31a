// Small builders the page, columns, notes, picture and font-size dialogs lay out their
// controls with: a control made on its parent at a place, with its caption, in one call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/SectionCommands.h"
#include "foundation/ui/DlgButtons.h"
#include "shell/commands/CommandManager.h"

#include "foundation/ui/ValidCmp.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace mv::dlgparts {

template <class T>
T* Make(platform::TComponent* Owner, platform::TWinControl* Parent, int L, int T_, int W, int H,
        const std::string& Caption = {}) {
    auto* C = new T(Owner);
    C->SetParent(Parent);
    C->SetBounds(L, T_, W, H);
    if (!Caption.empty()) C->SetCaption(Caption);
    return C;
}

inline platform::TLabel* Label(platform::TComponent* Owner, platform::TWinControl* Parent, int L,
                               int T, const std::string& Caption,
                               platform::TWinControl* Focus = nullptr) {
    auto* C = Make<platform::TLabel>(Owner, Parent, L, T, 110, 15, Caption);
    if (Focus) C->SetFocusControl(Focus);
    return C;
}

// A numeric edit with its spin button: hundredths (Digits 2) or whole numbers (Digits 0).
inline TUpDownEdit* NumEdit(platform::TComponent* Owner, platform::TWinControl* Parent, int L,
                            int T, int W, int32_t Min, int32_t Max, int Digits,
                            const std::string& Tail) {
    auto* E = Make<TUpDownEdit>(Owner, Parent, L, T, W, 21);
    E->SetNrOfDigitsAfterSeparator(Digits);
    E->SetMin(Min);
    E->SetMax(Max);
    E->SetTailString(Tail);
    E->SetIncrement(Digits == 0 ? 1 : 10);
    return E;
}

inline platform::TComboBox* List(platform::TComponent* Owner, platform::TWinControl* Parent, int L,
                                 int T, int W) {
    auto* C = Make<platform::TComboBox>(Owner, Parent, L, T, W, 21);
    C->SetStyle(platform::csDropDownList);
    return C;
}

// Enabled rule of the commands that need a document whose header or footer is not being
// edited.
inline bool DocNotEditingHeaderFooter(TCommandManager& Manager) {
    const TDoc* Doc = Manager.GetCommandDoc();
    return Doc && !Doc->EditedHeaderFooter;
}

// Sets a flag for the life of the scope (a dialog rewriting its controls, whose change
// handlers must then stay quiet).
class TBusyScope {
public:
    explicit TBusyScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TBusyScope() { FFlag = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& FFlag;
};

// The click came from the OK button of the dialog's button row.
inline bool IsOkButton(platform::TObject* Sender) {
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    return B && B->Kind() == dbkOK;
}

// Fills an "Apply to" list with its codes attached and selects Choice (the first row when it
// is not listed).
inline void FillApplyToCombo(platform::TComboBox* List, const std::vector<TApplyToItem>& Items,
                             uint8_t Choice) {
    int Row = 0;
    for (size_t I = 0; I < Items.size(); ++I) {
        List->Items().AddObjectW(platform::TStrings::ToWide(Items[I].Name),
                                 reinterpret_cast<void*>(uintptr_t(Items[I].Code)));
        if (Items[I].Code == Choice) Row = int(I);
    }
    List->SetItemIndex(Row);
}
// The "Apply to" list of a section dialog: only "This section", disabled, when the dialog
// edits one section; else the choices FillApplyToList offers in Mode, with Choice (which
// Adjust may change once the items are known) selected.
inline void FillSectionApplyTo(
    TDoc& Doc, uint8_t Mode, platform::TComboBox* List, uint8_t Choice, bool OneSection,
    const std::function<uint8_t(const std::vector<TApplyToItem>&, uint8_t)>& Adjust = {}) {
    std::vector<TApplyToItem> Items;
    if (OneSection) {
        Items.push_back({ApplyToName(atThisSection), atThisSection});
        Choice = atThisSection;
        List->SetEnabled(false);
    } else {
        FillApplyToList(Doc, Mode, Items, Choice);
        if (Adjust) Choice = Adjust(Items, Choice);
    }
    FillApplyToCombo(List, Items, Choice);
}

// The code of the chosen row (Fallback without one).
inline uint8_t ApplyToCode(platform::TComboBox* List, uint8_t Fallback = atWholeDocument) {
    const int Row = List->ItemIndex();
    return Row >= 0 ? uint8_t(reinterpret_cast<uintptr_t>(List->Items().Objects(Row))) : Fallback;
}

} // namespace mv::dlgparts
