// The Go To window: the index arithmetic of typed numbers as a table, the numbering of
// paragraphs (empty ones are not counted), and as a user on a small document: Go To page 2,
// "+3" limited at the last page, a bookmark, Next disabled on the last page, notes absent.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "layout/DocLayout.h"
#include "panels/GoToForm.h"
#include "panels/GoToRules.h"
#include "tests/panels/PanelTestDocs.h"

namespace mv {
namespace {

TEST(GoToRulesTest, TypedNumbersNameAnIndex) {
    struct TCase {
        const char* Text;
        int32_t Current, Limit;
        bool Valid;
        int32_t Index;
    } Cases[] = {
        {"", 1, 4, true, 2},   // next
        {"3", 0, 4, true, 2},  // absolute
        {"+3", 1, 4, true, 3}, // page 2 of 4 plus 3: the last page
        {"+1", 1, 4, true, 2}, {"-1", 2, 4, true, 1},
        {"-9", 2, 4, true, 0}, // not before the first
        {"0", 2, 4, false, 0}, {"x2", 2, 4, false, 0},
        {"+", 2, 4, false, 0}, {"99999999999", 2, 4, false, 0},
    };
    for (const TCase& C : Cases) {
        int32_t Index = -7;
        EXPECT_EQ(GoToTargetIndex(C.Text, C.Current, C.Limit, Index), C.Valid) << C.Text;
        if (C.Valid) EXPECT_EQ(Index, C.Index) << C.Text;
    }
}

// Before Go the number, its sign taken off, must be a whole number from 1 to the limit.
TEST(GoToRulesTest, TypedNumbersAreCheckedAgainstTheLimit) {
    const std::pair<const char*, TGoToNumberCheck> Cases[] = {
        {"", gncValid},
        {"4", gncValid},
        {"+3", gncValid},
        {"-4", gncValid},
        {"5", gncOutOfRange},
        {"+5", gncOutOfRange},
        {"0", gncOutOfRange},
        {"x", gncInvalid},
        {"-", gncInvalid},
        {"2.5", gncInvalid},
        {"99999999999", gncInvalid},
    };
    for (const auto& [Text, Check] : Cases)
        EXPECT_EQ(CheckGoToNumber(Text, 4), Check) << Text;
}

class GoToFormTest : public ::testing::Test {
protected:
    std::unique_ptr<TDoc> Load(const std::string& Body) { return test::LoadPanelRtf(Body); }
    void TearDown() override { FreeGoToWindow(); }
    TWindowlessRoot Root;
};

TEST_F(GoToFormTest, EmptyParagraphsAreNotCounted) {
    auto Doc = Load("A\\par\\par B\\par");
    ASSERT_TRUE(Doc);
    TDocPos Pos;
    ASSERT_TRUE(GoToPositionOf(*Doc, gtParagraph, 1, Pos));
    EXPECT_EQ(Pos.Par, 2);
    EXPECT_EQ(GoToCountOf(*Doc, gtParagraph).Limit, 2);
}

TEST_F(GoToFormTest, GoesToPagesAndBookmarks) {
    auto Doc = Load("One\\par\\page Two\\par\\page {\\*\\bkmkstart Mark}Three{\\*\\bkmkend Mark}"
                    "\\par\\page Four\\par");
    ASSERT_TRUE(Doc);
    TGoToForm* W = ShowGoToWindow(*Doc);
    ASSERT_TRUE(W);
    W->SelectTarget(gtPage);
    ASSERT_EQ(GoToCountOf(*Doc, gtPage).Limit, 4);
    EXPECT_EQ(W->GoToBtn->Caption(), "&Next");
    EXPECT_FALSE(W->PrevBtn->Enabled());
    W->NumUpDnEdt->SetText("2");
    EXPECT_EQ(W->GoToBtn->Caption(), "&Go");
    W->GoClick();
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_EQ(DocLayout(*Doc).PageOfPos(Doc->Caret.Par, Doc->Caret.Char), 1);
    W->NumUpDnEdt->SetText("+3"); // from page 2 of 4: page 4
    W->GoClick();
    EXPECT_EQ(Doc->Caret.Par, 3);
    EXPECT_EQ(W->NumUpDnEdt->Text(), "+3");
    W->NumUpDnEdt->SetText(""); // Next on the last page
    EXPECT_FALSE(W->GoToBtn->Enabled());
    EXPECT_TRUE(W->PrevBtn->Enabled());
    W->PrevClick();
    EXPECT_EQ(Doc->Caret.Par, 2);

    W->SelectTarget(gtBookmark);
    EXPECT_TRUE(W->NameCmbBx->Visible());
    EXPECT_FALSE(W->NumUpDnEdt->Visible());
    ASSERT_EQ(W->NameCmbBx->Items().Count(), 1);
    Doc->SetCaretAt(0, 0, 0, 0);
    W->GoClick();
    EXPECT_EQ(Doc->Caret.Par, 2);
    EXPECT_FALSE(Doc->CanUndo()); // moving changes nothing

    W->SelectTarget(gtFootnote); // none in this document
    W->NumUpDnEdt->SetText("1");
    EXPECT_FALSE(W->GoToBtn->Enabled());

    Doc->ViewMode = vmDraft; // Draft: no pages
    W->UpdateControls();
    EXPECT_EQ(W->GoToLstBx->Items().IndexOf("Page"), -1);
    EXPECT_EQ(W->Target(), gtFootnote);
    Doc->ViewMode = vmPrintLayout;
    W->UpdateControls();
    EXPECT_EQ(W->GoToLstBx->Items().IndexOf("Page"), 0);
}

// Lines are counted over the wrapped lines of the main text: line 2 starts inside the long
// first paragraph, the last line is the last paragraph's.
TEST_F(GoToFormTest, LinesOfWrappedParagraphs) {
    std::string Long;
    for (int i = 0; i < 80; ++i)
        Long += "word" + std::to_string(i) + " ";
    auto Doc = Load(Long + "\\par Last\\par");
    ASSERT_TRUE(Doc);
    const TGoToCount C = GoToCountOf(*Doc, gtLine);
    ASSERT_GE(C.Limit, 3);
    EXPECT_EQ(C.Current, 0);
    TDocPos Pos;
    ASSERT_TRUE(GoToPositionOf(*Doc, gtLine, 1, Pos));
    EXPECT_EQ(Pos.Par, 0);
    EXPECT_GT(Pos.Char, 0);
    EXPECT_EQ(Doc->Par(0).FindLine(Pos.Char, 0, false), 1);
    EXPECT_EQ(Doc->Par(0).FindLine(Pos.Char - 1, 0, false), 0);
    ASSERT_TRUE(GoToPositionOf(*Doc, gtLine, C.Limit - 1, Pos));
    EXPECT_EQ(Pos.Par, Doc->ParCount() - 1 - (Doc->Par(Doc->ParCount() - 1).CharCount() <= 1));
    EXPECT_FALSE(GoToPositionOf(*Doc, gtLine, C.Limit, Pos));
}

} // namespace
} // namespace mv
