// The text of field codes: the keyword and display-name tables of the field types, the
// tokenizer and quoting rules of codes, the test for a switch, and the parsers and builders
// of the codes the program writes itself (hyperlinks, tables of contents, symbols) and reads
// for its results (style, page and note references, date pictures, number styles). All text
// here is 8-bit in the system code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Options.h"

namespace mv {

class TField;
class TStyleList;

// ---- Field types ---------------------------------------------------------------------------

// The keyword that starts the code of a field of the type; "?" for the numbers without one
// and for numbers outside the table.
const char* FieldKeyword(int32_t FieldType);
// The type whose keyword the text is (compared without regard to case); -1 when none is.
int32_t FieldTypeOfKeyword(std::string_view Keyword);
// The name shown for a field type in the user interface; null for the types without one.
const char* FieldTypeDisplayName(int32_t FieldType);
// The display name of a field: its type's, else its code up to the first space.
std::string GetFieldDisplayName(const TField& Field);

// ---- Tokens, quoting and switches ------------------------------------------------------------

// The arguments of a code with the keyword removed: switches such as "\h" are tokens of their
// own, a switch's argument is the next token, quoted arguments lose their quotes and their
// escapes ("\"" and "\\").
std::vector<std::string> TokenizeFieldCode(std::string_view Code);
// S with a backslash in front of every double quote and every backslash, for writing it
// between double quotes in a code.
std::string QuoteFieldText(std::string_view S);
// Whether the code holds Switch (written with its backslash, "\h") as a switch: a token of
// its own, not text inside an argument or a bookmark name.
bool FieldCodeHasSwitch(std::string_view Code, std::string_view Switch);
// Whether one of the code's format switches ("\*") has exactly the argument Name (compared
// with regard to case: "roman" and "ROMAN" are different formats).
bool FieldCodeHasFormatSwitch(std::string_view Code, std::string_view Name);
// The argument of the last occurrence of Switch; empty when there is none or nothing follows.
std::string FieldCodeSwitchArgument(std::string_view Code, std::string_view Switch);

// ---- Parsers and builders ------------------------------------------------------------------

void ParseHyperlinkCode(std::string_view Code, std::string& Address, std::string& Location,
                        std::string& ScreenTip);
std::string BuildHyperlinkCode(std::string Address, std::string_view Location,
                               std::string_view ScreenTip);

// The options of a table of contents (TGenerateTOC_Options, foundation/Options.h) as far as
// its code holds them: ShowPageNumbers, RightAlignPageNumbers, TabLeader (0..8, or 255 for the leader each entry
// paragraph already has), Levels, ShowTitle and Title; the others stay as the caller set them.
// Sets the fields the code holds, starting from their defaults.
void ParseTocCode(std::string_view Code, TGenerateTOC_Options& Options);
std::string BuildTocCode(const TGenerateTOC_Options& Options);

void ParseSymbolCode(std::string_view Code, int32_t& CharCode, std::string& FontName);
std::string BuildSymbolCode(int32_t CharCode, std::string_view FontName);

// True when "\l" is present (search from the bottom of the page). StyleIndex is -1 when the
// style is unknown; otherwise StyleName becomes the style's own name, else it is the name
// the code gives. Styles may be null (no style is found).
bool ParseStyleRefCode(const TStyleList* Styles, std::string_view Code, int32_t& StyleIndex,
                       bool& InsertNumber, std::string& StyleName);
void ParsePageRefCode(std::string_view Code, bool& Hyperlink, bool& RelativePos,
                      std::string& Bookmark);
void ParseNoteRefCode(std::string_view Code, bool& Hyperlink, bool& MarkFormat,
                      std::string& Bookmark);
// The argument of the last "\@" (empty when none).
std::string GetDatePicture(std::string_view Code);
// The number style a format switch asks for: 1 "alphabetic", 2 "ALPHABETIC", 3 "roman",
// 4 "ROMAN" (the first of them, in that order, that the code's format switches name);
// otherwise Default, and 0 for a Default of 255.
int32_t FindNumberStyleSwitch(std::string_view Code, int32_t Default);

} // namespace mv
