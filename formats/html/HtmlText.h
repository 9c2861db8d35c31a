// The vocabulary of the HTML pages the program writes: colour names and numbers, the escaping
// of text and attribute values, and the translation of character and paragraph formats into
// CSS declarations and tags, with the choice of a document's most common formats (the page's
// default paragraph rule and body font).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Formats.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;

struct THTML_Color {
    TColor Color; // 0x00BBGGRR
    std::string_view Name;
};
// The sixteen colours written by name, in table order.
extern const std::array<THTML_Color, 16> HtmlColorNames;

struct THTML_ReservedChar {
    char16_t Code;
    std::string_view Entity;
};
// The characters written as entities in text content, sorted by code.
extern const std::array<THTML_ReservedChar, 16> HtmlReservedChars;

// The words of the note anchors: 0 footnotes, 1 endnotes.
inline constexpr std::string_view HtmlNoteKinds[2] = {"foot", "end"};

// What the colour functions need of the page: its background colour (NotSet: none) and
// whether text colours are adjusted to it.
struct THtmlPageColors {
    TColor Background = NotSet;
    bool SmartColors = false;
};

// The name of a colour of the table, else "#rrggbb" in lower-case hexadecimal.
std::string HtmlColor(TColor Color);
// The automatic colour becomes black; with smart colours on a set background, the colour is
// adjusted to stay readable on it.
TColor HtmlTextColor(TColor Color, const THtmlPageColors& Page);

// Appends text content: a space followed by a space becomes U+00A0 ("&nbsp;"), reserved
// characters become their entities, the rest UTF-8 as the XML writer escapes it (surrogate
// pairs as one code point, a lone surrogate as U+FFFD, forbidden control characters left out).
void WriteHtmlText(std::string& Out, std::u16string_view Text);
// Appends an attribute value (for a double-quoted attribute): &, <, > and the double quote as
// entities, tab, LF and CR as references, the rest UTF-8 as in text.
void WriteHtmlAttrText(std::string& Out, std::u16string_view Text);
void WriteHtmlAttrText(std::string& Out, std::string_view Utf8);

// A number in the shortest general decimal form with a point ("1.5", "12", "0.1").
std::string HtmlNumber(double Value);

// The CSS declarations of the set fields of a paragraph format. Attribute form: "style=" and
// the declarations in double quotes without the last semicolon (empty when none is set);
// otherwise the bare declarations without the final semicolon.
std::string HtmlParStyle(const TParFormat& Format, bool AttributeForm);

struct THtmlCharTags {
    std::string Open, Close;
};
// CSS-only form: Open gets the declarations of the set fields without the final semicolon.
// Tag form: a span with those declarations, then b, i, s, u, sup or sub (with a span of 80 %
// of the size; CommonSize in half-points when the format sets none) nested inside it; Close
// closes them in the opposite order.
THtmlCharTags HtmlCharStyle(const TCharFormat& Format, bool CssOnly, const THtmlPageColors& Page,
                            int32_t CommonSize = 24);

struct THtmlCommonFormats {
    TParFormat Par{}; // differences from the default paragraph format
    std::string ParRule;
    TCharFormat Char{};     // differences from the default character format
    THtmlCharTags CharTags; // CSS-only form (the body's style)
    int32_t CharSize = 24;  // the common size in half-points
};
// The most frequent paragraph and character formats of paragraphs FromPar..ToPar.
THtmlCommonFormats FindCommonHtmlFormats(TDoc& Doc, int32_t FromPar, int32_t ToPar,
                                         const THtmlPageColors& Page);

} // namespace mv
