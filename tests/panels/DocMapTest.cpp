// The document map and its heading commands: the heading tree built from a real document,
// kept across edits, the current heading, and the commands as one undoable change each; the
// control board as a user meets it (show it, click a heading, promote it, Undo).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocMapItems.h"
#include "panels/DocMapView.h"
#include "panels/PanelCommands.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace doc_map_test {

// One object fills both interface roles that the shell environment expects from a main window,
// adding no behaviour of its own.
struct TMain : TInterfaceRefresh, TWindowModes {};

// Stands in for the shell when the command manager asks for the active document. Active is null
// until Open sets it, so commands run after Open.
struct THost : TCommandHost {
    TDoc* Active = nullptr;
    TDoc* ActiveDoc() override { return Active; }
};

// Each test opens a small generated document, marks headings in its map items and then runs panel
// commands or map functions on them. The command manager and Options are global, while the host
// and window records belong to the fixture, so SetUp and TearDown connect and disconnect them
// around each test.
class DocMapTest : public ::testing::Test {
protected:
    // Declared before Env because members are constructed in declaration order and Env takes a
    // reference to it.
    TMain Main;
    test::TShellTestEnv Env{Main};
    THost Host;
    TPanelCommandWindows Windows;
    // The document of the latest Open. Env hands it out by reference and the fixture does not
    // delete it.
    TDoc* Doc = nullptr;

    void SetUp() override {
        TCommandManager& M = GetCommandManager();
        M.SetHost(&Host);
        RegisterCommandHandlers(M);
        M.SetCommandWindows(&Windows);
        // Levels are zero-based here, so 8 shows all nine heading levels. Setting it for each test
        // also undoes a lower limit left in the global Options by an earlier one.
        Options.View.DocMap_Lvls = 8;
    }
    // The manager outlives the fixture, so its pointers to Windows and Host are cleared before
    // those members are destroyed.
    void TearDown() override {
        GetCommandManager().SetCommandWindows(nullptr);
        GetCommandManager().SetHost(nullptr);
    }

    // A document of paragraphs "Para 0" .. with the outline levels given (9 body text).
    void Open(const std::vector<int32_t>& Levels) {
        Doc = &Env.OpenGenerated(int(Levels.size()), "Para");
        Host.Active = Doc;
        {
            // The inner block closes this scope before the undo history is cleared below, so the
            // setup edits are finished by then.
            TOperationScope Unrecorded(*Doc, nullptr);
            for (size_t p = 0; p < Levels.size(); ++p)
                if (Levels[p] != 9) Doc->SetOutlineLevel(int32_t(p), int32_t(p), Levels[p]);
        }
        // Tests start from an empty history, so that counts of undo entries and Undo itself
        // concern the tested change and not the setup.
        Doc->ClearUndoHistory();
    }
    // StoryLastPar gives the index of the last paragraph, not a count, hence the + 1. Body text
    // shows as 9 in the result.
    std::vector<int32_t> LevelsOfPars() {
        std::vector<int32_t> L;
        for (int32_t p = 0; p < Doc->StoryLastPar(0) + 1; ++p)
            L.push_back(Doc->Par(p).ParFormat.OutlineLevel);
        return L;
    }
    // Rebuilds before handing out the list, so it matches the document after an edit. Marks on
    // unchanged headings survive the rebuild, which lets helpers call this repeatedly while
    // setting marks. Fetch the reference again after an edit instead of keeping an old one.
    TDocMapItems& Items() {
        RebuildDocMapItems(*Doc);
        return *DocPanels(*Doc).MapItems;
    }
    // The texts of the map's rows ("Para 2" ...).
    std::vector<std::string> RowTexts(int32_t Levels) {
        std::vector<std::string> T;
        // The rows are indexes into Items, not paragraph numbers: with levels 0, 9, 1 the second
        // row is item 1, which is paragraph 2.
        for (int32_t i : DocMapRows(Items(), Levels))
            T.push_back(platform::WideToUtf8(Items().Items[size_t(i)].Text));
        return T;
    }
    std::string ParText(int32_t p) {
        WideString W;
        Doc->GetParagraphDisplayText(p, W);
        return platform::WideToUtf8(W);
    }
    // The body's paragraph texts, "|" after each.
    std::string Texts() {
        // The bar after each text keeps an empty paragraph visible: "a", "" and "b" give "a||b|",
        // so a lost or added empty paragraph changes the string.
        std::string S;
        for (int32_t p = 0; p <= Doc->StoryLastPar(0); ++p)
            S += ParText(p) + "|";
        return S;
    }
    // Takes item indexes, not paragraph numbers. Old marks are cleared first, so an empty list
    // leaves nothing selected.
    void Select(std::initializer_list<int32_t> Indexes) {
        ClearDocMapMarks(Items());
        for (int32_t i : Indexes)
            Items().Items[size_t(i)].Selected = true;
    }
    // Replaces only positions 0 to 4, the word "Para", so the number at the end stays: "Edit" on
    // paragraph 0 gives "Edit 0". An empty Text deletes the word. The edit goes through the
    // document, so Undo can take it back.
    void ReplaceText(int32_t Par, const std::string& Text) {
        TMemory M;
        M.SetData(Text.data(), int32_t(Text.size()));
        TDocPos From, To;
        MakePos(Par, 0, From);
        MakePos(Par, 4, To);
        Doc->ReplaceRangeText(From, To, M, 0);
    }
};

