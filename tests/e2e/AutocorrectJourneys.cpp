// Journeys with autocorrect: a typed misspelling is corrected as the word ends, a pair added
// in the AutoCorrect Options dialog is used at once, and Cancel there changes nothing.
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/AutocorrectForms.h"
#include "panels/InsertSymbolFrm.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/Autocorrect.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

// Drives the real menu, dialogs and typing, then compares the document's text with what is
// expected. The fixture turns correction while typing on, and each test opens its own new
// document. Dialog answers are queued before the menu command that opens the dialog, so they are
// in place when it shows. Results made inside an answer are checked afterwards, through the
// document, the manager or a captured variable.
class Autocorrect : public TJourney {
protected:
    void SetUp() override {
        TJourney::SetUp();
        // Set after the base SetUp, so nothing done there can override it.
        Options.Autocorrect.AsYouType = true;
    }
};

TEST_F(Autocorrect, TypedTehBecomesTheAndOneUndoTakesItBack) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a word, a misspelling and a space", [&] { Type("so teh "); });
    // Two corrections show here: "so" gets its sentence capital, and the space after "teh" ends
    // the word and replaces it.
    EXPECT_EQ(Text(Doc()), "So the ");
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    // One undo reverts the last replacement alone: the capital of "So" and the typed space both
    // stay.
    EXPECT_EQ(Text(Doc()), "So teh ");
}

TEST_F(Autocorrect, PairAddedInTheOptionsIsUsedAndCancelChangesNothing) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("AutoCorrect Options from the menu, add a pair, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            auto* Form = dynamic_cast<TAutocorrectOptionsForm*>(Dialog);
            // A failed ASSERT leaves only this lambda, not the test, but it does so before the
            // null form is used.
            ASSERT_NE(Form, nullptr);
            Form->RplcEdt->SetText("mvq");
            // From the Replace box, the access key of "&With:" reaches the With box.
            Form->RplcEdt->SetFocus();
            Key('W', Alt);
            EXPECT_EQ(Form->ActiveControl(), Form->WithEdt) << "Alt+W reaches \"&With:\"";
            EXPECT_EQ(Form->RplcEdt->Text(), "mvq") << "Alt+W typed into the Replace box";
            Form->WithEdt->SetText("Mervolin rocks");
            EXPECT_TRUE(Form->AddBtn->Enabled());
            ClickOn(Form->AddBtn);
            EXPECT_FALSE(Form->AddBtn->Enabled());
            ClickOn(Form->DlgButtons()->ButtonsByKind(dbkOK));
        }});
        Menu(cmAutocorrectOptions);
    });
    Step("type the new key and a space", [&] { Type("try mvq "); });
    EXPECT_EQ(Text(Doc()), "Try Mervolin rocks ");

    // Copied by value, so the comparison after Cancel is with the state before the dialog opened.
    const std::vector<std::string> Pairs = GetAutocorrectManager().GetLangOptions(9).RplcTxt;
    const bool CapSent = Options.Autocorrect.CapSent;
    Step("AutoCorrect Options again: delete the pair, add another, untick a box, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            auto* Form = dynamic_cast<TAutocorrectOptionsForm*>(Dialog);
            ASSERT_NE(Form, nullptr);
            Form->RplcEdt->SetText("mvq");
            // The index found in the form's options is used as the list row, so both must keep the
            // same order.
            const int32_t At = Form->LangOptions().FindReplacement("mvq");
            ASSERT_GE(At, 0);
            Form->RplcLstBx->SetItemIndex(At);
            Form->ListClick();
            ClickOn(Form->DelBtn);
            Form->RplcEdt->SetText("zzq");
            Form->WithEdt->SetText("sleep");
            ClickOn(Form->AddBtn);
            ClickOn(Form->CapSentChkBx);
            ClickOn(Form->DlgButtons()->ButtonsByKind(dbkCancel));
        }});
        Menu(cmAutocorrectOptions);
    });
    EXPECT_EQ(GetAutocorrectManager().GetLangOptions(9).RplcTxt, Pairs);
    EXPECT_EQ(Options.Autocorrect.CapSent, CapSent);
    Step("type both keys", [&] { Type("mvq zzq "); });
    // "mvq" still expands although its deletion was clicked, and "zzq" stays as typed although its
    // pair was added.
    EXPECT_EQ(Text(Doc()), "Try Mervolin rocks Mervolin rocks zzq ");
}

// The character map button beside the With box puts a symbol into the replacement.
TEST_F(Autocorrect, TheCharacterMapPutsASymbolIntoAReplacement) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    WideString With;
    Step("AutoCorrect Options: a pair whose replacement takes a symbol from the map, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
                           auto* Form = dynamic_cast<TAutocorrectOptionsForm*>(Dialog);
                           ASSERT_NE(Form, nullptr);
                           Form->RplcEdt->SetText("cpq");
                           Form->WithEdt->SetText("Corvanta ");
                           // "Corvanta " has nine characters, so position 9 is its end and the
                           // symbol lands after the space.
                           Form->WithEdt->SetSelStart(9);
                           // The second answer handles the picker while this one is still running,
                           // so the With box is read only after the symbol is in.
                           ClickOn(Form->CharMapSpdBtn);
                           With = Form->WithEdt->TextW();
                           ClickOn(Form->AddBtn);
                           ClickOn(Form->DlgButtons()->ButtonsByKind(dbkOK));
                       },
                       [&](platform::TComponent* Dialog) {
                           auto* Picker = dynamic_cast<TInsertSymbolForm*>(Dialog);
                           ASSERT_NE(Picker, nullptr) << "the symbol picker opens";
                           Picker->CodeEdt->SetText("169"); // the copyright sign
                           ClickOn(Picker->InsertBtn);
                       }});
        Menu(cmAutocorrectOptions);
    });
    // The decimal 169 typed into the picker is hexadecimal A9.
    EXPECT_EQ(With, u"Corvanta \u00A9");
    Step("type the key and a space", [&] { Type("cpq "); });
    EXPECT_EQ(Text(Doc()), "Corvanta \u00A9 ");
}

} // namespace
} // namespace mv::journey
