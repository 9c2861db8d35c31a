// The number logic of the dialogs' numeric edits: an integer value standing for a decimal
// number with a fixed count of implied decimals (1250 with two decimals is 12.5), shown with
// a unit text after it or as a Roman numeral, letters or note symbols; reading typed text
// back into such a value; and the stepping of spin edits.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/base/Types.h"

namespace mv {

// How an edit shows its value; kinds not listed show as nkDecimal.
constexpr int32_t nkDecimal = 0;
constexpr int32_t nkUpperRoman = 1;
constexpr int32_t nkLowerRoman = 2;
constexpr int32_t nkUpperLetter = 3;
constexpr int32_t nkLowerLetter = 4;
constexpr int32_t nkNoteSymbols = 9;
constexpr int32_t nkLeadingZero = 22;

// The decimal separator numeric edits use: the user locale's, as an ANSI character.
char NumEditDecimalSeparator();
// Replaces the separator for the rest of the run (0 goes back to the locale's); for tests
// and for a locale change.
void SetNumEditDecimalSeparator(char Separator);

// The decimal text of Text times 10^Digits: "12.5" with two digits gives "1250", ".5"
// "050", "-,5" "-050", "1.239" "123" (no rounding), "7" "700". The separator is the first
// LocaleSeparator, else the first ",", else the first ".". A text without any digit gives
// "", and with Digits <= 0 the text comes back unchanged.
AnsiString DecimalTextToIntText(std::string_view Text, int32_t Digits, char LocaleSeparator);
AnsiString DecimalTextToIntText(std::string_view Text, int32_t Digits);

// Reads a whole decimal integer (leading blanks, an optional sign) within 32 bits.
bool TryStrToInt32(std::string_view Text, int32_t& Value);

// The note symbols "*", dagger, double dagger, section sign (Windows-1252 bytes), then each
// doubled, tripled...: 1 "*", 4 section sign, 5 "**". Empty for V <= 0 and for values
// whose text would be longer than MaxRepeatedNumberForm (above 4 000).
AnsiString NoteSymbolText(int32_t V);

// How one edit shows and reads its value.
struct TNumEditFormat {
    int32_t NumberKind = nkDecimal;
    int32_t Digits = 2;        // implied decimals of the decimal kind
    AnsiString TailString;     // shown after a decimal number, e.g. " pt"
    char DecimalSeparator = 0; // 0: NumEditDecimalSeparator()
    // Replaces the decimal reading when set and it returns true.
    std::function<bool(const AnsiString& Text, int32_t& Value)> ParseValue;
};

// The text an edit shows for V: with two digits, the full stop and no tail, 1250 "12.5",
// 1200 "12", 5 "0.05", -5 "-0.05", 0 "0".
AnsiString FormatNumEditValue(int32_t V, const TNumEditFormat& Format);
// The decimal integer text of what is typed (the tail, even written without its leading
// blanks, and trailing blanks are ignored for the decimal kind); "" when the text is not a
// number of the edit's kind.
AnsiString NumEditValueText(std::string_view Text, const TNumEditFormat& Format);
// The value of a typed text; false when it is not a number of the edit's kind.
bool ParseNumEditValue(std::string_view Text, const TNumEditFormat& Format, int32_t& Value);

// One step of a spin edit: Value goes to the multiple of |Delta| next in the direction of
// Delta (25 +10 -> 30, 30 +10 -> 40, 25 -10 -> 10), not below Min when going down and not
// above Max when going up. Delta 0 leaves Value.
int32_t StepNumEditValue(int32_t Value, int32_t Delta, int32_t Min, int32_t Max);

} // namespace mv
