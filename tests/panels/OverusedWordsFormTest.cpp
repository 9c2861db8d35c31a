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
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "proofing/DocProofing.h"
#include "proofing/OverusedWords.h"
#include "proofing/WordFrequencies.h"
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

// A highlighted word that goes into a group when the forms are grouped stays highlighted in its
// group.
TEST_F(OverusedWordsFormTest, TheHighlightFollowsAWordIntoItsGroup) {
    auto Doc = test::LoadPanelRtf("\\lang1033 cat cat cat. A house. Two houses.\\par");
    ASSERT_TRUE(Doc);
    Options.OverusedWords.GroupInflected = false;
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    W->PgCtrl->SetActivePage(W->FrequenciesPage);
    W->RefreshFrequencies(0);
    for (int i = 0; i < W->WordLstBx->Count(); ++i)
        if (W->Entries()[size_t(i)].Text == "houses") W->WordLstBx->SetItemIndex(i);
    ASSERT_EQ(W->Entries()[size_t(W->WordLstBx->ItemIndex())].Text, "houses");
    W->InflectedBtn->Click();
    ASSERT_TRUE(Options.OverusedWords.GroupInflected);
    ASSERT_GE(W->WordLstBx->ItemIndex(), 1) << "the group, not the first entry";
    EXPECT_EQ(W->Entries()[size_t(W->WordLstBx->ItemIndex())].Text, "house / houses");
}

// "+" and "-" mark the entry in the list and in the document's counts without counting the
// document again: a phrase met once and no longer unwanted leaves the list.
TEST_F(OverusedWordsFormTest, AddAndRemoveUnwantedAdjustTheList) {
    auto Doc = test::LoadPanelRtf("\\lang1033 the red fox saw the red fox and a blue jay\\par");
    ASSERT_TRUE(Doc);
    Options.OverusedWords.ReportPhrases = true;
    // A phrase met once is listed while it is unwanted.
    const std::string Phrase = "blue jay";
    TOverusedWords_LangData& Lang = GetOverusedWordsData(1033);
    Lang.Unwanted.push_back(Phrase);
    Lang.SortLists();
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    W->PgCtrl->SetActivePage(W->FrequenciesPage);
    W->RefreshFrequencies(0);
    const auto IndexOf = [&](const std::string& Text) {
        for (size_t i = 0; i < W->Entries().size(); ++i)
            if (W->Entries()[i].Text == Text) return int(i);
        return -1;
    };
    ASSERT_EQ(IndexOf(Phrase), 0) << "the unwanted phrase comes first";
    ASSERT_EQ(W->EntryCountAt(0), 1);
    // A mark the document's list carries until it is counted again.
    TWordFrequencyData& Data = DocProofing(*Doc).WordFrequencies;
    Data.WordList->push_back({"(not counted again)", Data.WordList->front().Object});
    auto InDocList = [&](const std::string& Text) {
        return std::any_of(Data.WordList->begin(), Data.WordList->end(),
                           [&](const TWordListEntry& E) { return E.Text == Text; });
    };
    // "+" on "fox": first among the unwanted, marked in the document's list, nothing recounted.
    const int Fox = IndexOf("fox");
    ASSERT_GT(Fox, 0);
    W->WordLstBx->SetItemIndex(Fox);
    W->AddToUnwantedBtn->Click();
    EXPECT_TRUE(Lang.IsUnwanted("fox"));
    EXPECT_LT(IndexOf("fox"), 2) << "the unwanted entries come first";
    EXPECT_TRUE(InDocList("(not counted again)")) << "the document is not counted again";
    for (size_t i = 0; i < Data.WordList->size(); ++i)
        if ((*Data.WordList)[i].Text == "fox")
            EXPECT_TRUE(Data.FirstOccurrence(int32_t(i)).IsUnwanted);
    // "-" on the phrase met once: it leaves the list and the document's list.
    W->WordLstBx->SetItemIndex(IndexOf(Phrase));
    W->RmvFromUnwantedBtn->Click();
    EXPECT_FALSE(GetOverusedWordsData(1033).IsUnwanted(Phrase));
    for (const TFrequencyEntry& E : W->Entries())
        EXPECT_NE(E.Text, Phrase) << "the phrase met once leaves the list";
    EXPECT_FALSE(InDocList(Phrase)) << "and the document's list";
    EXPECT_TRUE(InDocList("(not counted again)"));
    // Activating the window again changes nothing: the adjusted list stands.
    W->RefreshFrequencies(0);
    EXPECT_EQ(IndexOf(Phrase), -1);
}

// An entry too long for its row shows whole, with its count, in a hint window over the row;
// an entry that fits shows none.
TEST_F(OverusedWordsFormTest, ACutEntryShowsWholeInAHint) {
    const std::string Long = "extraordinarily";
    auto Doc = test::LoadPanelRtf("\\lang1033 " + Long + " " + Long + " cat\\par");
    ASSERT_TRUE(Doc);
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    W->PgCtrl->SetActivePage(W->FrequenciesPage);
    W->RefreshFrequencies(0);
    ASSERT_EQ(W->Entries()[0].Text, Long);
    W->WordLstBx->SetWidth(60);
    const int Row = W->WordLstBx->ItemHeight();
    W->WordLstBx->ShowHintAt(TPoint{5, Row / 2});
    ASSERT_NE(W->EntryHint(), nullptr) << "the first entry is cut";
    EXPECT_EQ(W->EntryHintIndex(), 0);
    EXPECT_GT(W->EntryHint()->Width(), W->WordLstBx->ClientWidth());
    EXPECT_EQ(W->EntryHint()->Height(), Row + 2);
    W->WordLstBx->SetWidth(400);
    W->WordLstBx->ShowHintAt(TPoint{5, Row / 2});
    EXPECT_EQ(W->EntryHint(), nullptr) << "an entry that fits shows no hint";
    W->WordLstBx->ShowHintAt(TPoint{5, Row * 40});
    EXPECT_EQ(W->EntryHint(), nullptr) << "no entry under the pointer";
}

} // namespace
} // namespace mv::overused_form_test
