// Header/footer editing and Insert Page Numbers on a document laid out and paginated by the
// real layout: entering and leaving the mode, the areas it creates, the page-number layouts,
// the warning that blocks them and one undo for the whole command.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "document/Fields.h"
#include "document/HeaderFooterCommands.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Sections.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// The shell's side: the header/footer commands run the document's own routines, the page
// numbers dialog answers with the test's settings.
class THfShell : public TMainWindowRefresh, public TCommandSink, public TUserPrompts {
public:
    // Not owned. The fixture sets it once its document exists, and it must be set before a command
    // arrives.
    TDoc* Doc = nullptr;
    bool DialogOk = true;
    TPageNumOptions Answer;
    std::vector<int32_t> Commands;
    int ToolbarMarks = 0;

    void ExecuteCommand(int32_t Command) override {
        Commands.push_back(Command);
        if (Command == cmHeaderFooter) {
            Doc->ToggleHeaderFooter(nullptr, Doc->Caret.Page, nullptr);
        } else if (Command == cmSwitchBetweenHeaderAndFooter && Doc->EditedHeaderFooter) {
            // The areas are looked up for the page being edited, since pages of one section can
            // use different ones. If the header is being edited the footer comes next, and in any
            // other case the header.
            TField* Header = nullptr;
            TField* Footer = nullptr;
            const int32_t Page = Doc->EditedHeaderFooterPage;
            Pagination().GetPageAreas(*Doc, Page, Header, Footer);
            Doc->EditHeaderFooter(Doc->EditedHeaderFooter == Header ? Footer : Header, Page);
        }
    }
    bool ShowPageNumbersDialog(TPageNumOptions& Settings) override {
        // After a cancel the caller's settings stay as they were.
        if (DialogOk) Settings = Answer;
        return DialogOk;
    }
    void MarkHeaderFooterToolbar() override { ++ToolbarMarks; }
};

using TMessages = test::TMessageRecorder;

// Gives each test a recording document of 40 short paragraphs on small pages, already paginated,
// with the shell and the message box replaced by recorders. What it changes in global state is
// saved in members whose initialisers run before the constructor body.
class HeaderFooterTest : public test::LayoutFixture {
protected:
    THfShell Shell;
    TMessages Messages;
    TMsgDlgPresenter* OldPresenter = MsgDlgPresenter();
    // Filled only when no global style manager exists yet. The destructor uses this to decide
    // whether the global pointer is its own to clear.
    std::unique_ptr<TStyleManager> OwnStyles;
    // Insert Page Numbers stores the chosen settings in the global options, so they are put back
    // for later tests.
    TPageNumOptions OldPageNum = Options.PageNum;

    HeaderFooterTest() {
        test::SetDocumentShell(&Shell);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        if (!StyleManager) {
            OwnStyles = std::make_unique<TStyleManager>();
            StyleManager = OwnStyles.get();
        }
        // A document that records its operations.
        Doc = std::make_unique<TDoc>(false);
        Shell.Doc = Doc.get();
        // The style list is emptied so that "Normal" gets index 0, the index that the paragraphs
        // below are given.
        Doc->Styles->Styles.clear();
        auto Normal = std::make_unique<TStyle>(Doc->Styles.get());
        Normal->Name = Normal->DisplayName = "Normal";
        Normal->BuiltInId = 0;
        ResetCharFormat(Normal->CharFormat);
        ResetParFormat(Normal->ParFormat);
        Doc->Styles->Add(std::move(Normal));
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        for (int i = 0; i < 40; ++i) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            P->ParFormat.Style = 0;
            AddPlain(*P, "line" + std::to_string(i));
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts[stBody] = 40;
        Doc->ReindexParagraphs(0);
        TPageSetup& PS = Doc->Sections[0]->PageSetup;
        PS.PageWidth = 1440 * 4;
        PS.PageHeight = 1440 * 3;
        // Half-inch margins on a page of 4 by 3 inches leave 3 by 2 inches for text, and TextWidth
        // below is set to agree: 5760 - 2 * 720 = 4320 = 1440 * 3. Forty lines therefore need
        // several pages.
        PS.LeftMargin = PS.RightMargin = PS.TopMargin = PS.BottomMargin = 720;
        PS.HeaderDistance = PS.FooterDistance = 360;
        PS.TextWidth = 1440 * 3;
        // The bounds were worked out for the earlier paragraphs, so they are marked stale before
        // the update. The pixel sizes must follow the new page setup before anything is paginated.
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdateSectionBounds();
        DocLayout(*Doc).UpdatePixelMetrics();
        DocLayout(*Doc).ResetPages();
        DocLayout(*Doc).PaginateAll();
    }
    ~HeaderFooterTest() override {
        // The document goes first, while the style manager and the presenter it was made with are
        // still in place.
        Doc.reset();
        if (OwnStyles) StyleManager = nullptr;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        Options.PageNum = OldPageNum;
    }

