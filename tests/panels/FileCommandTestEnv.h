// The surroundings of the tests of commands that ask for a file first (Save as eBook, Save as
// Web Page, Batch Conversion): the options put back after each test, the message boxes
// recorded, and a command run with its file dialog and its form answered.
#pragma once

#include <functional>
#include <string>

#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "platform/ui/Dialogs.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv::test {

class TFileCommandTest : public TDialogTest {
protected:
    TOptions Saved = Options;
    TMessageRecorder Messages;

    void SetUp() override {
        TDialogTest::SetUp();
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
    }
    void TearDown() override {
        Options = Saved;
        TDialogTest::TearDown();
    }

    // Runs Command: a file dialog is answered with File (empty: cancelled), the form of type
    // TFormT with Answer (left open, it is cancelled). The number of such forms shown.
    template <class TFormT>
    int RunWithFile(int32_t Command, const std::string& File,
                    const std::function<void(TFormT&)>& Answer) {
        int Forms = 0;
        platform::Application->OnModalBegin = [&](platform::TComponent* C) {
            if (auto* D = dynamic_cast<platform::TOpenDialog*>(C)) {
                D->CloseDialog(!File.empty(), File);
                return;
            }
            auto* F = dynamic_cast<TFormT*>(C);
            if (!F) return;
            ++Forms;
            Answer(*F);
            if (F->ModalResult() == platform::mrNone) F->SetModalResult(platform::mrCancel);
        };
        Manager.Execute(Command);
        platform::Application->OnModalBegin = nullptr;
        return Forms;
    }
};

} // namespace mv::test
