/*
 * Edits the sound settings of the manager it is given, live: a change is written into
 * FManager.Settings at once, then the event list is repainted and the controls below it are
 * refreshed. Saved holds the settings as they were on opening, and Closed puts them back unless
 * the dialog ended with OK, so Closed has to be called after ShowModal. A change of scheme goes
 * through ShowScheme first, because the icons and the Play button depend on the scheme the manager
 * has loaded.
 */
#include "panels/SoundSettingsForm.h"

#include <filesystem>
#include <memory>

#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Resources.h"
#include "foundation/Settings.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "shell/SoundEvents.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t SoundsHelpTopic = 23000;
constexpr int IconSide = 16;

// The state icons, drawn: a speaker for a sound (blue: the user's own, green: the scheme's),
// struck through in red when the event is switched off.
void DrawStateIcon(TCanvas& C, int32_t Icon, int X, int Y) {
    // The even icons are the switched-off ones. Icon 0 has no speaker, only the red stroke: the
    // event is off and has no sound.
    const bool Off = Icon == 0 || Icon == 2 || Icon == 4;
    if (Icon != 0) {
        C.Brush().Color = Icon >= 3 ? TColor(0x00C06000) : TColor(0x0000A000);
        C.FillRect({X + 2, Y + 5, X + 6, Y + 11});
        // The cone is five columns, each one pixel wide, that grow by a pixel above and below per
        // step: 6 high at I = 0, 14 high at I = 4.
        for (int I = 0; I < 5; ++I)
            C.FillRect({X + 6 + I, Y + 5 - I, X + 7 + I, Y + 11 + I});
    }
    if (Off) {
        C.Brush().Color = TColor(0x000000D0);
        for (int I = 0; I < 14; ++I)
            C.FillRect({X + 1 + I, Y + 1 + I, X + 3 + I, Y + 2 + I});
    }
}

std::string BareName(const std::string& Path) {
    return std::filesystem::path(Path).filename().string();
}

} // namespace

