// The optional-messages dialog: all questions listed, the answers it offers (never a
// remembered Yes for opening linked files), and OK versus Cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/OptionalMsgFrm.h"
#include "platform/ui/Forms.h"

namespace mv {
namespace {

using platform::Application;

// Rows and question numbers differ, so the row is found by asking QuestionOf for one row after
// another. The result is -1 for a question that is not listed, as with 17 below.
int ItemOf(TOptionalMsgForm& f, uint8_t q) {
    for (int i = 0; i < f.ChkLstBx->Count(); ++i)
        if (f.QuestionOf(i) == q) return i;
    return -1;
}

// Reads the answers in the combo box at this moment. They belong to the question selected last, so
// call it after Uncheck or a click on a row.
std::vector<std::string> Offered(TOptionalMsgForm& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.AnswerCmbBx->Items().Count(); ++i)
        out.push_back(f.AnswerCmbBx->Items().Strings(i));
    return out;
}

// Repeats a user's click on the check box. ClickCheck comes last, so the form's handler finds the
// row already selected and unchecked. The question must be a listed one, since the row is used
// without a check for -1.
void Uncheck(TOptionalMsgForm& f, uint8_t q) {
    const int i = ItemOf(f, q);
    f.ChkLstBx->SetItemIndex(i);
    f.ChkLstBx->SetChecked(i, false);
    f.ChkLstBx->ClickCheck();
}

class OptionalMsgFormTest : public ::testing::Test {
protected:
    // The hook holds callbacks that captured locals of the test by reference, so it must not
    // outlast the test.
    void TearDown() override { Application->OnModalBegin = nullptr; }
    void Answering(std::function<void(TOptionalMsgForm&)> Act) {
        Application->OnModalBegin = [Act](platform::TComponent* m) {
            auto* f = dynamic_cast<TOptionalMsgForm*>(m);
            ASSERT_NE(f, nullptr);
            Act(*f);
        };
    }
};

TEST_F(OptionalMsgFormTest, UncheckingAssumesAnOfferedAnswer) {
    std::vector<uint8_t> answers(OptionalMsgCount, 0);
    // Taken before the dialog opens: the pause is ten times as long while the form is up and has
    // to be back at this value once it has closed.
    const int hintPause = Application->HintHidePause();
    Answering([&](TOptionalMsgForm& f) {
        EXPECT_EQ(Application->HintHidePause(), hintPause * 10);
        // The number is fixed, so listing another question or dropping one means changing it here.
        ASSERT_EQ(f.ChkLstBx->Count(), 47);
        EXPECT_EQ(ItemOf(f, 17), -1);
        for (int i = 0; i < f.ChkLstBx->Count(); ++i)
            EXPECT_TRUE(f.ChkLstBx->Checked(i));
        EXPECT_FALSE(f.AnswerCmbBx->Visible());
        EXPECT_FALSE(f.ShortenedItems.empty());
        // ShortenedItems holds row numbers, so they index the list directly, without ItemOf.
        const std::string cut = f.ChkLstBx->Items().Strings(f.ShortenedItems.front());
        EXPECT_EQ(cut.substr(cut.size() - 3), "...");

        Uncheck(f, 8);
        EXPECT_TRUE(f.AnswerCmbBx->Visible());
        EXPECT_EQ(Offered(f), (std::vector<std::string>{"No", "Ignore"}));
        // The first offered answer is preselected. Unchecking question 8 without a further choice
        // therefore assumes No, which is what answers[8] holds after OK.
        EXPECT_EQ(f.AnswerCmbBx->ItemIndex(), 0);
        Uncheck(f, 26);
        EXPECT_EQ(Offered(f), (std::vector<std::string>{"OK"}));
        Uncheck(f, 46);
        EXPECT_EQ(Offered(f), (std::vector<std::string>{"Yes", "No", "Yes to All"}));
        Uncheck(f, 3);
        EXPECT_EQ(Offered(f), (std::vector<std::string>{"Yes", "No"}));
        // Index 1 is No. Change reports the choice to the form, and that is how question 3 ends as
        // No although Yes stands first in its list.
        f.AnswerCmbBx->SetItemIndex(1);
        f.AnswerCmbBx->Change();
        Uncheck(f, omOpenLinkedFile);
        EXPECT_EQ(Offered(f), (std::vector<std::string>{"No"}));
        f.DlgButtons()->ButtonsByKind(dbkOK)->Click();
    });
    EXPECT_TRUE(EditOptionalMessages(answers));
    EXPECT_EQ(Application->HintHidePause(), hintPause);
    EXPECT_EQ(answers[8], 0x80 | mbNo);
    EXPECT_EQ(answers[26], 0x80 | mbOK);
    // Yes is the first of the three answers offered for question 46 and is stored because nothing
    // else was picked.
    EXPECT_EQ(answers[46], 0x80 | mbYes);
    EXPECT_EQ(answers[3], 0x80 | mbNo);
    EXPECT_EQ(answers[omOpenLinkedFile], 0x80 | mbNo);
}

TEST_F(OptionalMsgFormTest, CancelKeepsTheAnswersAndYesForLinksIsAskedAgain) {
    std::vector<uint8_t> answers(OptionalMsgCount, 0);
    answers[6] = 0x80 | mbNo;
    answers[omOpenLinkedFile] = 0x80 | mbYes; // from an older settings file
    Answering([&](TOptionalMsgForm& f) {
        EXPECT_FALSE(f.ChkLstBx->Checked(ItemOf(f, 6)));
        // The stored Yes is not accepted for this question: its row appears checked, as for a
        // question that will be asked, while the stored No of question 6 leaves its row unchecked.
        EXPECT_TRUE(f.ChkLstBx->Checked(ItemOf(f, omOpenLinkedFile)));
        f.ChkLstBx->SetItemIndex(ItemOf(f, 6));
        f.ChkLstBx->Click();
        EXPECT_EQ(Offered(f), (std::vector<std::string>{"Yes", "No"}));
        // Selecting the row shows the stored answer, No at index 1, and not simply the first one
        // offered.
        EXPECT_EQ(f.AnswerCmbBx->ItemIndex(), 1);
        f.ChkLstBx->SetChecked(ItemOf(f, 6), true);
        f.ChkLstBx->ClickCheck();
        // Checking the row again resets the answer to 0 in the form's own Answers. The caller's
        // vector is untouched by that, as the comparison after closing shows.
        EXPECT_EQ(f.Answers[6], 0);
        f.Close();
    });
    const std::vector<uint8_t> before = answers;
    EXPECT_FALSE(EditOptionalMessages(answers));
    EXPECT_EQ(answers, before);

    Answering([&](TOptionalMsgForm& f) { f.DlgButtons()->ButtonsByKind(dbkOK)->Click(); });
    EXPECT_TRUE(EditOptionalMessages(answers));
    EXPECT_EQ(answers[6], 0x80 | mbNo);
    // OK writes back 0 for the stored Yes even though nobody touched the row, whereas the
    // cancelled dialog before it left that value in place.
    EXPECT_EQ(answers[omOpenLinkedFile], 0);
}

} // namespace
} // namespace mv
