#include "tests/docwindow/WindowFixture.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"

namespace mv::test {

namespace docpaint_test {

// The view's painted pixels (ARGB) inside the view rectangle, row after row.
std::vector<uint32_t> Pixels(TDocForm& F) {
    platform::TDeviceContext* DC = F.View()->PaintSurface();
    if (!DC) return {};
    DC->Flush();
    const TRect V = F.ViewRect();
    std::vector<uint32_t> Out;
    for (int32_t Y = V.Top; Y < V.Bottom; ++Y) {
        const auto* Row =
            reinterpret_cast<const uint32_t*>(DC->Pixels() + size_t(Y) * DC->Stride());
        Out.insert(Out.end(), Row + V.Left, Row + V.Right);
    }
    return Out;
}

// Dark pixels (text) inside a rectangle of the view.
int Ink(TDocForm& F, const TRect& R) {
    platform::TDeviceContext* DC = F.View()->PaintSurface();
    if (!DC) return 0;
    DC->Flush();
    int N = 0;
    for (int32_t Y = std::max(0, R.Top); Y < std::min(R.Bottom, DC->Height()); ++Y) {
        const auto* Row =
            reinterpret_cast<const uint32_t*>(DC->Pixels() + size_t(Y) * DC->Stride());
        for (int32_t X = std::max(0, R.Left); X < std::min(R.Right, DC->Width()); ++X) {
            const uint32_t P = Row[X];
            if (((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) < 200) ++N;
        }
    }
    return N;
}

TPoint ScreenAt(TDocForm& F, int32_t X, int32_t Y) {
    return F.View()->ClientToScreen(TPoint{X, Y});
}

} // namespace docpaint_test

using namespace docpaint_test;

// The view paints the document: text shows as ink inside the view rectangle.
TEST_F(WindowFixture, PaintedViewShowsTheText) {
    // An empty page paints its frame and shadow only.
    TDocForm& E = Open("");
    Pump();
    const int Empty = Ink(E, E.ViewRect());
    TDocForm& F = Open("Hello world, this is the document window painting its text.");
    Pump();
    EXPECT_GT(Ink(F, F.ViewRect()), Empty + 100);
}

// Characters the paragraph's font lacks show with ink on screen: a Unicode bullet in the
// symbol font (as other programs write list bullets) and CJK text in a Latin font. The window
// with them has clearly more ink than the same window without them.
TEST_F(WindowFixture, CharactersTheFontLacksShowOnScreen) {
    const std::string Header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}"
                               "{\\f1\\fnil\\fcharset2 Symbol;}}";
    const std::string List =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0"
        "\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    struct TCase {
        const char* What;
        std::string With, Without;
    };
    const TCase Cases[] = {
        {"bullets in the symbol font",
         List + "\\f0\\fs24\\pard\\ls1\\fi-360\\li720 One\\par Two\\par Three\\par ",
         "\\f0\\fs24\\pard\\fi-360\\li720 One\\par Two\\par Three\\par "},
        {"CJK text in a Latin font", "\\f0\\fs24 CJK: \\u26085?\\u26412?\\u35486? end.\\par ",
         "\\f0\\fs24 CJK: end.\\par "},
    };
    for (const TCase& C : Cases) {
        TDocForm& W = Open(Header + C.Without + "}");
        Pump();
        const int Without = Ink(W, W.ViewRect());
        TDocForm& F = Open(Header + C.With + "}");
        Pump();
        EXPECT_GT(Ink(F, F.ViewRect()), Without + 30) << C.What;
    }
}

// Scrolling moves the painted pixels and paints only the uncovered strip: the result is the
// same picture a full repaint at the new position gives.
TEST_F(WindowFixture, ScrolledPixelsMatchAFullRepaint) {
    TDocForm& F = Open(LongBody(80), 700, 500);
    Pump();
    for (TPoint To : {TPoint{0, 37}, TPoint{0, 120}, TPoint{0, 81}}) {
        DL().SetScrollPos(To);
        Pump();
        const std::vector<uint32_t> Scrolled = Pixels(F);
        F.InvalidateView(F.ClientRect());
        Pump();
        EXPECT_TRUE(Scrolled == Pixels(F)) << To.Y;
    }
}

