#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Selection.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// Paragraph text: bytes below 32 become special characters of that kind.
void AddText(TPar& P, const std::string& S) {
    std::string Run;
    for (char c : S) {
        if (uint8_t(c) >= 32) {
            Run += c;
            continue;
        }
        if (!Run.empty()) AddPlain(P, Run);
        Run.clear();
        AddRecord(P, rcSpecialChar, uint8_t(c));
    }
    if (!Run.empty()) AddPlain(P, Run);
}

class SelectionTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TDoc Doc{true};

    // Paragraphs "p0 text", "p1 text", ... of equal length (8 characters with the mark).
    void Build(int Count) {
        Doc.Paragraphs.clear();
        for (int i = 0; i < Count; ++i) {
            Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
            AddText(*Doc.Paragraphs.back(), "p" + std::to_string(i) + " text");
            AddParMark(*Doc.Paragraphs.back());
        }
        Doc.StoryCounts = {Count, 0, 0, 0};
        Doc.ReindexParagraphs();
    }
    std::string Ranges() const {
        std::string S;
        for (int32_t i = 0; i < Doc.Selection->Count(); ++i) {
            const TDocRange& R = *Doc.Selection->Ranges(i);
            S += "[" + std::to_string(R.From.Par) + "," + std::to_string(R.From.Char) + "-" +
                 std::to_string(R.To.Par) + "," + std::to_string(R.To.Char) + ")";
        }
        return S;
    }
};

TEST_F(SelectionTest, BoundsAreNormalised) {
    Build(6);
    struct Case {
        int32_t A, B, C, D;
        const char* Result;
    } Cases[] = {
        {2, 8, 5, 0, "[3,0-4,8)"},   // end of a paragraph to the start of another
        {4, 3, 1, 2, "[1,2-4,3)"},   // given backwards
        {1, 99, 1, 2, "[1,2-1,8)"},  // character beyond the paragraph
        {5, 8, 5, 8, "[0,0-0,0)"},   // empty at the document's end
        {2, 8, 3, 0, "[0,0-0,0)"},   // collapses to nothing
        {0, 0, 1, 0, "[0,0-0,8)"},
    };
    for (const Case& C : Cases) {
        Doc.SetSelection(C.A, C.B, C.C, C.D, 0);
        EXPECT_EQ(Ranges(), C.Result) << C.A << "," << C.B << " " << C.C << "," << C.D;
    }
    // An empty selection keeps the caret where it was.
    Doc.SetCaretAt(4, 2, 0, 0);
    Doc.SetSelection(3, 0, 3, 0, 0);
    EXPECT_FALSE(Doc.HasSelection());
    EXPECT_EQ(Ranges(), "[0,0-0,0)");
    EXPECT_EQ(Doc.Caret.Par, 4);
    EXPECT_EQ(Doc.Caret.Char, 2);
}

TEST_F(SelectionTest, PositionsOutsideTheDocumentAreCaught) {
    Build(3); // three paragraphs of 8 characters
    struct Case {
        int32_t Par, Char;
        bool Inside;
    } Cases[] = {
        {0, 0, true},  {2, 8, true},   {1, 4, true},  {2, 9, false},
        {3, 0, false}, {-1, 0, false}, {1, -1, false},
    };
    for (const Case& C : Cases) {
        TDocPos P;
        P.Par = C.Par;
        P.Char = C.Char;
        EXPECT_EQ(Doc.PosInDocument(P), C.Inside) << C.Par << "," << C.Char;
    }
    Doc.SetSelection(0, 1, 1, 3, 0);
    Doc.SetSelection(2, 1, 2, 3, 4);
    EXPECT_TRUE(Doc.SelectionInDocument());
    // A range past the last paragraph, or one ending before it starts, breaks the rule.
    TDocRange& Last = *Doc.Selection->Ranges(1);
    Last.To.Par = 3;
    EXPECT_FALSE(Doc.SelectionInDocument());
    Last.To.Par = 2;
    Last.To.Char = 0;
    EXPECT_FALSE(Doc.SelectionInDocument());
    Last.To.Char = 3;
    EXPECT_TRUE(Doc.SelectionInDocument());
}

