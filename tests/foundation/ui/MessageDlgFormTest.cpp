// The message box on screen, answered from the modal hook: default and cancel buttons, the
// mapping of Esc and the close box, button order, and the "Do not ask again" box with the
// explanation it unfolds and the answer it records.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/MessageDlgForm.h"
#include "foundation/ui/RichViewer.h"
#include "platform/ui/Forms.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using platform::Application;
using platform::Screen;
using platform::SendKey;
using platform::TComponent;
using platform::VK_ESCAPE;
using platform::VK_RETURN;
using Answer = std::function<void(TMessageDlgWindow&)>;

// The check box shows its whole caption, left of the buttons.
void ExpectWholeCheckBox(const TMessageDlgWindow& w) {
    const platform::TCheckBox* box = w.DontAskChkBx();
    // ASSERT leaves just this helper when it fails; the test that called it goes on with its own
    // next line.
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->Width(), box->CaptionFitWidth());
    EXPECT_LE(box->Left() + box->Width(), w.Buttons().front()->Left());
}

// Sends message boxes to the window presenter and keeps recorded answers in memory. gtest builds a
// new fixture object for each test, so an answer recorded in one test cannot suppress a box in
// another, and shown starts again at 0.
class MessageDlgWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &MessageDlgWindowPresenter());
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &answers);
    }
    // OnModalBegin holds a lambda that captured this, and OptionalAnswers points at the answers
    // member. Both would dangle once the fixture is destroyed, so they are cleared here.
    void TearDown() override {
        Application->OnModalBegin = nullptr;
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, nullptr);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
    }
    // Answers the next box with Act; counts the boxes that appear.
    void Answering(Answer Act) {
        // Act is captured by copy, so the hook stays usable after Answering has returned and
        // serves later boxes too, until it is replaced. Whatever Act itself captured by reference
        // must still be alive when a box opens.
        Application->OnModalBegin = [this, Act](TComponent* m) {
            auto* w = dynamic_cast<TMessageDlgWindow*>(m);
            ASSERT_NE(w, nullptr);
            ++shown;
            Act(*w);
        };
    }
    // The key goes to the first button, whichever answer that is. The result therefore shows how
    // the window maps Esc, not what the focused button stands for.
    static void Esc(TMessageDlgWindow& w) { SendKey(w.Buttons().front(), VK_ESCAPE); }

    // buffer must stay declared before answers: members are constructed in the order of
    // declaration, and answers takes buffer in its constructor.
    TMemory buffer;
    TOptionalAnswerBuffer answers{buffer};
    int shown = 0;
};

TEST_F(MessageDlgWindowTest, EscAndCloseBoxGiveTheCancelAnswer) {
    struct Case {
        TMessageButtons Buttons;
        bool UseEsc;
        TModalResult Expected;
    };
    // The expected answer depends on the set. Yes/No falls back to No, a lone OK gives mrOk
    // although nothing was cancelled, and a set that contains Cancel gives mrCancel.
    const Case cases[] = {
        {mbYesNo, true, mrNo},   {mbYesNo, false, mrNo},          {mbOKOnly, true, mrOk},
        {mbOKOnly, false, mrOk}, {mbYesNoCancel, true, mrCancel}, {mbOKCancel, false, mrCancel},
    };
    for (const Case& c : cases) {
        // Capturing c by reference works because the box opens and closes inside the ShowMsgDlg
        // call of the same pass; the next pass installs a new hook.
        Answering([&](TMessageDlgWindow& w) {
            if (c.UseEsc)
                Esc(w);
            else
                w.Close();
        });
        EXPECT_EQ(ShowMsgDlg("Question?", mtConfirmation, c.Buttons), c.Expected)
            << c.Buttons << " " << c.UseEsc;
    }
    // The count runs over the whole loop: six cases with one box per case, so no call was answered
    // without showing the window.
    EXPECT_EQ(shown, 6);
}

