// The rules of the Font dialog that need no window: the cross-effects between its check
// boxes, spacing and position kinds, and the size units. Check-box states are 0 unchecked,
// 1 checked, 2 grayed (not set).
#pragma once

#include <cstdint>

#include "foundation/Formats.h"

namespace mv {

constexpr int32_t CheckGrayed = 2;

// A check box's state as a field value: 0, 1 or NotSet.
int32_t CheckStateValue(int32_t State);
// The state a field shows (Checked = the value that checks the box).
int32_t FieldCheckState(int32_t Value, int32_t Checked = 1);

// Tenths of a point (the size edits) to half-points, rounded to the nearest; and back.
int32_t HalfPointsFromTenths(int32_t Tenths);
int32_t TenthsFromHalfPoints(int32_t HalfPoints);

// The check box of Field (a TCharField) was clicked into State: its field takes the state
// and the fields it excludes follow (strike-outs, super- and subscript, the capitals, shadow
// and outline against emboss and engrave, and the white font colour of emboss and engrave).
void ApplyFontCheckBox(TCharFormat& F, int32_t Field, int32_t State);

// The kind lists of spacing and position: 0 "Normal", 1 "Expanded"/"Upper",
// 2 "Compressed"/"Lower"; -1 when the field is not set.
int32_t SignKindOf(int32_t Value);
// The field after its kind list chose Kind; Default is the size a zero or unset field takes.
int32_t ValueForSignKind(int32_t Value, int32_t Kind, int32_t Default);

// Kerning switched on or off: on takes the font size, or 20 half-points when it is not set.
int32_t KerningForCheck(const TCharFormat& F, int32_t State);

} // namespace mv
