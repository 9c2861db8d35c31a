// The save commands (Save, Save As, Save Copy As, Save As Template, the copy a document writes
// of itself) are members of the files companion (files/DocFiles.h); this header holds what
// they share with the other writers of documents: the short names of the formats, as the
// options and safe copies store them.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

// "RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT" for codes 0 to 6 (codes above 6: "TXT").
const char* FormatShortName(int32_t Format);
// The format code of a short name or extension (any case, a leading "." allowed); RTF for
// an empty or unknown one.
int32_t FormatOfShortName(const std::string& Name);
// The default document format (the option "DefDocFmt"; RTF when empty).
int32_t DefaultDocFormat();
// The file name with its extension replaced by that of Format (added when it has none).
std::string WithFormatExtension(const std::string& FileName, int32_t Format);

} // namespace mv
