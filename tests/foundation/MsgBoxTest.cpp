// Message boxes answered by a scripted presenter: result mapping, remembered answers of
// optional questions, button placement, sounds, suppression and the idle queue.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/MsgBox.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

// What the user does with a shown box.
struct TUserAction {
    // Esc and the close box are kept apart because they reach the result in different ways: Esc
    // presses the cancel button of the form, while the close box ends the box without any button.
    enum Kind { Click, Esc, CloseBox } What = Click;
    TMessageButton Button = mbOK;
    bool CheckDontAsk = false;
};

// Plays the user. Each shown box takes the next action from Script, and the form is kept for the
// test to look at. With an empty script the default action is a click on OK, which suits tests
// that check the form and not the result.
class TScriptedPresenter : public TMsgDlgPresenter {
public:
    std::vector<TUserAction> Script;
    std::vector<TMessageDlgForm> Shown;
    std::vector<std::string> PlainBoxes;
    bool Throw = false;
    bool ThrowPlain = false;
    // Runs while a box counts as being on the screen, so a test can try what must not happen at
    // that moment.
    std::function<void()> DuringShow;

    TModalResult ShowModal(TMessageDlgForm& Form) override {
        // Failing before anything is recorded keeps Shown empty, which the test of the plain box
        // relies on.
        if (Throw) throw std::runtime_error("cannot build");
        if (DuringShow) DuringShow();
        TUserAction a = Script.empty() ? TUserAction{} : Script.front();
        if (!Script.empty()) Script.erase(Script.begin());
        // The box is ticked before the button is pressed, as a user would do it, because the
        // answer decides whether to remember by the state of the tick at that time.
        if (a.CheckDontAsk) Form.DontAskClick(true);
        // Stays Cancel for the close box, and for Esc on a box without a cancel button. Turning
        // that into a button the box really has is left to the code under test.
        TModalResult r = mrCancel;
        if (a.What == TUserAction::Click)
            r = Form.AnswerClick(a.Button);
        else if (a.What == TUserAction::Esc && Form.CancelButton != NoButton)
            r = Form.AnswerClick(TMessageButton(Form.CancelButton), true);
        // The copy is made after the answer, so it shows the form in its final state.
        Shown.push_back(Form);
        return r;
    }
    void ShowPlainMessageBox(const std::string& Text, const std::string&) override {
        if (ThrowPlain) throw std::runtime_error("no display");
        PlainBoxes.push_back(Text);
    }
};

class MsgBoxTest : public ::testing::Test {
protected:
    // The settings, the suppression flag and the queue are global and outlive a test, so all three
    // are put back before the hooks are set.
    void SetUp() override {
        MessageDlgInfo = TMessageDlgInfo{};
        MsgDlgsSuppressed = false;
        ClearPendingMsgDlgs();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &presenter);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &answers);
        test::SetFoundationHook(&TFoundationHooks::PlayEvent,
                                [this](int32_t e) { sounds.push_back(e); });
    }
    // The hooks point to members of the fixture and must go before it does. MsgDlgHost is cleared
    // here too, for the test that sets it to a local object.
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, nullptr);
        test::SetFoundationHook(&TFoundationHooks::PlayEvent, nullptr);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgHost, nullptr);
        ClearPendingMsgDlgs();
    }
    void Will(TUserAction a) { presenter.Script.push_back(a); }

    TScriptedPresenter presenter;
    TMemory buffer;
    TOptionalAnswerBuffer answers{buffer};
    std::vector<int32_t> sounds;
};

// With the close box the presenter returns Cancel, yet a Yes/No question must come back as No and
// a notice as OK. The caller thus never has to handle a result for which the box has no button.
TEST_F(MsgBoxTest, ClosingWithoutAnAnswerMapsToTheSafeButton) {
    struct Case {
        TMessageButtons Buttons;
        TUserAction::Kind How;
        TModalResult Expected;
    } cases[] = {
        {mbYesNo, TUserAction::Esc, mrNo},           {mbYesNo, TUserAction::CloseBox, mrNo},
        {mbOKOnly, TUserAction::CloseBox, mrOk},     {mbOKOnly, TUserAction::Esc, mrOk},
        {mbYesNoCancel, TUserAction::Esc, mrCancel}, {mbOKCancel, TUserAction::CloseBox, mrCancel},
    };
    for (const Case& c : cases) {
        Will({c.How});
        EXPECT_EQ(ShowMsgDlg("Question?", mtConfirmation, c.Buttons), c.Expected)
            << "buttons " << c.Buttons << " action " << c.How;
    }
}

