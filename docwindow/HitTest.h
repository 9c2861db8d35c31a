// What lies under a point of a document window: page, zone, line and character, selection,
// objects and their resize handles, fields, and the Click & Type formatting a double click
// there would create.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/DocPos.h"
#include "foundation/OffscreenBitmaps.h"
#include "platform/base/Types.h"

namespace mv {

class TDocObject;
class TField;
class TLine;
struct TClickAndTypeRequest;

// Kinds of area a point lies in (THitInfo::Kind).
enum THitKind : uint8_t {
    hkText = 0,
    hkHeader = 1,     // the header area of the page
    hkFooter = 2,     // the footer area of the page
    hkAbove = 3,      // above the text area
    hkSelBar = 4,     // the selection bar left of a line
    hkRightOfEnd = 5, // right of a line's end
    hkBelow = 6,      // below the text area
    hkOutside = 7,    // no page, an empty page, or a note separator band
};
// A kind of area whose point has a text position: not a header or footer area, not outside.
inline bool IsTextKind(uint8_t Kind) {
    return Kind != hkHeader && Kind != hkFooter && Kind != hkOutside;
}

// The mouse tools of the main window (TDocWindowMouseTools::MouseToolMode).
enum : int {
    mtNone = 0,
    mtHand = 1,
    mtBrush = 2,
    mtMagnifier = 3,
    mtHighlighter = 4,
    mtFontColor = 5,
    mtFormatPicker = 6,
};

// The pointers Click & Type shows (THitInfo::ClickAndType.Cursor) are the program's cursors
// crClkTypeL, crClkTypeFL, crClkTypeC and crClkTypeR (foundation/OffscreenBitmaps.h).

// One step of a Click & Type record: 0 n empty lines, 1 alignment, 2 first-line indent, 3 a
// tab at a character, 4 tab stops cut back to a position, 5 a tab stop (Value2: 0 left,
// 1 centre, 2 right), 6 the caret's character afterwards.
struct TClickAndTypeStep {
    uint8_t Kind = 0;
    int32_t Value = 0;
    int32_t Value2 = 0;
    friend bool operator==(const TClickAndTypeStep&, const TClickAndTypeStep&) = default;
};

// What a double click at the point would format (the record opcode 26 performs).
struct TClickAndTypeInfo {
    bool Offered = false;
    uint8_t Cursor = 0;
    int32_t TargetPar = 0;
    int32_t StepCount = 0;
    std::array<TClickAndTypeStep, 8> Steps{};

    // Appends a step; steps past the eighth are dropped.
    void Add(uint8_t Kind, int32_t Value, int32_t Value2 = 0);
    // The request opcode 26 takes (paragraph and actions in order).
    TClickAndTypeRequest Request() const;
};

struct THitInfo {
    // ---- HitTest.cpp: the fields of the answer ----
    uint8_t Kind = hkText;
    // Caret position: Page -1 when no page holds the point, Line 0x80000000 while no line.
    TDocPos Pos;
    // x from the left edge of the line's text column (zoomed pixels), clamped to the line's
    // text for kinds 4 and 5.
    int32_t X = 0;
    // Pos with Char the character the point lies on; Char 0x80000000 for a space.
    TDocPos CharUnder;
    bool InSelection = false;
    bool OnAddress = false;
    TDocSpan AddressSpan;
    bool OverObject = false;
    bool InLineHeight = false;
    bool InLineWidth = false;
    TDocObject* Object = nullptr;
    // The character whose cell holds the point (Par, Char, Line).
    TDocPos PointedChar;
    // The object's rectangle in view coordinates (with OverObject).
    TRect ObjectRect{};
    // Resize handle 1..8 of the single selected object under the point; 0 none.
    uint8_t Handle = 0;
    bool OnListLabel = false;
    bool OnNoteSeparator = false;
    TLine* SeparatorLine = nullptr;
    TField* NoteRef = nullptr;
    TField* NoteNumber = nullptr;
    TClickAndTypeInfo ClickAndType;
};

} // namespace mv
