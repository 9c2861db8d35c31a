/*
 * Runs the dialogs that edit a paragraph's tab stops and the document's default tab width, and
 * registers the command that opens them. The tabs dialog works on its own copy: its handlers
 * change Edit, then FillList rebuilds the list box and RefreshControls brings the radio and push
 * buttons in line with the selected row. The caller's record changes only when the dialog ends
 * with OK, after ButtonsClick has stored the default width and registered the edited table. The
 * command then hands the result to the document as a single operation.
 */
#include "panels/EditTabsForm.h"

#include <any>
#include <string>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/PerformOp.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "shell/commands/CommandManager.h"

#include "panels/UiNames.h"

namespace mv {

namespace {

constexpr int32_t TabsHelpTopic = 11000;

// A length edit in hundredths of the user's unit, within the widths a tab may take.
TUpDownEdit* MakeLengthEdit(TForm* Form, int Left, int Top, int Width) {
    auto* E = new TUpDownEdit(Form);
    E->SetParent(Form);
    E->SetNrOfDigitsAfterSeparator(2);
    E->SetTailString(GetUnitSuffix());
    // The edit counts in the user's unit while the limits are in twips, so both are converted;
    // with inches, 720 twips become 50 and show as 0.50.
    E->SetMin(TwipsToUnits(MinTabPosition));
    E->SetMax(TwipsToUnits(MaxTabPosition));
    E->SetBounds(Left, Top, Width, 21);
    E->AttachUpDown();
    return E;
}

} // namespace

// ---- Tab position ----------------------------------------------------------------------------

TEditTabStopForm::TEditTabStopForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Tab position");
    SetClientSize(230, 90);
    TabStopUpDnEdt = MakeLengthEdit(this, 100, 12, 100);
    AddDialogLabel(this, "&Tab position:", 8, 15, TabStopUpDnEdt);
    SetActiveControl(TabStopUpDnEdt);
}

// The base handler runs first and may set a modal result that closes the form. For a bad entry
// that result is put back to mrNone, so the dialog stays open and the user can correct it.
void TEditTabStopForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender)) return;
    if (!TabStopUpDnEdt->IsValid()) {
        SetModalResult(platform::mrNone);
        TabStopUpDnEdt->ReportInvalid();
    }
}

// Position comes in as twips and goes out as a packed tab stop, so callers must unpack it with
// TabPosition. On cancel it keeps its old value.
bool ShowTabPositionDialog(int32_t& Position) {
    auto* F = TForm::Create<TEditTabStopForm>(nullptr);
    if (Position == NotSet)
        F->TabStopUpDnEdt->Clear();
    else
        F->TabStopUpDnEdt->SetValue(TwipsToUnits(Position));
    const bool Ok = F->ShowModal() == platform::mrOk;
    if (Ok) {
        F->TabStopUpDnEdt->ReadValue();
        Position = int32_t(PackTabStop(UnitsToTwips(F->TabStopUpDnEdt->Value()), tkLeft, tlNone));
    }
    delete F;
    return Ok;
}

// ---- Tabs ------------------------------------------------------------------------------------

