/*
 * Checks the tip and About dialogs with the help manager replaced by one that knows a single
 * topic. One test builds a tip form itself and clicks its buttons; the other two execute a command
 * and act on the dialog from the OnModalBegin callback, because the test body resumes only after
 * the command returns. The internal options and the help manager are shared program state, so the
 * fixture stores them before a test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/ui/RichViewer.h"
#include "panels/HelpForms.h"
#include "platform/ui/HtmlViewer.h"
#include "platform/ui/StdCtrls.h"
#include "shell/HelpManager.h"
#include "shell/commands/WindowCommands.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

class HelpFormsTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        Saved = Options.Internal;
        Table = BuildIdTable({{4100, "printing.htm"}});
        OldHelp = ReplaceHelpManager(
            std::make_unique<THelpManager>(Table, std::filesystem::path(MV_SOURCE_DIR) / "help"));
    }
    void TearDown() override {
        // The manager handed back by this call is not kept, so the test's own one is destroyed
        // here, while Table still exists.
        ReplaceHelpManager(std::move(OldHelp));
        Options.Internal = Saved;
        TDialogTest::TearDown();
    }
    TInternalOptions Saved;
    std::vector<uint8_t> Table;
    std::unique_ptr<THelpManager> OldHelp;
};

TEST_F(HelpFormsTest, TipsStepBackThroughTheirHistory) {
    // A carriage return separates the tips. The first and third name topic 4100 after "#"; the
    // second names none, so its Topic is 0.
    const std::string Text = "^bFirst^d tip#4100\rSecond tip\rThird tip#4100";
    TTipManager Tips(std::span(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()));
    Tips.Seed(7);
    std::unique_ptr<TTipForm> F(platform::TForm::Create<TTipForm>(nullptr, Tips));
    const std::string First = F->CurrentTip().Text;
    EXPECT_FALSE(F->PrevBtn->Enabled());
    EXPECT_EQ(F->RichViewer->Text(), First);
    F->NextBtn->Click();
    F->NextBtn->Click();
    // Three tips in one round: each shown once.
    EXPECT_EQ(Tips.Shown.size(), 3u);
    EXPECT_EQ(std::set<int32_t>(Tips.Shown.begin(), Tips.Shown.end()).size(), 3u);
    // Going from the third tip to the second leaves an earlier one, so the button stays on; the
    // next click reaches the first.
    F->PrevBtn->Click();
    EXPECT_TRUE(F->PrevBtn->Enabled());
    F->PrevBtn->Click();
    EXPECT_EQ(F->CurrentTip().Text, First);
    EXPECT_FALSE(F->PrevBtn->Enabled());
    // "More..." only for a tip that names a topic, and it opens that topic's page.
    for (int I = 0; I < 3; ++I, F->NextBtn->Click()) {
        const TTip& Tip = F->CurrentTip();
        EXPECT_EQ(F->DetailsBtn->Enabled(), Tip.Topic != 0) << Tip.Text;
        EXPECT_EQ(Tip.Text.find('#'), std::string::npos);
        // continue still runs the Next click in the loop header.
        if (!Tip.Topic) continue;
        F->DetailsBtn->Click();
        ASSERT_NE(GetHelpManager().Window(), nullptr);
        EXPECT_EQ(GetHelpManager().Window()->Viewer->CurrentPage(), "printing.htm");
    }
}

TEST_F(HelpFormsTest, TipsCommandKeepsTheStartUpChoice) {
    Options.Internal.AdviseAtStartUp = true;
    int Shown = 0;
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        auto& F = dynamic_cast<TTipForm&>(*C);
        ++Shown;
        EXPECT_TRUE(F.StartUpChkBx->Checked());
        EXPECT_FALSE(F.RichViewer->Text().empty());
        F.StartUpChkBx->SetChecked(false);
        F.CloseBtn->Click();
    };
    EXPECT_TRUE(Manager.IsCommandEnabled(cmTips));
    Manager.Execute(cmTips);
    // The count proves that the callback ran; without it, skipped checks would go unnoticed.
    EXPECT_EQ(Shown, 1);
    EXPECT_FALSE(Options.Internal.AdviseAtStartUp);
}

TEST_F(HelpFormsTest, AboutShowsVersionAndCipherStrength) {
    SetAboutVersionText("2.0.1.7");
    Options.LoadSave.CipherStrength = false;
    int Shown = 0;
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        auto& F = dynamic_cast<TAboutForm&>(*C);
        ++Shown;
        EXPECT_EQ(F.Caption(), "About Mervolin");
        // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
        // rest of the label unchecked.
        EXPECT_EQ(F.Lbl->Caption().rfind(
                      "Mervolin Word Processor (version 2.0.1.7)\nCipher strength: 128-bit\n", 0),
                  0u);
        F.OKBtn->Click();
    };
    EXPECT_TRUE(Manager.IsCommandEnabled(cmAbout));
    Manager.Execute(cmAbout);
    EXPECT_EQ(Shown, 1);
}

} // namespace
} // namespace mv
