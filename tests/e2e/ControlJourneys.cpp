// Journeys through the controls every dialog shares, with the events a desktop delivers:
// Alt+letter access keys from edit and combo boxes, a click on a list item, a label sized
// by its text, the word-completion popup and the dialog keys Escape and Enter.
#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "docwindow/Completion.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/AutocorrectForms.h"
#include "panels/CustomizeToolbarForm.h"
#include "panels/GoToForm.h"
#include "panels/HelpForms.h"
#include "panels/HyperlinkForm.h"
#include "panels/ListForm.h"
#include "panels/ParFormatForm.h"
#include "panels/ThesaurusForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/Autocorrect.h"
#include "proofing/Thesaurus.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/CompletionWords.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Opens real dialogs from a typed document and checks what a key or click does to focus, selection
// and text. A test hands AnswerDialogs a callback first and then runs the command, because the
// callback acts on the dialog that command brings up. The callback casts the component to the form
// it expects, drives its controls and ends it with a button or Escape. The document text is then
// compared with what was typed, so a key that leaked out of a dialog shows up. A failed ASSERT
// inside a helper or callback leaves just that function, and the code after it still runs.
class ControlJourneys : public TJourney {
protected:
    // The command from the main menu when it has an item there, else as its toolbar button
    // or shortcut runs it.
    void Command(int32_t Id) {
        // A null main menu takes the same path as a command without an item: both fall through to
        // the command manager.
        platform::TMainMenu* M = Main().Menu();
        if (M && M->FindItemByTag(Id)) {
            Menu(Id);
            return;
        }
        // Execute is called directly here, with no menu item to show that the command is
        // available, so the enabled state is checked first. When it is disabled the assertion
        // returns before Execute.
        ASSERT_TRUE(GetCommandManager().IsCommandEnabled(Id)) << Id;
        GetCommandManager().Execute(Id);
    }
    // One click in the middle of a list's item, scrolled into view first as the user would.
    static void ClickItem(platform::TListBox* List, int Index) {
        // The scroll has to come before ItemRect, since the rectangle depends on which item is at
        // the top. Index must be a valid item; callers assert the count beforehand.
        List->SetTopIndex(Index);
        const TRect R = List->ItemRect(Index);
        // Integer midpoints: an item spanning 0 to 100 across and 26 to 39 down is clicked at X
        // 50, Y 32.
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(List, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(List, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    }
    // Gives null for a component that isn't a form, so a comparison with the expected control
    // fails instead of crashing.
    static platform::TWinControl* ActiveOf(platform::TComponent* Dialog) {
        auto* F = dynamic_cast<platform::TForm*>(Dialog);
        return F ? F->ActiveControl() : nullptr;
    }
};

TEST_F(ControlJourneys, AccessKeysReachTheDialogFromEditAndComboBoxes) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    // Typing leaves the caret after the word, so Shift+Home selects back to the start of the line.
    Step("type a word and select it", [&] {
        Type("Marvel");
        Key(platform::VK_HOME, Shift);
    });
    Step("Insert Hyperlink: type an address, Alt+T goes to the text box, then Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<THyperlinkForm*>(D);
            ASSERT_NE(F, nullptr);
            F->URLEdt->SetFocus();
            TypeTo(F->URLEdt, "example.org");
            // Unlike TypeTo, Key names no control. The address is checked as well as the focus,
            // because a key could move the focus and still leave a "t" behind in the box.
            Key('T', Alt);
            EXPECT_EQ(F->URLEdt->Text(), "example.org") << "Alt+T typed into the address";
            EXPECT_EQ(ActiveOf(D), F->TextEdt) << "Alt+T reaches \"&Text to display:\"";
            PressDialogButton(D, dbkCancel);
        }});
        Command(cmInsertHyperlink);
    });
    Step("Paragraph: Alt+T and Alt+B in the Left box, Alt+L in the alignment box, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TParFormatForm*>(D);
            ASSERT_NE(F, nullptr);
            F->LIUpDnEdt->SetFocus();
            const std::string Left = F->LIUpDnEdt->Text();
            // The unassigned letter is the negative case: neither the text nor the focus may
            // change. The Alt+B that follows starts from the same box, so the kept text serves for
            // both checks.
            Key('T', Alt); // no control of the dialog has T: nothing happens
            EXPECT_EQ(F->LIUpDnEdt->Text(), Left) << "Alt+T typed into the measurement box";
            EXPECT_EQ(ActiveOf(D), F->LIUpDnEdt);
            Key('B', Alt);
            EXPECT_EQ(F->LIUpDnEdt->Text(), Left) << "Alt+B typed into the measurement box";
            EXPECT_EQ(ActiveOf(D), F->SpaceBeforeUpDnEdt) << "Alt+B reaches \"&Before:\"";
            F->AlignCmbBx->SetFocus();
            // The index is kept before Alt+L because a combo box could take the letter itself,
            // either by opening its list or by choosing an entry. Both are ruled out before the
            // focus is expected back in the Left box.
            const int Align = F->AlignCmbBx->ItemIndex();
            Key('L', Alt);
            EXPECT_FALSE(F->AlignCmbBx->DroppedDown()) << "Alt+L opened the combo box's list";
            EXPECT_EQ(F->AlignCmbBx->ItemIndex(), Align) << "Alt+L chose in the combo box";
            EXPECT_EQ(ActiveOf(D), F->LIUpDnEdt) << "Alt+L reaches \"&Left:\"";
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmParagraphFormat);
    });
    EXPECT_EQ(Text(Doc()), "Marvel");
}

