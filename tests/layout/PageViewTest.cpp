// The page view of a paginated document in a window: page arrangement at the zoom and fit
// modes, visible pages, caret geometry and scrolling into view, the minimal repaint after a
// keystroke, and the headless rendering of whole pages to PNG and PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "document/PictureImages.h"
#include "document/Sections.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "layout/HeadlessRender.h"
#include "layout/LayoutServices.h"
#include "layout/LineLayout.h"
#include "layout/Page.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphic.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

// A window with a canvas the document paints on, that records how its contents scroll.
class TCanvasWindow : public test::TFakeWindow {
public:
    std::unique_ptr<platform::TDeviceContext> DC;
    int32_t ScrolledX = 0, ScrolledY = 0;
    bool Focus = true;

    platform::TDeviceContext* Canvas() override {
        if (!DC || DC->Width() != View.Right || DC->Height() != View.Bottom)
            DC = std::make_unique<platform::TDeviceContext>(View.Right, View.Bottom);
        return DC.get();
    }
    void ScrollContents(int32_t Dx, int32_t Dy) override {
        ScrolledX += Dx;
        ScrolledY += Dy;
    }
    bool HasFocus() const override { return Focus; }
};

class TCanvasShell : public test::TFakeShell, public TDesktopQueries {
public:
    bool Overtype = false;
    std::unique_ptr<TDocWindow> CreateDocWindow(TDoc&) override {
        auto W = std::make_unique<TCanvasWindow>();
        W->View = WindowView;
        return W;
    }
    bool OvertypeMode() override { return Overtype; }
};

class PageView : public ::testing::Test {
protected:
    PageView() : OldHooks(DocumentHooks()) {
        TDocumentHooks H = OldHooks;
        H.SetLayout(&Layout);
        H.SetShell(&Shell);
        SetDocumentHooks(H);
    }
    ~PageView() override {
        Doc.reset();
        SetDocumentHooks(OldHooks);
    }

    // A windowed document of Pars paragraphs of Words words each; with Broken, every
    // paragraph after the first starts a page.
    void Make(int32_t Pars, int32_t Words, bool Broken = false, TRect View = {0, 0, 800, 600}) {
        Shell.WindowView = View;
        Doc = std::make_unique<TDoc>(false);
        std::string Text;
        for (int32_t p = 0; p < Pars; ++p) {
            if (p) Text += '\n';
            for (int32_t w = 0; w < Words; ++w)
                Text += (w ? " word" : "Word") + std::to_string(w % 10);
        }
        SetPlainText(*Doc, Text);
        if (Broken)
            for (int32_t p = 1; p < Pars; ++p)
                Doc->Par(p).ParFormat.PageBreakBefore = 1;
        Doc->UpdateSectionBounds();
        L().UpdatePixelMetrics();
        L().SetZoom(100);
    }
    TDocLayout& L() { return DocLayout(*Doc); }
    TCanvasWindow& Window() { return *static_cast<TCanvasWindow*>(Doc->Window()); }
    void PaginateAll() {
        L().PaginateAll();
        L().ArrangePages();
    }
    void SetFit(uint8_t Mode) {
        L().FitMode = Mode;
        L().SetZoom(L().Zoom);
        L().ArrangePages();
    }
    // The caret at a position (at a line's start, on that line), in the format there
    // (with the script position of Script).
    void PlaceCaret(int32_t Par, int32_t Char, int32_t Script = 0) {
        MakePos(Par, Char, Doc->Caret);
        Doc->Caret.Line = 0x7FFFFFFF;
        L().LocatePosition(Doc->Caret, false);
        Doc->GetCharFormatAt(Doc->Caret, Doc->CurCharFormat);
        Doc->CurCharFormat.Script = Script;
        L().UpdateCaretShape();
        L().UpdateCaretPos();
    }

    test::TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TCanvasShell Shell;
    TDocumentHooks OldHooks;
    std::unique_ptr<TDoc> Doc;
};

// ---- Arrangement ------------------------------------------------------------------------------

