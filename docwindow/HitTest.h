// What lies under a point of a document window: page, zone, line and character, selection,
// objects and their resize handles, fields, and the Click & Type formatting a double click
// there would create.
#pragma once

#include <cstdint>

#include "foundation/DocPos.h"
#include "platform/base/Types.h"

namespace mv {

class TDocObject;
class TField;
class TLine;

struct THitInfo {
    // ---- HitTest.cpp: the fields of the answer ----
    uint8_t Kind = 0;
    TDocPos Pos;
};

} // namespace mv