// One click on a list item selects it before the dialog reads the selection.
TEST_F(ControlJourneys, OneClickOnAListItemSelectsItForTheDialog) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs and select them", [&] {
        Type("Apples\nPears");
        Key('A', Ctrl);
    });
    Step("List...: one click on a gallery list, Load, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TListForm*>(D);
            ASSERT_NE(F, nullptr);
            // The page is set in code rather than by a click, so Change() is called explicitly to
            // have the form follow the new page before its list is read.
            F->TabCtrl1->SetActivePageIndex(0);
            F->TabCtrl1->Change();
            // Index 2 is clicked below, so at least three items are needed.
            ASSERT_GT(F->LstBx->Count(), 2);
            ClickItem(F->LstBx, 2);
            EXPECT_EQ(F->LstBx->ItemIndex(), 2);
            for (int B : {0, 2, 3}) // Load, Edit..., Delete
                EXPECT_TRUE(F->GalleryBtns[size_t(B)]->Enabled())
                    << F->GalleryBtns[size_t(B)]->Caption() << " grey after a click on a list";
            // Load must leave a current list in the dialog before OK is pressed; the two checks
            // after the step then show that OK carried it to both selected paragraphs.
            PressControl(F->GalleryBtns[0]);
            EXPECT_NE(F->Lists.Current(), nullptr) << "Load loaded nothing";
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmList);
    });
    EXPECT_TRUE(Doc().Par(0).ParFormat.HasList()) << "OK applied no list";
    EXPECT_TRUE(Doc().Par(1).ParFormat.HasList()) << "OK applied no list";

    Step("AutoCorrect Options: one click on a pair fills the boxes and enables Delete, Cancel",
         [&] {
             AnswerDialogs({[&](platform::TComponent* D) {
                 auto* F = dynamic_cast<TAutocorrectOptionsForm*>(D);
                 ASSERT_NE(F, nullptr);
                 // Rows count from 0, so row 3 needs at least four pairs.
                 const int Row = 3;
                 ASSERT_GT(F->RplcLstBx->Count(), Row);
                 TReplaceText_Pair Pair;
                 // The expected pair comes from the dialog's options, not from the boxes, so it
                 // doesn't depend on the click under test. This relies on the list showing pairs
                 // in the order the options hold them.
                 F->LangOptions().GetPair(size_t(Row), Pair);
                 ClickItem(F->RplcLstBx, Row);
                 EXPECT_EQ(F->RplcLstBx->ItemIndex(), Row);
                 EXPECT_EQ(F->RplcEdt->Text(), Pair.Key) << "the click did not fill Replace";
                 EXPECT_TRUE(F->DelBtn->Enabled()) << "Delete grey after a click on a pair";
                 PressDialogButton(D, dbkCancel);
             }});
             Menu(cmAutocorrectOptions);
         });

    Step("Toolbars: a click on an available command enables >>, a click on an installed one "
         "and << remove that one, Cancel",
         [&] {
             AnswerDialogs({[&](platform::TComponent* D) {
                 auto* F = dynamic_cast<TCustomizeToolbarForm*>(D);
                 ASSERT_NE(F, nullptr);
                 ASSERT_GT(F->AvailableLst->Count(), 1);
                 // Clears any selection the dialog opened with and refreshes the buttons.
                 // Otherwise >> might already be enabled and the check after the click would prove
                 // nothing.
                 F->AvailableLst->SetItemIndex(-1);
                 F->UpdateButtons();
                 ClickItem(F->AvailableLst, 1);
                 EXPECT_EQ(F->AvailableLst->ItemIndex(), 1);
                 EXPECT_TRUE(F->AddBtn->Enabled()) << ">> grey after a click on a command";
                 ASSERT_GT(F->InstalledLst->Count(), 2);
                 // Caption and count are taken before the removal, as the item at index 2 is a
                 // different one afterwards. With 12 buttons installed, index 2 is the third and
                 // 11 must remain.
                 const std::string Second = F->InstalledLst->Items().Strings(2);
                 const int Count = F->InstalledLst->Count();
                 ClickItem(F->InstalledLst, 2);
                 EXPECT_EQ(F->InstalledLst->ItemIndex(), 2);
                 PressControl(F->RemoveBtn);
                 ASSERT_EQ(F->InstalledLst->Count(), Count - 1);
                 // The count alone can't tell which button went, so the clicked caption must no
                 // longer occur. Separators are exempt because several can share that caption.
                 for (int I = 0; I < F->InstalledLst->Count(); ++I)
                     if (F->InstalledLst->Items().Strings(I) == Second && Second != "Separator")
                         ADD_FAILURE() << "<< removed another button than the clicked " << Second;
                 PressDialogButton(D, dbkCancel);
             }});
             Menu(cmCustomizeToolbars);
         });
}