TEST_F(SelectionTest, AddedRangesStaySortedAndReplaceWhatTheyOverlap) {
    Build(6);
    Doc.SetSelection(1, 1, 1, 3, 0);
    Doc.SetSelection(3, 1, 3, 3, 4);
    Doc.SetSelection(0, 1, 0, 2, 4); // goes first
    EXPECT_EQ(Ranges(), "[0,1-0,2)[1,1-1,3)[3,1-3,3)");
    EXPECT_TRUE(Doc.HasSelection());
    EXPECT_FALSE(Doc.HasSingleSelection());
    TDocPos P;
    MakePos(1, 2, P);
    EXPECT_TRUE(Doc.IsInSelection(P));
    MakePos(1, 3, P);
    EXPECT_FALSE(Doc.IsInSelection(P));

    // Overlapping two ranges removes both.
    Doc.SetSelection(1, 2, 3, 2, 4);
    EXPECT_EQ(Ranges(), "[0,1-0,2)[1,2-3,2)");
    // An empty range is not added to a selection.
    Doc.SetSelection(5, 1, 5, 1, 4);
    EXPECT_EQ(Ranges(), "[0,1-0,2)[1,2-3,2)");
    // Adding to nothing selected replaces the caret's empty range.
    Doc.ClearSelection(0);
    Doc.SetSelection(2, 1, 2, 4, 4);
    EXPECT_EQ(Ranges(), "[2,1-2,4)");
    EXPECT_TRUE(Doc.HasSingleSelection());
}

TEST_F(SelectionTest, AdjacentRangesJoinAcrossParagraphEnds) {
    Build(3);
    Doc.SetSelection(0, 2, 0, 8, 0);
    Doc.SetSelection(1, 0, 1, 4, 4 | 8); // appended as it stands
    EXPECT_EQ(Doc.Selection->Count(), 2);
    EXPECT_TRUE(Doc.IsSelectionContiguous());
    Doc.SetSelection(2, 1, 2, 4, 4);
    EXPECT_FALSE(Doc.IsSelectionContiguous());
    EXPECT_EQ(Doc.GetSelectionStory(), stBody);
}

TEST_F(SelectionTest, SelectionFragmentAndInversion) {
    Build(6);
    Doc.SetCaretAt(4, 7, 0, 0);
    auto F = Doc.GetSelectionFragment();
    EXPECT_EQ(F->Count(), 1);
    EXPECT_EQ(F->First()->From.Par, 4);
    EXPECT_EQ(F->First()->From.Char, 0);
    EXPECT_TRUE(IsRangeEmpty(*F->First()));

    // The whole editable text inverts to one empty range at its start.
    TCompoundFragment All;
    TDocRange E;
    Doc.GetEditableRange(E);
    All.SetRange(E);
    Doc.InvertFragment(All);
    ASSERT_EQ(All.Count(), 1);
    EXPECT_TRUE(IsRangeEmpty(*All.First()));
    EXPECT_EQ(All.First()->From.Par, 0);

    // A stretch in the middle leaves the text before and after it.
    TCompoundFragment Mid;
    Mid.SetRange(1, 3, 2, 8);
    Doc.InvertFragment(Mid);
    ASSERT_EQ(Mid.Count(), 2);
    EXPECT_EQ(Mid.Ranges(0)->To.Par, 1);
    EXPECT_EQ(Mid.Ranges(0)->To.Char, 3);
    EXPECT_EQ(Mid.Ranges(1)->From.Par, 3); // moved past the paragraph end
    EXPECT_EQ(Mid.Ranges(1)->From.Char, 0);
    EXPECT_EQ(Mid.Ranges(1)->To.Par, 5);
    EXPECT_EQ(Mid.Ranges(1)->To.Char, 8);
}

