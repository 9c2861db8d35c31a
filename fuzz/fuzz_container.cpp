// Data-plugin containers (TDataPlugin): the input is the file. Every element of the top level
// and every nested directory an element's data holds is read; all ranges must lie in the file.
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/base/Streams.h"
#include "shell/DataPlugin.h"

using namespace mv;

namespace {

void Walk(const TDPElementList& List, TDataPlugin& P, int Depth) {
    for (const TDPElement& E : List.Elements()) {
        MV_FUZZ_CHECK(E.Start >= 0 && E.Start <= E.End && E.End <= P.FileSize(),
                      "element range outside the file");
        MV_FUZZ_CHECK(int64_t(E.AsString().size()) == E.DataSize(), "element data cut short");
        if (Depth < 4) {
            TDPElementList Inner(E.Start, E.End, P);
            if (Inner.Valid()) Walk(Inner, P, Depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The first four bytes are the kind tag the plugin is opened with, so both kinds occur.
    TDataPlugin P;
    auto Stream = std::make_unique<platform::TMemoryStream>(std::span<const uint8_t>(Data, Size));
    const uint32_t Kind =
        Size >= 4 ? uint32_t(fuzz::LeadingBytes(fuzz::AsText(Data, Size), 4)) : SoundSchemeKind;
    if (P.OpenStream(std::move(Stream), Kind)) Walk(*P.Elements(), P, 0);
    return 0;
}
