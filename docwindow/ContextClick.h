// What a right click found under the pointer: the value the context menu's commands act on.
// The window captures it when the menu opens and hands it to the commands the menu runs, so a
// command never reads what the window found at some earlier or later point.
#pragma once

#include <vector>

#include "foundation/DocPos.h"

namespace mv {

class TField;

struct TContextClick {
    // Where the click acts (the pointed character over a field).
    TDocPos Pos;
    // The fields under the pointer (in the selection, when the click was in it), the one the
    // pointer is on first: fields other than links and tables of contents, hyperlinks, tables
    // of contents, note reference marks and note texts.
    std::vector<TField*> Fields;
    std::vector<TField*> Links;
    std::vector<TField*> Tocs;
    std::vector<TField*> NoteRefs;
    std::vector<TField*> Notes;
};

} // namespace mv
