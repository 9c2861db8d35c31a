/*
 * Gives windows and dialogs their common behaviour and keeps a dialog's controls in step with its
 * data. Closing goes through CloseQuery, which can click the Cancel button of a TDlgButtons row;
 * rows loaded with the form get their buttons in Loaded. Shell services come from
 * FoundationUiHooks and are tested before each call, so windows also work with no hooks installed.
 * TDlgFormManager has the controls read first and written back afterwards, with ExcludedControls
 * naming those to leave alone.
 */
#include "foundation/ui/FormBase.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "platform/ui/ComCtrls.h"

namespace mv {

using namespace mv::platform;

// ---- TFormEx ----

TFormEx::TFormEx(TComponent* AOwner) : TForm(AOwner) {
    TFont& f = Font();
    f.SetName(DialogFontName);
    f.SetHeight(DialogFontHeight);
    f.SetCharset(1); // the default character set
    f.SetColor(clWindowText);
    f.SetStyle(TFontStyles());
    if (const auto& entropy = FoundationUiHooks().AddEntropy) entropy(uint8_t(Handle() & 0xFF));
}

void TFormEx::SetHelpTopic(int32_t Topic) {
    FHelpTopic = Topic;
    if (Topic != 0) SetBorderIcons(uint8_t(BorderIcons() | biHelp));
}

void TFormEx::Help() {
    if (FHelpTopic == 0) {
        TForm::Help();
        return;
    }
    // The page index is added to the topic: topic 500 with the third page active opens 502. Only
    // controls directly on the form are searched, and a negative index counts as page 0.
    int32_t page = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        if (auto* pc = dynamic_cast<TPageControl*>(Controls(i))) {
            page = std::max(0, pc->ActivePageIndex());
            break;
        }
    }
    if (const auto& show = FoundationUiHooks().ShowHelpTopic) show(FHelpTopic + page);
}

void TFormEx::Loaded() {
    TForm::Loaded();
    // The rows are collected first because ScaleAndCreate makes buttons on this form, which would
    // change the component list while the loop walks it.
    std::vector<TDlgButtons*> rows;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* row = dynamic_cast<TDlgButtons*>(Components(i)); row && row->CreatePending())
            rows.push_back(row);
    for (TDlgButtons* row : rows)
        row->ScaleAndCreate();
}

bool TFormEx::CloseQuery() {
    if (ModalResult() == platform::mrCancel) {
        for (int i = ComponentCount() - 1; i >= 0; --i) {
            auto* row = dynamic_cast<TDlgButtons*>(Components(i));
            if (!row || !row->ButtonsByKind(dbkCancel)) continue;
            // When the Cancel button itself started the close, its kind is already recorded, and a
            // second click would run the cancel handling twice.
            if (row->LastClickedKind() != dbkCancel) {
                row->ButtonsByKind(dbkCancel)->Click();
                if (ModalResult() == platform::mrNone) return false;
            }
            break;
        }
    }
    return TForm::CloseQuery();
}

// ---- TStdDlgForm ----

TStdDlgForm::TStdDlgForm(TComponent* AOwner) : TFormEx(AOwner) {
    FDlgButtons = new TDlgButtons(this);
    FDlgButtons->OnClick = [this](TObject* Sender) { ButtonsClick(Sender); };
    FDlgButtons->ScaleAndCreate();
}

void TStdDlgForm::ButtonsClick(TObject* Sender) {
    if (!dynamic_cast<TDlgButton*>(Sender)) SetModalResult(platform::mrOk);
}

void TStdDlgForm::Resize() {
    TFormEx::Resize();
    if (FDlgButtons) FDlgButtons->PlaceButtons();
}

// ---- TFloatingNonModalForm ----

TFloatingNonModalForm::TFloatingNonModalForm(TComponent* AOwner) : TFormEx(AOwner) {}

// The lower bound is applied first, then the upper. With origin 0 and a 1920 wide screen, a form
// 300 wide saved at 1900 moves to min(1900, 1620) = 1620; saved at -50 it moves to 0.
TPoint ClampFloatingPosition(int32_t SavedLeft, int32_t SavedTop, int32_t FormWidth,
                             int32_t FormHeight, TPoint Origin, int32_t ScreenWidth,
                             int32_t ScreenHeight) {
    return TPoint{std::min(std::max(Origin.X, SavedLeft), ScreenWidth - FormWidth),
                  std::min(std::max(Origin.Y, SavedTop), ScreenHeight - FormHeight)};
}

void TFloatingNonModalForm::ShowFloating() {
    if (Visible()) return;
    // Only the first showing places the form; later ones leave its position alone. SavedLeft by
    // itself decides whether a saved position exists.
    if (ShowCount == 0) {
        if (SavedLeft == NoSavedPosition) {
            if (const auto& place = FoundationUiHooks().PlaceFormAtBottom)
                place(this, AboveStatusBar);
            else
                SetPosition(poScreenCenter);
        } else {
            TPoint origin = FoundationUiHooks().ScreenOrigin ? FoundationUiHooks().ScreenOrigin()
                                                             : TPoint{0, 0};
            TPoint p = ClampFloatingPosition(SavedLeft, SavedTop, Width(), Height(), origin,
                                             Screen->Width(), Screen->Height());
            SetPosition(poDesigned);
            SetBounds(p.X, p.Y, Width(), Height());
        }
    }
    Show();
    ++ShowCount;
}

