// The print job: applies the job's settings to the document, lays the sheets out (grid, fit
// factor) and carries out the print plan of the sheet layout on a printer target, painting
// each page with TPage::Paint at the printer's resolution.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "document/Doc.h"
#include "document/Sections.h"
#include "formats/images/ColorQuantizer.h"
#include "foundation/Colors.h"
#include "foundation/MsgBox.h"
#include "foundation/SystemRoutines.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/Printing.h"
#include "layout/SheetLayout.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphic.h"

namespace mv {

namespace {

// Opens the question when a paper is chosen or several pages share a sheet; otherwise
// FitQuestionSection does. FitQuestionClicks follows either one.
const char* const FitQuestionPaper =
    "One or more of your document page margins are too small for the current printing "
    "options. Fragments of your document might not print if you print it as is with the "
    "current printing options.\r\r";
// The %d takes the section's number counted from 1.
const char* const FitQuestionSection =
    "The margins of section %d are set outside the printable area of your printer. Fragments "
    "of your document might not print correctly if you print it as is.\r\r";
const char* const FitQuestionClicks =
    "Click \"Yes\" if you want Mervolin to print your document with additional scaling so "
    "that none of it gets cut off. Note that the page text and graphics will print with a "
    "slightly smaller size.\r\rClick \"No\" if you still want to print your document as is. "
    "Please bear in mind that some portions of your document might not print correctly.\r\r"
    "Click \"Cancel\" if you want to abort printing, and adjust your document margins "
    "manually.";

// Thrown inside the job to end it with an outcome; caught where the job cleans up.
struct TJobStop {
    TPrintResult Result;
    std::string Message;
};

// Rounds halves to the even neighbour, as the processor's default rounding does.
int32_t RoundEven(double X) {
    // The result follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives
    // 4, whereas the lround used for margins gives 3 for 2.5.
    return int32_t(std::nearbyint(X));
}

// The document's state the job changes, put back when the job ends however it ends.
class TJobDocState {
public:
    // Must be built before the job switches the view or sets a print scale, as it copies the
    // values it finds.
    TJobDocState(TDoc& Doc)
        : Doc(Doc), Layout(DocLayout(Doc)), ViewMode(Doc.ViewMode), Zoom(Layout.Zoom),
          LayoutZoom(Layout.LayoutZoom), DpiX(Layout.ZoomedDpiX), DpiY(Layout.ZoomedDpiY) {}
    // Runs on each way out, exceptions included. The pixel metrics are updated last because they
    // have to follow the restored zoom and resolution.
    ~TJobDocState() {
        Layout.Zoom = Zoom;
        Layout.LayoutZoom = LayoutZoom;
        Layout.ZoomedDpiX = DpiX;
        Layout.ZoomedDpiY = DpiY;
        Layout.UpdatePixelMetrics();
    }
    // Called after the flags are popped: the view mode comes back with its layout.
    void RestoreView() {
        if (Doc.ViewMode != ViewMode) Layout.SetViewMode(ViewMode);
    }

    TDoc& Doc;
    // Declared ahead of the saved zoom values, whose initialisers read through it.
    TDocLayout& Layout;
    uint8_t ViewMode;
    int32_t Zoom, LayoutZoom, DpiX, DpiY;
};

class TPrintJob {
public:
    // Settings, Target and Host are kept as references and must outlive the job.
    TPrintJob(TDoc& Doc, const PrintJobSettings& Settings, TPrinterTarget& Target, TPrintHost& Host,
              std::string Title)
        : Doc(Doc), Layout(DocLayout(Doc)), S(Settings), Target(Target), Host(Host),
          Title(std::move(Title)) {}

    TDoc& Doc;
    TDocLayout& Layout;
    const PrintJobSettings& S;
    TPrinterTarget& Target;
    TPrintHost& Host;
    std::string Title;

