// Journeys through the control board's sections tab and the page numbering format: a section
// highlighted in the list, switched to two columns through its link and the change undone,
// its page numbering changed through its link, and the Insert Page Numbers dialog's
// "&Format..." keeping its change when the dialog is closed; a header no page shows previewed
// in a window of its own.
#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "docwindow/DocForm.h"
#include "docwindow/Ruler.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/Columns.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocPreviewForm.h"
#include "panels/Footnotes.h"
#include "panels/PageNumFrm.h"
#include "panels/PgnFmtFrm.h"
#include "panels/SectionPanel.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/DocProofing.h"
#include "proofing/SpellcheckManager.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Fixture for journeys that change or visit sections through the board's list and links. A dialog
// is answered by a handler queued with AnswerDialogs before the click or command that opens it, so
// queueing comes first in those steps. Afterwards the tests read the result from Doc() and, where
// a change is undone, check the old value too.
class Sections : public TJourney {
protected:
    // Casts the dialog a handler was given to the form it expects. It returns a reference, so a
    // wrong dialog cannot come back as null, and ASSERT macros work only in functions returning
    // void; it throws instead.
    template <class T> static T& As(platform::TComponent* Dialog) {
        auto* F = dynamic_cast<T*>(Dialog);
        if (!F) throw std::runtime_error("another dialog showed");
        return *F;
    }
    // The press and the release go to the same point of the same control, so together they make a
    // click and not a drag.
    static void Click(platform::TControl* Control, int X, int Y) {
        test::SendMouse(Control, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Control, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    }
    // A click on a link of the description box, as the user gives it.
    static void ClickLink(TSectionPanel& Panel, int32_t Id) {
        // The place of the link is looked up at every click, because the box's text changes as
        // groups collapse or values grow longer. When the id has no link, the ASSERT leaves only
        // this helper: the calling step runs on, and a dialog handler queued for the click stays
        // unused.
        TPoint P{};
        ASSERT_TRUE(Panel.PropBox->LinkPoint(Id, P)) << "no link " << Id;
        Click(Panel.PropBox, P.X, P.Y);
    }
    // Select all and Delete come before the typing, so the old value can't mix with the new one,
    // and an empty Text leaves the box empty.
    void Fill(platform::TWinControl* Box, const std::string& Text) {
        KeyTo(Box, 'A', Ctrl);
        KeyTo(Box, platform::VK_DELETE);
        TypeTo(Box, Text);
    }
    // Works for each dialog derived from TStdDlgForm, whatever its own type, since the OK button
    // is found by its kind. It comes last in a handler, after the fields are filled.
    void Ok(platform::TComponent* Dialog) {
        ClickOn(As<TStdDlgForm>(Dialog).DlgButtons()->ButtonsByKind(dbkOK));
    }
    // The index counts from zero, so Section(1) is the one the steps call Section 2. It is looked
    // up afresh at each call, so no test holds a section across an undo; at() throws when the
    // index is out of range.
    const TSection& Section(size_t i) { return *Doc().SectionsByStart.at(i); }
    // The board (from the View menu unless an earlier journey left it shown: the option is
    // kept) on its Sections tab; null when the tab shows no sections panel.
    TSectionPanel* ShowSectionsTab() {
        // The same menu command also hides the board, as the last steps of some journeys show.
        // Sent without this test, it would close a board that is already open.
        if (!Options.View.ControlBoard)
            Step("control board from the View menu", [&] { Menu(cmControlBoard); });
        TControlBoardHost* Board = ControlBoardHost();
        if (!Board) return nullptr;
        Step("the Sections tab", [&] { ClickOn(Board->TabButton(cbtSections)); });
        // A panel of another type gives null here, just as a missing board does above, so callers
        // check the result before they use the list or the box.
        return dynamic_cast<TSectionPanel*>(Board->Panel(cbtSections));
    }
};

// Changes the second section through one link after another. Each document change is undone before
// the next, so every step starts from the same state, and checks on Section(0) show that the first
// section was left alone. The body text is compared with its starting value after the first undo
// and at the end.
TEST_F(Sections, SectionsTabChangesASectionThroughItsLinks) {
    Step("open a document of two sections", [&] {
        AnswerDialogs({AnswerFileDialog(
            WriteRtf("sections.rtf", "First section|more text\\sect Second section|the end"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    Doc().UpdateSectionBounds();
    ASSERT_EQ(Doc().SectionsByStart.size(), 2u);
    const std::string Body = Text(Doc());

    TSectionPanel* Panel = ShowSectionsTab();
    ASSERT_NE(Panel, nullptr);
    ASSERT_EQ(Panel->SectionsLst->Count(), 2);
    EXPECT_EQ(Panel->SectionsLst->ItemIndex(), 0) << "the caret's section";

    Step("highlight Section 2 in the list", [&] {
        // Rows count from zero, so row 1 is Section 2. The click lands 10 pixels in from the row's
        // left edge and halfway down, which keeps it off the borders with the neighbouring rows.
        const TRect R = Panel->SectionsLst->ItemRect(1);
        Click(Panel->SectionsLst, R.Left + 10, (R.Top + R.Bottom) / 2);
    });
    EXPECT_EQ(Panel->SectionsLst->ItemIndex(), 1);
    // The box's text holds a character of code 1 between "break" and the space, so the search text
    // needs it too. The escape has its full three octal digits and can't take in what follows.
    EXPECT_NE(Panel->PropBox->Text().find("section break\001 before."), std::string::npos)
        << Panel->PropBox->Text();

    Step("two columns with a line between through the columns link", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& C = As<TColumnEditForm>(D);
            Fill(C.ColCountUpDnEdt, "2");
            ClickOn(C.LineBetweenChkBx);
            Ok(D);
        }});
        ClickLink(*Panel, slColumns);
    });
    EXPECT_EQ(Section(1).Format.ColumnCount, 2);
    EXPECT_EQ(Section(1).Format.LineBetween, 1);
    EXPECT_EQ(Section(0).Format.ColumnCount, 1) << "the highlighted section alone";
    EXPECT_NE(Panel->PropBox->Text().find("2 columns; equal column width; line between"),
              std::string::npos);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Section(1).Format.ColumnCount, 1);
    EXPECT_EQ(Text(Doc()), Body);

    Step("upper Roman page numbers from 3 through the numbering link", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& P = As<TPgnFmtForm>(D);
            // The row chosen here comes back as the low byte of PageNumberFormat: row 4 is checked
            // below as 4. The mask 0xFF leaves any higher bits out of the comparison.
            P.NumFmtCmbBx->SetItemIndex(4);
            ClickOn(P.RestartRadBtn);
            Fill(P.InitNumUpDnEdt, "3");
            Ok(D);
        }});
        ClickLink(*Panel, slPageNumbering);
    });
    EXPECT_EQ(Section(1).PageNumberFormat & 0xFF, 4);
    EXPECT_EQ(Section(1).PageNumberStart, 3);
    // A section without a starting number of its own holds -1. The first section must still have
    // it, and the second one must return to it from 3 after the undo.
    EXPECT_EQ(Section(0).PageNumberStart, -1);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Section(1).PageNumberStart, -1);

    // Link 1 is a toggle: this click hides the group's lines, and the same id opens it again
    // further down. The footnotes link is used in between, while the group is collapsed.
    Step("collapse Page Settings with its box", [&] { ClickLink(*Panel, 1); });
    EXPECT_EQ(Panel->PropBox->Text().find("Paper format"), std::string::npos);
    Step("footnotes restarting each section through the footnotes link", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& N = As<TFootnoteFrm>(D);
            // The settings-only form closes up the rows it hides: no custom mark label
            // without its box, OK where "Insert" stands, nothing below the window's edge.
            for (int I = 0; I < N.ControlCount(); ++I) {
                const platform::TControl* C = N.Controls(I);
                // Hidden controls are skipped because their old positions don't matter. For the
                // visible ones, Top counts from the form's client area, so with a client height of
                // 200 no control may reach below 192.
                if (!C->Visible()) continue;
                if (auto* L = dynamic_cast<const platform::TLabel*>(C)) {
                    EXPECT_EQ(L->Caption().find("Custom mark"), std::string::npos);
                }
                EXPECT_LE(C->Top() + C->Height(), N.ClientHeight() - 8) << C->Name();
            }
            EXPECT_EQ(N.ApplyBtn->Top(), N.InsBtn->Top());
            N.NumberingCmbBx->SetItemIndex(1);
            // The change handler is called directly after the row is set, so the dialog has
            // handled the new choice before Apply is clicked.
            N.NumberingCmbBx->OnChange(N.NumberingCmbBx);
            ClickOn(N.ApplyBtn);
        }});
        ClickLink(*Panel, slFootnotes);
    });
    EXPECT_EQ(Section(1).FootnoteSettings.Restart, 1);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Section(1).FootnoteSettings.Restart, 0);

    Step("open it again", [&] { ClickLink(*Panel, 1); });
    EXPECT_NE(Panel->PropBox->Text().find("Paper format"), std::string::npos);
    Step("create Section 2's Odd Page header through its link",
         [&] { ClickLink(*Panel, slHeaderFooterFirst + 4 * 1 + shCreate); });
    ASSERT_NE(Section(1).HeaderFooterAreas[1], nullptr);
    // This compares pointers: the area being edited must be the very one just created in Section
    // 2, not an equal one elsewhere. Editing is then left before the undo, which has to remove the
    // area again.
    EXPECT_EQ(Doc().EditedHeaderFooter, Section(1).HeaderFooterAreas[1]) << "edited in place";
    Step("back to the body with View > Header and Footer", [&] { Menu(cmHeaderFooter); });
    EXPECT_EQ(Doc().EditedHeaderFooter, nullptr);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Section(1).HeaderFooterAreas[1], nullptr);
    EXPECT_EQ(Section(0).HeaderFooterAreas[1], nullptr) << "the first section's areas too";
    Step("hide the board from the View menu", [&] { Menu(cmControlBoard); });
    EXPECT_EQ(Text(Doc()), Body) << "nothing lost";
}

