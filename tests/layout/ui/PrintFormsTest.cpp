// The print dialog's options page and the two-sided wizard and prompt in their windows,
// answered by clicks from the application's modal hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/ui/PrintDialogForm.h"
#include "layout/ui/TwoSidedWizard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace mv {
namespace printformstest {

using namespace mv::platform;

// The first control of type T on Form whose caption begins with Prefix.
template <class T> T* Find(TComponent* Form, const std::string& Prefix) {
    // Components are tried in the form's order. rfind started at position 0 can match nowhere
    // else, so this is a starts-with test; accelerator marks count, so the prefix for "&Next >"
    // needs its "&".
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<T*>(Form->Components(i)))
            if (c->Caption().rfind(Prefix, 0) == 0) return c;
    return nullptr;
}

// Holds a handler on the global Application for one test. The destructor sets it to null and does
// not bring back an earlier handler, so these must not be nested. Declare it after the locals its
// handler captures by reference, so that it is destroyed before them.
class ModalHook {
public:
    explicit ModalHook(TModalEvent Handler) { Application->OnModalBegin = std::move(Handler); }
    ~ModalHook() { Application->OnModalBegin = nullptr; }
};

TEST(TwoSidedWizardWindow, DuplexPrinterWithTabletBinding) {
    std::string nextCaptions;
    ModalHook hook([&](TComponent* Form) {
        Find<TRadioButton>(Form, "This is a duplex printer")->SetChecked(true);
        Find<TButton>(Form, "&Next >")->Click();
        Find<TRadioButton>(Form, "You want to print tablets")->SetChecked(true);
        // ASSERT_NE leaves only the lambda; the test body still goes on to its own checks.
        TButton* ok = Find<TButton>(Form, "OK");
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(Find<TButton>(Form, "< &Back")->Enabled());
        ok->Click();
    });
    TwoSidedPrinterInfo info = TwoSidedPrinterInfo::FromDigits("003");
    EXPECT_TRUE(ShowTwoSidedOptions(info, "Office"));
    // From "003" the clicks turn the first two digits to 1, and the 3 that no click touched must
    // survive.
    EXPECT_EQ(info.ToDigits(), "113");
}

TEST(TwoSidedWizardWindow, CancelLeavesTheSettings) {
    ModalHook hook([&](TComponent* Form) {
        // A choice is made before Cancel, so the wizard has a change to throw away.
        Find<TRadioButton>(Form, "This is a duplex printer")->SetChecked(true);
        Find<TButton>(Form, "Cancel")->Click();
    });
    TwoSidedPrinterInfo info;
    EXPECT_FALSE(ShowTwoSidedOptions(info, "Office"));
    EXPECT_EQ(info.ToDigits(), "000");
}

TEST(TurnPaperWindow, OkGoesOnAndCancelStops) {
    bool answerOk = true;
    std::string text;
    // One hook serves both windows: answerOk is captured by reference and read at each opening, so
    // changing it between the calls changes the button clicked.
    ModalHook hook([&](TComponent* Form) {
        // There is no break, so text ends up as the caption of the last label.
        for (int i = 0; i < Form->ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TLabel*>(Form->Components(i))) text = l->Caption();
        Find<TButton>(Form, answerOk ? "OK" : "Cancel")->Click();
    });
    EXPECT_TRUE(AskTurnPaper("Office", 2, 0, {}));
    EXPECT_EQ(text, TurnPaperText(2, 0, {}));
    answerOk = false;
    EXPECT_FALSE(AskTurnPaper("Office", 2, 1, {}));
}

TEST(PrintOptionsPanel, BookletsAndPagesPerSheetUpdateTheControls) {
    TPrintOptions o;
    // Collate starts off, so that both the forced tick and the return to the chosen value can be
    // seen.
    o.Collate = false;
    TPrintDialogState state(o, 6, 0, 0, false);
    TPrintDialogHost host;
    TPrintOptionsPanel panel(nullptr, state, host);
    EXPECT_EQ(panel.AllPagesRad->Caption(), "&All pages (6)");
    EXPECT_FALSE(panel.SelectionRad->Enabled());
    EXPECT_EQ(panel.PagesPerSheetCmb->Items().Count(), 6);
    EXPECT_FALSE(panel.BookletSizeCmb->Enabled());

    panel.BookletChk->SetChecked(true);
    EXPECT_TRUE(state.Choices.Booklet);
    EXPECT_TRUE(panel.TwoSidedChk->Checked());
    EXPECT_FALSE(panel.TwoSidedChk->Enabled());
    EXPECT_TRUE(panel.BookletSizeCmb->Enabled());
    EXPECT_EQ(panel.PagesPerSheetCmb->Items().Count(), 4);
    EXPECT_EQ(panel.PagesPerSheetLbl->Caption(), "Pages per s&heet side:");
    EXPECT_TRUE(panel.CollateChk->Checked()); // two pages a sheet force collate
    EXPECT_FALSE(panel.CollateChk->Enabled());

    // Leaving the booklet lifts what it forced: two-sided and collate go back to off, and collate
    // can be changed again.
    panel.BookletChk->SetChecked(false);
    EXPECT_FALSE(panel.TwoSidedChk->Checked());
    EXPECT_FALSE(panel.CollateChk->Checked());
    EXPECT_TRUE(panel.CollateChk->Enabled());

    panel.PagesEdt->SetText("2-3");
    EXPECT_EQ(state.Choices.PagesText, "2-3");
    panel.CopiesEdt->SetText("4");
    EXPECT_EQ(state.JobSettings().Copies, 4);
}

