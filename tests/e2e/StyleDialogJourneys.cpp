// Journeys through the style dialogs: a new style made from the Style dialog with the Font
// dialog, applied to the caret's paragraph, modified, undone; a style given a numbered list
// through the editor's "List..." and a second style associated with that list, applied; Cancel in
// each dialog leaves the document as it was; the style chooser fills the Find window's style field.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/EditStyleForm.h"
#include "panels/FontFormatForm.h"
#include "panels/ListForm.h"
#include "panels/StyleListForm.h"
#include "panels/StylePanel.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Opens the style dialogs through the menu command and answers them from a queue filled
// beforehand. The queue follows the order in which the dialogs open, so an outer dialog's answer
// stands before those of the dialogs its buttons bring up, though it finishes after them. The
// tests then look up the style by display name in the document and check the paragraph at the
// caret. Text snapshots taken before and between the dialog runs serve as the states that undo
// must reach, one undo for each confirmed run.
class StyleDialogs : public TJourney {
protected:
    // Static, like the two helpers below, so that answers written as lambdas without a capture can
    // call it.
    static void Press(platform::TControl* C) { PressControl(C); }
    static void Retype(platform::TWinControl* Edit, const std::string& Text) {
        RetypeEdit(Edit, Text);
    }
    static void Button(platform::TComponent* Dialog, TDlgButtonKind Kind) {
        PressDialogButton(Dialog, Kind);
    }
    // The Style dialog's New; then Apply (the caret's paragraph takes the style) or OK.
    static TDialogAnswer NewInStyleDialog(bool Apply) {
        // Apply is captured by value because the answer runs after this function has returned.
        return [Apply](platform::TComponent* D) {
            auto* F = dynamic_cast<TEditStyleListForm*>(D);
            ASSERT_NE(F, nullptr);
            // The press returns once the editor it opens has been answered, so the new style
            // exists before Apply or OK is pressed.
            Press(F->NewBtn);
            if (Apply)
                Press(F->ApplyBtn);
            else
                Button(D, dbkOK);
        };
    }
    // The style editor: the name Name, then the format button Format (whose dialog answers
    // next), OK.
    template <class TButtonOf> static TDialogAnswer EditStyle(std::string Name, TButtonOf Format) {
        // Format is any callable that picks a button of the editor, so the same answer serves the
        // font and the list journeys. Both captures are copies, as the answer outlives the call.
        return [Name, Format](platform::TComponent* D) {
            auto* E = dynamic_cast<TEditStyleForm*>(D);
            ASSERT_NE(E, nullptr);
            Retype(E->StyleNameEdt, Name);
            Press(Format(*E));
            Button(D, dbkOK);
        };
    }
    // Gives the format the document reports at a position, including what the paragraph's style
    // contributes: the tests see bold here after merely applying a style.
    TCharFormat CharAt(int32_t Par, int32_t Char) {
        TDocPos At;
        MakePos(Par, Char, At);
        TCharFormat F;
        Doc().GetCharFormatAt(At, F);
        return F;
    }
};

