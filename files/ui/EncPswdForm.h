// What the two password dialogs of encrypted documents share: password edits that feed the
// entropy pool with the timing of keystrokes, mouse moves that feed it too, the check box
// that keeps the password for the rest of the run, and the check of the entries when OK or
// Cancel is pressed.
#pragma once

#include <cstdint>
#include <string>

#include "files/EncPasswords.h"
#include "foundation/ui/FormBase.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TEncPswdForm : public TStdDlgForm {
public:
    // Which of the "ReuseEncPass" bits, and which held password, the dialog stands for.
    TEncPswdForm(platform::TComponent* AOwner, TReuseEncPassBit Which);

    platform::TEdit* PasswordEdt = nullptr;
    platform::TCheckBox* MemChkBx = nullptr;

    // The check box's click handler: sets or clears the dialog's bit; a set bit holds the
    // typed password at once, and Cancel becomes "Close" (the change stays when it closes).
    void MemChkBxClick();
    // OK runs CheckClose and keeps the dialog open when it refuses; an accepted password, or
    // the first edit's text on "Close", is held.
    void ButtonsClick(platform::TObject* Sender) override;

protected:
    // The dialog's verdict on its entries for OK.
    virtual TPswdCheck CheckClose() = 0;
    virtual platform::TEdit* SecondEdit() const { return nullptr; }
    // Maximum length, password character and the keystroke entropy of one edit.
    void SetupEdit(platform::TEdit* Edit);
    // A label at (Left, Top), optionally wrapped to Width x Height and bold.
    platform::TLabel* AddLabel(const std::string& Caption, int Left, int Top, int Width = 0,
                               int Height = 0, bool Bold = false);
    // The end of set-up: the check box shows the dialog's bit; clicks count from now on.
    void FinishSetup();
    // Mouse moves over the dialog and each of its controls feed the pool.
    void WatchMouse(platform::TControl* Control);

    TReuseEncPassBit FWhich;
    uint32_t FLastKeyTick = 0;
    bool FSetupDone = false;
};

// The note both dialogs show under their check box.
extern const char* const EncPswdMemoryNote;

} // namespace mv
