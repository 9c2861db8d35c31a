// Shrinking by a page and the manual hyphenation run on documents laid out and paginated by
// the real layout; every change undoes exactly.
#include <any>
#include <array>
#include <string>
#include <vector>

#include "document/Operations.h"
#include "document/PerformOp.h"
#include "foundation/MsgBox.h"
#include "layout/Hooks.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

using TPageCmdMessages = test::TMessageRecorder;

// Breaks after every second letter, in every language.
class TEvenHyphenator : public THyphenator {
public:
    bool HasData(int32_t) override { return true; }
    void Hyphenate(int32_t, const WideString& Word, std::vector<int32_t>& Points) override {
        Points.clear();
        // Stopping at i + 2 leaves at least two letters behind the last point: a five-letter word
        // gets only 2, a six-letter word 2 and 4.
        for (int32_t i = 2; i + 2 <= int32_t(Word.size()); i += 2)
            Points.push_back(i);
    }
};

// The dialog: takes the proposed break (or cancels at the Cancel-th word) and remembers the
// words it was shown.
class TDialogProofing : public TProofingServices {
public:
    std::vector<WideString> Words;
    // Compared with the zero-based index of the word just shown, so -1 matches no word and the run
    // goes through.
    int CancelAt = -1;
    bool BreakAtWordEnd = false; // the user moves the break behind the last letter
    int ManualHyphenationDialog(TDoc&, const WideString& Word, int32_t,
                                int32_t& BreakOffset) override {
        // The word is stored before the cancel test, so a cancelled word counts too: with CancelAt
        // 0, Words ends up holding one entry.
        Words.push_back(Word);
        if (BreakAtWordEnd) BreakOffset = int32_t(Word.size());
        if (int(Words.size()) - 1 == CancelAt) return 0;
        // An offset above zero answers 2 and a word without a proposed break answers 1; 0 is kept
        // for cancelling.
        return BreakOffset > 0 ? 2 : 1;
    }
};

// Fixture that puts its own hyphenator, dialog and message recorder behind the application's
// hooks, so commands run without real dialogs and the tests can check what would have been shown.
class PageCommandsLayout : public test::LayoutFixture {
protected:
    // The old layout hooks and, through its member initializer, the old presenter are read before
    // the body replaces them.
    PageCommandsLayout() : OldLayoutHooks(LayoutHooks()) {
        test::SetLayoutHook(&TLayoutHooks::Hyphenator, &Hyphenator);
        test::SetDocumentHook(&TDocumentHooks::Proofing, &Proofing);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        // A document that keeps undo.
        Doc = std::make_unique<TDoc>(false);
    }
    ~PageCommandsLayout() override {
        // The document goes first, while the hooks still point at live members of this fixture;
        // only then are the presenter and the layout hooks put back.
        Doc.reset();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        SetLayoutHooks(OldLayoutHooks);
    }