    TSection& First() { return *Doc->Sections[0]; }
    int32_t Pages() { return DocLayout(*Doc).PageCount(); }
    void CaretAt(int32_t Par) { Doc->SetCaretAt(Par, 0, 0, 4); }
    // The PAGE fields of an area, and its first paragraph's alignment.
    int32_t PageFields(TField* Area) {
        int32_t First, Last, n = 0;
        if (!Doc->FindFieldParSpan(Area, First, Last)) return -1;
        // The ranges compared below must be current, as earlier edits may have moved the fields.
        Doc->UpdateFieldPositions();
        for (const auto& F : Doc->Fields)
            if (F->Kind == fkField && F->FieldType == ftPage && F->Range.From.Par >= First &&
                F->Range.To.Par <= Last)
                ++n;
        return n;
    }
    int32_t AlignmentOf(TField* Area) {
        int32_t First, Last;
        if (!Doc->FindFieldParSpan(Area, First, Last)) return -1;
        return Doc->Par(First).ParFormat.Alignment;
    }
    // The state one undo must give back: text, formats, the six areas and the page setup.
    std::string State() {
        // Areas count only as present or missing, not by address. With no areas and both settings
        // off, the text added to the snapshot is "------00".
        std::string S = test::ParagraphSnapshot(*Doc);
        for (TField* A : First().HeaderFooterAreas)
            S += A ? "A" : "-";
        const TPageSetup& P = First().PageSetup;
        S += std::to_string(P.DifferentOddEven) + std::to_string(P.DifferentFirstPage);
        return S;
    }
};

TEST_F(HeaderFooterTest, EnteringCreatesTheAreasAndLeavingPutsTheCaretBack) {
    CaretAt(5);
    const std::string Before = State();
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    // Six empty areas in "Header" and "Footer", one operation.
    for (TField* A : First().HeaderFooterAreas)
        ASSERT_NE(A, nullptr);
    // One empty paragraph for each area.
    EXPECT_EQ(Doc->StoryCounts[stHeadersFooters], 6);
    ASSERT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->UndoList[0]->Kind, HeaderFooterAreasKind);
    const int32_t HeaderStyle = Doc->Styles->IndexOfBuiltIn(bsHeader);
    const int32_t FooterStyle = Doc->Styles->IndexOfBuiltIn(bsFooter);
    ASSERT_NE(HeaderStyle, -1);
    ASSERT_NE(FooterStyle, -1);
    int32_t F, L;
    // Slots 0, 1 and 4 are the headers of even, odd and first pages, and 2, 3 and 5 the footers in
    // the same order. One header and one footer are enough to check the styles.
    ASSERT_TRUE(Doc->FindFieldParSpan(First().HeaderFooterAreas[1], F, L));
    EXPECT_EQ(Doc->Par(F).ParFormat.Style, HeaderStyle);
    ASSERT_TRUE(Doc->FindFieldParSpan(First().HeaderFooterAreas[5], F, L));
    EXPECT_EQ(Doc->Par(F).ParFormat.Style, FooterStyle);
    // The caret page's header is edited, the caret in it.
    EXPECT_EQ(Doc->EditedHeaderFooter, First().HeaderFooterAreas[1]);
    EXPECT_EQ(Doc->StoryOfPar(Doc->Caret.Par), stHeadersFooters);
    EXPECT_GT(Shell.ToolbarMarks, 0);

    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    EXPECT_EQ(Doc->EditedHeaderFooter, nullptr);
    // Without a return position, leaving goes back to the paragraph where the caret stood on
    // entering.
    EXPECT_EQ(Doc->Caret.Par, 5);
    EXPECT_EQ(Doc->Caret.Char, 0);

    // With all six areas there, entering records nothing; a return position wins on leaving.
    Doc->ToggleHeaderFooter(First().HeaderFooterAreas[3], 2, nullptr);
    EXPECT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->EditedHeaderFooter, First().HeaderFooterAreas[3]);
    EXPECT_EQ(Doc->EditedHeaderFooterPage, 2);
    TDocPos Return;
    MakePos(7, 2, Return);
    Doc->ToggleHeaderFooter(nullptr, 0, &Return);
    EXPECT_EQ(Doc->Caret.Par, 7);
    EXPECT_EQ(Doc->Caret.Char, 2);

    // The only entry is the one that created the areas. Entering, leaving and moving the caret
    // added none, so a single undo must reach the first state.
    Doc->Undo();
    EXPECT_EQ(State(), Before);
}