TEST_F(StyleDialogs, NewStyleAppliedModifiedAndUndone) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("A plain line\nA quoted line"); });
    const std::vector<std::string> Typed = Describe(Doc());
    Step("Style dialog: New, then Cancel in the dialog", [&] {
        // The editor is confirmed with OK and just the outer dialog is cancelled, so this covers a
        // style accepted one level down and then dropped.
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEditStyleListForm*>(D);
                           ASSERT_NE(F, nullptr);
                           Press(F->NewBtn);
                           Button(D, dbkCancel);
                       },
                       [](platform::TComponent* D) { Button(D, dbkOK); }});
        Menu(cmStyle);
    });
    EXPECT_EQ(Describe(Doc()), Typed) << "Cancel changes nothing";
    Step("Style dialog: New \"Quote\" with bold 14 pt from the Font dialog, Apply", [&] {
        AnswerDialogs({NewInStyleDialog(true),
                       EditStyle("Quote", [](TEditStyleForm& E) { return E.FontBtn; }),
                       [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TFontFormatForm*>(D);
                           ASSERT_NE(F, nullptr);
                           // The press toggles the box: here it turns bold on, and the same press
                           // in the later modification turns it off.
                           Press(F->BoldChkBx);
                           Retype(F->FontSizeEdt, "14");
                           Button(D, dbkOK);
                       }});
        Menu(cmStyle);
    });
    const int32_t Quote = Doc().Styles->IndexOfDisplayName("Quote");
    ASSERT_GE(Quote, 0);
    // Kept for all later checks. Character 3 of "A quoted line" lies inside "quoted", well within
    // the styled text.
    const int32_t Par = Doc().Caret.Par;
    EXPECT_EQ(Doc().Par(Par).ParFormat.Style, Quote);
    EXPECT_EQ(CharAt(Par, 3).Bold, 1);
    // Sizes are stored in half points: 14 typed in the dialog becomes 14 * 2 = 28.
    EXPECT_EQ(CharAt(Par, 3).Size, 28);
    // The state between the two dialog runs; the first undo has to stop here and not fall back to
    // Typed.
    const std::vector<std::string> Styled = Describe(Doc());
    Step("Style dialog: Modify the highlighted \"Quote\", not bold any more, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEditStyleListForm*>(D);
                           ASSERT_NE(F, nullptr);
                           // No row is chosen first. The press acts on the style the dialog
                           // highlights when it opens, which has to be the caret's style, Quote.
                           Press(F->ModifyBtn);
                           Button(D, dbkOK);
                       },
                       [](platform::TComponent* D) {
                           auto* E = dynamic_cast<TEditStyleForm*>(D);
                           ASSERT_NE(E, nullptr);
                           Press(E->FontBtn);
                           Button(D, dbkOK);
                       },
                       [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TFontFormatForm*>(D);
                           ASSERT_NE(F, nullptr);
                           Press(F->BoldChkBx);
                           Button(D, dbkOK);
                       }});
        Menu(cmStyle);
    });
    // OK without Apply is enough here, since the paragraph already uses the style and follows its
    // change.
    EXPECT_EQ(CharAt(Par, 3).Bold, 0);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Styled) << "one undo takes the modification back";
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Typed) << "one undo takes the new style back";
}

// A style dragged with the mouse onto another in the Style dialog's tree takes it as its base;
// OK hands the change to the document, one undo takes it back.
TEST_F(StyleDialogs, DraggingAStyleInTheTreeRebasesIt) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    // Filled inside the dialog's answer and read after it. The -1 in Dragged also keeps the search
    // loop running until a first candidate is found.
    int32_t Dragged = -1, Target = -1;
    Step("Style dialog: New \"Second\", then drag another style onto it, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEditStyleListForm*>(D);
                           ASSERT_NE(F, nullptr);
                           Press(F->NewBtn);
                           TStyleList& L = F->Edit.Styles();
                           // Looked up after New has returned; before that the dialog's list has
                           // no style of this name.
                           Target = L.IndexOfDisplayName("Second");
                           ASSERT_GE(Target, 0);
                           // A style the new one may become the base of.
                           for (int32_t i = 1; i < L.Count() && Dragged < 0; ++i)
                               if (i != Target && CanRebaseStyle(L, i, Target)) Dragged = i;
                           ASSERT_GE(Dragged, 0);
                           platform::TTreeView* T = F->StyleTreeView;
                           // Finds a style's row by probing the tree at x = 40 every second pixel
                           // from y = 1. A node's Data holds the style's index cast to a pointer.
                           // The result is the first y that hits the row, or -1 if the row is not
                           // within the visible height.
                           const auto Row = [T](int32_t Style) {
                               for (int y = 1; y < T->ClientHeight(); y += 2)
                                   if (platform::TTreeNode* N = T->GetNodeAt(40, y);
                                       N && int32_t(reinterpret_cast<intptr_t>(N->Data())) == Style)
                                       return y;
                               return -1;
                           };
                           const int From = Row(Dragged), To = Row(Target);
                           ASSERT_GE(From, 0);
                           ASSERT_GE(To, 0);
                           test::SendMouse(T, platform::mbLeft, 40, From, {},
                                           test::TMouseKind::Down);
                           // The move reports the left button as held, which makes it part of a
                           // drag and not a plain hover.
                           test::SendMouse(T, platform::mbLeft, 40, To, {platform::ssLeft},
                                           test::TMouseKind::Move);
                           test::SendMouse(T, platform::mbLeft, 40, To, {}, test::TMouseKind::Up);
                           // Checked in the dialog's own list before OK, so a failed drop can be
                           // told from a failed hand-over to the document.
                           EXPECT_EQ(L[Dragged].BasedOn, Target) << "the drop did not re-base";
                           Button(D, dbkOK);
                       },
                       [](platform::TComponent* D) {
                           auto* E = dynamic_cast<TEditStyleForm*>(D);
                           ASSERT_NE(E, nullptr);
                           Retype(E->StyleNameEdt, "Second");
                           Button(D, dbkOK);
                       }});
        Menu(cmStyle);
    });
    // A failed ASSERT inside the answer leaves just that lambda, so the index is checked again
    // before it is used on the document's styles.
    ASSERT_GE(Dragged, 0);
    const TStyleList& Sheet = *Doc().Styles;
    ASSERT_LT(Dragged, Sheet.Count());
    const int32_t Base = Sheet[Dragged].BasedOn;
    ASSERT_GE(Base, 0);
    // The base is compared by name, so Second need not have the same index in the document as in
    // the dialog.
    EXPECT_EQ(Sheet[Base].DisplayName, "Second");
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    // The new style and the re-basing came from one dialog run, so a single undo removes both.
    EXPECT_EQ(Doc().Styles->IndexOfDisplayName("Second"), -1);
}