TEST_F(MessageDlgWindowTest, DefaultCancelAndOrderOfButtons) {
    // LastButton goes into MessageDlgInfo before the call, and NoButton asks for no change of
    // order. Order lists the buttons from left to right. A Cancel of 255 stands for a window
    // without a cancel button, which the check below turns into a null pointer.
    struct Case {
        TMessageButtons Buttons;
        uint8_t LastButton;
        std::vector<TMessageButton> Order;
        TMessageButton Default, Cancel;
    };
    const TMessageButtons abortRetryIgnore =
        ButtonSet(mbAbort) | ButtonSet(mbRetry) | ButtonSet(mbIgnore);
    // In the second row Yes moves behind No but remains the default, so position and default are
    // independent. Abort/Retry/Ignore has Retry as its default and no cancel button. In the last
    // two rows one button is both default and cancel: Cancel beside Abort, then OK beside Abort.
    const Case cases[] = {
        {mbYesNoCancel, mbCancel, {mbYes, mbNo, mbCancel}, mbYes, mbCancel},
        {mbYesNo, mbYes, {mbNo, mbYes}, mbYes, mbNo},
        {abortRetryIgnore, NoButton, {mbAbort, mbRetry, mbIgnore}, mbRetry, TMessageButton(255)},
        {TMessageButtons(ButtonSet(mbCancel) | ButtonSet(mbAbort)),
         NoButton,
         {mbCancel, mbAbort},
         mbCancel,
         mbCancel},
        {TMessageButtons(ButtonSet(mbOK) | ButtonSet(mbAbort)),
         NoButton,
         {mbOK, mbAbort},
         mbOK,
         mbOK},
    };
    for (const Case& c : cases) {
        Answering([&](TMessageDlgWindow& w) {
            // The sizes have to agree before the loop uses an index from Order on Buttons().
            ASSERT_EQ(w.Buttons().size(), c.Order.size());
            for (size_t i = 0; i < c.Order.size(); ++i) {
                EXPECT_EQ(w.Buttons()[i]->Tag(), c.Order[i]);
                // The vector order must also be the order on screen, so each button has to start
                // further right than the one before it.
                if (i > 0) {
                    EXPECT_GT(w.Buttons()[i]->Left(), w.Buttons()[i - 1]->Left());
                }
            }
            EXPECT_EQ(w.DefaultButton(), w.ButtonOf(c.Default));
            EXPECT_EQ(w.ActiveControl(), w.ButtonOf(c.Default));
            EXPECT_EQ(w.CancelButton(), c.Cancel == 255 ? nullptr : w.ButtonOf(c.Cancel));
            EXPECT_EQ(w.DontAskChkBx(), nullptr);
            // The last button of the expected order is clicked, and its result is looked up in
            // MsgDlgButtonResults by button. A wrong order or a wrong mapping from button to
            // result would both show in the return value.
            w.ButtonOf(c.Order.back())->Click();
        });
        // This has to be set anew in each pass, directly before the call, because showing a box
        // resets it to NoButton.
        MessageDlgInfo.LastButton = c.LastButton;
        EXPECT_EQ(ShowMsgDlg("Text", mtWarning, c.Buttons), MsgDlgButtonResults[c.Order.back()]);
        EXPECT_EQ(MessageDlgInfo.LastButton, NoButton); // one-shot
    }

    // A one-shot default button, and the text and caption as given.
    Answering([&](TMessageDlgWindow& w) {
        // Yes is the default of this set in the table above; the override set before the call
        // moves the default to No.
        EXPECT_EQ(w.DefaultButton(), w.ButtonOf(mbNo));
        EXPECT_EQ(w.Caption(), "Error");
        // The ampersand must arrive neither doubled nor dropped, although captions use it to mark
        // an accelerator key.
        EXPECT_EQ(w.Logic().Text, "Fish & Chips");
        EXPECT_NE(w.Icon(), nullptr);
        SendKey(w.ButtonOf(mbNo), VK_RETURN);
    });
    MessageDlgInfo.DefaultButton = mbNo;
    EXPECT_EQ(ShowMsgDlg("Fish & Chips", mtError, mbYesNo), mrNo);
}