TSoundSettingsForm::TSoundSettingsForm(TComponent* AOwner, TSoundManager& Manager)
    : TStdDlgForm(AOwner), Saved(Manager.Settings), FManager(Manager) {
    SetCaption("Sounds");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetHelpTopic(SoundsHelpTopic);
    SetClientSize(420, 390);

    auto* SchemeLbl = new TLabel(this);
    SchemeLbl->SetParent(this);
    SchemeLbl->SetCaption("Sound sche&me:");
    SchemeLbl->SetBounds(8, 12, 90, 16);
    SchemeEdt = new TEdit(this);
    SchemeEdt->SetParent(this);
    SchemeEdt->SetReadOnly(true);
    SchemeEdt->SetBounds(100, 8, 144, 22);
    SchemeLbl->SetFocusControl(SchemeEdt);
    BrowseBtn = new TButton(this);
    BrowseBtn->SetParent(this);
    BrowseBtn->SetCaption("&Browse...");
    BrowseBtn->SetBounds(250, 7, 80, 24);
    BrowseBtn->OnClick = [this](TObject*) { BrowseBtnClick(); };
    RmvBtn = new TButton(this);
    RmvBtn->SetParent(this);
    RmvBtn->SetCaption("&Remove");
    RmvBtn->SetBounds(334, 7, 78, 24);
    RmvBtn->OnClick = [this](TObject*) { RmvBtnClick(); };

    auto* Events = new TGroupBox(this);
    Events->SetParent(this);
    Events->SetCaption("Events");
    Events->SetBounds(8, 40, 404, 300);
    EventLstBx = new TListBox(this);
    EventLstBx->SetParent(Events);
    EventLstBx->SetBounds(8, 20, 388, 170);
    EventLstBx->SetStyle(lbOwnerDrawFixed);
    EventLstBx->SetItemHeight(IconSide + 2);
    EventLstBx->OnClick = [this](TObject*) { EventLstBxClick(); };
    EventLstBx->OnDblClick = [this](TObject*) { PlayBtnClick(); };
    EventLstBx->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        DrawLine(Index, Rect);
    };
    auto* CustLbl = new TLabel(this);
    CustLbl->SetParent(Events);
    CustLbl->SetCaption("Custom sound:");
    CustLbl->SetBounds(8, 200, 100, 16);
    CustSndEdt = new TEdit(this);
    CustSndEdt->SetParent(Events);
    CustSndEdt->SetReadOnly(true);
    CustSndEdt->SetBounds(8, 218, 220, 22);
    CustSndBrowseBtn = new TButton(this);
    CustSndBrowseBtn->SetParent(Events);
    CustSndBrowseBtn->SetCaption("Br&owse...");
    CustSndBrowseBtn->SetBounds(234, 217, 78, 24);
    CustSndBrowseBtn->OnClick = [this](TObject*) { CustSndBrowseBtnClick(); };
    CustSndClearBtn = new TButton(this);
    CustSndClearBtn->SetParent(Events);
    CustSndClearBtn->SetCaption("C&lear");
    CustSndClearBtn->SetBounds(318, 217, 78, 24);
    CustSndClearBtn->OnClick = [this](TObject*) { CustSndClearBtnClick(); };
    PlayBtn = new TButton(this);
    PlayBtn->SetParent(Events);
    PlayBtn->SetCaption("&Play");
    PlayBtn->SetBounds(8, 256, 70, 24);
    PlayBtn->OnClick = [this](TObject*) { PlayBtnClick(); };
    EnableChkBx = new TCheckBox(this);
    EnableChkBx->SetParent(Events);
    EnableChkBx->SetCaption("&Enabled");
    EnableChkBx->SetBounds(88, 259, 80, 18);
    EnableChkBx->OnClick = [this](TObject* Sender) { EnableControlClick(Sender); };
    EnableAllBtn = new TButton(this);
    EnableAllBtn->SetParent(Events);
    EnableAllBtn->SetCaption("Enable &All");
    EnableAllBtn->SetBounds(190, 256, 100, 24);
    EnableAllBtn->OnClick = [this](TObject* Sender) { EnableControlClick(Sender); };
    DisableAllBtn = new TButton(this);
    DisableAllBtn->SetParent(Events);
    DisableAllBtn->SetCaption("Di&sable All");
    DisableAllBtn->SetBounds(296, 256, 100, 24);
    DisableAllBtn->OnClick = [this](TObject* Sender) { EnableControlClick(Sender); };

    SetSchemeDlg = new platform::TOpenDialog(this);
    SetSchemeDlg->Title = "Choose Sound Scheme";
    SetSchemeDlg->Filter = "Sound Schemes (*.wzb)|*.wzb|All Files (*.*)|*.*";
    SetSchemeDlg->DefaultExt = "wzb";
    SetSchemeDlg->Options |= platform::ofPathMustExist | platform::ofFileMustExist;
    OpenWavDlg = new platform::TOpenDialog(this);
    OpenWavDlg->Title = "Choose Sound File";
    OpenWavDlg->Filter = "Sound Files (*.wav)|*.wav|All Files (*.*)|*.*";
    OpenWavDlg->DefaultExt = "wav";
    OpenWavDlg->Options |= platform::ofPathMustExist | platform::ofFileMustExist;

    // Loads the scheme before the first ShowEvent, which asks the manager whether the scheme has a
    // sound for the event.
    ShowScheme();
    // One line per row of the built-in event-name table, in its order, each with its event.
    std::vector<TIdTableEntry> Names;
    LoadIdTableStrings(GetResourceData(rnEventNames, rtEventNames), Names);
    // The event id itself is stored in the object pointer. It is not an address and must not be
    // dereferenced or freed; SelectedEvent and DrawLine cast it back.
    for (const TIdTableEntry& E : Names)
        EventLstBx->Items().AddObject(E.Text, reinterpret_cast<void*>(static_cast<intptr_t>(E.Id)));
    EventLstBx->SetItemIndex(0);
    ShowEvent();
    SetActiveControl(EventLstBx);
}

