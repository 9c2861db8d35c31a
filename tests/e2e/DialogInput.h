// A dialog's controls used as the user uses them in the journeys: a click in a control (on the
// box of a check box or radio button), an edit's text replaced by typing, and the OK / Cancel
// row's buttons pressed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {

inline void PressControl(platform::TControl* C) {
    const bool Box =
        dynamic_cast<platform::TCheckBox*>(C) || dynamic_cast<platform::TRadioButton*>(C);
    const int X = Box ? 7 : C->Width() / 2, Y = C->Height() / 2;
    test::SendMouse(C, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
    test::SendMouse(C, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
}

inline void RetypeEdit(platform::TWinControl* Edit, const std::string& Text) {
    Edit->SetFocus();
    test::SendKey(Edit, 'A', Ctrl);
    test::SendKey(Edit, platform::VK_DELETE);
    for (char Ch : Text)
        test::SendChar(Edit, WideChar(Ch));
}

inline void PressDialogButton(platform::TComponent* Dialog, TDlgButtonKind Kind) {
    auto* F = dynamic_cast<TStdDlgForm*>(Dialog);
    ASSERT_NE(F, nullptr);
    PressControl(F->DlgButtons()->ButtonsByKind(Kind));
}

} // namespace mv::journey