    // Body paragraphs of the texts at Size half-points on pages of 4 x 3 inches.
    void Build(const std::vector<std::string>& Texts, int32_t Size) {
        // The paragraphs are built directly, not through operations, so building adds no undo
        // entries of its own.
        Doc->Paragraphs.clear();
        for (const std::string& T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            // The size record comes before the text so that it governs the characters that follow
            // it.
            AddRecord(*P, cfSize, Size);
            AddPlain(*P, T);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        // All paragraphs are counted in the first story; the other three are empty.
        Doc->StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        for (auto& S : Doc->Sections) {
            TPageSetup& P = S->PageSetup;
            // Sizes are in twips, 1440 to the inch. Margins of half an inch leave 3 inches of text
            // width and 2 inches of height.
            P.PageWidth = 1440 * 4;
            P.PageHeight = 1440 * 3;
            P.LeftMargin = P.RightMargin = P.TopMargin = P.BottomMargin = 720;
            P.HeaderDistance = P.FooterDistance = 360;
            // Stored separately from the page width, so it has to agree with it: 5760 - 2 * 720 =
            // 4320.
            P.TextWidth = 1440 * 3;
        }
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdateSectionBounds();
        // Order matters: lines are built from the pixel metrics, and pages are filled with the
        // finished lines.
        DocLayout(*Doc).UpdatePixelMetrics();
        LineBuilding().ReformatAll(*Doc);
        Repaginate();
        MakePos(0, 0, Doc->Caret);
    }
    int32_t Repaginate() {
        // Drops the old pages first so the count comes from a full pagination. Lines are not
        // rebuilt here.
        DocLayout(*Doc).ResetPages();
        DocLayout(*Doc).PaginateAll();
        return DocLayout(*Doc).PageCount();
    }
    std::vector<std::string> Filler(int Count) {
        std::vector<std::string> T;
        for (int i = 0; i < Count; ++i)
            T.push_back("line " + std::to_string(i) + " of the filler text");
        return T;
    }

    TEvenHyphenator Hyphenator;
    TDialogProofing Proofing;
    TPageCmdMessages Messages;
    TMsgDlgPresenter* OldPresenter = MsgDlgPresenter();
    TLayoutHooks OldLayoutHooks;
};

TEST_F(PageCommandsLayout, ShrinkingStopsAtTheFirstSizeThatDropsAPage) {
    Build(Filler(40), 24);
    const int32_t Pages = DocLayout(*Doc).PageCount();
    ASSERT_GE(Pages, 3);
    const std::string Before = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(Doc->PerformOperation(opShrinkPageCount, TOpArgs{}).Recorded());
    EXPECT_TRUE(Messages.Texts.empty());
    const int32_t Size = test::FormatAt(*Doc, 0, 0).Size;
    EXPECT_LT(Size, 24);
    // The last paragraph must have the same size as the first, which shows that the whole text was
    // shrunk.
    EXPECT_EQ(test::FormatAt(*Doc, 39, 3).Size, Size);
    EXPECT_LT(Repaginate(), Pages);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    // No size between the original and the one kept drops a page.
    TDocRange All;
    Doc->GetMainTextRange(All);
    // Tries the sizes strictly between the two. If 21 was kept, 23 and 22 are tested; if 23 was
    // kept, the loop has nothing to do.
    for (int32_t S = 23; S > Size; --S) {
        TCharFormat F;
        ResetCharFormat(F);
        F.Size = S;
        ASSERT_TRUE(
            Doc->PerformOperation(opFormatFont, TOpArgs{std::monostate{}, All, F, uint8_t(0)})
                .Recorded());
        EXPECT_EQ(Repaginate(), Pages) << S;
        // Undoing inside the loop makes each size start from the original text.
        Doc->Undo();
    }
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
}

TEST_F(PageCommandsLayout, ShrinkingRefusesOnePageAndOnePointText) {
    struct TCase {
        int Pars;
        int32_t Size;
        const char* Message;
    } Cases[] = {
        {2, 24, "Cannot shrink page count. Document has only one page."},
        {400, 2, "Cannot shrink page count."},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Message);
        Build(Filler(C.Pars), C.Size);
        if (C.Size == 2) {
            // Guards the second case: were the 400 one-point lines to fit on one page, the refusal
            // would come for the other reason.
            ASSERT_GT(DocLayout(*Doc).PageCount(), 1);
        }
        Messages.Texts.clear();
        const std::string Before = test::ParagraphSnapshot(*Doc);
        const size_t Undo = Doc->UndoList.size();
        EXPECT_FALSE(Doc->PerformOperation(opShrinkPageCount, TOpArgs{}).Changed());
        ASSERT_EQ(Messages.Texts.size(), 1u);
        EXPECT_EQ(Messages.Texts[0], C.Message);
        // A refused command must leave no undo entry behind, besides leaving the text alone.
        EXPECT_EQ(Doc->UndoList.size(), Undo);
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    }
}

class HyphenationRun : public PageCommandsLayout {
protected:
    const std::string Long = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr";
    // Paragraphs 1 and 2 are marked "do not hyphenate"; paragraph 3's word holds an optional
    // hyphen already.
    void BuildRun() {
        Build({"aa " + Long + " zz", "bb " + Long + " yy", "cc " + Long + " xx", "dd "}, 24);
        Doc->Par(1).ParFormat.NoHyphenation = 1;
        Doc->Par(2).ParFormat.NoHyphenation = 1;
        TPar& P = Doc->Par(3);
        // Takes off the paragraph mark that Build appended, 8 units of Text and one entry of
        // Chars, so the word can go in before a new mark. Both arrays must shrink together.
        P.Text.SetSize(P.Text.Size - 8);
        P.Chars.SetSize(P.Chars.Size - 1);
        AddPlain(P, Long.substr(0, 5));
        AddRecord(P, rcSpecialChar, scOptionalHyphen);
        AddPlain(P, Long.substr(5) + " ww");
        AddParMark(P);
        // The text and the hyphenation attributes were changed behind the layout's back, so lines
        // and pages are built again.
        P.TextChanged();
        LineBuilding().ReformatAll(*Doc);
        Repaginate();
    }
    int OptionalHyphens(int32_t Par) {
        int N = 0;
        for (int32_t i = 0; i < Doc->Par(Par).Chars.Size; ++i)
            N += Doc->Par(Par).Chars.Data[i] == scOptionalHyphen;
        return N;
    }
};