// The first box is answered No with the check box ticked, which stores the button with the high
// bit set. The second call must return that answer without a box: the script is empty by then, so
// a box would be answered with OK and show up as a second entry in Shown.
TEST_F(MsgBoxTest, OptionalAnswerIsRememberedAndReturnedSilently) {
    Will({TUserAction::Click, mbNo, true});
    EXPECT_EQ(ShowOptionalMsgDlg("Make a copy?", mtConfirmation, 0), mrNo);
    EXPECT_EQ(answers.GetAnswer(0), 0x80 | mbNo);
    ASSERT_EQ(presenter.Shown.size(), 1u);
    EXPECT_EQ(presenter.Shown[0].CheckBoxCaption, "Do not a&sk again");
    EXPECT_TRUE(presenter.Shown[0].HasDetails);
    // The global question number is reset once the box is done, or the next ordinary box would be
    // taken for an optional one.
    EXPECT_EQ(MessageDlgInfo.OptionalMsgIndex, NoButton);

    sounds.clear();
    EXPECT_EQ(ShowOptionalMsgDlg("Make a copy?", mtConfirmation, 0), mrNo);
    EXPECT_EQ(presenter.Shown.size(), 1u) << "a remembered answer shows nothing";
    EXPECT_TRUE(sounds.empty()) << "and plays nothing";
}

// The first box returns No, the same result as a click on No, but it came from Esc and so must not
// be stored. The second shows that a real click on Cancel is not stored either, although the check
// box was ticked both times.
TEST_F(MsgBoxTest, EscAndCancelAreNeverRemembered) {
    Will({TUserAction::Esc, mbOK, true}); // No is the cancel button of a Yes/No question
    EXPECT_EQ(ShowOptionalMsgDlg("q", mtConfirmation, 0), mrNo);
    Will({TUserAction::Click, mbCancel, true});
    EXPECT_EQ(ShowOptionalMsgDlg("q", mtConfirmation, 3), mrCancel);
    EXPECT_EQ(answers.GetAnswer(0), 0);
    EXPECT_EQ(answers.GetAnswer(3), 0);
}

TEST_F(MsgBoxTest, OpeningALinkedFileIsNeverAnsweredYesForGood) {
    // Yes is valid for this one time and is returned, but the tick is ignored. Otherwise one
    // careless answer would open every later link without a warning.
    Will({TUserAction::Click, mbYes, true});
    EXPECT_EQ(ShowOptionalMsgDlg("Opening x", mtConfirmation, omOpenLinkedFile), mrYes);
    EXPECT_EQ(answers.GetAnswer(omOpenLinkedFile), 0);

    // A Yes stored by older settings is not honoured either: the question is asked.
    answers.SetAnswer(omOpenLinkedFile, 0x80 | mbYes);
    // The script answers No against the stored Yes, so the result shows which of the two was used.
    Will({TUserAction::Click, mbNo});
    EXPECT_EQ(ShowOptionalMsgDlg("Opening x", mtConfirmation, omOpenLinkedFile), mrNo);
    EXPECT_EQ(presenter.Shown.size(), 2u);

    // The rule depends on both the question and the button: the same Yes or No can be stored for
    // one question and refused for another.
    EXPECT_FALSE(IsRememberableAnswer(omOpenLinkedFile, mbYes));
    EXPECT_TRUE(IsRememberableAnswer(omOpenLinkedFile, mbNo));
    EXPECT_FALSE(IsRememberableAnswer(3, mbCancel));
    EXPECT_FALSE(IsRememberableAnswer(8, mbYes)) << "question 8 has No and Ignore only";
}

