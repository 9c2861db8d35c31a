/*
 * Shows a document in a maximised window, either from a picture rendered once in the constructor
 * or page by page from a document that stays alive. Both constructors work out the size of the
 * whole content first and then call MakeControls, which ends in PlaceBars and so needs that size.
 * The positions of the two scroll bars are the scroll state: keys and bars change them, the bars'
 * change handler invalidates the view, and PaintView reads them back as offsets into the content.
 */
#include "panels/DocPreviewForm.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/Colors.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "panels/DocPreview.h"
#include "panels/UiNames.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/SystemMetrics.h"

namespace mv {

namespace {
namespace doc_preview_form {

// Pixels moved by an arrow key, and also the strip that stays in sight when a whole view is
// scrolled.
constexpr int ScrollLine = 16;
// The margin around the pages and the gap between two of them.
constexpr int32_t PreviewPageGap = 10;

} // namespace doc_preview_form
} // namespace

using namespace doc_preview_form;

TDocPreviewForm::TDocPreviewForm(platform::TComponent* AOwner, std::unique_ptr<TDoc> Doc)
    : platform::TForm(AOwner) {
    // Without a document there is no picture, the extents stay 0 and the window opens blank with
    // nothing to scroll.
    if (Doc) {
        TDocPreviewer Previewer;
        // The page alone: the window's size is the view's, not the picture's.
        Previewer.ScreenWidth = Previewer.ScreenHeight = 1;
        Previewer.Adopt(std::move(Doc));
        FPicture = Previewer.Render();
    }
    if (FPicture) {
        FExtentWidth = FPicture->Width();
        FExtentHeight = FPicture->Height();
    }
    MakeControls();
}

TDocPreviewForm::TDocPreviewForm(platform::TComponent* AOwner, TDoc& Doc)
    : platform::TForm(AOwner), FDoc(&Doc) {
    TDocLayout& Layout = DocLayout(Doc);
    // The preview layout has to be set before paginating, and all pages have to exist before the
    // loop reads their sizes.
    SetPreviewLayout(Doc);
    Layout.PaginateAll();
    // Stacks the pages from the top margin down. Two pages 1000 and 800 pixels high get the tops
    // 10 and 1020, and the extent ends at 1830, the bottom margin included.
    int32_t Y = PreviewPageGap;
    for (const auto& Page : Layout.Pages) {
        FPageTops.push_back(Y);
        Y += std::max(1, Layout.TwipsToZoomedY(Page->Height)) + PreviewPageGap;
        // The widest page decides the width, with a margin on either side.
        FExtentWidth = std::max(FExtentWidth, std::max(1, Layout.TwipsToZoomedX(Page->Width)) +
                                                  2 * PreviewPageGap);
    }
    FExtentHeight = Y;
    MakeControls();
}

// Both constructors call this last, because the bar ranges set at its end come from the extents.
void TDocPreviewForm::MakeControls() {
    SetBorderStyle(platform::bsNone);
    SetWindowState(platform::wsMaximized);
    // Lets the form see a key before the control that has the focus.
    SetKeyPreview(true);
    SetCaption("Preview");
    View = new platform::TPaintBox(this);
    View->SetParent(this);
    View->OnPaint = [this](platform::TObject*) { PaintView(); };
    View->OnClick = [this](platform::TObject*) { SetModalResult(platform::mrCancel); };
    VertBar = new platform::TScrollBar(this);
    VertBar->SetParent(this);
    VertBar->SetKind(platform::sbVertical);
    HorzBar = new platform::TScrollBar(this);
    HorzBar->SetParent(this);
    HorzBar->SetKind(platform::sbHorizontal);
    for (platform::TScrollBar* Bar : {VertBar, HorzBar}) {
        Bar->SetSmallChange(ScrollLine);
        Bar->OnChange = [this](platform::TObject*) { View->Invalidate(); };
    }
    Corner = new platform::TPanel(this);
    Corner->SetParent(this);
    Corner->SetBevelOuter(platform::bvNone);
    OnKeyDown = [this](platform::TObject*, uint16_t& Key, TShiftState) {
        // A zeroed key counts as used up, so the focused control does not act on it as well.
        if (PreviewKey(Key)) Key = 0;
    };
    SetBounds(0, 0, platform::Screen ? platform::Screen->Width() : 800,
              platform::Screen ? platform::Screen->Height() : 600);
    PlaceBars();
}

TDocPreviewForm::~TDocPreviewForm() = default;

void TDocPreviewForm::Resize() {
    platform::TForm::Resize();
    // A resize can come before the controls exist. VertBar stands for all of them here, so nothing
    // that resizes the window may run between creating it and creating Corner.
    if (VertBar) PlaceBars();
}

// The bars along the right and bottom edges, the view in the rest; their ranges cover the part
// of the picture the view cannot show.
void TDocPreviewForm::PlaceBars() {
    const int B = platform::ScrollBarWidth();
    // At least one pixel is kept, so a tiny window never gives a zero or negative size.
    const int W = std::max(1, ClientWidth() - B), H = std::max(1, ClientHeight() - B);
    View->SetBounds(0, 0, W, H);
    VertBar->SetBounds(W, 0, B, H);
    HorzBar->SetBounds(0, H, W, B);
    Corner->SetBounds(W, H, B, B);
    SetPreviewBarRange(*VertBar, FExtentHeight, H, ScrollLine);
    SetPreviewBarRange(*HorzBar, FExtentWidth, W, ScrollLine);
    View->Invalidate();
}

// With an Extent of 1830, a View of 1000 and a Step of 16 the range is 0 to 830 and the large
// change 984. Content that fits gives the range 0 to 0.
void SetPreviewBarRange(platform::TScrollBar& Bar, int32_t Extent, int32_t View, int32_t Step) {
    const int32_t Max = std::max(0, Extent - View);
    // The old position is cut to the new maximum, as a view that has grown could otherwise stay
    // scrolled past the end.
    Bar.SetParams(std::min(Bar.Position(), Max), 0, Max, false);
    Bar.SetLargeChange(std::max(1, View - Step));
}

bool ScrollByArrowKey(platform::TScrollBar& Vert, platform::TScrollBar& Horz, uint16_t Key) {
    switch (Key) {
    case platform::VK_UP:
    case platform::VK_DOWN:
        // The sum is not limited here, so keeping it inside the range rests with the bar.
        Vert.SetPosition(Vert.Position() +
                         (Key == platform::VK_DOWN ? 1 : -1) * Vert.SmallChange());
        return true;
    case platform::VK_LEFT:
    case platform::VK_RIGHT:
        Horz.SetPosition(Horz.Position() +
                         (Key == platform::VK_RIGHT ? 1 : -1) * Horz.SmallChange());
        return true;
    default:
        return false;
    }
}

bool TDocPreviewForm::PreviewKey(uint16_t Key) {
    switch (Key) {
    case platform::VK_ESCAPE:
        SetModalResult(platform::mrCancel);
        return true;
    case platform::VK_PRIOR:
    case platform::VK_NEXT:
        VertBar->SetPosition(VertBar->Position() +
                             (Key == platform::VK_NEXT ? 1 : -1) * VertBar->LargeChange());
        return true;
    case platform::VK_END:
        VertBar->SetPosition(VertBar->Max());
        return true;
    case platform::VK_HOME:
        VertBar->SetPosition(0);
        return true;
    default:
        // Keys not handled above may still be arrows; for anything else the result is false and
        // the key goes on to the focused control.
        return ScrollByArrowKey(*VertBar, *HorzBar, Key);
    }
}

void TDocPreviewForm::PaintView() {
    platform::TCanvas& C = View->Canvas();
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = clWindow;
    // Cleared first because the picture or the pages may leave part of the view uncovered.
    C.FillRect(TRect{0, 0, View->Width(), View->Height()});
    platform::TDeviceContext* DC = C.Handle();
    // At most one of FPicture and FDoc is set, depending on the constructor, so just one of the
    // two ways of painting runs.
    if (DC && FPicture)
        DC->BitBlt(0, 0, View->Width(), View->Height(), *FPicture, HorzBar->Position(),
                   VertBar->Position(), platform::SRCCOPY);
    if (DC && FDoc) PaintPages(*DC);
}

// The pages that reach into the view, each on its paper with a frame, painted as printing
// paints them.
void TDocPreviewForm::PaintPages(platform::TDeviceContext& DC) {
    TDocLayout& Layout = DocLayout(*FDoc);
    const TColor Paper =
        ColorManager ? ColorManager->GetCurrentPalette()[csPageBackground].Color : clWhite;
    const TColor Frame =
        ColorManager ? ColorManager->GetCurrentPalette()[csPageBorderShadow].Color : 0x808080;
    const int32_t Top = VertBar->Position(), Bottom = Top + View->Height();
    // The tops were taken when the window was made; the smaller count keeps both indexes valid if
    // the layout has another number of pages by now.
    const size_t Count = std::min(FPageTops.size(), Layout.Pages.size());
    for (size_t i = 0; i < Count; ++i) {
        TPage& Page = *Layout.Pages[i];
        const int32_t W = std::max(1, Layout.TwipsToZoomedX(Page.Width));
        const int32_t H = std::max(1, Layout.TwipsToZoomedY(Page.Height));
        // Tops grow from page to page, so pages above the view are skipped and the first one below
        // it ends the loop.
        if (FPageTops[i] + H < Top) continue;
        if (FPageTops[i] > Bottom) break;
        // From content to view coordinates: a page top of 1020 with the bar at 900 is drawn at
        // 120.
        const int32_t X = PreviewPageGap - HorzBar->Position(), Y = FPageTops[i] - Top;
        // The frame is a filled rectangle one pixel larger on each side; the paper painted over it
        // leaves just the border.
        DC.FillRect(TRect{X - 1, Y - 1, X + W + 1, Y + H + 1}, Frame);
        DC.FillRect(TRect{X, Y, X + W, Y + H}, Paper);
        // Held for the painting of this one page and dropped at the end of the pass.
        TFlagScope Offscreen(*FDoc, dfPrintDrawing);
        Page.Paint(DC, X, NotSet, Y);
    }
}

// The form keeps a pointer to Doc, so Doc has to outlive the modal loop.
void ShowDocPreview(TDoc& Doc) {
    std::unique_ptr<TDocPreviewForm> F(platform::TForm::Create<TDocPreviewForm>(nullptr, Doc));
    F->ShowModal();
}

void ShowDocPreview(std::unique_ptr<TDoc> Doc) {
    auto* F = platform::TForm::Create<TDocPreviewForm>(nullptr, std::move(Doc));
    F->ShowModal();
    delete F;
}

} // namespace mv
