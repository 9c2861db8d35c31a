// The Options dialog from its commands: every check box and bit box edits its field of the
// options record, the symbol, safeguard and history rules, the Viduz Irir question, Cancel
// taking back what the sub-dialogs changed, Load from File queuing the restart as separate
// arguments, and a changed setting kept by the settings store over a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/ColorSchemeEdit.h"
#include "panels/OptEdFrm.h"
#include "panels/OptionsRules.h"
#include "panels/ScaleFont.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

class OptionsDialogTest : public test::TDialogTest {
protected:
    // Runs Options (640) and gives the dialog to Answer; more dialogs may open inside.
    bool RunOptions(const std::function<void(TOptionsEditorForm&)>& Answer, int Dialogs = 1,
                    int32_t Command = cmOptions) {
        return Run(
            Command,
            [&](platform::TForm& F) {
                if (auto* O = dynamic_cast<TOptionsEditorForm*>(&F)) Answer(*O);
            },
            Dialogs);
    }
};

// ---- Rules ------------------------------------------------------------------------------------

TEST(OptionsRules, BitBoxesMakeTheStoredBytes) {
    struct TCase {
        uint32_t Checked;
        uint8_t Symbols, FullScreen;
        uint16_t Spell;
    };
    const TCase Cases[] = {
        {0, 0xC0, 0xFF, 32},
        {0x3F, 0xFF, 0xC0, 32 | 0x1F},
        {1u << 2, 0xC4, 0xFB, 36},
        {1u << 7 | 1u << 8, 0xC0, 0x7F, 32 | 0x180}, // bit 8 is no symbol nor full-screen box
        {1u << 5, 0xE0, 0xDF, 32},                   // bit 5 of the word is always set
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(SpecialSymbolsFromBoxes(C.Checked), C.Symbols) << C.Checked;
        EXPECT_EQ(FullScreenFromBoxes(C.Checked), C.FullScreen) << C.Checked;
        EXPECT_EQ(SpellFlagsFromBoxes(C.Checked), C.Spell) << C.Checked;
    }
    // Reading back what a stored value checks gives the value again.
    for (int V : {0xC0, 0xC5, 0xFF})
        EXPECT_EQ(SpecialSymbolsFromBoxes(SpecialSymbolBoxesOf(V)), V);
    for (int V : {0, 0x80, 0x5A, 0xFF})
        EXPECT_EQ(FullScreenFromBoxes(FullScreenBoxesOf(V)), V);
    for (int V : {32, 496, 32 | 0x1FF})
        EXPECT_EQ(SpellFlagsFromBoxes(SpellcheckBoxesOf(V)), V);
    EXPECT_TRUE(AllSpecialSymbols(0x3F));
    EXPECT_FALSE(AllSpecialSymbols(0xDF));
}

TEST(OptionsRules, OkKeepsTheRunningState) {
    TOptions Live, Work;
    Live.LoadSave.EncPassForAll = "secret";
    Live.General.FontSizes = {20, 24};
    Work.General.UsrName = "Ann";
    Work.General.FontSizes = {99};
    Work.LoadSave.AutoSave = 7;
    Work.Internal.RunCount = 99; // not the dialog's
    // The answers as the dialog opened; meanwhile question 40 was answered Yes with "Do not
    // ask again" (live), and the Optional Messages dialog switched question 8 off with Ignore.
    const std::vector<uint8_t> AtOpening(48, 0);
    Live.Internal.OptMsgs = AtOpening;
    Live.Internal.OptMsgs[40] = 0x80;
    Work.Internal.OptMsgs = AtOpening;
    Work.Internal.OptMsgs[8] = 0x86;
    TakeEditedOptions(Live, Work, AtOpening);
    EXPECT_EQ(Live.Internal.OptMsgs[40], 0x80) << "an answer remembered meanwhile stays";
    EXPECT_EQ(Live.Internal.OptMsgs[8], 0x86) << "the dialog's edit is taken";
    EXPECT_EQ(Live.General.UsrName, "Ann");
    EXPECT_EQ(Live.LoadSave.AutoSave, 7);
    EXPECT_EQ(Live.LoadSave.EncPassForAll, "secret");
    EXPECT_EQ(Live.General.FontSizes, (std::vector<int32_t>{20, 24}));
    EXPECT_EQ(Live.Internal.RunCount, 0);
}

// ---- The dialog -------------------------------------------------------------------------------