    // Zero-based page indexes in printing order. Plan steps carry positions in this list, not page
    // numbers.
    std::vector<int32_t> List;
    // Pages on one side of a sheet.
    int32_t P = 1;
    // Chosen only when P is above 1. Otherwise it stays as constructed, and since the scale and
    // slot formulas divide by Columns and Rows, those defaults must not be zero.
    TSheetGrid Grid;
    bool AllLandscape = false;
    // Extra shrinking that brings the margins into the printable area; 1.0 prints as is.
    double F = 1.0;
    // Slots used since the job began, skipped and blank ones included. Filled % P is the next slot
    // on the current side, and EndSheet rounds up to a full side: with P at 4, 6 becomes 8.
    int32_t Filled = 0;
    bool DocStarted = false;
    platform::TDeviceContext* DC = nullptr; // the open page's context, null when none
    bool CutLinesDue = false;
    // The scaled grid in device pixels, set while a page is placed and read by DrawCutLines.
    TRect SheetBox{};
    // Counts ended printer pages, so a sheet printed on both sides adds two.
    int32_t SheetsPrinted = 0;
    // The current sheet and what the printer said about it.
    std::optional<TSheetRequest> Sheet;
    TPrinterSheet Printer;
    // The cached page scale: page width, height and orientation it was computed for.
    int32_t ScaleW = -1, ScaleH = -1;
    bool ScaleTurned = false;
    // Fits a page into its grid cell; F is kept apart from it and multiplied in later.
    double Scale = 1.0;

    // A page without a section gets default page parameters, built once, so callers need no null
    // check.
    const TPageSetup& SetupOf(int32_t Page) {
        static TPageSetup none = [] {
            TPageSetup p{};
            SetDefaultPageParams(p);
            return p;
        }();
        TSection* s = Layout.SectionOfPage(Page);
        return s ? s->PageSetup : none;
    }
    bool PageLandscape(int32_t Page) { return SetupOf(Page).Landscape(); }
    // Only a landscape page in a mixed list with several pages per side is turned. When the whole
    // list is landscape the grid is chosen for that orientation. ComputeSheetLayout must have
    // settled P and AllLandscape first.
    bool Turned(int32_t Page) { return P > 1 && PageLandscape(Page) && !AllLandscape; }
    // Choices count from 1, so choice 1 is row 0 of the paper table, and 0 or less leaves the size
    // to the pages.
    bool PaperChosen() const { return S.PaperSizeChoice > 0; }

    // Does not return: the exception unwinds to PrintDocumentPages, which aborts the printer
    // document.
    void Fail(const std::string& Message) { throw TJobStop{prtFailed, Message}; }

    // ---- Sheets --------------------------------------------------------------------------

    void SetupPrinterForSheet(int32_t Page) {
        const TPageSetup& ps = SetupOf(Page);
        TSheetRequest r;
        // A chosen paper comes first, then the grid's sheet, then the page's own size.
        if (PaperChosen()) {
            // The clamp allows rows 0 to 34, so the table must hold at least 35.
            const auto& paper = PaperSizes()[size_t(std::clamp(S.PaperSizeChoice - 1, 0, 34))];
            r.Width = paper.Width;
            r.Height = paper.Height;
            r.Landscape = P > 1 ? Grid.Landscape : ps.Landscape();
            r.PaperRow = S.PaperSizeChoice - 1;
        } else if (P > 1) {
            r.Width = Grid.SheetWidth;
            r.Height = Grid.SheetHeight;
            r.Landscape = Grid.Landscape;
        } else {
            r.Width = ps.PageWidth;
            r.Height = ps.PageHeight;
            r.Landscape = ps.Landscape();
        }
        // Paper and grid sizes are put in the order the orientation asks for: 12240 by 15840 in
        // landscape becomes 15840 by 12240. A page's own size is taken as it stands.
        if (PaperChosen() || P > 1) {
            const int32_t lo = std::min(r.Width, r.Height), hi = std::max(r.Width, r.Height);
            r.Width = r.Landscape ? hi : lo;
            r.Height = r.Landscape ? lo : hi;
        }
        const bool twoSided = S.TwoSided || S.Booklet;
        if (S.Printer.IsDuplex) {
            // Two-sided printing gives 2 for binding 0 in portrait and 3 in landscape; another
            // binding gives the reverse, as turning the sheet swaps the values.
            r.Duplex = !twoSided ? 1 : (S.Printer.Binding == 0) != r.Landscape ? 2 : 3;
        } else {
            r.Duplex = twoSided ? 1 : 0;
        }
        // Size and orientation are enough to compare: the paper row is fixed for the job, and the
        // duplex value changes only with the orientation. A match keeps the open printer page,
        // which lets several pages share it.
        if (Sheet && Sheet->Width == r.Width && Sheet->Height == r.Height &&
            Sheet->Landscape == r.Landscape)
            return;
        // A sheet of another size needs a new printer page.
        if (DC) EndSheet();
        std::string error;
        TPrinterSheet info;
        if (!Target.SetupSheet(r, info, error)) Fail(error);
        if (info.DpiX <= 0 || info.DpiY <= 0) Fail("Cannot initialize printer");
        // Stored only after the checks, so Printer and Sheet describe the same successful setup.
        Printer = info;
        Sheet = r;
    }

