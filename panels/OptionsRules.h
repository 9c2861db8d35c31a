// What the Options dialog's controls stand for in the options record, kept apart from the form
// so that the mappings are checked without a window: the plain check boxes and the record
// field each one edits, the bit boxes that make up the special-symbol, full-screen and
// spellcheck bytes, and the lists and limits of the numeric controls.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace mv {

struct TOptions;

enum TOptionsPage : int32_t {
    opGeneral = 0,
    opView = 1,
    opEdit = 2,
    opLoadSave = 3,
    opColors = 4,
    opSpellcheck = 5,
};
constexpr int32_t OptionsPageCount = 6;
extern const std::array<const char*, OptionsPageCount> OptionsPageNames;

// A check box that edits one Boolean of the record.
struct TOptionCheckBox {
    TOptionsPage Page;
    const char* Name;    // the control's name
    const char* Caption; // as the user sees it
    bool& (*Field)(TOptions& O);
};
std::span<const TOptionCheckBox> OptionCheckBoxes();

// A check box that stands for one bit of a byte or word of the record.
struct TOptionBitBox {
    const char* Name;
    const char* Caption;
    int32_t Bit;
};
// "SpecSymbTypesEx": a checked box sets its bit; bits 6 and 7 stay set.
std::span<const TOptionBitBox> SpecialSymbolBoxes();
// "FS_GUI": a checked box clears its bit (the element stays hidden in full screen).
std::span<const TOptionBitBox> FullScreenBoxes();
// "Flags2": a checked box sets its bit; bit 5 stays set.
std::span<const TOptionBitBox> SpellcheckBoxes();

// The byte or word rebuilt from the boxes: Checked holds bit Bit for every checked box.
uint8_t SpecialSymbolsFromBoxes(uint32_t Checked);
uint8_t FullScreenFromBoxes(uint32_t Checked);
uint16_t SpellFlagsFromBoxes(uint32_t Checked);
// The boxes a stored value checks (the inverse of the three above).
uint32_t SpecialSymbolBoxesOf(int32_t Value);
uint32_t FullScreenBoxesOf(int32_t Value);
uint32_t SpellcheckBoxesOf(int32_t Value);
// "&All" is checked when the six symbol boxes are.
bool AllSpecialSymbols(int32_t Value);
constexpr uint8_t AllSpecialSymbolsValue = 255;
// Unchecking "&All" clears the six symbol bits.
constexpr uint8_t NoSpecialSymbolsValue = 0xC0;
// "&Underline misspellings" (bit 8) is enabled only while As-You-Type (bit 7) is on.
constexpr int32_t SpellAsYouTypeBit = 7, SpellUnderlineBit = 8;

extern const std::array<const char*, 5> MeasurementNames;
extern const std::array<const char*, 3> FieldShadingNames;

constexpr int32_t MaxHistoryItems = 30;
constexpr int32_t SafeguardOnMinutes = 3, MaxSafeguardMinutes = 120;

// Help topic of the dialog's first page; each page adds its index.
constexpr int32_t OptionsHelpTopic = 24000;

// The record fields the dialog edits, copied from Work into Live on OK (the rest of the live
// record, running state such as histories and window places, stays as it is). Of the answers
// to the optional questions only those the Optional Messages dialog changed from
// AnswersAtOpening are taken: a question answered with "Do not ask again" while the dialog
// was open keeps its answer.
void TakeEditedOptions(TOptions& Live, const TOptions& Work,
                       const std::vector<uint8_t>& AnswersAtOpening);

} // namespace mv