// "Options..." edits the two-sided settings of the printer the dialog's printer box shows
// now, not of the one offered when the dialog opened; without a printer there (printing into
// a file), of the one offered.
TEST(PrintOptionsPanel, OptionsEditThePrinterChosenInThePrinterBox) {
    TPrintOptions o;
    TPrintDialogState state(o, 6, 0, 0, false);
    // Takes the place of the wizard: notes the printer it was asked about and hands back "101"
    // with true, as after OK.
    struct THost : TPrintDialogHost {
        std::vector<std::string> Edited;
        bool EditTwoSided(TwoSidedPrinterInfo& Info, const std::string& Printer) override {
            Edited.push_back(Printer);
            Info = TwoSidedPrinterInfo::FromDigits("101");
            return true;
        }
    } host;
    TPrintOptionsPanel panel(nullptr, state, host);
    panel.PrinterName = "Office";
    std::string inBox = "Hall";
    // The box is read at click time. The first click sees "Hall"; after the clear the second gets
    // an empty name and falls back to PrinterName, "Office".
    panel.ChosenPrinter = [&] { return inBox; };
    panel.TwoSidedOptionsBtn->Click();
    inBox.clear();
    panel.TwoSidedOptionsBtn->Click();
    EXPECT_EQ(host.Edited, (std::vector<std::string>{"Hall", "Office"}));
    TwoSidedPrinterInfo hall;
    EXPECT_TRUE(state.TwoSidedList.Find("Hall", hall));
    EXPECT_EQ(hall.ToDigits(), "101");
}

// OK refused for the page text takes the user to the range box; refused for the paper (two
// -sided on an unusual page size) to the paper box, dropped down.
TEST(PrintOptionsPanel, ARefusedOkFocusesTheControlConcerned) {
    TPrintOptions o;
    TPrintDialogState state(o, 9, 0, 0, false);
    // Keeps Confirm from opening windows: warnings are swallowed and the paper question is
    // answered No, which counts as a refusal.
    struct THost : TPrintDialogHost {
        void ShowWarning(const std::string&) override {}
        int32_t AskTwoSidedPaperSize(const std::string&) override { return mv::mrNo; }
    } host;
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 460);
    TPrintOptionsPanel panel(nullptr, state, host);
    panel.SetParent(&form);
    form.Show();
    Application->ProcessMessages();
    panel.CopiesEdt->SetFocus();

    panel.PagesRad->SetChecked(true);
    panel.PagesEdt->SetText("3-1");
    // Focus is parked on another box, so that the check below sees the move made by FocusRefusal.
    panel.CopiesEdt->SetFocus();
    EXPECT_FALSE(state.Confirm("P", host));
    panel.FocusRefusal();
    Application->ProcessMessages();
    EXPECT_TRUE(panel.PagesEdt->Focused());

    // A valid range out of 9 pages removes the first reason for refusal, leaving the paper as the
    // one under test.
    panel.PagesEdt->SetText("1-3");
    state.StandardPaper = false;
    state.TwoSidedList.Put("P", TwoSidedPrinterInfo{});
    panel.TwoSidedChk->SetChecked(true);
    EXPECT_FALSE(state.Confirm("P", host));
    EXPECT_EQ(state.Refusal, TPrintDialogState::rfPaperSize);
    panel.FocusRefusal();
    Application->ProcessMessages();
    EXPECT_TRUE(panel.PaperCmb->DroppedDown());
    // The list is closed first, then the box itself must still hold the focus.
    panel.PaperCmb->SetDroppedDown(false);
    Application->ProcessMessages();
    EXPECT_TRUE(panel.PaperCmb->Focused());
    // Both are locals and the panel has no owner, so it is taken off the form before either is
    // destroyed.
    panel.SetParent(nullptr);
}

} // namespace printformstest
} // namespace mv