TEST_F(PageView, PagesStandInRowsAtEveryFitMode) {
    struct Case {
        const char* Name;
        uint8_t ViewMode, Fit;
        int32_t ViewWidth;
        int32_t PagesPerRow;
    } Cases[] = {
        {"fixed, narrow window", 0, 0, 800, 1},
        {"fixed, wide window", 0, 0, 1800, 2},
        {"fixed, very wide window", 0, 0, 2700, 3},
        {"page width", 0, 1, 1800, 1},
        {"text width", 0, 2, 1800, 1},
        {"whole page", 0, 3, 1800, 1},
        {"two pages", 0, 4, 1800, 2},
        {"draft", 1, 0, 1800, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Every paragraph starts a page in Print Layout view; Draft view knows no page
        // breaks before paragraphs, so there long paragraphs make the pages.
        const bool Draft = C.ViewMode == vmDraft;
        Make(5, Draft ? 300 : 3, true, TRect{0, 0, C.ViewWidth, 900});
        Doc->ViewMode = C.ViewMode;
        PaginateAll();
        const int32_t Count = L().PageCount();
        if (!Draft) {
            ASSERT_EQ(Count, 5);
        }
        ASSERT_GE(Count, 2);
        SetFit(C.Fit);
        EXPECT_EQ(L().PagesPerRow, C.PagesPerRow);
        const int32_t Slots = Count + (C.Fit == 4 && !Draft ? 1 : 0);
        EXPECT_EQ(int32_t(L().RowTops.size()), (Slots + C.PagesPerRow - 1) / C.PagesPerRow);
        for (int32_t i = 0; i < Count; ++i) {
            const TRect R = L().Pages[size_t(i)]->ScreenRect;
            EXPECT_GT(R.Height(), 0) << i;
            EXPECT_LE(R.Bottom, L().ViewSize.cy) << i;
            if (C.ViewMode == vmDraft) {
                // Draft: the text starts 28 pixels from the view's left edge; pages follow
                // each other without gaps.
                EXPECT_EQ(R.Left + L().TwipsToZoomedX(L().Pages[size_t(i)]->LeftMargin), 28);
                if (i > 0) {
                    EXPECT_EQ(R.Top, L().Pages[size_t(i - 1)]->ScreenRect.Bottom) << i;
                }
            } else if (C.PagesPerRow == 1) {
                // One page a row: centred, 10 pixels apart.
                EXPECT_NEAR(R.Left, L().ViewSize.cx - R.Right, 1) << i;
                if (i > 0) {
                    EXPECT_EQ(R.Top, L().Pages[size_t(i - 1)]->ScreenRect.Bottom + 10);
                }
            }
        }
        if (C.Fit == 4 && C.ViewMode == vmPrintLayout) {
            // (empty, 1), (2, 3), (4, 5).
            const auto& P = L().Pages;
            EXPECT_EQ(P[0]->ScreenRect.Top, L().RowTops[0]);
            EXPECT_EQ(P[1]->ScreenRect.Top, P[2]->ScreenRect.Top);
            EXPECT_EQ(P[3]->ScreenRect.Top, P[4]->ScreenRect.Top);
            EXPECT_GT(P[1]->ScreenRect.Top, P[0]->ScreenRect.Top);
            EXPECT_EQ(P[0]->ScreenRect.Left, P[2]->ScreenRect.Left);
            EXPECT_LT(P[1]->ScreenRect.Left, P[2]->ScreenRect.Left);
            EXPECT_EQ(P[1]->ScreenRect.Left, P[3]->ScreenRect.Left);
        } else if (C.PagesPerRow == 2) {
            const auto& P = L().Pages;
            EXPECT_EQ(P[0]->ScreenRect.Top, P[1]->ScreenRect.Top);
            EXPECT_EQ(P[1]->ScreenRect.Left, P[0]->ScreenRect.Right + 10);
            EXPECT_GT(P[2]->ScreenRect.Top, P[1]->ScreenRect.Top);
        }
    }
}

TEST_F(PageView, EstimatesStandForPagesNotBuiltAndTheRangeNeverShrinks) {
    Make(40, 3, true, TRect{0, 0, 800, 2500});
    L().Paginate(0, 0, 0);
    ASSERT_FALSE(L().PaginationComplete());
    L().ArrangePages();
    const int32_t Built = L().PageCount();
    ASSERT_LT(Built, 40);
    // The view is filled with estimated pages below the built ones.
    const int32_t Last = L().GetLastVisiblePage();
    EXPECT_GT(Last, Built - 1);
    TRect Estimate, LastBuilt;
    L().GetPageRect(Built, Estimate);
    L().GetPageRect(Built - 1, LastBuilt);
    EXPECT_EQ(Estimate.Top, LastBuilt.Bottom + 10);
    EXPECT_EQ(Estimate.Height(), LastBuilt.Height());
    int32_t Extent = L().ViewSize.cy;
    while (!L().PaginationComplete()) {
        L().Paginate(L().PageCount(), L().PageCount() + 2, L().PageCount());
        L().ArrangePages();
        EXPECT_GE(L().ViewSize.cy, Extent);
        Extent = L().ViewSize.cy;
    }
    EXPECT_EQ(L().PageCount(), 40);
}

TEST_F(PageView, VisiblePagesFollowTheScrollPosition) {
    Make(8, 3, true, TRect{0, 0, 800, 600});
    PaginateAll();
    const TRect P2 = L().Pages[2]->ScreenRect;
    L().SetScrollPos(TPoint{0, P2.Top + 10});
    EXPECT_EQ(L().GetFirstVisiblePage(), 2);
    EXPECT_EQ(L().GetLastVisiblePage(), 2);
    // A view reaching into the next page shows both; the nearest is the one filling more.
    L().SetScrollPos(TPoint{0, P2.Bottom - 100});
    EXPECT_EQ(L().GetFirstVisiblePage(), 2);
    EXPECT_EQ(L().GetLastVisiblePage(), 3);
    EXPECT_EQ(L().GetNearestVisiblePage(), 3);
    EXPECT_TRUE(L().IsPageInRect(3, L().VisibleRect()));
    EXPECT_FALSE(L().IsPageInRect(5, L().VisibleRect()));
}

TEST_F(PageView, SmallScrollsMoveThePixelsLargeOnesRepaint) {
    Make(8, 3, true);
    PaginateAll();
    const TPoint At = L().ScrollPos;
    L().ScrollViewY(At.Y + 100);
    EXPECT_EQ(L().ScrollPos.Y, At.Y + 100);
    EXPECT_EQ(Window().ScrolledY, -100);
    // 85 % of the client height: repainted instead.
    L().ScrollViewY(At.Y + 100 + 600 * 17 / 20);
    EXPECT_EQ(Window().ScrolledY, -100);
    L().ScrollViewY(At.Y + 100 + 600 * 17 / 20 - 50);
    EXPECT_EQ(Window().ScrolledY, -50);
    L().ScrollViewX(At.X + 20);
    EXPECT_EQ(Window().ScrolledX, -20);
}

// ---- Caret ------------------------------------------------------------------------------------

TEST_F(PageView, CaretRectangleFollowsTheLineAndTheZoom) {
    Make(3, 60);
    PaginateAll();
    PlaceCaret(0, 0);
    const TPage& Page = *L().Pages[0];
    TPageSideMargins M;
    L().GetPageSideMargins(Doc->Sections[0]->PageSetup, 0, M);
    EXPECT_EQ(L().CaretX + L().CaretXShift, Page.ScreenRect.Left + M.LeftZoomed);
    const TLine& First = *Doc->Par(0).Lines[0];
    const int32_t Baseline =
        Page.ScreenRect.Top + L().ZoomY(TopExtra(First) + First.Top + First.Ascent);
    EXPECT_EQ(L().CaretY + L().CaretAscent, Baseline);
    EXPECT_EQ(L().CaretHeight, L().CaretAscent + L().CaretDescent);

    // Further along the line, and on the second line.
    const int32_t X0 = L().CaretX;
    PlaceCaret(0, 5);
    EXPECT_GT(L().CaretX, X0);
    const int32_t Y0 = L().CaretY;
    PlaceCaret(0, Doc->Par(0).Lines[1]->FirstChar);
    EXPECT_EQ(Doc->Caret.Line, 1);
    EXPECT_GT(L().CaretY, Y0);

    // Superscript stands higher.
    PlaceCaret(0, 5, 1);
    EXPECT_LT(L().CaretY, Y0);
    EXPECT_LT(L().CaretHeight, L().CaretAscent + L().CaretDescent + 1);

    // 1 pixel wide below 16 pixels of font height, 2 from there on.
    for (int32_t Zoom : {50, 75, 100, 200}) {
        L().SetZoom(Zoom);
        PaginateAll();
        PlaceCaret(0, 0);
        EXPECT_EQ(L().CaretWidth, L().CaretHeight < 16 ? 1 : 2) << Zoom;
        if (Zoom == 50) {
            EXPECT_EQ(L().CaretWidth, 1);
        }
        if (Zoom == 200) {
            EXPECT_EQ(L().CaretWidth, 2);
        }
    }
}

TEST_F(PageView, ACaretOutsideTheDocumentIsLeftAlone) {
    Make(2, 3); // "Word0 word1 word2" twice: 17 characters and a paragraph mark each
    PaginateAll();
    // A caret beyond the last paragraph (a document being replaced) places nothing.
    PlaceCaret(0, 0);
    const int32_t X = L().CaretX, Y = L().CaretY;
    Doc->Caret.Par = Doc->ParCount();
    L().UpdateCaretPos();
    EXPECT_EQ(L().CaretX, X);
    EXPECT_EQ(L().CaretY, Y);
}

TEST_F(PageView, OvertypeCaretIsABlockWithADottedDiagonal) {
    if (!CaretBitmap) CreateOffscreenBitmaps();
    Make(1, 5);
    PaginateAll();
    Shell.Overtype = true;
    PlaceCaret(0, 0);
    EXPECT_TRUE(L().BlockCaret);
    const int32_t H = L().CaretHeight;
    const int32_t Q = H / 4 + (H % 4 ? 1 : 0);
    EXPECT_EQ(L().CaretWidth, Q + 1);
    ASSERT_EQ(CaretBitmap->Width(), Q + 1);
    ASSERT_EQ(CaretBitmap->Height(), H);
    platform::TDeviceContext& DC = CaretBitmap->DC();
    // Black, with white dots climbing from the bottom left to the right.
    EXPECT_EQ(DC.GetPixel(0, 0), clBlack);
    EXPECT_EQ(DC.GetPixel(Q, H - 1), clBlack);
    EXPECT_EQ(DC.GetPixel(0, H - 1), clWhite);
    EXPECT_EQ(DC.GetPixel(0, H - 5), clBlack);
    EXPECT_EQ(DC.GetPixel(1, H - 5), clWhite);
}

TEST_F(PageView, CaretScrollsIntoViewUnderEachMode) {
    Make(30, 60);
    PaginateAll();
    ASSERT_GE(L().PageCount(), 3);
    const int32_t ClientH = 600;
    struct Case {
        int Mode;
        bool Thirds;
    } Cases[] = {{0, false}, {1, false}, {2, false}, {0, true}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Mode);
        L().SetScrollPos(TPoint{0, 0});
        if (C.Thirds) Doc->SetFlag(dfScrollByThirds);
        PlaceCaret(20, 0);
        L().ScrollCaretIntoView(C.Mode);
        Doc->ClearFlag(dfScrollByThirds);
        EXPECT_TRUE(L().IsCaretVisible());
        TRect R;
        L().GetCaretRect(R);
        const int32_t Below = R.Bottom - L().ScrollPos.Y; // caret bottom in the view
        if (C.Mode == 0 && !C.Thirds) {
            EXPECT_EQ(Below, ClientH); // minimal: at the bottom
        } else if (C.Mode == 1) {
            EXPECT_LE(Below, ClientH / 2);
        } else if (C.Mode == 2) {
            EXPECT_LE(Below, std::max(ClientH / 20, R.Height()));
        } else {
            EXPECT_EQ(ClientH - Below, (ClientH - R.Height()) / 3);
        }
    }
    // A caret in view stays where it is under the minimal mode.
    const TPoint At = L().ScrollPos;
    L().ScrollCaretIntoView(0);
    EXPECT_EQ(L().ScrollPos, At);
}

