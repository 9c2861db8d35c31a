// The Tabs dialog (a paragraph's or style's tab table with its stops' alignment and leader,
// and the document's default tab width) and the "Tab position" dialog it asks positions
// with. The Tabs command of the paragraph menu and the ruler's double click open it.
#pragma once

#include <cstdint>

#include "foundation/ui/FormBase.h"
#include "panels/TabStopRules.h"

namespace mv {

class TUpDownEdit;
class TPanelCommandWindows;

// What the Tabs dialog edits: the default tab width in twips, the tab table index (-1 none)
// and a value passed through.
struct TTabsRecord {
    int32_t DefaultTab = 720;
    int32_t TabTable = -1;
    int32_t Extra = 0;
};

class TEditTabStopForm : public TStdDlgForm {
public:
    explicit TEditTabStopForm(platform::TComponent* AOwner);
    TUpDownEdit* TabStopUpDnEdt = nullptr;
    void ButtonsClick(platform::TObject* Sender) override;
};

// Asks for a position (empty when Position is NotSet); on OK Position holds a left stop
// without leader at the typed place.
bool ShowTabPositionDialog(int32_t& Position);

class TEditTabsForm : public TStdDlgForm {
public:
    TEditTabsForm(platform::TComponent* AOwner, const TTabsRecord& Record, bool HideDefault);

    TTabListEdit Edit;
    TTabsRecord Record;
    bool HideDefault;

    platform::TListBox* TabStopLstBx = nullptr;
    platform::TLabel* DefTabStopLbl = nullptr;
    TUpDownEdit* DefTabStopUpDnEdt = nullptr;
    platform::TRadioButton* AlignBtns[5] = {};
    platform::TRadioButton* LeaderBtns[4] = {};
    // The same buttons by name.
    platform::TRadioButton *LeftAlignRadBtn = nullptr, *CenterAlignRadBtn = nullptr,
                           *RightAlignRadBtn = nullptr, *DecimalAlignRadBtn = nullptr,
                           *BarAlignRadBtn = nullptr;
    platform::TRadioButton *NoneLeaderRadBtn = nullptr, *DotsLeaderRadBtn = nullptr,
                           *HyphenLeaderRadBtn = nullptr, *UlineLeaderRadBtn = nullptr;
    platform::TButton *AddTabStopBtn, *EditTabStopBtn, *DelTabStopBtn;

    void FillList();
    void RefreshControls();
    void AddClick();
    void ModifyClick();
    void DeleteClick();
    void ButtonsClick(platform::TObject* Sender) override;

private:
    void RadioClick();
    bool FRefreshing = false;
};

// Selects row SelectIndex (unless NotSet); on OK writes the record back.
bool ShowTabsDialog(TTabsRecord& Record, int32_t SelectIndex, bool HideDefault);

// The tabs command (209100): the dialog on the current paragraph's tabs, applied as one
// undoable change.
void AddTabsCommands(TPanelCommandWindows& Table);

} // namespace mv
