// Small document commands: the default language (opcode 25), the selection's language, the
// formatting Click & Type performs (opcode 26), going back to the last edit, the running
// editing time and the same-list test. The TDoc methods are declared in Doc.h.
#pragma once

#include <cstdint>
#include <vector>

#include "document/PerformOp.h"

namespace mv {

class TDoc;

// Gives the selection (without one, the typing format) a language as one undoable step named
// "change language"; nothing is done or recorded when the current format has that language.
TPerformResult SetSelectionLanguage(TDoc& Doc, int32_t Language);

// One action of a Click & Type request (TDoc::ClickAndTypeFormat): code 0 empty lines after
// the caret's line, 1 alignment, 2 first-line indent, 3 a tab at a character, 4 tab stops cut
// back to a position, 5 a tab stop of a kind at a position, 6 the caret's character; codes
// above 6 are ignored.
struct TClickAndTypeAction {
    uint8_t Code = 0;
    int32_t Value = 0;
    uint8_t TabKind = 0; // code 5: the kind of the new stop (TTabKind)
};

// What the document window asks after a click where there is no text: the paragraph the
// click lands in (after the empty lines are added) and the actions in order. Opcode 26 takes
// it by value in its record argument.
struct TClickAndTypeRequest {
    int32_t Par = 0;
    std::vector<TClickAndTypeAction> Actions;
};

// The editing time counts the time between two actions when they are at most this far apart;
// after a longer pause (or at the first action) an action counts as one second.
constexpr uint32_t EditingPauseMs = 30000;
constexpr uint32_t EditingActionMs = 1000;

// The millisecond tick count TDoc::AddEditingTime reads (platform::GetTickCount unless set).
using TEditingTickSource = uint32_t (*)();
// Sets the tick source (null: the system's) and returns the previous one; tests use their
// own clock.
TEditingTickSource SetEditingTickSource(TEditingTickSource Source);

} // namespace mv