TEditTabsForm::TEditTabsForm(TComponent* AOwner, const TTabsRecord& ARecord, bool AHideDefault)
    : TStdDlgForm(AOwner), Edit(ARecord.TabTable), Record(ARecord), HideDefault(AHideDefault) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Tabs");
    SetHelpTopic(TabsHelpTopic);
    SetClientSize(370, 270);

    TabStopLstBx = new TListBox(this);
    TabStopLstBx->SetParent(this);
    TabStopLstBx->SetBounds(8, 26, 110, 150);
    AddDialogLabel(this, "&Tab positions:", 8, 8, TabStopLstBx);
    // Edit.Selected is the selection the other methods work on; the list box only mirrors it, so a
    // click must be copied over before the refresh.
    TabStopLstBx->OnClick = [this](TObject*) {
        Edit.Selected = TabStopLstBx->ItemIndex();
        RefreshControls();
    };
    TabStopLstBx->OnDblClick = [this](TObject*) { ModifyClick(); };

    // This edit is created even when HideDefault is set, because FillList formats the stop
    // positions through it.
    DefTabStopUpDnEdt = MakeLengthEdit(this, 8, 206, 110);
    DefTabStopUpDnEdt->SetValue(TwipsToUnits(Record.DefaultTab));
    DefTabStopLbl = AddDialogLabel(this, "Default tab &positions:", 8, 188, DefTabStopUpDnEdt);
    if (HideDefault) {
        DefTabStopLbl->Hide();
        DefTabStopUpDnEdt->Hide();
    }

    auto* AlignBox = new TGroupBox(this);
    AlignBox->SetParent(this);
    AlignBox->SetCaption("Alignment");
    AlignBox->SetBounds(130, 8, 110, 130);
    static constexpr const char* AlignCaptions[5] = {"&left", "&center", "&right", "d&ecimal",
                                                     "&bar"};
    // The index of each button doubles as its alignment value: RefreshControls compares it with
    // Stop.Kind and RadioClick passes it on as the kind. The captions must therefore stay in the
    // order of those constants.
    for (int i = 0; i < 5; ++i) {
        auto* R = new TRadioButton(this);
        R->SetParent(AlignBox);
        R->SetCaption(AlignCaptions[i]);
        R->SetBounds(10, 20 + 21 * i, 90, 19);
        R->OnClick = [this](TObject*) { RadioClick(); };
        AlignBtns[i] = R;
    }
    auto* LeaderBox = new TGroupBox(this);
    LeaderBox->SetParent(this);
    LeaderBox->SetCaption("Leader");
    LeaderBox->SetBounds(250, 8, 110, 110);
    static constexpr const char* LeaderCaptions[4] = {"&1 none", "&2 ..........", "&3 ----------",
                                                      "&4 _____"};
    // Here too the index is the value, compared with Stop.Leader and passed on by RadioClick.
    for (int i = 0; i < 4; ++i) {
        auto* R = new TRadioButton(this);
        R->SetParent(LeaderBox);
        R->SetCaption(LeaderCaptions[i]);
        R->SetBounds(10, 20 + 21 * i, 90, 19);
        R->OnClick = [this](TObject*) { RadioClick(); };
        LeaderBtns[i] = R;
    }
    LeftAlignRadBtn = AlignBtns[0], CenterAlignRadBtn = AlignBtns[1];
    RightAlignRadBtn = AlignBtns[2], DecimalAlignRadBtn = AlignBtns[3];
    BarAlignRadBtn = AlignBtns[4];
    NoneLeaderRadBtn = LeaderBtns[0], DotsLeaderRadBtn = LeaderBtns[1];
    HyphenLeaderRadBtn = LeaderBtns[2], UlineLeaderRadBtn = LeaderBtns[3];
    AddTabStopBtn = AddDialogButton(this, "&Add...", 130, 150, 72, 24);
    EditTabStopBtn = AddDialogButton(this, "&Modify...", 208, 150, 72, 24);
    DelTabStopBtn = AddDialogButton(this, "&Delete", 286, 150, 72, 24);
    AddTabStopBtn->OnClick = [this](TObject*) { AddClick(); };
    EditTabStopBtn->OnClick = [this](TObject*) { ModifyClick(); };
    DelTabStopBtn->OnClick = [this](TObject*) { DeleteClick(); };
    // FillList has to come first, since it sets the selected row that RefreshControls shows.
    FillList();
    RefreshControls();
}

// Rebuilds the rows in table order, so that a row number is also the index of its stop. It resets
// the selection to the first row, or to -1 for an empty table; callers that want another row must
// save it before and restore it after.
void TEditTabsForm::FillList() {
    TStrings& Items = TabStopLstBx->Items();
    Items.Clear();
    for (TTabStop T : Edit.Table.Tabs)
        Items.Add(DefTabStopUpDnEdt->FormatValue(TwipsToUnits(TabPosition(T))));
    Edit.Selected = Edit.HasStops() ? 0 : -1;
}

void TEditTabsForm::RefreshControls() {
    // Checking a button from code can fire its OnClick. The flag makes RadioClick ignore such
    // clicks, which would otherwise write half-updated buttons back into the stop.
    FRefreshing = true;
    TabStopLstBx->SetItemIndex(Edit.Selected);
    const TTabStopRec Stop = Edit.SelectedStop();
    for (int i = 0; i < 5; ++i) {
        AlignBtns[i]->SetEnabled(Edit.AlignEnabled());
        // With an empty table there is no stop to show, so the HasStops test leaves all alignment
        // buttons unchecked.
        AlignBtns[i]->SetChecked(Edit.HasStops() && Stop.Kind == i);
    }
    for (int i = 0; i < 4; ++i) {
        LeaderBtns[i]->SetEnabled(Edit.LeaderEnabled());
        LeaderBtns[i]->SetChecked(Edit.LeaderEnabled() && Stop.Leader == i);
    }
    EditTabStopBtn->SetEnabled(Edit.HasStops());
    DelTabStopBtn->SetEnabled(Edit.HasStops());
    FRefreshing = false;
}