// The six headings become items 0 to 5 for paragraphs 0, 2, 3, 5, 6 and 7. A row shows when its
// level is within the limit and no heading above it in its branch is folded.
TEST_F(DocMapTest, RowsFollowLevelsShownAndCollapsedBranches) {
    //       p: 0  1  2  3  4  5  6  7
    Open({0, 9, 1, 2, 9, 2, 1, 0});
    struct TCase {
        const char* Name;
        // The deepest level shown, counted from zero: 1 keeps levels 0 and 1 and hides paragraphs
        // 3 and 5, which are at level 2.
        int32_t Levels;
        int32_t Collapse; // item folded, -1 none
        std::vector<std::string> Rows;
    };
    const TCase Cases[] = {
        {"all levels", 8, -1, {"Para 0", "Para 2", "Para 3", "Para 5", "Para 6", "Para 7"}},
        {"levels 1 and 2", 1, -1, {"Para 0", "Para 2", "Para 6", "Para 7"}},
        {"level 1 only", 0, -1, {"Para 0", "Para 7"}},
        {"first heading folded", 8, 0, {"Para 0", "Para 7"}},
        {"a level-2 branch folded", 8, 1, {"Para 0", "Para 2", "Para 6", "Para 7"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Folds live in the document's items and survive from one case to the next, so each case
        // starts with them cleared.
        for (TDocMapItem& I : Items().Items)
            I.Collapsed = false;
        if (C.Collapse >= 0) Items().Items[size_t(C.Collapse)].Collapsed = true;
        EXPECT_EQ(RowTexts(C.Levels), C.Rows);
    }
    for (TDocMapItem& I : Items().Items)
        I.Collapsed = false;
    // A level-2 heading whose children are all level 3 has no box while level 3 is hidden.
    EXPECT_TRUE(HasExpandBox(Items(), 1, 8));
    // Item 1 has sub-headings only at level 2, which a limit of 1 hides, so there is nothing to
    // expand. Item 0 keeps its box at the same limit, because its level 1 children still show.
    EXPECT_FALSE(HasExpandBox(Items(), 1, 1));
    EXPECT_TRUE(HasExpandBox(Items(), 0, 1));
    EXPECT_FALSE(HasExpandBox(Items(), 5, 8)); // the last heading
}

TEST_F(DocMapTest, HeadingTextsAreCutTrimmedAndNeverEmpty) {
    Open({0, 1, 9});
    ReplaceText(0, std::string(200, 'x'));
    ReplaceText(1, "");
    Doc->Par(1).ParFormat.OutlineLevel = 1;
    TDocMapItems& I = Items();
    // Stops the test here if the count is wrong, since the checks below index both items.
    ASSERT_EQ(I.Count(), 2);
    // The 200 letters put in above are cut to 128.
    EXPECT_EQ(I.Items[0].Text.size(), 128u);
    // Deleting "Para" may leave some text in the paragraph, so the expected value is worked out
    // from what is there: the placeholder for an empty text, otherwise the text itself.
    EXPECT_EQ(platform::WideToUtf8(I.Items[1].Text),
              ParText(1).empty() ? "_textless heading_" : ParText(1));
    // Nothing shown: the outline text of an empty map.
    Open({9, 9});
    // With only body text the list has no items, and the outline text is a message instead of an
    // empty string.
    EXPECT_TRUE(Items().Items.empty());
    EXPECT_EQ(platform::WideToUtf8(DocMapOutlineText(Items(), 8)), "<No heading in document>");
}

// Items 0 to 3 stand for paragraphs 0, 1, 3 and 4. The return value of a rebuild tells whether the
// list changed, and a fold or selection mark is carried over only where the heading itself stayed
// the same.
TEST_F(DocMapTest, RebuildComparesAndCarriesMarksOfUnchangedHeadings) {
    Open({0, 1, 9, 0, 1});
    TDocMapItems* First = &Items();
    EXPECT_FALSE(RebuildDocMapItems(*Doc)) << "nothing changed";
    // An unchanged document keeps the same list object, so a view holding it need not reload.
    EXPECT_EQ(&Items(), First);
    First->Items[0].Collapsed = true;
    First->Items[2].Selected = true;
    First->TopRow = 1;

    // Paragraph 3 is item 2, the selected one. Its mark must go, while the fold of item 0 and the
    // top row stay.
    ReplaceText(3, "Moved"); // another heading's text
    ASSERT_TRUE(RebuildDocMapItems(*Doc));
    TDocMapItems& After = *DocPanels(*Doc).MapItems;
    EXPECT_TRUE(After.Items[0].Collapsed);
    EXPECT_FALSE(After.Items[2].Selected) << "its text changed";
    EXPECT_EQ(After.TopRow, 1);

    ReplaceText(0, "Edit"); // the collapsed heading's own text
    ASSERT_TRUE(RebuildDocMapItems(*Doc));
    EXPECT_FALSE(Items().Items[0].Collapsed);

    // Body text edits leave the list as it was.
    ReplaceText(2, "Body");
    // Paragraph 2 is body text and has no item, so the rebuild finds nothing different.
    EXPECT_FALSE(RebuildDocMapItems(*Doc));
}

// Items 0, 1 and 2 are paragraphs 1, 3 and 4. A paragraph belongs to the nearest shown heading at
// or before it, and one ahead of the first heading gets item 0.
TEST_F(DocMapTest, HeadingAtAParagraphAndTheCurrentHeading) {
    //       p: 0  1  2  3  4  5
    Open({9, 0, 9, 1, 2, 9});
    TDocMapItems& I = Items();
    struct TCase {
        int32_t Par, Levels, Want;
    };
    // Paragraph 5 shows the effect of the limit: with 8 it belongs to item 2, with 1 that level 2
    // heading is hidden and item 1 takes over, and with 0 it falls back to item 0.
    for (const TCase& C : std::vector<TCase>{
             {0, 8, 0}, {1, 8, 0}, {2, 8, 0}, {3, 8, 1}, {5, 8, 2}, {5, 1, 1}, {5, 0, 0}}) {
        // Packs both inputs into one number for the failure message: paragraph 5 at limit 1 prints
        // 51.
        SCOPED_TRACE(C.Par * 10 + C.Levels);
        EXPECT_EQ(IndexOfHeadingFor(I, C.Par, C.Levels), C.Want);
    }
    // A caret under a folded heading makes its outermost folded ancestor current.
    I.Items[0].Collapsed = true;
    I.Items[1].Collapsed = true;
    EXPECT_EQ(SetCurrentHeading(I, 2, true), 0);
    EXPECT_TRUE(I.Items[0].Selected);
    I.Items[0].Collapsed = I.Items[1].Collapsed = false;
    // With the folds gone the same request reaches item 2 itself, and the single mark moves there
    // from item 0.
    EXPECT_EQ(SetCurrentHeading(I, 2, true), 2);
    EXPECT_EQ(CountSelected(I), 1);
    EXPECT_TRUE(I.Items[2].Selected) << "the single mark follows the caret";
}

// Items 0, 1 and 2 have levels 0, 1 and 2. With the deepest level set to 2, item 0 cannot be
// promoted and item 2 cannot be demoted.
TEST_F(DocMapTest, PromoteAndDemoteLimitsAndOneUndoableChange) {
    //       p: 0  1  2  3
    Open({0, 9, 1, 2});
    TCommandManager& M = GetCommandManager();
    Options.View.DocMap_Lvls = 2;
    struct TCase {
        std::vector<int32_t> Selected;
        bool Promote, Demote;
    };
    // One heading at the top level blocks promotion for the whole selection: items 0 and 1
    // together can only be demoted, although item 1 alone could go up.
    for (const TCase& C : std::vector<TCase>{
             {{0}, false, true}, {{1}, true, true}, {{2}, true, false}, {{0, 1}, false, true}}) {
        SCOPED_TRACE(C.Selected.size() * 10 + C.Selected[0]);
        ClearDocMapMarks(Items());
        for (int32_t i : C.Selected)
            Items().Items[size_t(i)].Selected = true;
        EXPECT_EQ(M.IsCommandEnabled(cmDocMapPromoteHeadings), C.Promote);
        EXPECT_EQ(M.IsCommandEnabled(cmDocMapDemoteHeadings), C.Demote);
    }
    Select({1, 2});
    const std::vector<int32_t> Before = LevelsOfPars();
    // Taken before the command, so the check below proves that promoting two paragraphs adds one
    // undo entry, not two.
    const size_t Undo = Doc->UndoList.size();
    EXPECT_TRUE(M.Execute(cmDocMapPromoteHeadings));
    EXPECT_EQ(LevelsOfPars(), (std::vector<int32_t>{0, 9, 0, 1}));
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    EXPECT_EQ(LevelsOfPars(), Before);

    Select({2});
    // Turns paragraph 3 into body text, which is level 9, and leaves the unselected headings
    // alone.
    EXPECT_TRUE(M.Execute(cmDocMapHeadingsToBody));
    EXPECT_EQ(LevelsOfPars(), (std::vector<int32_t>{0, 9, 1, 9}));
    Doc->Undo();
    EXPECT_EQ(LevelsOfPars(), Before);
}

TEST_F(DocMapTest, ExpandCollapseSelectAndOutlineText) {
    Open({0, 1, 9, 1, 0});
    TCommandManager& M = GetCommandManager();
    Items();
    EXPECT_TRUE(M.Execute(cmDocMapCollapseAll));
    EXPECT_EQ(DocMapRows(Items(), 8).size(), 2u);
    // Folded sub-headings are left out of the outline text. Lines are separated by CR LF with none
    // at the end, and each level adds one tab in front.
    EXPECT_EQ(platform::WideToUtf8(DocMapOutlineText(Items(), 8)), "Para 0\r\nPara 4");
    EXPECT_TRUE(M.Execute(cmDocMapExpandAll));
    EXPECT_EQ(platform::WideToUtf8(DocMapOutlineText(Items(), 8)),
              "Para 0\r\n\tPara 1\r\n\tPara 3\r\nPara 4");

    // A folded selected heading takes its hidden sub-headings along.
    Items().Items[0].Collapsed = true;
    Select({0});
    // The branch ends at the next heading of the same or a higher rank, so item 3, also at level
    // 0, is not taken.
    EXPECT_EQ(SelectedHeadings(Items()), (std::vector<int32_t>{0, 1, 2}));
    Items().Items[0].Collapsed = false;
    Select({1});
    EXPECT_TRUE(M.Execute(cmDocMapSelectHeadingsAndBody));
    const TDocRange* R = Doc->Selection->First();
    ASSERT_NE(R, nullptr);
    // The selection starts at the heading and stops before paragraph 3, the next heading of the
    // same level.
    EXPECT_EQ(R->From.Par, 1);
    EXPECT_EQ(R->To.Par, 2) << "the heading with its body paragraph";
}

// Item 1 is paragraph 2, with paragraph 3 as its body. The first command removes the heading
// alone, the second both paragraphs.
TEST_F(DocMapTest, DeletingHeadingsWithOrWithoutTheirBodyIsOneUndoableChange) {
    //       p: 0  1  2  3  4
    Open({0, 9, 1, 9, 0});
    TCommandManager& M = GetCommandManager();
    const std::string Before = Texts();
    struct TCase {
        int32_t Command;
        std::string After;
    };
    for (const TCase& C :
         std::vector<TCase>{{cmDocMapDeleteHeadings, "Para 0|Para 1|Para 3|Para 4|"},
                            {cmDocMapDeleteHeadingsAndBody, "Para 0|Para 1|Para 4|"}}) {
        SCOPED_TRACE(C.Command);
        // The heading is marked again for each case, because the case before deleted it and Undo
        // brought it back.
        Select({1});
        EXPECT_TRUE(M.Execute(C.Command));
        EXPECT_EQ(Texts(), C.After);
        ASSERT_TRUE(Doc->CanUndo());
        Doc->Undo(); // one step takes it all back
        EXPECT_EQ(Texts(), Before);
    }
}

TEST_F(DocMapTest, MovingHeadingBlocksKeepsTheirOrderAsOneChange) {
    //       p: 0  1  2  3  4  5
    Open({0, 9, 0, 9, 0, 9});
    const std::string Before = Texts();
    // A and C (with their body) to the end: A's block, then C's.
    Select({0, 2});
    const std::vector<int32_t> Rows = DocMapRows(Items(), 8);
    // The target is a row to insert before, so the row count, 3 here, means after the last
    // heading. The two blocks, paragraphs 0-1 and 4-5, land behind 2-3 in their old order.
    ASSERT_TRUE(MoveHeadings(*Doc, Items(), Rows, int32_t(Rows.size()), 8));
    EXPECT_EQ(Texts(), "Para 2|Para 3|Para 0|Para 1|Para 4|Para 5|");
    Doc->Undo();
    EXPECT_EQ(Texts(), Before);
    // Onto its own row or the row after it: nothing recorded.
    const size_t Undo = Doc->UndoList.size();
    Select({1});
    // Item 1 stands on row 1. Inserting before row 1 or before row 2 leaves it where it is, so the
    // call returns false and must not add an empty undo entry.
    EXPECT_FALSE(MoveHeadings(*Doc, Items(), DocMapRows(Items(), 8), 1, 8));
    EXPECT_FALSE(MoveHeadings(*Doc, Items(), DocMapRows(Items(), 8), 2, 8));
    EXPECT_EQ(Doc->UndoList.size(), Undo);
    // Up before the first heading.
    Select({2});
    ASSERT_TRUE(MoveHeadings(*Doc, Items(), DocMapRows(Items(), 8), 0, 8));
    EXPECT_EQ(Texts(), "Para 4|Para 5|Para 0|Para 1|Para 2|Para 3|");
    EXPECT_EQ(Doc->Caret.Par, 0) << "the caret at the moved heading";
}

// Moving the last section's headings above the first leaves the paragraph that ends the first
// section last: an empty paragraph follows it, and Undo takes that away with the move.
TEST_F(DocMapTest, AMoveNeverLeavesASectionBreakLast) {
    // Two headings with one body paragraph each; the split puts each pair in a section of its own.
    Open({0, 9, 0, 9});
    {
        TOperationScope Unrecorded(*Doc, nullptr);
        TDocPos At;
        MakePos(2, 0, At);
        Doc->SplitSectionAt(At);
    }
    Doc->ClearUndoHistory();
    // Counted after the split, and the indexes below run from the end. The second section is the
    // last two paragraphs, so the first one ends at Pars - 3.
    const int32_t Pars = Doc->StoryLastPar(0) + 1;
    ASSERT_NE(Doc->Par(Pars - 3).GetBreakSection(), nullptr) << "the first section ends there";
    const std::string Before = Texts();
    Select({1});
    ASSERT_TRUE(MoveHeadings(*Doc, Items(), DocMapRows(Items(), 8), 0, 8));
    // The move itself keeps the count; the extra paragraph is the empty one added at the end.
    ASSERT_EQ(Doc->StoryLastPar(0) + 1, Pars + 1);
    // The paragraph that ends the first section is now next to last, and the added one after it
    // carries no section break.
    EXPECT_NE(Doc->Par(Pars - 1).GetBreakSection(), nullptr);
    EXPECT_EQ(Doc->Par(Pars).GetBreakSection(), nullptr);
    EXPECT_EQ(ParText(Pars), "");
    EXPECT_EQ(Doc->UndoList.size(), 1u) << "one change";
    Doc->Undo();
    EXPECT_EQ(Texts(), Before);
    EXPECT_EQ(Doc->StoryLastPar(0) + 1, Pars);
}

// Runs the whole board through real mouse events on a shown window. The steps build on each other:
// after an edit or Undo, Board.Update has to run before the map's rows and items are read again.
TEST_F(DocMapTest, BoardShowsTheMapClickGoesThereAndPromoteUndoes) {
    Open({0, 9, 1, 9, 1});
    // The board reads these options when it is updated, so they are set before the first Update.
    Options.View.ControlBoard = true;
    Options.View.ControlBoardTab = cbtHeadings;
    TControlBoardHost Board;
    platform::TForm* Window = platform::TForm::Create<platform::TForm>(nullptr);
    Window->SetBounds(0, 0, 800, 600);
    // Window is both owner and parent of the panel, so the test deletes only Window at the end.
    auto* Place = new platform::TPanel(Window);
    Place->SetParent(Window);
    Place->SetAlign(platform::alLeft);
    Window->Show();

    Board.Update(*Place, true);
    ASSERT_NE(Board.Map(), nullptr);
    EXPECT_TRUE(Place->Visible());
    // This reference is kept for the whole test, through later updates and through hiding and
    // showing the board.
    TDocMapView& Map = *Board.Map();
    EXPECT_EQ(Map.Rows().size(), 3u);
    EXPECT_EQ(Map.MapItems()->Current, 0);
    // The current heading's text carries a dotted focus frame: some line of the map shows a
    // long run of pixels alternating between two colours.
    {
        test::ProcessEvents();
        const platform::TBitmapPixels Img = test::GrabImage(&Map);
        int Longest = 0;
        for (int y = 0; y < Img.Height; ++y) {
            // Pixels are stored row by row, so a line starts at y times the width.
            const uint32_t* Line = &Img.Pixels[size_t(y) * size_t(Img.Width)];
            int Run = 0;
            for (int x = 0; x + 2 < Img.Width; ++x) {
                // Counts places where a pixel differs from its neighbour but equals the one after
                // it, the pattern A B A. Sixteen in a row mean 18 alternating pixels, far more
                // than letter shapes are likely to give.
                Run = Line[x] != Line[x + 1] && Line[x] == Line[x + 2] ? Run + 1 : 0;
                Longest = std::max(Longest, Run);
            }
        }
        EXPECT_GE(Longest, 16);
    }

    // A click on the third heading's text moves the caret to it.
    Map.ClickRow(2, Map.RowTextLeft(2) + 3, {}, false);
    // The third heading is paragraph 4. The click lands 3 pixels into its text, because the
    // position beside the text counts separately.
    EXPECT_EQ(Doc->Caret.Par, 4);
    Board.Update(*Place, true);
    EXPECT_EQ(Map.MapItems()->Current, 2);

    // Promote through the board's toolbar: one change, Undo restores it.
    const std::vector<int32_t> Before = LevelsOfPars();
    // No Select is needed here: the click and the update have left the third heading marked, and
    // that is the one promoted.
    EXPECT_TRUE(GetCommandManager().IsCommandEnabled(cmDocMapPromoteHeadings));
    EXPECT_TRUE(GetCommandManager().Execute(cmDocMapPromoteHeadings));
    EXPECT_EQ(Doc->Par(4).ParFormat.OutlineLevel, 0);
    Board.Update(*Place, true);
    EXPECT_EQ(Map.MapItems()->Items[2].Level, 0);
    Doc->Undo();
    EXPECT_EQ(LevelsOfPars(), Before);
    Board.Update(*Place, true);
    EXPECT_EQ(Map.MapItems()->Items[2].Level, 1);

    // Dragging the first heading below the second moves it with its body text; Undo.
    const std::string Order = Texts();
    // The pointer keeps its X during this drag, so it is taken as a move and not as a change of
    // level. Dropping before row 2 carries paragraphs 0 and 1 past 2 and 3; the deeper headings
    // below the dragged one do not come along.
    const TRect R0 = Map.ItemRect(0), R1 = Map.ItemRect(1);
    const int X = Map.RowTextLeft(0) + 3;
    test::SendMouse(&Map, platform::mbLeft, X, R0.Top + 2, {}, test::TMouseKind::Down);
    test::SendMouse(&Map, platform::mbLeft, X, R1.Top + 4, {platform::ssLeft},
                    test::TMouseKind::Move);
    test::SendMouse(&Map, platform::mbLeft, X, R1.Bottom, {platform::ssLeft},
                    test::TMouseKind::Move);
    EXPECT_TRUE(Map.Dragging());
    EXPECT_EQ(Map.InsertRow(), 2);
    test::SendMouse(&Map, platform::mbLeft, X, R1.Bottom, {}, test::TMouseKind::Up);
    EXPECT_EQ(Texts(), "Para 2|Para 3|Para 0|Para 1|Para 4|");
    Doc->Undo();
    EXPECT_EQ(Texts(), Order);
    Board.Update(*Place, true);
    // A press beside a heading's text starts no drag.
    const int Beside = Map.ClientWidth() - 6;
    // Makes sure the press point really lies clear of the short heading text, or the check below
    // would prove nothing.
    ASSERT_GT(Beside, Map.RowTextLeft(0) + 60);
    test::SendMouse(&Map, platform::mbLeft, Beside, R0.Top + 2, {}, test::TMouseKind::Down);
    test::SendMouse(&Map, platform::mbLeft, Beside, R1.Bottom, {platform::ssLeft},
                    test::TMouseKind::Move);
    EXPECT_FALSE(Map.Dragging()) << "a press beside the text started a drag";
    test::SendMouse(&Map, platform::mbLeft, Beside, R1.Bottom, {}, test::TMouseKind::Up);
    EXPECT_EQ(Texts(), Order);

    // The board's edge dragged: wider, within half the screen and at least 172 pixels.
    const struct {
        // The minimum wins over the half-screen limit: 900 on a 1600 screen gives 800, but 500 on
        // a 200 screen gives 172 and not 100.
        int32_t Requested, Screen, Width;
    } Widths[] = {
        {100, 1600, 172}, {172, 1600, 172}, {300, 1600, 300}, {900, 1600, 800}, {500, 200, 172}};
    for (const auto& W : Widths)
        EXPECT_EQ(ControlBoardWidthFor(W.Requested, W.Screen), W.Width) << W.Requested;
    platform::TControl* Edge = Board.SizingEdge();
    ASSERT_NE(Edge, nullptr);
    const int32_t Was = Place->Width();
    // Pressing at 1 and releasing at 41 widens the board by 40 pixels, and the new width is also
    // stored in the options.
    test::SendMouse(Edge, platform::mbLeft, 1, 10, {}, test::TMouseKind::Down);
    test::SendMouse(Edge, platform::mbLeft, 41, 10, {platform::ssLeft}, test::TMouseKind::Move);
    test::SendMouse(Edge, platform::mbLeft, 41, 10, {}, test::TMouseKind::Up);
    EXPECT_EQ(Place->Width(), Was + 40);
    EXPECT_EQ(Options.View.ControlBoardWidth, Was + 40);
    test::SendMouse(Edge, platform::mbLeft, 1, 10, {}, test::TMouseKind::Down);
    // A drag far to the left stops at the 172 pixel minimum.
    test::SendMouse(Edge, platform::mbLeft, -500, 10, {platform::ssLeft}, test::TMouseKind::Move);
    test::SendMouse(Edge, platform::mbLeft, -500, 10, {}, test::TMouseKind::Up);
    EXPECT_EQ(Place->Width(), 172);

    // A double click folds a branch; hiding the board forgets the list.
    Map.ClickRow(0, Map.RowTextLeft(0) + 3, {}, true);
    // The other two headings lie under the first, so folding it leaves one row.
    EXPECT_EQ(Map.Rows().size(), 1u);
    Board.Update(*Place, false);
    EXPECT_FALSE(Place->Visible());
    // The view itself stays alive while hidden but lets go of the list. The fold is kept with the
    // document's items, so it is there again when the board returns.
    EXPECT_EQ(Map.MapItems(), nullptr);
    Board.Update(*Place, true);
    EXPECT_EQ(Map.Rows().size(), 1u) << "the fold belongs to the document";
    delete Window;
}

// A level-9 heading starts beyond a narrow board's right edge: the map scrolls sideways to
// it, and a click on its text where it now shows goes there.
TEST_F(DocMapTest, DeepHeadingsScrollTheMapSideways) {
    Open({0, 9, 8, 9});
    Options.View.ControlBoard = true;
    Options.View.ControlBoardTab = cbtHeadings;
    TControlBoardHost Board;
    platform::TForm* Window = platform::TForm::Create<platform::TForm>(nullptr);
    Window->SetBounds(0, 0, 800, 600);
    auto* Place = new platform::TPanel(Window);
    Place->SetParent(Window);
    Place->SetAlign(platform::alLeft);
    Window->Show();
    // The width is a global option, so it is saved here and put back at the end for the tests that
    // follow.
    const int32_t KeptWidth = Options.View.ControlBoardWidth;
    Options.View.ControlBoardWidth = 172;
    Board.Update(*Place, true);
    ASSERT_NE(Board.Map(), nullptr);
    TDocMapView& Map = *Board.Map();
    test::ProcessEvents();
    EXPECT_EQ(Map.Rows().size(), 2u);
    EXPECT_GT(Map.ContentWidth(), Map.ClientWidth());
    const int32_t Before = Map.RowTextLeft(1);
    EXPECT_GE(Before, Map.ClientWidth() - 4) << "the deep heading starts off the map";
    // Scrolled as far as it goes: the deep heading's text shows.
    Map.SetScrollLeft(10000);
    test::ProcessEvents();
    // Read back because the request for 10000 is cut to the real scroll range.
    const int32_t Scrolled = Map.ScrollLeft();
    EXPECT_GT(Scrolled, 0) << "the map does not scroll sideways";
    // Row positions are given as seen in the view, so they shift left by exactly the scrolled
    // distance, and the click below can use them directly.
    EXPECT_EQ(Map.RowTextLeft(1), Before - Scrolled);
    EXPECT_LT(Map.RowTextLeft(1), Map.ClientWidth() - 20);
    Map.ClickRow(1, Map.RowTextLeft(1) + 3, {}, false);
    EXPECT_EQ(Doc->Caret.Par, 2);
    Board.Update(*Place, false);
    delete Window;
    Options.View.ControlBoardWidth = KeptWidth;
}

// Items 0, 1 and 2 have levels 0, 2 and 1. A sideways drag works in steps of 22 pixels, one per
// level.
TEST_F(DocMapTest, SidewaysDragLevelsAreRoundedAndLimited) {
    //       p: 0  1  2  3
    Open({0, 9, 2, 1});
    const struct {
        int32_t Dx, Offset;
    } Offsets[] = {{0, 0}, {10, 0}, {11, 22}, {-11, -22}, {32, 22}, {33, 44}, {-50, -44}};
    // Distances round to the nearest step, with halves going away from zero: 32 / 22 is about 1.45
    // and gives one step, 33 / 22 is 1.5 and gives two, and -11 gives one step to the left.
    for (const auto& C : Offsets)
        EXPECT_EQ(LevelDragOffset(C.Dx), C.Offset) << C.Dx;

    Options.View.DocMap_Lvls = 3;
    const std::vector<int32_t> Rows = DocMapRows(Items(), 3);
    struct TCase {
        std::vector<int32_t> Selected;
        int32_t Up, Down;
        bool Hint;
    };
    // Up is limited by the highest selected heading and Down by the deepest. With the limit at 3,
    // items 0 and 1 allow 0 up and 3 - 2 = 1 down. The hint shows for a single selected heading.
    for (const TCase& C : std::vector<TCase>{
             {{1}, 2, 1, true}, {{0}, 0, 3, true}, {{0, 1}, 0, 1, false}, {{2}, 1, 2, true}}) {
        SCOPED_TRACE(C.Selected.size() * 10 + C.Selected[0]);
        Select({});
        for (int32_t i : C.Selected)
            Items().Items[size_t(i)].Selected = true;
        const TLevelDragRange R = LevelDragRange(Items(), Rows, 3);
        EXPECT_EQ(R.Up, C.Up);
        EXPECT_EQ(R.Down, C.Down);
        EXPECT_EQ(R.ShowHint, C.Hint);
    }
    // A Heading 1 and a Heading 3 selected: no promotion, demotion by one at most.
    Select({0, 1});
    const TLevelDragRange R = LevelDragRange(Items(), Rows, 3);
    // The return value is the offset after limiting: -22 becomes 0 because Up is 0, and 66, three
    // levels, becomes 22 because Down is 1.
    EXPECT_EQ(SetLevelDragLevels(Items(), -22, R), 0);
    EXPECT_EQ(SetLevelDragLevels(Items(), 66, R), 22);
    EXPECT_EQ(Items().Items[0].NewLevel, 1);
    EXPECT_EQ(Items().Items[1].NewLevel, 3);
    EXPECT_EQ(Items().Items[2].NewLevel, 1) << "unselected headings keep their level";
}

// Twenty level 1 headings, each with a body paragraph, in a window only 300 pixels high, so that
// the map has rows to scroll.
TEST_F(DocMapTest, SidewaysDragChangesLevelsAsOneChangeAndMoveDragScrolls) {
    std::vector<int32_t> Levels(40, 9);
    for (size_t p = 0; p < Levels.size(); p += 2)
        Levels[p] = 1;
    Open(Levels);
    Options.View.ControlBoard = true;
    Options.View.ControlBoardTab = cbtHeadings;
    Options.View.DocMap_Lvls = 8;
    TControlBoardHost Board;
    platform::TForm* Window = platform::TForm::Create<platform::TForm>(nullptr);
    Window->SetBounds(0, 0, 800, 300);
    auto* Place = new platform::TPanel(Window);
    Place->SetParent(Window);
    Place->SetAlign(platform::alLeft);
    Window->Show();
    Board.Update(*Place, true);
    ASSERT_NE(Board.Map(), nullptr);
    TDocMapView& Map = *Board.Map();
    ASSERT_EQ(Map.Rows().size(), 20u);
    ASSERT_NE(Map.ContextMenu(), nullptr);
    EXPECT_EQ(Map.PopupMenu(), Map.ContextMenu());

    // A heading cut off by the map's right edge shows its full text in a hint over it.
    const WideString Long(60, u'W');
    // Paragraph 2 is the second heading. Sixty wide letters run past the map's edge but stay below
    // the 128 character cut, so the hint can be compared with the whole item text.
    ReplaceText(2, platform::WideToUtf8(Long));
    Board.Update(*Place, true);
    const TRect RH = Map.ItemRect(1);
    EXPECT_EQ(Map.HintAt(TPoint{Map.RowTextLeft(1) + 10, RH.Top + 3}),
              Map.MapItems()->Items[1].Text);
    EXPECT_TRUE(Map.HintAt(TPoint{Map.RowTextLeft(0) + 4, Map.ItemRect(0).Top + 3}).empty())
        << "a heading that shows whole";
    EXPECT_TRUE(Map.HintAt(TPoint{3, RH.Top + 3}).empty()) << "beside the text";
    // Takes back the long text, so that the drags below meet the usual short headings.
    Doc->Undo();
    Board.Update(*Place, true);

    // The second heading dragged one level to the left: promoted, one undo.
    const std::vector<int32_t> Before = LevelsOfPars();
    // The row is measured before the press, since the drag shifts the shown text.
    const TRect R1 = Map.ItemRect(1);
    const int X = Map.RowTextLeft(1) + 3, Y = R1.Top + 2;
    test::SendMouse(&Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
    // Eight pixels sideways already make this a level drag, though they are less than half a step
    // and would round to no change.
    test::SendMouse(&Map, platform::mbLeft, X - 8, Y, {platform::ssLeft}, test::TMouseKind::Move);
    EXPECT_TRUE(Map.LevelDrag());
    test::SendMouse(&Map, platform::mbLeft, X - 30, Y, {platform::ssLeft}, test::TMouseKind::Move);
    // 30 pixels to the left round to one step of 22. The heading goes from level 1 to 0, which the
    // hint shows counted from one, as "Level 1".
    EXPECT_EQ(Map.LevelOffset(), -22);
    EXPECT_EQ(Map.LevelHint(), "Level 1");
    EXPECT_EQ(Map.RowTextLeft(1), Map.RowTextLeft(0) - 22) << "shown at its new level";
    // Read while the drag is still on, so the later check shows that the release records the one
    // change.
    const size_t Undo = Doc->UndoList.size();
    test::SendMouse(&Map, platform::mbLeft, X - 30, Y, {}, test::TMouseKind::Up);
    EXPECT_FALSE(Map.Dragging());
    EXPECT_EQ(Doc->Par(2).ParFormat.OutlineLevel, 0);
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    EXPECT_EQ(LevelsOfPars(), Before);
    Board.Update(*Place, true);

    // A move drag below the map scrolls its rows a row at a time.
    const TRect R0 = Map.ItemRect(0);
    const int X0 = Map.RowTextLeft(0) + 3;
    const int Top = Map.TopIndex();
    test::SendMouse(&Map, platform::mbLeft, X0, R0.Top + 2, {}, test::TMouseKind::Down);
    test::SendMouse(&Map, platform::mbLeft, X0, R0.Bottom + 6, {platform::ssLeft},
                    test::TMouseKind::Move);
    ASSERT_TRUE(Map.Dragging());
    // Leaving the map at the bottom during a move drag starts the scrolling, and coming back
    // inside stops it.
    test::SendMouse(&Map, platform::mbLeft, X0, Map.ClientHeight() + 20, {platform::ssLeft},
                    test::TMouseKind::Move);
    EXPECT_TRUE(Map.AutoScrolling());
    // The ticks are called by hand instead of waiting for a timer, so the number of scrolled rows
    // is exact: two ticks, two rows.
    Map.AutoScrollTick();
    Map.AutoScrollTick();
    EXPECT_EQ(Map.TopIndex(), Top + 2);
    test::SendMouse(&Map, platform::mbLeft, X0, 5, {platform::ssLeft}, test::TMouseKind::Move);
    EXPECT_FALSE(Map.AutoScrolling()) << "inside again";
    // Another button ends the drag without a drop.
    const std::string Order = Texts();
    test::SendMouse(&Map, platform::mbRight, X0, 5, {}, test::TMouseKind::Up);
    EXPECT_FALSE(Map.Dragging());
    EXPECT_EQ(Texts(), Order);

    // The pointer: the finger over a heading's text, the arrow beside it, the move shape while
    // dragging; Escape cancels the drag and the release then drops nothing.
    test::SendMouse(&Map, platform::mbLeft, X0, R0.Top + 2, {}, test::TMouseKind::Move);
    // R0 was measured before the scroll, but the headings share one level, so X0 meets heading
    // text whichever row now stands there.
    EXPECT_EQ(Map.Cursor(), crFinger);
    test::SendMouse(&Map, platform::mbLeft, 2, R0.Top + 2, {}, test::TMouseKind::Move);
    EXPECT_EQ(Map.Cursor(), platform::crDefault);
    test::SendMouse(&Map, platform::mbLeft, X0, R0.Top + 2, {}, test::TMouseKind::Down);
    test::SendMouse(&Map, platform::mbLeft, X0, R0.Bottom + 30, {platform::ssLeft},
                    test::TMouseKind::Move);
    ASSERT_TRUE(Map.Dragging());
    EXPECT_EQ(Map.Cursor(), crDragText);
    test::SendKey(&Map, platform::VK_ESCAPE);
    EXPECT_FALSE(Map.Dragging());
    EXPECT_EQ(Map.Cursor(), platform::crDefault);
    // The release arrives after Escape has ended the drag, and the unchanged order shows that it
    // drops nothing.
    test::SendMouse(&Map, platform::mbLeft, X0, R0.Bottom + 30, {}, test::TMouseKind::Up);
    EXPECT_EQ(Texts(), Order);

    // Sending the map to the clipboard sounds the copy.
    std::vector<int32_t> Sounds;
    // The old hook is kept and put back right after the command, because the replacement refers to
    // the local Sounds and must not outlive this test.
    const auto OldPlay = FoundationHooks().PlayEvent;
    test::SetFoundationHook(&TFoundationHooks::PlayEvent,
                            [&](int32_t Id) { Sounds.push_back(Id); });
    EXPECT_TRUE(GetCommandManager().Execute(cmDocMapToClipboard));
    test::SetFoundationHook(&TFoundationHooks::PlayEvent, OldPlay);
    // Comparing the whole list also proves that the copy sounds once and nothing else plays.
    EXPECT_EQ(Sounds, std::vector<int32_t>{seCopy});
    delete Window;
}

} // namespace doc_map_test
} // namespace mv