TEST_F(HyphenationRun, OffersEveryLineEndWordAndCountsSkippedParagraphs) {
    BuildRun();
    const std::string Before = test::ParagraphSnapshot(*Doc);
    const std::array<int32_t, 3> OldSettings = Doc->HyphenationSettings;
    // Without a second line, paragraph 0 would have no word at a line end to offer.
    ASSERT_GT(Doc->Par(0).LineCount(), 1);
    const TDoc::THyphenationRunResult R = Doc->HyphenateRange({0, 0, 0});
    EXPECT_FALSE(R.Cancelled);
    EXPECT_EQ(R.Skipped, 2);
    ASSERT_EQ(Messages.Texts.size(), 1u);
    EXPECT_NE(Messages.Texts[0].find("Mervolin skipped over 2 paragraph(s) which had the "
                                     "\"Do not hyphenate\" attribute set."),
              std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(Messages.Texts[0].rfind("Hyphenation is complete.\r\r", 0), 0u);
    // The words of paragraphs 0 and 3 were offered, the one of 3 without its optional hyphen.
    ASSERT_GE(Proofing.Words.size(), 2u);
    EXPECT_EQ(Proofing.Words.front(), WideString(Long.begin(), Long.end()));
    EXPECT_EQ(Proofing.Words.back(), WideString(Long.begin(), Long.end()));
    EXPECT_GE(OptionalHyphens(0), 1);
    EXPECT_EQ(OptionalHyphens(1), 0);
    EXPECT_GE(OptionalHyphens(3), 1);
    // The first line of paragraph 0 now breaks at the typed hyphen.
    const TLine& L = *Doc->Par(0).Lines[0];
    EXPECT_EQ(Doc->Par(0).Chars.Data[L.FirstChar + L.CharCount - 1], scOptionalHyphen);
    // Every operation of the run is recorded as "Hyphenation" and goes with one undo.
    for (size_t i = 0; i < Doc->UndoList.size(); ++i)
        EXPECT_EQ(Doc->UndoList[i]->Kind, 59) << i;
    EXPECT_EQ(Doc->KindOverride(), 255); // later operations keep their own kind
    Doc->Undo();
    // -1 after a single undo means no step of the run is left to take back.
    EXPECT_EQ(Doc->UndoIndex, -1);
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Doc->HyphenationSettings, OldSettings);
}

TEST_F(HyphenationRun, ABreakMovedBehindTheWordTypesNoHyphen) {
    BuildRun();
    // The offset becomes 44, the word's length, so the dialog still accepts the break instead of
    // declining it.
    Proofing.BreakAtWordEnd = true;
    const TDoc::THyphenationRunResult R = Doc->HyphenateRange({0, 0, 0});
    EXPECT_FALSE(R.Cancelled);
    ASSERT_GE(Proofing.Words.size(), 2u);
    EXPECT_EQ(OptionalHyphens(0), 0);
    // The optional hyphen the word had is taken out and none comes back.
    EXPECT_EQ(OptionalHyphens(3), 0);
}

TEST_F(HyphenationRun, CancelStopsTheRunWithoutAMessage) {
    BuildRun();
    const std::string Before = test::ParagraphSnapshot(*Doc);
    Proofing.CancelAt = 0;
    const TDoc::THyphenationRunResult R = Doc->HyphenateRange({0, 0, 0});
    EXPECT_TRUE(R.Cancelled);
    EXPECT_TRUE(Messages.Texts.empty());
    EXPECT_EQ(Proofing.Words.size(), 1u);
    EXPECT_EQ(OptionalHyphens(0), 0);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);

    // Nothing to skip: the short message.
    Doc->ClearUndoHistory();
    Build({"aa " + Long + " zz"}, 24);
    // The proofing object is shared by both runs of this test, so cancelling is switched off
    // again.
    Proofing.CancelAt = -1;
    Messages.Texts.clear();
    Doc->HyphenateRange({0, 0, 0});
    ASSERT_EQ(Messages.Texts.size(), 1u);
    EXPECT_EQ(Messages.Texts[0], "Hyphenation is complete.");
}

} // namespace
} // namespace mv
