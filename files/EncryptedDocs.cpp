// Opening encrypted documents: the check of a password against the file's check value and
// the password step of a load.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "document/Doc.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "foundation/Exceptions.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/FileHandles.h"

namespace mv {

namespace {

constexpr int32_t VerifyBlockSize = 16384;
constexpr int64_t EncryptedMinFileSize = EncryptedHeaderSize + EncryptedCheckSize + 1;

// Every encrypted document's text starts so: under a wrong password the first bytes decipher
// to noise (the chance of these five is 2^-40), under the right one they read so even when a
// later byte was changed or the file cut short.
constexpr char EncryptedTextStart[] = "{\\rtf";
constexpr int32_t EncryptedTextStartSize = 5;

// Deciphers the whole text in blocks (Read fills a block from a file offset; false fails the
// check) and compares the check value. Damaged, when given, tells a failed check whose text
// starts as every document's does: the password was right and the file is damaged.
template <class TRead>
bool VerifyBlocks(int64_t Size, const std::string& Password, uint8_t* Block, TRead&& Read,
                  const std::function<void(int64_t)>& Done = {}, bool* Damaged = nullptr) {
    bool RightStart = false;
    struct TTell {
        bool*& To;
        bool& Right;
        bool Ok = false;
        ~TTell() {
            if (To) *To = !Ok && Right;
        }
    } Tell{Damaged, RightStart};
    if (Size < EncryptedMinFileSize) return false;
    TEncryptionManager& M = GetEncryptionManager();
    uint8_t Trailer[EncryptedCheckSize];
    if (!Read(Size - EncryptedCheckSize, Trailer, EncryptedCheckSize)) return false;
    const int64_t DataEnd = Size - EncryptedCheckSize;
    for (int64_t Off = 0; Off < DataEnd;) {
        const int32_t N = int32_t(std::min<int64_t>(VerifyBlockSize, DataEnd - Off));
        if (!Read(Off, Block, N)) return false;
        if (Off == 0) {
            if (std::memcmp(Block, EncryptedFileSignature, 10) != 0) return false;
            M.BeginDecryption(Block, Password);
            M.DecryptBuffer(Block + EncryptedHeaderSize, N - EncryptedHeaderSize);
            RightStart = N - EncryptedHeaderSize >= EncryptedTextStartSize &&
                         std::memcmp(Block + EncryptedHeaderSize, EncryptedTextStart,
                                     EncryptedTextStartSize) == 0;
        } else {
            M.DecryptBuffer(Block, N);
        }
        Off += N;
        if (Done) Done(Off);
    }
    Tell.Ok = M.CompareCheckValue(Trailer);
    return Tell.Ok;
}

} // namespace

std::string DamagedEncryptedText(const std::string& FileName) {
    const std::string Which =
        FileName.empty() ? std::string("This encrypted document") :
                           "The encrypted document \"" + FileName + "\"";
    return Which + " is damaged: the password is right, but the file was changed or cut short "
                   "after it was saved, so Mervolin cannot open it.\r\rOpen a backup copy of "
                   "the document if you have one.";
}

bool VerifyEncryptedBytes(const uint8_t* Data, int64_t Size, const std::string& Password,
                          bool* Damaged) {
    std::vector<uint8_t> Block(VerifyBlockSize);
    return VerifyBlocks(
        Size, Password, Block.data(),
        [&](int64_t At, uint8_t* To, int32_t N) {
            std::memcpy(To, Data + At, size_t(N));
            return true;
        },
        {}, Damaged);
}

bool VerifyEncryptedFile(int FileHandle, int64_t FileSize, const std::string& FileName,
                         const std::string& ScrambledPassword, bool ShowProgress, bool* Damaged) {
    TEncryptionManager& M = GetEncryptionManager();
    TProgressReport& Shell = ProgressReport();
    if (ShowProgress) Shell.BeginProgress(int32_t(FileSize), "CRC check ...");
    std::string Password = M.UnscrambleString(ScrambledPassword);
    const bool Ok = VerifyBlocks(
        FileSize, Password, GlobalReadBuffer(),
        [&](int64_t At, uint8_t* To, int32_t N) {
            while (!platform::ReadFileAt(FileHandle, At, To, size_t(N))) {
                if (ShowMsgDlg(WithName("Error reading file \"%s\"", FileName), mtError,
                               ButtonSet(mbRetry) | ButtonSet(mbCancel)) != mrRetry)
                    return false;
            }
            return true;
        },
        [&](int64_t Done) {
            if (ShowProgress) Shell.SetProgress(int32_t(Done));
        },
        Damaged);
    WipeSecret(Password);
    if (ShowProgress) Shell.EndProgress(Ok);
    return Ok;
}

bool ObtainDocumentPassword(TDocLoadState& State) {
    TDoc& Doc = *State.Doc;
    TDocFiles& Files = DocFiles(Doc);
    TEncryptionManager& M = GetEncryptionManager();
    const bool FromFile = State.Options->Source == 0;
    const std::string& FileName = State.Options->FileName;
    // The header must lie whole in the first window (the window starts at the file's start).
    if (State.BufferOffset != 0 || State.End < EncryptedHeaderSize ||
        State.FileSize < EncryptedMinFileSize)
        return false;

    // A password the program holds: the one kept for exactly this file (its Save As dialog or
    // preview is open), else the opening password of the options when it is to be tried on
    // every encrypted document. One that fails is dropped without a question.
    bool FromMemory = false;
    if (Files.EncPassword.empty()) {
        Files.EncPassword = LoadHost().RememberedPassword(FileName);
        if (Files.EncPassword.empty() && (Options.LoadSave.ReuseEncPass & 1))
            Files.EncPassword = Options.LoadSave.EncPassForAll;
        FromMemory = !Files.EncPassword.empty();
    }

    bool Verified = false, Damaged = false;
    for (;;) {
        if (Files.EncPassword.empty()) {
            std::string Typed;
            // The one way a load asks for a password: the shell's load host (its dialog),
            // or a stand-in that tests and tools install in its place.
            if (!LoadHost().QueryOpenPassword(FileName, Typed)) break;
            Files.EncPassword = M.ScrambleString(Typed);
            WipeSecret(Typed);
            FromMemory = false;
            if (Files.EncPassword.empty()) break; // an empty answer is no password
        }
        bool Ok;
        if (FromFile) {
            TProgressReport& Shell = ProgressReport();
            if (!Files.NoProgress) Shell.EndProgress(true);
            {
                TNestedReadBuffer Nested;
                Ok = VerifyEncryptedFile(State.FileHandle, State.FileSize, State.ReadFileName,
                                         Files.EncPassword, !Files.NoProgress, &Damaged);
            }
            if (!Files.NoProgress)
                Shell.BeginProgress(int32_t(State.FileSize),
                                    "Loading document \"" + LoadHost().ShortenFileName(FileName) +
                                        "\" ...");
        } else {
            Ok = VerifyEncryptedBytes(State.Buffer, State.FileSize,
                                      M.UnscrambleString(Files.EncPassword), &Damaged);
        }
        if (Ok) {
            Verified = true;
            break;
        }
        Files.EncPassword.clear();
        if (Damaged) {
            // The password is right: asking for another would only mislead.
            ShowErrorMsg(DamagedEncryptedText(FileName));
            break;
        }
        if (FromMemory) {
            FromMemory = false; // dropped without a question; the dialog follows
            continue;
        }
        if (ShowMsgDlg("Incorrect password. Would you like to try opening this encrypted "
                       "document with another password?",
                       mtConfirmation, mbYesNo) != mrYes)
            break;
    }
    if (!Verified) return false;

    // The keys for the text: the header in the window, then the rest of the window.
    std::string Password = M.UnscrambleString(Files.EncPassword);
    M.BeginDecryption(State.Buffer, Password);
    WipeSecret(Password);
    M.DecryptBuffer(State.Buffer + EncryptedHeaderSize, State.End - EncryptedHeaderSize);
    State.Decipher = FromFile;
    return true;
}

std::vector<uint8_t> EncryptDocumentBytes(const uint8_t* Text, int32_t Count,
                                          const std::string& Password) {
    TEncryptionManager& M = GetEncryptionManager();
    std::vector<uint8_t> Out(size_t(EncryptedHeaderSize + Count + EncryptedCheckSize));
    M.BeginEncryption(Out.data(), Password);
    if (Count > 0) std::memcpy(Out.data() + EncryptedHeaderSize, Text, size_t(Count));
    M.EncryptBuffer(Out.data() + EncryptedHeaderSize, Count);
    const TCipherKey Check = M.CheckValue();
    uint8_t* Tail = Out.data() + EncryptedHeaderSize + Count;
    std::memcpy(Tail, Check.data(), EncryptedCheckSize);
    M.EncryptBuffer(Tail, EncryptedCheckSize);
    return Out;
}

} // namespace mv
