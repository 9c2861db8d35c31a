// The Overused Words window on a small document: Next selects the repeated phrase pair,
// "Always Ignore" stores it so that the next search skips it, the frequency list shows the
// counts and unwanted entries come first, and the occurrence buttons step through an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "foundation/CodePages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/OverusedWordsForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "proofing/DocProofing.h"
#include "proofing/OverusedWords.h"
#include "proofing/WordFrequencies.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"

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
        Application->OnModalBegin = nullptr;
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

    // The window on the frequencies of a document whose first entry, Long, is cut in a list
    // 60 pixels wide; null when the document did not load or Long is not first.
    TOverusedWordsForm* WithACutEntry(const std::string& Long) {
        CutDoc = test::LoadPanelRtf("\\lang1033 " + Long + " " + Long + " cat\\par");
        if (!CutDoc) return nullptr;
        TOverusedWordsForm* W = ShowOverusedWordsWindow();
        W->SetDoc(CutDoc.get());
        W->PgCtrl->SetActivePage(W->FrequenciesPage);
        W->RefreshFrequencies(0);
        if (W->Entries().empty() || W->Entries()[0].Text != Long) return nullptr;
        W->WordLstBx->SetWidth(60);
        return W;
    }

    TWindowlessRoot Root;
    test::TempDir Cache;
    std::unique_ptr<TDoc> CutDoc;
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
    TOverusedWordsForm* W = WithACutEntry(Long);
    ASSERT_NE(W, nullptr);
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


// The custom lists' editor: a line typed with blanks after its commas is kept as its words
// joined by bare commas, in the lists of the document's language, and a document whose typing
// carries no language edits the English lists.
TEST_F(OverusedWordsFormTest, CustomListLinesKeepTheirWordsWhole) {
    auto Doc = test::LoadPanelRtf("\\lang1033 my house and our house\\par");
    ASSERT_TRUE(Doc);
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    struct TRow {
        uint16_t TypingLanguage;
        const char* Typed;
        const char* Stored;
    };
    const TRow Rows[] = {
        {1033, "my house, our house", "my house,our house"},
        {1033, "bad ,  worse,worst", "bad,worse,worst"},
        {0, "close,  closing", "close,closing"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Typed);
        Doc->TypingFormat.Language = Row.TypingLanguage;
        std::string Caption;
        Application->OnModalBegin = [&](platform::TComponent* M) {
            auto* F = dynamic_cast<TStrLstEditForm*>(M);
            ASSERT_NE(F, nullptr);
            Caption = F->Caption();
            F->StrEdt->SetText(Row.Typed);
            F->AddBtn->Click();
            F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
        };
        W->IgnoredBtn->Click();
        EXPECT_EQ(Caption, "Words to ignore: " + GetLanguageName(0x0409));
        const std::vector<std::string>& Pairs = GetOverusedWordsData(1033).WordsToIgnore;
        EXPECT_NE(std::find(Pairs.begin(), Pairs.end(), Row.Stored), Pairs.end());
    }
    // The stored lists carry the lines as they were kept.
    std::vector<TOverusedRecord> Records;
    ASSERT_TRUE(ParseOverusedRecords(Options.OverusedWords.LangCustomData, Records));
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_NE(Records[0].Ignore.find("my house,our house"), std::string::npos);
}

// The cut entry's hint shows the text at the list's font size: a larger list font makes a
// wider hint, wide enough for the whole text in that font.
TEST_F(OverusedWordsFormTest, TheHintTakesTheListsFontSize) {
    const std::string Long = "extraordinarily";
    TOverusedWordsForm* W = WithACutEntry(Long);
    ASSERT_NE(W, nullptr);
    const int Row = W->WordLstBx->ItemHeight();
    auto HintWidthAt = [&](int Size) {
        W->WordLstBx->Font().SetSize(Size);
        W->WordLstBx->ShowHintAt(TPoint{5, Row / 2});
        return W->EntryHint() ? W->EntryHint()->Width() : 0;
    };
    const int Small = HintWidthAt(8);
    const int Large = HintWidthAt(24);
    platform::TCanvas Measure;
    Measure.Font().SetName("Arial");
    Measure.Font().SetSize(24);
    EXPECT_GT(Large, Small);
    EXPECT_GE(Large, Measure.TextWidth(platform::TStrings::ToWide(Long)));
}

