// The hyphenation data file "Hyphenation.dat" (proofing/Hyphenation): the input is the whole
// file. Every language the file could hold among a few is loaded and a few words are
// hyphenated with whatever patterns and exception words it gave.
//
// Checked: the points of a word are ascending and lie inside it (after at least one letter,
// before the last).
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/MsgBox.h"
#include "fuzz/FuzzSupport.h"
#include "proofing/Hyphenation.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // No window: every box is dropped, so only the reading is exercised.
    MsgDlgsSuppressed = true;
    const std::string bytes(reinterpret_cast<const char*>(Data), Size);
    THyphManager m(std::make_unique<std::istringstream>(bytes), "fuzz.dat", nullptr);
    static const char* const Words[] = {"hyphenation",
                                        "Wasser",
                                        "abcdefghijklmnopqrstuvwxyz",
                                        "a",
                                        "\xE9t\xE9",
                                        "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0",
                                        "ta-ble",
                                        "..a..",
                                        "x?y",
                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    // The languages of the seeds, and one the input's first byte names.
    const int32_t Langs[] = {9, 7, 12, 25, Size > 4 ? int32_t(Data[4]) : 0};
    std::vector<int32_t> points;
    for (int32_t lang : Langs) {
        const TLangHyphData& d = m.GetLangData(lang);
        for (const char* w : Words) {
            d.Hyphenate(w, points);
            const int32_t len = int32_t(std::string(w).size());
            for (size_t i = 0; i < points.size(); ++i) {
                if (points[i] < 1 || points[i] >= len)
                    fuzz::Fail("fuzz_hyphdata", "point outside the word " + std::string(w));
                if (i > 0 && points[i] <= points[i - 1])
                    fuzz::Fail("fuzz_hyphdata", "points not ascending for " + std::string(w));
            }
        }
    }
    ClearPendingMsgDlgs();
    return 0;
}
