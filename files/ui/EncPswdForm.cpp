/*
 * Holds the common behaviour of the two password dialogs. A derived constructor creates its edits
 * and check box, passes them through SetupEdit and WatchMouse and ends with FinishSetup. After
 * that MemChkBxClick stores the reuse choice at once, and ButtonsClick decides by CheckClose
 * whether OK may close the dialog.
 */
#include "files/ui/EncPswdForm.h"

#include "files/Encryption.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "platform/base/Clock.h"

namespace mv {

using namespace mv::platform;

const char* const EncPswdMemoryNote =
    "For maximum security, this password will be encrypted and stored in RAM for the current "
    "Mervolin working session only. No password will ever be saved to your hard disk.";

TEncPswdForm::TEncPswdForm(TComponent* AOwner, TReuseEncPassBit Which)
    : TStdDlgForm(AOwner), FWhich(Which) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Specify Password");
    WatchMouse(this);
}

void TEncPswdForm::SetupEdit(TEdit* Edit) {
    Edit->SetMaxLength(64);
    Edit->SetPasswordChar(u'*');
    // The time between keystrokes is what the user adds to the pool.
    Edit->OnKeyDown = [this](TObject*, uint16_t&, TShiftState) {
        const uint32_t Now = GetTickCount();
        // Only the low byte of the interval is used: 300 ms gives 44. The unsigned difference
        // stays right when the tick counter wraps.
        GetEncryptionManager().AddEntropy(uint8_t(Now - FLastKeyTick));
        FLastKeyTick = Now;
    };
    WatchMouse(Edit);
}

TLabel* TEncPswdForm::AddLabel(const std::string& Caption, int Left, int Top, int Width, int Height,
                               bool Bold) {
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetCaption(Caption);
    // Without a width the label keeps its automatic size and only its position is set.
    if (Width > 0) {
        L->SetAutoSize(false);
        L->SetWordWrap(true);
        L->SetBounds(Left, Top, Width, Height);
    } else {
        L->SetLeft(Left);
        L->SetTop(Top);
    }
    if (Bold) L->Font().SetStyle({fsBold});
    WatchMouse(L);
    return L;
}

void TEncPswdForm::WatchMouse(TControl* Control) {
    Control->OnMouseMove = [](TObject*, TShiftState, int X, int Y) {
        TEncryptionManager& M = GetEncryptionManager();
        M.AddEntropy(uint8_t(X));
        M.AddEntropy(uint8_t(Y));
    };
}

void TEncPswdForm::FinishSetup() {
    MemChkBx->OnClick = [this](TObject*) { MemChkBxClick(); };
    // Set while FSetupDone is still false, so a click event raised by this call is ignored by
    // MemChkBxClick.
    MemChkBx->SetChecked(ReuseEncPass(FWhich));
    FLastKeyTick = GetTickCount();
    FSetupDone = true;
}

void TEncPswdForm::MemChkBxClick() {
    if (!FSetupDone) return;
    const bool On = MemChkBx->Checked();
    SetReuseEncPass(FWhich, On);
    if (On) HoldEncPassword(FWhich, PasswordEdt->Text());
    // The choice is already stored and cancelling does not undo it. ButtonsClick recognises the
    // changed state by this very caption, so the two texts must agree.
    if (TDlgButton* Cancel = DlgButtons()->ButtonsByKind(dbkCancel)) Cancel->SetCaption("Close");
}

void TEncPswdForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* Button = dynamic_cast<TDlgButton*>(Sender);
    if (!Button) return;
    if (Button->Kind() == dbkCancel) {
        if (Button->Caption() == "Close") HoldEncPassword(FWhich, PasswordEdt->Text());
        return;
    }
    if (Button->Kind() != dbkOK) return;
    const TPswdCheck C = CheckClose();
    if (C.Accept) {
        HoldEncPassword(FWhich, PasswordEdt->Text());
        return;
    }
    // Has to follow the base class call above, so that a result set there does not close the
    // dialog after a refusal.
    SetModalResult(platform::mrNone);
    ShowMsgDlg(C.Message, C.Warning ? mtWarning : mtInformation, mbOKOnly);
    TEdit* Second = SecondEdit();
    if (C.ClearFirst) PasswordEdt->Clear();
    if (C.ClearSecond && Second) Second->Clear();
    // The opening dialog has no second edit, so the focus falls back to the first.
    TEdit* Focus = C.FocusSecond && Second ? Second : PasswordEdt;
    if (Focus->CanFocus()) Focus->SetFocus();
    SetActiveControl(Focus);
}

} // namespace mv