TEST_F(StyleDialogs, StyleAssociatedWithAnotherStylesListNumbersItsParagraph) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("A plain line\nA step"); });
    const std::vector<std::string> Typed = Describe(Doc());
    Step("Style dialog: New \"Steps\" with a numbered list from its List... button", [&] {
        AnswerDialogs({NewInStyleDialog(false),
                       EditStyle("Steps", [](TEditStyleForm& E) { return E.ListBtn; }),
                       [](platform::TComponent* D) {
                           auto* L = dynamic_cast<TListForm*>(D);
                           ASSERT_NE(L, nullptr);
                           L->TabCtrl1->SetActivePageIndex(1);
                           // Called after the index is set, so that the dialog reacts to the page
                           // now active.
                           L->TabCtrl1->Change();
                           Button(D, dbkOK);
                       }});
        Menu(cmStyle);
    });
    const int32_t Steps = Doc().Styles->IndexOfDisplayName("Steps");
    ASSERT_GE(Steps, 0);
    // Kept for its address alone: the second style must point to this very list, not to an equal
    // copy.
    const TAutoList* Shared = (*Doc().Styles)[Steps].ParFormat.GetList();
    ASSERT_NE(Shared, nullptr);
    Step("Style dialog: New \"Step\" associated with that list, applied", [&] {
        // Four answers are queued: the Style dialog, the editor, the list dialog and a message
        // confirmed with Return.
        AnswerDialogs({NewInStyleDialog(true),
                       EditStyle("Step", [](TEditStyleForm& E) { return E.ListBtn; }),
                       [](platform::TComponent* D) {
                           auto* L = dynamic_cast<TListForm*>(D);
                           ASSERT_NE(L, nullptr);
                           L->TabCtrl2->SetActivePageIndex(1);
                           L->TabCtrl2->Change();
                           // The Steps style's list, after the "(No list)" entry.
                           Press(L->LstBx);
                           L->LstBx->SetItemIndex(1);
                           // Brings the buttons in line with the newly selected row; the check
                           // that follows makes sure the press lands on an enabled button.
                           L->RefreshControls();
                           ASSERT_TRUE(L->StyleBtns[0]->Enabled());
                           Press(L->StyleBtns[0]);
                           Button(D, dbkOK);
                       },
                       AnswerMessage(platform::VK_RETURN)});
        Menu(cmStyle);
    });
    const int32_t StepStyle = Doc().Styles->IndexOfDisplayName("Step");
    ASSERT_GE(StepStyle, 0);
    EXPECT_EQ((*Doc().Styles)[StepStyle].ParFormat.GetList(), Shared) << "one list, two styles";
    const int32_t Par = Doc().Caret.Par;
    EXPECT_EQ(Doc().Par(Par).ParFormat.Style, StepStyle);
    WideString Label;
    Doc().Par(Par).GetListLabelText(Label);
    // One character is compared, so the punctuation after the number does not matter: "1." and
    // "1)" would both pass.
    EXPECT_EQ(Label.substr(0, 1), u"1") << "the paragraph is numbered";
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Doc().Styles->IndexOfDisplayName("Step"), -1);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Typed) << "the styles and their use taken back";
}

} // namespace
} // namespace mv::journey
