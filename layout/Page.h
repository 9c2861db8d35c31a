// One page of a document's layout: the lines pagination placed on it (body, then footnote and
// endnote lines), its size, the room its header and footer take and the areas it shows, the
// notes still waiting to be placed, and its place in the page view. A page paints itself
// (PagePaint.cpp). While pagination builds a page, TPage objects also serve as column pages
// (Column >= 0, or -1 for the full text width) that are merged into one page at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DocPos.h"
#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TDeviceContext;
}

class TDoc;
class TField;
class TLine;
class TSection;

class TPage {
public:
    explicit TPage(TDoc* Doc = nullptr, int32_t Index = 0);
    // Clears TLine::Page of every line still in Lines; the lines belong to their paragraphs.
    ~TPage();
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;

    // Column number while the object is a column page during pagination (-1 full width).
    int32_t Column = -1;
    TDoc* Doc = nullptr;
    // Every line on the page in paint order: body lines, then footnote and endnote lines;
    // the lines of the header or footer being edited on this page follow at the end. A slot
    // is null when its line was destroyed (its paragraph laid out again).
    std::vector<TLine*> Lines;
    std::vector<TLine*> BodyLines;
    std::vector<TLine*> FootnoteLines;
    std::vector<TLine*> EndnoteLines;
    int32_t Index = 0;
    // The page's place in the page view: zoomed pixels, document coordinates.
    TRect ScreenRect{};
    // Page size and left margin in twips.
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LeftMargin = 0;
    // Layout pixels of text (body, and the notes once stacked), of footnotes and endnotes.
    int32_t ContentHeight = 0;
    int32_t FootnoteHeight = 0;
    int32_t EndnoteHeight = 0;
    // Layout pixels by which header and footer reach into the text area.
    int32_t HeaderExtra = 0;
    int32_t FooterExtra = 0;
    // The header and footer areas the page shows (kind 5 fields), or null.
    TField* Header = nullptr;
    TField* Footer = nullptr;
    // Note paragraphs still to place: From.Par = To.Par = the paragraph, From.Char where its
    // unplaced text begins, To.Char its character count.
    std::vector<TDocRange> FootnoteQueue;
    std::vector<TDocRange> EndnoteQueue;
    // A line of the page was destroyed since pagination placed it: the page must be built
    // again before it is trusted.
    bool Stale = false;

    // The section of the paragraph of the page's first line (null without lines).
    TSection* GetSection() const;
    // Lays the header or footer area being edited out onto this page (its lines are appended
    // to Lines and stay there while it is edited).
    void PlaceHeaderFooter(TField* Area);
    // Takes the lines of the area being edited off the page.
    void RemoveHeaderFooterLines();
    // Paints the page with its top-left corner at device position (X, Y). FromPar: the body
    // is painted from that paragraph's lines on (with the line before them), 0x80000000 for
    // the whole page. Off-screen painting (state flag dfPrintDrawing) draws only the lines
    // and column separators.
    void Paint(platform::TDeviceContext& DC, int32_t X, int32_t FromPar, int32_t Y);

    // A line of the page is being destroyed: its slots become null and the page stale.
    void ForgetLine(const TLine* Line);
    // The first and last line of Lines outside the header/footer story (null for none).
    TLine* FirstBodyLine() const;
    TLine* LastBodyLine() const;
    bool HasNotes() const { return !FootnoteLines.empty() || !EndnoteLines.empty(); }
    bool HasQueuedNotes() const { return !FootnoteQueue.empty() || !EndnoteQueue.empty(); }
};

// Results of filling a page row, a row's columns or one column during pagination.
enum TFillResult : int32_t {
    frFull = 0,         // the page (column) is full
    frSectionEnded = 1, // a section ended inside the row
    frTakeBack = 2,     // a keep chain reaches back: the previous column or page is taken back
    frRebuild = 3,      // the column must be built again (stop markers set)
    frEndOfText = 4,    // the last body paragraph and every note are placed
};

// Results of placing one paragraph into a column page.
enum TPlaceResult : int32_t {
    prNone = 0, // no line placed
    prSome = 2, // some of the remaining lines placed
    prAll = 3,  // every remaining line placed
};

} // namespace mv