TEST_F(PageView, RangeVisibilityKeepsTheCaret) {
    Make(30, 60);
    PaginateAll();
    PlaceCaret(0, 3);
    const TDocPos Caret = Doc->Caret;
    const int32_t X = L().CaretX;
    EXPECT_TRUE(L().IsRangeVisible(test::Rng(0, 0, 0, 5)));
    EXPECT_FALSE(L().IsRangeVisible(test::Rng(25, 0, 26, 5)));
    EXPECT_EQ(ComparePos(Doc->Caret, Caret), 0);
    EXPECT_EQ(L().CaretX, X);
    // A range whose ends lie outside the view but that covers it is visible.
    const TRect P1 = L().Pages[1]->ScreenRect;
    L().SetScrollPos(TPoint{0, P1.Top + 200});
    EXPECT_FALSE(L().IsRangeVisible(test::Rng(0, 0, 0, 5)));
    EXPECT_TRUE(L().IsRangeVisible(test::Rng(0, 0, 29, 5)));
}

TEST_F(PageView, LocatingAParagraphPaginationNeverPlacesEnds) {
    Make(4, 60);
    // A header paragraph with no page showing it: pagination never places it.
    auto H = std::make_unique<TPar>(Doc.get());
    H->ParFormat = DefaultParFormat;
    test::AddPlain(*H, "header");
    test::AddParMark(*H);
    Doc->Paragraphs.push_back(std::move(H));
    Doc->StoryCounts[stHeadersFooters] = 1;
    Doc->ReindexParagraphs(0);
    TDocPos Pos;
    MakePos(Doc->ParCount() - 1, 2, Pos);
    L().LocatePosition(Pos, false);
    EXPECT_GE(Pos.Page, 0);
    EXPECT_EQ(L().GuardTrips, 0);
}

