// Journeys through the field, date and time, table of contents and small document dialogs:
// each opened from its menu command, driven through its controls, confirmed or cancelled,
// under the journey oracles.
#include <algorithm>
#include <string>

#include "document/Doc.h"
#include "document/Fields.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/DateTimeForms.h"
#include "panels/FieldForm.h"
#include "panels/SmallDocForms.h"
#include "panels/TocForm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Drives dialogs from the command that opens them to the document state they leave behind. Each
// journey makes a new document, then hands AnswerDialogs one handler per expected dialog before it
// runs the command, because the handler has to be waiting when the dialog shows. Inside a handler,
// As checks the form's type, ClickRow and the input helpers set its controls, and Ok or Cancel
// closes it. What a handler learns leaves through captured locals, and the document is checked
// once the step is over. Most journeys pair a confirmed run with a cancelled one, which must
// change nothing.
class FieldDialogs : public TJourney {
protected:
    // Throws instead of returning null, so handlers can use the reference at once and an
    // unexpected dialog fails the step by name.
    template <class T> static T& As(platform::TComponent* Dialog) {
        auto* F = dynamic_cast<T*>(Dialog);
        if (!F) throw std::runtime_error("another dialog showed");
        return *F;
    }
    // Picks a row of a list as a click does (the list tells of the change).
    static void ClickRow(platform::TListBox* List, int Row) {
        // The row is set first because the click handler is called by hand and must find the new
        // index. Row is passed on without a range check.
        List->SetItemIndex(Row);
        if (List->OnClick) List->OnClick(List);
    }
    static void Ok(platform::TComponent* D) { PressDialogButton(D, dbkOK); }
    static void Cancel(platform::TComponent* D) { PressDialogButton(D, dbkCancel); }
    // Returns the first match in the order of Doc.Fields, or nullptr when there is none, which the
    // tests use to prove absence. The document keeps ownership, so look the field up again after
    // an undo instead of keeping the pointer.
    static TField* FieldOf(TDoc& Doc, uint8_t Type) {
        for (const auto& F : Doc.Fields)
            if (F->Kind == fkField && F->FieldType == Type) return F.get();
        return nullptr;
    }
};

TEST_F(FieldDialogs, PageNumberFieldInRomanNumbers) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Page "); });
    Step("Insert Field, Current Page Number, I, II, III, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TFieldForm>(D);
            // Row 24 comes first to hide the formatting controls; the checks after row 18 then
            // show that they come back, not merely that they were visible from the start.
            ClickRow(F.FieldLstBx, 24);
            EXPECT_FALSE(F.FormattingLbl->Visible()) << "no case list for a note reference";
            ClickRow(F.FieldLstBx, 18);
            EXPECT_TRUE(F.NumFmtLstBx->Visible());
            EXPECT_TRUE(F.NumFmtLbl->Visible());
            EXPECT_TRUE(F.FormattingLbl->Visible());
            ClickRow(F.NumFmtLstBx, 4);
            Ok(D);
        }});
        Menu(cmInsertField);
    });
    TField* Page = FieldOf(Doc(), ftPage);
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Page->Code, "PAGE \\* ROMAN \\* MERGEFORMAT");
    EXPECT_EQ(Text(Doc()).find("Page I"), 0u) << Text(Doc());
    Step("Insert Field again, Document Title, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TFieldForm>(D);
            EXPECT_EQ(F.FieldLstBx->ItemIndex(), 18) << "the row of the last OK";
            // Moves off the remembered row so that Cancel has a real choice to discard.
            ClickRow(F.FieldLstBx, 0);
            Cancel(D);
        }});
        Menu(cmInsertField);
    });
    EXPECT_EQ(FieldOf(Doc(), 15), nullptr);
    // One undo must be enough to remove the page field. Had the cancelled dialog left an undo step
    // of its own, this would take back that step and the field would remain.
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(FieldOf(Doc(), ftPage), nullptr);
}

TEST_F(FieldDialogs, DateAndTimeAsTextAndCancel) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    std::string Sample;
    Step("Date & Time, a format in upper case, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TDateTimeForm>(D);
            ClickRow(F.CaseLstBx, 1);
            ClickRow(F.FmtLstBx, 2);
            // A press toggles the box, so it is pressed only when checked; an unconditional press
            // would switch updating on whenever it started off.
            if (F.AutoUpdateChkBx->Checked()) PressControl(F.AutoUpdateChkBx);
            // Read after both picks and just before OK, so the sample is the row as shown with the
            // chosen case.
            Sample = F.FmtLstBx->Items().Strings(2);
            Ok(D);
        }});
        // (The command has no item of the main menu; its button and hot key run it so.)
        GetCommandManager().Execute(cmDateAndTime);
    });
    std::string Typed = Text(Doc());
    std::string Want = Sample;
    // Both strings keep only letters and digits, so spaces, punctuation and paragraph ends don't
    // matter: "MAY 5, 2024" becomes "MAY52024". Letter case survives, so the upper case choice is
    // still tested. The cast is needed because isalnum is undefined for negative char values.
    for (std::string* S : {&Typed, &Want})
        S->erase(
            std::remove_if(S->begin(), S->end(),
                           [](char C) { return !std::isalnum(static_cast<unsigned char>(C)); }),
            S->end());
    EXPECT_EQ(Typed, Want);
    const std::string Inserted = Text(Doc());
    Step("Date & Time, Title case, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TDateTimeForm>(D);
            ClickRow(F.CaseLstBx, 4);
            Cancel(D);
        }});
        // (The command has no item of the main menu; its button and hot key run it so.)
        GetCommandManager().Execute(cmDateAndTime);
    });
    EXPECT_EQ(Text(Doc()), Inserted);
}