// Going to or selecting the highlighted section while a header is being edited first leaves
// header and footer editing: the caret lands in the section's body text, and the interface
// refresh, held while the editing is left, is free again.
TEST_F(Sections, GoingToASectionFromAHeaderLeavesHeaderAndFooterEditing) {
    Step("open a document of two sections", [&] {
        AnswerDialogs({AnswerFileDialog(
            WriteRtf("leave.rtf", "First section|more text\\sect Second section|the end"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    TSectionPanel* Panel = ShowSectionsTab();
    ASSERT_NE(Panel, nullptr);
    ASSERT_EQ(Panel->SectionsLst->Count(), 2);
    // The document has four paragraphs, 0 and 1 in the first section, 2 and 3 in the second. Going
    // to row 1 must therefore end at paragraph 2. The second case then selects row 0 and must end
    // at 0, so a caret that stayed where the first case left it would fail.
    const struct {
        bool Select;
        int Row;     // the section highlighted in the list
        int32_t Par; // its first paragraph
    } cases[] = {{false, 1, 2}, {true, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Select ? "select the section" : "go to the section");
        // The menu command switches header editing on and off, so each round relies on the one
        // before having left it. If it had not, this step would close the editing and the check
        // below would stop the test.
        Step("View > Header and Footer", [&] { Menu(cmHeaderFooter); });
        ASSERT_NE(Doc().EditedHeaderFooter, nullptr);
        Step("highlight the section in the list", [&] {
            const TRect R = Panel->SectionsLst->ItemRect(c.Row);
            Click(Panel->SectionsLst, R.Left + 10, (R.Top + R.Bottom) / 2);
        });
        Step(c.Select ? "select the section in the document window" : "go to the section", [&] {
            GetCommandManager().Execute(c.Select ? cmSelectHighlightedSection
                                                 : cmGoToHighlightedSection);
        });
        EXPECT_EQ(Doc().EditedHeaderFooter, nullptr) << "header and footer editing was left";
        EXPECT_EQ(Doc().Caret.Par, c.Par) << "the caret stands at the section's start";
        EXPECT_EQ(Doc().Caret.Char, 0);
        EXPECT_EQ(Doc().HasSelection(), c.Select);
        EXPECT_FALSE(Main().Idle().Requests.UIUpdatesLocked);
    }
}

// "Select section in the document window" selects the highlighted section and leaves the
// caret at its start, where the user reads on.
TEST_F(Sections, SelectingTheHighlightedSectionLeavesTheCaretAtItsStart) {
    Step("open a document of two sections", [&] {
        AnswerDialogs({AnswerFileDialog(
            WriteRtf("select.rtf", "First section|more text\\sect Second section|the end"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    TSectionPanel* Panel = ShowSectionsTab();
    ASSERT_NE(Panel, nullptr);
    ASSERT_EQ(Panel->SectionsLst->Count(), 2);
    Step("highlight Section 2 in the list", [&] {
        const TRect R = Panel->SectionsLst->ItemRect(1);
        Click(Panel->SectionsLst, R.Left + 10, (R.Top + R.Bottom) / 2);
    });
    Step("select the section in the document window",
         [&] { GetCommandManager().Execute(cmSelectHighlightedSection); });
    ASSERT_TRUE(Doc().HasSelection());
    // The span and the caret are checked apart because they may differ: the selection covers
    // paragraphs 2 to 3, the whole second section, while caret and anchor paragraph must both be
    // 2. The message on the caret check names the failing outcome.
    TDocRange Span;
    Doc().Selection->GetSpan(Span);
    EXPECT_EQ(Span.From.Par, 2);
    EXPECT_EQ(Span.From.Char, 0);
    EXPECT_EQ(Span.To.Par, 3);
    EXPECT_EQ(Doc().Caret.Par, 2) << "the caret is left at the section's end";
    EXPECT_EQ(Doc().Caret.Char, 0);
    EXPECT_EQ(Doc().SelAnchor.Par, 2);
}

// The caret goes to the selected section's start as a caret move over a selection: a word
// just typed there is no longer being typed, so it is checked and underlined when misspelt.
TEST_F(Sections, SelectingTheSectionWhereAWordWasJustTypedChecksTheWord) {
    // Declared first, so its destructor runs after those of the later locals and on every way out,
    // including an ASSERT that returns early.
    proofing_test::TSpellcheckPutBack PutBack;
    Step("open a document whose second section starts with an empty paragraph", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("typed.rtf", "First section\\sect |the end"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    ASSERT_EQ(Doc().SectionsByStart.size(), 2u);
    // The word list holds every word the document opens with, in lower case, so the word typed
    // later is the only one missing from it.
    proofing_test::UseSpellchecker(PathOf("home"), uint32_t(Doc().GetCurrentLanguage()),
                                   {"first", "section", "the", "end"}, "journey");
    TSectionPanel* Panel = ShowSectionsTab();
    ASSERT_NE(Panel, nullptr);
    ASSERT_EQ(Panel->SectionsLst->Count(), 2);
    Step("to the empty paragraph with Down and type a misspelling", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_DOWN);
        // No space or full stop follows, so the caret still stands at the word's end and the word
        // counts as being typed. The check on IsTrackedWordAt below confirms this; without it, the
        // later check that tracking ended could pass for nothing.
        Type("wrod");
    });
    TDocPos Typed;
    MakePos(1, 0, Typed);
    ASSERT_EQ(Doc().Caret.Par, 1);
    ASSERT_TRUE(IsTrackedWordAt(Doc(), Typed)) << "the word is being typed";
    Step("highlight Section 2 in the list", [&] {
        const TRect R = Panel->SectionsLst->ItemRect(1);
        Click(Panel->SectionsLst, R.Left + 10, (R.Top + R.Bottom) / 2);
    });
    Step("select the section in the document window",
         [&] { GetCommandManager().Execute(cmSelectHighlightedSection); });
    ASSERT_TRUE(Doc().HasSelection());
    EXPECT_FALSE(IsTrackedWordAt(Doc(), Typed)) << "the word is still taken as being typed";
    // Paragraph 1 is the empty one that received the word. Its mark must run from 0 to 4, the end
    // being exclusive, which covers the four letters typed.
    const std::vector<TSpellMark>& Marks = Doc().Par(1).SpellMarks();
    EXPECT_TRUE(std::any_of(Marks.begin(), Marks.end(), [](const TSpellMark& M) {
        return M.From == 0 && M.To == 4 && M.Color == SpellMarkMisspelt;
    })) << "the misspelling typed is not underlined";
}

// The only page is page 1, an odd one, so the even header exists in the document but no page shows
// it. Asking to view it brings a question and then a preview, and must neither start header
// editing nor change the text.
TEST_F(Sections, UnseenHeaderPreviewedInItsOwnWindow) {
    Step("open a one-page document with even and odd headers", [&] {
        // In RTF, \facingp turns on different left and right pages; \headerl is the header of
        // left, even pages and \headerr that of right, odd ones.
        AnswerDialogs({AnswerFileDialog(
            WriteRtf("evenodd.rtf", "\\facingp\\sectd{\\headerl Even head\\par}{\\headerr Odd "
                                    "head\\par}\\pard One page"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    Doc().UpdateSectionBounds();
    ASSERT_NE(Section(0).HeaderFooterAreas[0], nullptr);
    const std::string Body = Text(Doc());
    TSectionPanel* Panel = ShowSectionsTab();
    ASSERT_NE(Panel, nullptr);
    bool Previewed = false;
    Step("View / Edit the Even Page header: preview it, then Escape", [&] {
        // The two handlers are used in order: the first answers the question with Yes, the second
        // gets the preview. The picture is noted before Escape closes the form, and Previewed
        // stays false if the preview never shows.
        AnswerDialogs({AnswerMessage('Y'), [&](platform::TComponent* D) {
                           auto& P = As<TDocPreviewForm>(D);
                           Previewed = P.HasPicture();
                           KeyTo(&P, platform::VK_NEXT);
                           KeyTo(&P, platform::VK_ESCAPE);
                       }});
        // Each area takes four link ids, one block after another. Area 0 is the even page header
        // and matches HeaderFooterAreas[0]; the journey above uses 4 * 1 for area 1, the odd one.
        ClickLink(*Panel, slHeaderFooterFirst + 4 * 0 + shViewEdit);
    });
    EXPECT_TRUE(Previewed);
    EXPECT_EQ(Doc().EditedHeaderFooter, nullptr);
    EXPECT_EQ(Text(Doc()), Body) << "nothing changed";
    Step("hide the board from the View menu", [&] { Menu(cmControlBoard); });
}

// Header and footer editing from Draft view switches the window to Print Layout the way the
// view command does: the vertical ruler comes back and new documents open in that view too.
TEST_F(Sections, HeaderAndFooterFromDraftViewSwitchesToPrintLayout) {
    Step("open a document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("draft.rtf", "Body text"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    Step("Draft view from the View menu", [&] { Menu(cmDraftView); });
    // Both the window and the option for new documents must be in Draft first, or the Print Layout
    // checks further down would prove no switch.
    ASSERT_EQ(Doc().ViewMode, vmDraft);
    ASSERT_EQ(Options.NewDoc.ViewMode, vmDraft);
    // The ruler may not have been created yet, so the pointer is tested first; a missing ruler and
    // a hidden one both count as not shown.
    const bool RulerShown = Form().VerRuler && Form().VerRuler->Visible();
    EXPECT_FALSE(RulerShown) << "no vertical ruler in Draft view";
    Step("View > Header and Footer", [&] { Menu(cmHeaderFooter); });
    EXPECT_NE(Doc().EditedHeaderFooter, nullptr);
    EXPECT_EQ(Doc().ViewMode, vmPrintLayout);
    EXPECT_EQ(Options.NewDoc.ViewMode, vmPrintLayout) << "the view new documents open in";
    // The ruler is expected back only when the user's option asks for it; with the option off,
    // just the two view modes are checked.
    if (Options.View.Flags.VerRuler) {
        ASSERT_NE(Form().VerRuler, nullptr);
        EXPECT_TRUE(Form().VerRuler->Visible()) << "the vertical ruler of Print Layout";
    }
    Step("back to the body with View > Header and Footer", [&] { Menu(cmHeaderFooter); });
    EXPECT_EQ(Doc().EditedHeaderFooter, nullptr);
}

// Reaches the same format dialog in two ways, from its own menu command and from a button inside
// Insert Page Numbers. The first change is undone to 0, so the 2 found at the end can only come
// from the second.
TEST_F(Sections, PageNumbersFormatButtonAndTheNumberingCommand) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Numbered pages"); });
    Step("Page Numbering Format from the Insert menu: lower Roman", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& P = As<TPgnFmtForm>(D);
            EXPECT_TRUE(P.ContRadBtn->Checked());
            P.NumFmtCmbBx->SetItemIndex(3);
            Ok(D);
        }});
        Menu(cmPageNumberingFormat);
    });
    EXPECT_EQ(Doc().Sections.front()->PageNumberFormat & 0xFF, 3);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Doc().Sections.front()->PageNumberFormat & 0xFF, 0);

    Step("Insert Page Numbers: Format..., then Close", [&] {
        // The handlers nest: clicking Format opens the second dialog while this handler is still
        // running, and the next handler in the queue answers it. Control then returns here to
        // close the outer dialog, whose Cancel button must read "Close" by then.
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto& N = As<TPageNumForm>(D);
                           ClickOn(N.FormatBtn);
                           TDlgButton* Cancel = N.DlgButtons()->ButtonsByKind(dbkCancel);
                           EXPECT_EQ(Cancel->Caption(), "Close");
                           ClickOn(Cancel);
                       },
                       [&](platform::TComponent* D) {
                           auto& P = As<TPgnFmtForm>(D);
                           P.NumFmtCmbBx->SetItemIndex(2);
                           Ok(D);
                       }});
        Menu(cmInsertPageNumbers);
    });
    EXPECT_EQ(Doc().Sections.front()->PageNumberFormat & 0xFF, 2) << "kept after Close";
    // Closing the outer dialog keeps the format but inserts nothing, so the text is still just the
    // typed line.
    EXPECT_EQ(Text(Doc()), "Numbered pages");
}

} // namespace
} // namespace mv::journey
