// The rules of the Paragraph dialog that need no window: how the left indent is shown beside
// an outdent, the first-line kinds, automatic spacing, and line spacing in lines or points.
// Every length is in twips; NotSet marks a field that stays not set.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Formats.h"

namespace mv {

// ---- Indents ---------------------------------------------------------------------------------

// The left edge of the leftmost line: the left indent plus a negative first-line indent.
int32_t ShownLeftIndent(const TParFormat& F);
// Stores a typed "Left" value: the left indent moves so that the leftmost line starts there.
void StoreShownLeftIndent(TParFormat& F, int32_t Shown);

// The first-line list: "(none)", "Indent", "Outdent"; -1 when not set.
enum TFirstLineKind : int32_t { flkNone = 0, flkIndent = 1, flkOutdent = 2 };
int32_t FirstLineKindOf(const TParFormat& F);
// The first-line list was changed to Kind. HasValue: the first-line edit holds a number
// (its size stays); without one an indent or outdent is 720 twips.
void ChangeFirstLineKind(TParFormat& F, int32_t Kind, bool HasValue);
// A size typed into the first-line edit while the list shows Kind; returns the kind the list
// shows afterwards ("(none)" for 0, "Indent" when it showed "(none)").
int32_t ChangeFirstLineSize(TParFormat& F, int32_t Kind, int32_t Size);

// ---- Spacing before and after ------------------------------------------------------------------

// Hundredths of a point to twips; -19..-1 twips become automatic spacing (-20).
int32_t SpacingFromPt100(int32_t Value);
// Reads the text of a spacing edit: "Auto" in any letter case is -1.00 pt.
bool ParseAutoSpacing(const std::string& Text, int32_t& Value);
// The text a spacing edit shows for twips: "Auto" for automatic spacing, else "" (the edit
// formats the number itself).
bool IsAutoSpacing(int32_t Twips);

// ---- Line spacing
// --------------------------------------------------------------------------------

// Items of the line-spacing list.
enum TLineSpacingItem : int32_t {
    lsiNone = -1,
    lsiSingle = 0,
    lsiOneAndHalf,
    lsiDouble,
    lsiAtLeast,
    lsiExactly,
    lsiMultiple,
};

// What the line-spacing controls show for a record.
struct TLineSpacingView {
    int32_t Item = lsiNone;
    bool LinesMode = true; // value in lines (0.10 - 20.00), else points
    bool HasValue = false;
    int32_t Value = 0; // hundredths of a line or of a point
};
// ListShowsMultiple: "Multiple" is shown already (then 240, 360 and 480 stay "Multiple").
TLineSpacingView ShowLineSpacing(const TParFormat& F, bool ListShowsMultiple);
// Reads the value edit (hundredths) shown with the list at Item.
void ReadLineSpacing(TParFormat& F, int32_t Item, bool LinesMode, int32_t Value);
// The list was changed to Item: its preset value and mode.
void ChooseLineSpacing(TParFormat& F, int32_t Item);

} // namespace mv
