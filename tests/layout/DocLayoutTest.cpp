/*
 * Checks the layout object attached to a document: its creation on first request, its rounding at
 * a zoom, the zoom that fits a window and the limits on scrolling. Those tests run on the fake
 * services and call the layout directly. The last one puts the layout's own services into the
 * document hooks, so that calls made by the document reach the same layout object.
 */
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Sections.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

class DocLayoutTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
};

// The fake shell and proofing with the layout's own services in place of the fake layout.
class WithLayoutServices : public DocLayoutTest {
protected:
    // Old is filled before the constructor body swaps the layout, so it keeps the earlier hooks.
    // The destructor body runs before the members are destroyed, so the hooks let go of Layout
    // while it still exists.
    WithLayoutServices() : Old(DocumentHooks()) { test::SetDocumentLayout(&Layout); }
    ~WithLayoutServices() override { SetDocumentHooks(Old); }

    TDocLayoutServices Layout;
    TDocumentHooks Old;
};

TEST_F(DocLayoutTest, CompanionIsMadeOnceAndStartsAtFullSize) {
    TDoc Doc(true);
    EXPECT_EQ(Doc.Companion(TCompanionSlot::Layout), nullptr);
    TDocLayout& L = DocLayout(Doc);
    EXPECT_EQ(&DocLayout(Doc), &L);
    EXPECT_EQ(&DocLayout(static_cast<const TDoc&>(Doc)), &L);
    EXPECT_EQ(&L.Doc, &Doc);
    EXPECT_EQ(L.Zoom, 100);
    EXPECT_EQ(L.PageCount(), 0);
}

TEST_F(DocLayoutTest, ZoomedConversionsRoundHalfUp) {
    TDoc Doc(true);
    TDocLayout& L = DocLayout(Doc);
    EXPECT_EQ(L.FontHeightZoomed(2), -3);

    // With no document the factor is 8. Halves go up, so 12 / 8 = 1.5 gives 2. A value x below
    // zero is worked out as 1 - f(1 - x): scaling -1 gives 1 - f(2) = 1 - 16 = -15.
    struct Case {
        int32_t (*F)(int32_t, const TDoc*);
        int32_t In, Out;
    } Plain[] = {
        {ScaleByZoom, 3, 24},       {UnscaleByZoom, 12, 2},      {UnscaleByZoom, 11, 1},
        {ScaleByZoom, -1, -15},     {UnscaleByZoom, -15, -1},    {UnscaleByZoom, -12, -1},
        {ScaleByLayoutZoom, 2, 16}, {UnscaleByLayoutZoom, 4, 1},
    };
    for (const Case& C : Plain)
        EXPECT_EQ(C.F(C.In, nullptr), C.Out) << C.In;
    EXPECT_EQ(DivRound8(-4), 0);   // 1 - f(5)
    EXPECT_EQ(DivRound8(-12), -1); // 1 - f(13)

    L.SetZoom(150);
    EXPECT_EQ(L.ZoomedDpiY, 144);
    EXPECT_EQ(L.TwipsToZoomedY(1440), 144);
    EXPECT_EQ(L.ZoomY(3), 5); // 4.5 rounds up
    Doc.SetFlag(dfZoomedLayout);
    EXPECT_EQ(ScaleByZoom(3, &Doc), 5);
    EXPECT_EQ(UnscaleByZoom(5, &Doc), 3);
    EXPECT_EQ(ScaleByZoom(-3, &Doc), -5); // 1 - f(4) = 1 - 6
}

