// The password dialogs of encrypted documents, driven offscreen: the checks when OK is
// pressed (messages, emptied edits, focus), the check box that keeps a password for the run,
// and the held passwords offered or tried next time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/EncPasswords.h"
#include "files/Encryption.h"
#include "files/ui/EncPswdForOpening.h"
#include "files/ui/EncPswdForSaving.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "platform/ui/Forms.h"

namespace mv {
namespace {

using platform::Application;

// Stands in for the real message box: it notes what would have been shown and answers OK at once,
// so a click that raises a message returns straight to the test code that made it.
class TRecordingPresenter : public TMsgDlgPresenter {
public:
    // Messages in the order they came up. A test that runs several dialogs clears the list, or
    // counts it before the next dialog, to know which one spoke.
    std::vector<std::pair<TMessageKind, std::string>> Shown;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        Shown.emplace_back(Form.Kind, Form.Text);
        return Form.AnswerClick(mbOK);
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

// Puts the recording presenter in place for one test and empties the held passwords. Both live in
// global state, so whatever a test leaves behind would reach the next one.
class EncPswdFormsTest : public ::testing::Test {
protected:
    TRecordingPresenter Presenter;
    TFoundationHooks OldHooks;

    void SetUp() override {
        OldHooks = FoundationHooks();
        // A copy of the current hooks with only the presenter replaced, so the other hooks go on
        // working.
        TFoundationHooks H = OldHooks;
        H.MsgDlgPresenter = &Presenter;
        SetFoundationHooks(H);
        ResetHeld();
    }
    void TearDown() override {
        // The handlers capture locals of the test body by reference, and those are gone by now.
        // The hooks go back as well, because Presenter dies with the fixture.
        Application->OnModalBegin = nullptr;
        SetFoundationHooks(OldHooks);
        ResetHeld();
    }
    // Clears the reuse bits and both held strings together. It runs before and after each test.
    static void ResetHeld() {
        Options.LoadSave.ReuseEncPass = 0;
        Options.LoadSave.EncPassForAll.clear();
        Options.LoadSave.EncPassForNew.clear();
    }
    static void Press(TEncPswdForm& F, TDlgButtonKind Kind) {
        F.DlgButtons()->ButtonsByKind(Kind)->Click();
    }
};

// OK with every kind of entry the saving dialog refuses, then one it takes.
TEST_F(EncPswdFormsTest, SavingDialogChecks) {
    // One row: what is typed, the message expected, and what the edits and the focus look like
    // afterwards. "Seven77" has 7 characters, one short of the minimum. "Password1" against
    // "password1" shows that the comparison minds case. A missing second entry keeps the first and
    // moves the focus; the other refusals empty both edits.
    struct TCase {
        const char* First;
        const char* Second;
        TMessageKind Kind;
        const char* Message; // nullptr: accepted
        const char* FirstAfter;
        const char* SecondAfter;
        bool FocusSecond;
    } Cases[] = {
        {"", "anything", mtInformation, "Please specify a non-blank password.", "", "", false},
        {"Seven77", "Seven77", mtInformation, "The password cannot be shorter than 8 characters.",
         "", "", false},
        {"longenough", "", mtInformation, "Please reenter password.", "longenough", "", true},
        {"Password1", "password1", mtWarning, "Both password entries must match.", "", "", false},
        {"Password1", "Password1", mtInformation, nullptr, "Password1", "Password1", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.First + std::string("/") + C.Second);
        Presenter.Shown.clear();
        bool Closed = false;
        // Runs while QueryPasswordForSaving has its dialog up, so it must be set before the call.
        // It plays the user: types, presses OK and looks at the result.
        Application->OnModalBegin = [&](platform::TComponent* M) {
            auto* F = dynamic_cast<TEncPswdForSavingForm*>(M);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->Caption(), "Specify Password");
            EXPECT_EQ(F->PasswordEdt->MaxLength(), 64);
            EXPECT_EQ(F->RetypePasswordEdt->PasswordChar(), u'*');
            F->PasswordEdt->SetText(C.First);
            F->RetypePasswordEdt->SetText(C.Second);
            Press(*F, dbkOK);
            Closed = F->ModalResult() == platform::mrOk;
            EXPECT_EQ(F->PasswordEdt->Text(), C.FirstAfter);
            EXPECT_EQ(F->RetypePasswordEdt->Text(), C.SecondAfter);
            // A refused entry leaves the dialog open, so Cancel has to end it before the query can
            // return false.
            if (!Closed) {
                EXPECT_EQ(F->ActiveControl(),
                          C.FocusSecond ? F->RetypePasswordEdt : F->PasswordEdt);
                Press(*F, dbkCancel);
            }
        };
        // A marker value: a query that is refused and cancelled must leave the caller's string as
        // it was.
        std::string Password = "untouched";
        const bool Ok = QueryPasswordForSaving(Password);
        EXPECT_EQ(Ok, C.Message == nullptr);
        EXPECT_EQ(Closed, Ok);
        if (C.Message) {
            // Fatal if it fails, because the next lines index the first message.
            ASSERT_EQ(Presenter.Shown.size(), 1u);
            EXPECT_EQ(Presenter.Shown[0].first, C.Kind);
            EXPECT_EQ(Presenter.Shown[0].second, C.Message);
            EXPECT_EQ(Password, "untouched");
        } else {
            EXPECT_TRUE(Presenter.Shown.empty());
            EXPECT_EQ(Password, C.First);
            // Held scrambled, not readable as it was typed.
            EXPECT_NE(Options.LoadSave.EncPassForNew, C.First);
            EXPECT_EQ(HeldEncPassword(rpSaving), C.First);
        }
    }
}

// Ticking the saving dialog's box and pressing Close keeps the bit and the typed password;
// the next saving dialog shows it in both edits. Unticking clears the bit.
TEST_F(EncPswdFormsTest, SavingDialogRemembersThePassword) {
    // First dialog: only the upper edit is filled. Close still keeps the password, so the checks
    // made on OK do not apply here. Ticking the box is what turns the button's caption into
    // "Close".
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* F = dynamic_cast<TEncPswdForSavingForm*>(M);
        EXPECT_FALSE(F->MemChkBx->Checked());
        EXPECT_EQ(F->PasswordEdt->Text(), "");
        F->PasswordEdt->SetText("kept for later");
        F->MemChkBx->SetChecked(true);
        EXPECT_EQ(F->DlgButtons()->ButtonsByKind(dbkCancel)->Caption(), "Close");
        Press(*F, dbkCancel);
    };
    std::string Password;
    EXPECT_FALSE(QueryPasswordForSaving(Password));
    EXPECT_TRUE(ReuseEncPass(rpSaving));
    // Saving and opening have separate bits; setting one must not set the other.
    EXPECT_FALSE(ReuseEncPass(rpOpening));
    EXPECT_EQ(HeldEncPassword(rpSaving), "kept for later");

