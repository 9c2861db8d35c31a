// The dialog that asks for the password of an encrypted document being opened, with the
// choice to try it first on every encrypted document opened later in this run.
#pragma once

#include <string>

#include "files/ui/EncPswdForm.h"

namespace mv {

class TEncPswdForOpeningForm : public TEncPswdForm {
public:
    explicit TEncPswdForOpeningForm(platform::TComponent* AOwner);

protected:
    TPswdCheck CheckClose() override;
};

// Shows the opening dialog; true with the typed password (8-bit text) when closed with OK.
bool QueryPasswordForOpening(std::string& Password);

} // namespace mv
