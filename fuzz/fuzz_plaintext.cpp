// The plain-text reader (files/PlainTextReader): the input is a text file in any encoding,
// read from memory. Checked: the paragraphs are well formed (fuzz/ReaderFuzz.h), there is
// one paragraph per line break at most, and the reader always succeeds.
#include <algorithm>

#include "files/PlainTextReader.h"
#include "fuzz/ReaderFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // One input block: larger texts only repeat what a block holds, at the cost of thousands
    // of paragraphs per run.
    if (Size > 65536) return 0;
    fuzz::TReaderInput In(Data, Size);
    MV_FUZZ_CHECK(ReadPlainText(In.State), "the reader failed");
    const auto Breaks =
        std::count_if(Data, Data + Size, [](uint8_t B) { return B == 10 || B == 13; });
    MV_FUZZ_CHECK(In.Doc.ParCount() <= Breaks + 1, "more paragraphs than line breaks");
    MV_FUZZ_CHECK(In.State.CurPar == In.Doc.Paragraphs.back().get(),
                  "the paragraph being filled is not the last one");
    fuzz::CheckReaderDocument(In.Doc);
    return 0;
}
