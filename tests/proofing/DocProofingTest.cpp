// The proofing companion of a document: the background check's restarts and the word being
// typed, tracked until the caret leaves it.
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "proofing/DocProofing.h"
#include "proofing/SpellcheckServices.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

// The layout stand-in that also keeps what the companion asks to repaint, and gives a
// position the line of its paragraph that holds it.
struct TPaintLayout : test::TFakeLayout {
    std::vector<TDocRange> Painted;
    TRect UpdateRegion{};
    void PaintRangeAt(TDoc& D, const TDocRange& R) override {
        TFakeLayout::PaintRangeAt(D, R);
        Painted.push_back(R);
    }
    void SetUpdateRegion(TDoc&, const TRect& R) override { UpdateRegion = R; }
    void LocatePosition(TDoc& D, TDocPos& P, bool) override {
        if (D.Par(P.Par).LineCount() > 0) P.Line = D.Par(P.Par).FindLine(P.Char, 0, false);
    }
};

// The proofing stand-in whose word starts at WordStart.
struct TWordProofing : test::TFakeProofing {
    int32_t WordStart = 0;
    void FindWordAt(TDoc& D, const TDocPos& Pos, TDocSpan& Span, int32_t& Extra) override {
        TFakeProofing::FindWordAt(D, Pos, Span, Extra);
        Span.Pos.Char = WordStart;
    }
};

class DocProofingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedFlags2 = Options.Spellcheck.Flags2;
        Options.Spellcheck.Flags2 = 1u << 7;
        Doc.InitNewDocument();
        TPar& First = Doc.Par(0);
        First.Text.Clear();
        First.Chars.Clear();
        test::AddPlain(First, "one two");
        test::AddParMark(First);
        Services.Shell.OpenDocs.insert(&Doc);
        Doc.SetFlag(dfTrackWords);
        P = &DocProofing(Doc);
    }
    void TearDown() override { Options.Spellcheck.Flags2 = SavedFlags2; }
    // Puts the recording layout and the word-placing proofing in place of the plain fakes.
    void UsePaintLayout() {
        TDocumentHooks H = DocumentHooks();
        H.SetLayout(&Paint);
        H.Proofing = &Words;
        SetDocumentHooks(H);
    }

    test::TFakeServices Services;
    TPaintLayout Paint;
    TWordProofing Words;
    TDoc Doc{true};
    uint16_t SavedFlags2 = 0;
    TDocProofing* P = nullptr;
};

TEST_F(DocProofingTest, TrackedWordIsCheckedOnceWhenTheCaretLeaves) {
    Services.Proofing.WordLength = 3;
    MakePos(0, 4, Doc.Caret);
    P->TrackWordAtCaret(false);
    EXPECT_TRUE(P->TrackedWordActive);
    EXPECT_TRUE(Services.Proofing.Log.Calls.empty()); // nothing is checked while typing

    // Checked as a word just typed (the spellchecker may count it for completion), and only
    // while the check runs.
    P->CheckTrackedWord(true);
    EXPECT_EQ(Services.Proofing.Log.Calls,
              (std::vector<std::string>{"RunSpellcheck 2 0-7 typed"}));
    EXPECT_FALSE(Doc.Flag(dfSpellCheckTracked));
    EXPECT_TRUE(Services.Layout.Log.Has("PaintRangeAt"));
    EXPECT_FALSE(P->TrackedWordActive);
    EXPECT_EQ(P->SpellState, 5);

    P->CheckTrackedWord(true);
    EXPECT_EQ(Services.Proofing.Log.Calls.size(), 1u);
}

TEST_F(DocProofingTest, NothingIsTrackedWithoutAutomaticChecking) {
    Options.Spellcheck.Flags2 = 0;
    Services.Proofing.WordLength = 3;
    P->TrackWordAtCaret(false);
    EXPECT_FALSE(P->TrackedWordActive);
}

TEST_F(DocProofingTest, RestartOnlyForOpenDocumentsAndNotWhileHeldBack) {
    P->SpellState = 1;
    P->RestartBackgroundSpellcheck();
    EXPECT_EQ(P->SpellState, 5);
    EXPECT_TRUE(Doc.Flag(dfSpellMarksStale));
    P->SpellState = 4;
    {
        TFlagScope NoRestart(Doc, dfNoSpellRestart);
        P->RestartBackgroundSpellcheck();
        EXPECT_EQ(P->SpellState, 4);
    }
    Services.Shell.OpenDocs.clear();
    P->RestartBackgroundSpellcheck();
    EXPECT_EQ(P->SpellState, 4);
}

