// Readable descriptions of character and paragraph formats ("font size: 12 pt; bold; left
// indent: 1""), small tests on the two format records and the paragraph-format clipboard of
// the copy-formatting commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Formats.h"

namespace mv {

// What the descriptions and styles take from units that other parts of the program install at
// start-up. Each entry may be empty; the descriptions then use the fallback named.
struct TFormatDescrServices {
    // A length in twips as the user sees it, in the chosen unit with its suffix.
    // Fallback: FormatTwips in the options' unit.
    std::function<std::string(int32_t twips)> FormatTwips;
    // The display name of a font number. Fallback: the font manager's display name.
    std::function<std::string(int32_t font)> FontDisplayName;
    // The kind of the list a paragraph format's list field names: 0 bulleted, 1 numbered,
    // 2 multilevel; -1 when unknown. Fallback: the list part is left out.
    std::function<int32_t(int32_t list)> ListKind;
    // The first-line and left indents of a list's level (the level itself for a list of nine
    // levels, else its single level); false when unknown.
    std::function<bool(int32_t list, int32_t level, int32_t& first, int32_t& left)> ListIndents;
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
