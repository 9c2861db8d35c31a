/*
 * Builds the saving dialog with its two password edits and runs it modally. The base class calls
 * CheckClose on OK and reaches the second edit through SecondEdit, to clear or focus it when the
 * entries are refused. If the password is to be reused in this run, both edits start filled with
 * the held one, so OK can be pressed at once.
 */
#include "files/ui/EncPswdForSaving.h"

#include <algorithm>

#include "files/Encryption.h"
#include "foundation/ui/DlgButtons.h"

namespace mv {

using namespace mv::platform;

TEncPswdForSavingForm::TEncPswdForSavingForm(TComponent* AOwner) : TEncPswdForm(AOwner, rpSaving) {
    // Wide enough for the bold check box's caption in one line.
    SetClientSize(470, 284);
    AddLabel("Please specify the password you would like to use to open this document in future "
             "(Mervolin passwords are case sensitive).",
             10, 10, 448, 29);
    TLabel* EnterLbl = AddLabel("&Enter password:", 10, 46);
    TLabel* RetypeLbl = AddLabel("&Re-enter password:", 215, 46);
    PasswordEdt = new TEdit(this);
    PasswordEdt->SetParent(this);
    PasswordEdt->SetBounds(10, 64, 185, 21);
    RetypePasswordEdt = new TEdit(this);
    RetypePasswordEdt->SetParent(this);
    RetypePasswordEdt->SetBounds(215, 64, 185, 21);
    EnterLbl->SetFocusControl(PasswordEdt);
    RetypeLbl->SetFocusControl(RetypePasswordEdt);
    SetupEdit(PasswordEdt);
    // Both edits get the same limit, mask and keystroke timing, so the two entries are typed under
    // equal conditions.
    SetupEdit(RetypePasswordEdt);
    MemChkBx = new TCheckBox(this);
    MemChkBx->SetParent(this);
    MemChkBx->SetCaption("&Suggest this password when creating other encrypted documents.");
    MemChkBx->SetBounds(10, 99, 450, 17);
    MemChkBx->Font().SetStyle({fsBold});
    WatchMouse(MemChkBx);
    AddLabel(EncPswdMemoryNote, 30, 120, 428, 52);
    AddLabel("Attention! Mervolin uses a very strong type of encryption which cannot be cracked. "
             "Safeguard your password very carefully. If you lose a document password, you will "
             "not be able to open that document and access the information inside. Please be "
             "cautious!",
             10, 180, 448, 66, true);
    // The password offered for this run goes into both edits.
    if (ReuseEncPass(rpSaving)) {
        std::string Held = HeldEncPassword(rpSaving);
        PasswordEdt->SetText(Held);
        RetypePasswordEdt->SetText(Held);
        // The plain copy is wiped as soon as both edits have taken the text, so it does not linger
        // in this variable's memory.
        WipeSecret(Held);
    }
    SetActiveControl(PasswordEdt);
    // Must follow the creation of the check box, which it connects and sets to the stored choice.
    FinishSetup();
}

TPswdCheck TEncPswdForSavingForm::CheckClose() {
    return CheckSavingPassword(PasswordEdt->Text(), RetypePasswordEdt->Text());
}

bool QueryPasswordForSaving(std::string& Password) {
    auto* Form = TForm::Create<TEncPswdForSavingForm>(nullptr);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // Either edit would do, as the text was accepted by CheckClose; it has to be read before the
    // form is deleted. A cancel leaves Password unchanged.
    if (Ok) Password = Form->PasswordEdt->Text();
    delete Form;
    return Ok;
}

} // namespace mv