// Entering from Draft view switches to Print Layout as the view command does: new documents
// open in that view too.
TEST_F(HeaderFooterTest, EnteringFromDraftViewSwitchesToPrintLayout) {
    // The fixture does not save this option, so the test restores it itself.
    const int32_t OldDefault = Options.NewDoc.ViewMode;
    Doc->ViewMode = vmDraft;
    Options.NewDoc.ViewMode = vmDraft;
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    EXPECT_EQ(Doc->ViewMode, vmPrintLayout);
    EXPECT_EQ(Options.NewDoc.ViewMode, vmPrintLayout);
    EXPECT_NE(Doc->EditedHeaderFooter, nullptr);
    DocLayout(*Doc).PaginateAll();
    EXPECT_GT(Pages(), 1) << "laid out as pages";
    Options.NewDoc.ViewMode = OldDefault;
}

TEST_F(HeaderFooterTest, TheModeEndsSilentlyWhenItsPageGoes) {
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    // The new areas can change how the body falls on pages, so the page count is taken only after
    // another pagination.
    DocLayout(*Doc).PaginateAll();
    ASSERT_GE(Pages(), 4);
    Doc->EditHeaderFooter(First().HeaderFooterAreas[1], 3);
    ASSERT_EQ(Doc->EditedHeaderFooterPage, 3);
    Doc->RefreshEditedHeaderFooter();
    EXPECT_EQ(Doc->EditedHeaderFooter, First().HeaderFooterAreas[1]);
    // The body shrinks to one page.
    TDocPos From, To;
    // The range ends in front of paragraph 39, so only "line0" and "line39" are left of the body.
    MakePos(1, 0, From);
    MakePos(39, 0, To);
    Doc->PerformOperation(opDeleteText, TOpArgs{std::monostate{}, From, To, uint16_t(0)});
    // The refresh looks at the pages that exist, so they have to be rebuilt before it can notice
    // that page index 3 is gone.
    DocLayout(*Doc).PaginateAll();
    ASSERT_LT(Pages(), 4);
    Messages.Texts.clear();
    Doc->RefreshEditedHeaderFooter();
    EXPECT_EQ(Doc->EditedHeaderFooter, nullptr);
    EXPECT_TRUE(Messages.Texts.empty());
}

TEST_F(HeaderFooterTest, PageNumbersInsideAndOutsideAndOneUndoForAll) {
    struct TCase {
        // Pos is 0 for top and 1 for bottom. Align 0 to 2 is left, centre and right, 3 is inside
        // and 4 outside. Inside means left on odd pages and right on even ones, hence the expected
        // alignments 0 and 2, and outside is the reverse.
        int32_t Pos, Align;
        bool FirstPage;
        int OddSlot, EvenSlot, FirstSlot;
        int32_t OddAlign, EvenAlign;
    };
    const TCase Cases[] = {
        {1, 3, true, 3, 2, 5, 0, 2},  // bottom, inside
        {1, 4, true, 3, 2, 5, 2, 0},  // bottom, outside
        {0, 3, false, 1, 0, 4, 0, 2}, // top, inside, none on the first page
        {1, 1, true, 3, 2, 5, 1, 1},  // bottom, centred, on the first page too
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Pos) + " " + std::to_string(C.Align));
        CaretAt(3);
        const std::string Before = State();
        // UndoIndex is the index of the last entry in effect, so adding one gives their count.
        const int32_t Entries = Doc->UndoIndex + 1;
        Shell.Answer = {C.Pos, C.Align, C.FirstPage};
        Doc->InsertPageNumbers();
        ASSERT_GT(Doc->UndoIndex + 1, Entries);
        EXPECT_EQ(Doc->LastOperation()->Kind, PageNumbersKind);
        EXPECT_EQ(Options.PageNum.PageNumAlign, C.Align);

        // A reference, so the checks after the command see the areas it has created.
        const auto& A = First().HeaderFooterAreas;
        EXPECT_EQ(PageFields(A[size_t(C.OddSlot)]), 1);
        // The even slot gets a number even for centred numbers, where odd and even pages do not
        // differ.
        EXPECT_EQ(PageFields(A[size_t(C.EvenSlot)]), 1);
        EXPECT_EQ(AlignmentOf(A[size_t(C.OddSlot)]), C.OddAlign);
        EXPECT_EQ(AlignmentOf(A[size_t(C.EvenSlot)]), C.EvenAlign);
        // The first-page area gets a number only for a plain alignment with the first page
        // included. The first case includes the first page but is aligned inside, so 0 is
        // expected, while the centred case expects 1.
        EXPECT_EQ(PageFields(A[size_t(C.FirstSlot)]), C.FirstPage && C.Align < 3 ? 1 : 0);
        EXPECT_EQ(First().PageSetup.DifferentOddEven, C.Align >= 3 ? 1 : 0);
        // The setting is the reverse of the choice: when the first page is to have a number, it
        // needs no area of its own.
        EXPECT_EQ(First().PageSetup.DifferentFirstPage, C.FirstPage ? 0 : 1);
        // The edited area is of the chosen position.
        ASSERT_NE(Doc->EditedHeaderFooter, nullptr);
        // The slot is found by address: 2, 3 and 5 are the footers, so one of them must be edited
        // exactly when the position is the bottom.
        int Slot = -1;
        for (int k = 0; k < 6; ++k)
            if (A[size_t(k)] == Doc->EditedHeaderFooter) Slot = k;
        EXPECT_EQ(Slot == 2 || Slot == 3 || Slot == 5, C.Pos == 1);

        // Numbers again over numbers: not blocked, still one field each.
        Doc->InsertPageNumbers();
        EXPECT_EQ(PageFields(A[size_t(C.OddSlot)]), 1);
        EXPECT_TRUE(Messages.Texts.empty());
        // Takes back the second insertion only. The toggle after it leaves the mode without
        // recording anything, so the next undo takes back the first insertion, together with the
        // areas and settings that came with it.
        Doc->Undo();

        Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
        Doc->Undo();
        EXPECT_EQ(State(), Before);
        EXPECT_EQ(Doc->UndoIndex + 1, Entries);
        Doc->ClearUndoHistory();
    }
}

