#include "tests/docwindow/WindowFixture.h"

#include "platform/ui/StdCtrls.h"

namespace mv::test {

namespace docscroll_test {

TPoint MiddleOfView(TDocForm& F) {
    const TRect V = F.ViewRect();
    return F.ClientToScreen(TPoint{(V.Left + V.Right) / 2, (V.Top + V.Bottom) / 2});
}

// Keeps the system's wheel setting of a test.
struct TWheelLines {
    int32_t Kept = TDocForm::WheelScrollLines;
    explicit TWheelLines(int32_t Lines) { TDocForm::WheelScrollLines = Lines; }
    ~TWheelLines() { TDocForm::WheelScrollLines = Kept; }
};

} // namespace docscroll_test

using namespace docscroll_test;

// The wheel scrolls by lines of 16 pixels, by pages with Shift or the page setting, and zooms
// with Ctrl.
TEST_F(WindowFixture, WheelScrollsAndZooms) {
    struct TCase {
        const char* Name;
        int32_t Lines;
        uint32_t Keys;
        int32_t Delta;
        int32_t Moved; // pixels; -1000 + n: n pages
        const char* Command;
    };
    const TCase Cases[] = {
        {"one notch", 3, 0, -120, 48, ""},
        {"three notches", 3, 0, -360, 144, ""},
        {"up", 3, 0, 120, -48, ""},
        {"a part of a notch counts", 3, 0, -60, 48, ""},
        {"with Shift: pages", 3, MK_SHIFT, -360, -1000 + 3, ""},
        {"a screen at a time", -1, 0, -120, -1000 + 1, ""},
        {"Ctrl zooms in", 3, MK_CONTROL, 360, 0, "Execute 6196"},
        {"Ctrl zooms out", 3, MK_CONTROL, -120, 0, "Execute 6195"},
        {"Ctrl+Shift does nothing", 3, MK_CONTROL | MK_SHIFT, -120, 0, ""},
        {"a button held does nothing", 3, MK_LBUTTON, -120, 0, ""},
    };
    TDocForm& F = Open(LongBody(200), 700, 500);
    DL().PaginateAll();
    DL().ArrangePages();
    const int32_t Page = F.ViewRect().Height();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWheelLines Lines(C.Lines);
        DL().SetScrollPos(TPoint{0, 600});
        Host.Log.Clear();
        EXPECT_TRUE(F.WMMouseWheel(C.Keys, C.Delta, MiddleOfView(F)));
        const int32_t Moved = C.Moved < -500 ? (C.Moved + 1000) * Page : C.Moved;
        EXPECT_EQ(DL().ScrollPos.Y, 600 + Moved);
        if (*C.Command) {
            EXPECT_EQ(Host.Log.Count(C.Command), 1);
        } else {
            EXPECT_FALSE(Host.Log.HasPrefix("Execute"));
        }
    }
}

// A view not taller than three lines scrolls a page per notch.
TEST_F(WindowFixture, WheelInALowViewScrollsPages) {
    TWheelLines Lines(3);
    TDocForm& F = Open(LongBody(80), 700, 100);
    ASSERT_LE(F.ViewRect().Height(), 48);
    DL().SetScrollPos(TPoint{0, 600});
    F.WMMouseWheel(0, -120, MiddleOfView(F));
    EXPECT_EQ(DL().ScrollPos.Y, 600 + F.ViewRect().Height());
}

// Over another document's window the wheel scrolls that window; over this one's, this one.
TEST_F(WindowFixture, WheelOverAnotherDocumentWindow) {
    TWheelLines Lines(3);
    TDocForm& Other = Open(LongBody(80), 400, 300);
    std::unique_ptr<TDoc> OtherDoc = std::move(Doc);
    Other.SetBounds(0, 0, 400, 300);
    TDocForm& F = Open(LongBody(80), 400, 300);
    F.SetBounds(500, 0, 400, 300);
    Pump();
    Host.Docs = {OtherDoc.get(), Doc.get()};
    DocLayout(*OtherDoc).SetScrollPos(TPoint{0, 200});
    DL().SetScrollPos(TPoint{0, 200});
    F.WMMouseWheel(0, -120, MiddleOfView(Other));
    EXPECT_EQ(DocLayout(*OtherDoc).ScrollPos.Y, 248);
    EXPECT_EQ(DL().ScrollPos.Y, 200);
    F.WMMouseWheel(0, -120, MiddleOfView(F));
    EXPECT_EQ(DL().ScrollPos.Y, 248);
    Host.Docs.clear();
    Doc.reset();
    OtherDoc.reset();
}