    // Twips are 1/1440 inch: 12240 at 600 dpi is 5100 pixels. The 64-bit product keeps large
    // sheets at high resolutions from overflowing.
    int32_t SheetPxW() const { return int32_t(int64_t(Sheet->Width) * Printer.DpiX / 1440); }
    int32_t SheetPxH() const { return int32_t(int64_t(Sheet->Height) * Printer.DpiY / 1440); }

    // The document draws at Percent of the screen's resolution.
    void SetPrintScale(int32_t Percent) {
        Percent = std::clamp(Percent, 1, 5000);
        // Layout and drawing get the same zoom, and the metrics are refreshed after all four
        // values are set.
        Layout.Zoom = Layout.LayoutZoom = Percent;
        Layout.ZoomedDpiX = Layout.ZoomedDpiY = MulDiv(Doc.ScreenDpi, Percent, 100);
        Layout.UpdatePixelMetrics();
    }
    int32_t ResolutionZoom(double Factor) const {
        // With a 600 dpi printer and a 96 dpi screen, a factor of 1 gives 625 percent, which
        // SetPrintScale turns back into 600 dpi. A factor of 0.5 gives 312.5, rounded to 312.
        return RoundEven(double(Printer.DpiY) * Factor * 100.0 / std::max(1, Doc.ScreenDpi));
    }

    // The page's size as it lies on the sheet (turned pages exchanged).
    void PageExtent(int32_t Page, int32_t& W, int32_t& H) {
        const TPageSetup& ps = SetupOf(Page);
        W = ps.PageWidth;
        H = ps.PageHeight;
        if (Turned(Page)) std::swap(W, H);
    }
    double PageScale(int32_t W, int32_t H) const {
        // The tighter direction decides. On a 15840 by 12240 sheet with two columns and one row, a
        // 12240 by 15840 page gets the smaller of 0.647 and 0.773. The result may exceed 1, which
        // enlarges the page.
        return std::min(double(Sheet->Width) / Grid.Columns / std::max(1, W),
                        double(Sheet->Height) / Grid.Rows / std::max(1, H));
    }

    // ---- Layout of the sheets ---------------------------------------------------------------

