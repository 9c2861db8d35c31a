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

    test::TFakeServices Services;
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

} // namespace
} // namespace mv