// The scroll bars move the view; the document's own scrolling moves the bars without coming
// back through their change events.
TEST_F(WindowFixture, ScrollBarsAndViewFollowEachOther) {
    TDocForm& F = Open(LongBody(80), 300, 400);
    ASSERT_TRUE(F.HorScrlBar95->Visible());
    F.VerScrlBar95->SetPosition(250);
    EXPECT_EQ(DL().ScrollPos.Y, 250);
    F.HorScrlBar95->SetPosition(30);
    EXPECT_EQ(DL().ScrollPos.X, 30);
    EXPECT_EQ(DL().ScrollPos.Y, 250);
    DL().SetScrollPos(TPoint{10, 400});
    EXPECT_EQ(F.VerScrlBar95->Position(), 400);
    EXPECT_EQ(F.HorScrlBar95->Position(), 10);
    EXPECT_FALSE(F.WindowFlags() & dwIgnoreScrollBars);
    // The bars' pages are the view's extent; a click in a trough moves 90 % of the view, or
    // one page when the zoom shows whole pages.
    EXPECT_EQ(F.VerScrlBar95->PageSize(), F.ViewRect().Height());
    EXPECT_EQ(F.VerScrlBar95->LargeChange(), F.ViewRect().Height() * 9 / 10);
    EXPECT_EQ(F.HorScrlBar95->LargeChange(), F.ViewRect().Width() * 9 / 10);
    EXPECT_EQ(F.VerScrlBar95->SmallChange(), 16);
    const int32_t Before = DL().ScrollPos.Y;
    F.VerScrlBar95->DoScroll(platform::scPageDown, 0);
    EXPECT_EQ(DL().ScrollPos.Y, Before + F.ViewRect().Height() * 9 / 10);
    DL().SetZoomMode(3);
    TMaxPageMetrics M;
    DL().GetMaxPageMetrics(M);
    EXPECT_EQ(F.VerScrlBar95->LargeChange(), M.HeightZoomed + 10);
}

// While the program arranges its windows (print preview switched on or off) the document
// paints nothing; afterwards it paints again.
TEST_F(WindowFixture, NoPaintingWhileTheWindowsAreArranged) {
    Open(LongBody(10), 300, 400);
    Host.Arranging = true;
    Doc->ClearFlag(dfPainted);
    DL().RepaintView();
    EXPECT_FALSE(Doc->Flag(dfPainted));
    Host.Arranging = false;
    DL().RepaintView();
    EXPECT_TRUE(Doc->Flag(dfPainted));
}

// Dragging the thumb past 90 % of the range builds a quarter more pages.
TEST_F(WindowFixture, ThumbNearTheEndPaginatesFurther) {
    TDocForm& F = Open(LongBody(600), 700, 500);
    DL().ResetPages();
    DL().Paginate(0, 8, 0);
    DL().ArrangePages();
    ASSERT_FALSE(DL().PaginationComplete());
    const int32_t Before = DL().PageCount();
    F.VerScrlBar95->SetPosition(F.VerScrlBar95->Max());
    EXPECT_GE(DL().PageCount(), Before + Before / 4);
}

// The hand tool drags the view and ends with cancel mode.
TEST_F(WindowFixture, PanningMovesTheView) {
    TDocForm& F = Open(LongBody(80), 700, 500);
    DL().SetScrollPos(TPoint{0, 300});
    F.StartPan(200, 200);
    EXPECT_TRUE(F.WindowFlags() & dwPanning);
    EXPECT_TRUE(Host.Log.Has("PlayEvent 10040"));
    F.PanMove(200, 150);
    EXPECT_EQ(DL().ScrollPos.Y, 350);
    F.PanMove(200, 260);
    EXPECT_EQ(DL().ScrollPos.Y, 240);
    // The view never leaves the document.
    F.PanMove(200, 100000);
    EXPECT_EQ(DL().ScrollPos.Y, 0);
    F.WMCancelMode();
    EXPECT_FALSE(F.WindowFlags() & dwPanning);
    F.PanMove(200, 150);
    EXPECT_EQ(DL().ScrollPos.Y, 0);
}

// In Draft view with lines wrapped to the window, a narrower window gives longer paragraphs.
TEST_F(WindowFixture, DraftWrapFollowsTheWindowWidth) {
    Options.View.Draft_WrapToWnd = true;
    TDocForm& F = Open(LongBody(3), 800, 400);
    DL().SetViewMode(vmDraft);
    F.SetClientSize(800, 400);
    int32_t W = 800, H = 400;
    F.WMWindowPosChanging(W, H, false);
    const int32_t Wide = Doc->Par(0).LineCount();
    W = 300;
    F.WMWindowPosChanging(W, H, false);
    DL().LocatePosition(Doc->Caret, false);
    EXPECT_GT(Doc->Par(0).LineCount(), Wide);
}

} // namespace mv::test
