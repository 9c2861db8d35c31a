// Document format codes with their names, file-dialog filters and extensions, and the content
// probes by which a load verifies a requested format or detects the real one. Detection looks
// at the content only, never at the extension. The container probes (Word 97, DOCX,
// OpenDocument) leave in the load state what the readers of those formats use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/LoadState.h"

namespace mv {

struct TDocFormatInfo {
    const char* Name;      // in messages and lists
    const char* Extension; // without the dot
    const char* Filter;    // file-dialog filter
    bool Writable;
};
constexpr int32_t DocFormatCount = 7;
extern const TDocFormatInfo DocFormats[DocFormatCount];
// The name of a format code; "Plain Text" for codes above 6.
const char* DocFormatName(int32_t Format);

// The signature at the start of an encrypted document.
constexpr char EncryptedSignature[] = "987D Ttcad";

// True when the first input block (and, for the container formats, the file) matches the
// format code; any code outside 0-5 matches.
bool ProbeFormat(int32_t Format, TDocLoadState& State);
// The first of 5, 4, 3, 2, 1 and 0 whose probe matches; 6 (plain text) when none does.
int32_t DetectFormat(TDocLoadState& State);

// Whether a file that detection took for plain text is rather a damaged or unknown document,
// which must not be shown as text: the start of an encrypted document with a byte of its
// signature changed, or too short to hold its key and check value; or, in a file whose name
// ends in the extension of a binary document format (".doc", ".docx", ".odt", ".cod"),
// content that is no text. The extension only ever refuses, it never picks a reader.
bool IsDamagedOrUnknownDocument(const TDocLoadState& State, std::string_view FileName);

// Whether the file is an Office document encrypted with a password: a compound file that
// holds an "EncryptedPackage" stream (the encrypted package of a DOCX file, for one) and no
// Word document stream.
bool IsEncryptedOfficePackage(const TDocLoadState& State);
// The information shown when a Word document (DOC or DOCX) encrypted with a password is opened.
std::string EncryptedWordDocumentMessage(const std::string& FileName);

// The container probes. The Word 97 probe remembers its answer; on a match the compound
// file, its "WordDocument" stream and the stream's first 1,536 bytes stay in the state.
bool ProbeWordDocument(TDocLoadState& State);
// Opens the file as a ZIP archive unpacking into a new temporary folder when it starts with a
// local-file header; whether an archive is open.
bool OpenZipProbe(TDocLoadState& State);
bool ProbeDocx(TDocLoadState& State);
bool ProbeOdt(TDocLoadState& State);
// Gives back what the Word 97 probe holds (when another format is read).
void ReleaseWordProbe(TDocLoadState& State);

// The encoding of text whose first bytes are Head (a byte-order mark counts; without one,
// UTF-16 is recognised by its zero bytes and UTF-8 by its well-formed multi-byte
// sequences). BomLength gets the length of the byte-order mark, 0 without one.
TTextEncoding DetectTextEncoding(std::span<const uint8_t> Head, int32_t& BomLength);

} // namespace mv
