// Code pages, font character sets and language tags. Document text is UTF-16, but 8-bit
// fonts, RTF and Word 97 text runs, plain-text files and many dialogs work in ANSI code
// pages: these routines map between locales, code pages and character sets, decide which
// code page can hold a character, split text into runs of one code page for the writers,
// convert between encodings, and map the language tags of XML documents to locale
// identifiers and back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

// The "no code page" value of code-page lists and counts.
constexpr uint32_t NoCodePage = 0x80000000u;

// ---- Program defaults -------------------------------------------------------------------

// Fixes the program's default code page and character set from the user's default locale
// (`GetLocaleAnsiCodePage` and `GetLocaleCharset` with the ANSI rule); a locale with an ANSI
// code page also becomes the platform's ANSI code page. Called once at start-up.
void InitDefaultCodePages();
// Until InitDefaultCodePages runs: 1252 and ANSI_CHARSET.
uint32_t DefaultCodePage();
int32_t DefaultCharset();
void SetDefaultCodePages(uint32_t codePage, int32_t charset);

// While on, U+0096, U+0097 and U+00A0 belong to no code page (writers that must keep these
// controls neutral switch it on around their conversions).
void SetNeutralControls(bool on);
bool NeutralControls();

// ---- Locales, code pages and character sets ---------------------------------------------

// The locale's default ANSI code page; 0 when it has none. Only the low 16 bits are used.
uint32_t GetLocaleAnsiCodePage(uint32_t lcid);
// The character set of the locale's ANSI code page; 0 when it cannot be translated. With
// the ANSI rule a result of 0 (ANSI_CHARSET) becomes the character set of the platform's
// ANSI code page.
int32_t GetLocaleCharset(uint32_t lcid, bool ansiRule);
// Translations between character sets and code pages; the program defaults on failure.
uint32_t CharsetToCodePage(int32_t charset);
int32_t CodePageToCharset(uint32_t codePage);

// Sets a font's character set to GetLocaleCharset(lcid, false).
void SetFontCharsetForLang(platform::TLogFont& font, uint32_t lcid);
template <class TFontWithCharset>
void SetFontCharsetForLang(TFontWithCharset& font, uint32_t lcid) {
    font.SetCharset(GetLocaleCharset(lcid, false));
}

// ---- Code pages of characters -----------------------------------------------------------

// The ANSI code page that holds the character by the program's table; `defaultPage` for
// characters the table does not list.
uint32_t CodePageOfChar(char16_t ch, uint32_t defaultPage);
// The code page most characters of the text belong to (the lower number on a tie);
// `defaultPage` when no character belongs to one.
uint32_t MostCommonCodePage(std::u16string_view text, uint32_t defaultPage);

// Converts with MostCommonCodePage(text, DefaultCodePage()), one byte per character (a
// character without a single-byte form becomes '?'); reports the code page used.
AnsiString WideToAnsiAutoCodePage(std::u16string_view text, uint32_t& codePage);

// Splits the text into maximal runs of characters with the same CodePageOfChar(ch, none)
// and converts each run in place (one byte per character) with its code page, or with the
// program's default code page for runs without one. Appends each run's end (exclusive) to
// `runEnds` and its code page (NoCodePage for none) to `codePages`.
void SplitIntoCodePageRuns(std::u16string_view text, AnsiString& out,
                           std::vector<uint32_t>& codePages, std::vector<int32_t>& runEnds);

// How a code page holds a text: `Bytes`, one byte per character (a single-byte page, or only
// ASCII); `Characters`, every character but some of them as two bytes (a double-byte page,
// whose text is kept as characters of their own); `None` when a character is missing or would
// come back as another. `bytes` gets the text in the page (empty for `None`).
enum class TPageHold { None, Bytes, Characters };
TPageHold CodePageHoldsText(uint32_t codePage, std::u16string_view text, AnsiString& bytes);

// ---- Conversions ------------------------------------------------------------------------

// The whole text in the code page (double-byte pages may give more bytes than characters).
AnsiString WideToAnsi(std::u16string_view text, uint32_t codePage);
WideString AnsiToWide(std::string_view text, uint32_t codePage);

// UTF-8 of UTF-16 units: a surrogate pair becomes one four-byte sequence, an unpaired
// surrogate U+FFFD. Writes only whole sequences that fit into `out`; returns bytes written.
// An output of three bytes per unit always suffices.
size_t WideToUtf8Buffer(std::u16string_view units, std::span<char> out);

// Mac OS Roman bytes to Windows-1252 bytes (RTF documents that declare the Macintosh
// character set). Characters that 1252 lacks map to a near byte.
const std::array<uint8_t, 256>& MacToAnsiTable();
AnsiString MacToAnsi(std::string_view bytes);
void MacToAnsi(const char* src, char* dest, size_t count);

// ---- Language tags ----------------------------------------------------------------------

// "de-AT" -> 0x0C07. A leading digit: the text as a decimal number (0 when it is not one).
// A tag with a hyphen at the third character or later is looked up exactly; when absent,
// its language code gives the language's default sublanguage. 0 otherwise ("de" alone too).
uint32_t LanguageTagToLCID(std::string_view tag);
// The tag of the identifier; its decimal number as text when the table has none.
AnsiString LCIDToLanguageTag(uint32_t lcid);

// The full name of the locale's language, "German (Austria)"; empty when there is none.
AnsiString GetLanguageName(uint32_t lcid);
WideString GetLanguageNameW(uint32_t lcid);

} // namespace mv
