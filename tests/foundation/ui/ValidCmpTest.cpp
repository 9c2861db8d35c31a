// Numeric edits in a form: reading typed numbers, range and validity reports, the value
// events, the empty state, and stepping with keys and the spin button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/MsgBox.h"
#include "foundation/ui/ValidCmp.h"
#include "platform/ui/Forms.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {


// Stands in for the message window and answers OK at once, so a report does not wait for a user.
// Both kinds of box write to the same list, so a test need not know which of them was used.
class TRecordingPresenter : public TMsgDlgPresenter {
public:
    std::vector<std::string> Texts;
    mv::TModalResult ShowModal(TMessageDlgForm& Form) override {
        Texts.push_back(Form.Text);
        return mv::mrOk;
    }
    void ShowPlainMessageBox(const std::string& Text, const std::string&) override {
        Texts.push_back(Text);
    }
};

class ValidCmpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the separator so that texts such as "0.5" come out the same on any system.
        SetNumEditDecimalSeparator('.');
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &presenter);
        form.reset(platform::TForm::Create<platform::TForm>(nullptr));
        form->SetClientSize(300, 200);
    }
    void TearDown() override {
        // The form and its edits go first, while the presenter and the separator they may use are
        // still set.
        form.reset();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        SetNumEditDecimalSeparator(0);
    }
    template <class T> T* Make() {
        T* e = new T(form.get());
        e->SetParent(form.get());
        e->SetBounds(10, 10, 70, 21);
        return e;
    }
    TRecordingPresenter presenter;
    std::unique_ptr<platform::TForm> form;
};

TEST_F(ValidCmpTest, TypedNumbersAndReports) {
    auto* e = Make<TValidationEdit>();
    e->SetTailString(" pt");
    EXPECT_EQ(e->Text(), "0 pt");
    // Values are kept in hundredths, so 2000 means 20 pt. The limit must be raised before the text
    // is set, as 12.5 pt is 1250 and the maximum starts at 100.
    e->SetMax(2000);
    e->SetText("12,5 pt"); // a comma on a full-stop system still reads
    EXPECT_EQ(e->GetValueText(), "1250");
    EXPECT_TRUE(e->IsValid());
    EXPECT_EQ(e->Value(), 1250);

    struct Case {
        const char* Text;
        const char* Message;
    };
    // The first two texts hold no number at all. The third reads as 3000, above the maximum of
    // 2000, and the message gives the limits as they are displayed, with the tail string, not in
    // hundredths.
    const Case cases[] = {
        {"pt", "The specified number is invalid."},
        {"", "The specified number is invalid."},
        {"30", "The number must be between 0 pt and 20 pt."},
    };
    for (const Case& c : cases) {
        e->SetText(c.Text);
        EXPECT_FALSE(e->IsValid()) << c.Text;
        // Emptied before each report, so the comparison also proves that exactly one message
        // appeared.
        presenter.Texts.clear();
        e->ReportInvalid();
        EXPECT_EQ(presenter.Texts, std::vector<std::string>{c.Message}) << c.Text;
    }
    EXPECT_EQ(e->Value(), 1250); // invalid texts leave the value

    auto* roman = Make<TValidationEdit>();
    roman->SetNumberKind(nkLowerRoman);
    for (const char* t : {"xiv", "XIV"}) {
        roman->SetText(t);
        // Roman numbers are whole: xiv gives 14 and not 1400, and capitals are read even though
        // the edit is set to lower case.
        EXPECT_EQ(roman->Value(), 14) << t;
    }
}

