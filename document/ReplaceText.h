// Deleting a range or every range of a selection, replacing a range by new text, typing at
// the caret, and moving and duplicating text inside a document. The routines run inside an
// open operation (they never open one), record every change as an undo step and leave the
// caret and selection to show in the pending after-edit update. The TDoc methods are
// declared in Doc.h; this header holds the edit flags they all take.
#pragma once

#include <cstdint>

namespace mv {

class TDoc;
class TField;

// The 16-bit edit flags of every routine that deletes, inserts, types, moves, duplicates or
// pastes text.
enum TEditFlag : uint16_t {
    efOwnFormats = 0x0001,     // inserted text carries its own formats (no insert format in front)
    efSelectResult = 0x0002,   // select the inserted, moved or duplicated text afterwards
    efNotOwned = 0x0004,       // the deletion step does not own the removed objects
    efKeepParFormat = 0x0008,  // the absorbing paragraph keeps its own paragraph format
    efLeaveNotes = 0x0010,     // texts of deleted notes and header/footer areas stay
    efAdjustSpaces = 0x0020,   // adjust the spaces at the edit point afterwards
    efSmartDelete = 0x0040,    // adjust spaces per range when it lies on word boundaries
    efTakeLastPar = 0x0080,    // a range past the final mark may take the last paragraph
    efRemoveFields = 0x0100,   // duplication: fields of the copy are removed
    efListCarryOver = 0x0200,  // the format carry-over also for a list item's start
    efUnicodeText = 0x0400,    // typed text is UTF-16
    efNoSectionMerge = 0x0800, // sections merge without handing over header/footer areas
                               // or applying the first section's settings again
};

// Flags the move step deletes with: keep both paragraph formats, leave notes, take the last
// paragraph when the range covers it, and leave the sections' settings alone (the text comes
// back at once; settings applied inside the move could not be taken back with it).
constexpr uint16_t MoveDeleteFlags =
    efTakeLastPar | efLeaveNotes | efKeepParFormat | efNoSectionMerge;

// Deletes the paragraphs that a structural field (a note text or a header/footer area)
// spans, with the field's marks, as steps of the open operation that own what they remove.
void DeleteFieldParagraphs(TDoc& Doc, TField* Field);

} // namespace mv
