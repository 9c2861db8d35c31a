// The base classes of the program's windows: TFormEx for dialogs (fixed dialog font, a help
// topic, closing through the dialog's Cancel button), TStdDlgForm with its OK / Cancel /
// Apply row, TFloatingNonModalForm for tool windows beside the main window, pop-up forms
// that free themselves when they lose activation, TCommandForm for the main and document
// windows, a list box that paints its empty area in a chosen colour, and TDlgFormManager,
// which keeps a dialog's controls and its data record in step and validates its numeric
// edits. Services of the shell (help, entropy, placing tool windows, running commands) are
// reached through the hooks it installs (TFoundationUiHooks).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DlgButtonPlacement.h"
#include "foundation/ui/Hooks.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDlgButtons;
class TValidationEdit;

// What these need of the rest of the program comes from TFoundationUiHooks (Hooks.h).

// The dialog font: "MS Sans Serif", 11 pixels high.
constexpr const char* DialogFontName = "MS Sans Serif";
constexpr int DialogFontHeight = -11;

// Base of the dialogs. The help topic opens on F1 or the caption's help button (plus the
// index of the active page of the form's first page control). Closing with the close box
// or Alt+F4 clicks the Cancel button of the form's button row first, so the dialog's cancel
// handling runs; a dialog whose handling leaves the modal result 0 stays open.
class TFormEx : public platform::TForm {
public:
    explicit TFormEx(platform::TComponent* AOwner);

    int32_t HelpTopic() const { return FHelpTopic; }
    // A non-zero topic also puts the help button on the caption bar.
    void SetHelpTopic(int32_t Topic);

    bool CloseQuery() override;
    void Help() override;

protected:
    // Makes the buttons of rows that were loaded with the form.
    void Loaded() override;
    int32_t FHelpTopic = 0;
};

// Creates a form of class T with no owner, shows it modally and frees it; true when the
// modal result was OK.
template <class T, class... A> bool ShowModalDialog(A&&... Args) {
    T* form = platform::TForm::Create<T>(nullptr, std::forward<A>(Args)...);
    platform::TModalResult r = form->ShowModal();
    delete form;
    return r == platform::mrOk;
}

// A dialog with the OK / Cancel / Apply row. The row follows the client size, so a
// dialog can set its size after this constructor.
class TStdDlgForm : public TFormEx {
public:
    explicit TStdDlgForm(platform::TComponent* AOwner);

    TDlgButtons* DlgButtons() const { return FDlgButtons; }
    // Handler of the row's clicks, for dialogs to override and call as inherited. A Sender
    // that is not a TDlgButton (a double click in a list, say) closes the dialog with OK;
    // for a button nothing is done here (its own modal result closes the dialog).
    virtual void ButtonsClick(platform::TObject* Sender);

protected:
    void Resize() override;
    TDlgButtons* FDlgButtons = nullptr;
};

// A tool window that floats beside the main window. The first ShowFloating places it at
// its saved position, pulled back onto the screen, or without one at the bottom of the
// main window.
class TFloatingNonModalForm : public TFormEx {
public:
    static constexpr int32_t NoSavedPosition = INT32_MIN;
    explicit TFloatingNonModalForm(platform::TComponent* AOwner);

    bool AboveStatusBar = false;
    int32_t ShowCount = 0;
    int32_t SavedLeft = NoSavedPosition;
    int32_t SavedTop = NoSavedPosition;

    void ShowFloating();
};

// The position a saved floating window takes: inside the screen that starts at Origin and
// has the given size (left and top edges win when the form is larger than the screen).
TPoint ClampFloatingPosition(int32_t SavedLeft, int32_t SavedTop, int32_t FormWidth,
                             int32_t FormHeight, TPoint Origin, int32_t ScreenWidth,
                             int32_t ScreenHeight);

// A borderless pop-up window.
class TShadowedForm : public platform::TForm {
public:
    explicit TShadowedForm(platform::TComponent* AOwner);
};

// A pop-up that stays on top and frees itself when it loses activation (its OnDeactivate
// is taken for that).
class TPopupStayOnTopForm : public TShadowedForm {
public:
    explicit TPopupStayOnTopForm(platform::TComponent* AOwner);
    // The pop-up was cancelled (capture taken away): it frees itself.
    void CancelMode();
};

// Edit messages that the command forms turn into commands.
constexpr uint32_t WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303;
// The command an edit message runs: WM_CUT 3420, WM_COPY 3340, WM_PASTE 3360, WM_CLEAR
// 3200; 0 for any other message.
int32_t EditMessageCommand(uint32_t Msg);

// Main and document windows: the clipboard's edit messages become commands.
class TCommandForm : public platform::TForm {
public:
    explicit TCommandForm(platform::TComponent* AOwner);
    // Offers a message to the command manager first; true (result 1) when it ran a command.
    virtual bool EditMessage(uint32_t Msg);
};

// A list box whose area below the items is painted in BackColor.
class TNonFlickListBox : public platform::TListBox {
public:
    // BackColor values that follow the system's window colour and the colour scheme's.
    static constexpr TColor SystemWindowColor = TColor(0x80000000u);
    static constexpr TColor SchemeWindowColor = TColor(0xFF000000u);
    explicit TNonFlickListBox(platform::TComponent* AOwner);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    // The colour BackColor stands for now.
    TColor ResolvedBackColor() const;
    // The client area below the visible items (what the erase step paints).
    TRect EmptyArea() const;

private:
    TColor FBackColor = SystemWindowColor;
};

// Keeps a dialog's controls and data record in step. The dialog gives its controls
// ControlChanged as change handler: the dialog reads its controls (OnGetDataFromControls)
// and writes its record back to every control except the one being edited
// (OnSetDataToControls, which asks IsIncluded per control).
class TDlgFormManager : public platform::TComponent {
public:
    explicit TDlgFormManager(platform::TComponent* AOwner);

    platform::TNotifyEvent OnSetDataToControls;
    platform::TNotifyEvent OnGetDataFromControls;

    std::vector<TValidationEdit*> RegisteredEdits;
    std::vector<platform::TControl*> ExcludedControls;
    bool Active = false;
    bool ValidationOff = false;
    bool KeepExcluded = false;
    platform::TObject* ChangingControl = nullptr;

    void AddValidationEdit(TValidationEdit* Edit);
    void IncludeControl(platform::TControl* Control);
    bool IsIncluded(const platform::TControl* Control) const;
    bool HasValue(const TValidationEdit* Edit) const;
    // Empties ExcludedControls (unless KeepExcluded), then, unless ValidationOff, excludes
    // every registered edit that is visible, enabled, not empty and not a valid number.
    void CollectInvalidEdits();
    // The first edit that is not empty and not valid reports itself; false then.
    bool ValidateEdits();
    void ControlChanged(platform::TObject* Sender);

protected:
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
};

} // namespace mv
