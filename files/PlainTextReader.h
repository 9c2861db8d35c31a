// The plain-text reader: text files (8-bit in the program's code page, UTF-8 or UTF-16, with
// or without a byte-order mark) become paragraphs, one per line, in the formatting of the
// format's default template when the load supplies one.
#pragma once

#include <cstdint>
#include <span>

namespace mv {

class TDoc;
struct TDocLoadState;

// The encodings a text file is read in.
enum class TTextFileEncoding : uint8_t { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding of text whose first bytes are Head. A byte-order mark decides (BomLength gets
// its length); without one, UTF-16 is recognised by the zero bytes that every second byte of
// mostly Latin text holds, and UTF-8 by valid multi-byte sequences (a sequence cut by the end
// of Head counts as valid unless Complete says Head is the whole text). Anything else is
// 8-bit text.
TTextFileEncoding DetectTextFileEncoding(std::span<const uint8_t> Head, bool Complete, int32_t& BomLength);

// Reads the input window of the load as plain text into the document: every line break (CR
// LF, CR or LF) ends a paragraph, so blank lines stay. Template (may be null) gives the
// character format of the text and the paragraph format of every paragraph. The last
// paragraph is left open (no paragraph mark), as the load completes it. False after an
// error, which is shown for a file source.
bool ReadPlainTextWithTemplate(TDocLoadState& State, TDoc* Template);
// The reader entry of the load: ReadPlainTextWithTemplate with the template of the load.
bool ReadPlainText(TDocLoadState& State);

} // namespace mv
