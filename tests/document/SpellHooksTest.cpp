#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/SpellHooks.h"
#include "foundation/Options.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

class SpellHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedFlags2 = Options.Spellcheck.Flags2;
        Options.Spellcheck.Flags2 = 1u << 7;
        Doc.InitNewDocument();
        TPar& P = Doc.Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        test::AddPlain(P, "one two");
        test::AddParMark(P);
        Services.Shell.OpenDocs.insert(&Doc);
        Doc.SetFlag(dfTrackWords);
        Doc.SetFlag(dfSpellCheckTracked);
    }
    void TearDown() override { Options.Spellcheck.Flags2 = SavedFlags2; }

    test::TFakeServices Services;
    TDoc Doc{true};
    uint16_t SavedFlags2 = 0;
};

TEST_F(SpellHooksTest, TrackedWordIsCheckedOnceWhenTheCaretLeaves) {
    Services.Proofing.WordLength = 3;
    MakePos(0, 4, Doc.Caret);
    Doc.TrackWordAtCaret(false);
    EXPECT_TRUE(Doc.TrackedWordActive);
    EXPECT_TRUE(Services.Proofing.Log.Calls.empty()); // nothing is checked while typing

    Doc.CheckTrackedWord(true);
    EXPECT_EQ(Services.Proofing.Log.Calls, (std::vector<std::string>{"RunSpellcheck 2 0-7"}));
    EXPECT_TRUE(Services.Layout.Log.Has("PaintRangeAt"));
    EXPECT_FALSE(Doc.TrackedWordActive);
    EXPECT_EQ(Doc.SpellState, 5);

    Doc.CheckTrackedWord(true);
    EXPECT_EQ(Services.Proofing.Log.Calls.size(), 1u);
}

TEST_F(SpellHooksTest, NothingIsTrackedWithoutAutomaticChecking) {
    Options.Spellcheck.Flags2 = 0;
    Services.Proofing.WordLength = 3;
    Doc.TrackWordAtCaret(false);
    EXPECT_FALSE(Doc.TrackedWordActive);
}

TEST_F(SpellHooksTest, RestartOnlyForOpenDocumentsAndNotWhileHeldBack) {
    Doc.SpellState = 1;
    Doc.RestartBackgroundSpellcheck();
    EXPECT_EQ(Doc.SpellState, 5);
    EXPECT_TRUE(Doc.Flag(dfSpellMarksStale));
    Doc.SpellState = 4;
    {
        TFlagScope NoRestart(Doc, dfNoSpellRestart);
        Doc.RestartBackgroundSpellcheck();
        EXPECT_EQ(Doc.SpellState, 4);
    }
    Services.Shell.OpenDocs.clear();
    Doc.RestartBackgroundSpellcheck();
    EXPECT_EQ(Doc.SpellState, 4);
}

TEST_F(SpellHooksTest, DictionaryCaseFallsBackToTheWord) {
    WideString R = u"x";
    GetDictionaryCase(&Doc, u"", 0x409, R);
    EXPECT_TRUE(R.empty());
    GetDictionaryCase(&Doc, u"paris", 0x409, R);
    EXPECT_EQ(R, u"paris");
}

}  // namespace
}  // namespace mv
