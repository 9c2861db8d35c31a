// View mode, print preview, zoom and scrolling of a document.
#include <algorithm>

#include "document/Doc.h"
#include "document/Sections.h"
#include "foundation/Options.h"

namespace mv {

// The mode also becomes the default for new documents. During the window's layout refresh three
// flags hold back scrolling, the control arrangement in CalcFitZoom and the zoom repaint. The
// count given to PopFlags must match the pushes, and the flags are gone before the text is
// reformatted.
void TDoc::SetViewMode(uint8_t Mode) {
    if (Mode == ViewMode) return;
    ViewMode = Mode;
    Options.NewDoc.ViewMode = Mode;
    PushFlag(dfStoreScrollOnly);
    PushFlag(dfNoFitArrange);
    PushFlag(dfNoZoomRepaint);
    if (Window) Window->RefreshLayout();
    PopFlags(3);
    LayoutServices().ReformatAll(*this);
    ShellServices().UpdateUI();
}

void TDoc::SetPrintPreview(bool On) {
    // Entering twice would save the preview's own zoom and scroll position over the normal ones,
    // so an unchanged state returns at once.
    if (uint8_t(On) == PrintPreview) return;
    TShellServices& Shell = ShellServices();
    TLayoutServices& Layout = LayoutServices();
    Shell.SetViewBusy(true);
    PushFlag(dfStoreScrollOnly);
    // Must change before SetZoom runs: SetZoomAnchored copies the zoom into the preview options
    // only while this is set, so leaving the preview does not store the normal zoom there.
    PrintPreview = On ? 1 : 0;
    if (On) {
        SavedViewMode = ViewMode;
        SavedScroll = ScrollPos;
        SaveNormalZoom();
        // The preview runs in mode 0; the costly reformatting is needed only when the document was
        // in another mode.
        if (ViewMode != 0) {
            ViewMode = 0;
            Layout.ReformatAll(*this);
        }
    } else {
        RestoreNormalZoom();
        if (SavedViewMode != ViewMode) {
            ViewMode = SavedViewMode;
            Layout.ReformatAll(*this);
        }
    }
    PushFlag(dfNoZoomRepaint);
    // Zoom and FitMode were just swapped; this call derives the fitted zoom and the pixel metrics
    // from them.
    SetZoom(Zoom);
    PopFlag();
    if (Window) Window->ArrangeControls();
    Layout.ArrangePages(*this);
    if (On) {
        if (Options.General.UpdFlds) {
            TDocRange Body;
            const int32_t Last = StoryLastPar(stBody);
            MakeRange(0, 0, Last, std::max(0, Par(Last).CharCount()), Body);
            TFieldTypeSet All;
            All.set();
            UpdateFields(Body, All);
        }
    } else {
        // Comes after SetZoom, which sets a scroll position of its own and would replace the
        // restored one. The position is only stored here, since dfStoreScrollOnly is still pushed;
        // the repaint at the end shows it.
        SetScrollPos(SavedScroll);
    }
    Shell.UpdateUI();
    PopFlag();
    Shell.SetViewBusy(false);
    Layout.RepaintView(*this);
}

void TDoc::SetZoom(int32_t Percent) {
    SetZoomAnchored(Percent, nullptr);
}

// Besides saving, this switches to the preview's zoom and fit mode. A second call without
// RestoreNormalZoom would save the preview values as the normal ones.
void TDoc::SaveNormalZoom() {
    NormalZoom = TZoomSetting{Zoom, FitMode};
    Zoom = Options.Preview.ZoomFactor;
    FitMode = Options.Preview.ZoomKind;
}

void TDoc::RestoreNormalZoom() {
    Zoom = NormalZoom.Zoom;
    FitMode = NormalZoom.FitMode;
}

// Returns the zoom that suits FitMode, between 10 and 500 percent, without storing it. Without a
// window the current zoom comes back unchanged.
int32_t TDoc::CalcFitZoom() {
    if (!Window) return Zoom;
    UpdateSectionBounds();
    const TRect View = Window->ViewRect();
    const int32_t W = View.Width(), H = View.Height();
    const TMaxPageMetrics& M = MaxPageMetrics;
    int32_t Z = Zoom;
    // Lowers a width-based zoom when the page would be too tall. With H = 820 and a page 1000
    // pixels high, 800 * 100 / 1000 limits the zoom to 80.
    auto LimitByHeight = [&](int32_t Zw) {
        if (M.HeightPx > 0 && int64_t(H - 20) * 100 < int64_t(Zw) * M.HeightPx)
            return int32_t(int64_t(H - 20) * 100 / M.HeightPx);
        return Zw;
    };
    const int32_t TextPx = TwipsToScreen(M.TextWidthTwips);
    if (ViewMode == 0) {
        if ((FitMode == 3 || FitMode == 4) && !Flag(dfNoFitArrange)) {
            Window->ArrangeControls();
            Window->ArrangeControls();
        }
        // Mode 1 fits the page width, 2 the text width, 3 a whole page and 4 two pages side by
        // side; other values keep the zoom. For mode 4, W = 1633 and pages 800 wide give 1600 *
        // 100 / 1600 = 100, before the height limit.
        switch (FitMode) {
        case 1:
            if (M.WidthPx > 0) Z = int32_t(int64_t(W - 20) * 100 / M.WidthPx);
            break;
        case 2:
            if (TextPx > 0) Z = MulDiv(W - 40, 100, TextPx);
            break;
        case 3:
            if (M.WidthPx > 0) Z = LimitByHeight(int32_t(int64_t(W - 20) * 100 / M.WidthPx));
            // SetZoomAnchored reads and clears this flag to scroll to the top of the first visible
            // page.
            SetFlag(dfFitScrollToPageTop);
            break;
        case 4:
            if (M.WidthPx > 0)
                Z = LimitByHeight(int32_t(int64_t(W - 33) * 100 / (2 * int64_t(M.WidthPx))));
            SetFlag(dfFitScrollToPageTop);
            break;
        default: break;
        }
    } else if (FitMode == 2 && !Options.View.Draft_WrapToWnd && TextPx > 0) {
        // The reserved 57 pixels are meant for 96 dpi and grow with the resolution, to 114 at 192
        // dpi.
        Z = MulDiv(W - MulDiv(57, ScreenDpi, 96), 100, TextPx);
    }
    return std::clamp(Z, 10, 500);
}

// Keeps either the anchor point or the visible rectangle in place across a zoom change. Positions
// are first converted to 100 percent relative to a page, then scaled back once the pages are
// arranged anew.
void TDoc::SetZoomAnchored(int32_t Percent, const TZoomAnchor* Anchor) {
    TLayoutServices& Layout = LayoutServices();
    // 1. What must stay in view, expressed at 100 % relative to the best visible page.
    int32_t BestPage = 0;
    TRect PageRect, Visible;
    TPoint AnchorAt100;
    // At least 1, because the conversions below divide by it.
    const int32_t OldZoom = std::max(1, Zoom);
    const TRect View = Window ? Window->ViewRect() : TRect{};
    if (!Flag(dfNoWindowUpdates)) {
        BestPage = Layout.GetBestVisiblePage(*this);
        Layout.GetPageRect(*this, BestPage, PageRect);
        if (Anchor) {
            // With scroll 500, a window point at 100, the page top at 200 and an old zoom of 200,
            // the anchor lies at 400 * 100 / 200 = 200.
            AnchorAt100.X = MulDiv(ScrollPos.X + Anchor->WindowPoint.X - PageRect.Left, 100, OldZoom);
            AnchorAt100.Y = MulDiv(ScrollPos.Y + Anchor->WindowPoint.Y - PageRect.Top, 100, OldZoom);
        } else {
            Visible.Left = MulDiv(ScrollPos.X - PageRect.Left, 100, OldZoom);
            Visible.Top = MulDiv(ScrollPos.Y - PageRect.Top, 100, OldZoom);
            Visible.Right = Visible.Left + MulDiv(View.Width(), 100, OldZoom);
            Visible.Bottom = Visible.Top + MulDiv(View.Height(), 100, OldZoom);
        }
    }

    // 2. The new zoom and the metrics.
    Zoom = Percent;
    // Percent is only a request: with a fit mode active CalcFitZoom may replace it. Print drawing
    // and windowless documents take it as given, within the limits.
    if (!Flag(dfPrintDrawing) && !Flag(dfNoWindow)) Zoom = CalcFitZoom();
    Zoom = std::clamp(Zoom, 10, 500);
    LayoutZoom = Zoom;
    ScreenDpi = ShellServices().ScreenDpi();
    ZoomedDpiX = ZoomedDpiY = MulDiv(ScreenDpi, Zoom, 100);
    UpdatePixelMetrics();

    // 3.
    if (Flag(dfNoWindowUpdates)) return;

    // 4. Re-arrange.
    if (Window) Window->HideDocCaret();
    PushFlag(dfStoreScrollOnly);
    // Here the lines follow the window width, so a new zoom changes the line breaks and the old
    // layouts and pages are dropped rather than rearranged.
    if (ViewMode == 1 && Options.View.Draft_WrapToWnd && Zoom != OldZoom) {
        Layout.InvalidateAllLayouts(*this);
        Pages.clear();
        SetCaret(0);
    } else {
        Layout.ArrangePages(*this);
    }

    // 5. The new scroll position.
    TPoint NewPos = ScrollPos;
    TRect NewPage;
    Layout.GetPageRect(*this, BestPage, NewPage);
    if (Anchor) {
        NewPos.X = NewPage.Left + MulDiv(AnchorAt100.X, Zoom, 100) - Anchor->WindowPoint.X;
        NewPos.Y = NewPage.Top + MulDiv(AnchorAt100.Y, Zoom, 100) - Anchor->WindowPoint.Y;
    } else if (Flag(dfFitScrollToPageTop)) {
        ClearFlag(dfFitScrollToPageTop);
        TRect First;
        Layout.GetPageRect(*this, Layout.GetFirstVisiblePage(*this), First);
        NewPos.Y = First.Top - 10;
    } else {
        TRect Target{NewPage.Left + MulDiv(Visible.Left, Zoom, 100),
                     NewPage.Top + MulDiv(Visible.Top, Zoom, 100),
                     NewPage.Left + MulDiv(Visible.Right, Zoom, 100),
                     NewPage.Top + MulDiv(Visible.Bottom, Zoom, 100)};
        Layout.CalcScrollToRect(*this, Target, 0, NewPos);
    }
    // Still under dfStoreScrollOnly, so nothing is drawn yet; the repaint at the end covers zoom
    // and scrolling together.
    SetScrollPos(NewPos);

    // 6.
    PopFlag();
    // The preview's zoom is remembered only for documents the shell reports as open.
    if (PrintPreview && ShellServices().IsOpenDocument(*this)) {
        Options.Preview.ZoomFactor = Zoom;
        Options.Preview.ZoomKind = FitMode;
    }

    // 7.
    if (Flag(dfReady) && Window) Window->RecreateCaret();
    if (!Flag(dfNoZoomRepaint)) Layout.RepaintView(*this);
}

void TDoc::ClampScrollPos(TPoint& Pt) {
    if (Flag(dfNoScrollClamp)) return;
    const TRect View = Window ? Window->ViewRect() : TRect{};
    bool FixedX = false;
    // Fitting the text width pins the horizontal position: 0 in mode 1, otherwise 20 pixels left
    // of the text on the caret's page. That is half of the 40 pixels CalcFitZoom reserves.
    if (FitMode == 2 && Caret.Page >= 0 && Caret.Page < PageCount()) {
        FixedX = true;
        if (ViewMode == 1) {
            Pt.X = 0;
        } else {
            TRect PageRect;
            LayoutServices().GetPageRect(*this, Caret.Page, PageRect);
            TSection* S = SectionOfPage(Caret.Page);
            Pt.X = PageRect.Left + (S ? S->PageSetup.LeftMarginZoomed : 0) - 20;
        }
    }
    if (!FixedX) {
        // The upper limit is applied last, so a view narrower than the window ends up negative:
        // 600 in a window of 800 gives -200. The vertical limits work the same way.
        if (Pt.X < 0) Pt.X = 0;
        if (Pt.X > ViewSize.cx - View.Width()) Pt.X = ViewSize.cx - View.Width();
    }
    if (Pt.Y < 0) Pt.Y = 0;
    if (Pt.Y > ViewSize.cy - View.Height()) Pt.Y = ViewSize.cy - View.Height();
}

// Compares the clamped position, so a request beyond the end may change nothing. Under
// dfStoreScrollOnly the caller has to repaint.
void TDoc::SetScrollPos(TPoint Pt) {
    ClampScrollPos(Pt);
    TLayoutServices& Layout = LayoutServices();
    if (!(Pt == ScrollPos)) {
        if (Flag(dfStoreScrollOnly)) {
            ScrollPos = Pt;
        } else if (Pt.Y == ScrollPos.Y) {
            // The layout gets the new position as an argument while ScrollPos still holds the old
            // one, so the assignment must follow the call. A move along both axes repaints the
            // view instead.
            Layout.ScrollViewHorizontally(*this, Pt.X);
            ScrollPos = Pt;
        } else if (Pt.X == ScrollPos.X) {
            Layout.ScrollViewVertically(*this, Pt.Y);
            ScrollPos = Pt;
        } else {
            ScrollPos = Pt;
            Layout.RepaintView(*this);
        }
        ShellServices().RequestUpdateUI();
    }
    // Done even when the position is unchanged.
    if (Window) Window->SetScrollBars(ScrollPos);
    if (Flag(dfReady) && Window) Window->RecreateCaret();
    ShellServices().MarkIdleWorkDue();
    ShellServices().DocumentScrolled(*this);
}

}  // namespace mv
