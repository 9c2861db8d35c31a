#include "files/LoadState.h"

#include <array>
#include <cstring>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/UnpackedZip.h"
#include "foundation/Exceptions.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "platform/base/FileHandles.h"
#include "platform/ole/CompoundFile.h"

namespace mv {

TDocLoadState::TDocLoadState() = default;
TDocLoadState::~TDocLoadState() = default;

namespace {

uint8_t* CurrentReadBuffer = nullptr;

uint8_t* StartupReadBuffer() {
    // Allocated once and kept for the program's life, zero-filled so that the spare bytes
    // after the valid data read as zero.
    static const std::unique_ptr<uint8_t[]> Buffer(new uint8_t[InputBufferSize]());
    return Buffer.get();
}

// Plain bytes: everything but 0-31, "\", "{", "}", 150, 151 and 160.
constexpr std::array<uint8_t, 256> PlainBytes = [] {
    std::array<uint8_t, 256> T{};
    for (int B = 32; B < 256; ++B)
        T[size_t(B)] = 1;
    for (int B : {int('\\'), int('{'), int('}'), 150, 151, 160})
        T[size_t(B)] = 0;
    return T;
}();

} // namespace

uint8_t* GlobalReadBuffer() {
    if (!CurrentReadBuffer) CurrentReadBuffer = StartupReadBuffer();
    return CurrentReadBuffer;
}

TNestedReadBuffer::TNestedReadBuffer()
    : Own(new uint8_t[InputBufferSize]()), Previous(GlobalReadBuffer()) {
    CurrentReadBuffer = Own.get();
}

TNestedReadBuffer::~TNestedReadBuffer() {
    CurrentReadBuffer = Previous;
}

int32_t ScanPlainRun(const uint8_t* Buffer, int32_t Count) {
    int32_t N = 0;
    while (N < Count) {
        uint32_t W;
        std::memcpy(&W, Buffer + N, 4);
        const uint8_t B[4] = {uint8_t(W), uint8_t(W >> 8), uint8_t(W >> 16), uint8_t(W >> 24)};
        if (PlainBytes[B[0]] & PlainBytes[B[1]] & PlainBytes[B[2]] & PlainBytes[B[3]]) {
            N += 4;
            continue;
        }
        int K = 0;
        while (PlainBytes[B[K]])
            ++K;
        N += K;
        break;
    }
    return N < Count ? N : Count;
}

std::string WithName(const char* Text, const std::string& Name) {
    std::string S = Text;
    const size_t P = S.find("%s");
    if (P != std::string::npos) S.replace(P, 2, Name);
    return S;
}

void RefillInputWindow(TDocLoadState& State) {
    if (!State.Options || State.Options->Source != 0 || State.FileHandle < 0) return;
    const int32_t Kept = State.End - State.Pos;
    if (Kept >= 32 || State.BufferOffset + State.End >= State.FileSize) return;
    if (Kept > 0) std::memmove(State.Buffer, State.Buffer + State.Pos, size_t(Kept));
    State.BufferOffset += State.End - Kept;
    const int64_t Rest = State.FileSize - State.BufferOffset;
    const int32_t ReadSize = Rest > InputBlockSize + 32 ? InputBlockSize : int32_t(Rest - Kept);
    // Read from where the kept bytes end in the file, which is where the last read ended.
    const int64_t At = State.BufferOffset + Kept;
    // A failure is an error, or the file shrank under us.
    while (!platform::ReadFileAt(State.FileHandle, At, State.Buffer + Kept, size_t(ReadSize))) {
        if (ShowMsgDlg(WithName("Error reading file \"%s\"", State.ReadFileName), mtError,
                       ButtonSet(mbRetry) | ButtonSet(mbCancel)) != mrRetry)
            throw EAbort();
    }
    if (State.Decipher) GetEncryptionManager().DecryptBuffer(State.Buffer + Kept, ReadSize);
    State.End = Kept + ReadSize;
    // The spare bytes after the valid data read as zero (a remainder of 65,568 bytes fills
    // the first of them).
    std::memset(State.Buffer + State.End, 0, size_t(InputBufferSize - State.End));
    State.Pos = 0;
    ReportInputProgress(State);
}

void ReportInputProgress(TDocLoadState& State) {
    if (!State.Options || State.Options->Source != 0 || !State.Doc) return;
    if (DocFiles(*State.Doc).NoProgress) return;
    ProgressReport().SetProgress(int32_t(State.BufferOffset + State.Pos));
}

} // namespace mv
