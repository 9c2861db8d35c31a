/*
 * Builds the opening dialog on top of TEncPswdForm and runs it modally. The base class calls
 * CheckClose when OK is pressed, and the dialog stays open until the password is accepted or the
 * user cancels.
 */
#include "files/ui/EncPswdForOpening.h"

namespace mv {

using namespace mv::platform;

TEncPswdForOpeningForm::TEncPswdForOpeningForm(TComponent* AOwner)
    : TEncPswdForm(AOwner, rpOpening) {
    // Wide enough for the question and the bold check box in one line each.
    SetClientSize(420, 180);
    TLabel* Lbl = AddLabel("This document is password-protected. Specify &password:", 10, 12);
    PasswordEdt = new TEdit(this);
    PasswordEdt->SetParent(this);
    PasswordEdt->SetBounds(10, 30, 400, 21);
    Lbl->SetFocusControl(PasswordEdt);
    SetupEdit(PasswordEdt);
    MemChkBx = new TCheckBox(this);
    MemChkBx->SetParent(this);
    MemChkBx->SetCaption("Try opening &all encrypted documents with this password.");
    MemChkBx->SetBounds(10, 65, 400, 17);
    MemChkBx->Font().SetStyle({fsBold});
    WatchMouse(MemChkBx);
    AddLabel(EncPswdMemoryNote, 30, 86, 380, 52);
    SetActiveControl(PasswordEdt);
    // Comes last, since it uses the check box created above and lets its clicks count from then
    // on.
    FinishSetup();
}

TPswdCheck TEncPswdForOpeningForm::CheckClose() {
    return CheckOpeningPassword(PasswordEdt->Text());
}

bool QueryPasswordForOpening(std::string& Password) {
    auto* Form = TForm::Create<TEncPswdForOpeningForm>(nullptr);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // Read before the form is deleted; after a cancel Password keeps its old value.
    if (Ok) Password = Form->PasswordEdt->Text();
    delete Form;
    return Ok;
}

} // namespace mv
