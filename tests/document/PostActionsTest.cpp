/*
 * Checks how a document gathers the effects of edit steps and carries them out later. A step
 * describes its change in StepUpdate, MergePendingUpdate folds that into PendingUpdate, and
 * UpdateAfterEdit uses the sum up to paginate, paint and restore the selection and caret. The fake
 * layout service writes its calls to a log, so the painting tests look for log entries such as
 * "PaintPage 0 3" instead of pixels.
 */
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "foundation/Options.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// A windowed document of six body paragraphs, two footnote paragraphs and one header
// paragraph, every paragraph laid out on page 0.
class PostActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Doc.Paragraphs.clear();
        for (int i = 0; i < 9; ++i) {
            auto P = std::make_unique<TPar>(&Doc);
            P->ParFormat = DefaultParFormat;
            AddPlain(*P, "x");
            AddParMark(*P);
            P->Index = i;
            Doc.Paragraphs.push_back(std::move(P));
        }
        // Body paragraphs have indexes 0 to 5, footnotes 6 and 7, and the header 8. The counts
        // must add up to the nine paragraphs made above; the tests pick a story by these indexes.
        Doc.StoryCounts = {6, 2, 0, 1};
        Doc.SetFlag(dfSectionBoundsStale);
        TPage* Page = Services.Layout.AddPage();
        for (auto& P : Doc.Paragraphs) {
            // The layout has to come first, since it makes the line whose page is set next.
            P->Relayout(true, 8640);
            P->Lines[0]->Page = Page;
        }
        // Drops what the setup itself logged, so that a test finds only calls it caused.
        Services.Layout.Log.Clear();
    }
    // Applies a step update as a step of an open operation would.
    void Step(int32_t ChangedPar, bool Full = false) {
        // Selection and Caret are left as they are, so a test can set them in StepUpdate before
        // calling this and have them take part in the merge.
        Doc.StepUpdate->FirstChangedPar = ChangedPar;
        Doc.StepUpdate->FirstChangedPage = ChangedPar == NotSet ? NotSet : 0;
        Doc.StepUpdate->FullUpdate = Full;
        Doc.MergePendingUpdate();
    }

    test::TFakeServices Services;
    TDoc Doc{false};
};

TEST_F(PostActionsTest, MergeKeepsTheEarliestChangeOfOneStory) {
    Step(4);
    Step(2);
    Step(5);
    EXPECT_EQ(Doc.PendingUpdate->FirstChangedPar, 2);
    EXPECT_FALSE(Doc.PendingUpdate->FullUpdate);
    // One first changed paragraph cannot describe changes in two stories, so the merge gives up
    // the index 2 and asks for a full update.
    Step(6); // a footnote paragraph: another story
    EXPECT_TRUE(Doc.PendingUpdate->FullUpdate);
    EXPECT_EQ(Doc.PendingUpdate->FirstChangedPar, NotSet);
}

TEST_F(PostActionsTest, SelectionBeforeTheChangeMakesItFull) {
    Doc.StepUpdate->Selection->SetRange(1, 0, 3, 0);
    Step(3);
    EXPECT_TRUE(Doc.PendingUpdate->FullUpdate);
    // Without this the second half would start from the full update that the first half left.
    Doc.PendingUpdate->Clear();
    Doc.StepUpdate->Selection->SetRange(3, 0, 4, 0);
    Step(3);
    EXPECT_FALSE(Doc.PendingUpdate->FullUpdate);
}

TEST_F(PostActionsTest, UnrecordedStepsLeaveThePendingUpdateAlone) {
    {
        TOperationScope Unrecorded(Doc, nullptr);
        Step(2);
    }
    EXPECT_FALSE(Doc.PendingUpdate->HasChangedPar());
}

