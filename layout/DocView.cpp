// View mode, print preview, zoom and scrolling of a document.
#include <algorithm>

#include "document/Doc.h"
#include "document/Sections.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"

namespace mv {

void TDocLayout::SetViewMode(uint8_t Mode) {
    // Setting the current mode again must stay cheap, since everything below reformats the whole
    // document.
    if (Mode == Doc.ViewMode) return;
    Doc.ViewMode = Mode;
    // The choice also becomes the view mode stored in the options for new documents.
    Options.NewDoc.ViewMode = Mode;
    {
        // During the refresh, scroll positions are only stored, CalcFitZoom leaves the window's
        // controls alone and SetZoomAnchored skips its repaint. The flags end with this block,
        // before the lines are reformatted.
        TFlagScope Flags(Doc, {dfStoreScrollOnly, dfNoFitArrange, dfNoZoomRepaint});
        if (TDocWindow* W = Doc.Window()) W->RefreshLayout();
    }
    LineBuilding().ReformatAll(Doc);
    MainWindowRefresh().UpdateUI();
}

void TDocLayout::SetPrintPreview(bool On) {
    // PrintPreview holds 0 or 1, so the converted bool compares directly and a repeated call does
    // nothing. Without this test, a second switch-on would overwrite the saved normal view with
    // preview values.
    if (uint8_t(On) == PrintPreview) return;
    TMainWindowRefresh& Shell = MainWindowRefresh();
    // Read before the mode, zoom or pages change, because afterwards the answer would describe the
    // new view.
    const bool CaretWasShown = CaretLineShown();
    Shell.SetViewBusy(true);
    {
        TFlagScope StoreScroll(Doc, dfStoreScrollOnly);
        PrintPreview = On ? 1 : 0;
        if (On) {
            // Mode, scroll position and zoom are saved before the lines below replace them; the
            // branch for leaving preview reads them back.
            SavedViewMode = Doc.ViewMode;
            SavedScroll = ScrollPos;
            SaveNormalZoom();
            if (Doc.ViewMode != vmPrintLayout) {
                Doc.ViewMode = vmPrintLayout;
                LineBuilding().ReformatAll(Doc);
            }
        } else {
            RestoreNormalZoom();
            // Lines are reformatted only if the mode really changes, so a document already in
            // print layout skips that work in both directions.
            if (SavedViewMode != Doc.ViewMode) {
                Doc.ViewMode = SavedViewMode;
                LineBuilding().ReformatAll(Doc);
            }
        }
        {
            TFlagScope NoRepaint(Doc, dfNoZoomRepaint);
            // Saving or restoring the normal zoom has only assigned fields. Passing Zoom back
            // through SetZoom derives the layout zoom, dots per inch and pixel metrics from them,
            // and applies the fit mode.
            SetZoom(Zoom);
        }
        if (TDocWindow* W = Doc.Window()) W->ArrangeControls();
        PageViewState().ArrangePages(Doc);
        if (On) {
            if (Options.General.UpdFlds) {
                TDocRange Body;
                const int32_t Last = Doc.StoryLastPar(stBody);
                // The range runs from the first character of the body to the end of its last
                // paragraph; a negative character count is taken as 0.
                MakeRange(0, 0, Last, std::max(0, Doc.Par(Last).CharCount()), Body);
                Doc.UpdateAllFields(nullptr, &Body);
            }
            Doc.RefreshCountFields();
        } else {
            // This must come after SetZoom, which computes and stores a scroll position of its
            // own.
            SetScrollPos(SavedScroll);
        }
        KeepCaretLineShown(CaretWasShown);
        Shell.UpdateUI();
    }
    Shell.SetViewBusy(false);
    PagePainting().RepaintView(Doc);
}

void TDocLayout::SetZoom(int32_t Percent) {
    SetZoomAnchored(Percent, nullptr);
}

void TDocLayout::SaveNormalZoom() {
    // The normal pair is stored before the preview options overwrite it, so a second call without
    // a restore would lose it.
    NormalZoom = TZoomSetting{Zoom, FitMode};
    Zoom = Options.Preview.ZoomFactor;
    FitMode = Options.Preview.ZoomKind;
}

void TDocLayout::RestoreNormalZoom() {
    Zoom = NormalZoom.Zoom;
    FitMode = NormalZoom.FitMode;
}

int32_t TDocLayout::CalcFitZoom() {
    TDocWindow* Window = Doc.Window();
    // With no window there is nothing to fit to, and the current zoom is returned without
    // clamping.
    if (!Window) return Zoom;
    Doc.UpdateSectionBounds();
    const TRect View = Window->ViewRect();
    const int32_t W = View.Width(), H = View.Height();
    const TMaxPageMetrics& M = MaxPageMetrics;
    int32_t Z = Zoom;
    auto LimitByHeight = [&](int32_t Zw) {
        // Lowers a zoom that would make the page taller than the view less 20 pixels. With H = 620
        // and a page 1000 pixels high, 100 becomes 600 * 100 / 1000 = 60; at 50 it stays 50.
        if (M.HeightPx > 0 && int64_t(H - 20) * 100 < int64_t(Zw) * M.HeightPx)
            return int32_t(int64_t(H - 20) * 100 / M.HeightPx);
        return Zw;
    };
    const int32_t TextPx = Doc.TwipsToScreen(M.TextWidthTwips);
    if (Doc.ViewMode == vmPrintLayout) {
        if ((FitMode == 3 || FitMode == 4) && !Doc.Flag(dfNoFitArrange)) {
            Window->ArrangeControls();
            Window->ArrangeControls();
        }
        switch (FitMode) {
        case 1:
            // Fits the page width with 20 pixels to spare: a view 820 wide and a page 800 wide at
            // 100 percent give 100. A page width of zero leaves Z at the current zoom.
            if (M.WidthPx > 0) Z = int32_t(int64_t(W - 20) * 100 / M.WidthPx);
            break;
        case 2:
            // Fits the text width instead of the page width, so the side margins may run out of
            // view.
            if (TextPx > 0) Z = MulDiv(W - 40, 100, TextPx);
            break;
        case 3:
            if (M.WidthPx > 0) Z = LimitByHeight(int32_t(int64_t(W - 20) * 100 / M.WidthPx));
            // Asks SetZoomAnchored to scroll to the top of the first visible page rather than keep
            // the old area in view.
            Doc.SetFlag(dfFitScrollToPageTop);
            break;
        case 4:
            // Two page widths share the view less 33 pixels: 1633 wide with pages of 800 gives
            // 160000 / 1600 = 100, before the height limit.
            if (M.WidthPx > 0)
                Z = LimitByHeight(int32_t(int64_t(W - 33) * 100 / (2 * int64_t(M.WidthPx))));
            Doc.SetFlag(dfFitScrollToPageTop);
            break;
        default:
            break;
        }
    } else if (FitMode == 2 && !Options.View.Draft_WrapToWnd && TextPx > 0) {
        // Outside print layout only fit mode 2 has an effect. The 57 pixels kept free are meant
        // for 96 dots per inch and grow with the screen's: 114 at 192.
        Z = MulDiv(W - MulDiv(57, Doc.ScreenDpi, 96), 100, TextPx);
    }
    return std::clamp(Z, 10, 500);
}

void TDocLayout::SetZoomAnchored(int32_t Percent, const TZoomAnchor* Anchor) {
    TDocWindow* Window = Doc.Window();
    // 1. What must stay in view, expressed at 100 % relative to the best visible page.
    int32_t BestPage = 0;
    TRect PageRect, Visible;
    TPoint AnchorAt100;
    // The old zoom divides the positions below, so it is at least 1.
    const int32_t OldZoom = std::max(1, Zoom);
    const TRect View = Window ? Window->ViewRect() : TRect{};
    // Whatever the zoom keeps in view (a point, the visible area, a page top), the caret's
    // line stays on screen if it was.
    const bool CaretWasShown = CaretLineShown();
    if (!Doc.Flag(dfNoWindowUpdates)) {
        BestPage = PageViewState().GetBestVisiblePage(Doc);
        PageViewState().GetPageRect(Doc, BestPage, PageRect);
        if (Anchor) {
            // Anchor positions are stored as offsets from the page at 100 percent. Scroll 300 plus
            // window point 100, page left 0 and old zoom 200 give 200; at a new zoom of 150 that
            // is 300, less the window point 100, so the new scroll is 200.
            AnchorAt100.X =
                MulDiv(ScrollPos.X + Anchor->WindowPoint.X - PageRect.Left, 100, OldZoom);
            AnchorAt100.Y =
                MulDiv(ScrollPos.Y + Anchor->WindowPoint.Y - PageRect.Top, 100, OldZoom);
        } else {
            Visible.Left = MulDiv(ScrollPos.X - PageRect.Left, 100, OldZoom);
            Visible.Top = MulDiv(ScrollPos.Y - PageRect.Top, 100, OldZoom);
            Visible.Right = Visible.Left + MulDiv(View.Width(), 100, OldZoom);
            Visible.Bottom = Visible.Top + MulDiv(View.Height(), 100, OldZoom);
        }
    }

    // 2. The new zoom and the metrics.
    Zoom = Percent;
    if (!Doc.Flag(dfPrintDrawing) && !Doc.Flag(dfNoWindow)) Zoom = CalcFitZoom();
    Zoom = std::clamp(Zoom, 10, 500);
    LayoutZoom = Zoom;
    Doc.ScreenDpi = DesktopQueries().ScreenDpi();
    // The zoomed resolution feeds the twip conversions, so it is set before the metrics are
    // updated: 96 dots at 150 percent give 144.
    ZoomedDpiX = ZoomedDpiY = MulDiv(Doc.ScreenDpi, Zoom, 100);
    UpdatePixelMetrics();

    // 3.
    if (Doc.Flag(dfNoWindowUpdates)) return;

    // 4. Re-arrange.
    if (Window) Window->HideDocCaret();
    {
        TFlagScope StoreScroll(Doc, dfStoreScrollOnly);
        // Lines wrapped to the window depend on the zoom, so a change makes every line layout and
        // page stale; otherwise arranging the existing pages is enough.
        if (Doc.ViewMode == vmDraft && Options.View.Draft_WrapToWnd && Zoom != OldZoom) {
            LineBuilding().InvalidateAllLayouts(Doc);
            Pages.clear();
            Doc.SetCaret(0);
        } else {
            PageViewState().ArrangePages(Doc);
        }

        // 5. The new scroll position.
        TPoint NewPos = ScrollPos;
        TRect NewPage;
        PageViewState().GetPageRect(Doc, BestPage, NewPage);
        if (Anchor) {
            NewPos.X = NewPage.Left + MulDiv(AnchorAt100.X, Zoom, 100) - Anchor->WindowPoint.X;
            NewPos.Y = NewPage.Top + MulDiv(AnchorAt100.Y, Zoom, 100) - Anchor->WindowPoint.Y;
        } else if (Doc.Flag(dfFitScrollToPageTop)) {
            // The request is used up here, so the next zoom keeps the visible area again unless a
            // fit mode sets it anew.
            Doc.ClearFlag(dfFitScrollToPageTop);
            TRect First;
            PageViewState().GetPageRect(Doc, PageViewState().GetFirstVisiblePage(Doc), First);
            NewPos.Y = First.Top - 10;
        } else {
            TRect Target{NewPage.Left + MulDiv(Visible.Left, Zoom, 100),
                         NewPage.Top + MulDiv(Visible.Top, Zoom, 100),
                         NewPage.Left + MulDiv(Visible.Right, Zoom, 100),
                         NewPage.Top + MulDiv(Visible.Bottom, Zoom, 100)};
            PageViewState().CalcScrollToRect(Doc, Target, 0, NewPos);
        }
        SetScrollPos(NewPos);
        KeepCaretLineShown(CaretWasShown);
    }

    // 6.
    if (PrintPreview && OpenDocList().IsOpenDocument(Doc)) {
        // The zoom reached in preview is remembered in the options, where SaveNormalZoom picks it
        // up on the next entry.
        Options.Preview.ZoomFactor = Zoom;
        Options.Preview.ZoomKind = FitMode;
    }

    // 7.
    if (Doc.Flag(dfReady) && Window) Window->RecreateCaret();
    if (!Doc.Flag(dfNoZoomRepaint)) PagePainting().RepaintView(Doc);
}

void TDocLayout::ClampScrollPos(TPoint& Pt) {
    if (Doc.Flag(dfNoScrollClamp)) return;
    TDocWindow* Window = Doc.Window();
    const TRect View = Window ? Window->ViewRect() : TRect{};
    bool FixedX = false;
    // Fitting to the text width fixes the horizontal position, whatever the caller asked for. The
    // caret's page is checked against the page count before use.
    if (FitMode == 2 && Doc.Caret.Page >= 0 && Doc.Caret.Page < PageCount()) {
        FixedX = true;
        if (Doc.ViewMode == vmDraft) {
            Pt.X = 0;
        } else {
            TRect PageRect;
            PageViewState().GetPageRect(Doc, Doc.Caret.Page, PageRect);
            TSection* S = SectionOfPage(Doc.Caret.Page);
            // Puts the left text edge 20 pixels inside the view: page left 10 and margin 96 give
            // 86.
            Pt.X = PageRect.Left + (S ? S->PageSetup.LeftMarginZoomed : 0) - 20;
        }
    }
    if (!FixedX) {
        if (Pt.X < 0) Pt.X = 0;
        if (Pt.X > ViewSize.cx - View.Width()) Pt.X = ViewSize.cx - View.Width();
    }
    if (Pt.Y < 0) Pt.Y = 0;
    // The upper limit is applied last, so a view 800 high over content 600 high ends at -200.
    if (Pt.Y > ViewSize.cy - View.Height()) Pt.Y = ViewSize.cy - View.Height();
}

void TDocLayout::SetScrollPos(TPoint Pt) {
    ClampScrollPos(Pt);
    TDocWindow* Window = Doc.Window();
    if (!(Pt == ScrollPos)) {
        if (Doc.Flag(dfStoreScrollOnly)) {
            ScrollPos = Pt;
        } else if (Pt.Y == ScrollPos.Y) {
            // ScrollPos still holds the old position while the view scrolls and takes the new one
            // afterwards; the vertical case keeps the same order. A move on both axes stores first
            // and repaints everything.
            PageViewState().ScrollViewHorizontally(Doc, Pt.X);
            ScrollPos = Pt;
        } else if (Pt.X == ScrollPos.X) {
            PageViewState().ScrollViewVertically(Doc, Pt.Y);
            ScrollPos = Pt;
        } else {
            ScrollPos = Pt;
            PagePainting().RepaintView(Doc);
        }
        MainWindowRefresh().RequestUpdateUI();
    }
    // Runs even if the position is unchanged, since the content or view size may have changed.
    if (Window) Window->SetScrollBars(ScrollPos);
    if (Doc.Flag(dfReady) && Window) Window->RecreateCaret();
    MainWindowRefresh().MarkIdleWorkDue();
    OpenDocList().DocumentScrolled(Doc);
}

} // namespace mv