// ---- Repaint after a keystroke ------------------------------------------------------------------

// The canvas painted all over in one colour, so that what a repaint touches shows.
constexpr TColor Sentinel = RGBColor(255, 0, 255);

void Smear(platform::TDeviceContext& DC) {
    DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, Sentinel);
    DC.Flush();
}

// The rows of the canvas where any pixel differs from the sentinel.
std::pair<int32_t, int32_t> TouchedRows(platform::TDeviceContext& DC) {
    int32_t First = -1, Last = -1;
    for (int32_t y = 0; y < DC.Height(); ++y)
        for (int32_t x = 0; x < DC.Width(); x += 1)
            if (DC.GetPixel(x, y) != Sentinel) {
                if (First < 0) First = y;
                Last = y;
                break;
            }
    return {First, Last};
}

TEST_F(PageView, TypingInsideALineRepaintsOnlyThatLinesBand) {
    Make(3, 80);
    PaginateAll();
    L().RepaintView();
    const TPar& P = Doc->Par(1);
    ASSERT_GE(P.LineCount(), 4);
    const int32_t Pages = L().PageCount();
    // The caret in the middle of the paragraph's third line, after a space; the page in view.
    const TLine& Third = *P.Lines[2];
    int32_t At = Third.FirstChar + Third.CharCount / 2;
    while (Doc->Par(1).Chars.Data[At - 1] != ' ')
        ++At;
    MakePos(1, At, Doc->Caret);
    Doc->SetCaret(0);
    const TPage* Page = Third.Page;
    L().SetScrollPos(TPoint{0, Page->ScreenRect.Top + L().ZoomY(Third.Top) - 100});
    Smear(*Window().Canvas());
    const std::vector<int32_t> Lengths = [&] {
        std::vector<int32_t> V;
        for (const auto& Ln : P.Lines)
            V.push_back(Ln->CharCount);
        return V;
    }();

    TMemory Text;
    Text.AppendByte('i');
    Doc->PerformOperation(opTypeFormattedText,
                          TOpArgs{&static_cast<const TMemory&>(Text), uint16_t(0)});
    // One character more on the third line; the others and the pages stay.
    ASSERT_EQ(Doc->Par(1).LineCount(), int32_t(Lengths.size()));
    for (size_t i = 0; i < Lengths.size(); ++i)
        EXPECT_EQ(Doc->Par(1).Lines[i]->CharCount, Lengths[i] + (i == 2 ? 1 : 0)) << i;
    EXPECT_EQ(L().PageCount(), Pages);
    EXPECT_EQ(Doc->Par(1).Lines[2]->Page, Page);
    EXPECT_FALSE(Page->Stale);

    const TLine& Line = *Doc->Par(1).Lines[2];
    const int32_t BandTop = Page->ScreenRect.Top + L().ZoomY(Line.Top) - L().ScrollPos.Y;
    const int32_t BandBottom = BandTop + PaintHeight(Line) + 1;
    const auto [First, Last] = TouchedRows(*Window().Canvas());
    ASSERT_GE(First, 0) << "nothing repainted";
    EXPECT_GE(First, BandTop);
    EXPECT_LT(Last, BandBottom);
}

