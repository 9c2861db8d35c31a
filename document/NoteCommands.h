// Inserting footnotes and endnotes and converting them into each other (opcodes 57 and 58).
// The TDoc members are declared in Doc.h.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Formats.h"
#include "platform/base/Types.h"

namespace mv {

// The request of opcode 57, filled by the note dialog or with defaults by the insert-footnote
// and insert-endnote commands.
struct TInsertNote_Options {
    // The dialog's reference formats; the insertion takes the document's own instead.
    TCharFormat FootnoteRefFormat{};
    TCharFormat EndnoteRefFormat{};
    WideString Mark;         // custom reference mark; empty: the automatic number
    std::string MarkFont;    // font of a symbol mark; empty: none
    uint32_t MarkLocale = 0; // its character set when the font is no symbol font
    uint8_t Story = 1;       // 1 footnote, 2 endnote
};

// The operation kind of both note opcodes ("footnotes/endnotes").
constexpr uint8_t NotesKind = 62;

} // namespace mv