TEST_F(FieldDialogs, TableOfContentsDialog) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("No headings here"); });
    const std::string Before = Text(Doc());
    Step("Table Of Contents, fewer levels, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TTOCForm>(D);
            // Counts on the box being checked when the dialog opens: the press turns page numbers
            // off, which leaves nothing to align on the right.
            PressControl(F.PageNumChkBx);
            EXPECT_FALSE(F.RightAlignChkBx->Enabled());
            RetypeEdit(F.LevelUpDnEdt, "2");
            Cancel(D);
        }});
        Menu(cmTableOfContents);
    });
    EXPECT_EQ(Text(Doc()), Before);
    Step("Table Of Contents, OK: no headings, the message says so", [&] {
        // The answers are used in order: the first confirms the form, the second closes the
        // message that follows with Enter.
        AnswerDialogs(
            {[&](platform::TComponent* D) { Ok(D); }, AnswerMessage(platform::VK_RETURN)});
        Menu(cmTableOfContents);
    });
    EXPECT_EQ(Text(Doc()), Before);
}

TEST_F(FieldDialogs, DocumentPropertiesAndPasteSpecial) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a word", [&] { Type("Copied"); });
    Step("Document Properties, a title, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TDocPropertiesForm>(D);
            RetypeEdit(F.TitleEdt, "My title");
            Ok(D);
        }});
        Menu(cmDocumentProperties);
    });
    // The title is held as wide text and is converted to compare with a narrow literal.
    EXPECT_EQ(platform::WideToAnsiAcp(Doc().Title), "My title");
    Step("Document Properties, another title, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            RetypeEdit(As<TDocPropertiesForm>(D).TitleEdt, "Other");
            Cancel(D);
        }});
        Menu(cmDocumentProperties);
    });
    EXPECT_EQ(platform::WideToAnsiAcp(Doc().Title), "My title");

    Step("select all with Ctrl+A and copy with Ctrl+C", [&] {
        Key('A', Ctrl);
        Key('C', Ctrl);
    });
    HoldsClipboard(true);
    // Drops the selection left by Ctrl+A; otherwise the paste would replace "Copied" and the text
    // would end up with one word, not two.
    Step("to the end with End", [&] { Key(platform::VK_END); });
    Step("Paste Special, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) { Cancel(D); }});
        Menu(cmPasteSpecial);
    });
    EXPECT_EQ(Text(Doc()), "Copied");
    Step("Paste Special as plain text, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TPasteSpecialForm>(D);
            // Finds the row by its text, so the order of the offered formats doesn't matter.
            // IndexOf gives -1 for a missing entry, and the assertion leaves the handler before
            // that could be clicked.
            const int Row = F.FmtLstBx->Items().IndexOf("Plain Text");
            ASSERT_GE(Row, 0);
            ClickRow(F.FmtLstBx, Row);
            Ok(D);
        }});
        Menu(cmPasteSpecial);
    });
    // (The pasted word is set off by a space, as smart pasting does.)
    EXPECT_EQ(Text(Doc()), "Copied Copied");
}

TEST_F(FieldDialogs, ActivateDocumentChooser) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type in it", [&] { Type("First"); });
    // The documents are told apart by address, so the later checks don't depend on titles or text.
    TDoc* First = &Doc();
    Step("another with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type in it", [&] { Type("Second"); });
    TDoc* Second = &Doc();
    Step("Activate Document, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) { Cancel(D); }});
        // (The Window menu lists it only beyond nine open documents.)
        GetCommandManager().Execute(cmActivateDocument);
    });
    EXPECT_EQ(&Doc(), Second);
    Step("Activate Document, the first document, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& F = As<TWindowListForm>(D);
            // Matches the document attached to each row, not its caption, so neither the order of
            // the list nor the names of the new documents matter.
            for (int I = 0; I < F.WndLstBx->Items().Count(); ++I)
                if (F.WndLstBx->Items().Objects(I) == First) ClickRow(F.WndLstBx, I);
            Ok(D);
        }});
        // (The Window menu lists it only beyond nine open documents.)
        GetCommandManager().Execute(cmActivateDocument);
    });
    EXPECT_EQ(&Doc(), First);
}

} // namespace
} // namespace mv::journey
