/*
 * Drives the AutoCorrect dialogs without a user and checks what they leave in the options. Each
 * test puts a handler in OnModalBegin, which is called with the form when a dialog opens; the
 * handler fills the boxes, clicks and closes the form, and the test then examines the options. A
 * dialog opened from another one reaches the same handler again, so some handlers first look at
 * the type of the form. The handler, the message presenter and the options are global, so the
 * fixture saves or clears them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/AutocorrectForms.h"
#include "panels/InsertSymbolFrm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/Autocorrect.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

class AutocorrectFormsTest : public ::testing::Test {
protected:
    // The options are copied before the test body can change them, and the current presenter is
    // remembered before the recorder takes its place.
    AutocorrectFormsTest() : Saved(Options.Autocorrect) {
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
    }
    ~AutocorrectFormsTest() override {
        // The handlers capture locals of the tests by reference, so none may stay installed once
        // the test has returned.
        platform::Application->OnModalBegin = nullptr;
        Options.Autocorrect = Saved;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }
    // Runs the options dialog for English with Answer driving it.
    bool Run(std::function<void(TAutocorrectOptionsForm&)> Answer, const std::string& Word = {}) {
        // Answer is captured by value because the handler stays in OnModalBegin after this
        // function and its parameter are gone.
        platform::Application->OnModalBegin = [Answer](platform::TComponent* M) {
            auto* Form = dynamic_cast<TAutocorrectOptionsForm*>(M);
            ASSERT_NE(Form, nullptr);
            Answer(*Form);
        };
        return ShowAutocorrectOptionsDialog(9, Word);
    }
    static void Press(TStdDlgForm& Form, TDlgButtonKind Kind) {
        Form.DlgButtons()->ButtonsByKind(Kind)->Click();
    }

    TWindowlessRoot Root;
    TAutocorrectOptions Saved;
    test::TMessageRecorder Messages;
    // Not owned: it only remembers which presenter the destructor has to put back.
    TMsgDlgPresenter* OldPresenter = nullptr;
};

// Cancel after adding, replacing and deleting pairs and changing switches leaves everything
// exactly as it was; OK keeps the changes.
TEST_F(AutocorrectFormsTest, CancelRestoresPairsAndSwitches) {
    // A reference to the live options, so the checks after each run see what the dialog left
    // there. The copies below keep the state to compare with.
    TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(9);
    const std::vector<std::string> Before = O.RplcTxt;
    const uint8_t Quotes = O.Quotes;
    EXPECT_FALSE(Run([](TAutocorrectOptionsForm& F) {
        F.RplcEdt->SetText("qqx");
        F.WithEdt->SetText("quick");
        F.AddClick();
        F.RplcEdt->SetText("teh");
        F.WithEdt->SetText("tea");
        // "teh" is already in the list with another replacement, which is what makes Replace
        // available in place of Add.
        EXPECT_TRUE(F.RplcBtn->Enabled());
        F.ReplaceClick();
        TReplaceText_Pair Replaced;
        // Must come before the cast below: a result of -1 for a missing pair would turn into a
        // huge index.
        ASSERT_GE(F.LangOptions().FindReplacement("teh"), 0);
        F.LangOptions().GetPair(size_t(F.LangOptions().FindReplacement("teh")), Replaced);
        EXPECT_EQ(Replaced.Replacement, u"tea") << "Replace changed the pair";
        EXPECT_FALSE(F.RplcBtn->Enabled()) << "the stored pair is the one in the boxes";
        F.RplcLstBx->SetItemIndex(0);
        F.ListClick();
        F.DeleteClick();
        F.InitCapsChkBx->SetChecked(false);
        F.GerQuotesRadBtn->SetChecked(true);
        Press(F, dbkCancel);
    }));
    EXPECT_EQ(O.RplcTxt, Before);
    EXPECT_EQ(O.Quotes, Quotes);
    EXPECT_TRUE(Options.Autocorrect.IniCaps);
    EXPECT_EQ(O.FindReplacement("qqx"), -1);

    // The same pair is added again, this time closed with OK, so the two runs differ in how the
    // dialog ends and not only in what was typed.
    EXPECT_TRUE(Run([](TAutocorrectOptionsForm& F) {
        F.RplcEdt->SetText("qqx");
        F.WithEdt->SetText("quick");
        F.AddClick();
        F.InitCapsChkBx->SetChecked(false);
        Press(F, dbkOK);
    }));
    ASSERT_GE(O.FindReplacement("qqx"), 0);
    TReplaceText_Pair Pair;
    O.GetPair(size_t(O.FindReplacement("qqx")), Pair);
    EXPECT_EQ(Pair.Replacement, u"quick");
    EXPECT_FALSE(Options.Autocorrect.IniCaps);
}

// The character map button puts the symbol chosen in the picker at the With box's caret. The
// picker shows the wide-coverage font when it is installed (also as the first family of the
// list), else Arial.
TEST_F(AutocorrectFormsTest, CharacterMapInsertsASymbolIntoTheReplacement) {
    ASSERT_NE(FontManager, nullptr);
    // The test puts in a family of this name and takes it out itself. With the real font
    // installed, the pass without it could not show the fallback to Arial.
    ASSERT_LT(FontManager->IndexOfFamily("Arial Unicode MS"), 0) << "a font of this system";
    for (const bool Installed : {false, true}) {
        SCOPED_TRACE(Installed ? "wide font installed" : "no wide font");
        auto& Families = FontManager->Families;
        if (Installed) {
            auto Wide = std::make_unique<TFontFamily>();
            Wide->Name = "Arial Unicode MS";
            Families.insert(Families.begin(), std::move(Wide));
        }
        WideString Got;
        std::string Face;
        bool Picked = false;
        // Called twice in each pass: for the options dialog, and again for the picker while the
        // button's Click is still running. The picker is therefore tested for first and returns
        // early.
        platform::Application->OnModalBegin = [&](platform::TComponent* M) {
            if (auto* P = dynamic_cast<TInsertSymbolForm*>(M)) {
                Picked = true;
                Face = P->CharMap->FontName;
                // The code box is given the number in decimal, here "176".
                P->CodeEdt->SetText(std::to_string(0xB0)); // the degree sign
                P->InsertBtn->Click();
                return;
            }
            auto* F = dynamic_cast<TAutocorrectOptionsForm*>(M);
            ASSERT_NE(F, nullptr);
            F->WithEdt->SetText("25C");
            // The caret stands between "25" and "C", so an insertion at the start or the end would
            // give a different text from the one expected.
            F->WithEdt->SetSelStart(2);
            ASSERT_TRUE(F->CharMapSpdBtn->Enabled());
            F->CharMapSpdBtn->Click();
            // Read before Cancel, while the form and its box are still there.
            Got = F->WithEdt->TextW();
            Press(*F, dbkCancel);
        };
        ShowAutocorrectOptionsDialog(9, "");
        // The made-up family is removed before the results are checked, so it is not left in the
        // shared font list.
        if (Installed) Families.erase(Families.begin());
        EXPECT_TRUE(Picked) << "the symbol picker opens";
        EXPECT_EQ(Face, Installed ? "Arial Unicode MS" : "Arial");
        EXPECT_EQ(Got, u"25\u00B0C");
    }
}

// "Other Exceptions..." edits the language's list in the list editor: OK there gives the
// dialog the edited list (each word once); Cancel of the dialog puts the old list back.
TEST_F(AutocorrectFormsTest, TheExceptionsListIsEditedInTheListEditor) {
    TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(9);
    const std::vector<std::string> Before = O.OtherEx;
    std::vector<std::string> Edited;
    platform::Application->OnModalBegin = [&](platform::TComponent* M) {
        if (auto* E = dynamic_cast<TStrLstEditForm*>(M)) {
            E->StrEdt->SetText("Xyzzyq");
            E->AddClick();
            Press(*E, dbkOK);
            return;
        }
        auto* F = dynamic_cast<TAutocorrectOptionsForm*>(M);
        ASSERT_NE(F, nullptr);
        // Click returns only after the nested list editor has been closed with OK, so the next
        // line sees the edited list.
        F->OtherExceptBtn->Click();
        // Copied while the dialog is still open, because Cancel puts the old list back.
        Edited = F->LangOptions().OtherEx;
        Press(*F, dbkCancel);
    };
    EXPECT_FALSE(ShowAutocorrectOptionsDialog(9, ""));
    std::vector<std::string> Expected = Before;
    Expected.push_back("Xyzzyq");
    // Both lists are sorted because the position of the new word does not matter. A word missing
    // or listed twice still makes them differ.
    std::sort(Edited.begin(), Edited.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Edited, Expected);
    EXPECT_EQ(O.OtherEx, Before);
}

// The buttons are on the dialog and follow the Replace and With boxes; OK while Add is enabled
// asks first.
TEST_F(AutocorrectFormsTest, ButtonsFollowTheBoxesAndOkAsksBeforeDroppingAPair) {
    Messages.Answer = mbNo;
    bool Stayed = false;
    Run(
        [&](TAutocorrectOptionsForm& F) {
            // Every button is on the dialog (none a window of its own).
            for (platform::TButton* B :
                 {F.CapSentExceptBtn, F.RulesBtn, F.OrdinalBtn, F.FileExtsBtn, F.OtherExceptBtn,
                  F.MoreOptBtn, F.CharMapSpdBtn, F.AddBtn, F.RplcBtn, F.DelBtn, F.RestoreBtn}) {
                // Walks up the parents until it meets the form or runs out; a button outside the
                // dialog ends with null.
                const platform::TWinControl* On = B->Parent();
                while (On && On != &F)
                    On = On->Parent();
                EXPECT_EQ(On, &F) << B->Caption() << " is not on the dialog";
            }
            EXPECT_EQ(F.RplcEdt->Text(), "newkey");
            EXPECT_TRUE(F.AddBtn->Enabled());
            EXPECT_FALSE(F.RplcBtn->Enabled());
            EXPECT_FALSE(F.DelBtn->Enabled());
            // "newkey" is not in the list, so Add is enabled and OK has to ask. The answer No must
            // leave the modal result at mrNone.
            Press(F, dbkOK); // answered No: the dialog stays
            Stayed = F.ModalResult() == platform::mrNone;
            F.RplcEdt->SetText("teh");
            EXPECT_FALSE(F.AddBtn->Enabled());
            F.WithEdt->SetText("the");
            EXPECT_FALSE(F.RplcBtn->Enabled()) << "the stored pair is the same";
            F.WithEdt->SetText("thee");
            // "teh" is stored with "the", so only a different replacement gives Replace something
            // to do.
            EXPECT_TRUE(F.RplcBtn->Enabled());
            Press(F, dbkCancel);
        },
        "newkey");
    EXPECT_TRUE(Stayed);
    // Only the OK asked; the Cancel at the end closes without a question.
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_EQ(Messages.Questions[0], "Are you sure that you want close this dialog without adding "
                                     "\"newkey\" to the list?");
}

// A separator taken out of the "space before" list takes no space before it any more.
TEST_F(AutocorrectFormsTest, RulesDialogWritesTheSpacingTables) {
    TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(12);
    // In SepR, 0 means that a space goes before the character and 1 that none does. The cast keeps
    // the character from being a negative index.
    ASSERT_EQ(O.SepR[uint8_t(':')], 0) << "French puts a space before a colon";
    platform::Application->OnModalBegin = [](platform::TComponent* M) {
        auto* F = dynamic_cast<TAutocorrectRulesForm*>(M);
        ASSERT_NE(F, nullptr);
        std::u16string Before = F->RightAdjEdt->TextW();
        const size_t At = Before.find(u':');
        // Without this check, erasing at npos would throw.
        ASSERT_NE(At, std::u16string::npos);
        Before.erase(At, 1);
        F->RightAdjEdt->SetTextW(Before);
        F->NonbrSpcsChkBx->SetChecked(false);
        F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    };
    EXPECT_TRUE(ShowAutocorrectRulesDialog(O));
    EXPECT_EQ(O.SepR[uint8_t(':')], 1);
    EXPECT_FALSE(O.NonbrSpcs);
    // Only the colon was taken out of the box, so "!" keeps its 0 and the comma its 1.
    EXPECT_EQ(O.SepR[uint8_t('!')], 0) << "the others stay";
    EXPECT_EQ(O.SepR[uint8_t(',')], 1);
}

TEST_F(AutocorrectFormsTest, LanguageFlagsDialogChangesOnlyItsBits) {
    TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(12);
    // The three rows stand for the lowest three bits of Flags. Clearing row 0 and checking row 1
    // must leave bit 2 and the higher bits alone: low bits 5 become 6, since 4 is kept, 1 is
    // dropped and 2 is added.
    const uint32_t Before = O.Flags;
    platform::Application->OnModalBegin = [](platform::TComponent* M) {
        auto* F = dynamic_cast<TLangSpecificFlagsForm*>(M);
        ASSERT_NE(F, nullptr);
        ASSERT_EQ(F->ChkLstBx->Count(), 3);
        EXPECT_LE(F->ChkLstBx->Left() + F->ChkLstBx->Width(), F->ClientWidth())
            << "the options are cut at the dialog's edge";
        F->ChkLstBx->SetChecked(0, false);
        F->ChkLstBx->SetChecked(1, true);
        F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    };
    EXPECT_TRUE(ShowLangSpecificFlagsDialog(O, "AutoCorrect - Additional Options"));
    EXPECT_EQ(O.Flags & 7u, (Before & 4u) | 2u);
    EXPECT_EQ(O.Flags & ~7u, Before & ~7u);
}

// AutoCorrect Options from the menu opens on the language the document types in.
class AutocorrectCommandTest : public test::TDialogTest {};

TEST_F(AutocorrectCommandTest, TheOptionsOpenOnTheTypingLanguage) {
    Open();
    // The mask leaves the primary language, and 12 is French. On a French system the dialog could
    // open on French by default, and the test would prove nothing.
    ASSERT_NE(platform::UserDefaultLcid() & 0x3FF, 12u) << "the test needs another language";
    // 1036 is 0x40C, whose primary language is 12. The bit 0x400 is already set, so the OR in the
    // last check leaves the number as it is.
    Doc->TypingFormat.Language = 1036; // French
    std::string Caption;
    EXPECT_TRUE(Run(cmAutocorrectOptions, [&](platform::TForm& F) {
        Caption = F.Caption();
        test::PressCancel(F);
    }));
    EXPECT_EQ(Caption,
              "AutoCorrect Options: " + GetLangManager().GetLanguageName(int32_t(1036 | 0x400)));
}

} // namespace
} // namespace mv
