// The Windows Write reader: the text, fonts, character and paragraph properties, tab stops
// and metafile pictures of a Write file (128-byte pages: header, text, property pages, font
// table). Running heads and bitmap and OLE pictures are dropped. Every offset, count and size
// the file gives is checked against the file before use.
#pragma once

namespace mv {

struct TDocLoadState;

// Reads the whole input of the load as a Write file into the document. The last paragraph is
// left open (no paragraph mark), as the load completes it. False after an error, which is
// shown for a file source.
bool ReadWrite(TDocLoadState& State);

} // namespace mv
