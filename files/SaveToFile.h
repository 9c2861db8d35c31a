// Writing a document: the one entry every save, copy and in-memory write goes through
// (TDocFiles::SaveToFile) and the table of writers by format code.
#pragma once

#include <cstdint>

#include "files/Hooks.h"
#include "files/WriterOutput.h"

namespace mv {

// The writer of a format code; null when this version cannot write the format.
TDocWriter DocWriterFor(int32_t Format, uint8_t Flags);

// Tests put writers in the place of the RTF writer or of the whole table through
// TFilesHooks::RtfWriter and DocWriter (files/Hooks.h).

// Writes Options.Range of Doc into memory or over Doc.FileName (see TDocFiles::SaveToFile).
uint8_t SaveDocToFile(TDoc& Doc, const TDocSavingOptions& Options);

} // namespace mv
