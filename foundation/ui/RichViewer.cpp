/*
 * Wraps marked-up text into lines and draws them in a custom control. SetText measures with
 * FMeasure, stores the lines, line height and width used, and asks for a repaint; Paint then
 * redraws from that stored layout and draws nothing until SetText has run. ApplyFont serves both
 * measuring and drawing, so the wrapped widths match what appears on screen.
 */
#include "foundation/ui/RichViewer.h"

#include <cmath>

namespace mv {

using namespace mv::platform;

TRichViewer::TRichViewer(TComponent* AOwner) : TCustomControl(AOwner) {
    SetOpaque(true); // painting covers every pixel: nothing is erased first
    RichViewerDefaultStyle.Color = rvAutoColor;
}

void TRichViewer::ApplyFont(TCanvas& Canvas, const RichViewerStyle& Style) const {
    TFont& f = Canvas.Font();
    f.SetName("Arial");
    f.SetPixelsPerInch(Font().PixelsPerInch());
    // A negative height asks for character height without internal leading. A size of 8 at 96
    // pixels per inch gives 8 * 96 / 72 = 10.67, rounded to -11.
    f.SetHeight(-int(std::lround(RichViewerFontSize * Font().PixelsPerInch() / 72.0)));
    TFontStyles s;
    if (Style.Bold) s << fsBold;
    if (Style.Italic) s << fsItalic;
    if (Style.Underline) s << fsUnderline;
    if (Style.StrikeOut) s << fsStrikeOut;
    f.SetStyle(s);
    f.SetColor(RichViewerTextColor(Style.Color));
}

void TRichViewer::SetText(const std::string& S) {
    FText = S;
    ApplyFont(FMeasure, RichViewerDefaultStyle);
    FLineHeight = FMeasure.TextHeight(TStrings::ToWide(S.empty() ? std::string(" ") : S));
    const int32_t width = Width() - 2 * RichViewerMargin;
    LayoutRichText(
        FText, width,
        [this](std::string_view chunk, const RichViewerStyle& style) {
            ApplyFont(FMeasure, style);
            return int32_t(FMeasure.TextWidth(TStrings::ToWide(std::string(chunk))));
        },
        FLines);
    FLaidOut = true;
    FLaidOutWidth = Width();
    Invalidate();
}

int32_t TRichViewer::TextHeight() const {
    return int32_t(FLines.size()) * FLineHeight + 2 * RichViewerMargin;
}

void TRichViewer::Resize() {
    TCustomControl::Resize();
    // A viewer that changed its width wraps anew.
    if (FLaidOut && Width() != FLaidOutWidth) SetText(FText);
}

void TRichViewer::Paint() {
    if (!FLaidOut) return;
    TCanvas& c = Canvas();
    const int w = Width(), h = Height();
    const int margin = RichViewerMargin, header = RichViewerHeaderHeight;
    c.Brush().Color = RichViewerColor;
    c.Brush().Style = bsSolid;
    c.FillRect(TRect{0, 0, w, margin});
    const TRect headerRect{0, margin, w, margin + header};
    if (header > 0) {
        c.FillRect(headerRect);
        if (OnPaintHeader) OnPaintHeader(c, headerRect);
    }
    std::vector<TRichRun> runs;
    int y = header + margin;
    for (const TMessageLine& line : FLines) {
        c.Brush().Color = RichViewerColor;
        c.Brush().Style = bsSolid;
        c.FillRect(TRect{0, y, w, y + FLineHeight});
        // The strip is already filled, so the glyphs are drawn without a background box of their
        // own.
        c.Brush().Style = bsClear;
        int x = margin;
        RichLineRuns(FText, line, runs);
        for (const TRichRun& run : runs) {
            ApplyFont(c, run.Style);
            const WideString text = TStrings::ToWide(run.Text);
            c.TextOut(x, y, text);
            x += c.TextWidth(text);
        }
        y += FLineHeight;
    }
    // The control is opaque, so the area below the last line must be filled here too.
    if (y < h) {
        c.Brush().Color = RichViewerColor;
        c.Brush().Style = bsSolid;
        c.FillRect(TRect{0, y, w, h});
    }
}

} // namespace mv
