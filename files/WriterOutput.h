// The output layer every document writer uses: one 64 KB buffer shared by all saves, flushed
// to the file being written, or the caller's memory buffer when a save writes into memory.
// One TSaveState lives for one call of the save and carries what the writers need.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DocPos.h"

namespace mv {

class TDoc;
class TEncryptionManager;
class TMemory;

// Bits of TDocSavingOptions::Flags.
enum TDocSavingFlags : uint8_t {
    dsfCopy = 1,       // the write leaves the document's own state alone
    dsfSingleLine = 2, // text as one line (breaks become blanks)
    dsfHtml = 4,       // write HTML whatever the format says
    dsfUtf16 = 8,      // text as UTF-16
    dsfAllLists = 16,  // RTF: every list definition, also those no paragraph uses
};

// What a caller asks of one write of a document (copied on entry).
struct TDocSavingOptions {
    bool ToMemory = false; // append the output to Target; the document's file is not touched
    TDocRange Range;       // the part of the document to write
    int32_t Format = 0;    // format code (TDocFormatCode)
    TMemory* Target = nullptr;
    std::string DocumentName; // the name a backup or safe copy stands for
    uint8_t Flags = 0;        // TDocSavingFlags
};

// The state of one save, visible to every writer that runs inside it.
class TSaveState {
public:
    TSaveState(TDoc& Doc, const TDocSavingOptions& Options) : Doc(Doc), Options(Options) {}
    TSaveState(const TSaveState&) = delete;
    TSaveState& operator=(const TSaveState&) = delete;

    TDoc& Doc;
    TDocSavingOptions Options;
    int32_t BufferFill = 0;   // bytes waiting in the output buffer
    int64_t BytesWritten = 0; // bytes already written to the file by this save
    int32_t ProgressCount = 0;
    int FileHandle = -1;  // the file written (a file save)
    std::string FileName; // the name shown when a write fails
    // A background write (a safe copy): a failure ends the save without a box, and the
    // caller tells the user once. LastError keeps the system's error number of a failure.
    bool Quiet = false;
    int LastError = 0;

    // Encrypted output: set once the clear header is out. Every byte output after it is
    // enciphered, in the buffer when it is flushed or in memory as it is appended, so that a
    // save to memory gives the same bytes as a save to a file.
    TEncryptionManager* Cipher = nullptr; // set with the header
    int64_t EncipherFrom = 0;             // file offset of the first enciphered byte
    bool CheckValueWritten = false;       // the check value closed the enciphered text

    void OutputBytes(const void* Buffer, int32_t Count);
    void OutputByte(uint8_t B) { OutputBytes(&B, 1); }
    // One 16-bit value, low byte first.
    void OutputWord(uint16_t W);
    // Count bytes as 2 * Count lower-case hexadecimal digits, high nibble first.
    void OutputHex(const void* Buffer, int32_t Count);
    void EnsureOutputRoom(int32_t Count);
    // Writes the buffered bytes to the file. Every byte must reach the file: a short write
    // goes on with the rest, and a failure (disk full included) asks Retry or Cancel, with
    // the reason; Cancel (or any failure of a quiet save) ends the save with EAbort.
    void FlushOutput();
    // The progress display of a file save: "Saving document ...", or the backup's or the
    // safe copy's text, over the paragraphs of the range; nothing for a save into memory or
    // one without progress (TDocFiles::NoProgress). ReportSaveProgress moves the bar to
    // ProgressCount while the display runs.
    void BeginSaveProgress();
    void ReportSaveProgress();
    void EndSaveProgress();
    bool ShowsProgress() const { return FShowsProgress; }

private:
    bool FShowsProgress = false;
};

// Shows a file save's progress for as long as it lives.
class TSaveProgressScope {
public:
    explicit TSaveProgressScope(TSaveState& State) : FState(State) { State.BeginSaveProgress(); }
    ~TSaveProgressScope() { FState.EndSaveProgress(); }
    TSaveProgressScope(const TSaveProgressScope&) = delete;
    TSaveProgressScope& operator=(const TSaveProgressScope&) = delete;

private:
    TSaveState& FState;
};

// The output buffer every file save shares; at least 65,536 bytes once a file save started.
TMemory& SaveOutputBuffer();
constexpr int32_t SaveOutputBufferSize = 65536;

// "Error writing file "NAME"" with the reason of the system's error number Error (none for 0).
std::string WriteErrorMessage(const std::string& FileName, int Error);

// Writes a block to a file: the bytes written or -1 with errno set. The system's write, unless
// a test made writes fail or come short through TFilesHooks::OutputWrite (files/Hooks.h).
long WriteOutputBlock(int Fd, const void* Data, size_t Count);

} // namespace mv
