// The "Optional Messages" dialog: every optional question in one check list (checked: the
// question is asked) and, for a question that is not asked, the answer the program assumes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TOptionalMsgForm : public TStdDlgForm {
public:
    explicit TOptionalMsgForm(platform::TComponent* AOwner);
    ~TOptionalMsgForm() override;

    platform::TLabel* Lbl1 = nullptr;
    platform::TCheckListBox* ChkLstBx = nullptr;
    platform::TLabel* Lbl2 = nullptr;
    platform::TComboBox* AnswerCmbBx = nullptr;

    // The dialog's working copy of the 48 answer bytes.
    std::vector<uint8_t> Answers;
    // Indexes of the items whose text was shortened to fit.
    std::vector<int> ShortenedItems;
    bool Ready = false;

    // Fills the list from a copy of Stored (answers that cannot be offered become "ask").
    void Fill(const std::vector<uint8_t>& Stored);
    // The question number of a list item.
    uint8_t QuestionOf(int Item) const;
    // Shows the assumed answer of the selected question, or hides it when it is asked.
    void UpdateAnswerControls();
    // Handlers of the list's check boxes, of the answer list and of mouse moves over the list.
    void ItemChecked();
    void AnswerChosen();
    void ListMouseMove(int X, int Y);

private:
    int FSavedHintPause = 0;
};

// Shows the dialog on a copy of Answers; on OK Answers becomes the edited copy.
bool EditOptionalMessages(std::vector<uint8_t>& Answers);

} // namespace mv