// A later section with a footer of its own gets its number too (the first section's areas are
// not the only ones the numbers go into).
TEST_F(HeaderFooterTest, PageNumbersGoIntoEverySectionsOwnAreas) {
    CaretAt(20);
    // Typing these bytes at paragraph 20 splits the body into two sections, which the assertion on
    // the count confirms before the second one is used.
    TMemory Typed;
    const uint8_t Break[3] = {12, 0, 2};
    Typed.Append(Break, 3);
    ASSERT_TRUE(
        Doc->PerformOperation(opTypeFormattedText, TOpArgs{&Typed, uint16_t(0)}).Recorded());
    ASSERT_EQ(Doc->Sections.size(), 2u);
    TSection& Second = *Doc->Sections[1];
    // The second section gets only its odd footer, so slot 2 stays empty, as the next check makes
    // sure.
    ASSERT_NE(CreateSectionArea(*Doc, &Second, 3), nullptr);
    ASSERT_EQ(Second.HeaderFooterAreas[2], nullptr);
    DocLayout(*Doc).PaginateAll();
    // The command is run from the first section, so a number found in the second shows that it
    // went beyond the caret's section.
    CaretAt(3);

    Shell.Answer = {1, 1, true};
    Doc->InsertPageNumbers();
    EXPECT_TRUE(Messages.Texts.empty());
    EXPECT_EQ(PageFields(First().HeaderFooterAreas[3]), 1);
    EXPECT_EQ(PageFields(Second.HeaderFooterAreas[3]), 1);
    EXPECT_EQ(AlignmentOf(Second.HeaderFooterAreas[3]), 1);
    // Again, with another alignment: each keeps one number.
    Shell.Answer = {1, 2, true};
    Doc->InsertPageNumbers();
    EXPECT_EQ(PageFields(Second.HeaderFooterAreas[3]), 1);
    EXPECT_EQ(AlignmentOf(Second.HeaderFooterAreas[3]), 2);
}

TEST_F(HeaderFooterTest, AnAreasPageFieldsShowThePageBeingEdited) {
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    DocLayout(*Doc).PaginateAll();
    ASSERT_GE(Pages(), 3);
    TField* Footer = First().HeaderFooterAreas[3];
    Doc->EditHeaderFooter(Footer, 0);
    // The field goes in at the caret, which the call above has put into the footer.
    ASSERT_TRUE(
        Doc->PerformOperation(opInsertField, TOpArgs{uint8_t(ftPage), std::string()}).Recorded());
    int32_t F, L;
    ASSERT_TRUE(Doc->FindFieldParSpan(Footer, F, L));
    // Page indexes start at 0 and the numbers shown at 1, so index 0 shows "1" and index 2 shows
    // "3".
    ASSERT_EQ(test::PlainText(*Doc, F), "1");
    // Editing it on the third page computes its fields for that page, and so does a refresh.
    Doc->EditHeaderFooter(Footer, 2);
    ASSERT_EQ(Doc->EditedHeaderFooter, Footer);
    EXPECT_EQ(test::PlainText(*Doc, F), "3");
    Doc->RefreshEditedHeaderFooter();
    ASSERT_EQ(Doc->EditedHeaderFooter, Footer);
    EXPECT_EQ(test::PlainText(*Doc, F), "3");
    // A page before the first is the first.
    Doc->EditHeaderFooter(Footer, -1);
    EXPECT_EQ(Doc->EditedHeaderFooterPage, 0);
    EXPECT_EQ(test::PlainText(*Doc, F), "1");
}

