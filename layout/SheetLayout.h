// Where the pages of a print job land on the printer's sheets and in which order sheets are
// printed: the grids of several pages per sheet side, the fit factor that keeps margins inside
// the printable area, booklet imposition, and the print orders (one pass, duplex printer,
// two-sided by hand, booklets) as a plan of steps that the print job carries out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layout/Printing.h"

namespace mv {

// ---- Pages per sheet -----------------------------------------------------------------------

struct TSheetGridSize {
    int32_t Columns = 1;
    int32_t Rows = 1;
};

// One choice of the pages-per-sheet box: pages per sheet side, allowed for booklets, and the
// candidate grids in the order tried.
struct TPagesPerSheetChoice {
    int32_t Pages;
    bool Booklets;
    std::span<const TSheetGridSize> Grids;
};

constexpr int32_t PagesPerSheetChoiceCount = 6;
// Choice Index (0..5, clamped).
const TPagesPerSheetChoice& PagesPerSheetChoice(int32_t Index);

// The grid chosen for several pages per sheet side.
struct TSheetGrid {
    int32_t Columns = 1;
    int32_t Rows = 1;
    bool Landscape = false; // sheet orientation
    int32_t SheetWidth = 0; // twips, in that orientation
    int32_t SheetHeight = 0;
    double Scale = 1.0;
};

// Tries the sheet in portrait (width the shorter side) and then in landscape, each with the
// choice's grids in order: scale = min(sheet width / largest width / columns, sheet height /
// largest height / rows). The first strictly largest scale wins.
TSheetGrid ChooseSheetGrid(int32_t Choice, int32_t SheetWidth, int32_t SheetHeight,
                           int32_t LargestWidth, int32_t LargestHeight);

// A page of the list as the sheet layout sees it.
struct TSheetPage {
    int32_t Width = 0; // twips
    int32_t Height = 0;
    bool Landscape = false;
};

// The largest page over the list: maximum width and height, a landscape page counting with
// its sides exchanged unless every page is landscape.
void LargestPage(std::span<const TSheetPage> Pages, bool AllLandscape, int32_t& Width,
                 int32_t& Height);

// Lowers the fit factor F for one edge: when Margin is smaller than Minimum,
// F' = (Extent + 2 Margin - 2 Minimum) / Extent, and F becomes F' when that is smaller.
double LimitFitFactor(double F, int32_t Margin, int32_t Minimum, int32_t Extent);

// ---- Booklets ------------------------------------------------------------------------------

// Positions in the page list, sheet side by sheet side: P slots a side, values beyond the
// list (the length or more) are blank slots. Columns is the grid's (even) column count.
std::vector<int32_t> BookletSlots(int32_t Length, int32_t BookletSize, int32_t PagesPerSide,
                                  int32_t Columns);

// ---- Print orders --------------------------------------------------------------------------

enum TPrintStepKind : uint8_t {
    psStartDoc,  // start a printer document
    psEndDoc,    // end it (an open sheet is ended first)
    psSlot,      // print list position Value in the next slot (Value >= length: blank slot)
    psSkipSlot,  // advance the filled-slot count by one without printing
    psBlankPage, // a whole blank sheet side
    psEndSheet,  // end an open sheet; the next slot starts a new one
    psCutLines,  // cut lines due on the open sheet: Value 1 yes, 0 no
    psPrompt,    // turn-the-paper prompt Step before a pass of Value sheets; cancel stops
    psProgress,  // the progress total becomes Value
};

struct TPrintStep {
    TPrintStepKind Kind;
    int32_t Value = 0;
    int32_t Step = 0;
    bool operator==(const TPrintStep&) const = default;
};

struct TPrintOrderParams {
    int32_t Length = 0;       // page-list length
    int32_t PagesPerSide = 1; // P
    int32_t Columns = 1;      // the grid's columns (booklets need an even count)
    int32_t Copies = 1;
    bool Collate = true;
    bool TwoSided = false;
    bool Booklet = false;
    bool Duplex = false; // the printer is marked duplex
    uint8_t PaperFlags = 0;
    int32_t BookletSize = BookletSizeMax;
};

// The steps of the job's print order; empty for a booklet on an odd number of columns.
std::vector<TPrintStep> BuildPrintPlan(const TPrintOrderParams& Params);

// The pages of the list a plan prints, in order (-1 for blank slots and blank pages), for
// tests and for checking a plan.
std::vector<int32_t> PlannedPositions(const std::vector<TPrintStep>& Plan, int32_t Length);

extern const char* const LandscapeBookletMessage;

} // namespace mv