// A stored value counts only if its button belongs to the question. Settings can hold anything,
// and returning Ignore here would give the caller an answer it does not expect.
TEST_F(MsgBoxTest, DamagedRememberedAnswerAsksAgain) {
    answers.SetAnswer(0, 0x80 | mbIgnore); // not a button of a Yes/No question
    Will({TUserAction::Click, mbYes});
    EXPECT_EQ(ShowOptionalMsgDlg("q", mtConfirmation, 0), mrYes);
    EXPECT_EQ(presenter.Shown.size(), 1u);
}

// A notice has nothing to choose, so the check box speaks of showing and not of asking, and there
// is no explanation of the answers. The second call returns OK without a box.
TEST_F(MsgBoxTest, OptionalNoticeWithOkOnly) {
    Will({TUserAction::Click, mbOK, true});
    EXPECT_EQ(ShowOptionalMsgDlg("Not installed", mtInformation, 26), mrOk);
    ASSERT_EQ(presenter.Shown.size(), 1u);
    EXPECT_EQ(presenter.Shown[0].CheckBoxCaption, "Do not &show this message again");
    EXPECT_EQ(presenter.Shown[0].CheckBoxWidth, 180);
    EXPECT_FALSE(presenter.Shown[0].HasDetails);
    EXPECT_EQ(ShowOptionalMsgDlg("Not installed", mtInformation, 26), mrOk);
    EXPECT_EQ(presenter.Shown.size(), 1u);
}

