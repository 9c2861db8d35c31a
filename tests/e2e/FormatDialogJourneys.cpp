// Journeys through the formatting dialogs: the font, paragraph and tabs dialogs opened from
// the menus on typed text, changed with the mouse and keys, confirmed or cancelled, and their
// changes undone.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/TabTables.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/ColorPalForm.h"
#include "panels/EditTabsForm.h"
#include "panels/FontFormatForm.h"
#include "panels/ParFormatForm.h"
#include "panels/ParFormatRules.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Drives the formatting dialogs over typed text and checks the outcome in the document's own
// format values, not on the screen. Each journey takes a description of the text first, as the
// baseline that a cancel or the final undo must give back. Answers are handed to AnswerDialogs
// before the menu command, because they work the controls while the dialog is open and must end it
// with OK or Cancel. Variables captured by reference carry values from an answer to the checks
// after it. The helpers here are static and keep no state between dialogs.
class FormatDialogs : public TJourney {
protected:
    // A click in the middle of a control of a dialog, as the user gives it.
    // A check box or radio button takes the click on its box at the left.
    static void Press(platform::TControl* C) { PressControl(C); }
    // Replaces an edit's text by typing, as a user selects it all and types.
    static void Retype(platform::TWinControl* Edit, const std::string& Text) {
        RetypeEdit(Edit, Text);
    }
    // The button is named by its kind, so an answer can pass on the plain component it received,
    // without the form's own type.
    static void Ok(platform::TComponent* Dialog) { PressDialogButton(Dialog, dbkOK); }
    static void Cancel(platform::TComponent* Dialog) { PressDialogButton(Dialog, dbkCancel); }
};

TEST_F(FormatDialogs, FontDialogOnTheSelection) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type three words", [&] { Type("Plain bold words"); });
    const std::vector<std::string> Typed = Describe(Doc());
    // Typing left the caret at the end of the text, so one word jump to the left selects exactly
    // "words".
    Step("select the last word with Ctrl+Shift+Left", [&] { Key(platform::VK_LEFT, CtrlShift); });
    Step("Font dialog from the Format menu, the palette editor, then Cancel", [&] {
        // Answers stand in the order the dialogs open. The second one runs inside the first, while
        // the palette button is being pressed, and the font dialog is cancelled only afterwards.
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* F = dynamic_cast<TFontFormatForm*>(D);
                           // A failed fatal assertion leaves only this lambda, before the null
                           // pointer is used; the journey itself goes on.
                           ASSERT_NE(F, nullptr);
                           // Gives the dialog a pending change, so that Cancel has something to
                           // discard.
                           Press(F->ItalicChkBx);
                           // "Customize..." of the colour pop-up opens the palette editor.
                           Press(F->ColorCmbBx);
                           Press(F->ColorCmbBx->PopupForm()->CustomizeBtn);
                           EXPECT_FALSE(ColorPopupOpen());
                           Cancel(D);
                       },
                       [](platform::TComponent* D) {
                           auto* E = dynamic_cast<TEditColPalFrm*>(D);
                           ASSERT_NE(E, nullptr);
                           Press(E->DelBtn);
                           Cancel(D);
                       }});
        Menu(cmFontFormat);
    });
    EXPECT_EQ(Describe(Doc()), Typed) << "Cancel changes nothing";
    TColor Picked = ColorNotSet;
    Step("Font dialog: bold, 14 pt, double underline, a colour, OK", [&] {
        AnswerDialogs({[&Picked](platform::TComponent* D) {
            auto* F = dynamic_cast<TFontFormatForm*>(D);
            ASSERT_NE(F, nullptr);
            Press(F->BoldChkBx);
            Retype(F->FontSizeEdt, "14");
            // The style is set by index instead of by mouse, and the form's manager is then told
            // of the change by hand. Index 3 is the value expected in Underline below.
            F->UStyleCmbBx->SetFocus();
            F->UStyleCmbBx->SetItemIndex(3);
            F->Manager->ControlChanged(F->UStyleCmbBx);
            // The colour box's pop-up: a click opens it, a colour button picks.
            Press(F->ColorCmbBx);
            ASSERT_TRUE(ColorPopupOpen());
            // Guards the fixed index 17 used next.
            ASSERT_GT(F->ColorCmbBx->PopupForm()->Buttons.size(), 17u);
            TColorPalButton* Colour = F->ColorCmbBx->PopupForm()->Buttons[17];
            // Read before the press and kept outside the lambda, to be compared with the colour
            // stored in the text.
            Picked = Colour->Value;
            Press(Colour);
            EXPECT_FALSE(ColorPopupOpen());
            EXPECT_EQ(F->ColorCmbBx->SelectedColor(), Picked);
            Ok(D);
        }});
        Menu(cmFontFormat);
    });
    const std::vector<std::string> Formatted = Describe(Doc());
    ASSERT_EQ(Formatted.size(), 1u);
    EXPECT_NE(FormatOf(Formatted[0], "words"), FormatOf(Formatted[0], "Plain"));
    TDocPos At;
    // Offset 12 lies inside "words": "Plain " takes 0 to 5, "bold " 6 to 10, and the last word
    // begins at 11.
    MakePos(0, 12, At);
    TCharFormat F;
    Doc().GetCharFormatAt(At, F);
    EXPECT_EQ(F.Bold, 1);
    // Sizes are stored in half points: the 14 typed in the dialog becomes 28.
    EXPECT_EQ(F.Size, 28);
    EXPECT_EQ(F.Underline, 3);
    EXPECT_EQ(F.Color, Picked);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Typed) << "one undo takes the dialog's change back";
}

