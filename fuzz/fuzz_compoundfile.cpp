// Compound-file storage (platform/ole): the input is a compound file. Every entry is listed,
// every storage's children walked and every stream read whole and in pieces; reads never
// return more than asked or run past a stream's size.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/ole/CompoundFile.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    auto File = platform::TCompoundFile::OpenBytes({Data, Size});
    if (!File) return 0;
    File->OpenStream(u"WordDocument");
    const auto& Entries = File->Entries();
    for (uint32_t I = 0; I < Entries.size(); ++I) {
        for (uint32_t C : File->Children(I))
            MV_FUZZ_CHECK(C < Entries.size() && C != I, "a child outside the directory");
        auto Stream = File->OpenStream(I);
        if (!Stream) continue;
        std::vector<uint8_t> All;
        if (Stream->ReadAll(All, 1 << 20))
            MV_FUZZ_CHECK(All.size() <= Stream->Size(), "read past the stream's end");
        uint8_t Piece[700];
        for (uint64_t At : {uint64_t(0), uint64_t(63), uint64_t(511), Stream->Size() / 2,
                            Stream->Size() - 1, Stream->Size() + 5}) {
            const int64_t N = Stream->ReadAt(At, Piece, sizeof(Piece));
            MV_FUZZ_CHECK(N <= int64_t(sizeof(Piece)), "a read longer than asked");
            MV_FUZZ_CHECK(N < 0 || At + uint64_t(N) <= Stream->Size() || N == 0,
                          "a read past the stream's end");
        }
    }
    return 0;
}