// ---- pop-ups ----

TShadowedForm::TShadowedForm(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsNone);
}

TPopupStayOnTopForm::TPopupStayOnTopForm(TComponent* AOwner) : TShadowedForm(AOwner) {
    SetFormStyle(fsStayOnTop);
    // Release instead of delete: deleting would destroy the form, and this handler with it, while
    // the handler is still running.
    OnDeactivate = [this](TObject*) { Release(); };
}

void TPopupStayOnTopForm::CancelMode() {
    Release();
}

// ---- TCommandForm ----

int32_t EditMessageCommand(uint32_t Msg) {
    switch (Msg) {
    case WM_CUT:
        return 3420;
    case WM_COPY:
        return 3340;
    case WM_PASTE:
        return 3360;
    case WM_CLEAR:
        return 3200;
    default:
        return 0;
    }
}

TCommandForm::TCommandForm(TComponent* AOwner) : TForm(AOwner) {}

bool TCommandForm::EditMessage(uint32_t Msg) {
    int32_t command = EditMessageCommand(Msg);
    // Without a RunCommand hook even WM_CUT returns false, so the caller can see it was not
    // handled.
    if (command == 0 || !FoundationUiHooks().RunCommand) return false;
    FoundationUiHooks().RunCommand(command);
    return true;
}

// ---- TNonFlickListBox ----

TNonFlickListBox::TNonFlickListBox(TComponent* AOwner) : TListBox(AOwner) {
    SetBackColor(SystemWindowColor);
}

void TNonFlickListBox::SetBackColor(TColor Value) {
    FBackColor = Value;
    SetColor(ResolvedBackColor());
}

TColor TNonFlickListBox::ResolvedBackColor() const {
    if (FBackColor == SystemWindowColor) return clWindow;
    if (FBackColor == SchemeWindowColor)
        return ColorManager ? ColorManager->GetCurrentPalette()[csPageBackground].Color : clWindow;
    return FBackColor;
}

TRect TNonFlickListBox::EmptyArea() const {
    // Items above TopIndex are scrolled out: 10 items from index 4 at 16 pixels end at 96. When
    // the items fill the client height, the clamp makes the area empty.
    int32_t itemsBottom = (Count() - TopIndex()) * ItemHeight();
    int32_t top = std::clamp(itemsBottom, 0, ClientHeight());
    return TRect{0, top, ClientWidth(), ClientHeight()};
}

// ---- TDlgFormManager ----

TDlgFormManager::TDlgFormManager(TComponent* AOwner) : TComponent(AOwner) {}

// Drops a component that is being destroyed, so neither list keeps a pointer to it; std::erase
// also removes repeated entries.
void TDlgFormManager::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    std::erase(RegisteredEdits, AComponent);
    std::erase(ExcludedControls, AComponent);
    if (ChangingControl == AComponent) ChangingControl = nullptr;
}

void TDlgFormManager::AddValidationEdit(TValidationEdit* Edit) {
    RegisteredEdits.push_back(Edit);
    // Asks for the opRemove notice that Notification relies on, also when the edit has another
    // owner.
    FreeNotification(Edit);
}

void TDlgFormManager::IncludeControl(TControl* Control) {
    std::erase(ExcludedControls, Control);
}

bool TDlgFormManager::IsIncluded(const TControl* Control) const {
    return std::find(ExcludedControls.begin(), ExcludedControls.end(), Control) ==
           ExcludedControls.end();
}

bool TDlgFormManager::HasValue(const TValidationEdit* Edit) const {
    return IsIncluded(Edit) && !Edit->TextW().empty();
}

void TDlgFormManager::CollectInvalidEdits() {
    // Cleared before the ValidationOff test, so turning validation off also lifts earlier
    // exclusions unless KeepExcluded is set.
    if (!KeepExcluded) ExcludedControls.clear();
    if (ValidationOff) return;
    for (TValidationEdit* e : RegisteredEdits)
        if (e->Visible() && e->Enabled() && !e->TextW().empty() && !e->IsValid())
            ExcludedControls.push_back(e);
}

bool TDlgFormManager::ValidateEdits() {
    for (TValidationEdit* e : RegisteredEdits) {
        if (!e->TextW().empty() && !e->IsValid()) {
            e->ReportInvalid();
            return false;
        }
    }
    return true;
}

void TDlgFormManager::ControlChanged(TObject* Sender) {
    if (!Active) return;
    // Runs on every way out, also when a handler throws. From an empty list, the sender makes the
    // size 1 and the pop brings it back to 0.
    struct TRestore {
        TDlgFormManager* M;
        size_t Size;
        ~TRestore() {
            if (M->ExcludedControls.size() > Size) M->ExcludedControls.pop_back();
            M->ChangingControl = nullptr;
        }
    };
    TRestore restore{this, ExcludedControls.size()};
    ChangingControl = Sender;
    if (OnGetDataFromControls) OnGetDataFromControls(Sender);
    // Excluded only after the read, where HasValue must still count the edited control; writing
    // back to it could disturb the user's typing. A Sender that is no control adds a null entry.
    ExcludedControls.push_back(dynamic_cast<TControl*>(Sender));
    if (OnSetDataToControls) OnSetDataToControls(this);
}

} // namespace mv
