// What a document load works on: the caller's opening options and the load state that every
// reader receives (the input window over the file or memory buffer, detection state, the
// default formats, the lists the readers collect into, the caret to restore). The readers
// are nested in one load and share the routines declared here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Formats.h"

namespace mv {

namespace platform {
class TCompoundFile;
class TStorageStream;
} // namespace platform

class TDoc;
class TPar;
class TUnpackedZip;
class TField;
class TStyleList;
class TTabTable;

// A message with "%s" (its first) replaced by a file's name.
std::string WithName(const char* Text, const std::string& Name);

// Format codes of document files.
enum TDocFormatCode : int32_t {
    dfmtRtf = 0,
    dfmtWord97 = 1,
    dfmtDocx = 2,
    dfmtOdt = 3,
    dfmtEncrypted = 4,
    dfmtWrite = 5,
    dfmtText = 6,   // plain text, 8-bit
    dfmtDetect = 7, // 7 or more asks for detection
};

// The caller's record of one load (passed by reference; Format and ParCount come back).
struct TDocOpeningOptions {
    uint8_t Source = 0; // 0 a file, 1 a memory buffer
    int32_t Format =
        dfmtDetect;       // in: the format to read (7+ detects); out: the format read, -1 refused
    std::string FileName; // file source
    const uint8_t* Buffer = nullptr; // memory source
    int32_t Size = 0;                // bytes in Buffer
    int32_t ParCount = 0;            // out: body paragraphs produced
};

// Size of the read buffer: one read of 64 KB, up to 31 bytes kept from the previous block,
// and 4 spare zero bytes so that scanners may read four bytes past the valid data.
constexpr int32_t InputBlockSize = 65536;
constexpr int32_t InputBufferSize = 65571;

// The read buffer that every file load shares (allocated on first use). A load nested in
// another (a default template, a password check) works on a fresh buffer of its own for its
// lifetime: TNestedReadBuffer sets one as the global buffer and restores the previous one.
uint8_t* GlobalReadBuffer();
class TNestedReadBuffer {
public:
    TNestedReadBuffer();
    ~TNestedReadBuffer();
    TNestedReadBuffer(const TNestedReadBuffer&) = delete;
    TNestedReadBuffer& operator=(const TNestedReadBuffer&) = delete;

private:
    std::unique_ptr<uint8_t[]> Own;
    uint8_t* Previous;
};

// How the bytes of a plain-text file are encoded (found from its first block).
enum class TTextEncoding : uint8_t { Ansi, Utf8, Utf16LE, Utf16BE };

// Outcome of the Word 97 probe of format detection.
enum class TWordProbe : uint8_t { NotRun, Matched, NotMatched };

// One load. Lives for the call of TDoc.LoadDocument; every reader receives it.
struct TDocLoadState {
    TDoc* Doc = nullptr;
    TDocOpeningOptions* Options = nullptr;

    // Input window: Buffer[Pos..End) are the unread valid bytes; Buffer[0] lies at file
    // offset BufferOffset. A memory source is one window over the whole source.
    uint8_t* Buffer = nullptr;
    int32_t Pos = 0;
    int32_t End = 0;
    int64_t BufferOffset = 0;
    int64_t FileSize = 0;
    bool FirstRead = false; // set while the first block is read for detection
    int FileHandle = -1;    // the open file being read (file source)
    bool Decipher = false;  // each block read is deciphered (an encrypted document)

    // The file actually read (the document's file or a temporary copy of it).
    std::string ReadFileName;
    std::string TempCopyName;
    bool TempCopyExists = false;

    // Detection state (the probes fill it; the load releases it at every exit).
    TWordProbe WordProbe = TWordProbe::NotRun;
    std::shared_ptr<platform::TCompoundFile> WordStorage; // the open compound-file storage
    std::shared_ptr<platform::TStorageStream> WordStream; // its "WordDocument" stream
    std::vector<uint8_t> WordStreamHead;                  // the first 1,536 bytes of that stream
    std::unique_ptr<TUnpackedZip> ZipArchive;             // the ZIP archive opened by a probe
    std::string UnzipFolder; // the temporary folder it unpacks into ("/" at
                             // the end)
    // A plain-text file's encoding and the length of its byte-order mark.
    TTextEncoding TextEncoding = TTextEncoding::Ansi;
    int32_t TextBomLength = 0;
    // A memory source copied with four zero bytes behind it, so that the scanners' reads of
    // four bytes at a time stay inside it.
    std::vector<uint8_t> MemoryCopy;

    // The default template of the format whose formatting a plain-text or Write file takes
    // (null: none).
    TDoc* Template = nullptr;

    // Copies of the document's default formats at the start of the load.
    TParFormat DefaultParFormat{};
    TCharFormat DefaultCharFormat{};

    // Reader lists. The stories other than the body are collected apart and appended by the
    // load after reading: footnotes, endnotes, headers and footers.
    std::vector<std::unique_ptr<TPar>> FootnotePars;
    std::vector<std::unique_ptr<TPar>> EndnotePars;
    std::vector<std::unique_ptr<TPar>> HeaderFooterPars;
    std::vector<TField*> OpenFields;            // fields opened and not yet closed
    std::unique_ptr<TStyleList> Styles;         // the styles of the file
    std::unique_ptr<TTabTable> Tabs;            // tab stops being collected
    std::vector<std::shared_ptr<void>> Scratch; // freed with the state
    TPar* CurPar = nullptr;                     // the paragraph being filled

    // The caret position to restore, as the file gives it.
    int32_t CaretPar = 0;
    int32_t CaretChar = 0;
    // The format of the document a safe copy stands for (0x80000000: not set).
    int32_t OrigFormat = int32_t(0x80000000u);

    bool ReduceStyles = false;  // styles must be reduced to differences (Word 97 style sheet)
    bool ListTableRead = false; // a list table was read
    // Each paragraph's list and level are final as read: its own numbering wins over its
    // style's (a paragraph of a list style at another level, or with no list).
    bool ParagraphListsFinal = false;
    bool UsesCharStyles = false;
    uint8_t Result = 0;

    TDocLoadState();
    ~TDocLoadState();
    TDocLoadState(const TDocLoadState&) = delete;
    TDocLoadState& operator=(const TDocLoadState&) = delete;

    int32_t Unread() const { return End - Pos; }
};

// Reader entries, one per format: consume the input window, fill the document, collect the
// other stories into the state's lists. False when the file cannot be read (after the
// reader's own message).
using TDocReader = bool (*)(TDocLoadState& State); // also declared by files/Hooks.h

// Reads more of a file source when fewer than 32 unread bytes remain (keeping them at the
// start of the buffer); does nothing for a memory source or at the end of the file. A read
// error asks Retry/Cancel; Cancel raises EAbort.
void RefillInputWindow(TDocLoadState& State);
// Moves the main window's progress to the read position (file source).
void ReportInputProgress(TDocLoadState& State);

// The length of the leading run of plain bytes (all but 0-31, '\', '{', '}', 150, 151, 160)
// of Buffer[0..Count); Count >= 1. Tests four bytes per step and may read up to three bytes
// past Count (the input window always has four spare bytes after its valid data).
int32_t ScanPlainRun(const uint8_t* Buffer, int32_t Count);

} // namespace mv
