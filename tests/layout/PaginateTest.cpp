// Pagination on documents built in code with small pages: where pages and columns break, the
// paragraph rules (widows, keep with next, keep together, page break before), section starts,
// balanced columns, notes with continuation and numbering, Draft view, and the guards that
// make every run end.
#include <functional>

#include "document/Fields.h"
#include "layout/Page.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// A sentence of about Words words.
std::string Words(int Count, const std::string& Stem = "word") {
    std::string S;
    for (int i = 0; i < Count; ++i)
        S += Stem + std::to_string(i % 10) + " ";
    return S;
}

class PaginateTest : public test::LayoutFixture {
protected:
    PaginateTest() {
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
    }

    TDocLayout& Lay() { return DocLayout(*Doc); }

    // Appends a body paragraph of plain text; returns its index.
    int32_t AddPar(const std::string& Text, const std::function<void(TParFormat&)>& Format = {}) {
        auto P = std::make_unique<TPar>(Doc.get());
        P->ParFormat = DefaultParFormat;
        if (Format) Format(P->ParFormat);
        AddPlain(*P, Text);
        AddParMark(*P);
        const int32_t At = Doc->StoryCounts[stBody];
        Doc->Paragraphs.insert(Doc->Paragraphs.begin() + At, std::move(P));
        ++Doc->StoryCounts[stBody];
        Doc->ReindexParagraphs(0);
        Doc->SetFlag(dfSectionBoundsStale);
        return At;
    }

    // A page of Inches x Inches with 0.5 inch margins all round.
    void SmallPages(int32_t WidthTwips = 1440 * 4, int32_t HeightTwips = 1440 * 3) {
        for (auto& S : Doc->Sections) {
            TPageSetup& P = S->PageSetup;
            P.PageWidth = WidthTwips;
            P.PageHeight = HeightTwips;
            P.LeftMargin = P.RightMargin = P.TopMargin = P.BottomMargin = 720;
            P.HeaderDistance = P.FooterDistance = 360;
            P.TextWidth = WidthTwips - 1440;
        }
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdateSectionBounds();
        Lay().UpdatePixelMetrics();
    }

    void PaginateAll() {
        Lay().ResetPages();
        Lay().PaginateAll();
    }

    int32_t Pages() { return Lay().PageCount(); }
    int32_t PageOf(int32_t Par, int32_t Line = 0) {
        return Lay().PageOfLine(Doc->Par(Par).Lines[size_t(Line)].get());
    }
    // Every body line is on exactly one page, pages in order, tops increasing within a column.
    void ExpectConsistent() {
        int32_t LastPage = 0;
        for (int32_t p = 0; p < Doc->StoryCounts[stBody]; ++p)
            for (const auto& L : Doc->Par(p).Lines) {
                const int32_t Pg = Lay().PageOfLine(L.get());
                ASSERT_GE(Pg, 0) << "paragraph " << p << " line " << L->LineIndex;
                EXPECT_GE(Pg, LastPage);
                LastPage = Pg;
            }
        EXPECT_TRUE(Lay().PaginationComplete());
    }
};

TEST_F(PaginateTest, LongTextFillsPagesInOrder) {
    for (int i = 0; i < 30; ++i)
        AddPar(Words(40));
    SmallPages();
    PaginateAll();
    EXPECT_GT(Pages(), 3);
    ExpectConsistent();
    // Lines stay inside the text area (except a lone overlong line).
    const int32_t Bottom =
        Doc->Sections[0]->PageSetup.TopMarginPx + Doc->Sections[0]->PageSetup.TextHeightPx;
    for (const auto& Page : Lay().Pages)
        for (const TLine* L : Page->BodyLines)
            EXPECT_LE(L->Top + ContentHeight(*L) - L->SpacingOverlap, Bottom + 1);
}

} // namespace
} // namespace mv
