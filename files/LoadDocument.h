// Loading a document: fills an empty TDoc from a file or a memory buffer. Opens the file
// (or a temporary copy when another program holds it), reads it through the input window,
// verifies or detects its format, runs the reader of the format and the fix-ups every reader
// relies on, and leaves no temporary file behind.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/LoadState.h"

namespace mv {

class TDoc;

// True when a reader read the source and the fix-ups ran. Options.Format comes back as the
// format read, or -1 when the load was refused; Options.ParCount as the body paragraphs made.
bool LoadDocument(TDoc& Doc, TDocOpeningOptions& Options);

// Reads RTF text the program made itself (a sample, a preview, a gallery) into an empty
// document, asking nothing. The reader may look a few bytes past its data, so it reads a
// padded copy.
bool LoadRtfText(TDoc& Doc, std::string_view Rtf);

// The document of a template file: the open document of that name, else the file loaded
// into a new windowless document that Owned receives. Null when there is none.
TDoc* OpenTemplateFile(const std::string& FileName, std::unique_ptr<TDoc>& Owned);

// Opens the file to read (with read sharing, or a copy of a locked file, or read-only); asks
// Retry/Cancel when it cannot be opened. False when the load cannot go on.
bool OpenDocumentFile(TDocLoadState& State);
// Copies the file actually read to a new temporary ".tmp" file; asks Retry/Cancel on failure.
bool CopyLockedFile(TDocLoadState& State);
// Whether the valid bytes of the first block hold a byte that plain text never holds.
bool HasNonTextBytes(const TDocLoadState& State);

} // namespace mv
