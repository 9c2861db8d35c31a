// The hyperlink dialog's checks of a target that need no window: where a target splits into
// address and bookmark, whether a "#" may belong to a file name, the last "%" escape of a file
// name, and file paths made relative to the document's folder.
#pragma once

#include <string>

namespace mv {

// Address and location of a target: split at its first "#" (none: all address).
void SplitHyperlinkTarget(const std::string& Target, std::string& Address, std::string& Location);

// Whether the "#" of a target may belong to a file name: a "#" at the second character or
// later of a target that is not a link address, and the whole target ends in an extension of
// one to three characters or in one of the options' file extensions.
bool HyperlinkHashMayBeFileName(const std::string& Target);

// The last "%" with two hexadecimal digits of a file-name address ("%20"); empty when none or
// when the address is a link address.
std::string HyperlinkHexEscape(const std::string& Address);

// File as a path relative to the folder of DocFile ("../" for each level up); the full path
// when the document has no file name or the two share no root.
std::string RelativeLinkPath(const std::string& File, const std::string& DocFile);

} // namespace mv