TEST_F(DocLayoutTest, FitZoomStaysWithinLimits) {
    TDoc Doc(false);
    TDocLayout& L = DocLayout(Doc);
    auto* W = static_cast<test::TFakeWindow*>(Doc.Window());
    Doc.UpdateSectionBounds();
    L.UpdatePixelMetrics();
    ASSERT_EQ(L.MaxPageMetrics.WidthPx, 816);
    // Mode 1 fits the page width into the window less 20 px: (836 - 20) * 100 / 816 = 100. Results
    // stay within 10 to 500, so a 20000 px window gives 500 instead of 2448, and a 30 px one gives
    // 10 instead of 1.
    struct Case {
        uint8_t Mode;
        TRect View;
        int32_t Zoom;
    } Cases[] = {
        {1, {0, 0, 836, 600}, 100},     {1, {0, 0, 20000, 600}, 500}, {1, {0, 0, 30, 30}, 10},
        {3, {0, 0, 836, 548}, 50}, // limited by the height: 528 * 100 / 1056
        {4, {0, 0, 5000, 100000}, 304}, {2, {0, 0, 616, 600}, 100}, // text width 576 px
    };
    for (const Case& C : Cases) {
        W->View = C.View;
        L.FitMode = C.Mode;
        EXPECT_EQ(L.CalcFitZoom(), C.Zoom) << int(C.Mode) << " " << C.View.Right;
    }
    TDoc NoWindow(true);
    DocLayout(NoWindow).FitMode = 1;
    EXPECT_EQ(DocLayout(NoWindow).CalcFitZoom(), 100);
}

TEST_F(DocLayoutTest, ScrollPositionsAreClampedToTheView) {
    TDoc Doc(false);
    TDocLayout& L = DocLayout(Doc);
    L.ViewSize = TSize{1000, 3000};
    L.SetScrollPos(TPoint{-5, 5000});
    EXPECT_EQ(L.ScrollPos.X, 0);
    EXPECT_EQ(L.ScrollPos.Y, 2400);
    L.ViewSize = TSize{500, 3000};
    TPoint P{30, 10};
    // The upper limit, view size less window size, wins over zero. It is negative here, so P.X
    // ends below zero instead of at it.
    L.ClampScrollPos(P);
    EXPECT_EQ(P.X, -300); // the view is narrower than the window
    Doc.SetFlag(dfNoScrollClamp);
    P = TPoint{-7, -7};
    L.ClampScrollPos(P);
    EXPECT_EQ(P.X, -7);
}

// The document reaches the page view only through its layout services.
TEST_F(WithLayoutServices, DocumentSeesThePageViewThroughItsServices) {
    TDoc Doc(true);
    // The constructor applied the zoom: the page setups have their pixel sizes.
    EXPECT_EQ(Doc.Sections[0]->PageSetup.PageWidthPx, 816);
    EXPECT_EQ(DocLayout(Doc).MaxPageMetrics.WidthPx, 816);

    // Header and footer paragraphs are dimmed, except in print preview.
    auto HF = std::make_unique<TPar>(&Doc);
    HF->ParFormat = DefaultParFormat;
    test::AddParMark(*HF);
    Doc.Paragraphs.push_back(std::move(HF));
    // The counts must agree with the paragraphs stored: one body paragraph, then the one just
    // added, which is therefore paragraph 1.
    Doc.StoryCounts = {1, 0, 0, 1};
    Doc.ReindexParagraphs();
    EXPECT_TRUE(Doc.IsParDimmed(1));
    DocLayout(Doc).PrintPreview = 1;
    EXPECT_FALSE(Doc.IsParDimmed(1));

    DocLayout(Doc).Pages.push_back(std::make_unique<TPage>());
    EXPECT_EQ(Layout.PageCount(Doc), 1);
    EXPECT_EQ(Layout.PageIndexOf(Doc, DocLayout(Doc).Pages[0].get()), 0);
    EXPECT_EQ(Layout.SectionOfPage(Doc, 0), Doc.Sections[0].get());
    EXPECT_EQ(Layout.SectionOfPage(Doc, 1), nullptr);

    // A page setup change reaches the pixel sizes.
    Doc.Sections[0]->PageSetup.PageWidth = 1440 * 4;
    // Four inches of 1440 twips at 96 pixels an inch make 384.
    Doc.UpdatePageMetrics();
    EXPECT_EQ(Doc.Sections[0]->PageSetup.PageWidthPx, 384);
}

} // namespace
} // namespace mv