// The auto-scroll steps of the pointer beyond the view's inner area.
TEST_F(WindowFixture, AutoScrollStep) {
    TDocForm& F = Open("text");
    const std::pair<int32_t, int32_t> Cases[] = {{0, 0},   {1, 1},   {10, 6},
                                                 {18, 10}, {27, 15}, {100, 56}};
    for (auto [D, Step] : Cases)
        EXPECT_EQ(F.AutoScrollStep(D), Step) << D;
}

// Timer 3 scrolls while the pointer stays outside the view's inner area, faster on every tick.
TEST_F(WindowFixture, AutoScrollTicks) {
    TDocForm& F = Open(LongBody(80), 700, 500);
    const TRect V = F.ViewRect();
    const int32_t MidX = (V.Left + V.Right) / 2;
    struct TCase {
        const char* Name;
        int32_t X, Y;
        int32_t StartY;
        bool Timer;
        std::vector<int32_t> Ticks; // scroll position after each tick
    };
    const TCase Cases[] = {
        {"inside", MidX, V.Top + 50, 500, false, {500}},
        // 10 pixels above the inner area: round(10 / 1.8) = 6, then 9 as the distance grows.
        {"top edge", MidX, V.Top, 500, true, {494, 485}},
        {"bottom edge", MidX, V.Bottom, 500, true, {506, 515}},
        // Nothing left to scroll: the tick changes nothing.
        {"at the top", MidX, V.Top - 20, 0, true, {0, 0}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        DL().SetScrollPos(TPoint{0, C.StartY});
        F.UpdateAutoScrollAt(ScreenAt(F, C.X, C.Y));
        EXPECT_EQ(bool(F.WindowFlags() & dwAutoScrollTimer), C.Timer);
        for (int32_t Expected : C.Ticks) {
            const TAutoScrollMsg Before = F.FAutoScrollMsg;
            F.WMTimer(3);
            EXPECT_EQ(DL().ScrollPos.Y, Expected);
            if (Expected == C.StartY) {
                // A tick that cannot scroll keeps the recorded pointer where it was.
                EXPECT_EQ(F.FAutoScrollMsg.X, Before.X);
                EXPECT_EQ(F.FAutoScrollMsg.Y, Before.Y);
            }
        }
        F.WMCancelMode();
        EXPECT_FALSE(F.WindowFlags() & dwAutoScrollTimer);
    }
    // Other timers do nothing.
    DL().SetScrollPos(TPoint{0, 500});
    F.UpdateAutoScrollAt(ScreenAt(F, MidX, V.Top));
    F.WMTimer(4);
    EXPECT_EQ(DL().ScrollPos.Y, 500);
}

// A pending drag of the selection lets auto-scroll start only 200 ms after it was armed.
TEST_F(WindowFixture, AutoScrollWaitsDuringAPendingDrag) {
    TDocForm& F = Open(LongBody(80), 700, 500);
    const TRect V = F.ViewRect();
    DL().SetScrollPos(TPoint{0, 500});
    F.FFlags |= dwDragPending;
    F.UpdateAutoScrollAt(ScreenAt(F, (V.Left + V.Right) / 2, V.Top));
    F.WMTimer(3);
    EXPECT_EQ(DL().ScrollPos.Y, 500);
    F.FAutoScrollStartTick -= 200;
    F.WMTimer(3);
    EXPECT_EQ(DL().ScrollPos.Y, 494);
    F.FFlags &= ~dwDragPending;
}

// Cancel mode ends every mouse mode, the timer and panning (with its sound).
TEST_F(WindowFixture, CancelModeClearsTheMouseModes) {
    TDocForm& F = Open("text");
    F.FFlags |= dwPanning | dwMouseSelecting | dwColumnBlock | dwDragPending | dwResizing |
                dwMiddleScroll | dwLinkClickPending | dwCaretPending;
    Host.Status = 2;
    F.WMCancelMode();
    EXPECT_EQ(F.WindowFlags() & dwCancelMask, 0u);
    EXPECT_TRUE(F.WindowFlags() & dwCaretPending);
    EXPECT_TRUE(Host.Log.Has("PlayEvent 10060"));
    EXPECT_EQ(Host.Status, 0);
}

// The middle-button anchor is drawn over the view and erased by repainting what it covered.
TEST_F(WindowFixture, ScrollAnchorIsDrawnAndErased) {
    TDocForm& F = Open("Some text under the anchor.");
    Pump();
    const std::vector<uint32_t> Before = Pixels(F);
    F.FAnchorPoint = TPoint{F.ViewRect().Left + 60, F.ViewRect().Top + 40};
    F.DrawScrollAnchor();
    EXPECT_TRUE(F.FScrollAnchorShown);
    EXPECT_FALSE(Before == Pixels(F));
    F.EraseScrollAnchor();
    EXPECT_FALSE(F.FScrollAnchorShown);
    Pump();
    EXPECT_TRUE(Before == Pixels(F));
}

// The page hint names the page and the headings that govern it.
TEST_F(WindowFixture, PageHintShowsThePageAndItsHeadings) {
    std::string Body =
        "\\pard\\outlinelevel0 Part A\\par\\pard\\outlinelevel1 Chapter 1\\par\\pard ";
    Body += LongBody(70);
    TDocForm& F = Open(Body, 700, 500);
    DL().PaginateAll();
    DL().ArrangePages();
    ASSERT_GT(DL().PageCount(), 2);
    TRect Page2;
    DL().GetPageRect(1, Page2);
    F.ShowPageHint((Page2.Top + Page2.Bottom) / 2 - F.ViewRect().Height() / 2);
    EXPECT_TRUE(F.WindowFlags() & dwPageHintShown);
    EXPECT_EQ(F.FPageHint.Page, 1);
    EXPECT_TRUE(F.FPageHint.Text == u"Page 2\r\rPart A\r       Chapter 1");
    ASSERT_NE(F.FPageHint.Window, nullptr);
    EXPECT_TRUE(F.FPageHint.Window->Visible());
    EXPECT_GT(F.FPageHintWidth, 0);
    F.HidePageHint();
    EXPECT_FALSE(F.WindowFlags() & dwPageHintShown);
    EXPECT_EQ(F.FPageHint.Window, nullptr);
    EXPECT_EQ(F.FPageHintWidth, 0);
}

// In Draft view without a heading before the page nothing shows; a single page shows nothing.
TEST_F(WindowFixture, PageHintWithoutHeadings) {
    TDocForm& F = Open(LongBody(70), 700, 500);
    DL().PaginateAll();
    DL().ArrangePages();
    ASSERT_GT(DL().PageCount(), 2);
    TRect Page2;
    DL().GetPageRect(1, Page2);
    const int32_t Pos = (Page2.Top + Page2.Bottom) / 2 - F.ViewRect().Height() / 2;
    F.ShowPageHint(Pos);
    EXPECT_TRUE(F.FPageHint.Text == u"Page 2");
    F.HidePageHint();

    Doc->ViewMode = vmDraft;
    F.ShowPageHint(Pos);
    EXPECT_TRUE(F.FPageHint.Text.empty());
    EXPECT_TRUE(F.FPageHint.Window == nullptr || !F.FPageHint.Window->Visible());
    F.HidePageHint();

    TDocForm& One = Open("one page");
    One.ShowPageHint(0);
    EXPECT_FALSE(One.WindowFlags() & dwPageHintShown);
    EXPECT_EQ(One.FPageHint.Window, nullptr);
}

// A heading too wide for two fifths of the screen ends in an ellipsis.
TEST_F(WindowFixture, PageHintCutsLongHeadings) {
    std::string Body = "\\pard\\outlinelevel0 ";
    for (int i = 0; i < 15; ++i)
        Body += "Longheading";
    Body += "\\par\\pard " + LongBody(70);
    TDocForm& F = Open(Body, 700, 500);
    DL().PaginateAll();
    DL().ArrangePages();
    TRect Page2;
    DL().GetPageRect(1, Page2);
    F.ShowPageHint((Page2.Top + Page2.Bottom) / 2 - F.ViewRect().Height() / 2);
    const WideString& T = F.FPageHint.Text;
    ASSERT_FALSE(T.empty());
    EXPECT_EQ(T.back(), u'\u2026');
    EXPECT_LT(T.size(), size_t(8 + 100 + 1));
    EXPECT_LE(F.FPageHintWidth, platform::Screen->Width() * 2 / 5 + 6);
    F.HidePageHint();
}

} // namespace mv::test