// Each control flipped once: OK writes each field it stands for, and nothing else changes.
TEST_F(OptionsDialogTest, EveryBoxEditsItsField) {
    const TOptions Before = Options;
    std::vector<std::string> Missing;
    EXPECT_TRUE(RunOptions([&](TOptionsEditorForm& D) {
        EXPECT_EQ(D.Pages->PageCount(), OptionsPageCount);
        for (const TOptionCheckBox& B : OptionCheckBoxes()) {
            platform::TCheckBox* C = D.Box(B.Name);
            if (!C) {
                Missing.push_back(B.Name);
                continue;
            }
            EXPECT_EQ(C->Caption(), B.Caption);
            C->SetChecked(!C->Checked());
        }
        for (auto Bits : {SpecialSymbolBoxes(), FullScreenBoxes(), SpellcheckBoxes()})
            for (const TOptionBitBox& B : Bits) {
                platform::TCheckBox* C = D.Box(B.Name);
                ASSERT_NE(C, nullptr) << B.Name;
                EXPECT_EQ(C->Caption(), B.Caption);
                if (std::string(B.Name) == "SplChkAsYouTypeChkBx") continue; // asks a question
                if (std::string(B.Name) == "UnderlineMisspellingsChkBx") {
                    EXPECT_EQ(C->Enabled(), D.Box("SplChkAsYouTypeChkBx")->Checked());
                }
                C->SetChecked(!C->Checked());
            }
        D.MeasSysCmbBx->SetItemIndex(3);
        test::Pick(D.MeasSysCmbBx, 3);
        D.UserNameEdt->SetText("Ann Smith");
        test::Pick(D.FieldShadingCmbBx, 0);
        test::PressOk(D);
    }));
    EXPECT_TRUE(Missing.empty()) << Missing.front();
    TOptions Expected = Before;
    for (const TOptionCheckBox& B : OptionCheckBoxes())
        B.Field(Expected) = !B.Field(Expected);
    for (const TOptionCheckBox& B : OptionCheckBoxes())
        EXPECT_EQ(B.Field(Options), B.Field(Expected)) << B.Name;
    EXPECT_EQ(Options.View.SpecSymbTypesEx, 0xC0 | (~Before.View.SpecSymbTypesEx & 0x3F));
    EXPECT_EQ(Options.View.FS_GUI, uint8_t(~Before.View.FS_GUI));
    const uint32_t Flipped = 0x1FF & ~(1u << SpellAsYouTypeBit) & ~32u;
    EXPECT_EQ(Options.Spellcheck.Flags2, 32 | ((Before.Spellcheck.Flags2 ^ Flipped) & 0x1DF));
    EXPECT_EQ(Options.General.Measurements, 3);
    EXPECT_EQ(Options.General.UsrName, "Ann Smith");
    EXPECT_EQ(Options.View.FldShading, 0);
}

TEST_F(OptionsDialogTest, SymbolsSafeguardAndHistoryRules) {
    Options.View.SpecSymbTypesEx = 255;
    Options.LoadSave.AutoSave = 0;
    EXPECT_TRUE(RunOptions([&](TOptionsEditorForm& D) {
        // Unchecking "All" clears the six; one box alone leaves "All" unchecked.
        D.ViewAllSymbChkBx->SetChecked(false);
        for (platform::TCheckBox* C : D.SpecSymbBoxes)
            EXPECT_FALSE(C->Checked());
        D.SpecSymbBoxes[2]->SetChecked(true);
        EXPECT_FALSE(D.ViewAllSymbChkBx->Checked());
        for (platform::TCheckBox* C : D.SpecSymbBoxes)
            C->SetChecked(true);
        EXPECT_TRUE(D.ViewAllSymbChkBx->Checked());
        // Safeguard: checking shows 3; typing 0 keeps the box checked and stores 0.
        EXPECT_FALSE(D.SafeguardIntervalUpDnEdt->Enabled());
        D.SafeguardChkBx->SetChecked(true);
        EXPECT_EQ(D.SafeguardIntervalUpDnEdt->Text(), "3");
        EXPECT_EQ(D.Work.LoadSave.AutoSave, 3);
        D.SafeguardIntervalUpDnEdt->SetText("0");
        EXPECT_TRUE(D.SafeguardChkBx->Checked());
        EXPECT_EQ(D.Work.LoadSave.AutoSave, 0);
        // 31 items of history is refused and the dialog stays open.
        D.DocsToRememberUpDnEdt->SetText("31");
        test::PressOk(D);
        EXPECT_EQ(D.ModalResult(), platform::mrNone);
        EXPECT_EQ(Env.Messages.Texts.size(), 1u);
        D.DocsToRememberUpDnEdt->SetText("12");
        test::PressOk(D);
    }));
    EXPECT_EQ(Options.View.SpecSymbTypesEx, 255);
    EXPECT_EQ(Options.LoadSave.AutoSave, 0);
    EXPECT_EQ(Options.General.DocsToKeep, 12);
}

