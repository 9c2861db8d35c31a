// Facts about locales given by their Windows identifiers: the ANSI code page, the language
// name, the measurement system, number punctuation, and locale-aware string comparison.
// The facts come from ICU plus small tables of ours where ICU has no notion of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {

// The locale's default ANSI code page (874, 932, 936, 949, 950, 1250-1258), 0 for a locale
// whose script has no ANSI code page (Indic scripts, Georgian, Armenian...) or for an
// identifier that names no known locale. Only the low 16 bits of `lcid` are used.
uint32_t LocaleAnsiCodePage(uint32_t lcid);

// The full English name of the locale's language with its country, "German (Austria)";
// empty for an unknown identifier.
WideString LocaleLanguageName(uint32_t lcid);

// 0 for a metric locale, 1 for a locale measuring in inches (the US system).
int LocaleMeasurementSystem(uint32_t lcid);

// Number punctuation of the locale: the decimal separator and the digit grouping sizes
// (primary group next to the decimal point, secondary for the further groups; 0 = none).
char16_t LocaleDecimalSeparator(uint32_t lcid);
struct TDigitGrouping {
    int Primary = 3;
    int Secondary = 3;
};
TDigitGrouping LocaleDigitGrouping(uint32_t lcid);

// Comparison flags (the same bit values as the Windows ones callers may have stored).
constexpr uint32_t NORM_IGNORECASE = 0x00000001;
constexpr uint32_t SORT_STRINGSORT = 0x00001000;

// Compares two strings under the locale's collation: -1, 0 or 1. NORM_IGNORECASE ignores
// case differences (accents still count); punctuation always counts, as string sort does.
// Lcid 0 uses the root collation.
int CompareStringLocale(uint32_t lcid, uint32_t flags, std::u16string_view a,
                        std::u16string_view b);

// The collation key of a string under the locale's collation (flags as CompareStringLocale):
// two keys compared byte by byte order their strings as CompareStringLocale does, so a long
// list is sorted by computing each string's key once.
std::string CollationKey(uint32_t lcid, uint32_t flags, std::u16string_view s);

// Upper-cases each character by its simple (one-to-one) mapping, so the length never
// changes: U+00DF stays as it is, the way the system's upper-case mapping of a buffer works.
WideString SimpleUpperCase(std::u16string_view text);
char16_t SimpleUpperChar(char16_t ch);
char16_t SimpleLowerChar(char16_t ch);

// Full case mapping of a whole run of text under the language rules of the locale (lcid 0 or
// an unknown identifier: the language-neutral rules). The length may change ("straße" gives
// "STRASSE"), and context rules apply across the run: Greek capital sigma lower-cases to the
// final form at a word's end, Turkish and Azeri map dotted and dotless i in pairs, Lithuanian
// keeps the dot of i under accents. `offsets` (when given) receives text.size() + 1 entries: the
// result of unit k is result[offsets[k], offsets[k + 1]) (a change that spans several units
// goes to its first unit, the others get nothing), so callers can put formatting back between
// the mapped characters.
WideString UpperCaseLocale(std::u16string_view text, uint32_t lcid,
                           std::vector<int32_t>* offsets = nullptr);
WideString LowerCaseLocale(std::u16string_view text, uint32_t lcid,
                           std::vector<int32_t>* offsets = nullptr);

// Letters (any script) and letters or digits, by the character's Unicode category.
bool IsAlphaChar(char32_t ch);
bool IsAlphaNumericChar(char32_t ch);
// Equal under full Unicode case folding: "STRASSE" equals "straße".
bool CaseFoldEqual(std::u16string_view a, std::u16string_view b);

// Title-cases the first character of a text under the locale's rules and leaves the rest
// as it is; the result may be longer ("ße" gives "Sse"). Turkish "istanbul" gives
// "İstanbul", the digraph "ǆ" its title form "ǅ".
WideString TitleCaseFirstChar(std::u16string_view text, uint32_t lcid);

// The locale's own short date, long date and time forms, written as date-time pictures
// ("M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt"; literal text in single quotes), and the
// separators between the numbers of its short date and of its time.
struct TLocaleDateTimePictures {
    WideString ShortDate, LongDate, Time;
    WideString DateSeparator, TimeSeparator;
};
TLocaleDateTimePictures LocaleDateTimePictures(uint32_t lcid);

// Names of days, months and the two halves of the day in the locale (lcid 0: neutral).
// Days start with Sunday at index 0; the lists are empty when the locale has no names.
struct TLocaleDateNames {
    std::vector<WideString> ShortDays, Days;     // 7 each
    std::vector<WideString> ShortMonths, Months; // 12 each
    std::vector<WideString> AmPm;                // 2
};
TLocaleDateNames LocaleDateNames(uint32_t lcid);

// The locale's own short or long date form of a moment given in milliseconds since 1970,
// read as UTC (callers pass local wall time this way to get it back unchanged).
enum class TLocaleDateStyle { Short, Full };
WideString FormatLocaleDate(uint32_t lcid, TLocaleDateStyle style, double unixMilliseconds);

} // namespace mv::platform
