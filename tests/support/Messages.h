// A message-box presenter for tests: it records every box and answers questions with Answer.
// Texts holds every box in order; Errors, Infos and Questions the boxes of each kind (plain
// boxes count as infos, warnings and confirmations as questions).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/MsgBox.h"

namespace mv::test {

class TMessageRecorder : public TMsgDlgPresenter {
public:
    TMessageButton Answer = mbNo;
    // Error boxes are closed with OK, or with this button when the box has it.
    std::optional<TMessageButton> ErrorAnswer;
    std::vector<std::string> Texts, Errors, Infos, Questions;

    TModalResult ShowModal(TMessageDlgForm& Form) override {
        Texts.push_back(Form.Text);
        if (Form.Kind == mtError) {
            Errors.push_back(Form.Text);
            if (ErrorAnswer && (Form.Buttons & ButtonSet(*ErrorAnswer)))
                return Form.AnswerClick(*ErrorAnswer);
            return mrOk;
        }
        if (Form.Kind == mtInformation) {
            Infos.push_back(Form.Text);
            return mrOk;
        }
        Questions.push_back(Form.Text);
        return Form.AnswerClick(Answer);
    }
    void ShowPlainMessageBox(const std::string& Text, const std::string&) override {
        Texts.push_back(Text);
        Infos.push_back(Text);
    }
    void Clear() {
        Texts.clear();
        Errors.clear();
        Infos.clear();
        Questions.clear();
    }
};

} // namespace mv::test