// Unchecking As-You-Type while Viduz Irir is on asks first: No keeps the box checked, Yes
// switches Viduz Irir off with it. The spellcheck options command opens this page.
TEST_F(OptionsDialogTest, AsYouTypeAsksAboutViduzIrir) {
    Options.Spellcheck.Flags2 = 496;
    Options.Edit.ViduzIrir = true;
    Options.Edit.ViduzIrir_AutoDisabled = false;
    Env.Messages.Answer = mbNo;
    EXPECT_TRUE(RunOptions(
        [&](TOptionsEditorForm& D) {
            EXPECT_EQ(D.Pages->ActivePageIndex(), opSpellcheck);
            // Help opens the topic of the page shown: 24000 plus its index.
            EXPECT_EQ(D.HelpTopic(), OptionsHelpTopic + opSpellcheck);
            platform::TCheckBox* AsYouType = D.Box("SplChkAsYouTypeChkBx");
            AsYouType->SetChecked(false);
            EXPECT_TRUE(AsYouType->Checked());
            ASSERT_EQ(Env.Messages.Questions.size(), 1u);
            EXPECT_NE(Env.Messages.Questions[0].find("will also disable Viduz Irir"),
                      std::string::npos);
            Env.Messages.Answer = mbYes;
            AsYouType->SetChecked(false);
            EXPECT_FALSE(AsYouType->Checked());
            EXPECT_FALSE(D.Box("UnderlineMisspellingsChkBx")->Enabled());
            test::PressOk(D);
        },
        1, cmSpellMoreOptions));
    EXPECT_FALSE(Options.Spellcheck.Flags2 & (1u << SpellAsYouTypeBit));
    EXPECT_FALSE(Options.Edit.ViduzIrir);
    EXPECT_TRUE(Options.Edit.ViduzIrir_AutoDisabled);
}

// Cancel discards the working copy and takes back the font sizes edited live and colours
// applied with "Apply".
TEST_F(OptionsDialogTest, CancelRestoresWhatSubDialogsChanged) {
    const TOptions Before = Options;
    EXPECT_TRUE(Run(
        cmOptions,
        [&](platform::TForm& F) {
            if (auto* Sizes = dynamic_cast<TFontSizesForm*>(&F)) {
                Sizes->LstBx->SetItemIndex(0);
                Sizes->RemoveBtn->Click();
                test::PressOk(F);
                return;
            }
            auto& D = dynamic_cast<TOptionsEditorForm&>(F);
            D.UserNameEdt->SetText("Someone Else");
            D.Box("FullPathsChkBx")->SetChecked(!Before.General.FullPaths);
            D.FontSizesClick();
            EXPECT_NE(Options.General.FontSizes, Before.General.FontSizes);
            test::Pick(D.Colors->ColorSchemeCmbBx, 1);
            D.Colors->ApplyClick();
            EXPECT_NE(Options.Colors.Colors, Before.Colors.Colors);
            test::PressCancel(D);
        },
        2));
    EXPECT_EQ(Options.General.UsrName, Before.General.UsrName);
    EXPECT_EQ(Options.General.FullPaths, Before.General.FullPaths);
    EXPECT_EQ(Options.General.FontSizes, Before.General.FontSizes);
    EXPECT_EQ(Options.Colors.Colors, Before.Colors.Colors);
}

TEST_F(OptionsDialogTest, LoadFromFileQueuesTheRestartAsArguments) {
    const std::string File = (Env.Dir / "my odd settings; $(x).ini").string();
    std::ofstream(File) << "[x]\r\n";
    Env.Messages.Answer = mbYes;
    bool Shown = false;
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        if (auto* Open = dynamic_cast<platform::TOpenDialog*>(C)) {
            Open->CloseDialog(true, File);
            return;
        }
        auto* D = dynamic_cast<TOptionsEditorForm*>(C);
        ASSERT_NE(D, nullptr);
        Shown = true;
        D->UserNameEdt->SetText("Not Applied");
        D->LoadFromFileClick();
        EXPECT_EQ(D->ModalResult(), platform::mrCancel);
        EXPECT_TRUE(D->ExitQueued);
        if (D->ModalResult() == platform::mrNone) D->SetModalResult(platform::mrCancel);
    };
    EXPECT_TRUE(Manager.Execute(cmOptions));
    platform::Application->OnModalBegin = nullptr;
    EXPECT_TRUE(Shown);
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_EQ(Env.Messages.Questions[0],
              "Do you want to load the settings from \"" + File + "\", and restart Mervolin?");
    EXPECT_NE(Options.General.UsrName, "Not Applied");
    EXPECT_EQ(QueuedProgramParams(), (std::vector<std::string>{"-lsi", "-sfn", File}));
    ClearQueuedProgram();
}

// A setting changed and confirmed with OK is in the store the next start reads.
TEST_F(OptionsDialogTest, ChangedSettingHoldsAfterARestart) {
    const std::filesystem::path Registry = Env.Dir / "registry";
    auto Saved = std::move(OptionsHolder);
    OptionsHolder = std::make_unique<TOptionsHolder>();
    OptionsHolder->RegistryFile = Registry;
    EXPECT_TRUE(RunOptions([&](TOptionsEditorForm& D) {
        D.UserNameEdt->SetText("Restart Tester");
        test::Pick(D.MeasSysCmbBx, 4);
        D.Box("ClprdHstrChkBx")->SetChecked(false);
        test::PressOk(D);
    }));
    OptionsHolder->SaveOptions();
    Options = TOptions{};
    OptionsHolder = std::make_unique<TOptionsHolder>();
    OptionsHolder->RegistryFile = Registry;
    OptionsHolder->LoadOptions();
    EXPECT_EQ(Options.General.UsrName, "Restart Tester");
    EXPECT_EQ(Options.General.Measurements, 4);
    EXPECT_FALSE(Options.Edit.ClprdHstr);
    OptionsHolder = std::move(Saved);
}

} // namespace
} // namespace mv
