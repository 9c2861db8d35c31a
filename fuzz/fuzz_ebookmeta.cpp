// Remembered e-book metadata ("EbookMeta" records): the input is one document's buffer. The
// decoder never reads past the end; a buffer it accepts, encoded again and decoded, gives the
// same fields.
#include "formats/epub/Ebook.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TSaveDocAsEbook_Options Meta;
    if (!DecodeEbookMeta(Data, Size, Meta)) return 0;
    const std::vector<uint8_t> Again = EncodeEbookMeta(Meta);
    TSaveDocAsEbook_Options Back;
    MV_FUZZ_CHECK(DecodeEbookMeta(Again.data(), Again.size(), Back), "re-encoded buffer refused");
    MV_FUZZ_CHECK(Back == Meta, "re-encoded buffer reads back other fields");
    return 0;
}
