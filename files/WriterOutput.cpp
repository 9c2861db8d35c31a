/*
 * Collects the output of a document save and passes it on, to the file in blocks or directly into
 * the caller's memory buffer. For a file, OutputBytes and OutputHex fill the shared buffer up to
 * BufferFill, and FlushOutput enciphers that part if needed, writes it and sets BufferFill back to
 * 0. The buffer is shared while BufferFill belongs to one TSaveState, so two file saves must not
 * have bytes waiting at the same time. The save object has no flush of its own at its end: the
 * last bytes reach the file only through a final FlushOutput.
 */
#include "files/WriterOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "document/Doc.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "foundation/Exceptions.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "platform/base/SafeSave.h"

namespace mv {

namespace {

constexpr char OutputHexDigits[] = "0123456789abcdef";

void ToHex(const uint8_t* Src, int32_t Count, uint8_t* Dest) {
    for (int32_t I = 0; I < Count; ++I) {
        Dest[2 * I] = uint8_t(OutputHexDigits[Src[I] >> 4]);
        Dest[2 * I + 1] = uint8_t(OutputHexDigits[Src[I] & 15]);
    }
}

} // namespace

std::string WriteErrorMessage(const std::string& FileName, int Error) {
    std::string Text = "Error writing file \"" + FileName + "\"";
    if (Error != 0) Text += "\r\r" + platform::WriteFailureReason(Error);
    return Text;
}

TMemory& SaveOutputBuffer() {
    static TMemory Buffer;
    return Buffer;
}

long WriteOutputBlock(int Fd, const void* Data, size_t Count) {
    if (const TOutputWriteFunc& Test = FilesHooks().OutputWrite) return Test(Fd, Data, Count);
    return platform::WriteFileHandle(Fd, Data, Count);
}

void TSaveState::OutputBytes(const void* Buffer, int32_t Count) {
    if (Count <= 0) return;
    if (Options.ToMemory) {
        // Kept as an offset, which stays valid if Append moves the data. Only the bytes just added
        // are enciphered, so a header appended before Cipher was set stays clear.
        const int32_t At = Options.Target->Size;
        Options.Target->Append(Buffer, Count);
        if (Cipher) Cipher->EncryptBuffer(Options.Target->Data + At, Count);
        return;
    }
    EnsureOutputRoom(Count);
    TMemory& Out = SaveOutputBuffer();
    std::memcpy(Out.Data + BufferFill, Buffer, size_t(Count));
    BufferFill += Count;
}

void TSaveState::OutputWord(uint16_t W) {
    const uint8_t B[2] = {uint8_t(W & 0xFF), uint8_t(W >> 8)};
    OutputBytes(B, 2);
}

void TSaveState::OutputHex(const void* Buffer, int32_t Count) {
    if (Count <= 0) return;
    const uint8_t* Src = static_cast<const uint8_t*>(Buffer);
    if (Options.ToMemory) {
        const int32_t At = Options.Target->Size;
        Options.Target->SetSize(At + 2 * Count);
        ToHex(Src, Count, Options.Target->Data + At);
        if (Cipher) Cipher->EncryptBuffer(Options.Target->Data + At, 2 * Count);
        return;
    }
    TMemory& Out = SaveOutputBuffer();
    // Whole bytes as far as they fit into the free part of the buffer, then a flush.
    while (BufferFill + 2 * Count > Out.Size) {
        // An odd free byte stays unused: with 7 bytes free, Fit is 3 and 6 digits go in before the
        // flush. The buffer needs a size of at least two bytes here, since this loop does not grow
        // it.
        const int32_t Fit = (Out.Size - BufferFill) / 2;
        ToHex(Src, Fit, Out.Data + BufferFill);
        BufferFill += 2 * Fit;
        Src += Fit;
        Count -= Fit;
        FlushOutput();
    }
    ToHex(Src, Count, Out.Data + BufferFill);
    BufferFill += 2 * Count;
}

void TSaveState::EnsureOutputRoom(int32_t Count) {
    TMemory& Out = SaveOutputBuffer();
    // The flush comes before the growth: a Count above the buffer size also fails this test, so
    // the buffer holds no waiting bytes when SetSize runs.
    if (BufferFill + Count > Out.Size) FlushOutput();
    if (Count > Out.Size) Out.SetSize((Count + 1) & ~1);
}

void TSaveState::FlushOutput() {
    if (BufferFill == 0) return;
    uint8_t* Data = SaveOutputBuffer().Data;
    // Enciphered once, before the first attempt: a retry writes the same bytes again. The
    // clear header at the start of the file stays as it is.
    if (Cipher) {
        // With EncipherFrom 100 and nothing written yet, a block of 1000 bytes keeps its first 100
        // clear. For the next block the difference is -900, which the clamp turns into 0, and the
        // whole block is enciphered.
        const int64_t Clear = std::clamp<int64_t>(EncipherFrom - BytesWritten, 0, BufferFill);
        Cipher->EncryptBuffer(Data + Clear, BufferFill - int32_t(Clear));
    }
    int32_t Done = 0;
    while (Done < BufferFill) {
        const long N = WriteOutputBlock(FileHandle, Data + Done, size_t(BufferFill - Done));
        if (N > 0) {
            Done += int32_t(N);
            continue;
        }
        // A signal interrupted the write before it took a byte, so it is simply tried again
        // without asking the user.
        if (N < 0 && errno == EINTR) continue;
        // A failure, or a write that takes nothing (a full disk): the bytes not yet written
        // are offered again on Retry.
        LastError = N < 0 ? errno : ENOSPC;
        if (Quiet) throw EAbort();
        if (ShowMsgDlg(WriteErrorMessage(FileName, LastError), mtError,
                       ButtonSet(mbRetry) | ButtonSet(mbCancel)) != mrRetry)
            throw EAbort();
    }
    // Advanced only once the whole block is out, because the next flush takes it as the file
    // offset of the buffer's first byte.
    BytesWritten += BufferFill;
    BufferFill = 0;
}

void TSaveState::BeginSaveProgress() {
    if (FShowsProgress || Options.ToMemory || DocFiles(Doc).NoProgress) return;
    const TDocFiles& Files = DocFiles(Doc);
    const std::string Name = LoadHost().ShortenFileName(
        Files.MakingBackup || Files.MakingSafeCopy ? Options.DocumentName : Doc.FileName);
    const std::string Text = Files.MakingBackup     ? "Creating backup for \"" + Name + "\" ..."
                             : Files.MakingSafeCopy ? "Creating a Safe Copy for \"" + Name + "\" ..."
                                                    : "Saving document \"" + Name + "\" ...";
    // Both end paragraphs belong to the range: from 3 to 7 makes 5 steps.
    ProgressReport().BeginProgress(Options.Range.To.Par - Options.Range.From.Par + 1, Text);
    FShowsProgress = true;
}

void TSaveState::ReportSaveProgress() {
    if (FShowsProgress) ProgressReport().SetProgress(ProgressCount);
}

void TSaveState::EndSaveProgress() {
    if (!FShowsProgress) return;
    FShowsProgress = false;
    ProgressReport().EndProgress(true);
}

} // namespace mv