TEST_F(PostActionsTest, KeepWithNextMovesTheChangeUp) {
    Doc.Par(2).ParFormat.KeepWithNext = 1;
    Doc.Par(3).ParFormat.KeepWithNext = 1;
    // The walk goes up from 4 through 3 to 2, as each is kept with the paragraph after it, and
    // stops there because paragraph 1 is not.
    Doc.MarkChangedFrom(4);
    EXPECT_EQ(Doc.PendingUpdate->FirstChangedPar, 2);
    EXPECT_EQ(Doc.PendingUpdate->FirstChangedPage, 0);
}

TEST_F(PostActionsTest, PushAndPopRestoreBothUpdates) {
    Step(3);
    {
        TPostActionsScope Outer(Doc);
        {
            TPostActionsScope Inner(Doc);
            Step(1, true);
        }
        // Inner has ended here and taken its full update with it; the change at 3 comes back only
        // when Outer ends too.
        EXPECT_TRUE(Doc.PendingUpdate->FullUpdate == 0);
    }
    EXPECT_EQ(Doc.PendingUpdate->FirstChangedPar, 3);
    EXPECT_TRUE(Doc.PostActionsStack.empty());
}

TEST_F(PostActionsTest, FullUpdateRepaintsTheView) {
    Step(2, true);
    Doc.UpdateAfterEdit();
    EXPECT_TRUE(Services.Layout.Log.Has("RepaintView"));
    EXPECT_FALSE(Doc.PendingUpdate->FullUpdate);
    EXPECT_TRUE(Doc.FlagStack.empty());
    EXPECT_FALSE(Doc.Flag(dfUpdateRunning));
}

TEST_F(PostActionsTest, TheRestoredSelectionIsNormalised) {
    // Every paragraph is "x" and its mark: two characters.
    struct TCase {
        // In goes into the pending update, Out is expected in the document's selection. In the
        // first case character 5 is clamped to 2, the end of paragraph 1, so the start moves on to
        // {2, 0}, while the end {3, 9} becomes {3, 2}.
        std::vector<TDocRange> In;
        std::vector<TDocRange> Out;
    } Cases[] = {
        {{{{1, 5}, {3, 9}}}, {{{2, 0}, {3, 2}}}}, // indexes clamped, start at an end moves on
        {{{{1, 1}, {3, 0}}}, {{{1, 1}, {2, 2}}}}, // end at character 0: the previous end
        {{{{2, 2}, {3, 0}}}, {{{3, 0}, {3, 0}}}}, // nothing left: an empty range at the start
        {{{{1, 0}, {1, 1}}, {{2, 2}, {3, 0}}}, {{{1, 0}, {1, 1}}}}, // the empty range goes
        {{{{4, 0}, {40, 0}}}, {{{4, 0}, {8, 2}}}}, // past the last paragraph: the end
    };
    for (const TCase& C : Cases) {
        Doc.PendingUpdate->Clear();
        Doc.PendingUpdate->Selection->SetCount(int32_t(C.In.size()));
        for (size_t i = 0; i < C.In.size(); ++i)
            MakeRange(C.In[i].From.Par, C.In[i].From.Char, C.In[i].To.Par, C.In[i].To.Char,
                      *Doc.PendingUpdate->Selection->Ranges(int32_t(i)));
        MakePos(1, 0, Doc.PendingUpdate->Caret);
        Doc.UpdateAfterEdit();
        // Must stop the test on a mismatch, because the loop below reads as many ranges as Out
        // has.
        ASSERT_EQ(Doc.Selection->Count(), int32_t(C.Out.size())) << C.In[0].From.Par;
        for (size_t i = 0; i < C.Out.size(); ++i) {
            const TDocRange& R = *Doc.Selection->Ranges(int32_t(i));
            EXPECT_EQ(R.From.Par, C.Out[i].From.Par) << C.In[0].From.Par << " range " << i;
            EXPECT_EQ(R.From.Char, C.Out[i].From.Char) << C.In[0].From.Par << " range " << i;
            EXPECT_EQ(R.To.Par, C.Out[i].To.Par) << C.In[0].From.Par << " range " << i;
            EXPECT_EQ(R.To.Char, C.Out[i].To.Char) << C.In[0].From.Par << " range " << i;
        }
    }
}

