// What the document writers share about the part of a document they write: where the written
// text of a paragraph starts and ends, whether a range reaches a section's end, and whether a
// header or footer area holds anything.
#pragma once

#include <cstdint>

#include "foundation/DocPos.h"
#include "foundation/Formats.h"

namespace mv {

class TDoc;
class TField;
class TPar;
class TSection;

// The byte offset in P's text where character FirstChar (above 0) starts, after the format
// records in front of it; a field start just before the character stays in the written text.
// Local takes the format records passed over.
int32_t WrittenTextStart(const TPar& P, int32_t FirstChar, TCharFormat& Local);
// The byte offset past character EndChar - 1 and the field ends right behind it; 0 for
// EndChar 0.
int32_t WrittenTextEnd(const TPar& P, int32_t EndChar);
// A list paragraph with a hanging indent is written with a list tab at its left indent, so
// that other readers put the text after the label there: Format's tab table gains that tab.
void AddListTabStop(TParFormat& Format);
// A header or footer area that holds no character but paragraph marks.
bool IsFieldTextEmpty(TDoc& Doc, const TField* Area);

} // namespace mv
