// Inserting a document file, or the text of an open document, at the caret (or into every
// selected range) as one undoable operation; clips of the clip library go in the same way and
// blend their formatting into the insertion point's. The loading lives in this library, so
// these are free functions over the target document.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Formats.h"
#include "foundation/Memory.h"

namespace mv {

class TDoc;

// Multi-range insertion: range Range of the document's selection is deleted and becomes the
// caret, with the current formats recomputed there.
void ClearRangeForInsertion(TDoc& Doc, const TDocRange& Range);

// Appends to paragraph-stream text about to go in at the caret (or over the selection) the
// format records that give the text after the insertion point its own format back. Start is
// the format in force where the stream begins. Without them the inserted text's last format
// would run on into the following text.
void AppendFormatAfterInsertion(TDoc& Doc, TMemory& Stream, const TCharFormat& Start);

// The insertion: Source (an open document) or, when null, the file FileName read in
// FormatCode (7 and above: detected). True when an operation was recorded.
bool InsertFileInto(TDoc& Doc, TDoc* Source, const std::string& FileName, int32_t FormatCode);

// Inserts FileName: the open document of that name (its current content) when there is one,
// no header or footer is being edited, it is not a new document whose name stands for a file
// on disk, and no clip is being inserted; otherwise the file loaded from disk.
bool InsertFile(TDoc& Doc, const std::string& FileName, int32_t FormatCode = 7);

} // namespace mv
