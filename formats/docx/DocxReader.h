// The DOCX reader: a WordprocessingML package (a document or a template) read into a TDoc as
// format code 2 of the load. The package's parts are extracted into the load's private
// folder and parsed; settings, theme fonts, properties, numbering and styles come first,
// then the body with its notes, headers, footers, sections, fields and pictures.
#pragma once

#include <cstdint>
#include <string_view>

namespace mv {

struct TDocLoadState;

// Reads the package the load opened (or opens it from the state's input). False when it
// holds no word-processing document (no message) or reading failed ("Error opening
// document" for a file source); then the document holds nothing of the package.
bool ReadDocx(TDocLoadState& State);

// The index of a WordprocessingML element local name ("w:" prefix) in the reader's sorted
// table; 0 when absent or of another prefix.
int32_t DocxElementIndex(std::string_view Name);
// The index of an attribute value in the reader's sorted table; 0 when absent.
int32_t DocxValueIndex(std::string_view Value);

} // namespace mv