TEST_F(MessageDlgWindowTest, DoNotAskAgainRecordsTheClickedAnswer) {
    Answering([&](TMessageDlgWindow& w) {
        ASSERT_NE(w.DontAskChkBx(), nullptr);
        EXPECT_EQ(w.DontAskChkBx()->Caption(), "Do not a&sk again");
        ExpectWholeCheckBox(w);
        ASSERT_NE(w.DetailsViewer(), nullptr);
        EXPECT_FALSE(w.DetailsViewer()->Visible());
        const int closedHeight = w.ClientHeight();
        // While folded, the window ends exactly where the hidden viewer would begin. Ticking the
        // box therefore has to enlarge the window, by the viewer's height plus 8 pixels below it.
        EXPECT_EQ(closedHeight, w.DetailsViewer()->Top());
        w.DontAskChkBx()->SetChecked(true);
        EXPECT_TRUE(w.DetailsViewer()->Visible());
        EXPECT_TRUE(w.DetailsBevel()->Visible());
        EXPECT_EQ(w.ClientHeight(), w.DetailsViewer()->Top() + w.DetailsViewer()->Height() + 8);
        EXPECT_GT(w.DetailsViewer()->Lines().size(), 3u);
        // The unfolded explanation shows on the tooltip background (nothing covers it).
        const platform::TBitmapPixels shot = platform::GrabPixels(&w, true);
        const TRect v = w.DetailsViewer()->BoundsRect();
        // The sample lies one pixel in from the viewer's top left corner. Pixels are stored row by
        // row, so the index is row times Width plus column.
        const uint32_t px = shot.Pixels.at(size_t(v.Top + 1) * shot.Width + v.Left + 1);
        const TColor info = ColorToRGB(platform::clInfoBk);
        // The pixel keeps red in bits 16 to 23 and blue in the lowest byte, so the expected value
        // is put together in that order from the colour's parts. A colour of 255, 255, 225 gives
        // 0xFFFFE1. The top byte is masked off before comparing.
        EXPECT_EQ(px & 0xFFFFFF, (uint32_t(GetRValue(info)) << 16) |
                                     (uint32_t(GetGValue(info)) << 8) | GetBValue(info));
        w.ButtonOf(mbNo)->Click();
    });
    EXPECT_EQ(ShowOptionalMsgDlg("Save changes?", mtConfirmation, 6), mrNo);
    // A recorded answer is the button's number with 0x80 added, which tells it from 0, the value
    // for a question that still has to be asked.
    EXPECT_EQ(answers.GetAnswer(6), 0x80 | mbNo);
    // Asked no more: the recorded answer comes back without a box.
    EXPECT_EQ(ShowOptionalMsgDlg("Save changes?", mtConfirmation, 6), mrNo);
    // The count would be 2 if the second call had opened a box.
    EXPECT_EQ(shown, 1);

    // Recorded is what the store must hold afterwards, with 0 for nothing. The rows use different
    // question numbers, so an answer recorded by one row cannot keep the box of a later row from
    // opening.
    struct Case {
        uint8_t Index;
        Answer Act;
        TModalResult Result;
        uint8_t Recorded;
    };
    const Case cases[] = {
        // No through Esc (No is the cancel button) records nothing.
        {14,
         [](TMessageDlgWindow& w) {
             w.DontAskChkBx()->SetChecked(true);
             // The result is mrNo, the same as for question 6 above, where No was clicked and
             // recorded. What matters for recording is how the answer was given, not just which
             // answer it was.
             Esc(w);
         },
         mrNo, 0},
        // Cancel is never recorded.
        {3,
         [](TMessageDlgWindow& w) {
             w.DontAskChkBx()->SetChecked(true);
             w.ButtonOf(mbCancel)->Click();
         },
         mrCancel, 0},
        // Opening a linked file is never answered Yes for good.
        {15,
         [](TMessageDlgWindow& w) {
             w.DontAskChkBx()->SetChecked(true);
             w.ButtonOf(mbYes)->Click();
         },
         mrYes, 0},
        // Unchecked again before answering: nothing recorded.
        {9,
         [](TMessageDlgWindow& w) {
             w.DontAskChkBx()->SetChecked(true);
             w.DontAskChkBx()->SetChecked(false);
             EXPECT_FALSE(w.DetailsViewer()->Visible());
             w.ButtonOf(mbYes)->Click();
         },
         mrYes, 0},
        // An optional notice: no explanation; OK is recorded.
        {26,
         [](TMessageDlgWindow& w) {
             EXPECT_EQ(w.DontAskChkBx()->Caption(), "Do not &show this message again");
             ExpectWholeCheckBox(w);
             // With no explanation to unfold, DetailsViewer is null here, so the visibility checks
             // of the other cases must not be copied into this one.
             EXPECT_EQ(w.DetailsViewer(), nullptr);
             w.DontAskChkBx()->SetChecked(true);
             w.ButtonOf(mbOK)->Click();
         },
         mrOk, 0x80 | mbOK},
    };
    for (const Case& c : cases) {
        Answering(c.Act);
        EXPECT_EQ(ShowOptionalMsgDlg("Question", mtConfirmation, c.Index), c.Result)
            << int(c.Index);
        EXPECT_EQ(answers.GetAnswer(c.Index), c.Recorded) << int(c.Index);
    }
}