// What the libraries below proofing ask of a document's check goes to its companion; a
// document never checked has none and gets the waiting state.
TEST_F(DocProofingTest, TheSpellcheckServicesAnswerFromTheCompanion) {
    TSpellcheckDocServices& S = SpellcheckDocServices();
    TDoc Other{true};
    Other.InitNewDocument();
    TDocSpan W;
    EXPECT_EQ(S.BackgroundSpellState(Other), 1);
    EXPECT_FALSE(S.TrackedWord(Other, W));
    S.CheckTrackedWord(Other, true);
    EXPECT_EQ(FindDocProofing(Other), nullptr) << "asking creates no companion";

    S.RestartBackgroundSpellcheck(Doc);
    EXPECT_EQ(S.BackgroundSpellState(Doc), 5);
    Services.Proofing.WordLength = 3;
    MakePos(0, 4, Doc.Caret);
    S.TrackWordAtCaret(Doc, false);
    ASSERT_TRUE(S.TrackedWord(Doc, W));
    EXPECT_EQ(W.Pos.Char, 4);
    EXPECT_EQ(W.Count, 3);
    EXPECT_TRUE(IsTrackedWordAt(Doc, W.Pos));
    MakePos(0, 5, W.Pos);
    EXPECT_FALSE(IsTrackedWordAt(Doc, W.Pos));
    S.CheckTrackedWord(Doc, false);
    EXPECT_FALSE(S.TrackedWord(Doc, W));
}

// Refreshing the marks repaints the whole view, and only once the background check runs.
TEST_F(DocProofingTest, RefreshingTheMarksRepaintsTheWholeViewOnceTheCheckRuns) {
    UsePaintLayout();
    Doc.SetFlag(dfSpellMarksStale);
    P->SpellState = 1;
    P->RefreshSpellingMarks();
    EXPECT_FALSE(Paint.Log.Has("PaintVisiblePages"));
    EXPECT_TRUE(Doc.Flag(dfSpellMarksStale));

    P->SpellState = 5;
    P->RefreshSpellingMarks();
    EXPECT_TRUE(Paint.Log.Has("PaintVisiblePages"));
    EXPECT_FALSE(Doc.Flag(dfSpellMarksStale));
    const TRect View = Doc.Window() ? Doc.Window()->ViewRect() : TRect{};
    EXPECT_EQ(Paint.UpdateRegion, (TRect{0, 0, View.Width(), View.Height()}));
}

// A word typed across a line break: the marks already drawn on the line above the caret's,
// from the word's start to the caret's line, are painted away as typing goes on.
TEST_F(DocProofingTest, AWordRunningOntoTheCaretsLineRepaintsTheLineAbove) {
    UsePaintLayout();
    Paint.LineChars = 2;
    Paint.BuildLines(Doc.Par(0), 0, 0); // "on" "e " "tw" "o" and the mark
    Words.WordStart = 4;
    Words.WordLength = 3;
    MakePos(0, 7, Doc.Caret);
    Doc.Caret.Line = 3;
    P->TrackWordAtCaret(true);
    ASSERT_EQ(Paint.Painted.size(), 1u);
    EXPECT_EQ(Paint.Painted[0].From.Char, 4);
    EXPECT_EQ(Paint.Painted[0].To.Char, 6);

}

// The check of a word on its paragraph's last line repaints on to the start of the next
// paragraph of the same story, where the word's marks may have been drawn.
TEST_F(DocProofingTest, AWordOnAParagraphsLastLineRepaintsToTheNextParagraph) {
    UsePaintLayout();
    test::SetPlainBody(Doc, std::vector<std::string>{"one two", "three"});
    for (int32_t i = 0; i < 2; ++i) {
        TPar& Par = Doc.Par(i);
        Paint.BuildLines(Par, 0, 0);
        Par.Flags |= pfLaidOut;
        Par.Lines.back()->Page = Paint.AddPage();
    }
    Words.WordStart = 4;
    Words.WordLength = 3;
    MakePos(0, 5, Doc.Caret);
    P->TrackWordAtCaret(false);
    P->CheckTrackedWord(true);
    ASSERT_EQ(Paint.Painted.size(), 1u);
    EXPECT_EQ(Paint.Painted[0].To.Par, 1);
    EXPECT_EQ(Paint.Painted[0].To.Char, 0);
}

} // namespace
} // namespace mv
