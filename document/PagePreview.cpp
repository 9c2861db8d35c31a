/*
 * Draws a small picture of a page, or of two facing pages, into an off-screen bitmap and copies it
 * to the canvas in one go. DrawPagePreview picks one scale that makes the pages fit, then
 * describes each page by a TPreviewPage that the drawing helpers share. They convert page
 * measurements from twips through its Px and swap the side margins on a left page. A page shows
 * either an envelope or text lines with an optional page number mark, and the frame with its
 * shadow is drawn last.
 */
#include "document/PagePreview.h"

#include <algorithm>
#include <cmath>

#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "platform/gdi/DeviceContext.h"

namespace mv {

namespace {

constexpr TColor PreviewLineColor = RGBColor(128, 128, 128);
constexpr TColor PreviewFrameColor = RGBColor(0, 0, 0);
constexpr TColor PreviewShadowColor = RGBColor(64, 64, 64);

// Without a colour manager the built-in default of the same slot is used.
TColor PageColor() {
    if (ColorManager) return ColorManager->GetCurrentPalette()[csPageBackground].Color;
    return DefaultSlotColor(csPageBackground);
}

// One page of the preview in pixels of the off-screen bitmap, and the scale.
struct TPreviewPage {
    int32_t Left, Top, Width, Height;
    double Scale;  // twips per pixel
    bool LeftPage; // the left page of a facing pair (margins exchanged)
    // Rounds to the nearest pixel: 1440 twips at 100 twips per pixel give 14. Scale must not be
    // zero, which DrawPagePreview ensures by checking the sizes first.
    int32_t Px(int32_t Twips) const { return int32_t(std::lround(Twips / Scale)); }
};

// Text-like lines one pixel high every two pixels, every third one 6 pixels shorter, from
// X0 to X1 between Y0 and Y1.
void TextLines(platform::TDeviceContext& Dc, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
    if (X1 <= X0) return;
    int n = 0;
    for (int32_t Y = Y0; Y < Y1; Y += 2, ++n) {
        const int32_t End = n % 3 == 2 ? std::max(X0, X1 - 6) : X1;
        if (End > X0) Dc.FillRect(TRect{X0, Y, End, Y + 1}, PreviewLineColor);
    }
}

void DrawTextArea(platform::TDeviceContext& Dc, const TPreviewPage& P, const TPageSetup& Setup,
                  const TSectionFormat* Columns, int32_t TextLayout) {
    const int32_t LeftMargin = P.LeftPage ? Setup.RightMargin : Setup.LeftMargin;
    const int32_t RightMargin = P.LeftPage ? Setup.LeftMargin : Setup.RightMargin;
    const int32_t X0 = P.Left + P.Px(LeftMargin);
    const int32_t X1 = P.Left + P.Width - P.Px(RightMargin);
    const int32_t Y0 = P.Top + P.Px(Setup.TopMargin);
    const int32_t Y1 = P.Top + P.Height - P.Px(Setup.BottomMargin);
    if (X1 <= X0 || Y1 <= Y0) return;
    const int32_t H = Y1 - Y0;
    // Block b reaches from Blocks[b] to Blocks[b + 1]. With Y0 = 10 and H = 100, layout 1 gives
    // 10-30-110 and layouts 2 to 4 give 10-30-90-110; other values keep a single block.
    int32_t Blocks[4] = {Y0, Y1, Y1, Y1};
    int BlockCount = 1;
    if (TextLayout == 1) {
        Blocks[1] = Y0 + H / 5;
        Blocks[2] = Y1;
        BlockCount = 2;
    } else if (TextLayout >= 2 && TextLayout <= 4) {
        Blocks[1] = Y0 + H / 5;
        Blocks[2] = Y0 + H * 4 / 5;
        Blocks[3] = Y1;
        BlockCount = 3;
    }
    TPageSetup ColumnPage = Setup;
    // Set on a copy because Setup is const. The sum of both margins is the same for left and right
    // pages, so no exchange is needed here.
    ColumnPage.TextWidth = Setup.PageWidth - Setup.LeftMargin - Setup.RightMargin;
    const int32_t n = Columns ? std::clamp(Columns->ColumnCount, 1, MaxSectionColumns) : 1;
    for (int b = 0; b < BlockCount; ++b) {
        // A gap of two pixels between blocks.
        const int32_t BlockTop = Blocks[b] + (b > 0 ? 2 : 0);
        const int32_t BlockBottom = Blocks[b + 1];
        // A null Columns gives n = 1 and ends here, so the column loop below can dereference it.
        if (n < 2) {
            TextLines(Dc, X0, X1, BlockTop, BlockBottom);
            continue;
        }
        for (int32_t i = 0; i < n; ++i) {
            TColumnEntry C{};
            CalcColumnPlacement(*Columns, ColumnPage, i, C);
            const int32_t L = X0 + P.Px(C.Left);
            // Capped at the right margin, since the column's edge is rounded separately from the
            // margin's.
            const int32_t R = std::min(X1, X0 + P.Px(C.Left + C.Width));
            TextLines(Dc, L, R, BlockTop, BlockBottom);
            if (Columns->LineBetween && i < n - 1) {
                // The line stands halfway across the spacing after the column; the last column
                // gets none.
                const int32_t Gap = X0 + P.Px(C.Left + C.Width + C.SpacingAfter / 2);
                Dc.FillRect(TRect{Gap, BlockTop, Gap + 1, BlockBottom}, PreviewLineColor);
            }
        }
    }
}

void DrawPageNumberMark(platform::TDeviceContext& Dc, const TPreviewPage& P,
                        const TPageSetup& Setup, const TPageNumberingPreview& N) {
    const int32_t LeftMargin = P.LeftPage ? Setup.RightMargin : Setup.LeftMargin;
    const int32_t RightMargin = P.LeftPage ? Setup.LeftMargin : Setup.RightMargin;
    uint8_t Align = N.Alignment;
    if (Align == 3) Align = P.LeftPage ? 2 : 0; // inside
    if (Align == 4) Align = P.LeftPage ? 0 : 2; // outside
    const int32_t X0 = P.Left + P.Px(LeftMargin);
    const int32_t X1 = P.Left + P.Width - P.Px(RightMargin);
    // After inside and outside are resolved, 0 is left, 2 is right and the rest is centred. The
    // mark is 2 pixels wide, so subtracting 2 makes it end at the right margin and subtracting 1
    // centres it.
    const int32_t X = Align == 0 ? X0 : Align == 2 ? X1 - 2 : (X0 + X1) / 2 - 1;
    // The mark is 3 pixels high; subtracting 3 puts its lower edge at the footer distance.
    const int32_t Y = N.Position == 0 ? P.Top + P.Px(Setup.HeaderDistance)
                                      : P.Top + P.Height - P.Px(Setup.FooterDistance) - 3;
    Dc.FillRect(TRect{X, Y, X + 2, Y + 3}, PreviewFrameColor);
}

void DrawEnvelope(platform::TDeviceContext& Dc, const TPreviewPage& P) {
    const TEnvelopeOptions& E = Options.Internal.Envelopes;
    auto Address = [&](int32_t Left, int32_t Top) {
        // Positions are ten-thousandths of the page size: 5000 on a page 200 pixels wide gives
        // 100. The product is formed in 64 bits so that it cannot overflow.
        const int32_t X = P.Left + int32_t(int64_t(P.Width) * Left / 10000);
        const int32_t Y = P.Top + int32_t(int64_t(P.Height) * Top / 10000);
        const int32_t W = std::max(4, P.Width / 4);
        for (int i = 0; i < 3; ++i)
            Dc.FillRect(TRect{X, Y + 2 * i, X + (i == 2 ? W * 2 / 3 : W), Y + 2 * i + 1},
                        PreviewLineColor);
    };
    if (!E.OmitRetAddr) Address(E.RA_Left, E.RA_Top);
    Address(E.DA_Left, E.DA_Top);
    // On a page of 200 by 120 pixels the square is 20 pixels wide, 10 from the right edge and 6
    // from the top.
    const int32_t Side = (P.Width + P.Height) / 16;
    const int32_t Right = P.Left + P.Width - P.Width / 20;
    const int32_t Top = P.Top + P.Height / 20;
    Dc.FrameRect(TRect{Right - Side, Top, Right, Top + Side}, PreviewFrameColor);
}

} // namespace

void DrawPagePreview(platform::TDeviceContext& Canvas, const TRect& Rect, TColor Background,
                     const TPageSetup& PageSetup, const TSectionFormat* Columns,
                     const TPageNumberingPreview* PageNumbering, int32_t TextLayout,
                     uint8_t Flags) {
    const int32_t W = Rect.Width(), H = Rect.Height();
    if (W <= 0 || H <= 0) return;
    platform::TDeviceContext Dc(W, H);
    Dc.FillRect(TRect{0, 0, W, H}, Background);

    // Passing Columns turns the facing pair off, even with mirrored margins.
    const bool Facing = PageSetup.MirrorMargins && !Columns;
    const int Pages = Facing ? 2 : 1;
    const int32_t Gap = Facing ? 10 : 0;
    // 25 pixels are held back in each direction: a width of 200 leaves 175 for one page, or 165
    // for a pair after its gap.
    const double Across = double(W - Gap - 25), Down = double(H - 25);
    if (Across > 0 && Down > 0 && PageSetup.PageWidth > 0 && PageSetup.PageHeight > 0) {
        // The larger ratio wins so that both directions fit. A page of 12240 by 15840 twips in 200
        // by 200 pixels needs about 69.9 across and 90.5 down; 90.5 is used and the page becomes
        // about 135 by 175 pixels.
        const double Scale =
            std::max(double(PageSetup.PageWidth) * Pages / Across, PageSetup.PageHeight / Down);
        const int32_t PageW = int32_t(PageSetup.PageWidth / Scale);
        const int32_t PageH = int32_t(PageSetup.PageHeight / Scale);
        // The pair is centred as one block with the gap between its pages.
        const int32_t Left = (W - (PageW * Pages + Gap)) / 2;
        const int32_t Top = (H - PageH) / 2;
        const TColor Page = PageColor();
        for (int i = 0; i < Pages; ++i) {
            const TPreviewPage P{Left + i * (PageW + Gap), Top, PageW, PageH, Scale,
                                 Facing && i == 0};
            Dc.FillRect(TRect{P.Left, P.Top, P.Left + PageW, P.Top + PageH}, Page);
            if (Flags & ppfEnvelope) {
                DrawEnvelope(Dc, P);
            } else if (!Columns || Columns->ColumnCount != NotSet) {
                // A column count of NotSet leaves the page blank, without the page number mark
                // too.
                DrawTextArea(Dc, P, PageSetup, Columns, TextLayout);
                if (PageNumbering) DrawPageNumberMark(Dc, P, PageSetup, *PageNumbering);
            }
            if (Flags & ppfFrame) {
                Dc.FrameRect(TRect{P.Left, P.Top, P.Left + PageW, P.Top + PageH},
                             PreviewFrameColor);
                // The shadow sticks out 4 pixels, less than the gap of 10, so it does not touch
                // the facing page.
                Dc.FillRect(TRect{P.Left + PageW, P.Top + 4, P.Left + PageW + 4, P.Top + PageH + 4},
                            PreviewShadowColor);
                Dc.FillRect(TRect{P.Left + 4, P.Top + PageH, P.Left + PageW + 4, P.Top + PageH + 4},
                            PreviewShadowColor);
            }
        }
    }
    // Reached even when the sizes leave no room for a page; the area then shows the plain
    // background.
    Canvas.BitBlt(Rect.Left, Rect.Top, W, H, Dc, 0, 0);
}

} // namespace mv