    // Chooses the grid and checks the margins; false when the user cancels.
    bool ComputeSheetLayout() {
        // List must already be filled and not empty, since the first page can supply the sheet
        // size.
        P = PagesPerSheetChoice(S.PagesPerSheetChoice).Pages;
        Grid = TSheetGrid{};
        if (P > 1) {
            std::vector<TSheetPage> pages;
            AllLandscape = true;
            for (int32_t page : List) {
                const TPageSetup& ps = SetupOf(page);
                pages.push_back(TSheetPage{ps.PageWidth, ps.PageHeight, ps.Landscape()});
                AllLandscape = AllLandscape && ps.Landscape();
            }
            int32_t lw = 0, lh = 0;
            LargestPage(pages, AllLandscape, lw, lh);
            int32_t sw, sh;
            if (PaperChosen()) {
                const auto& paper = PaperSizes()[size_t(std::clamp(S.PaperSizeChoice - 1, 0, 34))];
                sw = paper.Width;
                sh = paper.Height;
            } else {
                // Without a chosen paper the sheet takes the size of the first page in printing
                // order.
                const TPageSetup& first = SetupOf(List.front());
                sw = first.PageWidth;
                sh = first.PageHeight;
            }
            Grid = ChooseSheetGrid(S.PagesPerSheetChoice, sw, sh, lw, lh);
        }

        F = 1.0;
        int32_t badSection = -1;
        // Walks backwards so that the section named in the question is the first one affected in
        // printing order, and the printer is left set up for the first sheet.
        for (auto it = List.rbegin(); it != List.rend(); ++it) {
            const int32_t page = *it;
            SetupPrinterForSheet(page);
            int32_t w, h;
            PageExtent(page, w, h);
            const double s = PageScale(w, h);
            // The printer's minimum margins in device pixels, less the free room the centred
            // page leaves in its cell.
            const double freeX = (Sheet->Width / s / Grid.Columns - w) / 2.0;
            // Dividing by s expresses the sheet in the page's own twips. With a scale of 0.647 a
            // 12240 high sheet holds 18916 twips; a 15840 high page leaves 3076, or 1538 above and
            // below.
            const double freeY = (Sheet->Height / s / Grid.Rows - h) / 2.0;
            auto px = [&](double Twips, int32_t Dpi, double Scale) {
                return int32_t(std::lround(Twips * Dpi * Scale / 1440.0));
            };
            const TRect& mm = Printer.MinMargins;
            const int32_t minL = px(mm.Left, Printer.DpiX, 1) - px(freeX, Printer.DpiX, s);
            const int32_t minR = px(mm.Right, Printer.DpiX, 1) - px(freeX, Printer.DpiX, s);
            const int32_t minT = px(mm.Top, Printer.DpiY, 1) - px(freeY, Printer.DpiY, s);
            const int32_t minB = px(mm.Bottom, Printer.DpiY, 1) - px(freeY, Printer.DpiY, s);
            // The page's own edges.
            const TPageSetup& ps = SetupOf(page);
            const TPage& pg = *Layout.Pages[size_t(page)];
            TPageSideMargins side;
            Layout.GetPageSideMargins(ps, page, side);
            // A header or footer reaches closer to the edge than the text, so its distance is the
            // one that counts when the page has one.
            const int32_t top = px(pg.Header ? ps.HeaderDistance : ps.TopMargin, Printer.DpiY, s);
            const int32_t bottom =
                px(pg.Footer ? ps.FooterDistance : ps.BottomMargin, Printer.DpiY, s);
            const int32_t left = px(side.LeftTwips, Printer.DpiX, s);
            const int32_t right = px(side.RightTwips, Printer.DpiX, s);
            const int32_t W = SheetPxW(), H = SheetPxH();
            // This page's own factor tells whether its section is affected, while F gathers the
            // smallest need of the whole list.
            double pageF = 1.0;
            auto limit = [&](int32_t Margin, int32_t Minimum, int32_t Extent) {
                pageF = LimitFitFactor(pageF, Margin, Minimum, Extent);
                F = LimitFitFactor(F, Margin, Minimum, Extent);
            };
            // A page turned counter-clockwise has its top at the sheet's left, its bottom at the
            // right, its left side at the bottom and its right side at the top, so each margin is
            // held against that edge's minimum.
            if (Turned(page)) {
                limit(top, minL, W);
                limit(bottom, minR, W);
                limit(left, minB, H);
                limit(right, minT, H);
            } else {
                limit(left, minL, W);
                limit(right, minR, W);
                limit(top, minT, H);
                limit(bottom, minB, H);
            }
            if (pageF < 1.0) {
                badSection = 0;
                TSection* sec = Layout.SectionOfPage(page);
                for (size_t i = 0; i < Doc.Sections.size(); ++i)
                    if (Doc.Sections[i].get() == sec) badSection = int32_t(i);
            }
        }
        if (F < 1.0) {
            std::string text;
            uint8_t index;
            // With a chosen paper or several pages per side the question names no section, as the
            // paper and grid also affect the fit.
            if (PaperChosen() || P > 1) {
                text = std::string(FitQuestionPaper) + FitQuestionClicks;
                index = 25;
            } else {
                char head[400];
                std::snprintf(head, sizeof head, FitQuestionSection, std::max(0, badSection) + 1);
                text = std::string(head) + FitQuestionClicks;
                index = 24;
            }
            const int32_t answer = Host.AskMarginFit(text, index);
            if (answer == mrCancel) return false;
            // Printing as is drops the factor altogether; any answer other than Cancel and No
            // keeps it.
            if (answer == mrNo) F = 1.0;
        }
        // No page has a negative size, so the next SetPageScale has to compute the scale afresh.
        ScaleW = ScaleH = -1;
        return true;
    }

