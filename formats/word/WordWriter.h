// The Word 97 writer (format code 1 of the save pipeline): a document, or the range of it being
// saved, as a compound file with the streams "WordDocument", "1Table" and "Data".
#pragma once

#include <cstdint>

namespace mv {
class TSaveState;
}

namespace mv::word {

// Writes State's range as a Word 97 file through the save output: 0 when the file was
// written, 2 otherwise. Nothing in the document changes.
uint8_t WriteWordDocument(TSaveState& State);

} // namespace mv::word
