// Code-page conversions and UTF-8/UTF-16 (platform/base Encoding, foundation/CodePages): the
// input is text as it comes from a file, read as bytes of several code pages, as UTF-8 and as
// UTF-16 units. Well-formed UTF-16 must survive UTF-8 and back; a cut UTF-8 buffer holds only
// whole sequences.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/CodePages.h"
#include "fuzz/FuzzSupport.h"
#include "platform/base/Encoding.h"

using namespace mv;
using namespace mv::platform;

namespace {

// Every input goes through each of these pages in both directions, so a page added here lengthens
// every run.
constexpr uint32_t kCodePages[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256,  1257, 1258,
                                   874,  932,  936,  949,  950,  437,  10000, 20127};

// True when each high surrogate is directly followed by a low one and no low one stands alone;
// D83D DE00 passes, DE00 D83D does not. Empty text passes.
bool WellFormed(std::u16string_view w) {
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] >= 0xD800 && w[i] <= 0xDBFF) {
            if (i + 1 >= w.size() || w[i + 1] < 0xDC00 || w[i + 1] > 0xDFFF) return false;
            // Steps over the low half, which would otherwise be taken for a lone one in the next
            // round.
            ++i;
        } else if (w[i] >= 0xDC00 && w[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

void CheckUtf8RoundTrip(std::u16string_view w) {
    const std::string utf8 = WideToUtf8(w);
    // Text with lone surrogates is still converted, but equality is not demanded, since UTF-8 has
    // no valid form for them.
    if (WellFormed(w))
        MV_FUZZ_CHECK(Utf8ToWide(utf8) == w, "well-formed UTF-16 changed through UTF-8");
    // Three bytes per unit is the UTF-8 maximum: a surrogate pair takes four bytes for two units.
    // The extra byte keeps the buffer from being empty for empty text.
    std::vector<char> buffer(w.size() * 3 + 1);
    MV_FUZZ_CHECK(WideToUtf8Buffer(w, buffer) == utf8.size(), "a large buffer gets less");
    // Sizes that tend to fall inside a sequence. For the single unit 20AC, three bytes in UTF-8,
    // the cuts are 0, 1, 1 and 2, and each must write nothing.
    for (size_t cut : {size_t(0), size_t(1), utf8.size() / 2, utf8.size() ? utf8.size() - 1 : 0}) {
        std::vector<char> small(cut);
        const size_t n = WideToUtf8Buffer(w, small);
        MV_FUZZ_CHECK(n <= cut, "the UTF-8 buffer overflows");
        MV_FUZZ_CHECK(n == 0 || std::memcmp(small.data(), utf8.data(), n) == 0,
                      "cut UTF-8 differs");
        // A byte of the form 10xxxxxx continues a sequence, so finding one right after the written
        // part means the cut split a character. The first test covers a complete result, which has
        // no next byte.
        MV_FUZZ_CHECK(n == utf8.size() || (uint8_t(utf8[n]) & 0xC0) != 0x80,
                      "a cut UTF-8 buffer ends inside a sequence");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view bytes = fuzz::AsText(Data, Size);
    // An odd last byte is dropped. The bytes are copied rather than cast because Data need not be
    // aligned for 16-bit units.
    std::u16string units(Size / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), Data, units.size() * 2);

    // Results are discarded here: these calls only have to survive arbitrary bytes and units,
    // including lone surrogates, without a crash or a sanitizer report.
    for (uint32_t cp : kCodePages) {
        const WideString w = MultiByteToWide(cp, bytes);
        bool usedDefault = false;
        WideToMultiByte(cp, w, '?', &usedDefault);
        WideToMultiByte(cp, units);
        WideToAnsi(units, cp);
        AnsiToWide(bytes, cp);
        if (!units.empty()) CodePageHasChar(cp, units[0]);
    }
    CheckUtf8RoundTrip(units);
    const WideString fromUtf8 = Utf8ToWide(bytes);
    // Units taken straight from the input are often ill-formed; text decoded from UTF-8 must be
    // well-formed, so this second pass reaches the equality check.
    CheckUtf8RoundTrip(fromUtf8);
    MV_FUZZ_CHECK(WellFormed(fromUtf8), "UTF-8 read as ill-formed UTF-16");

    uint32_t codePage = 0;
    WideToAnsiAutoCodePage(units, codePage);
    MostCommonCodePage(units, 1252);
    AnsiString runs;
    std::vector<uint32_t> pages;
    std::vector<int32_t> ends;
    SplitIntoCodePageRuns(units, runs, pages, ends);
    MV_FUZZ_CHECK(pages.size() == ends.size(), "code-page runs without ends");
    // Ends are offsets into the converted bytes and may repeat but not fall: with 5 bytes in runs,
    // 2, 2, 5 passes while 3, 2 fails.
    for (size_t i = 0; i < ends.size(); ++i)
        MV_FUZZ_CHECK(ends[i] >= 0 && size_t(ends[i]) <= runs.size() &&
                          (i == 0 || ends[i] >= ends[i - 1]),
                      "code-page run ends out of order");
    MacToAnsi(bytes);
    WideUpperCase(units);
    WideLowerCase(units);
    return 0;
}