    // ---- Pages and slots --------------------------------------------------------------------

    void SetPageScale(int32_t Page) {
        int32_t w, h;
        PageExtent(Page, w, h);
        const bool turned = Turned(Page);
        if (w != ScaleW || h != ScaleH || turned != ScaleTurned) {
            Scale = PageScale(w, h);
            ScaleW = w;
            ScaleH = h;
            ScaleTurned = turned;
        }
        // Set for each page even when the cached scale still holds, so that the layout has the
        // job's zoom before measuring and painting.
        SetPrintScale(ResolutionZoom(Scale * F));
    }

    // Does nothing while a printer page is open, so each slot can call it and only the first one
    // on a side starts a page.
    void StartPage() {
        if (DC) return;
        std::string error;
        DC = Target.StartPage(error);
        if (!DC) Fail(error.empty() ? "Cannot start a printer page" : error);
        DC->SetBkMode(platform::TRANSPARENT);
    }

    void PrintPageInSlot(int32_t Page) {
        if (Page < 0 || Page >= Layout.PageCount()) return;
        // The order matters: the scale needs the sheet and the printer's resolution, and a change
        // of sheet ends the open page, which must happen before the slot number is taken from
        // Filled.
        SetupPrinterForSheet(Page);
        SetPageScale(Page);
        TPage& pg = *Layout.Pages[size_t(Page)];
        const bool turned = Turned(Page);
        const TPageSetup& ps = SetupOf(Page);
        const int32_t pw = Layout.TwipsToZoomedX(ps.PageWidth);
        const int32_t ph = Layout.TwipsToZoomedY(ps.PageHeight);
        const int32_t slotW = turned ? ph : pw, slotH = turned ? pw : ph;

        // The sheet's corner in device coordinates: a printer offset of 100 puts it at -100.
        TPoint origin{-Printer.OffsetX, -Printer.OffsetY};
        // A landscape sheet lower than the printer's page is moved down to its bottom edge. With
        // 5100 pixels of physical height and a sheet of 4500, the shift is 600.
        if (P == 1 && !PaperChosen() && Sheet->Landscape) {
            const int32_t sheetH = Layout.TwipsToZoomedY(Sheet->Height);
            if (sheetH < Printer.PhysicalHeight)
                origin.Y += Printer.PhysicalHeight -
                            int32_t(std::lround(Sheet->Height * F * Printer.DpiY / 1440.0));
        }
        // The sheet's size in pixels after the extra shrinking; the cells are divided from this,
        // not from the full sheet.
        const double G = Sheet->Width * F * Printer.DpiX / 1440.0;
        const double H = Sheet->Height * F * Printer.DpiY / 1440.0;
        // Slots run along the rows: with four columns, slot 5 is column 1 of row 1.
        const int32_t n = Filled % P, column = n % Grid.Columns, row = n / Grid.Columns;
        // The first term finds the cell, the second centres the page in it.
        int32_t x = origin.X + RoundEven(G * column / Grid.Columns) +
                    RoundEven((G / Grid.Columns - slotW) / 2);
        int32_t y =
            origin.Y + RoundEven(H * row / Grid.Rows) + RoundEven((H / Grid.Rows - slotH) / 2);
        // The scaled grid is centred on the sheet.
        const int32_t cx = Layout.TwipsToZoomedX(RoundEven(Sheet->Width / Scale / F * (1 - F) / 2));
        // Dividing by Scale and F cancels the zoom that the conversion applies. A sheet 6600
        // pixels wide with F at 0.9 has a grid of 5940 and 330 free on each side; F at 1 shifts
        // nothing.
        const int32_t cy =
            Layout.TwipsToZoomedY(RoundEven(Sheet->Height / Scale / F * (1 - F) / 2));
        x += cx;
        y += cy;
        SheetBox.Left = origin.X + cx;
        SheetBox.Top = origin.Y + cy;
        SheetBox.Right = SheetBox.Left + RoundEven(G);
        SheetBox.Bottom = SheetBox.Top + RoundEven(H);

        StartPage();
        if (turned) {
            // Painted upright off-screen, turned a quarter counter-clockwise onto the sheet.
            platform::TDeviceContext image(std::max(1, pw), std::max(1, ph));
            // The whole image goes onto the sheet, so places the page leaves unpainted have to be
            // white.
            image.FillRect(TRect{0, 0, image.Width(), image.Height()}, clWhite);
            pg.Paint(image, 0, NotSet, 0);
            // Drawing still pending has to reach the bitmap before its bits are read.
            image.Flush();
            platform::TBitmap page;
            page.AssignDib(image.GetDIBits(TRect{0, 0, image.Width(), image.Height()}, 24));
            RotateBitmap90(page);
            const platform::TDib rotated = page.ToDib();
            // Target and source have the same size, so the pixels are not rescaled.
            DC->StretchDIBits(TRect{x, y, x + rotated.Width(), y + rotated.Height()}, rotated,
                              TRect{0, 0, rotated.Width(), rotated.Height()});
        } else {
            pg.Paint(*DC, x, NotSet, y);
        }
        ReleaseZoomWidths(pg);
        // Advanced only after painting, since the position above was worked out from the old
        // count.
        ++Filled;
        if (Filled % P == 0) EndSheet();
    }

