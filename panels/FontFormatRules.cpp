/*
 * Converts check box states and list choices into character format values and back, keeping no
 * state of its own. ApplyFontCheckBox turns the state into a value through CheckStateValue, writes
 * the field, then adjusts the fields that clash with it. NotSet survives the conversions, as a
 * grayed box or as kind -1.
 */
#include "panels/FontFormatRules.h"

#include <cstdlib>

namespace mv {

namespace {
constexpr int32_t White = 0xFFFFFF;
constexpr int32_t DefaultKerning = 20;
} // namespace

int32_t CheckStateValue(int32_t State) {
    return State == CheckGrayed ? NotSet : State == 1 ? 1 : 0;
}

int32_t FieldCheckState(int32_t Value, int32_t Checked) {
    if (Value == NotSet) return CheckGrayed;
    return Value == Checked ? 1 : 0;
}

// Adding 2 before the integer division does the rounding: 103 gives 105 / 5 = 21, 102 gives 104 /
// 5 = 20, and -103 mirrors to -21.
int32_t HalfPointsFromTenths(int32_t Tenths) {
    // x 0.2, rounded half away from zero.
    return Tenths >= 0 ? (Tenths + 2) / 5 : -((-Tenths + 2) / 5);
}

int32_t TenthsFromHalfPoints(int32_t HalfPoints) {
    return HalfPoints * 5;
}

void ApplyFontCheckBox(TCharFormat& F, int32_t Field, int32_t State) {
    const int32_t V = CheckStateValue(State);
    switch (Field) {
    case cfStrike:
    case cfDoubleStrike:
        F[Field] = V;
        if (F.Strike == 1 && F.DoubleStrike == 1)
            F[Field == cfStrike ? cfDoubleStrike : cfStrike] = 0;
        break;
    case cfScript:
        break; // through ApplyScriptBox
    case cfSmallCaps:
    case cfAllCaps:
        F[Field] = V;
        if (V == 1) F[Field == cfSmallCaps ? cfAllCaps : cfSmallCaps] = 0;
        break;
    case cfShadow:
    case cfOutline:
        F[Field] = V;
        if (V != NotSet) {
            F.Emboss = 0;
            F.Engrave = 0;
        }
        if (V == 1 && F.Color == White) F.Color = AutoColor;
        break;
    case cfEmboss:
    case cfEngrave:
        F[Field] = V;
        if (V != NotSet) {
            F.Shadow = 0;
            F.Outline = 0;
            F[Field == cfEmboss ? cfEngrave : cfEmboss] = 0;
        }
        // White replaces only the automatic colour, so any other chosen colour stays; leaving the
        // checked state turns white back to automatic.
        if (V == 1 && F.Color == AutoColor)
            F.Color = White;
        else if (V != 1 && F.Color == White)
            F.Color = AutoColor;
        break;
    default:
        if (Field >= 0 && Field < CharFormatFieldCount) F[Field] = V;
        break;
    }
}

int32_t SignKindOf(int32_t Value) {
    if (Value == NotSet) return -1;
    return Value == 0 ? 0 : Value > 0 ? 1 : 2;
}

int32_t ValueForSignKind(int32_t Value, int32_t Kind, int32_t Default) {
    // Only the magnitude is kept, so a new kind just flips the sign: -30 with kind 1 gives 30, and
    // 0 with kind 2 and default 20 gives -20.
    const int32_t Size = Value == NotSet || Value == 0 ? Default : std::abs(Value);
    switch (Kind) {
    case 0:
        return 0;
    case 1:
        return Size;
    case 2:
        return -Size;
    default:
        return Value;
    }
}

int32_t KerningForCheck(const TCharFormat& F, int32_t State) {
    if (State == CheckGrayed) return NotSet;
    if (State == 0) return 0;
    return F.Size == NotSet ? DefaultKerning : F.Size;
}

} // namespace mv
