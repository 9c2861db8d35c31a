// Line layout: breaks a paragraph into measured lines (TPar::BuildLines reaches it through the
// layout services), answers the geometric questions about a line that pagination, painting
// and the caret code ask, and keeps each line's character widths at the current zoom
// (ZoomPositions.cpp) so that drawing and hit testing match what was measured.
//
// Units: horizontal positions are layout units, eighths of a screen pixel at 100 % zoom;
// heights of finished lines are screen pixels at 100 % zoom.
#pragma once

#include <cstdint>
#include <span>

#include "document/Par.h"
#include "foundation/Formats.h"
#include "platform/gdi/DeviceContext.h"

namespace mv {

class TDoc;
class TDocLayout;
class TPage;

// The process-wide device context fonts are measured on.
platform::TDeviceContext& MeasuringDC();

// ---- Building lines (LineLayout.cpp) ----------------------------------------------------

// Lays Par out from line FromLine on, every new line Width layout units wide (0x7FFFFFFF:
// no wrapping, as for list labels). Lines from FromLine on are replaced.
void BuildParLines(TPar& Par, int32_t FromLine, int32_t Width);

// ---- Queries ----------------------------------------------------------------------------

// The last character is a column or page break, or a section break whose section starts a
// new page (break kind 1, 2 or 3).
bool EndsWithHardBreak(const TLine& Line);
// The line is a single hard break.
bool IsBreakOnly(const TLine& Line);
// Every character of the paragraph before the line is a column or page break.
bool OnlyBreaksBefore(const TLine& Line);
// The line starts with its paragraph's list label.
bool ShowsListLabel(const TLine& Line);
// Exactly one embedded object is selected and it is a character of this line.
bool HoldsSelectedObject(const TLine& Line);
// Room above the text (pixels): note separator and push, plus the space before on a
// paragraph's first line.
int32_t TopExtra(const TLine& Line);
// Exact line spacing: a fixed height given as a negative value.
bool IsExact(const TParFormat& F);
// Room taken by the line's largest raise and lowering (pixels).
int32_t RaiseAndLowerHeight(const TLine& Line);
// Raise and lowering, top extra, ascent and descent (pixels).
int32_t ContentHeight(const TLine& Line);
// Height at the zoom (pixels), limited by the next line's top on the page; at least 1.
int32_t PaintHeight(const TLine& Line);
// Left edge of the line's column (zoomed pixels); 0 for a single column.
int32_t ColumnX(const TLine& Line);
// No later line of the section on the page has a greater column.
bool IsLastColumnOfSection(const TLine& Line);

// A line's placement on its page, kept across a re-layout of its paragraph.
struct TLineOnPageInfo {
    TPage* Page = nullptr;
    int32_t PageLineIndex = 0;
    int32_t BodyIndex = -1;
    int32_t FootnoteIndex = -1;
    int32_t EndnoteIndex = -1;
    int32_t Top = 0;
    uint8_t Overhang = 0;
    int32_t Column = -1;
    int32_t Height = 0;
    int32_t CharCount = 0;

    void Create(const TLine& Line);
    void Apply(TLine& Line) const;
};

// ---- Zoomed character positions (ZoomPositions.cpp) -------------------------------------

// Layout zoom x 65536 + font zoom: the key of the zoomed widths valid for the document now.
int32_t CurrentZoomKey(const TDoc& Doc);
// Recomputes ZoomStart and ZoomWidths for the document's zoom unless they are current.
void FormatForZoom(TLine& Line);
// The zoomed widths (one per character, zoomed pixels); valid after FormatForZoom.
inline std::span<const int32_t> ZoomWidthsOf(const TLine& Line) {
    return {reinterpret_cast<const int32_t*>(Line.ZoomWidths.Data),
            size_t(Line.ZoomWidths.Size) / sizeof(int32_t)};
}
// Gives back the zoomed widths of every line on Page (FormatForZoom makes them again when
// asked): printing drops them once the page is out, so that a long document does not hold
// a second set of widths for every line it printed.
void ReleaseZoomWidths(const TPage& Page);
// X (pixels at 100 %) of the boundary before character Index.
int32_t GetCharX(TLine& Line, int32_t Index);
// The character boundary nearest X (pixels at 100 %); never behind the paragraph mark.
int32_t CharAtX(TLine& Line, int32_t X);
// The boundaries a column block between x positions X1 and X2 (pixels at 100 %) covers in
// the line; false when X1 = X2.
bool GetColumnBlockRange(TLine& Line, int32_t X1, int32_t X2, int32_t& First, int32_t& Last);

// ---- Reading a line with its running format --------------------------------------------

// Reads the text of one line item by item with the character format in force, as the layout
// read it: from the line's start format, the format records applied in order (sizes in
// half-points, not scaled; character style and language records are not applied). A SYMBOL
// field that names a font sets that font for exactly the next character.
class TLineTextWalk {
public:
    TLineTextWalk(TDocLayout& Layout, const TLine& Line);

    // Reads the next item; false past the line's last byte.
    bool Next();

    TTextItem Item;        // the item read last (a plain run, a record or a stray byte)
    int32_t Offset = 0;    // its byte offset in the paragraph's text
    int32_t CharIndex = 0; // index in the line of its first character
    TCharFormat Format{};  // the running format in force for the item's characters

private:
    const TLine& FLine;
    const uint8_t* FText;
    int32_t FNext = 0;
    int32_t FEnd = 0;
    int32_t FNextChar = 0;
    int32_t FSymbolFont = -1;  // font of the next character (-1: none pending)
    int32_t FRestoreFont = -1; // font to return to after it
};

} // namespace mv
