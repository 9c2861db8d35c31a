#include "files/LoadState.h"

#include <unistd.h>

#include <cstring>

#include "document/Par.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

TDocLoadState::TDocLoadState() = default;
TDocLoadState::~TDocLoadState() = default;

namespace {

bool IsPlainByte(uint8_t B) {
    return B >= 32 && B != '\\' && B != '{' && B != '}' && B != 150 && B != 151 && B != 160;
}

} // namespace

int32_t ScanPlainRun(const uint8_t* Buffer, int32_t Count) {
    int32_t N = 0;
    while (N < Count && IsPlainByte(Buffer[N])) ++N;
    return N;
}

void RefillInputWindow(TDocLoadState& State) {
    if (!State.Options || State.Options->Source != 0 || State.FileHandle < 0) return;
    const int32_t Kept = State.End - State.Pos;
    if (Kept >= 32 || State.BufferOffset + State.End >= State.FileSize) return;
    if (Kept > 0) std::memmove(State.Buffer, State.Buffer + State.Pos, size_t(Kept));
    State.BufferOffset += State.End - Kept;
    const int64_t Rest = State.FileSize - State.BufferOffset;
    const int32_t ReadSize =
        Rest > InputBlockSize + 32 ? InputBlockSize : int32_t(Rest - Kept);
    int32_t Got = 0;
    while (Got < ReadSize) {
        const ssize_t R = ::read(State.FileHandle, State.Buffer + Kept + Got, size_t(ReadSize - Got));
        if (R <= 0) break;
        Got += int32_t(R);
    }
    State.End = Kept + Got;
    State.Pos = 0;
    ReportInputProgress(State);
}

void ReportInputProgress(TDocLoadState&) {}

} // namespace mv
