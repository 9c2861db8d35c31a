// Writing a document: the one entry every save, copy and in-memory write goes through
// (TDocFiles::SaveToFile) and the table of writers by format code.
#pragma once

#include <cstdint>

#include "files/WriterOutput.h"

namespace mv {

// A writer of one format: 0 success, 2 failure (other codes pass through).
using TDocWriter = uint8_t (*)(TSaveState& State);

// The writer of a format code; null when this version cannot write the format.
TDocWriter DocWriterFor(int32_t Format, uint8_t Flags);

// Tests put a writer in the place of the RTF writer (formats 0, 3 and 5, and the text of an
// encrypted document); null gives the built-in one back.
void SetTestRtfWriter(TDocWriter Writer);

// A test seam: while set, every format writes through this writer (null: the table).
void SetTestDocWriter(TDocWriter Writer);

// Writes Options.Range of Doc into memory or over Doc.FileName (see TDocFiles::SaveToFile).
uint8_t SaveDocToFile(TDoc& Doc, const TDocSavingOptions& Options);

} // namespace mv
