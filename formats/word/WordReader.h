// The Word reader: reads a Word 6/95 or Word 97-2003 document (format code 1) from its
// compound file into the load state's document. The text of the four stories comes through
// the piece table; character and paragraph properties through the FKPs, the style sheet and
// the pieces' own property lists; then fonts, styles, lists, fields, bookmarks, footnotes and
// endnotes, headers and footers, sections and pictures. Every table is read from bounded
// bytes: a damaged file gives the error message and a document with nothing of the file.
#pragma once

#include <cstdint>
#include <span>

namespace mv {

struct TDocLoadState;

// The load pipeline's reader of format 1. Uses the storage the format probe opened; without
// one (a memory source) it opens the source bytes as a compound file itself. False after the
// message (an encrypted document, a file that is no Word document, a damaged one).
bool ReadWordDocument(TDocLoadState& State);

namespace word {

// Limits of what one file may make the reader build.
inline constexpr uint64_t MaxWordStreamSize = uint64_t(512) << 20;
// Field levels kept with their code; fields nested deeper are read as their result text.
inline constexpr size_t MaxFieldLevels = 17;

} // namespace word
} // namespace mv