    // A blank slot still opens its sheet: a side that holds only blank slots (the empty back
    // of a booklet's last sheet) comes out as an empty page, so that the next copy or the
    // next sheet's front does not land on that back.
    void BlankSlot() {
        StartPage();
        ++Filled;
        if (Filled % P == 0) EndSheet();
    }

    // Needs the open page and the SheetBox of the last placed page. Vertical cuts fall after each
    // second column, so four columns give one cut, six give two, and two or three give none.
    void DrawCutLines() {
        // Dotted: every pixel whose coordinate is divisible by 3, ends included. Paper shows
        // an inverted pixel as black, and a print document cannot invert.
        const bool image = DC->IsImage();
        auto dot = [&](int32_t X, int32_t Y) {
            const TRect r{X, Y, X + 1, Y + 1};
            if (image)
                DC->InvertRect(r);
            else
                DC->FillRect(r, clBlack);
        };
        auto hline = [&](int32_t Y, int32_t X0, int32_t X1) {
            // Starts at the first multiple of 3 not before X0: 10 moves to 12, 9 stays, and -4
            // moves to -3 because the remainder is negative there.
            for (int32_t x = X0 + (3 - X0 % 3) % 3; x <= X1; x += 3)
                dot(x, Y);
        };
        auto vline = [&](int32_t X, int32_t Y0, int32_t Y1) {
            for (int32_t y = Y0 + (3 - Y0 % 3) % 3; y <= Y1; y += 3)
                dot(X, y);
        };
        const TRect& b = SheetBox;
        const int32_t bw = b.Right - b.Left, bh = b.Bottom - b.Top;
        // Between neighbouring spreads, and between rows.
        if (Grid.Columns > 3)
            for (int32_t i = 1; i <= Grid.Columns / 2 - 1; ++i)
                vline(b.Left + i * 2 * RoundEven(double(bw) / Grid.Columns), b.Top, b.Bottom);
        for (int32_t i = 1; i <= Grid.Rows - 1; ++i)
            hline(b.Top + i * RoundEven(double(bh) / Grid.Rows), b.Left, b.Right);
        // The grid's outline is drawn only when it may differ from the edge of the paper.
        if (PaperChosen() || F < 1.0) {
            hline(b.Top, b.Left, b.Right);
            vline(b.Left, b.Top, b.Bottom);
            vline(b.Right, b.Top, b.Bottom);
            hline(b.Bottom, b.Left, b.Right);
        }
    }
    // Harmless when no page is open, so callers need not check. Cut lines come first because they
    // need the context.
    void EndSheet() {
        if (!DC) return;
        if (S.CutGrid && CutLinesDue && P > 2) DrawCutLines();
        CutLinesDue = false;
        std::string error;
        // Dropped before the page is ended, so a failure below cannot leave a pointer to a
        // finished page.
        DC = nullptr;
        if (!Target.EndPage(error)) Fail(error.empty() ? "The printer page failed" : error);
        ++SheetsPrinted;
        // A sheet ended partly filled (the end of a printer document) leaves its empty slots
        // behind: the next document's first page takes the first slot of its new sheet.
        Filled = (Filled + P - 1) / P * P;
    }

