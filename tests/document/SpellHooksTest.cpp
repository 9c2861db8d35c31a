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

TEST_F(SpellHooksTest, DictionaryCaseFallsBackToTheWord) {
    WideString R = u"x";
    GetDictionaryCase(&Doc, u"", 0x409, R);
    EXPECT_TRUE(R.empty());
    GetDictionaryCase(&Doc, u"paris", 0x409, R);
    EXPECT_EQ(R, u"paris");
}

}  // namespace
}  // namespace mv
