// The "Sounds" dialog: the user chooses or removes the sound scheme, gives any listed event a
// wave file of its own, switches events on and off and listens to them. It edits the sound
// manager's live settings and keeps a copy from its opening, which Cancel puts back.
#pragma once

#include <cstdint>

#include "foundation/ui/FormBase.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "shell/SoundManager.h"

namespace mv {

class TPanelCommandWindows;

class TSoundSettingsForm : public TStdDlgForm {
public:
    TSoundSettingsForm(platform::TComponent* AOwner, TSoundManager& Manager);

    platform::TEdit* SchemeEdt = nullptr;
    platform::TButton* BrowseBtn = nullptr;
    platform::TButton* RmvBtn = nullptr;
    platform::TListBox* EventLstBx = nullptr;
    platform::TEdit* CustSndEdt = nullptr;
    platform::TButton* CustSndBrowseBtn = nullptr;
    platform::TButton* CustSndClearBtn = nullptr;
    platform::TButton* PlayBtn = nullptr;
    platform::TCheckBox* EnableChkBx = nullptr;
    platform::TButton* EnableAllBtn = nullptr;
    platform::TButton* DisableAllBtn = nullptr;
    platform::TOpenDialog* SetSchemeDlg = nullptr;
    platform::TOpenDialog* OpenWavDlg = nullptr;

    // The settings as they were when the dialog opened.
    TSoundSettings Saved;

    void BrowseBtnClick();
    void RmvBtnClick();
    void EventLstBxClick();
    void CustSndBrowseBtnClick();
    void CustSndClearBtnClick();
    void PlayBtnClick();
    // The check box and the two buttons that switch every event on or off.
    void EnableControlClick(platform::TObject* Sender);
    // Cancel (any result but OK) puts the saved settings back and loads their scheme again.
    void Closed(int ModalResult);

    // The event of the selected line (0 when none is selected).
    int32_t SelectedEvent() const;
    // The icon a line shows: 3 custom sound, 4 custom sound switched off, 1 scheme sound,
    // 2 scheme sound switched off, 0 switched off without a sound, -1 none.
    int32_t StateIcon(int32_t Event);

private:
    void ShowScheme();
    void ShowEvent();
    void DrawLine(int Index, const TRect& Rect);
    TSoundManager& FManager;
    bool FUpdating = false;
};

// Runs the dialog over the manager's settings; true when closed with OK.
bool ShowSoundSettingsDialog(TSoundManager& Manager);

// "Sounds...": the dialog over the program's sound manager.
void AddSoundSettingsCommands(TPanelCommandWindows& Table);

} // namespace mv
