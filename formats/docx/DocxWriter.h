// The DOCX writer: saves a document as a WordprocessingML package (format code 2 of the save
// pipeline). Every part is built as an element tree, written as a file into a private
// temporary folder and packed into a ZIP archive whose bytes go out through the save's output
// layer, so that a file save stays a safe save. The body is written paragraph by paragraph
// and each paragraph's markup leaves memory once written, so that long documents need little.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

class TSaveState;

// The writer of format code 2: 0 success, 2 failure.
uint8_t WriteDocx(TSaveState& State);

// The style id of each name, given from the last name to the first: every character that is
// not an ASCII letter or digit is dropped; an id that comes out empty, or that a later name
// already has (without regard to case), becomes "Style" and a counter from 0.
std::vector<std::string> MakeDocxStyleIds(const std::vector<std::string>& Names);

} // namespace mv
