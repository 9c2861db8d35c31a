// The handlers of the RTF destinations that have parsers of their own beyond the reader's core:
// the style sheet, the list tables and old-style numbering, pictures and objects, fields and
// bookmarks, notes, headers and footers, and the control words of lists and objects. The
// reader's destination dispatcher and control-word handler call them.
#pragma once

#include <cstdint>

#include "files/RtfTags.h"
#include "foundation/Formats.h"

namespace mv {

class TRtfReader;

// Each destination handler is called with the read position just past "{\" (or "{\*\") and
// the destination word, and reads through the group's closing "}".

// "stylesheet".
void ReadRtfStyleSheet(TRtfReader& Reader);
// "listtable", "list", "listlevel", "leveltext", "listpicture", "listoverride", "lfolevel",
// "pn", "pntxta", "pntxtb".
void ReadRtfListDestination(TRtfReader& Reader, int32_t Word);
// "pict", "object", "objdata", "objclass", "objname", "result", "picprop", "jpegdata".
void ReadRtfPictureDestination(TRtfReader& Reader, int32_t Word);
// "field", "fldinst", "bkmkstart", "bkmkend".
void ReadRtfFieldDestination(TRtfReader& Reader, int32_t Word);
// "\chpgn": a PAGE field at the read position (the current page number in headers and
// footers).
void AddRtfPageNumberField(TRtfReader& Reader);
// "footnote".
void ReadRtfNoteDestination(TRtfReader& Reader, int32_t Word);
// "header", "headerr", "headerl", "headerf", "footer", "footerr", "footerl", "footerf".
void ReadRtfHeaderFooterDestination(TRtfReader& Reader, int32_t Word);

// Control words of lists and objects met by the control-word handler: "listid",
// "listsimple", "listhybrid", "levelstartat", "listoverridestartat", "ls", "objemb",
// "objlink", "objautlink", "objhtml", "objocx", "objw", "objh" (and any word a handler above
// wants to see while its group is read). True when the word was taken.
bool HandleRtfDestinationWord(TRtfReader& Reader, const TRtfToken& Token, int32_t Word,
                              TCharFormat& CharTarget, TParFormat& ParTarget);

// At the end of the read, before open fields are closed: lets the handlers finish what they
// keep open (bookmarks, lists read, pictures).
void FinishRtfDestinations(TRtfReader& Reader);

} // namespace mv