// Gives 0 when no row is selected. The other methods treat 0 as no event, so a real event must not
// have that id.
int32_t TSoundSettingsForm::SelectedEvent() const {
    const int I = EventLstBx->ItemIndex();
    if (I < 0) return 0;
    return int32_t(reinterpret_cast<intptr_t>(EventLstBx->Items().Objects(I)));
}

// The user's own sound takes precedence over the scheme's. A switched-off event with both gives 4,
// with only the scheme's 2, with neither 0. The result -1 means no icon: no scheme is loaded, or
// the event is on but has no sound.
int32_t TSoundSettingsForm::StateIcon(int32_t Event) {
    if (!FManager.SchemeLoaded()) return -1;
    const bool Off = FManager.Settings.IsDisabled(Event);
    if (!FManager.Settings.CustomSound(Event).empty()) return Off ? 4 : 3;
    if (FManager.HasSchemeSound(Event)) return Off ? 2 : 1;
    return Off ? 0 : -1;
}

void TSoundSettingsForm::DrawLine(int Index, const TRect& Rect) {
    TCanvas& C = EventLstBx->Canvas();
    // The background is filled before the index check, so a call for a row that does not exist
    // still leaves a blank line.
    C.FillRect(Rect);
    if (Index < 0 || Index >= EventLstBx->Count()) return;
    const int32_t Event = int32_t(reinterpret_cast<intptr_t>(EventLstBx->Items().Objects(Index)));
    const int32_t Icon = StateIcon(Event);
    // Centres the icon: in a row 18 high (IconSide + 2) it starts 1 below the top.
    const int Top = Rect.Top + (Rect.Bottom - Rect.Top - IconSide) / 2;
    if (Icon >= 0) DrawStateIcon(C, Icon, Rect.Left + 3, Top);
    const std::string Name = EventLstBx->Items().Strings(Index);
    const WideString Text = platform::AnsiToWideAcp(Name);
    // The text starts 25 from the row's left edge with or without an icon, so the names line up.
    C.TextOut(Rect.Left + 3 + IconSide + 6,
              Rect.Top + (Rect.Bottom - Rect.Top - C.TextHeight(Text)) / 2, Text);
}

// Has the manager load whatever scheme the settings name now. After a change of scheme, the
// callers repaint the list and call ShowEvent, since both depend on what was loaded.
void TSoundSettingsForm::ShowScheme() {
    FManager.LoadScheme();
    const bool Has = !FManager.Settings.SchemeFile.empty();
    SchemeEdt->SetTextW(
        platform::Utf8ToWide(Has ? BareName(FManager.Settings.SchemeFile) : std::string("(None)")));
    RmvBtn->SetEnabled(Has);
}

// With no event selected Custom stays empty, so the sound field, its two buttons, Play and the
// check box all end up disabled.
void TSoundSettingsForm::ShowEvent() {
    const int32_t Event = SelectedEvent();
    const std::string Custom = Event ? FManager.Settings.CustomSound(Event) : std::string();
    CustSndEdt->SetTextW(platform::Utf8ToWide(Custom));
    CustSndEdt->SetEnabled(!Custom.empty());
    CustSndClearBtn->SetEnabled(!Custom.empty());
    PlayBtn->SetEnabled(Event && (!Custom.empty() || FManager.HasSchemeSound(Event)));
    // EnableControlClick flips the event's state, and FUpdating makes it ignore a click raised by
    // SetChecked. Without the flag, merely selecting an event could switch it on or off.
    FUpdating = true;
    EnableChkBx->SetChecked(Event && !FManager.Settings.IsDisabled(Event));
    FUpdating = false;
    CustSndBrowseBtn->SetEnabled(Event != 0);
    EnableChkBx->SetEnabled(Event != 0);
}

