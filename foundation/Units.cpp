/*
 * Converts lengths between twips and hundredths of a display unit, formats them as text and
 * matches page dimensions against a fixed table of paper sizes. The forms without a unit argument
 * read the current option and pass it to the explicit ones, where an unknown unit falls back to
 * millimetres. Size lookups go through one tolerant row search that ignores orientation, and the
 * paper code is read from the row found.
 */
#include "foundation/Units.h"

#include <array>
#include <cstdlib>
#include <string>

#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

int32_t TwipsToCm100(int32_t twips) {
    // One inch, 1440 twips, gives 254. A single twip gives 0, so converting there and back can
    // change a length.
    return MulDiv(twips, 25400, 144000);
}
int32_t TwipsToInch100(int32_t twips) {
    return MulDiv(twips, 100, 1440);
}
int32_t TwipsToPt100(int32_t twips) {
    // Rounds to tenths of a point and then scales to hundredths: 25 twips, exactly 1.25 pt, become
    // 13 tenths and then 130.
    return MulDiv(twips, 100, 200) * 10;
}
int32_t TwipsToPica100(int32_t twips) {
    return MulDiv(twips, 600, 1440);
}
int32_t TwipsToMm100(int32_t twips) {
    // The quotient is in tenths of a millimetre, and the factor 10 makes it hundredths: 1440 twips
    // give 254, then 2540.
    return MulDiv(twips, 25400, 144000) * 10;
}
int32_t Cm100ToTwips(int32_t value) {
    return MulDiv(value, 1440, 254);
}
int32_t Inch100ToTwips(int32_t value) {
    return MulDiv(value, 1440, 100);
}
int32_t Pt100ToTwips(int32_t value) {
    return MulDiv(value, 20, 100);
}
int32_t Pica100ToTwips(int32_t value) {
    return MulDiv(value, 1440, 600);
}
int32_t Mm100ToTwips(int32_t value) {
    return MulDiv(value, 1440, 2540);
}

int32_t TwipsToUnits(int32_t twips, int32_t unit) {
    switch (unit) {
    case muCentimeters:
        return TwipsToCm100(twips);
    case muInches:
        return TwipsToInch100(twips);
    case muPoints:
        return TwipsToPt100(twips);
    case muPicas:
        return TwipsToPica100(twips);
    default:
        return TwipsToMm100(twips);
    }
}

int32_t UnitsToTwips(int32_t value, int32_t unit) {
    // The cases must pair with those of TwipsToUnits, default included, or a displayed value would
    // be read back in another unit.
    switch (unit) {
    case muCentimeters:
        return Cm100ToTwips(value);
    case muInches:
        return Inch100ToTwips(value);
    case muPoints:
        return Pt100ToTwips(value);
    case muPicas:
        return Pica100ToTwips(value);
    default:
        return Mm100ToTwips(value);
    }
}

int32_t TwipsToUnits(int32_t twips) {
    return TwipsToUnits(twips, Options.General.Measurements);
}
int32_t UnitsToTwips(int32_t value) {
    // The option is read at each call, so a value must be converted back under the unit it was
    // made in: 254 is 1440 twips in centimetres but 3658 in inches.
    return UnitsToTwips(value, Options.General.Measurements);
}

const char* GetUnitSuffix(int32_t unit) {
    switch (unit) {
    case muCentimeters:
        return " cm";
    case muInches:
        return "\"";
    case muPoints:
        return " pt";
    case muPicas:
        return " pi";
    default:
        return " mm";
    }
}

const char* GetUnitSuffix() {
    return GetUnitSuffix(Options.General.Measurements);
}

