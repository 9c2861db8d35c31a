// Envelopes on laid-out pages: a section of their own with empty headers and footers, the
// page of the envelope's size, the addresses placed in the envelope styles, and the count of
// envelope pages at the end; one undo gives the document back.
#include <string>

#include "document/Operations.h"
#include "document/PerformOp.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "layout/Envelopes.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;

class EnvelopeTest : public test::LayoutFixture {
protected:
    TOptions SavedOptions = Options;

    EnvelopeTest() {
        Doc = std::make_unique<TDoc>(false);
        TEnvelopeOptions& E = Options.Internal.Envelopes;
        E.Width = 9360;
        E.Height = 5220;
        E.DA_Left = 4000;
        E.DA_Top = 5000;
        E.RA_Left = 1000;
        E.RA_Top = 1000;
        E.AddrFont.clear();
    }
    ~EnvelopeTest() override { Options = SavedOptions; }

    void Body(const std::vector<std::string>& Texts) {
        Doc->Paragraphs.clear();
        for (const std::string& T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            AddPlain(*P, T);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdateSectionBounds();
        LineBuilding().ReformatAll(*Doc);
        const int32_t Last = int32_t(Texts.size()) - 1;
        Doc->SetCaretAt(Last, Doc->Par(Last).CharCount() - 1, 0, 4);
    }
    TPerformResult Envelope(const std::string& Address, const std::string& Return, uint8_t Keep) {
        return Doc->PerformOperation(opEnvelope, TOpArgs{Address, Return, Keep});
    }
    int32_t StyleId(int32_t Par) { return (*Doc->Styles)[Doc->Par(Par).ParFormat.Style].BuiltInId; }
    int32_t Pages() {
        DocLayout(*Doc).ResetPages();
        DocLayout(*Doc).PaginateAll();
        return DocLayout(*Doc).PageCount();
    }
};

TEST_F(EnvelopeTest, AnEnvelopeGetsASectionOfItsOwnWithTheAddressesPlaced) {
    Body({"Dear reader,", "the letter."});
    const std::string Before = test::ParagraphSnapshot(*Doc);
    const int32_t StylesBefore = Doc->Styles->Count();
    const std::array<TField*, 6> AreasBefore = Doc->Sections[0]->HeaderFooterAreas;
    ASSERT_EQ(Pages(), 1);

    ASSERT_TRUE(
        Envelope("Ann Smith\r\n1 High Street\r\nTown\r\n\r\n", "Me\r\nMy Street\r\nMy Town", 1)
            .Recorded());
    EXPECT_EQ(Doc->UndoList.back()->Kind, 56);
    ASSERT_EQ(Doc->Sections.size(), 2u);
    Doc->UpdateSectionBounds();
    TSection* Env = Doc->SectionOfPar(Doc->StoryCounts[stBody] - 1);
    TSection* Letter = Doc->SectionOfPar(0);
    ASSERT_NE(Env, Letter);
    // The letter keeps what it showed; the envelope has six empty areas of its own.
    EXPECT_EQ(Letter->HeaderFooterAreas, AreasBefore);
    for (TField* A : Env->HeaderFooterAreas) {
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->Kind, fkHeaderFooter);
    }
    EXPECT_EQ(Doc->StoryCounts[stHeadersFooters], 6);
    const TPageSetup& P = Env->PageSetup;
    EXPECT_EQ(P.PageWidth, 9360);
    EXPECT_EQ(P.PageHeight, 5220);
    EXPECT_TRUE(P.Landscape());
    EXPECT_EQ(P.LeftMargin, 0);
    EXPECT_EQ(P.TopMargin, 0);

    // Return address: three paragraphs in "Envelope Return" at 10 % / 10 %; the delivery
    // address (its trailing line ends dropped) in "Envelope Address" at 40 % and 50 % less
    // the height the return address took.
    ASSERT_GE(Doc->Styles->IndexOfBuiltIn(36), 0);
    ASSERT_GE(Doc->Styles->IndexOfBuiltIn(37), 0);
    const int32_t R = Env->FirstPar;
    ASSERT_EQ(Doc->StoryCounts[stBody], R + 6);
    for (int32_t p = R; p < R + 3; ++p) {
        EXPECT_EQ(StyleId(p), 37) << p;
        EXPECT_EQ(Doc->Par(p).ParFormat.LeftIndent, 936) << p;
    }
    for (int32_t p = R + 3; p < R + 6; ++p) {
        EXPECT_EQ(StyleId(p), 36) << p;
        EXPECT_EQ(Doc->Par(p).ParFormat.LeftIndent, 3744) << p;
    }
    EXPECT_EQ(test::PlainText(*Doc, R + 5), "Town");
    EXPECT_EQ(Doc->Par(R).ParFormat.SpaceBefore, 522);
    // Three one-line paragraphs alike (the first one's line now also holds its space
    // before, which counts on its own).
    ASSERT_EQ(Doc->Par(R + 1).LineCount(), 1);
    const int32_t ReturnLines = Doc->ScreenToTwips(3 * Doc->Par(R + 1).Lines[0]->Height);
    ASSERT_GT(ReturnLines, 0);
    EXPECT_EQ(Doc->Par(R + 3).ParFormat.SpaceBefore, 2610 - 522 - ReturnLines);

    EXPECT_EQ(Pages(), 2);
    EXPECT_EQ(CountEnvelopePages(*Doc), 1);

    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Doc->Sections.size(), 1u);
    EXPECT_EQ(Doc->Styles->Count(), StylesBefore);
    EXPECT_EQ(Doc->Sections[0]->HeaderFooterAreas, AreasBefore);
    EXPECT_EQ(Pages(), 1);
    EXPECT_EQ(CountEnvelopePages(*Doc), 0);
}

TEST_F(EnvelopeTest, AnEmptyDocumentKeepsItsOnlySectionWhenAsked) {
    struct TCase {
        uint8_t Keep;
        size_t Sections;
    } Cases[] = {{1, 1}, {0, 2}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Keep));
        Body({""});
        const std::string Before = test::ParagraphSnapshot(*Doc);
        ASSERT_TRUE(Envelope("Ann Smith", "", C.Keep).Recorded());
        EXPECT_EQ(Doc->Sections.size(), C.Sections);
        EXPECT_EQ(Doc->Sections.back()->PageSetup.PageWidth, 9360);
        // Without a return address the delivery address sits at its own height.
        const int32_t A = Doc->StoryCounts[stBody] - 1;
        EXPECT_EQ(StyleId(A), 36);
        EXPECT_EQ(Doc->Par(A).ParFormat.SpaceBefore, 2610);
        // A first page never counts as an envelope.
        const int32_t N = Pages();
        EXPECT_EQ(CountEnvelopePages(*Doc), N - 1);
        Doc->Undo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
        EXPECT_EQ(Doc->Sections.size(), 1u);
        Doc->ClearUndoHistory();
    }
}

} // namespace
} // namespace mv