void TEditTabsForm::RadioClick() {
    if (FRefreshing || !Edit.HasStops()) return;
    // Bar is what remains when none of the first four buttons is checked; with the third one
    // checked, Kind becomes 2.
    int32_t Kind = tkBar;
    for (int i = 0; i < 4; ++i)
        if (AlignBtns[i]->Checked()) Kind = i;
    int32_t Leader = -1;
    // This looks at the stop as it was before the click. If it was a bar, the leader buttons are
    // not read and -1 is passed instead; otherwise underline is the fallback when none of the
    // first three is checked.
    if (Edit.SelectedStop().Kind != tkBar) {
        Leader = tlUnderline;
        for (int i = 0; i < 3; ++i)
            if (LeaderBtns[i]->Checked()) Leader = i;
    }
    Edit.SetKindLeader(Kind, Leader);
    RefreshControls();
}

void TEditTabsForm::AddClick() {
    // The limit is tested before a position is asked for, so the user doesn't type one in vain.
    if (Edit.Table.Count() >= MaxTabs) {
        ShowMsgDlg("The Number of Tab Positions in a Tab Table cannot exceed " +
                       std::to_string(MaxTabs) + ".",
                   mtInformation, mbOKOnly);
        return;
    }
    int32_t Pos = NotSet;
    if (!ShowTabPositionDialog(Pos)) return;
    const int32_t Twips = TabPosition(TTabStop(Pos));
    Edit.Add(Twips);
    // FillList would move the selection to the first row, so the row selected after Add is kept
    // and put back.
    const int32_t Row = Edit.Selected;
    FillList();
    Edit.Selected = Row;
    RefreshControls();
}

void TEditTabsForm::ModifyClick() {
    // A double click on the list also lands here, and the disabled Modify button does not stop
    // that, so an empty table is tested again.
    if (!Edit.HasStops()) return;
    int32_t Pos = Edit.SelectedStop().Position;
    if (!ShowTabPositionDialog(Pos)) return;
    // Only the position is handed on. The left alignment and missing leader that the position
    // dialog packs in are dropped here.
    Edit.Modify(TabPosition(TTabStop(Pos)));
    const int32_t Row = Edit.Selected;
    FillList();
    Edit.Selected = Row;
    RefreshControls();
}

void TEditTabsForm::DeleteClick() {
    Edit.Delete();
    FillList();
    RefreshControls();
}

void TEditTabsForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender)) return;
    // With the default width hidden, its edit is neither checked nor read, and Record.DefaultTab
    // keeps the value it came with.
    if (!HideDefault) {
        if (!DefTabStopUpDnEdt->IsValid()) {
            SetModalResult(platform::mrNone);
            DefTabStopUpDnEdt->ReportInvalid();
            return;
        }
        DefTabStopUpDnEdt->ReadValue();
        Record.DefaultTab = UnitsToTwips(DefTabStopUpDnEdt->Value());
    }
    // The table is registered only once the entries are accepted, and the record then refers to it
    // by the index returned.
    Record.TabTable = Edit.Register();
}

bool ShowTabsDialog(TTabsRecord& Record, int32_t SelectIndex, bool HideDefault) {
    auto* F = TForm::Create<TEditTabsForm>(nullptr, Record, HideDefault);
    // A row outside the table is ignored, which leaves the first row selected as the constructor
    // set it.
    if (SelectIndex != NotSet && SelectIndex >= 0 && SelectIndex < F->Edit.Table.Count()) {
        F->Edit.Selected = SelectIndex;
        F->RefreshControls();
    }
    const bool Ok = F->ShowModal() == platform::mrOk;
    if (Ok) Record = F->Record;
    delete F;
    return Ok;
}

void AddTabsCommands(TPanelCommandWindows& Table) {
    // Param may point to the row to select, or be null for none. The command returns false only
    // when there is no document; a cancelled dialog still counts as handled.
    Table.Add(cmTabsAt, {nullptr, [](TCommandManager& M, const void* Param) {
                             TDoc* Doc = M.GetCommandDoc();
                             if (!Doc) return false;
                             const int32_t Select =
                                 Param ? *static_cast<const int32_t*>(Param) : NotSet;
                             TTabsRecord Record;
                             Record.DefaultTab = Doc->DefaultTab;
                             // The paragraph format marks a missing table with NotSet, the
                             // dialog's record with -1, so the value is translated here.
                             const int32_t Own = Doc->CurParFormat.TabTable;
                             Record.TabTable = Own == NotSet ? -1 : Own;
                             if (!ShowTabsDialog(Record, Select, false)) return true;
                             TFormatTabsRequest Request;
                             Request.DefaultTab = Record.DefaultTab;
                             Request.TabTable = Record.TabTable;
                             Request.Fragment = *Doc->GetSelectionFragment();
                             Doc->PerformOperation(opFormatTabs, TOpArgs{std::any(Request)});
                             return true;
                         }});
}

} // namespace mv
