// Shrinking by a page and the hyphenation settings through the operation door, over a layout
// stand-in whose page count follows the text's size and which counts the paginations.
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "foundation/MsgBox.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

using TMessageLog = test::TMessageRecorder;

// Pages: Before while the first character is larger than Threshold half-points, else After.
class TSizePagedLayout : public test::TFakeLayout {
public:
    int32_t Threshold = 20, Before = 3, After = 2;
    int Paginations = 0;
    int32_t PageCount(const TDoc& D) override {
        TDoc& Doc = const_cast<TDoc&>(D);
        return test::FormatAt(Doc, 0, 0).Size > Threshold ? Before : After;
    }
    void Paginate(TDoc& D, int32_t A, int32_t B, int32_t C) override {
        ++Paginations;
        test::TFakeLayout::Paginate(D, A, B, C);
    }
};

class ShrinkPageCountTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TSizePagedLayout Layout;
    TMessageLog Messages;
    TMsgDlgPresenter* OldPresenter = MsgDlgPresenter();
    std::unique_ptr<TDoc> Doc;

    void SetUp() override {
        test::SetDocumentLayout(&Layout);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        Doc = std::make_unique<TDoc>(false);
    }
    void TearDown() override {
        Doc.reset();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }
    // Two paragraphs of text at Size half-points, the second with a run at Size + 40.
    void Build(int32_t Size) {
        Doc->Paragraphs.clear();
        for (int i = 0; i < 2; ++i) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            AddRecord(*P, cfSize, Size);
            AddPlain(*P, "some text");
            if (i == 1) {
                AddRecord(*P, cfSize, Size + 40);
                AddPlain(*P, " larger");
            }
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {2, 0, 0, 0};
        Doc->ReindexParagraphs(0);
        MakePos(0, 3, Doc->Caret);
    }
    TPerformResult Shrink() { return Doc->PerformOperation(opShrinkPageCount, TOpArgs{}); }
};

TEST_F(ShrinkPageCountTest, TheSmallestStepThatDropsAPageIsKeptInFewRounds) {
    // 72 pt text drops a page only at 10 pt: stepping a half-point a round would paginate
    // 124 times.
    Build(144);
    const std::string Before = test::ParagraphSnapshot(*Doc);
    const TPerformResult R = Shrink();
    ASSERT_TRUE(R.Recorded());
    EXPECT_TRUE(Messages.Texts.empty());
    EXPECT_EQ(test::FormatAt(*Doc, 0, 0).Size, 20);
    // Every run went down by the same amount, the larger one too.
    EXPECT_EQ(test::FormatAt(*Doc, 1, 10).Size, 60);
    EXPECT_LE(Layout.Paginations, 30);
    ASSERT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->UndoList[0]->Kind, 4);
    // The selection and caret stay.
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 3);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    Doc->Redo();
    EXPECT_EQ(test::FormatAt(*Doc, 0, 0).Size, 20);
}

TEST_F(ShrinkPageCountTest, OneHalfPointIsOneRound) {
    Build(24);
    Layout.Threshold = 23;
    ASSERT_TRUE(Shrink().Recorded());
    EXPECT_EQ(test::FormatAt(*Doc, 0, 0).Size, 23);
    EXPECT_LE(Layout.Paginations, 3);
}

TEST_F(ShrinkPageCountTest, RefusalsChangeAndRecordNothing) {
    struct TCase {
        int32_t Size, Threshold, Before, After;
        const char* Message;
        int MaxPaginations;
    };
    const TCase Cases[] = {
        // One page.
        {24, 20, 1, 1, "Cannot shrink page count. Document has only one page.", 0},
        // Pages that never drop (forced page breaks): all sizes down to 1 pt are tried, in
        // few rounds, and taken back.
        {144, 0, 3, 2, "Cannot shrink page count.", 30},
        // Everything at 1 pt already.
        {2, 0, 3, 2, "Cannot shrink page count.", 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Message);
        Build(C.Size);
        if (C.Size == 2) {
            // The larger run too.
            Doc->Par(1).Text.Clear();
            Doc->Par(1).Chars.Clear();
            AddRecord(Doc->Par(1), cfSize, 2);
            AddPlain(Doc->Par(1), "tiny");
            AddParMark(Doc->Par(1));
            Doc->Par(1).TextChanged();
        }
        Layout.Threshold = C.Threshold;
        Layout.Before = C.Before;
        Layout.After = C.After;
        Layout.Paginations = 0;
        Messages.Texts.clear();
        const size_t Undo = Doc->UndoList.size();
        const std::string Before = test::ParagraphSnapshot(*Doc);
        const TPerformResult R = Shrink();
        EXPECT_EQ(R.Status, TPerformStatus::NothingChanged);
        ASSERT_EQ(Messages.Texts.size(), 1u);
        EXPECT_EQ(Messages.Texts[0], C.Message);
        EXPECT_EQ(Doc->UndoList.size(), Undo);
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
        EXPECT_LE(Layout.Paginations, C.MaxPaginations);
    }
}

TEST(HyphenationOptionsTest, TheSettingsAreOneUndoableOperation) {
    test::TFakeServices Services;
    TDoc Doc(false);
    const std::array<int32_t, 3> Old = Doc.HyphenationSettings;
    const std::array<int32_t, 3> New{TDoc::HyphAutomatic | TDoc::HyphCapitals, 360, 2};
    const TPerformResult R = Doc.PerformOperation(opHyphenationOptions, TOpArgs{std::any(New)});
    ASSERT_TRUE(R.Recorded());
    EXPECT_EQ(Doc.HyphenationSettings, New);
    EXPECT_EQ(Doc.UndoList.back()->Kind, 59);
    Doc.Undo();
    EXPECT_EQ(Doc.HyphenationSettings, Old);
    Doc.Redo();
    EXPECT_EQ(Doc.HyphenationSettings, New);
    // A record of another type is refused.
    EXPECT_EQ(Doc.PerformOperation(opHyphenationOptions, TOpArgs{std::any(1)}).Status,
              TPerformStatus::NotAvailable);
}

} // namespace
} // namespace mv