// The completion popup shows while the user types and leaves the keyboard with the document:
// every letter typed after it shows reaches the document.
TEST_F(ControlJourneys, TheCompletionPopupNeverTakesTheKeyboard) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    const uint32_t Lang = uint32_t(Doc().GetLanguageAt(0, 0));
    // Without a checker for the document's language there is no completion list to extend, so the
    // test is skipped rather than failed.
    TSpellchecker* Checker = GetSpellcheckManager().GetSpellchecker(Lang, true);
    if (!Checker) GTEST_SKIP() << "no spellchecker for language " << Lang;
    // Has to be a named object: a temporary would restore the old list at the end of this
    // statement, before anything is typed. It must also come before the typing, since "mar" is to
    // find this word.
    TCompletionWordScope Word(*Checker, "marvellously");
    Step("type \"Try mar\"", [&] { Type("Try mar"); });
    ASSERT_TRUE(ViduzIrirPopupShown()) << "the completion popup shows";
    EXPECT_EQ(test::FocusedControl(), Form().View()) << "the popup took the keyboard";
    Step("type \"vix\" where the keyboard is", [&] {
        // Capitals are the key codes of the letters; sent without Shift they arrive as "vix". The
        // focused control is looked up again for each letter, so a popup that grabbed the keyboard
        // midway would receive the key and the document would lack it. "marv" still begins
        // "marvellously" while "marvi" doesn't, which covers typing both along with the word and
        // away from it.
        for (char C : std::string("VIX")) {
            platform::TWinControl* Focus = test::FocusedControl();
            ASSERT_NE(Focus, nullptr) << "no control has the keyboard";
            KeyTo(Focus, uint16_t(C));
            test::ProcessEvents(20);
        }
    });
    EXPECT_EQ(Text(Doc()), "Try marvix") << "letters typed while the popup showed were lost";
}