TEST_F(PageView, TypingThatRewrapsLinesRepaintsFromTheFirstToTheLastChanged) {
    // A paragraph whose last line is short, so that words pushed down fit on it.
    int32_t Words = 80;
    for (;; ++Words) {
        Make(3, Words);
        PaginateAll();
        const TPar& P = Doc->Par(1);
        if (P.Lines.back()->CharCount * 3 < P.Lines[0]->CharCount) break;
        ASSERT_LT(Words, 200);
    }
    L().RepaintView();
    const TPar& P = Doc->Par(1);
    ASSERT_GE(P.LineCount(), 4);
    std::vector<int32_t> Lengths;
    for (const auto& Ln : P.Lines)
        Lengths.push_back(Ln->CharCount);
    // A long word at the start of the second line pushes words down to the last line.
    MakePos(1, P.Lines[1]->FirstChar, Doc->Caret);
    Doc->SetCaret(0);
    const TPage* Page = P.Lines[1]->Page;
    L().SetScrollPos(TPoint{0, Page->ScreenRect.Top + L().ZoomY(P.Lines[0]->Top) - 50});
    Smear(*Window().Canvas());
    TMemory Text;
    Text.Append("incomprehensibilities ", 22);
    Doc->PerformOperation(opTypeFormattedText,
                          TOpArgs{&static_cast<const TMemory&>(Text), uint16_t(0)});
    ASSERT_EQ(P.LineCount(), int32_t(Lengths.size()));
    int32_t FirstChanged = -1, LastChanged = -1;
    for (int32_t i = 0; i < P.LineCount(); ++i)
        if (P.Lines[size_t(i)]->CharCount != Lengths[size_t(i)]) {
            if (FirstChanged < 0) FirstChanged = i;
            LastChanged = i;
        }
    ASSERT_GE(FirstChanged, 0);
    EXPECT_GT(LastChanged, FirstChanged);
    EXPECT_EQ(P.Lines[size_t(LastChanged)]->Page, Page);
    auto BandTop = [&](int32_t i) {
        return Page->ScreenRect.Top + L().ZoomY(P.Lines[size_t(i)]->Top) - L().ScrollPos.Y;
    };
    const auto [First, Last] = TouchedRows(*Window().Canvas());
    ASSERT_GE(First, 0) << "nothing repainted";
    EXPECT_GE(First, BandTop(std::max(0, FirstChanged - 1)));
    EXPECT_GE(Last, BandTop(LastChanged));
    EXPECT_LT(Last, BandTop(LastChanged) + PaintHeight(*P.Lines[size_t(LastChanged)]) + 1);
}