// A row of the frequency list: its count, in bold at the right, stands on the same line as the
// entry's text, both in the middle of the row however tall the row is.
TEST_F(OverusedWordsFormTest, TheCountStandsOnTheEntrysLine) {
    auto Doc = test::LoadPanelRtf("\\lang1033 1999 and 1999 and 1999\\par");
    ASSERT_TRUE(Doc);
    Options.OverusedWords.ReportNumerals = true;
    Options.OverusedWords.AlphaSort = false;
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    W->PgCtrl->SetActivePage(W->FrequenciesPage);
    W->RefreshFrequencies(0);
    int Numeral = -1;
    for (size_t i = 0; i < W->Entries().size(); ++i)
        if (W->Entries()[i].Text == "1999") Numeral = int(i);
    ASSERT_GE(Numeral, 0);
    ASSERT_EQ(W->EntryCountAt(Numeral), 3);
    W->WordLstBx->SetItemHeight(48);
    W->WordLstBx->SetHeight(48 * int(W->Entries().size() + 1) + 8);
    W->WordLstBx->SetTopIndex(Numeral);
    W->WordLstBx->SetItemIndex(-1);
    test::ProcessEvents();
    const platform::TBitmapPixels Img = test::GrabImage(W->WordLstBx);
    ASSERT_FALSE(Img.Empty());
    const int Y0 = (Numeral - W->WordLstBx->TopIndex()) * 48;
    ASSERT_GE(Img.Height, Y0 + 48);
    const uint32_t Back =
        Img.Pixels[size_t(Img.Width) * size_t(Y0 + 24) + size_t(Img.Width / 2)] & 0xFFFFFF;
    // The lowest row of ink in the row's columns [From, To).
    auto Baseline = [&](int From, int To) {
        int Low = -1;
        for (int y = Y0; y < Y0 + 48; ++y)
            for (int x = From; x < To; ++x)
                if ((Img.Pixels[size_t(y) * size_t(Img.Width) + size_t(x)] & 0xFFFFFF) != Back)
                    Low = y;
        return Low;
    };
    const int Text = Baseline(3, Img.Width / 2);
    const int Count = Baseline(Img.Width / 2, Img.Width - 3);
    ASSERT_GT(Text, 0);
    EXPECT_NEAR(Count, Text, 1) << "the count stands on the text's line";
    EXPECT_GT(Text - Y0, 24) << "in the middle of the row, not at its top";
}

// "Unwanted..." edits the language's unwanted list: every line the user leaves in it is
// unwanted afterwards, the first as well as the rest, and the list is counted again with them
// in red at the top.
TEST_F(OverusedWordsFormTest, TheUnwantedEditorKeepsEveryLine) {
    auto Doc = test::LoadPanelRtf("\\lang1033 cat dog cat bird cat dog ant ant\\par");
    ASSERT_TRUE(Doc);
    Options.OverusedWords.BringUnwantedToTop = true;
    TOverusedWordsForm* W = ShowOverusedWordsWindow();
    W->SetDoc(Doc.get());
    W->PgCtrl->SetActivePage(W->FrequenciesPage);
    W->RefreshFrequencies(0);
    ASSERT_EQ(W->Entries()[0].Text, "cat");
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* F = dynamic_cast<TStrLstEditForm*>(M);
        ASSERT_NE(F, nullptr);
        for (const char* Word : {"ant", "bird"}) {
            F->StrEdt->SetText(Word);
            F->AddBtn->Click();
        }
        F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    };
    W->UnwantedBtn->Click();
    const TOverusedWords_LangData& Lang = GetOverusedWordsData(1033);
    EXPECT_TRUE(Lang.IsUnwanted("ant"));
    EXPECT_TRUE(Lang.IsUnwanted("bird"));
    ASSERT_GE(W->Entries().size(), 3u);
    std::vector<std::string> Top{W->Entries()[0].Text, W->Entries()[1].Text};
    std::sort(Top.begin(), Top.end());
    EXPECT_EQ(Top, (std::vector<std::string>{"ant", "bird"}));
}

} // namespace
} // namespace mv::overused_form_test
