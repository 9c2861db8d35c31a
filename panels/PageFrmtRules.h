// The rules of the page settings dialog that need no window: the paper-list row of a page
// size, choosing a paper or an orientation, the largest margins a page allows, and the check
// of the margins against the printer's minimum margins.
#pragma once

#include <cstdint>

#include "foundation/Formats.h"
#include "platform/base/Types.h"

namespace mv {

// The row of the paper list for the page's size: a predefined paper within 20 twips in
// either orientation, else CustomPaperSize.
int PaperRowOf(const TPageSetup& Page);
// Takes the size of a predefined paper (rows below CustomPaperSize), width and height
// exchanged for a landscape page; other rows change nothing.
void ChoosePaper(TPageSetup& Page, int Row);
// Turns the page: to landscape the sides change places when the width is the smaller, to
// portrait when the height is; the orientation byte follows. Nothing when it stays.
void ChooseOrientation(TPageSetup& Page, bool Landscape);

// The largest margins a page allows, in twips: top and bottom 40 % of the page height (the
// header and footer distances too), left and right 40 % of its width.
struct TMarginMaxima {
    int32_t TopBottom = 0;
    int32_t LeftRight = 0;
    int32_t HeaderFooter = 0;
};
TMarginMaxima MarginMaxima(const TPageSetup& Page);

// Every margin is at least the printer's minimum (Min: left, top, right, bottom in twips);
// the header and footer distances count only with CountHeaderFooter (some page of the
// document has a header or footer).
bool MarginsPrintable(const TPageSetup& Page, const TRect& Min, bool CountHeaderFooter);
// Raises each margin below its minimum to it: the header distance to the top minimum and
// the footer distance to the bottom minimum when they count.
void RaiseMarginsToMinimum(TPageSetup& Page, const TRect& Min, bool CountHeaderFooter);

} // namespace mv
