/*
 * Paints pages of a document into images without showing it in a window. The document comes from
 * LoadFile or Adopt and belongs to the previewer until it is unloaded, released or replaced.
 * Render puts the first page on a screen-sized image, while RenderPage gives a chosen page an
 * image of its own size; both lay out only the pages they need. MakeReadable rewrites the page
 * setup and object scales of the held document itself, so it is called before RenderPage.
 */
#include "panels/DocPreview.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "platform/ui/Forms.h"

namespace mv {

namespace {

// The gap around the page when the page is larger than the screen.
constexpr int32_t PageGap = 10;

// White is used while there is no colour manager.
TColor PageBackground() {
    return ColorManager ? ColorManager->GetCurrentPalette()[csPageBackground].Color : clWhite;
}

// Painted as printing paints: paper, text and pictures, none of the screen's marks (formatting
// marks, field shading) unless the preview keeps the user's view of them.
void PaintPreviewPage(TDoc& D, TPage& Page, platform::TDeviceContext& DC, bool KeepViewMarks) {
    DocLayout(D).PreviewKeepsViewMarks = KeepViewMarks;
    {
        // The inner block limits the print flag to the painting itself; it ends before the flush.
        TFlagScope Offscreen(D, dfPrintDrawing);
        Page.Paint(DC, 0, NotSet, 0);
    }
    DC.Flush();
}

} // namespace

// Changes the document's own view mode and zoom and does not put them back, which matters to a
// caller that takes the document over afterwards.
void SetPreviewLayout(TDoc& Doc) {
    TDocLayout& Layout = DocLayout(Doc);
    Doc.ViewMode = vmPrintLayout;
    if (Layout.Zoom != 100 || Layout.FitMode != 0) {
        Layout.FitMode = 0;
        Layout.SetZoom(100);
    }
    Doc.UpdateSectionBounds();
    Layout.UpdatePixelMetrics();
}

TDocPreviewer::TDocPreviewer() = default;
TDocPreviewer::~TDocPreviewer() {
    Unload();
}

void TDocPreviewer::Unload() {
    Doc.reset();
    FReadable = false;
}

std::unique_ptr<TDoc> TDocPreviewer::Release() {
    // The move leaves Doc null, so Loaded becomes false and both render methods return null.
    return std::move(Doc);
}

void TDocPreviewer::Adopt(std::unique_ptr<TDoc> Built) {
    Unload();
    Doc = std::move(Built);
}

bool TDocPreviewer::LoadFile(const std::string& FileName, int32_t Format, bool PropertiesOnly) {
    Unload();
    auto Loading = std::make_unique<TDoc>(true);
    TDocFiles& Files = DocFiles(*Loading);
    Files.NoQuestions = true;
    Files.RefuseSilently = true;
    Files.NoPlainTextQuestion = true;
    Files.NoProgress = true;
    Files.NoText = PropertiesOnly;
    TDocOpeningOptions O;
    O.Source = 0;
    O.Format = Format;
    O.FileName = FileName;
    // A read buffer of this load's own: a load the preview interrupts keeps its bytes.
    TNestedReadBuffer OwnBuffer;
    // A failed load frees the new document on return. The old one went with Unload above, so the
    // previewer is then empty.
    if (!LoadDocument(*Loading, O)) return false;
    Doc = std::move(Loading);
    return true;
}

std::unique_ptr<platform::TDeviceContext> TDocPreviewer::Render() {
    if (!Doc || Doc->Sections.empty()) return nullptr;
    TDoc& D = *Doc;
    TDocLayout& Layout = DocLayout(D);
    SetPreviewLayout(D);
    // Only what the first page needs is laid out.
    if (Layout.PageCount() == 0) Layout.Paginate(0, 1, 0);
    if (Layout.PageCount() == 0) return nullptr;
    TPage& Page = *Layout.Pages.front();
    const int32_t PageWidth = std::max(1, Layout.TwipsToZoomedX(Page.Width));
    const int32_t PageHeight = std::max(1, Layout.TwipsToZoomedY(Page.Height));
    // Local copies keep the public fields as the caller set them. If either is missing, both come
    // from the screen.
    int32_t ScreenW = ScreenWidth, ScreenH = ScreenHeight;
    if ((ScreenW <= 0 || ScreenH <= 0) && platform::Screen) {
        ScreenW = platform::Screen->Width();
        ScreenH = platform::Screen->Height();
    }
    // With a screen 1920 wide, a page of 800 gives an image of 1920 and a page of 2000 gives 2020.
    auto DC = std::make_unique<platform::TDeviceContext>(
        std::max(ScreenW, PageWidth + 2 * PageGap), std::max(ScreenH, PageHeight + 2 * PageGap));
    const TColor Background = PageBackground();
    DC->FillRect(TRect{0, 0, DC->Width(), DC->Height()}, Background);
    PaintPreviewPage(D, Page, *DC, KeepViewMarks);
    return DC;
}

void TDocPreviewer::MakeReadable(int32_t Width) {
    if (!Doc) return;
    // At 100 % a pixel is 15 twips (1440 / 96), so a Width of 406 gives 400 * 15 = 6000 twips
    // before the limits apply.
    const int32_t Twips = std::clamp((Width - 6) * 15, MinPageExtent, MaxPageExtent);
    const int32_t ObjectTwips = std::max(1, Width - 20) * 15;
    for (const auto& O : Doc->Objects) {
        // Computed in 64 bits, as width times scale can exceed 32. With a Width of 420 the limit
        // is 6000 twips, so an object 12000 wide at 100 % is scaled to 50 %.
        const int64_t Shown = int64_t(O->Width) * O->ScaleX / 100;
        if (O->Width <= 0 || O->ScaleX <= 0 || Shown <= ObjectTwips) continue;
        const int32_t Scale = std::max(1, int32_t(int64_t(ObjectTwips) * 100 / O->Width));
        // Has to come before ScaleX is replaced, because the ratio needs the old value: going from
        // 100 to 50 turns a ScaleY of 80 into 40.
        if (O->LockAspect) O->ScaleY = std::max(1, int32_t(int64_t(O->ScaleY) * Scale / O->ScaleX));
        O->ScaleX = Scale;
    }
    for (const auto& S : Doc->Sections) {
        TPageSetup& PS = S->PageSetup;
        PS.PageWidth = Twips;
        PS.PageHeight = MaxPageExtent;
        PS.LeftMargin = PS.RightMargin = PS.TopMargin = PS.BottomMargin = 0;
        // With no side margins the text takes the full page width.
        PS.TextWidth = Twips;
    }
    FReadable = true;
    // RenderPage chooses Draft view only when it finds no pages, so pages built for the old setup
    // have to go.
    DocLayout(*Doc).ResetPages();
}

std::unique_ptr<platform::TDeviceContext> TDocPreviewer::RenderPage(int32_t Index) {
    if (!Doc || Doc->Sections.empty() || Index < 0) return nullptr;
    TDoc& D = *Doc;
    TDocLayout& Layout = DocLayout(D);
    // Draft view wraps to the page here, not to a window.
    const bool Wrap = Options.View.Draft_WrapToWnd;
    Options.View.Draft_WrapToWnd = false;
    // The option is shared by the whole program; the destructor restores it on every way out,
    // including the early returns.
    struct TRestoreWrap {
        bool Value;
        ~TRestoreWrap() { Options.View.Draft_WrapToWnd = Value; }
    } RestoreWrap{Wrap};
    if (Layout.PageCount() == 0) {
        SetPreviewLayout(D);
        // Must follow SetPreviewLayout, which switches to Print Layout.
        if (FReadable) D.ViewMode = vmDraft;
    }
    // Continues from the pages already built: for Index 2 with one page present, the first call
    // asks for pages 1 up to 3.
    while (Layout.PageCount() <= Index && !Layout.PaginationComplete()) {
        const int32_t Before = Layout.PageCount();
        Layout.Paginate(Before, Index + 1, Before);
        // A pass that adds no page ends the loop, which could otherwise run forever.
        if (Layout.PageCount() == Before) break;
    }
    if (Index >= Layout.PageCount()) return nullptr;
    TPage& Page = *Layout.Pages[size_t(Index)];
    auto DC =
        std::make_unique<platform::TDeviceContext>(std::max(1, Layout.TwipsToZoomedX(Page.Width)),
                                                   std::max(1, Layout.TwipsToZoomedY(Page.Height)));
    DC->FillRect(TRect{0, 0, DC->Width(), DC->Height()}, PageBackground());
    PaintPreviewPage(D, Page, *DC, KeepViewMarks);
    return DC;
}

} // namespace mv
