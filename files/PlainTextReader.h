// The plain-text reader: text files (8-bit in the program's code page, UTF-8 or UTF-16, with
// or without a byte-order mark) become paragraphs, one per line, in the formatting of the
// format's default template when the load supplies one.
#pragma once

namespace mv {

class TDoc;
struct TDocLoadState;

// Reads the input window of the load as plain text into the document: every line break (CR
// LF, CR or LF) ends a paragraph, so blank lines stay. The encoding is found from the first
// block (DetectTextEncoding, as the load found it); 8-bit text whose first block is ASCII
// is told apart from UTF-8 by its first other byte. Template (may be null) gives the
// character format of the text and the paragraph format of every paragraph. The last
// paragraph is left open (no paragraph mark), as the load completes it. False after an
// error, which is shown for a file source.
bool ReadPlainTextWithTemplate(TDocLoadState& State, TDoc* Template);
// The reader entry of the load: ReadPlainTextWithTemplate with the template of the load
// (TDocLoadState::Template).
bool ReadPlainText(TDocLoadState& State);

} // namespace mv