TEST_F(MsgBoxTest, ButtonPlacementDefaultAndCancelButtons) {
    // LastButton moves one button to the end and leaves the others in order: Yes, No, Cancel
    // becomes No, Cancel, Yes.
    MessageDlgInfo.LastButton = mbYes;
    MessageDlgInfo.Caption = "Document Statistics";
    ShowMsgDlg("q", mtConfirmation, mbYesNoCancel);
    // This refers to an element of Shown, which may move when the next box is added, so it has to
    // be read before that.
    const TMessageDlgForm& first = presenter.Shown.back();
    EXPECT_EQ(first.ButtonOrder, (std::vector<TMessageButton>{mbNo, mbCancel, mbYes}));
    EXPECT_EQ(first.Caption, "Document Statistics");

    // The one-shot settings are gone for the next box.
    ShowMsgDlg("q", mtConfirmation, mbYesNoCancel);
    const TMessageDlgForm& second = presenter.Shown.back();
    EXPECT_EQ(second.ButtonOrder, (std::vector<TMessageButton>{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(second.Caption, "Confirm");

    // Yes or OK is the default where there is one. No with Cancel falls back to Cancel, and Abort,
    // Retry, Ignore to Retry. The cancel button may be missing, as in that set, or be OK itself
    // when there is neither No nor Cancel.
    struct Case {
        TMessageButtons Buttons;
        uint8_t Default, Cancel;
    } cases[] = {
        {mbYesNo, mbYes, mbNo},
        {mbOKCancel, mbOK, mbCancel},
        {TMessageButtons(ButtonSet(mbNo) | ButtonSet(mbCancel)), mbCancel, mbCancel},
        {TMessageButtons(ButtonSet(mbAbort) | ButtonSet(mbRetry) | ButtonSet(mbIgnore)), mbRetry,
         NoButton},
        {TMessageButtons(ButtonSet(mbOK) | ButtonSet(mbIgnore)), mbOK, mbOK},
    };
    for (const Case& c : cases) {
        ShowMsgDlg("q", mtWarning, c.Buttons);
        EXPECT_EQ(presenter.Shown.back().DefaultButton, c.Default) << c.Buttons;
        EXPECT_EQ(presenter.Shown.back().CancelButton, c.Cancel) << c.Buttons;
    }
}

// The remembered answer returns before a box is built, but the settings meant for that box must be
// dropped all the same. If they stayed, the next question would appear with the caption "Once" and
// No as its default.
TEST_F(MsgBoxTest, RememberedAnswerAlsoDropsTheOneShotSettings) {
    answers.SetAnswer(0, 0x80 | mbNo);
    MessageDlgInfo.DefaultButton = mbNo;
    MessageDlgInfo.Caption = "Once";
    EXPECT_EQ(ShowOptionalMsgDlg("q", mtConfirmation, 0), mrNo);
    ShowMsgDlg("next", mtConfirmation, mbYesNo);
    EXPECT_EQ(presenter.Shown.back().DefaultButton, mbYes);
    EXPECT_EQ(presenter.Shown.back().Caption, "Confirm");
}

TEST_F(MsgBoxTest, SoundsTextAndSuppression) {
    ShowWarningMsg("w");
    ShowErrorMsg("e");
    ShowInfoMsg("R&D");
    ShowMsgDlg("c", mtConfirmation, mbYesNo);
    ShowMsgDlg("custom", mtCustom, mbOKOnly);
    // Warning, error, information and confirmation have the sounds 1000 to 1003 in this order.
    // Five boxes were shown but four sounds played, as the custom one is silent.
    EXPECT_EQ(sounds, (std::vector<int32_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(presenter.Shown[2].Text, "R&D") << "an ampersand shows as itself";
    EXPECT_EQ(presenter.Shown[2].Caption, "Information");

    MsgDlgsSuppressed = true;
    // A suppressed box returns Cancel even for a Yes/No question, where Esc would have given No. A
    // posted one is dropped and not kept for later, so nothing pops up once the flag is cleared.
    EXPECT_EQ(ShowMsgDlg("hidden", mtConfirmation, mbYesNo), mrCancel);
    PostMsgDlg("hidden", mtInformation, mbOKOnly);
    MsgDlgsSuppressed = false;
    EXPECT_EQ(presenter.Shown.size(), 5u);
    EXPECT_EQ(PendingMsgDlgCount(), 0u);
}

// A box that cannot be built and a program that is shutting down both lead to the plain box. The
// text still reaches the user, and the result is Cancel, so no caller takes the failure for
// consent.
TEST_F(MsgBoxTest, FailuresAndShutdownFallBackToThePlainBox) {
    presenter.Throw = true;
    EXPECT_EQ(ShowMsgDlg("broken", mtError, mbYesNo), mrCancel);
    presenter.Throw = false;

    struct TEnding : TMsgDlgHost {
        bool ApplicationTerminating() override { return true; }
    } ending;
    test::SetFoundationHook(&TFoundationHooks::MsgDlgHost, &ending);
    EXPECT_EQ(ShowMsgDlg("bye", mtWarning, mbYesNo), mrCancel);
    EXPECT_EQ(presenter.PlainBoxes, (std::vector<std::string>{"broken", "bye"}));
    // The first box failed before it was recorded, and during shutdown the presenter is not asked
    // for a full box at all.
    EXPECT_TRUE(presenter.Shown.empty());

    // When even the plain box fails, the error output says why and carries the text.
    presenter.ThrowPlain = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMsgDlg("last words", mtWarning, mbYesNo), mrCancel);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find("The message box could not be shown: no display\nlast words\n"),
              std::string::npos);
}

TEST_F(MsgBoxTest, QueuedBoxesAreShownOnePerIdlePassInOrder) {
    PostMsgDlg("first", mtInformation, mbOKOnly);
    // The last argument makes this an optional notice. The number has to travel with the queued
    // entry, as the global settings may have changed by the time it is shown.
    PostMsgDlg("second", mtInformation, mbOKOnly, 27);
    EXPECT_EQ(PendingMsgDlgCount(), 2u);
    EXPECT_TRUE(presenter.Shown.empty()) << "posting shows nothing";

    // While a queued box is up, further idle passes do not start the next one.
    bool nestedServed = true;
    presenter.DuringShow = [&] { nestedServed = ServePendingMsgDlg(); };
    EXPECT_TRUE(ServePendingMsgDlg());
    EXPECT_FALSE(nestedServed);
    // The action refers to a local variable and would run again for the second box, so it is
    // removed first.
    presenter.DuringShow = nullptr;
    ASSERT_EQ(presenter.Shown.size(), 1u);
    EXPECT_EQ(presenter.Shown[0].Text, "first");
    EXPECT_FALSE(presenter.Shown[0].HasCheckBox);

    EXPECT_TRUE(ServePendingMsgDlg());
    ASSERT_EQ(presenter.Shown.size(), 2u);
    EXPECT_EQ(presenter.Shown[1].Text, "second");
    EXPECT_TRUE(presenter.Shown[1].HasCheckBox) << "a queued optional notice stays optional";
    EXPECT_FALSE(ServePendingMsgDlg());
}

TEST_F(MsgBoxTest, ExplanationNamesTheAnswersAndGrowsTheBox) {
    MessageDlgInfo = TMessageDlgInfo{};
    // The form reads these global settings when it is constructed, so they must be filled in
    // before that.
    MessageDlgInfo.Text = "Sound question";
    MessageDlgInfo.DlgType = mtConfirmation;
    MessageDlgInfo.Buttons = OptionalMsgButtons[46];
    MessageDlgInfo.OptionalMsgIndex = 46;
    TMessageDlgForm form;
    EXPECT_EQ(form.Answers, (std::vector<std::string>{"Yes", "No", "Yes to All"}));
    // The names in the explanation are those of the buttons, set between ^b and ^d marks.
    EXPECT_NE(form.DetailsText.find("(^bYes^d, ^bNo^d, or ^bYes to All^d)"), std::string::npos);

    TMsgDlgMetrics m;
    m.CharsWidth = 224 * 8; // cx = 8
    m.CharsHeight = 16;     // cy = 16
    m.ScreenWidth = 800;
    m.ScreenHeight = 600;
    m.WorkArea = TRect{0, 0, 800, 560};
    int32_t measuredWidth = 0;
    // Keeps the width it was offered and reports a text that fills it, 48 high, so the positions
    // below follow from known numbers.
    m.MeasureText = [&](const std::string&, int32_t maxWidth) {
        measuredWidth = maxWidth;
        return TSize{maxWidth, 48};
    };
    m.DetailsHeight = [](const std::string&, int32_t) { return 600; };
    form.ComputeLayout(m);
    EXPECT_EQ(measuredWidth, 400) << "text wraps within half the screen width";
    const TMsgDlgLayout& L = form.Layout;
    // margins 20/16, spacing 20/12, buttons 110 x 28 with 8 between.
    EXPECT_EQ(L.IconRect, (TRect{20, 16, 52, 48}));
    // The text starts after margin, icon and spacing: 20 + 32 + 20 = 72. It ends at 72 + 400 =
    // 472.
    EXPECT_EQ(L.TextRect, (TRect{72, 16, 472, 64}));
    // Text, buttons, the spacing between them and two margins of 16 make 120.
    EXPECT_EQ(L.ClientHeight, 48 + 28 + 12 + 32);
    // Three buttons of 110 with two gaps of 8 are 346. With the rest the row needs 536, more than
    // the 492 that icon, text and margins take, so the row decides the width.
    EXPECT_EQ(L.ClientWidth, 346 + 110 + 2 * 20 + 2 * 20) << "buttons and check box";
    EXPECT_EQ(L.CheckBoxRect.Bottom, L.ButtonRects[0].Bottom);
    ASSERT_EQ(L.ButtonRects.size(), 3u);
    EXPECT_EQ(L.ButtonRects[1].Left - L.ButtonRects[0].Left, 118);

    // L refers to the layout inside the form, which changes with each click, so the height is
    // copied first.
    const int32_t closedHeight = L.ClientHeight;
    // Ticking the box opens the explanation and lays the form out again: 120 + 600 + 8 = 728. That
    // is taller than the work area of 560, so Top must become negative, at most -168, to keep the
    // buttons at the lower edge in reach.
    form.DontAskClick(true);
    EXPECT_TRUE(form.Layout.DetailsVisible);
    EXPECT_EQ(form.Layout.ClientHeight, closedHeight + 600 + 8);
    EXPECT_LE(form.Layout.Top + form.Layout.ClientHeight, 560) << "kept on the screen";
    form.DontAskClick(false);
    EXPECT_EQ(form.Layout.ClientHeight, closedHeight);
}

} // namespace
} // namespace mv