TEST_F(SelectionTest, CaretStepsBackOverABreakAndTakesTheFormatThere) {
    Doc.Paragraphs.clear();
    Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
    TPar& P = *Doc.Paragraphs.back();
    AddText(P, "ab");
    AddRecord(P, cfBold, 1);
    AddText(P, std::string("cd") + char(scLineBreak) + "e");
    AddParMark(P);
    Doc.StoryCounts = {1, 0, 0, 0};
    Doc.ReindexParagraphs();
    P.Relayout(true, 8640); // the fake layout puts the paragraph on one line

    Doc.SetCaretAt(0, 5, LineHintLater, 0); // after the line break
    EXPECT_EQ(Doc.Caret.Char, 4);
    Doc.SetCaretAt(0, 5, LineHintLater, 2);
    EXPECT_EQ(Doc.Caret.Char, 5);

    Doc.SetCaretAt(0, 4, 0, 0);
    EXPECT_EQ(Doc.CurCharFormat.Bold, 1);
    EXPECT_EQ(Doc.SelAnchor.Char, 4);
    Doc.SetCaretAt(0, 1, 0, 0);
    EXPECT_EQ(Doc.CurCharFormat.Bold, 0);
    // Flag 4 clears a selection on the way.
    Doc.SetSelection(0, 0, 0, 3, 0);
    Doc.SetCaretAt(0, 1, 0, 4);
    EXPECT_FALSE(Doc.HasSelection());
}

// With something selected the caret keeps its place after a break, unless a selection is being
// dragged with the mouse, in this document's window or in another document's.
TEST_F(SelectionTest, CaretAfterABreakWithASelectionStepsBackOnlyWhileTheMouseSelects) {
    Doc.Paragraphs.clear();
    Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
    TPar& P = *Doc.Paragraphs.back();
    AddText(P, std::string("abcd") + char(scLineBreak) + "e");
    AddParMark(P);
    Doc.StoryCounts = {1, 0, 0, 0};
    Doc.ReindexParagraphs();
    P.Relayout(true, 8640);
    Doc.SetCompanion(TCompanionSlot::Window, std::make_unique<test::TFakeWindow>());
    TDoc Other{false}; // with a window
    Services.Shell.Documents = {&Doc, &Other};
    ASSERT_NE(Doc.Window(), nullptr);
    ASSERT_NE(Other.Window(), nullptr);
    auto& OwnWindow = static_cast<test::TFakeWindow&>(*Doc.Window());
    auto& OtherWindow = static_cast<test::TFakeWindow&>(*Other.Window());

    struct Case {
        uint32_t Own, Other;
        int32_t Caret;
    } Cases[] = {{0, 0, 5}, {4, 0, 4}, {0, 4, 4}, {1, 0, 5}};
    for (const Case& C : Cases) {
        OwnWindow.Flags = C.Own;
        OtherWindow.Flags = C.Other;
        Doc.SetSelection(0, 0, 0, 2, 0);
        Doc.SetCaretAt(0, 5, LineHintLater, 0);
        EXPECT_EQ(Doc.Caret.Char, C.Caret) << C.Own << " " << C.Other;
    }
    Services.Shell.Documents.clear();
}

TEST_F(SelectionTest, CurrentFormatFollowsTheSelectionAsItGrowsAndShrinks) {
    Doc.Paragraphs.clear();
    Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
    TPar& P = *Doc.Paragraphs.back();
    AddText(P, "plain ");
    AddRecord(P, cfBold, 1);
    AddText(P, "bold");
    AddParMark(P);
    Doc.StoryCounts = {1, 0, 0, 0};
    Doc.ReindexParagraphs();

    Doc.SetSelection(0, 0, 0, 3, 0);
    EXPECT_EQ(Doc.CurCharFormat.Bold, 0);
    Doc.SetSelection(0, 0, 0, 8, 0); // end moves out over the bold record
    EXPECT_EQ(Doc.CurCharFormat.Bold, NotSet);
    Doc.SetSelection(0, 0, 0, 5, 0); // and back in
    EXPECT_EQ(Doc.CurCharFormat.Bold, 0);
    Doc.SetSelection(0, 7, 0, 9, 0); // both ends moved
    EXPECT_EQ(Doc.CurCharFormat.Bold, 1);
    Doc.SetSelection(0, 2, 0, 9, 0); // start moves out
    EXPECT_EQ(Doc.CurCharFormat.Bold, NotSet);
    EXPECT_EQ(Doc.CurParFormat.Alignment, DefaultParFormat.Alignment);
}