// Escape closes a window and changes nothing; Enter runs the dialog's default button.
TEST_F(ControlJourneys, EscapeClosesAndEnterRunsTheDefaultButton) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("I am happy\ntoday"); });
    const std::string Typed = Text(Doc());
    // A copy, taken at the end of "today" in the second paragraph, index 1. Go To paragraph 1
    // would lead to index 0, so an Escape that ran the jump would be noticed.
    const TDocPos Caret = Doc().Caret;
    Step("Go To, paragraph 1 typed, then Escape", [&] {
        // The window is fetched and driven after the command returns, so no AnswerDialogs callback
        // is involved here.
        Command(cmGoTo);
        TGoToForm* W = GoToWindow();
        ASSERT_NE(W, nullptr);
        ASSERT_TRUE(W->Visible());
        W->SelectTarget(gtParagraph);
        W->NumUpDnEdt->SetFocus();
        TypeTo(W->NumUpDnEdt, "1");
        KeyTo(W->NumUpDnEdt, platform::VK_ESCAPE);
        EXPECT_FALSE(W->Visible()) << "Escape left the Go To window open";
    });
    EXPECT_EQ(Doc().Caret.Par, Caret.Par) << "Escape moved the caret";
    EXPECT_EQ(Doc().Caret.Char, Caret.Char) << "Escape moved the caret";
    // The lookup needs thesaurus data; without it this part is left out and the About check still
    // runs.
    if (TThesaurus().Present()) {
        Step("caret into \"happy\"", [&] {
            // From the end of "today", Up reaches the first paragraph, End goes behind "happy" at
            // offset 10 and Left steps back to 9, inside the word the thesaurus should pick up.
            Key(platform::VK_UP);
            Key(platform::VK_END);
            Key(platform::VK_LEFT);
        });
        Step("Thesaurus: another word and Enter looks it up; Escape then closes", [&] {
            AnswerDialogs({[&](platform::TComponent* D) {
                auto* F = dynamic_cast<TThesaurusForm*>(D);
                ASSERT_NE(F, nullptr);
                EXPECT_EQ(F->WordEdt->Text(), "happy");
                RetypeEdit(F->WordEdt, "glad");
                Key(platform::VK_RETURN);
                // A result of mrNone means Enter left the dialog open. The meanings are counted
                // after this, and the document is compared while the dialog still shows, so a
                // replacement by Enter is told apart from one made on closing.
                ASSERT_EQ(F->ModalResult(), platform::mrNone) << "Enter ran Replace, not Look Up";
                EXPECT_GT(F->MeaningsLst->Count(), 0) << "Enter did not look \"glad\" up";
                EXPECT_EQ(Text(Doc()), Typed);
                Key(platform::VK_ESCAPE);
            }});
            Menu(cmThesaurus);
        });
        EXPECT_EQ(Text(Doc()), Typed) << "Escape in the thesaurus changed the document";
    }
    Step("About: its text fills its width; Escape closes it", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TAboutForm*>(D);
            ASSERT_NE(F, nullptr);
            ASSERT_NE(F->Lbl, nullptr);
            // Bounds on both sides of wrapping: too narrow a label breaks the text into a tall
            // column, too tall a one passes the box. In a box 400 wide the label must be wider
            // than 200.
            EXPECT_GT(F->Lbl->Width(), F->ClientWidth() / 2) << "the About text is a sliver";
            EXPECT_LT(F->Lbl->Height(), F->ClientHeight()) << "the About text runs off the box";
            Key(platform::VK_ESCAPE);
        }});
        Menu(cmAbout);
    });
    EXPECT_EQ(Text(Doc()), Typed);
}

} // namespace
} // namespace mv::journey