TEST_F(MessageDlgWindowTest, LongTextWrapsWithinTheLimit) {
    // The text comes to 410 characters: ten words of six and fifty of seven, counting the blank
    // after each.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word" + std::to_string(i) + " ";
    Answering([&](TMessageDlgWindow& w) {
        // The limit is half the screen width but at most 450 pixels: a screen 800 wide gives 400,
        // one 1024 wide gives 450.
        const int limit = std::min(450, Screen->Width() / 2);
        EXPECT_LE(w.TextBox()->Width(), limit);
        // The lower bound shows that lines are filled before they break. With a limit of 450 the
        // box must be wider than 370.
        EXPECT_GT(w.TextBox()->Width(), limit - 80);
        EXPECT_GT(w.TextBox()->Height(), 3 * w.Canvas().TextHeight(u"Wg"));
        EXPECT_GE(w.Buttons().front()->Top(), w.TextBox()->Top() + w.TextBox()->Height());
        w.ButtonOf(mbOK)->Click();
    });
    ShowInfoMsg(text);

    // Ten units for each character make the cases below easy to count: a limit of 70 holds seven
    // characters.
    auto width = [](const WideString& s) { return int32_t(s.size()) * 10; };
    using L = std::vector<WideString>;
    // "aaa bbb" measures exactly 70 and still fits; the third word would make it 110. The blank at
    // the break is dropped.
    EXPECT_EQ(WrapMessageText(u"aaa bbb ccc", 70, width), (L{u"aaa bbb", u"ccc"}));
    // A CR LF pair counts as one break, and so does a CR or an LF on its own.
    EXPECT_EQ(WrapMessageText(u"a\r\nb\rc\nd", 70, width), (L{u"a", u"b", u"c", u"d"}));
    // The first word measures 120 against a limit of 50 and is kept whole on its own line:
    // wrapping breaks between words, not inside them.
    EXPECT_EQ(WrapMessageText(u"verylongword x", 50, width), (L{u"verylongword", u"x"}));
    // The tab is replaced by a run of blanks, so no tab character is left in the lines.
    EXPECT_EQ(WrapMessageText(u"a\tb", 500, width), (L{u"a       b"}));
    // Two CRs in a row are two breaks, which leaves an empty line between them.
    EXPECT_EQ(WrapMessageText(u"a\r\rb", 50, width), (L{u"a", u"", u"b"}));
}

} // namespace
} // namespace mv