    void StartPrintJob() {
        std::string error;
        if (!Target.StartDocument(Title, error))
            Fail(error.empty() ? "Cannot start the print job" : error);
        // Set only after the printer has accepted the document, so EndPrintJob never ends one that
        // did not start.
        DocStarted = true;
    }

    // Serves both the plan and the cleanup after a cancel. The open page is ended before its
    // document, and clearing DocStarted before EndDocument keeps a failed end from being repeated.
    void EndPrintJob() {
        if (!DocStarted) return;
        EndSheet();
        DocStarted = false;
        std::string error;
        if (!Target.EndDocument(error)) Fail(error.empty() ? "The print job failed" : error);
    }

    // Position Value of the page list in the next slot; a position beyond the list (the pages
    // that fill a booklet up) leaves its slot blank.
    void PrintSlot(int32_t Value) {
        if (Value >= 0 && Value < int32_t(List.size()))
            PrintPageInSlot(List[size_t(Value)]);
        else
            BlankSlot();
        Host.SetProgress(Filled);
    }

    // Carries out the steps strictly in order; a failure or a refused prompt leaves the loop by
    // exception.
    void Run(const std::vector<TPrintStep>& Plan) {
        for (const TPrintStep& step : Plan) {
            switch (step.Kind) {
            case psStartDoc:
                StartPrintJob();
                break;
            case psEndDoc:
                EndPrintJob();
                break;
            case psSlot:
                PrintSlot(step.Value);
                break;
            // Unlike a blank slot, a skipped one opens no page, so a side made up only of skipped
            // slots is not printed.
            case psSkipSlot:
                ++Filled;
                if (Filled % P == 0) EndSheet();
                break;
            // The first call closes a partly filled sheet; the other two put out an empty one
            // without taking a new slot.
            case psBlankPage:
                EndSheet();
                StartPage();
                EndSheet();
                break;
            case psEndSheet:
                EndSheet();
                break;
            // Only remembered here: the lines are drawn when the sheet ends, over the finished
            // pages.
            case psCutLines:
                CutLinesDue = step.Value != 0;
                break;
            case psPrompt:
                if (!Host.AskTurnPaper(Target.PrinterName(), step.Value, step.Step, S.Printer))
                    throw TJobStop{prtCancelled, {}};
                break;
            case psProgress:
                Host.BeginProgress(step.Value, "Printing...");
                break;
            }
        }
    }
};

// One shared host stands in when the caller passes none.
TPrintHost& DefaultPrintHost() {
    static TPrintHost host;
    return host;
}

} // namespace

// Saves the layout state, switches to print layout, builds the page list, chooses the sheets, then
// builds and runs the plan. Refusals, cancels and printer failures come back in the outcome; other
// exceptions are passed on after cleanup.
TPrintOutcome PrintDocumentPages(TDoc& Doc, const PrintJobSettings& Settings,
                                 const std::vector<TPageRange>& Ranges, TPrinterTarget& Target,
                                 TPrintHost* Host, const std::string& Title) {
    TPrintHost& host = Host ? *Host : DefaultPrintHost();
    TPrintOutcome outcome;
    TJobDocState state(Doc);
    TDocLayout& layout = state.Layout;
    if (Doc.ViewMode != vmPrintLayout) layout.SetViewMode(vmPrintLayout);
    // Sections and pagination must be current before pages are counted or looked up by section.
    Doc.UpdateSectionBounds();
    layout.PaginateAll();

    TPrintJob job(Doc, Settings, Target, host,
                  Title.empty() ? PrintDocumentTitle(Doc.FileName) : Title);
    std::vector<TPageRange> ranges = Ranges;
    // Envelope pages are left out only of the default range: ten pages with one envelope page
    // print indexes 0 to 8. Ranges given by the caller may still include them.
    const int32_t printable = layout.PageCount() - Settings.EnvelopePages;
    if (ranges.empty() && printable > 0) ranges.push_back(TPageRange{0, printable - 1});
    job.List.clear();
    for (int32_t p : BuildPageList(ranges, Settings.PageFilter, Settings.ReverseOrder))
        if (p >= 0 && p < layout.PageCount()) job.List.push_back(p);
    // Leaves before the print time, flags or palette are touched, so only the view needs putting
    // back.
    if (job.List.empty()) {
        state.RestoreView();
        return TPrintOutcome{prtRefused, "There is nothing to print.", 0};
    }

    // PRINTDATE fields show the time of this job; a job that fails keeps the old time.
    const TDateTime oldPrinted = Doc.Printed;
    Doc.Printed = Settings.PrintTime != 0 ? Settings.PrintTime : NowDateTime();
    bool progress = false;
    {
        PrintingInProgress = true;
        TFlagScope flags(Doc, {int(dfNoWindowUpdates), int(dfPrintDrawing)});
        // Restores the scheme palette and clears PrintingInProgress when the block is left, by
        // exception too. It is destroyed before flags, which was declared earlier.
        struct TPalette {
            TPalette() {
                if (ColorManager) ColorManager->UseDefaultPalette();
            }
            ~TPalette() {
                if (ColorManager) ColorManager->UseSchemePalette();
                PrintingInProgress = false;
            }
        } palette;
        try {
            // Comes before the plan, which needs the pages per side and the columns chosen here.
            if (!job.ComputeSheetLayout()) throw TJobStop{prtCancelled, {}};
            TPrintOrderParams q;
            q.Length = int32_t(job.List.size());
            q.PagesPerSide = job.P;
            q.Columns = job.Grid.Columns;
            q.Copies = std::max(1, Settings.Copies);
            q.Collate = Settings.Collate;
            q.TwoSided = Settings.TwoSided || Settings.Booklet;
            q.Booklet = Settings.Booklet;
            q.Duplex = Settings.Printer.IsDuplex != 0;
            q.PaperFlags = Settings.Printer.PaperFlags;
            q.BookletSize = Settings.BookletSize;
            const std::vector<TPrintStep> plan = BuildPrintPlan(q);
            // An empty plan means the booklet cannot be printed; the user is told and the job ends
            // as refused before any document starts.
            if (plan.empty()) {
                host.ShowInfo(LandscapeBookletMessage);
                throw TJobStop{prtRefused, LandscapeBookletMessage};
            }
            // Set before the run so that EndProgress is called however the run ends.
            progress = true;
            job.Run(plan);
            std::string error;
            if (!Target.EndJob(error)) throw TJobStop{prtFailed, error};
        } catch (const TJobStop& stop) {
            outcome.Result = stop.Result;
            outcome.Message = stop.Message;
            if (stop.Result == prtFailed) {
                Target.AbortDocument();
            } else {
                // A cancel ends the document that was started, as the job would have.
                try {
                    // Ends the open page and document, or does nothing if the job stopped before
                    // one was started.
                    job.EndPrintJob();
                    std::string error;
                    // The outcome is already decided, so an error here does not change it.
                    Target.EndJob(error);
                } catch (const TJobStop&) {
                    Target.AbortDocument();
                }
            }
        } catch (...) {
            // Put back here because the rethrow bypasses the check after the block.
            Doc.Printed = oldPrinted;
            Target.AbortDocument();
            if (progress) host.EndProgress(false);
            throw;
        }
    }
    // A cancelled job keeps the new print time; a failed or refused one does not.
    if (outcome.Result == prtFailed || outcome.Result == prtRefused) Doc.Printed = oldPrinted;
    if (progress) host.EndProgress(outcome.Result == prtPrinted);
    outcome.SheetsPrinted = job.SheetsPrinted;
    // Stands after the block because the flags have to be popped before the view mode and its
    // layout return.
    state.RestoreView();
    return outcome;
}

} // namespace mv
