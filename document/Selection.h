// Helpers of the caret, selection, word, text and format-query code of the document: the
// state flags it reads, small walks over paragraph text, and the hooks through which it asks
// the application shell and proofing for what the document itself does not know (tool
// modes, abbreviation lists, the typing language, format names).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TPar;
class TField;

// Line hints of positions: a position at a line boundary lies on the later line / the
// earlier line.
constexpr int32_t LineHintLater = 0x7FFFFFFF;
constexpr int32_t LineHintEarlier = 0;

// Tool modes of the main window that change the typing format.
enum TToolMode : int { tmNone = 0, tmFormatBrush = 2, tmHighlighter = 4, tmFontColorBrush = 5 };

// What the selection, word and text code asks of the shell and proofing; installed as
// TDocumentHooks::Edit. Every method has a harmless default.
class TEditHooks {
public:
    virtual ~TEditHooks() = default;
    // The main window's tool mode (TToolMode).
    virtual int ToolMode() { return tmNone; }
    // The stored format of the format brush; false when there is none.
    virtual bool GetBrushFormat(TCharFormat& /*F*/) { return false; }
    virtual int32_t HighlighterColor() { return 0x00FFFF; }
    virtual int32_t FontBrushColor() { return 0x0000FF; }
    // Hides the completion and clip popups.
    virtual void HidePopupWindows() {}
    // The word (with its dots) stands in the autocorrect abbreviation list of the language.
    virtual bool IsAbbreviation(uint32_t /*Lcid*/, const std::string& /*Word*/) { return false; }
    // The name of a file format code, for the statistics.
    virtual std::string FormatName(int32_t FormatCode);
    // Date and time as text of the user's locale (short date, long time).
    virtual std::string DateTimeText(TDateTime Value);
    // Apostrophes (27, 60, 91, 92) end words.
    virtual bool ApostrophesDelimitWords() { return false; }
};

// The installed object (DocumentHooks().Edit), else the defaults.
TEditHooks& EditHooks();

// Break characters of the one-byte-per-character buffer: paragraph mark, section break,
// cell and row ends, column, line and page breaks.
constexpr bool IsBreakChar(uint8_t C) {
    return C >= 2 && C <= 8;
}

// Field kinds whose results count as ordinary text (fields, note references, note marks).
bool IsNonStructuralField(const TField* F);

// Walks over paragraph text. Offsets are byte offsets in TPar::Text.
namespace textwalk {
// The offset just after character Index (its byte or record).
int32_t OffsetAfterChar(TPar& P, int32_t Index);
// Characters in front of byte offset Offset.
int32_t CharsBefore(const TPar& P, int32_t Offset);
// The field of a start or end record at Offset (null for anything else).
TField* FieldMarkAt(const TPar& P, int32_t Offset, int* Code = nullptr);
// Calls Visit (record code, field, characters in front of the mark) for every field mark of
// the paragraph in text order, until Visit returns false.
void ForEachFieldMark(const TPar& P,
                      const std::function<bool(int Code, TField* F, int32_t Char)>& Visit);
}  // namespace textwalk

// The positions of a field's start and end marks; false when its marks are not found.
bool FieldMarkRange(const TDoc& Doc, const TField* Field, TDocRange& Range);

// Brings a range into the form a selection range has: paragraph and character indexes limited
// to the document, a start at the end of its paragraph moved to the next paragraph's start
// (not in the last paragraph), an end at character 0 moved to the previous paragraph's end,
// and an end before the start made the start.
void NormalizeSelectionRange(const TDoc& Doc, TDocRange& R);

}  // namespace mv
