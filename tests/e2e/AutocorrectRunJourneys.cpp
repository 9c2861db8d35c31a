// Journeys through the whole-document AutoCorrect run answered with the keys: Enter and Space
// on the highlighted Accept keep each correction and the run ends with its summary; Escape
// ends the run and takes the shown correction back; while the notice shows, the document
// window takes no typing.
#include <functional>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "panels/AutocorrectForms.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/MainTimers.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/support/LoopGuard.h"

namespace mv::journey {
namespace {

constexpr const char* Original = "Say teh cat and teh dog.";
constexpr const char* Corrected = "Say the cat and the dog.";

class AutocorrectRun : public TJourney {
protected:
    // Runs AutoCorrect over the document. The notice announces each question as a modal
    // wait; Answer acts on it, Questions times at most. The summary, when one shows, is
    // answered with Enter.
    void Run(const std::string& StepName, int Questions,
             const std::function<void(TAutocorrectForm&)>& Answer) {
        test::TLoopGuard Guard("the autocorrect run");
        std::vector<TDialogAnswer> Answers;
        for (int i = 0; i < Questions; ++i)
            Answers.push_back([&](platform::TComponent* D) {
                auto* Notice = dynamic_cast<TAutocorrectForm*>(D);
                ASSERT_NE(Notice, nullptr) << "the notice was expected";
                ASSERT_TRUE(Notice->AcceptBtn->Enabled());
                ++Asked;
                Answer(*Notice);
            });
        Step(StepName, [&] {
            AnswerDialogs(std::move(Answers));
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            Menu(cmAutoCorrect);
        });
    }
    // The control of the notice that has the keys (the highlighted Accept at first).
    static platform::TWinControl* KeysOf(TAutocorrectForm& Notice) {
        return Notice.ActiveControl() ? Notice.ActiveControl() : &Notice;
    }
    void OpenOriginal() {
        Step("open a document with two slips", [&] {
            AnswerDialogs({AnswerFileDialog(WriteRtf("slips.rtf", Original))});
            Key('O', Ctrl);
        });
        ASSERT_EQ(Text(Doc()), Original);
    }
    bool Summarised(int Changes) const {
        const std::string Summary =
            "AutoCorrect complete.\r" + std::to_string(Changes) + " change(s) made.";
        for (const std::string& D : Dialogs)
            if (D.find(Summary) != std::string::npos) return true;
        return false;
    }
    int Asked = 0;
};

TEST_F(AutocorrectRun, EnterAndSpaceOnAcceptKeepTheCorrections) {
    OpenOriginal();
    for (const uint16_t Pressed : {platform::VK_RETURN, platform::VK_SPACE}) {
        SCOPED_TRACE(Pressed == platform::VK_RETURN ? "Enter" : "Space");
        Dialogs.clear();
        Asked = 0;
        Run("AutoCorrect, each correction accepted with a key", 2, [&](TAutocorrectForm& Notice) {
            EXPECT_EQ(Notice.ActiveControl(), Notice.AcceptBtn) << "Accept is highlighted";
            KeyTo(KeysOf(Notice), Pressed);
        });
        EXPECT_EQ(Asked, 2);
        EXPECT_EQ(Text(Doc()), Corrected);
        EXPECT_TRUE(Summarised(2)) << testing::PrintToString(Dialogs);
        Step("undo the run with Ctrl+Z", [&] { Key('Z', Ctrl); });
        EXPECT_EQ(Text(Doc()), Original);
    }
}

TEST_F(AutocorrectRun, EscapeEndsTheRunAndTypingWaits) {
    OpenOriginal();
    bool DocWindowEnabled = true;
    Run("AutoCorrect, typing into the document, then Escape", 1, [&](TAutocorrectForm& Notice) {
        DocWindowEnabled = Main().Enabled() && Form().Enabled();
        KeyTo(Form().View(), 'X');
        KeyTo(KeysOf(Notice), platform::VK_ESCAPE);
    });
    EXPECT_EQ(Asked, 1);
    EXPECT_FALSE(DocWindowEnabled) << "the main window takes input while the notice asks";
    EXPECT_EQ(Text(Doc()), Original) << "Escape takes the correction back, no typing lands";
    EXPECT_FALSE(Summarised(0)) << "a cancelled run shows no summary";
    EXPECT_TRUE(Main().Enabled());
    EXPECT_FALSE(AutocorrectNotice().Visible());
}

// While the notice asks, the special symbols show (they were hidden), no periodic backup may
// start, the main window's menus and toolbars are not refreshed (the blink's undo and redo
// would make them flicker) and the document is marked as under a whole-document run; all
// four end with the run.
TEST_F(AutocorrectRun, TheRunShowsSymbolsHoldsBackupsAndMarksTheDocument) {
    OpenOriginal();
    Options.View.SpecSymbols = false;
    bool Symbols = false, BackupHeld = false, Marked = false, RefreshHeld = false;
    Run("AutoCorrect with the special symbols hidden", 2, [&](TAutocorrectForm& Notice) {
        Symbols = Options.View.SpecSymbols;
        BackupHeld = Main().Timers().BackupRoundRunning;
        RefreshHeld = Main().Idle().Requests.UIUpdatesLocked;
        Marked = Doc().Flag(dfWholeDocProofing);
        KeyTo(KeysOf(Notice), platform::VK_RETURN);
    });
    EXPECT_EQ(Asked, 2);
    EXPECT_TRUE(Symbols) << "the special symbols show during the run";
    EXPECT_TRUE(BackupHeld) << "no periodic backup starts during the run";
    EXPECT_TRUE(RefreshHeld) << "the interface refresh waits while the notice asks";
    EXPECT_FALSE(Main().Idle().Requests.UIUpdatesLocked);
    EXPECT_TRUE(Marked) << "the document is marked as under a whole-document run";
    EXPECT_FALSE(Options.View.SpecSymbols) << "the symbols are hidden again after the run";
    EXPECT_FALSE(Main().Timers().BackupRoundRunning);
    EXPECT_FALSE(Doc().Flag(dfWholeDocProofing));
    EXPECT_EQ(Text(Doc()), Corrected);
}

// A correction far down the document is brought into view at most half-way down the window
// before the notice asks, so that the notice at the window's bottom does not cover it.
TEST_F(AutocorrectRun, TheCorrectionShowsAboveTheNotice) {
    std::string Filler;
    for (int i = 0; i < 80; ++i)
        Filler += "Nothing to change here.|";
    Step("open a long document with one slip in its middle", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("long.rtf", Filler + "Say teh end.|" + Filler))});
        Key('O', Ctrl);
    });
    int32_t Top = -1, Bottom = -1, Height = 0;
    Run("AutoCorrect over the long document", 1, [&](TAutocorrectForm& Notice) {
        const TDocLayout& L = DocLayout(Doc());
        Top = L.CaretY - L.VisibleRect().Top;
        Bottom = Top + L.CaretHeight;
        Height = L.VisibleRect().Height();
        KeyTo(KeysOf(Notice), platform::VK_RETURN);
    });
    EXPECT_EQ(Asked, 1);
    EXPECT_GE(Top, 0) << "the correction is on screen";
    EXPECT_LE(Bottom, Height / 2 + 1) << "the correction is at most half-way down the window";
    EXPECT_GE(Bottom, Height / 4) << "and not much further up: the least scroll that does it";
}

} // namespace
} // namespace mv::journey