TEST_F(ValidCmpTest, SetValueRangeAndEvents) {
    auto* e = Make<TValidationEdit>();
    int changes = 0;
    e->OnValueChanged = [&](platform::TObject*) { ++changes; };
    e->SetValue(5000); // beyond Max 100: ignored
    EXPECT_EQ(e->Value(), 0);
    EXPECT_EQ(e->Text(), "0");
    EXPECT_EQ(changes, 0);
    e->SetValue(50); // the text changes: once through the change handling, once directly
    EXPECT_EQ(e->Text(), "0.5");
    EXPECT_EQ(changes, 2);
    e->SetValue(50); // already shown: nothing
    EXPECT_EQ(changes, 2);
    // With the range check off, 5000 is accepted in spite of the maximum of 100 and shown as 50.
    e->RangeCheck = false;
    e->SetValue(5000);
    EXPECT_EQ(e->Text(), "50");

    // Emptying clears the text but leaves the value, so Value() goes on returning 5000. Use
    // Empty() to tell the two states apart.
    e->SetEmpty(true);
    EXPECT_TRUE(e->Empty());
    EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(e->Value(), 5000);
    e->SetText("7"); // typing fills it again
    EXPECT_FALSE(e->Empty());
    EXPECT_EQ(e->Value(), 700);
}

TEST_F(ValidCmpTest, EditLoadedEmptyStaysEmpty) {
    // Loading begins before the edits are created, so they pass through the state of a form being
    // read in. Their values are stored at once, but the text waits for EndLoading.
    form->BeginLoading();
    auto* e = Make<TValidationEdit>();
    e->SetEmpty(true);
    auto* shown = Make<TValidationEdit>();
    shown->SetValue(25);
    EXPECT_EQ(shown->Text(), ""); // nothing is shown while loading
    form->EndLoading();
    EXPECT_TRUE(e->Empty());
    EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(shown->Text(), "0.25");
    EXPECT_TRUE(shown->NotifyChanges);
}

TEST_F(ValidCmpTest, StepsWithKeysAndTheSpinButton) {
    auto* e = Make<TUpDownEdit>();
    e->SetMax(1000);
    ASSERT_NE(e->UpDown(), nullptr);
    EXPECT_EQ(e->UpDown()->Parent(), form.get());
    // With the bounds from Make this is 10 + 70 + 1 = 81, one pixel beyond the edit. The button is
    // a child of the form, not of the edit, so it has to be placed by form coordinates.
    EXPECT_EQ(e->UpDown()->Left(), e->Left() + e->Width() + 1);
    int steps = 0;
    e->OnStep = [&](platform::TObject*) { ++steps; };
    e->SetValue(25);
    struct Case {
        uint16_t Key;
        int32_t Expected;
    };
    // Keys move to multiples of their step instead of just adding it: from 25, VK_PRIOR goes to
    // 100 and not 125. VK_UP and VK_DOWN move by 10. The rows build on each other, each starting
    // from the value the one before left.
    const Case cases[] = {
        {platform::VK_PRIOR, 100}, {platform::VK_UP, 110}, {platform::VK_DOWN, 100}, {platform::VK_NEXT, 0}, {platform::VK_NEXT, 0}}; // stops at Min
    for (const Case& c : cases) {
        SendKey(e, c.Key);
        EXPECT_EQ(e->Value(), c.Expected) << c.Key;
    }
    e->SetValue(5);
    e->UpDown()->Press(platform::btPrev); // 5 down by 10 stops at Min
    EXPECT_EQ(e->Value(), 0);
    e->UpDown()->Press(platform::btNext);
    EXPECT_EQ(e->Value(), 10);
    // Five keys and two presses make seven. The second VK_NEXT counts too, although the value was
    // already at the minimum, while SetValue does not count as a step.
    EXPECT_EQ(steps, 7);

    e->SetText("+0.1"); // a leading plus survives a step
    // "+0.1" is the value 10, so a step of 10 gives 20, written as "+0.2".
    e->StepBy(10);
    EXPECT_EQ(e->Text(), "+0.2");
    EXPECT_EQ(e->Value(), 20);

    // The button is a separate control beside the edit, so the edit has to pass on being disabled
    // or hidden.
    e->SetEnabled(false);
    EXPECT_FALSE(e->UpDown()->Enabled());
    e->SetVisible(false);
    EXPECT_FALSE(e->UpDown()->Visible());
}

} // namespace
} // namespace mv
