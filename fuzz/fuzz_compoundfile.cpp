// Compound-file storage (platform/ole): the input is a compound file. Every storage is walked
// from the root, every stream read whole and in pieces; reads never return more than asked or
// run past a stream's size, and the walk meets each entry once. What could be read is then
// written again with the writer, and the written file must read back the same.
#include <functional>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/ole/CompoundFile.h"
#include "platform/ole/CompoundFileWriter.h"

using namespace mv;

namespace {

constexpr uint64_t MaxStream = 1 << 20, MaxTotal = 4 << 20;

struct TCopied {
    uint32_t Entry; // in the written file's writer
    std::vector<uint8_t> Bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    auto File = platform::TCompoundFile::OpenBytes({Data, Size});
    if (!File) return 0;
    File->OpenStream(u"WordDocument");
    const auto& Entries = File->Entries();
    platform::TCompoundFileWriter Writer;
    std::vector<TCopied> Copied;
    std::vector<uint8_t> Visited(Entries.size(), 0);
    uint64_t Total = 0;

    // Storage in the file, and its copy in the writer (-1: not copied).
    std::function<void(uint32_t, int32_t)> Walk = [&](uint32_t Storage, int32_t Copy) {
        for (uint32_t C : File->Children(Storage)) {
            MV_FUZZ_CHECK(C < Entries.size() && C != Storage, "a child outside the directory");
            MV_FUZZ_CHECK(!Visited[C], "an entry met twice");
            Visited[C] = 1;
            MV_FUZZ_CHECK(File->Parent(C) == int32_t(Storage), "a child whose parent is another");
            const platform::TStorageEntry& E = Entries[C];
            if (E.Type == platform::TStorageEntryType::Storage) {
                Walk(C, Copy < 0 ? -1 : Writer.CreateStorage(uint32_t(Copy), E.Name));
                continue;
            }
            auto Stream = File->OpenStream(C);
            if (!Stream) continue;
            std::vector<uint8_t> All;
            const bool Whole = Stream->ReadAll(All, MaxStream);
            MV_FUZZ_CHECK(All.size() <= Stream->Size(), "read past the stream's end");
            uint8_t Piece[700];
            for (uint64_t At : {uint64_t(0), uint64_t(63), uint64_t(511), Stream->Size() / 2,
                                Stream->Size() - 1, Stream->Size() + 5}) {
                const int64_t N = Stream->ReadAt(At, Piece, sizeof(Piece));
                MV_FUZZ_CHECK(N <= int64_t(sizeof(Piece)), "a read longer than asked");
                MV_FUZZ_CHECK(N <= 0 || At + uint64_t(N) <= Stream->Size(),
                              "a read past the stream's end");
            }
            if (Copy < 0 || !Whole || Stream->Size() > MaxStream || Total + All.size() > MaxTotal)
                continue;
            platform::TStorageWriteStream* Out = Writer.CreateStream(uint32_t(Copy), E.Name);
            if (!Out) continue; // a name the writer refuses, or one used twice
            MV_FUZZ_CHECK(Out->Write(All), "a stream the writer would not take");
            Total += All.size();
            Copied.push_back({uint32_t(Writer.FindChild(uint32_t(Copy), E.Name)), std::move(All)});
        }
    };
    Walk(platform::TCompoundFile::RootEntry, platform::TCompoundFileWriter::RootEntry);

    const std::vector<uint8_t> Written = Writer.CommitToBytes();
    auto Again = platform::TCompoundFile::OpenBytes(Written);
    MV_FUZZ_CHECK(Again != nullptr, "a written file that does not open");
    // The writer numbers entries as it made them, and so does its file's directory.
    for (const TCopied& C : Copied) {
        auto S = Again->OpenStream(C.Entry);
        MV_FUZZ_CHECK(S != nullptr, "a written stream that does not open");
        std::vector<uint8_t> Back;
        MV_FUZZ_CHECK(S->ReadAll(Back) && Back == C.Bytes,
                      "a written stream that reads back otherwise");
    }
    return 0;
}
