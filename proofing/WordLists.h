// Word lists shared by the spellchecker and the autocorrect data: the front-coded lists of the
// built-in "TXT" resources, and ligatures of code page 1252 written out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mv {

class TLexiconCodePage;

// The lines of Bytes up to the first zero byte, split at CR, LF or CR LF.
std::vector<std::string> SplitResourceLines(std::string_view Bytes);
// Expands front coding in place: a key or value part starting with a byte 14 to 31 takes
// (byte - 13) characters of the same part of the line before. The first line stays as it is.
void ExpandFrontCodedList(std::vector<std::string>& List);
// The same for lines of comma-separated groups: each item is expanded from the item before it
// (the last item of the line before for a line's first item; an empty one for the very first).
void ExpandFrontCodedGroups(std::vector<std::string>& List);
// The words of a front-coded list (one a line), empty lines left out.
std::vector<std::string> ReadFrontCodedWords(std::string_view Bytes);

// The bytes of the ligatures (code page 1252) written out: \x8C \x9C \xC6 \xE6 as OE, oe,
// AE, ae, and as "Oe"/"Ae" at the start of an otherwise lower-case word (case as Cp has it);
// true when the word changed.
bool ExpandLigatureBytes(const TLexiconCodePage& Cp, std::string& Word);

} // namespace mv
