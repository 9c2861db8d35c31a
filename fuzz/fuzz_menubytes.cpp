// Menu bytes (foundation/MenuBytes): the input is the byte string of a menu. A menu that
// decodes must encode to bytes that decode to the same menu.
#include <vector>

#include "foundation/MenuBytes.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::vector<TMenuEntry> entries;
    if (!DecodeMenuBytes({Data, Size}, entries)) return 0;
    const std::vector<uint8_t> bytes = EncodeMenuBytes(entries);
    std::vector<TMenuEntry> again;
    MV_FUZZ_CHECK(DecodeMenuBytes(bytes, again), "an encoded menu does not decode");
    MV_FUZZ_CHECK(again == entries, "a menu changed through encoding and decoding");
    return 0;
}