    // Second dialog: OK alone is enough, since both edits already hold the same text. It opens
    // with the box ticked and the button still says "Cancel", unlike the first dialog after its
    // box was ticked.
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* F = dynamic_cast<TEncPswdForSavingForm*>(M);
        EXPECT_TRUE(F->MemChkBx->Checked());
        EXPECT_EQ(F->PasswordEdt->Text(), "kept for later");
        EXPECT_EQ(F->RetypePasswordEdt->Text(), "kept for later");
        EXPECT_EQ(F->DlgButtons()->ButtonsByKind(dbkCancel)->Caption(), "Cancel");
        Press(*F, dbkOK);
    };
    EXPECT_TRUE(QueryPasswordForSaving(Password));
    EXPECT_EQ(Password, "kept for later");
    EXPECT_TRUE(Presenter.Shown.empty());

    // Third dialog: unticking takes effect even though the dialog is cancelled and the query
    // returns false.
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* F = dynamic_cast<TEncPswdForSavingForm*>(M);
        F->MemChkBx->SetChecked(false);
        Press(*F, dbkCancel);
    };
    EXPECT_FALSE(QueryPasswordForSaving(Password));
    EXPECT_FALSE(ReuseEncPass(rpSaving));
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* F = dynamic_cast<TEncPswdForSavingForm*>(M);
        EXPECT_EQ(F->PasswordEdt->Text(), ""); // not offered without the bit
        Press(*F, dbkCancel);
    };
    EXPECT_FALSE(QueryPasswordForSaving(Password));
}

// The opening dialog refuses only an empty password (one character is enough); its box sets
// bit 0 and holds the password that opening tries first.
TEST_F(EncPswdFormsTest, OpeningDialog) {
    // Counts the dialogs, as one handler serves both queries: the first leaves the box alone, the
    // second ticks it.
    int Round = 0;
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* F = dynamic_cast<TEncPswdForOpeningForm*>(M);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->ClientWidth(), 420); // wide enough for its question and check box
        // The edit is empty at this point in both rounds, so the press is refused. In the second
        // round this also shows that the held "x" is not filled in while the bit is clear.
        Press(*F, dbkOK);
        EXPECT_EQ(F->ModalResult(), platform::mrNone);
        F->PasswordEdt->SetText("x");
        if (++Round == 2) F->MemChkBx->SetChecked(true);
        Press(*F, dbkOK);
    };
    std::string Password;
    EXPECT_TRUE(QueryPasswordForOpening(Password));
    EXPECT_EQ(Password, "x");
    // OK was pressed twice but only the empty entry drew a message.
    ASSERT_EQ(Presenter.Shown.size(), 1u);
    EXPECT_EQ(Presenter.Shown[0].second, "Please specify a non-blank password.");
    EXPECT_FALSE(ReuseEncPass(rpOpening));
    EXPECT_EQ(HeldEncPassword(rpOpening), "x"); // held, but not tried without the bit

    EXPECT_TRUE(QueryPasswordForOpening(Password));
    EXPECT_TRUE(ReuseEncPass(rpOpening));
    EXPECT_FALSE(ReuseEncPass(rpSaving));
    // The option holds the scrambled form. Comparing it this way needs ScrambleString to give the
    // same result for the same text each time.
    EXPECT_EQ(Options.LoadSave.EncPassForAll, GetEncryptionManager().ScrambleString("x"));
}

} // namespace
} // namespace mv
