// Saving encrypted documents: the clear header and the check value around the enciphered
// text, and the check of the written file before it replaces the old one.
#include <algorithm>

#include "document/Doc.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Encryption.h"
#include "files/LoadState.h"
#include "files/WriterOutput.h"
#include "foundation/MsgBox.h"

namespace mv {

bool WriteEncryptedHeader(TSaveState& State) {
    if (State.Options.Format != dfmtEncrypted || State.Cipher) return true;
    const std::string& Scrambled = DocFiles(State.Doc).EncPassword;
    if (Scrambled.empty()) return false;
    TEncryptionManager& M = GetEncryptionManager();
    std::string Password = M.UnscrambleString(Scrambled);
    uint8_t Header[EncryptedHeaderSize];
    // Deriving the password key takes a moment: a file save shows it, unless the document
    // is saved without progress display.
    if (State.Options.ToMemory || DocFiles(State.Doc).NoProgress) {
        M.BeginEncryption(Header, Password);
    } else {
        // The save's own display gives way to the key's while it is derived.
        const bool SaveProgress = State.ShowsProgress();
        State.EndSaveProgress();
        TProgressReport& Shell = ProgressReport();
        Shell.BeginProgress(2048, "Initializing encryption ...");
        M.BeginEncryption(Header, Password, [&](int32_t Done) { Shell.SetProgress(Done); });
        Shell.EndProgress(true);
        if (SaveProgress) State.BeginSaveProgress();
    }
    WipeSecret(Password);
    State.OutputBytes(Header, EncryptedHeaderSize);
    State.Cipher = &M;
    State.EncipherFrom = State.BytesWritten + State.BufferFill;
    return true;
}

void WriteEncryptedCheckValue(TSaveState& State) {
    if (!State.Cipher || State.CheckValueWritten) return;
    const bool ToFile = !State.Options.ToMemory;
    // Every byte of the text must have passed the cipher (and so the checksum ring) first.
    if (ToFile) State.FlushOutput();
    const TCipherKey Check = State.Cipher->CheckValue();
    State.OutputBytes(Check.data(), EncryptedCheckSize);
    State.CheckValueWritten = true;
    if (ToFile) State.FlushOutput();
}

bool VerifyEncryptedSave(TSaveState& State, int FileHandle, int64_t Size) {
    bool Ok;
    {
        // A save may run while a load holds the global read buffer.
        TNestedReadBuffer Nested;
        const TDocFiles& Files = DocFiles(State.Doc);
        Ok = VerifyEncryptedFile(FileHandle, Size, State.FileName, Files.EncPassword,
                                 !Files.NoProgress);
    }
    if (!Ok) {
        std::string Text = "CRC check failed. The \"%s\" file might be corrupted.\rMervolin will "
                           "most likely be unable to open this document with your original "
                           "password.\r\rWe strongly recommend that you resave this file under "
                           "another document format.";
        Text.replace(Text.find("%s"), 2, State.FileName);
        ShowErrorMsg(Text);
    }
    return Ok;
}

} // namespace mv
