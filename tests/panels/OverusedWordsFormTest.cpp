// The Overused Words window on a small document: Next selects the repeated phrase pair,
// "Always Ignore" stores it so that the next search skips it, the frequency list shows the
// counts and unwanted entries come first, and the occurrence buttons step through an entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/OverusedWordsForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/OverusedWords.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/TestSupport.h"

namespace mv::overused_form_test {
namespace {

class OverusedWordsFormTest : public ::testing::Test {
protected:
    OverusedWordsFormTest() {
        SavedOptions = Options.OverusedWords;
        SetOverusedCacheFolder(Cache.path().string());
        MsgDlgsSuppressed = true;
    }
    ~OverusedWordsFormTest() override {
        FreeOverusedWordsWindow();
        MsgDlgsSuppressed = false;
        ClearPendingMsgDlgs();
        FreeOverusedWordsData();
        SetOverusedCacheFolder("");
        Options.OverusedWords = SavedOptions;
    }
    std::string Selected(TDoc& Doc, int Range) {
        std::string S;
        if (!Doc.Selection || Doc.Selection->Count() <= Range) return S;
        Doc.GetRangeText(*Doc.Selection->Ranges(Range), S);
        return S;
    }

    TWindowlessRoot Root;
    test::TempDir Cache;
    TOverusedWordsOptions SavedOptions;
};

TEST_F(OverusedWordsFormTest, NextSelectsThePairAndAlwaysIgnoreSkipsIt) {
    auto Doc = test::LoadPanelRtf("\\lang1033 my house and my house\\par");
    ASSERT_TRUE(Doc);
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    W->UpdateControls();
    EXPECT_FALSE(W->IgnoreBtn->Enabled());
    W->NextBtn->Click();
    EXPECT_EQ(Selected(*Doc, 0), "my house");
    EXPECT_EQ(Selected(*Doc, 1), "my house");
    EXPECT_TRUE(W->IgnoreBtn->Enabled());
    W->IgnoreBtn->Click();
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_TRUE(GetOverusedWordsData(1033).IsIgnoredPair("my house", "my house"));
    // The stored lists carry the pair.
    std::vector<TOverusedRecord> Records;
    ASSERT_TRUE(ParseOverusedRecords(Options.OverusedWords.LangCustomData, Records));
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_NE(Records[0].Ignore.find("my house,my house"), std::string::npos);
    W->NextBtn->Click();
    EXPECT_FALSE(Doc->HasSelection()) << "no other repetition is reported";
    // An invalid distance searches nothing.
    W->MinDistUpDnEdt->SetText("0");
    W->NextBtn->Click();
    EXPECT_EQ(Options.OverusedWords.MinDistance, 15);
}

TEST_F(OverusedWordsFormTest, TheFrequencyListAndItsOccurrences) {
    auto Doc = test::LoadPanelRtf("\\lang1033 cat dog cat bird cat dog\\par");
    ASSERT_TRUE(Doc);
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    W->PgCtrl->SetActivePage(W->FrequenciesPage);
    W->RefreshFrequencies(0);
    ASSERT_GE(W->Entries().size(), 3u);
    EXPECT_EQ(W->Entries()[0].Text, "cat");
    EXPECT_EQ(W->EntryCountAt(0), 3);
    EXPECT_EQ(W->WordLstBx->Count(), int(W->Entries().size()));

    // Next Occurence steps through the highlighted entry, wrapping to the first.
    W->WordLstBx->SetItemIndex(0);
    MakePos(0, 0, Doc->Caret);
    W->NextOccurBtn->Click();
    EXPECT_EQ(Doc->Caret.Char, 8);
    W->PrevOccurBtn->Click();
    EXPECT_EQ(Doc->Caret.Char, 0);
    W->SelAllBtn->Click();
    ASSERT_TRUE(Doc->Selection);
    EXPECT_EQ(Doc->Selection->Count(), 3);

    // "bird" made unwanted comes first.
    for (int i = 0; i < W->WordLstBx->Count(); ++i)
        if (W->Entries()[size_t(i)].Text == "bird") W->WordLstBx->SetItemIndex(i);
    W->UpdateControls();
    ASSERT_TRUE(W->AddToUnwantedBtn->Enabled());
    W->AddToUnwantedBtn->Click();
    EXPECT_EQ(W->Entries()[0].Text, "bird");
    EXPECT_TRUE(W->RmvFromUnwantedBtn->Enabled());
    W->RmvFromUnwantedBtn->Click();
    EXPECT_EQ(W->Entries()[0].Text, "cat");
}

} // namespace
} // namespace mv::overused_form_test
