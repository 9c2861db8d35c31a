// The "New Style" / "Edit Style" dialog: one style of a style sheet being edited (its name,
// base style, next paragraph style, hot key, and its character and paragraph formats through
// the Font and Paragraph dialogs). The commands "New style" and "Modify style" run it on a
// copy of the active document's style sheet and hand the result back as one undoable change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Styles.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

// Flags of the dialog.
constexpr uint8_t esNewStyle = 0x01; // caption "New Style"
constexpr uint8_t esRename = 0x02;   // the name may be edited even for a built-in style

class TEditStyleForm : public TStdDlgForm {
public:
    TEditStyleForm(platform::TComponent* AOwner, const TStyleList& List, const TStyle& Style,
                   int32_t Index, uint8_t Flags);

    const TStyleList& List;
    TStyle Style; // the working copy
    int32_t Index;
    std::vector<int32_t> Derived;
    uint32_t HotKey = 0; // the key the hot-key edit shows

    platform::TEdit* StyleNameEdt = nullptr;
    platform::TComboBox *BasedOnCmbBx = nullptr, *NextStyleCmbBx = nullptr;
    platform::TEdit* HotKeyEdt = nullptr;
    platform::TButton *FontBtn = nullptr, *ParagraphBtn = nullptr, *TabsBtn = nullptr,
                      *ListBtn = nullptr;
    platform::TLabel* DescStrLbl = nullptr;

    // The hot-key edit takes Key (as typing it does); 0 clears it.
    void SetHotKey(uint32_t Key);
    void FillControls();
    void FontClick();
    void ParagraphClick();
    void TabsClick();
    // "List...": the style's list format in the Bullets and Numbering dialog, where the style
    // may also be associated with the list another style controls.
    void ListClick();
    void ButtonsClick(platform::TObject* Sender) override;

private:
    bool FFilling = false;
    void NameChanged();
    void BasedOnChanged();
    void NextChanged();
    bool Validate();
};

// Edits Style (at Index of List, which is not changed); on OK Style takes the result.
bool ShowEditStyleDialog(const TStyleList& List, TStyle& Style, int32_t Index, uint8_t Flags);

// The list format of Style (at Index of Doc's style sheet) in the Bullets and Numbering dialog,
// where the style may also be associated with the list another style controls; true on OK,
// when Style's paragraph format took the chosen list and level (a new definition joins Doc's
// lists).
bool EditStyleList(TDoc& Doc, TStyle& Style, int32_t Index);
// The list format of style Index of Doc edited in that dialog; OK changes the document's
// style sheet as one undoable step.
void EditStyleListFormat(TDoc& Doc, int32_t Index);

// "New style" (9600) and "Modify style" (9601) on the active document's style sheet.
void AddEditStyleCommands(TPanelCommandWindows& Table);

} // namespace mv
