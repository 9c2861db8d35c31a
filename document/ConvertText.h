// Case and keyboard-layout conversion of selected text (opcode 24): the modes, and the record
// that says which keyboard layouts or which character set a conversion goes to.
//
// Opcode 24 takes its arguments as:
//   [0] std::any holding TCompoundFragment* (or const TCompoundFragment*): the ranges to
//       convert; left out (monostate), the document's selection;
//   [1] std::any holding TDocRange: the single range to convert instead; may be left out;
//   [2] uint8_t: the mode (TConvertMode);
//   [3] uint16_t: edit flags (efSelectResult restores the selection afterwards);
//   [4] std::any holding TLayoutChoice, only for the modes that use it; may be left out.
// The recorded operation is named after the mode (operation kind 29 + mode).
#pragma once

#include <cstdint>

namespace mv {

enum TConvertMode : uint8_t {
    cmKeyboardLayout = 0, // retype with the keys of another keyboard layout
    cmUpperCase = 1,
    cmLowerCase = 2,
    cmInvertCase = 3,
    cmSentenceCase = 4,
    cmHeadingCase = 5,
    cmFontCharset = 6, // characters unchanged, fonts moved to another character set
};
constexpr uint8_t ConvertModeCount = 7;

// How the layouts (keyboard-layout mode) or the character set (character-set mode) are chosen.
struct TLayoutChoice {
    // Keyboard-layout mode: 0 from the current keyboard layout, 1 from the layout of the typing
    // language, confirmed in the layout-pair dialog, 2 the pair below.
    uint8_t How = 0;
    int32_t FromLayout = 0; // with How 2: indices into LayoutManager->Layouts
    int32_t ToLayout = 0;
    // Character-set mode: a locale identifier whose character set is wanted, or a code page
    // negated.
    int32_t LocaleOrCodePage = 0;
};

} // namespace mv