TEST_F(PageView, TypingThatAddsALineRepaginates) {
    Make(3, 80);
    PaginateAll();
    const TPar& P = Doc->Par(1);
    const int32_t Lines = P.LineCount();
    // Enough text at the end of the paragraph to need another line.
    MakePos(1, P.CharCount() - 1, Doc->Caret);
    Doc->SetCaret(0);
    TMemory Text;
    for (int i = 0; i < 30; ++i)
        Text.Append(" more", 5);
    Doc->PerformOperation(opTypeFormattedText,
                          TOpArgs{&static_cast<const TMemory&>(Text), uint16_t(0)});
    ASSERT_GT(Doc->Par(1).LineCount(), Lines);
    for (int32_t p = 0; p < Doc->ParCount(); ++p)
        for (const auto& Ln : Doc->Par(p).Lines)
            EXPECT_NE(Ln->Page, nullptr) << p;
}

TEST_F(PageView, PaintingBuildsOnlyThePagesItShows) {
    Make(12, 3, true, TRect{0, 0, 900, 700});
    L().ResetPages();
    L().ArrangePages();
    L().RepaintView();
    // The first page fills the view: only the pages up to it were built.
    EXPECT_FALSE(L().PaginationComplete());
    EXPECT_GE(L().PageCount(), 1);
    EXPECT_LT(L().PageCount(), 12);
    EXPECT_EQ(L().GetLastVisiblePage(), 0);
    // Paper where the page is, the workspace colour beside it, the frame and the shadow.
    platform::TDeviceContext& DC = *Window().Canvas();
    const TColorPalette& Pal = ColorManager->GetCurrentPalette();
    const TRect R = L().Pages[0]->ScreenRect;
    const int32_t X = R.Left - L().ScrollPos.X, Y = R.Top - L().ScrollPos.Y;
    EXPECT_EQ(DC.GetPixel(X + 5, Y + 5), Pal[csPageBackground].Color);
    EXPECT_EQ(DC.GetPixel(X - 1, Y + 5), Pal[csPageBorderShadow].Color);
    EXPECT_EQ(DC.GetPixel(X + R.Width() + 2, Y + 50), Pal[csPageBorderShadow].Color);
    EXPECT_EQ(DC.GetPixel(X - 5, Y + 5), Pal[csInterpageSpace].Color);

    // A taller view shows more pages: those are built, the rest wait.
    Make(12, 3, true, TRect{0, 0, 900, 2500});
    L().ResetPages();
    L().ArrangePages();
    L().RepaintView();
    EXPECT_GE(L().GetLastVisiblePage(), 1);
    EXPECT_GE(L().PageCount(), L().GetLastVisiblePage() + 1);
    EXPECT_LT(L().PageCount(), 12);
    EXPECT_FALSE(L().PaginationComplete());
}