void TSoundSettingsForm::BrowseBtnClick() {
    SetSchemeDlg->InitialDir = ProgramFolder;
    // Cancel leaves both the settings and the loaded scheme as they were.
    if (!SetSchemeDlg->Execute()) return;
    FManager.Settings.SchemeFile = SetSchemeDlg->FileName;
    ShowScheme();
    EventLstBx->Invalidate();
    ShowEvent();
}

void TSoundSettingsForm::RmvBtnClick() {
    FManager.Settings.SchemeFile.clear();
    ShowScheme();
    EventLstBx->Invalidate();
    ShowEvent();
}

void TSoundSettingsForm::EventLstBxClick() {
    ShowEvent();
}

void TSoundSettingsForm::CustSndBrowseBtnClick() {
    const int32_t Event = SelectedEvent();
    if (!Event || !OpenWavDlg->Execute()) return;
    FManager.Settings.SetCustomSound(Event, OpenWavDlg->FileName);
    EventLstBx->Invalidate();
    ShowEvent();
}

void TSoundSettingsForm::CustSndClearBtnClick() {
    // No test for event 0 is made here: the Clear button is enabled only when ShowEvent has found
    // a custom sound, which takes a selected event.
    FManager.Settings.SetCustomSound(SelectedEvent(), {});
    EventLstBx->Invalidate();
    ShowEvent();
}

// A double-click in the list also comes here, even while the Play button is disabled, so the event
// may have no sound at all.
void TSoundSettingsForm::PlayBtnClick() {
    const int32_t Event = SelectedEvent();
    if (!Event) return;
    if (!FManager.PlayEventSound(Event)) ShowWarningMsg("Unable to play sound");
}

void TSoundSettingsForm::EnableControlClick(TObject* Sender) {
    if (FUpdating) return;
    TSoundSettings& S = FManager.Settings;
    if (Sender == EnableChkBx) {
        const int32_t Event = SelectedEvent();
        if (!Event) return;
        // The new state comes from the settings, not from the box: an enabled event becomes
        // disabled and the other way round. ShowEvent below then sets the box to match.
        S.SetDisabled(Event, !S.IsDisabled(Event));
    } else if (Sender == EnableAllBtn) {
        S.DisabledEvents.clear();
    } else if (Sender == DisableAllBtn) {
        // Emptied first so that ids disabled earlier are not added a second time. Ids outside
        // NamedSoundEvents drop out as well.
        S.DisabledEvents.clear();
        for (const TSoundEvent& E : NamedSoundEvents())
            S.DisabledEvents.push_back(E.Id);
    }
    EventLstBx->Invalidate();
    ShowEvent();
}

void TSoundSettingsForm::Closed(int ModalResult) {
    if (ModalResult == platform::mrOk) return;
    // The edits went straight into the manager, so the whole saved copy is put back. The scheme is
    // loaded again because the manager may still hold one chosen in the dialog.
    FManager.Settings = Saved;
    FManager.LoadScheme();
}

bool ShowSoundSettingsDialog(TSoundManager& Manager) {
    std::unique_ptr<TSoundSettingsForm> Form(new TSoundSettingsForm(nullptr, Manager));
    const int Result = Form->ShowModal();
    Form->Closed(Result);
    return Result == platform::mrOk;
}

void AddSoundSettingsCommands(TPanelCommandWindows& Table) {
    // The dialog needs no document.
    Table.Add(cmSoundSettings, {[](TCommandManager&) { return GetSoundManager() != nullptr; },
                                [](TCommandManager&, const void*) {
                                    TSoundManager* M = GetSoundManager();
                                    // The manager is looked up anew when the command runs,
                                    // separately from the enabling test, so null is handled here
                                    // too.
                                    if (!M) return false;
                                    ShowSoundSettingsDialog(*M);
                                    return true;
                                }});
}

} // namespace mv
