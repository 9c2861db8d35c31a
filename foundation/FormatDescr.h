// Readable descriptions of character and paragraph formats ("font size: 12 pt; bold; left
// indent: 1""), small tests on the two format records and the paragraph-format clipboard of
// the copy-formatting commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Formats.h"

namespace mv {

// Settings of the descriptions. What they take from other units (lengths in the user's
// unit, font names, list kinds and indents) comes from TFoundationHooks.
struct TFormatDescrServices {
    // The decimal separator of general numbers; 0 = the user's locale's.
    char DecimalSeparator = 0;
};
TFormatDescrServices& FormatDescrServices();

// Builds the description of the set fields of the formats (either may be null), the parts
// joined by Separator. With UseDefaults an unset font or size is taken from DefaultCharFormat.
void FormatDescription(const TCharFormat* CharFormat, const TParFormat* ParFormat,
                       const std::string& Separator, std::string& Text, bool UseDefaults);
inline std::string FormatDescription(const TCharFormat* CharFormat, const TParFormat* ParFormat,
                                     const std::string& Separator, bool UseDefaults) {
    std::string s;
    FormatDescription(CharFormat, ParFormat, Separator, s, UseDefaults);
    return s;
}

bool IsCharFormatEmpty(const TCharFormat& F);
bool HasUnsetCharField(const TCharFormat& F);
bool IsParFormatEmpty(const TParFormat& F);
bool SameParFormat(const TParFormat& A, const TParFormat& B);

// The row of an underline kind in UnderlineKinds, or -1.
int32_t UnderlineKindIndex(int32_t Code);

// The paragraph format the copy-formatting commands copied, with its style's name.
struct TParFormatClipboard {
    bool Filled = false;
    TParFormat ParFormat{};
    std::string StyleName;
};
extern TParFormatClipboard ParFormatClipboard;
// Copies the format without its style, outline level, list, list level and table mark.
void SetParFormatClipboard(const TParFormat& F, const std::string& StyleName);

// A number in general format: up to 15 significant digits, no trailing zeros.
std::string FormatGeneralNumber(double Value);

}  // namespace mv
