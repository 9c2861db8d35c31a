// A message-box presenter for proofing tests: records the texts of the boxes shown and
// answers them with the given results in turn (then OK).
#pragma once

#include <string>
#include <vector>

#include "foundation/MsgBox.h"

namespace mv::proofing_test {

class TAnsweringPresenter : public TMsgDlgPresenter {
public:
    std::vector<std::string> Shown;
    std::vector<TModalResult> Answers;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        Shown.push_back(Form.Text);
        if (Answers.empty()) return mrOk;
        const TModalResult r = Answers.front();
        Answers.erase(Answers.begin());
        return r;
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

} // namespace mv::proofing_test