TEST_F(PageView, ZoomModeIsKeptAndApplied) {
    Make(3, 3, true, TRect{0, 0, 1200, 900});
    PaginateAll();
    L().SetZoomMode(1); // page width
    EXPECT_EQ(L().FitMode, 1);
    EXPECT_EQ(L().Zoom, L().CalcFitZoom());
    EXPECT_EQ(L().Zoom, (1200 - 20) * 100 / 816);
    L().SetZoomMode(0);
    EXPECT_EQ(L().FitMode, 0);
    EXPECT_EQ(L().Zoom, (1200 - 20) * 100 / 816); // a fixed zoom keeps the percent
}

// ---- Headless rendering of pages
// ------------------------------------------------------------------

std::string Slurp(const std::filesystem::path& F) {
    std::ifstream In(F, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

TEST_F(PageView, TwoPagesRenderToPngAndPdf) {
    TDoc D(true);
    SetPlainText(D, "First page\nSecond page");
    D.Par(1).ParFormat.PageBreakBefore = 1;
    const std::filesystem::path Dir = test::ScratchRoot() / "pages";
    std::filesystem::create_directories(Dir);

    ASSERT_TRUE(RenderPagesToPng(D, -1, THeadlessPageParams{}, Dir / "doc.png"));
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path F = PageFileName(Dir / "doc.png", i);
        ASSERT_TRUE(std::filesystem::exists(F)) << F;
        EXPECT_EQ(F.filename().string(), "doc-" + std::to_string(i + 1) + ".png");
    }
    EXPECT_FALSE(std::filesystem::exists(PageFileName(Dir / "doc.png", 2)));
    // A page image has the page's size at the zoom: Letter at 96 and at 48 pixels an inch.
    auto Page = RenderPage(D, 1, THeadlessPageParams{});
    ASSERT_TRUE(Page);
    EXPECT_EQ(Page->Width(), 816);
    EXPECT_EQ(Page->Height(), 1056);
    THeadlessPageParams Half;
    Half.Zoom = 50;
    Page = RenderPage(D, 0, Half);
    EXPECT_EQ(Page->Width(), 408);
    // Some ink on the page.
    bool Ink = false;
    for (int32_t y = 0; y < Page->Height() && !Ink; ++y)
        for (int32_t x = 0; x < Page->Width() && !Ink; ++x)
            Ink = Page->GetPixel(x, y) != clWhite;
    EXPECT_TRUE(Ink);
    EXPECT_FALSE(RenderPagesToPng(D, 5, THeadlessPageParams{}, Dir / "none.png"));

    ASSERT_TRUE(RenderPagesToPdf(D, -1, Dir / "doc.pdf"));
    const std::string Pdf = Slurp(Dir / "doc.pdf");
    EXPECT_EQ(Pdf.rfind("%PDF", 0), 0u);
    const std::regex PageObject("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(Pdf.begin(), Pdf.end(), PageObject),
                            std::sregex_iterator()),
              2);
    EXPECT_NE(Pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
    ASSERT_TRUE(RenderPagesToPdf(D, 1, Dir / "one.pdf"));
    const std::string One = Slurp(Dir / "one.pdf");
    EXPECT_EQ(std::distance(std::sregex_iterator(One.begin(), One.end(), PageObject),
                            std::sregex_iterator()),
              1);
    std::filesystem::remove_all(Dir);
}

// Printing gives back each printed line's widths at the zoom (a long document would hold a
// second set of widths for every line); a page painted afterwards measures them again and
// comes out as it did before.
TEST_F(PageView, PrintedLinesGiveBackTheirZoomedWidthsAndPaintAlikeAfterwards) {
    TDoc D(true);
    SetPlainText(D, "First page, with a few words\nSecond page\tafter a tab");
    D.Par(1).ParFormat.PageBreakBefore = 1;
    const std::filesystem::path Dir = test::ScratchRoot() / "released";
    std::filesystem::create_directories(Dir);
    ASSERT_EQ(PaginateForRender(D, 100), 2);
    auto Before = RenderPage(D, 1, THeadlessPageParams{});
    ASSERT_TRUE(Before);

    ASSERT_TRUE(RenderPagesToPdf(D, -1, Dir / "doc.pdf"));
    TDocLayout& Layout = DocLayout(D);
    ASSERT_EQ(Layout.PageCount(), 2);
    for (const auto& Page : Layout.Pages)
        for (const TLine* Line : Page->Lines) {
            ASSERT_TRUE(Line);
            EXPECT_EQ(Line->ZoomWidths.Size, 0);
            EXPECT_EQ(Line->ZoomKey, NotSet);
        }

    auto After = RenderPage(D, 1, THeadlessPageParams{});
    ASSERT_TRUE(After);
    ASSERT_EQ(After->Width(), Before->Width());
    ASSERT_EQ(After->Height(), Before->Height());
    int32_t Differing = 0;
    for (int32_t y = 0; y < After->Height(); ++y)
        for (int32_t x = 0; x < After->Width(); ++x)
            Differing += After->GetPixel(x, y) != Before->GetPixel(x, y);
    EXPECT_EQ(Differing, 0);
    std::filesystem::remove_all(Dir);
}

// A document of one paragraph holding a picture of a red 1-inch square.
void SetRedSquarePicture(TDoc& D) {
    SetPlainText(D, "");
    auto Pic = std::make_unique<TDocPicture>(&D);
    Pic->Width = Pic->Height = 1440;
    platform::TBitmap Red;
    Red.SetSize(4, 4);
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 4; ++X)
            Red.SetPixel(X, Y, TColor(0x0000FF));
    Pic->Image->Kind = 1;
    Pic->Image->Bitmap = std::make_unique<TDecodedBitmap>(std::move(Red));
    Pic->Image->IsPacked = 0;
    const int32_t Handle = int32_t(uint32_t(Pic->Handle()));
    D.Objects.push_back(std::move(Pic));
    TPar& P = D.Par(0);
    P.Text.Clear();
    P.Chars.Clear();
    AppendControlRecord(P.Text, rcPicture, Handle);
    P.Chars.AppendByte(PictureCharByte);
    AppendControlRecord(P.Text, rcSpecialChar, scParMark);
    P.Chars.AppendByte(CharByteOfRecord(rcSpecialChar, scParMark));
}

