// The dialog that asks for the password of a document saved in the encrypted format: the
// password twice, at least eight characters, and the choice to offer it again for the next
// encrypted document of this run.
#pragma once

#include <string>

#include "files/ui/EncPswdForm.h"

namespace mv {

class TEncPswdForSavingForm : public TEncPswdForm {
public:
    explicit TEncPswdForSavingForm(platform::TComponent* AOwner);

    platform::TEdit* RetypePasswordEdt = nullptr;

protected:
    TPswdCheck CheckClose() override;
    platform::TEdit* SecondEdit() const override { return RetypePasswordEdt; }
};

// Shows the saving dialog; true with the typed password (8-bit text) when closed with OK.
bool QueryPasswordForSaving(std::string& Password);

} // namespace mv