AnsiString FormatTwips(int32_t twips, int32_t unit, char decimalSeparator) {
    int64_t hundredths = TwipsToUnits(twips, unit);
    // Unknown units count as whole too, in line with the millimetre fallback of TwipsToUnits and
    // GetUnitSuffix.
    bool whole = unit == muPoints || (unit != muCentimeters && unit != muInches && unit != muPicas);
    bool negative = hundredths < 0;
    int64_t mag = std::llabs(hundredths);
    std::string text;
    if (whole) {
        // Halves go to the even number: 24.5 gives 24, 25.5 gives 26.
        int64_t q = mag / 100, r = mag % 100;
        if (r > 50 || (r == 50 && (q % 2) == 1)) ++q;
        // Drops the sign when the value rounds to zero: -5 twips in points show "0 pt", not "-0
        // pt".
        negative = negative && q != 0;
        text = std::to_string(q);
    } else {
        text = std::to_string(mag / 100);
        int64_t frac = mag % 100;
        // The tenths digit is written even when it is 0, the hundredths digit only when it is not:
        // 205 gives "2.05", 250 "2.5" and 200 "2".
        if (frac != 0) {
            text += decimalSeparator;
            text += static_cast<char>('0' + frac / 10);
            if (frac % 10 != 0) text += static_cast<char>('0' + frac % 10);
        }
    }
    if (negative) text.insert(text.begin(), '-');
    return text + GetUnitSuffix(unit);
}

AnsiString FormatTwips(int32_t twips) {
    char16_t sep = platform::LocaleDecimalSeparator(platform::UserDefaultLcid());
    AnsiString bytes = platform::WideToMultiByte(platform::CP_ACP, std::u16string_view(&sep, 1));
    // Only one byte can be passed on, so a separator that converts to several bytes or to "?", the
    // usual substitute for an unmappable character, gives way to a point.
    char decimal = bytes.size() == 1 && bytes[0] != '?' ? bytes[0] : '.';
    return FormatTwips(twips, Options.General.Measurements, decimal);
}

namespace {
// clang-format off
constexpr std::array<TPredefinedPageInfo, PaperSizeCount> kPaperSizes = {{
    {12240, 15840, 1, "US Letter, ^8 1/2^ x ^11^ in"},
    {12240, 20160, 5, "US Legal, ^8 1/2^ x ^14^ in"},
    {24480, 31680, 0, "C Sheet, ^17^ x ^22^ in"},
    {15840, 24480, 3, "Tabloid, ^11^ x ^17^ in"},
    {7920, 12240, 6, "Statement, ^5 1/2^ x ^8 1/2^ in"},
    {10440, 15120, 7, "Executive, ^7 1/4^ x ^10 1/2^ in"},
    {12240, 18720, 14, "Folio, ^8 1/2^ x ^13^ inch"},
    {12189, 15591, 15, "Quarto, ^215^ x ^275^ mm"},
    {16838, 23811, 8, "A3 sheet, ^297^ x ^420^ mm"},
    {11905, 16838, 9, "A4 Sheet, ^210^ x ^297^ mm"},
    {8391, 11905, 11, "A5 sheet, ^148^ x ^210^ mm"},
    {14173, 20069, 12, "B4 sheet, ^250^ x ^354^ mm"},
    {10318, 14570, 13, "B5 sheet, ^182^ x ^257^ mm"},
    {5580, 12780, 19, "#9 Envelope, ^3 7/8^ x ^8 7/8^ in"},
    {5940, 13680, 20, "#10 Envelope, ^4 1/8^ x ^9 1/2^ in"},
    {6480, 14940, 21, "#11 Envelope, ^4 1/2^ x ^10 3/8^ in"},
    {6840, 15840, 22, "#12 Envelope, ^4 3/4^ x ^11^ in"},
    {7200, 16560, 23, "#14 Envelope, ^5^ x ^11 1/2^ in"},
    {5220, 9360, 38, "6 3/4 Envelope, ^3 5/8^ x ^6 1/2^ in"},
    {5580, 10800, 37, "Monarch Envelope, ^3 7/8^ x ^7 1/2^ in"},
    {18369, 25965, 29, "C3 Envelope, ^324^ x ^458^ mm"},
    {12983, 18369, 30, "C4 Envelope, ^229^ x ^324^ mm"},
    {9184, 12983, 28, "C5 Envelope, ^162^ x ^229^ mm"},
    {6463, 9184, 31, "C6 Envelope, ^114^ x ^162^ mm"},
    {6463, 12983, 32, "C65 Envelope, ^114^ x ^229^ mm"},
    {14173, 20013, 33, "B4 Envelope, ^250^ x ^353^ mm"},
    {9978, 14173, 34, "B5 Envelope, ^176^ x ^250^ mm"},
    {7087, 9978, 35, "B6 Envelope, ^125^ x ^176^ mm"},
    {12472, 17575, 0, "E4 Envelope, ^220^ x ^310^ mm"},
    {8787, 12472, 0, "E5 Envelope, ^155^ x ^220^ mm"},
    {6236, 8787, 0, "E6 Envelope, ^110^ x ^155^ mm"},
    {6236, 12472, 27, "E65 (or DL) Envelope, ^110^ x ^220^ mm"},
    {8787, 12643, 0, "M5 Envelope, ^155^ x ^223^ mm"},
    {6350, 12643, 0, "M65 Envelope, ^112^ x ^223^ mm"},
    {6236, 13039, 36, "Italian Envelope, ^110^ x ^230^ mm"},
    {-1, -1, 0, "custom"},
}};
// clang-format on

constexpr int32_t kPaperTolerance = 20;

bool Near(int32_t a, int32_t b) {
    // Widening to 64 bits keeps the difference of extreme values from overflowing.
    return std::abs(int64_t(a) - b) <= kPaperTolerance;
}

bool Matches(const TPredefinedPageInfo& p, int32_t width, int32_t height) {
    return (Near(p.Width, width) && Near(p.Height, height)) ||
           (Near(p.Width, height) && Near(p.Height, width));
}

int FindRow(int first, int last, int32_t width, int32_t height) {
    // The lowest matching row wins: 16840 x 11900 finds A4 (11905 x 16838) in row 9, turned round
    // and off by 2 and 5 twips.
    for (int row = first; row <= last; ++row)
        if (Matches(kPaperSizes[static_cast<size_t>(row)], width, height)) return row;
    return -1;
}
} // namespace