int64_t RedPixels(platform::TDeviceContext& Page) {
    int64_t N = 0;
    for (int32_t y = 0; y < Page.Height(); ++y)
        for (int32_t x = 0; x < Page.Width(); ++x)
            N += Page.GetPixel(x, y) == TColor(0x0000FF);
    return N;
}

// The headless environment alone (as the command-line renderer has it) paginates too.
// A picture in the text is drawn by its own image where its line holds it: a red 1-inch
// square at the top left of the text area of a page at 100 %.
TEST(HeadlessPages, PicturesDrawTheirImages) {
    TWindowlessRoot Env;
    TDoc D(true);
    SetRedSquarePicture(D);
    ASSERT_EQ(PaginateForRender(D), 1);
    auto Page = RenderPage(D, 0, THeadlessPageParams{});
    ASSERT_TRUE(Page);
    EXPECT_GT(RedPixels(*Page), 90 * 90);
    EXPECT_LT(RedPixels(*Page), 100 * 100);
}

// With picture placeholders on, pages show a frame in a picture's place, except in print
// preview, which shows the pictures as they will print.
TEST(HeadlessPages, PrintPreviewShowsPicturesDespitePlaceholders) {
    TWindowlessRoot Env;
    const bool Saved = Options.View.PicPlchld;
    struct TCase {
        const char* Name;
        bool Placeholders, Preview, PictureShown;
    } Cases[] = {
        {"placeholders off", false, false, true},
        {"placeholders on", true, false, false},
        {"placeholders on in print preview", true, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDoc D(true);
        SetRedSquarePicture(D);
        Options.View.PicPlchld = C.Placeholders;
        DocLayout(D).PrintPreview = C.Preview;
        ASSERT_EQ(PaginateForRender(D), 1);
        auto Page = RenderPage(D, 0, THeadlessPageParams{});
        ASSERT_TRUE(Page);
        EXPECT_EQ(RedPixels(*Page) > 90 * 90, C.PictureShown);
    }
    Options.View.PicPlchld = Saved;
}

TEST(HeadlessPages, TheEnvironmentBringsPagination) {
    TWindowlessRoot Env;
    TDoc D(true);
    SetPlainText(D, "One\nTwo\nThree");
    D.Par(2).ParFormat.PageBreakBefore = 1;
    EXPECT_EQ(PaginateForRender(D), 2);
    EXPECT_TRUE(RenderPage(D, 1, THeadlessPageParams{}));
}

} // namespace
} // namespace mv