TEST_F(SelectionTest, TypingFormatDoesNotSpreadAHighlightAtTheParagraphEnd) {
    Doc.Paragraphs.clear();
    Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
    TPar& P = *Doc.Paragraphs.back();
    AddText(P, "ab ");
    AddRecord(P, cfHighlight, 0x00FFFF);
    AddText(P, "word");
    AddParMark(P);
    Doc.StoryCounts = {1, 0, 0, 0};
    Doc.ReindexParagraphs();

    Doc.SetCaretAt(0, 7, 0, 0); // after the highlighted word, before the mark
    Doc.UpdateInsertFormat(Doc.Caret, false);
    EXPECT_EQ(Doc.CurCharFormat.Highlight, 0x00FFFF);
    EXPECT_EQ(Doc.TypingFormat.Highlight, AutoColor);
    EXPECT_EQ(Doc.FormatAfter.Highlight, 0x00FFFF);

    Doc.SetCaretAt(0, 5, 0, 0); // inside the word the highlight goes on
    Doc.UpdateInsertFormat(Doc.Caret, false);
    EXPECT_EQ(Doc.TypingFormat.Highlight, 0x00FFFF);

    // Typing at the caret takes the language for new text, not the caret's.
    Doc.DefaultLanguage = 1031;
    Doc.UpdateInsertFormat(Doc.Caret, false);
    EXPECT_EQ(Doc.TypingFormat.Language, 1031);
    EXPECT_EQ(Doc.CurCharFormat.Language, DefaultCharFormat.Language);
    Doc.DefaultLanguage = 0;

    // With a selection the typing format comes from its start, the highlight from the
    // current format.
    Doc.SetSelection(0, 0, 0, 5, 0);
    Doc.UpdateInsertFormat(Doc.Caret, false);
    EXPECT_EQ(Doc.TypingFormat.Highlight, AutoColor); // mixed: NotSet becomes automatic
    EXPECT_EQ(Doc.FormatBefore.Highlight, DefaultCharFormat.Highlight);
}

TEST_F(SelectionTest, SelectAllTakesTheCaretsStory) {
    Build(5);
    Doc.StoryCounts = {3, 2, 0, 0};
    Doc.SetCaretAt(4, 1, 0, 0);
    Doc.SelectAll();
    EXPECT_EQ(Ranges(), "[3,0-4,8)");
    EXPECT_TRUE(Doc.IsSelectionInNotes());
    TDocRange Main;
    Doc.GetMainTextRange(Main);
    EXPECT_EQ(Main.To.Par, 2);
    EXPECT_EQ(Main.To.Char, 8);
}

TEST_F(SelectionTest, ExtendingRepaintsOnlyWhatChanged) {
    Build(3);
    Doc.SetSelection(0, 1, 0, 3, 0);
    Services.Layout.Log.Clear();
    Doc.SetSelection(0, 1, 0, 5, 0); // one added piece
    EXPECT_EQ(Services.Layout.Log.Count("RedrawRange"), 1);
    Services.Layout.Log.Clear();
    Doc.SetSelection(0, 1, 0, 5, 0); // nothing changed
    EXPECT_EQ(Services.Layout.Log.Count("RedrawRange"), 0);
    Doc.SetSelection(0, 2, 0, 4, 0); // both ends moved in: two pieces
    EXPECT_EQ(Services.Layout.Log.Count("RedrawRange"), 2);
}

}  // namespace
}  // namespace mv
