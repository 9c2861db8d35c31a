// Small additions to the standard controls and menus: a scroll bar with a proportional
// thumb and 32-bit positions, a combo box that raises no change while its list is browsed
// or after it was cancelled and can show a preview window beside its open list, and the
// context menu put together from several popup menus when it is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SoundIds.h"
#include "foundation/ui/ControlsW.h"
#include "foundation/ui/Hooks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

namespace mv {

class TAdvComboBox;

// What these need of the rest of the program comes from TFoundationUiHooks (Hooks.h).

using TTrackBarDragEvent = std::function<void(platform::TObject* Sender, int32_t TrackBarPos)>;

// Scroll bar whose thumb shows the visible share (PageSize) and whose positions go beyond
// 16 bits. Scrolling sets the position directly (OnChange), without OnScroll.
class TScrollBar95 : public platform::TScrollBar {
public:
    explicit TScrollBar95(platform::TComponent* AOwner);
    void SetPageSize(int32_t Value) { platform::TScrollBar::SetPageSize(Value); }
    void DoScroll(platform::TScrollCode Code, int TrackPosition) override;
    void CaptureReleased() override;
    // The scroll bar lost the mouse (a cancelled drag).
    void CancelMode() override;

    TTrackBarDragEvent OnTrackBarDragEvent;
    platform::TNotifyEvent OnCancelMode;
};

// The position a scroll action leads to, clamped to Min..Max.
int32_t ScrollBar95Position(platform::TScrollCode Code, int32_t Position, int32_t TrackPosition,
                            int32_t Min, int32_t Max, int32_t SmallChange, int32_t LargeChange);

// Combo box notification codes.
constexpr int32_t CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDCANCEL = 10;

// Combo box for toolbars and dialogs: browsing the open list and the selection change after
// a cancelled list raise no change event; Up and Down on a closed list open it.
class TAdvComboBox : public TComboBoxW {
public:
    explicit TAdvComboBox(platform::TComponent* AOwner);

    bool SelEndCancelled = false;

    // A notification of the combo (CBN_*); false when it goes no further.
    bool CNCommand(int32_t Code);
    // The open list was closed without choosing.
    void SelEndCancel() { CNCommand(CBN_SELENDCANCEL); }

    void Change() override;
    void DropDown() override;
    void CloseUp() override;
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    bool WantsKey(uint16_t Key) const override;
    // Text sent to the edit part while a cancel is pending is ignored.
    void SetTextW(const WideString& Text);
};

// Sound event of a toolbar list's drop-down.

// A preview window that stands beside a combo's open list and follows the highlighted item.
class TComboBoxHint : public platform::THintWindow {
public:
    TComboBoxHint(TAdvComboBox* ComboBox, int32_t Width, int32_t Height,
                  platform::TNotifyEvent OnPaintHint);

    TAdvComboBox* ComboBox() const { return FComboBox; }
    int32_t HintWidth() const { return FHintWidth; }
    int32_t HintHeight() const { return FHintHeight; }
    int32_t LastSelIndex = -1;
    platform::TNotifyEvent OnPaintHint;

    void ShowHint();
    void HideHint();
    void IdleCheck(platform::TObject* Sender, bool& Done);
    void Paint() override;

private:
    bool Suppressed() const;
    TAdvComboBox* FComboBox;
    int32_t FHintWidth;
    int32_t FHintHeight;
    platform::TIdleEvent SavedOnIdle;
    bool FShown = false;
};

// The left edge of a combo's hint: right of the open list, or left of the combo when it
// would pass the screen's right edge and the combo stands in the right half of the screen.
int32_t ComboHintLeft(int32_t ComboScreenX, int32_t ComboWidth, int32_t DroppedWidth,
                      int32_t HintWidth, int32_t ScreenOriginX, int32_t ScreenWidth);

// The save dialog for pictures: after the user chose, the folder of every chosen file goes
// to the file dialogs' folder history.
class TSavePictureDialog : public platform::TSaveDialog {
public:
    explicit TSavePictureDialog(platform::TComponent* AOwner) : platform::TSaveDialog(AOwner) {}
    bool Execute() override;
};

// Appends to Dest a copy of Source (caption, check mark, enabled, default and visible
// states, click handler and tag) with copies of its sub-items.
void CopyMenuItem(platform::TMenuItem* Dest, const platform::TMenuItem* Source);
void CopySubItems(platform::TMenuItem* Dest, const platform::TMenuItem* Source);

// The context menu built last; freed when the next one is built.
platform::TPopupMenu* CombinedPopupMenu();
// Fires Source's OnPopup, then copies its top-level items into CombinedPopupMenu.
void AppendPopupMenuItems(platform::TPopupMenu* Source);
// Builds CombinedPopupMenu from Sources (trailing nil entries dropped, a nil entry between
// menus gives one separator) without showing it. Images come from SetMenuImages when set.
platform::TPopupMenu* BuildCombinedPopupMenu(const std::vector<platform::TPopupMenu*>& Sources);
// Builds the combined menu and shows it at the screen point (X, Y).
void ShowCombinedPopupMenu(int32_t X, int32_t Y, const std::vector<platform::TPopupMenu*>& Sources);
// Frees CombinedPopupMenu (at shutdown).
void FreeCombinedPopupMenu();

// Gives the edit its own text as hint while the text, in the edit's font, is wider than the
// edit's client area, so a long folder or file name can still be read whole; else no hint.
void SetHintIfClipped(platform::TEdit& Edit);

// Sets the font name of a panel-like control (and of its canvas); every child control's font
// becomes "Arial", and children that paint themselves are treated the same way in turn.
void SetControlTreeFontName(platform::TWinControl& Control, const std::string& Name);

} // namespace mv