TEST_F(PostActionsTest, LocalChangePaintsFromTheChangedParagraph) {
    Services.Layout.PageRects = {TRect{0, 0, 816, 1056}};
    Step(3);
    // This line lies before the change at paragraph 3, so painting the page from 3 on would miss
    // it; it is painted by a call of its own.
    Doc.NoteLineRepaint(1, 0);
    Doc.UpdateAfterEdit();
    EXPECT_FALSE(Services.Layout.Log.Has("RepaintView"));
    EXPECT_TRUE(Services.Layout.Log.Has("Paginate 0 0 0"));
    EXPECT_TRUE(Services.Layout.Log.Has("PaintLineAt 1 0"));
    EXPECT_TRUE(Services.Layout.Log.Has("PaintPage 0 3"));
    EXPECT_EQ(Doc.RepaintLineCount(), 0);
}

TEST_F(PostActionsTest, ContinuousMultiColumnSectionRepaginatesFromItsStart) {
    auto Second = std::make_unique<TSection>(&Doc);
    Second->SetDefaults();
    TSection* S0 = Doc.Sections[0].get();
    TPar& P1 = Doc.Par(1);
    // Takes the paragraph mark off the end, 8 bytes of Text and its one entry in Chars. Both must
    // shrink together to stay in step; the section break then ends the paragraph instead, and the
    // second section starts at paragraph 2.
    P1.Text.SetSize(P1.Text.Size - 8);
    P1.Chars.SetSize(P1.Chars.Size - 1);
    AddRecord(P1, rcSectionBreak, int32_t(S0->Handle()));
    Doc.Sections.push_back(std::move(Second));
    Doc.Sections[1]->Format.ColumnCount = 2;
    Doc.Sections[1]->Format.BreakKind = sbContinuous;
    Doc.SetFlag(dfSectionBoundsStale);
    Step(4);
    Doc.UpdateAfterEdit();
    // The change is at 4, but painting starts at 2, the first paragraph of the two-column section,
    // since a change may move text between its columns.
    EXPECT_TRUE(Services.Layout.Log.Has("PaintPage 0 2"));
}

TEST_F(PostActionsTest, HeaderEditWhileEditingTheBodyRepaintsEverything) {
    Doc.StepUpdate->Caret = TDocPos{8, 0};
    Step(8);
    Doc.UpdateAfterEdit();
    EXPECT_TRUE(Services.Layout.Log.Has("RepaintView"));
    EXPECT_NE(Doc.Caret.Par, 8); // the caret stays out of the header
}

TEST_F(PostActionsTest, RepaintLinesAreUniqueAndDroppedFromAParagraph) {
    // Options outlives the test, so the flags are put back at the end for the tests that follow.
    const uint16_t Saved = Options.Spellcheck.Flags2;
    Options.Spellcheck.Flags2 = 0;
    Doc.NoteLineRepaint(2, 0);
    Doc.NoteLineRepaint(2, 0);
    Doc.NoteLineRepaint(4, 0);
    EXPECT_EQ(Doc.RepaintLineCount(), 2);
    // Removes the entry for paragraph 4 and keeps the one for 2.
    Doc.DropRepaintLinesFrom(3);
    EXPECT_EQ(Doc.RepaintLineCount(), 1);
    // With spellchecking as you type the next line is repainted too.
    Options.Spellcheck.Flags2 = (1u << 7) | (1u << 8);
    Services.Proofing.SpellState = 5;
    // Adds two entries, this line and the next, to the one that was left: 1 + 2 = 3.
    Doc.NoteLineRepaint(4, 0);
    EXPECT_EQ(Doc.RepaintLineCount(), 3);
    Options.Spellcheck.Flags2 = Saved;
}

}  // namespace
}  // namespace mv