std::span<const TPredefinedPageInfo, PaperSizeCount> PaperSizes() {
    return kPaperSizes;
}

AnsiString GetPaperSizeName(int row, bool landscape) {
    if (row < 0 || row >= PaperSizeCount) return {};
    std::string name = kPaperSizes[static_cast<size_t>(row)].Name;
    if (landscape) {
        // "^a^ x ^b^" -> "^b^ x ^a^": the text between the first pair of marks changes
        // places with the text between the second pair.
        size_t a0 = name.find('^');
        // Each failed search hands npos on, because npos + 1 wraps to 0 and would search from the
        // start again. A name with fewer than four marks, such as "custom", is thus not swapped.
        size_t a1 = a0 == std::string::npos ? a0 : name.find('^', a0 + 1);
        size_t b0 = a1 == std::string::npos ? a1 : name.find('^', a1 + 1);
        size_t b1 = b0 == std::string::npos ? b0 : name.find('^', b0 + 1);
        if (b1 != std::string::npos) {
            std::string first = name.substr(a0 + 1, a1 - a0 - 1);
            std::string second = name.substr(b0 + 1, b1 - b0 - 1);
            // The middle piece keeps "^ x ^", so "^8 1/2^ x ^11^ in" becomes "^11^ x ^8 1/2^ in";
            // the marks can go only after this.
            name = name.substr(0, a0 + 1) + second + name.substr(a1, b0 - a1 + 1) + first +
                   name.substr(b1);
        }
    }
    std::erase(name, '^');
    return name;
}

int FindPaperSize(int32_t width, int32_t height) {
    // The custom row stays out of the search, as its -1 sizes are no real dimensions. A miss is
    // mapped to it, so the result is a valid table index in either case.
    int row = FindRow(0, LastEnvelopeSize, width, height);
    return row < 0 ? CustomPaperSize : row;
}

int FindEnvelopeSize(int32_t width, int32_t height) {
    // The result is a row of the whole table: the first envelope is 13, not 0.
    return FindRow(FirstEnvelopeSize, LastEnvelopeSize, width, height);
}

int32_t GetPaperDMCode(int32_t width, int32_t height) {
    // Needs no range check, since FindPaperSize does not return -1. A code of 0 does not prove a
    // custom size: named rows such as "C Sheet" hold 0 too.
    return kPaperSizes[static_cast<size_t>(FindPaperSize(width, height))].DMCode;
}

} // namespace mv