TEST_F(HeaderFooterTest, TextInAFooterBlocksPageNumbers) {
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    Doc->EditHeaderFooter(First().HeaderFooterAreas[3], 0);
    TMemory Text;
    // Twelve is the length of the word without its closing zero.
    Text.Append("Confidential", 12);
    ASSERT_TRUE(Doc->PerformOperation(opTypeFormattedText,
                                      TOpArgs{static_cast<const TMemory*>(&Text), uint16_t(0)})
                    .Recorded());
    // Taken after the typing, so that the comparison below shows that the blocked command changed
    // nothing.
    const std::string Before = State();
    const size_t Entries = Doc->UndoList.size();
    Shell.Answer = {1, 2, true};
    Doc->InsertPageNumbers();
    ASSERT_EQ(Messages.Texts.size(), 1u);
    EXPECT_EQ(Messages.Texts[0], NonEmptyHeaderFooterWarning);
    // A blocked command must not leave even an empty undo entry.
    EXPECT_EQ(Doc->UndoList.size(), Entries);
    EXPECT_EQ(State(), Before);
    // Headers are another position: not blocked.
    Messages.Texts.clear();
    Shell.Answer = {0, 2, true};
    Doc->InsertPageNumbers();
    EXPECT_TRUE(Messages.Texts.empty());
    EXPECT_EQ(PageFields(First().HeaderFooterAreas[1]), 1);
    // Text in the first page's header blocks numbers at the top.
    Doc->EditHeaderFooter(First().HeaderFooterAreas[4], 0);
    ASSERT_TRUE(Doc->PerformOperation(opTypeFormattedText,
                                      TOpArgs{static_cast<const TMemory*>(&Text), uint16_t(0)})
                    .Recorded());
    // The answer is still for the top. The number already in slot 1 does not block, as a repeated
    // insertion may replace it, so the one warning comes from the text in slot 4.
    Doc->InsertPageNumbers();
    ASSERT_EQ(Messages.Texts.size(), 1u);
    EXPECT_EQ(Messages.Texts[0], NonEmptyHeaderFooterWarning);
    // A cancelled dialog does nothing.
    const size_t Now = Doc->UndoList.size();
    // The count is taken before the cancel, because the shell then returns without touching the
    // settings and no entry may follow.
    Shell.DialogOk = false;
    Doc->InsertPageNumbers();
    EXPECT_EQ(Doc->UndoList.size(), Now);
}

TEST_F(HeaderFooterTest, PageNumberingOfTheSectionUpdatesItsPageFieldsInOneUndo) {
    CaretAt(0);
    ASSERT_TRUE(
        Doc->PerformOperation(opInsertField, TOpArgs{uint8_t(ftPage), std::string()}).Recorded());
    // The field stands in front of the paragraph's own text, so "line0" now reads "1line0" and its
    // first five characters are compared.
    ASSERT_EQ(test::PlainText(*Doc, 0).substr(0, 5), "1line");
    const std::string Before = State();
    const int32_t Entries = Doc->UndoIndex + 1;

    // The caret is away from the field, so the change of "1" to "5" shows that the whole section's
    // fields are updated and not just the caret's paragraph.
    CaretAt(2);
    TPageNumberSettings Settings;
    Settings.Format = 0;
    Settings.Start = 5;
    ASSERT_TRUE(Doc->PerformOperation(opPageNumbers, TOpArgs{std::any(Settings)}).Recorded());
    EXPECT_EQ(First().PageNumberStart, 5);
    EXPECT_EQ(test::PlainText(*Doc, 0).substr(0, 5), "5line");
    EXPECT_EQ(Doc->LastOperation()->Kind, PageNumbersKind);

    Doc->Undo();
    EXPECT_EQ(Doc->UndoIndex + 1, Entries);
    // The start is -1 while the section has no start number of its own, and the undo has to bring
    // back that value as well as the field's text.
    EXPECT_EQ(First().PageNumberStart, -1);
    EXPECT_EQ(State(), Before);
}

} // namespace
} // namespace mv