TEST_F(FormatDialogs, ParagraphAndTabsDialogs) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("Price 12.50\nTotal 9.99"); });
    Step("select both with Ctrl+A", [&] { Key('A', Ctrl); });
    // The checks below read paragraphs 0 and 1, so both must exist.
    ASSERT_GE(Doc().ParCount(), 2);
    const std::vector<std::string> Typed = Describe(Doc());
    Step("Paragraph dialog: outdent, keep with next, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TParFormatForm*>(D);
            ASSERT_NE(F, nullptr);
            F->FICmbBx->SetFocus();
            F->FICmbBx->SetItemIndex(flkOutdent);
            // The handler is called directly after the index is set in code, to pass the choice on
            // as a user's change would be.
            F->FICmbBx->OnChange(F->FICmbBx);
            // The page is switched first so that the check box pressed next is on the page in
            // view.
            F->Pages->SetActivePage(F->BreaksPage);
            Press(F->KeepWithNextChkBx);
            Ok(D);
        }});
        Menu(cmParagraphFormat);
    });
    for (int32_t P = 0; P < 2; ++P) {
        // An outdent is a pair of opposite indents: the first line starts at 720 - 720 = 0, the
        // following lines at 720.
        EXPECT_EQ(Doc().Par(P).ParFormat.FirstIndent, -720) << P;
        EXPECT_EQ(Doc().Par(P).ParFormat.LeftIndent, 720) << P;
        EXPECT_EQ(Doc().Par(P).ParFormat.KeepWithNext, 1) << P;
    }
    Step("Tabs dialog: a decimal stop with a dot leader, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEditTabsForm*>(D);
                           ASSERT_NE(F, nullptr);
                           Press(F->AddTabStopBtn); // asks the position (the next answer)
                           // The position dialog has been answered by now, so alignment and leader
                           // apply to the stop just added.
                           Press(F->AlignBtns[tkDecimal]);
                           Press(F->LeaderBtns[tlDots]);
                           Ok(D);
                       },
                       [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEditTabStopForm*>(D);
                           ASSERT_NE(F, nullptr);
                           Retype(F->TabStopUpDnEdt, "5");
                           Ok(D);
                       }});
        Menu(cmTabs);
    });
    // A paragraph holds only the number of its tab table, which the manager resolves. The second
    // paragraph is looked up to show that the dialog reached past the first.
    const TTabTable* T = TabManager->GetTable(Doc().Par(1).ParFormat.TabTable);
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(T->Count(), 1);
    EXPECT_EQ(TabKind(T->Tabs[0]), tkDecimal);
    EXPECT_EQ(TabLeader(T->Tabs[0]), tlDots);
    Step("undo the tabs with Ctrl+Z", [&] { Key('Z', Ctrl); });
    // -1 stands for no tab table, the state before the dialog.
    EXPECT_EQ(Doc().Par(1).ParFormat.TabTable, -1);
    // Each dialog is one undo step, taken back in reverse order: tabs first, then the indents
    // together with keep with next.
    Step("undo the paragraph format from the Edit menu", [&] { Menu(cmUndo); });
    EXPECT_EQ(Describe(Doc()), Typed);
}

} // namespace
} // namespace mv::journey
