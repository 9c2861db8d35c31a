// Shared routines on strings and numbers: searching and replacing, the hexadecimal and
// line-break forms in which texts are kept in the settings, locale-aware upper-casing and
// comparison, and the number forms that field results and numeric edits show (letters,
// Roman numerals, ordinal suffixes, numbers and ordinals in words).
// 8-bit strings are in the program's ANSI code page; the W forms work on UTF-16.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/Types.h"

namespace mv {

// ---- Search and replace ----------------------------------------------------------------

// Compares the first key.size() bytes of `word` with `key` as signed 8-bit values (a word
// shorter than the key counts as ending in zero bytes): -1 when the word is smaller at the
// first difference, 1 when greater; when all bytes are equal, 0 when the word ends there
// and 1 when it goes on. Serves binary searches of sorted keyword tables.
int CompareWordToKey(std::string_view word, std::string_view key);

// 0-based index of the first byte / unit equal to `value`, -1 when none.
int FindByte(std::string_view buffer, char value);
int FindWideChar(std::u16string_view buffer, char16_t value);

// Number of leading bytes that are 32 or more (stops at the first control character).
int CountLeadingPrintable(std::string_view buffer);

// Replaces `oldText` until it no longer occurs; a replacement may form a new occurrence with
// the text before it, which is replaced too. When `newText` itself contains `oldText`, the
// inserted text is not searched again, so the call always ends. An empty `oldText` leaves
// `s` unchanged. The result is never longer than `s` with every occurrence of the original
// text replaced once would be: a chain of replacements that would grow past that stops
// there and keeps the rest unchanged.
AnsiString StringReplaceAll(std::string_view s, std::string_view oldText, std::string_view newText);
WideString WideStringReplaceAll(std::u16string_view s, std::u16string_view oldText,
                                std::u16string_view newText);
AnsiString ReplaceChar(std::string_view s, char oldChar, char newChar);

// A number rounded to an integer (halves away from zero) with the user locale's digit
// grouping and a blank as thousands separator: 1234567 gives "1 234 567". The integer
// forms keep 64-bit values such as file sizes exact.
AnsiString FormatNumberSpaced(double value);
AnsiString FormatNumberSpaced(int64_t value);
AnsiString FormatNumberSpaced(int32_t value);

// Multi-line texts kept in one settings value: "||" stands for CR LF.
AnsiString DecodeLineBreaks(std::string_view s);
AnsiString EncodeLineBreaks(std::string_view s);

// ---- Locale-aware case ------------------------------------------------------------------

// Tells whether the autocorrect options of a language (given by its locale identifier)
// accept capitals without accents: TFoundationHooks::UnaccentedCapitals, installed by the
// proofing code; until then no language accepts them.

// Upper-cases character by character (the length never changes). For French (primary
// language 12) whose options accept unaccented capitals, the accents of the capitals are
// removed afterwards.
AnsiString UpperCaseForLocale(std::string_view src, uint32_t lcid);
// Whether UpperCaseForLocale(Text, 0) maps every byte on its own (a single-byte code page), so
// that the upper case of a concatenation is the concatenation of the upper cases.
bool UpperCaseIsPerByte();
void UpperCaseForLocale(const char* src, char* dest, int len, uint32_t lcid);
WideString UpperCaseForLocaleW(std::u16string_view src, uint32_t lcid);
void UpperCaseForLocaleW(const char16_t* src, char16_t* dest, int len, uint32_t lcid);

// False when the lengths differ; else both texts upper-cased as above and compared (bytes
// for the 8-bit form, the locale's case-insensitive collation for the wide form).
bool SameTextForLocale(uint32_t lcid, std::string_view a, std::string_view b);
bool SameTextForLocaleW(uint32_t lcid, std::u16string_view a, std::u16string_view b);

// Each of "ÀÁÂÈÉÊÌÍÎÒÓÔÙÚÛ" becomes the same letter without accent; the rest is copied.
AnsiString StripCapitalAccents(std::string_view src);
WideString StripCapitalAccentsW(std::u16string_view src);

// ---- Hexadecimal ------------------------------------------------------------------------

// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigit(char c);
// Four upper-case hexadecimal digits per UTF-16 unit, low byte first ("A" gives "4100").
AnsiString WideStringToHex(std::u16string_view s);
// The reverse: one unit per four digits (length div 4 units); a trailing incomplete group
// is ignored, and a group holding a character that is no hexadecimal digit gives U+FFFD, so
// a damaged stored text keeps its length and the units after the damage.
WideString HexToWideString(std::string_view s);

// The not-set marker that HexToInt returns for texts that are not a valid value.
constexpr int32_t HexNotSet = INT32_MIN;
// Hexadecimal text (either case) as a 32-bit value; HexNotSet for an empty text, a
// character that is no hexadecimal digit, or a value of 0x80000000 or more in the last
// eight digits. Digits before the last eight add nothing.
int32_t HexToInt(std::string_view s);

// ---- Number forms -----------------------------------------------------------------------

// The longest repeated-letter or repeated-symbol number form (letters up to 26 000, note
// symbols up to 4 000); larger numbers have no such form and give an empty string, so a
// damaged value cannot make one of 80 or 500 MB.
constexpr size_t MaxRepeatedNumberForm = 1000;

// 1 "A", 26 "Z", 27 "AA", 52 "ZZ", 53 "AAA"; empty for n <= 0 and for numbers whose form
// would be longer than MaxRepeatedNumberForm.
AnsiString IntToLetters(int32_t n);
// Upper-case Roman numeral with any number of leading M; empty for n <= 0.
AnsiString IntToRoman(int32_t n);
// Reads upper-case Roman numerals; a letter followed by a greater one counts as their
// difference ("IIX" 10, "IM" 999). Any other character gives `defaultValue`; "" gives 0.
int32_t RomanToInt(std::string_view s, int32_t defaultValue);

// Primary language numbers (the low 10 bits of a locale identifier) with number words.
constexpr int LANG_CATALAN = 3;
constexpr int LANG_CZECH = 5;
constexpr int LANG_DANISH = 6;
constexpr int LANG_GERMAN = 7;
constexpr int LANG_ENGLISH = 9;
constexpr int LANG_SPANISH = 10;
constexpr int LANG_FINNISH = 11;
constexpr int LANG_FRENCH = 12;
constexpr int LANG_ITALIAN = 16;
constexpr int LANG_DUTCH = 19;
constexpr int LANG_NORWEGIAN = 20;
constexpr int LANG_PORTUGUESE = 22;
constexpr int LANG_SWEDISH = 29;

// The decimal digits of n followed by the language's ordinal suffix ("21st", "3.", "1er").
AnsiString FormatOrdinalNumber(int64_t n, int primaryLanguage);
WideString FormatOrdinalNumberW(int64_t n, int primaryLanguage);

// Numbers in words with the first letter upper-cased: German (7), English (9), Spanish (10)
// and French (12); any other language gives English. Every language covers 0 to
// 999 999 999 999; a negative number is the language's word for minus before its
// magnitude, and a magnitude beyond that range is written in decimal digits.
AnsiString NumberToWords(int64_t n, int primaryLanguage);
WideString NumberToWordsW(int64_t n, int primaryLanguage);
// Ordinals in words, built on the cardinal ("Twenty-first", "Zwanzigste", "Deuxième");
// Spanish gives the cardinal unchanged.
AnsiString NumberToOrdinalWords(int64_t n, int primaryLanguage);
WideString NumberToOrdinalWordsW(int64_t n, int primaryLanguage);

} // namespace mv
