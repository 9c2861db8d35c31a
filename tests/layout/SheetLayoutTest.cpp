// Sheet layout of print jobs: grids for several pages per sheet side, the fit factor,
// booklet imposition and the print orders as plans of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "layout/SheetLayout.h"

namespace mv {
namespace sheetlayouttest {

constexpr int32_t A4W = 11906, A4H = 16838, LetterW = 12240, LetterH = 15840;

// ---- Grids ---------------------------------------------------------------------------------

struct GridCase {
    int32_t Choice;
    int32_t SheetW, SheetH, PageW, PageH;
    int32_t Columns, Rows;
    bool Landscape;
    double Scale;
};

TEST(SheetGrid, ChoosesTheLargestScaleInBothOrientations) {
    const GridCase cases[] = {
        // Two portrait A4 pages on A4: portrait 1 x 2 gives 0.5, landscape 2 x 1 0.707.
        {1, A4W, A4H, A4W, A4H, 2, 1, true, 0.7070},
        // The sheet given in landscape is tried in portrait first all the same.
        {1, A4H, A4W, A4W, A4H, 2, 1, true, 0.7070},
        // Landscape pages two to a sheet stack in a portrait sheet.
        {1, A4W, A4H, A4H, A4W, 1, 2, false, 0.7070},
        // Four pages: 2 x 2 on a portrait sheet (equal scales keep portrait).
        {2, A4W, A4H, A4W, A4H, 2, 2, false, 0.5},
        // Square pages on a square sheet: every candidate equal, the first one stays.
        {3, 14400, 14400, 7200, 7200, 2, 3, false, 2.0 / 3.0},
        // Six Letter pages: 3 x 2 on a landscape sheet.
        {3, LetterW, LetterH, LetterW, LetterH, 3, 2, true, 0.3864},
        // Eight: 4 x 2 landscape; sixteen: 4 x 4 portrait.
        {4, A4W, A4H, A4W, A4H, 4, 2, true, 0.3535},
        {5, A4W, A4H, A4W, A4H, 4, 4, false, 0.25},
        // One page per sheet is 1 x 1.
        {0, A4W, A4H, A4W, A4H, 1, 1, false, 1.0},
    };
    for (const GridCase& c : cases) {
        const TSheetGrid g = ChooseSheetGrid(c.Choice, c.SheetW, c.SheetH, c.PageW, c.PageH);
        SCOPED_TRACE(testing::Message() << "choice " << c.Choice << " sheet " << c.SheetW << "x"
                                        << c.SheetH << " page " << c.PageW << "x" << c.PageH);
        EXPECT_EQ(g.Columns, c.Columns);
        EXPECT_EQ(g.Rows, c.Rows);
        EXPECT_EQ(g.Landscape, c.Landscape);
        EXPECT_NEAR(g.Scale, c.Scale, 0.001);
        EXPECT_EQ(g.SheetWidth,
                  c.Landscape ? std::max(c.SheetW, c.SheetH) : std::min(c.SheetW, c.SheetH));
    }
}

TEST(SheetGrid, LargestPageTurnsLandscapePagesUnlessAllAre) {
    const TSheetPage mixed[] = {{A4W, A4H, false}, {A4H, A4W, true}, {LetterW, LetterH, false}};
    int32_t w, h;
    LargestPage(mixed, false, w, h);
    EXPECT_EQ(w, LetterW);
    EXPECT_EQ(h, A4H);
    const TSheetPage wide[] = {{A4H, A4W, true}, {LetterH, LetterW, true}};
    LargestPage(wide, true, w, h);
    EXPECT_EQ(w, A4H);
    EXPECT_EQ(h, LetterW);
}

TEST(SheetGrid, FitFactorFromShortMargins) {
    // A margin 100 pixels short on a 5000-pixel extent.
    EXPECT_DOUBLE_EQ(LimitFitFactor(1.0, 50, 150, 5000), 0.96);
    EXPECT_DOUBLE_EQ(LimitFitFactor(1.0, 150, 150, 5000), 1.0);
    EXPECT_DOUBLE_EQ(LimitFitFactor(0.9, 50, 150, 5000), 0.9);
    EXPECT_DOUBLE_EQ(LimitFitFactor(1.0, 0, 100, 0), 1.0);
}

TEST(SheetGrid, ChoicesAndBookletPermissions) {
    const int32_t pages[] = {1, 2, 4, 6, 8, 16};
    const bool booklets[] = {false, true, true, false, true, true};
    for (int i = 0; i < PagesPerSheetChoiceCount; ++i) {
        EXPECT_EQ(PagesPerSheetChoice(i).Pages, pages[i]);
        EXPECT_EQ(PagesPerSheetChoice(i).Booklets, booklets[i]);
        for (const TSheetGridSize& g : PagesPerSheetChoice(i).Grids)
            EXPECT_EQ(g.Columns * g.Rows, pages[i]);
    }
}

// ---- Booklets ------------------------------------------------------------------------------

// Slots as page positions, -1 for blank.
std::vector<int32_t> Slots(int32_t L, int32_t P, int32_t Columns, int32_t Size = BookletSizeMax) {
    std::vector<int32_t> s = BookletSlots(L, Size, P, Columns);
    for (int32_t& v : s)
        if (v >= L) v = -1;
    return s;
}

TEST(Booklet, TwoPagesPerSideOrders) {
    struct Case {
        int32_t L;
        std::vector<int32_t> Slots;
    };
    const Case cases[] = {
        {1, {-1, 0, -1, -1}},
        {2, {-1, 0, 1, -1}},
        {3, {-1, 0, 1, 2}},
        {4, {3, 0, 1, 2}},
        {5, {-1, 0, 1, -1, -1, 2, 3, 4}},
        // A 6-page booklet: spreads (7,0), (1,6), (5,2), (3,4); 6 and 7 are blank.
        {6, {-1, 0, 1, -1, 5, 2, 3, 4}},
        {7, {-1, 0, 1, 6, 5, 2, 3, 4}},
        {8, {7, 0, 1, 6, 5, 2, 3, 4}},
        {9, {-1, 0, 1, -1, -1, 2, 3, 8, 7, 4, 5, 6}},
        {17, {-1, 0, 1, -1, -1, 2, 3, 16, 15, 4, 5, 14, 13, 6, 7, 12, 11, 8, 9, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Slots(c.L, 2, 2), c.Slots) << c.L << " pages";
    // Booklets of 4 pages: each booklet folds on its own.
    EXPECT_EQ(Slots(6, 2, 2, 4), (std::vector<int32_t>{3, 0, 1, 2, -1, 4, 5, -1}));
}

TEST(Booklet, FourPagesPerSideStrideAndBackSides) {
    // Twelve pages, 2 x 2: side 0 holds spread entries 0, 1, 8, 9.
    EXPECT_EQ(Slots(12, 4, 2),
              (std::vector<int32_t>{11, 0, 7, 4, 1, 10, 5, 6, 9, 2, -1, -1, 3, 8, -1, -1}));
    // Sixteen pages 4 x 2: back sides swap the spreads within their row.
    const std::vector<int32_t> s = Slots(16, 8, 4);
    ASSERT_EQ(s.size(), 16u);
    EXPECT_EQ(std::vector<int32_t>(s.begin(), s.begin() + 8),
              (std::vector<int32_t>{15, 0, 13, 2, 11, 4, 9, 6}));
    EXPECT_EQ(std::vector<int32_t>(s.begin() + 8, s.end()),
              (std::vector<int32_t>{3, 12, 1, 14, 7, 8, 5, 10}));
}

// Every page lands in exactly one slot. (33 to 36 pages at 16 a side are where a stride
// taken from the page count alone, rather than from the number of sides, prints pages twice.)
TEST(Booklet, EveryPageOnceAndFacingPagesPairUp) {
    const struct {
        int32_t P, Columns;
    } grids[] = {{2, 2}, {4, 2}, {8, 2}, {8, 4}, {16, 2}, {16, 4}, {16, 8}};
    for (const auto& g : grids)
        for (int32_t L = 1; L <= 40; ++L)
            for (int32_t size : {BookletSizeMax, 4, 8, 16}) {
                SCOPED_TRACE(testing::Message() << L << " pages, " << g.P << " a side, "
                                                << g.Columns << " columns, booklets of " << size);
                const std::vector<int32_t> s = Slots(L, g.P, g.Columns, size);
                ASSERT_EQ(s.size() % size_t(2 * g.P), 0u);
                std::vector<int32_t> seen(size_t(L), 0);
                for (int32_t v : s)
                    if (v >= 0) ++seen[size_t(v)];
                EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
                // Each spread holds two pages of one booklet that face each other when
                // folded: their positions add up to the booklet's first and last.
                const int32_t n = size == BookletSizeMax ? (L + 3) / 4 * 4 : size;
                for (size_t i = 0; i + 1 < s.size(); i += 2) {
                    if (s[i] < 0 && s[i + 1] < 0) continue;
                    const int32_t known = s[i] >= 0 ? s[i] : s[i + 1];
                    const int32_t start = known / n * n;
                    const int32_t len = std::min(n, (L - start + 3) / 4 * 4);
                    const int32_t other = start + len - 1 - (known - start);
                    const int32_t partner = s[i] >= 0 ? s[i + 1] : s[i];
                    EXPECT_EQ(partner, other < L ? other : -1) << "spread " << i / 2;
                }
            }
}

// ---- Print orders --------------------------------------------------------------------------

TPrintOrderParams Order(int32_t L, int32_t Copies = 1, bool Collate = true) {
    TPrintOrderParams q;
    q.Length = L;
    q.Copies = Copies;
    q.Collate = Collate;
    return q;
}

int Count(const std::vector<TPrintStep>& Plan, TPrintStepKind Kind) {
    return int(std::count_if(Plan.begin(), Plan.end(),
                             [&](const TPrintStep& s) { return s.Kind == Kind; }));
}

// The positions each document of the plan prints.
std::vector<std::vector<int32_t>> Documents(const std::vector<TPrintStep>& Plan, int32_t L) {
    std::vector<std::vector<int32_t>> docs;
    for (const TPrintStep& s : Plan) {
        if (s.Kind == psStartDoc)
            docs.emplace_back();
        else if (s.Kind == psSlot)
            docs.back().push_back(s.Value < L ? s.Value : -1);
        else if (s.Kind == psBlankPage)
            docs.back().push_back(-1);
    }
    return docs;
}

using Docs = std::vector<std::vector<int32_t>>;

TEST(PrintOrder, OnePassCopiesAndCollate) {
    EXPECT_EQ(Documents(BuildPrintPlan(Order(3, 2, true)), 3), (Docs{{0, 1, 2, 0, 1, 2}}));
    EXPECT_EQ(Documents(BuildPrintPlan(Order(3, 2, false)), 3), (Docs{{0, 0, 1, 1, 2, 2}}));
    // Progress counts every copy of every page.
    const auto plan = BuildPrintPlan(Order(3, 2, true));
    EXPECT_EQ(plan.front(), (TPrintStep{psProgress, 6, 0}));
    EXPECT_EQ(Count(plan, psPrompt), 0);
    EXPECT_TRUE(BuildPrintPlan(Order(0)).empty());
    // With several pages a sheet a collated copy goes on where the one before ended.
    TPrintOrderParams nup = Order(3, 2, true);
    nup.PagesPerSide = 2;
    EXPECT_EQ(Documents(BuildPrintPlan(nup), 3), (Docs{{0, 1, 2, 0, 1, 2}}));
    EXPECT_EQ(Count(BuildPrintPlan(nup), psEndSheet), 0);
}

TEST(PrintOrder, DuplexPrinterMakesADocumentPerCollatedCopy) {
    TPrintOrderParams q = Order(3, 2, true);
    q.TwoSided = q.Duplex = true;
    EXPECT_EQ(Documents(BuildPrintPlan(q), 3), (Docs{{0, 1, 2}, {0, 1, 2}}));
    q.Collate = false;
    EXPECT_EQ(Documents(BuildPrintPlan(q), 3), (Docs{{0, 0, 1, 1, 2, 2}}));
    // A printer marked duplex prints one-sided jobs the same way.
    q.TwoSided = false;
    q.Collate = true;
    EXPECT_EQ(Documents(BuildPrintPlan(q), 3), (Docs{{0, 1, 2}, {0, 1, 2}}));
}

TEST(PrintOrder, TwoSidedByHandOnePagePerSheet) {
    struct Case {
        uint8_t Flags;
        int32_t L, Copies;
        bool Collate;
        Docs Expected;
    };
    const Case cases[] = {
        // Five pages with flags 1: pages 1, 3, 5 and a blank page, then pages 4 and 2.
        {1, 5, 1, true, {{0, 2, 4, -1}, {3, 1}}},
        {2, 5, 1, true, {{1, 3, -1}, {4, 2, 0}}},
        {0, 5, 1, true, {{-1, 4, 2, 0}, {3, 1}}},
        {3, 5, 1, true, {{-1, 3, 1}, {4, 2, 0}}},
        {1, 4, 1, true, {{0, 2}, {3, 1}}},
        {1, 3, 2, true, {{0, 2, -1, 0, 2, -1}, {1, 1}}},
        {1, 3, 2, false, {{0, 0, 2, 2, -1, -1}, {1, 1}}},
        // A single page prints without prompts.
        {1, 1, 2, true, {{0, 0}}},
    };
    for (const Case& c : cases) {
        TPrintOrderParams q = Order(c.L, c.Copies, c.Collate);
        q.TwoSided = true;
        q.PaperFlags = c.Flags;
        const auto plan = BuildPrintPlan(q);
        SCOPED_TRACE(testing::Message() << "flags " << int(c.Flags) << ", " << c.L << " pages");
        EXPECT_EQ(Documents(plan, c.L), c.Expected);
        if (c.L > 1) {
            ASSERT_EQ(Count(plan, psPrompt), 2);
            const int32_t sheets = (c.L + 1) / 2 * c.Copies;
            for (const TPrintStep& s : plan)
                if (s.Kind == psPrompt) {
                    EXPECT_EQ(s.Value, sheets);
                }
        } else {
            EXPECT_EQ(Count(plan, psPrompt), 0);
        }
    }
}

TEST(PrintOrder, TwoSidedByHandSeveralPagesPerSheet) {
    TPrintOrderParams q = Order(5);
    q.TwoSided = true;
    q.PagesPerSide = 2;
    q.PaperFlags = 1;
    // Sides (0,1), (2,3), (4,-): even sides forward, a blank page for the missing back.
    const auto plan = BuildPrintPlan(q);
    EXPECT_EQ(Documents(plan, 5), (Docs{{0, 1, 4, -1, -1}, {2, 3}}));
    for (const TPrintStep& s : plan)
        if (s.Kind == psPrompt) {
            EXPECT_EQ(s.Value, 2);
        }
    q.PaperFlags = 0;
    EXPECT_EQ(Documents(BuildPrintPlan(q), 5), (Docs{{-1, 4, -1, 0, 1}, {2, 3}}));
    // Everything on one side: one document, the copies one after the other.
    q.Length = 2;
    q.Copies = 2;
    const auto small = BuildPrintPlan(q);
    EXPECT_EQ(Documents(small, 2), (Docs{{0, 1, 0, 1}}));
    EXPECT_EQ(Count(small, psEndSheet), 0);
    EXPECT_EQ(Count(small, psPrompt), 0);
}

TEST(PrintOrder, Booklets) {
    TPrintOrderParams q = Order(6);
    q.Booklet = q.TwoSided = true;
    q.PagesPerSide = 2;
    q.Columns = 2;
    // Duplex: one document of every slot, cut lines due on front sides.
    q.Duplex = true;
    auto plan = BuildPrintPlan(q);
    EXPECT_EQ(Documents(plan, 6), (Docs{{-1, 0, 1, -1, 5, 2, 3, 4}}));
    EXPECT_EQ(plan.front(), (TPrintStep{psProgress, 8, 0}));
    std::vector<int32_t> cuts;
    for (const TPrintStep& s : plan)
        if (s.Kind == psCutLines) cuts.push_back(s.Value);
    EXPECT_EQ(cuts, (std::vector<int32_t>{1, 1, 0, 0, 1, 1, 0, 0}));
    // By hand with flags 1: front sides forward, then back sides backward.
    q.Duplex = false;
    q.Length = 8;
    q.PaperFlags = 1;
    plan = BuildPrintPlan(q);
    EXPECT_EQ(Documents(plan, 8), (Docs{{7, 0, 5, 2}, {3, 4, 1, 6}}));
    for (const TPrintStep& s : plan)
        if (s.Kind == psPrompt) {
            EXPECT_EQ(s.Value, 2);
        }
    // One page, no duplex printer: the page takes the second slot of the spread, each copy
    // after a skipped slot.
    q.Length = 1;
    plan = BuildPrintPlan(q);
    EXPECT_EQ(Documents(plan, 1), (Docs{{0}}));
    EXPECT_EQ(Count(plan, psSkipSlot), 1);
    EXPECT_EQ(Count(plan, psPrompt), 0);
    q.Copies = 2;
    plan = BuildPrintPlan(q);
    EXPECT_EQ(Count(plan, psSkipSlot), 2);
    EXPECT_EQ(Count(plan, psEndSheet), 0);
    q.Copies = 1;
    // An odd number of columns cannot fold.
    q.Columns = 1;
    EXPECT_TRUE(BuildPrintPlan(q).empty());
}

} // namespace sheetlayouttest
} // namespace mv
