// Measurement units and paper sizes. Lengths inside the program are twips (1440 per inch);
// the user sees and types them in hundredths of the unit chosen in the options. Here are
// the conversions, the unit suffix, the display form of a length and the table of
// predefined paper and envelope sizes of the page-setup, envelope and print code.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Types.h"

namespace mv {

// Unit option values ("Measurements"); any other value counts as millimetres.
constexpr int32_t muCentimeters = 0;
constexpr int32_t muInches = 1;
constexpr int32_t muPoints = 2;
constexpr int32_t muPicas = 3;
constexpr int32_t muMillimeters = 4;

// Conversions between twips and hundredths of a unit, rounded to the nearest (halves away
// from zero). Points and millimetres come in steps of a tenth.
int32_t TwipsToCm100(int32_t twips);
int32_t TwipsToInch100(int32_t twips);
int32_t TwipsToPt100(int32_t twips);
int32_t TwipsToPica100(int32_t twips);
int32_t TwipsToMm100(int32_t twips);
int32_t Cm100ToTwips(int32_t value);
int32_t Inch100ToTwips(int32_t value);
int32_t Pt100ToTwips(int32_t value);
int32_t Pica100ToTwips(int32_t value);
int32_t Mm100ToTwips(int32_t value);

// By a unit option value, or by the unit chosen in the options.
int32_t TwipsToUnits(int32_t twips, int32_t unit);
int32_t UnitsToTwips(int32_t value, int32_t unit);
int32_t TwipsToUnits(int32_t twips);
int32_t UnitsToTwips(int32_t value);

// " cm", "\"" (inches), " pt", " pi", " mm".
const char* GetUnitSuffix(int32_t unit);
const char* GetUnitSuffix();

// A length for display: centimetres, inches and picas with up to two decimals ("2.54 cm",
// "1\""), points and millimetres as whole numbers rounded half to even ("25 mm"). The
// second form uses the options' unit and the user locale's decimal separator.
AnsiString FormatTwips(int32_t twips, int32_t unit, char decimalSeparator);
AnsiString FormatTwips(int32_t twips);

// A predefined paper size: width and height in twips, the printer settings' paper code (0
// when there is none) and the name with both dimensions enclosed in "^" marks.
struct TPredefinedPageInfo {
    int32_t Width;
    int32_t Height;
    int32_t DMCode;
    const char* Name;
};

// Rows 0-12 are papers, 13-34 envelopes, 35 "custom" (width and height -1).
constexpr int PaperSizeCount = 36;
constexpr int FirstEnvelopeSize = 13;
constexpr int LastEnvelopeSize = 34;
constexpr int CustomPaperSize = 35;
std::span<const TPredefinedPageInfo, PaperSizeCount> PaperSizes();

// The row's name without the "^" marks; with landscape the two dimensions change places.
// Empty for a row out of range.
AnsiString GetPaperSizeName(int row, bool landscape);
// The first row 0-34 whose width and height both lie within 20 twips of the given ones, in
// either orientation; CustomPaperSize when none.
int FindPaperSize(int32_t width, int32_t height);
// The same test over the envelope rows; -1 when none.
int FindEnvelopeSize(int32_t width, int32_t height);
// The paper code of FindPaperSize's row (0 for custom).
int32_t GetPaperDMCode(int32_t width, int32_t height);

} // namespace mv
