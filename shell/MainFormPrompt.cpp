/*
 * Asks for a string, editing a copy so that cancelling leaves Text alone; StrEditMaxLength holds
 * the limit just while the dialog runs.
 */
#include "foundation/ui/StrEditFrm.h"
#include "shell/MainForm.h"

namespace mv {

bool TMainForm::StringPrompt(const std::string& Caption, std::string& Text, int32_t MaxLength,
                             const std::function<bool(const std::string&)>& Validate) {
    StrEditMaxLength = MaxLength;
    std::string Edited = Text;
    const bool Ok = EditStringDialog(Edited, Caption, Validate);
    StrEditMaxLength = 0;
    if (Ok) Text = Edited;
    return Ok;
}

} // namespace mv
