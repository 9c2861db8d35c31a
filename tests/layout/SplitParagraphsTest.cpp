// Splitting paragraphs at their laid-out lines through the operation door, on a document laid
// out by the real layout: each line becomes a paragraph with its own text, and undo gives the
// paragraphs back exactly.
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;

class SplitParagraphs : public test::LayoutFixture {
protected:
    SplitParagraphs() {
        Doc = std::make_unique<TDoc>(false); // an undo list
    }
    // Paragraph 0 of Words words, then a short one (the other way round with LongLast); laid out
    // at the section's width.
    void Make(int32_t Words, bool LongLast = false) {
        Doc->Paragraphs.clear();
        std::string Long;
        for (int32_t w = 0; w < Words; ++w)
            Long += (w ? " word" : "Word") + std::to_string(w % 10);
        const std::string Short = "short";
        for (const std::string& T : {LongLast ? Short : Long, LongLast ? Long : Short}) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            AddPlain(*P, T);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {2, 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->UpdateSectionBounds();
        Doc->ClearUndoHistory();
        LineBuilding().ReformatAll(*Doc);
    }
    std::string ParText(int32_t p) {
        std::string S = test::PlainText(*Doc, p);
        while (!S.empty() && S.back() == ' ')
            S.pop_back();
        return S;
    }
};

TEST_F(SplitParagraphs, AParagraphOnFourLinesGivesFourParagraphs) {
    int32_t Words = 10;
    for (;; ++Words) {
        Make(Words);
        if (LineCount(0) >= 4) break;
        ASSERT_LT(Words, 400);
    }
    ASSERT_EQ(LineCount(0), 4);
    ASSERT_EQ(LineCount(1), 1);
    std::vector<std::string> Lines;
    for (int32_t l = 0; l < 4; ++l) {
        std::string S = LineText(l);
        if (S.back() == char(scParMark)) S.pop_back();
        while (!S.empty() && S.back() == ' ')
            S.pop_back();
        Lines.push_back(S);
    }
    const std::string Before = test::ParagraphSnapshot(*Doc);

    const TPerformResult R = Doc->PerformOperation(opSplitParagraphs, TOpArgs{0, 1});
    ASSERT_TRUE(R.Recorded());
    EXPECT_EQ(Doc->UndoList.back()->Kind, 26);
    ASSERT_EQ(Doc->ParCount(), 5);
    for (int32_t l = 0; l < 4; ++l)
        EXPECT_EQ(ParText(l), Lines[size_t(l)]) << l;
    EXPECT_EQ(ParText(4), "short");
    // The span is selected: from the first paragraph to the end of "short".
    ASSERT_EQ(Doc->Selection->Count(), 1);
    EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
    EXPECT_EQ(Doc->Selection->First()->To.Par, 4);

    const std::string After = test::ParagraphSnapshot(*Doc);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    Doc->Redo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), After);
}

TEST_F(SplitParagraphs, OneLineParagraphsStayAndNothingIsRecorded) {
    Make(2);
    ASSERT_EQ(LineCount(0), 1);
    Doc->Selection->SetRange(1, 0, 1, 2);
    const std::string Before = test::ParagraphSnapshot(*Doc);
    const TPerformResult R = Doc->PerformOperation(opSplitParagraphs, TOpArgs{0, 1});
    EXPECT_EQ(R.Status, TPerformStatus::NothingChanged);
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    // The selection is given back.
    ASSERT_EQ(Doc->Selection->Count(), 1);
    EXPECT_EQ(Doc->Selection->First()->From.Par, 1);
    EXPECT_EQ(Doc->Selection->First()->To.Char, 2);
}

// Paragraph indexes past the end stand for the last paragraph.
TEST_F(SplitParagraphs, IndexesPastTheEndMeanTheLastParagraph) {
    int32_t Words = 10;
    for (;; ++Words) {
        Make(Words, true);
        if (LineCount(1) >= 2) break;
        ASSERT_LT(Words, 400);
    }
    const int32_t Lines = LineCount(1);
    const std::string Before = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(Doc->PerformOperation(opSplitParagraphs, TOpArgs{7, 9}).Recorded());
    EXPECT_EQ(Doc->ParCount(), 1 + Lines);
    EXPECT_EQ(ParText(0), "short");
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
}

} // namespace
} // namespace mv
