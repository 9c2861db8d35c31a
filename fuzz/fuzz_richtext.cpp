// Rich-viewer markup (foundation/RichText): the input is a marked-up message. It is laid out
// in lines of several widths with a measure of fixed character widths; every line lies in the
// text and gives its runs.
#include <string>
#include <vector>

#include "foundation/RichText.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text = fuzz::AsText(Data, Size);
    const TRichMeasureFunc measure = [](std::string_view chunk, const RichViewerStyle& style) {
        return int32_t(chunk.size()) * (style.Bold ? 8 : 7);
    };
    for (int32_t width : {0, 1, 40, 300, 100000}) {
        std::vector<TMessageLine> lines;
        LayoutRichText(text, width, measure, lines);
        MV_FUZZ_CHECK(lines.size() <= text.size() + 1, "more lines than characters");
        for (const TMessageLine& line : lines) {
            MV_FUZZ_CHECK(line.Start >= 0 && line.Length >= 0 &&
                              size_t(line.Start) + size_t(line.Length) <= text.size(),
                          "a line outside the text");
            std::vector<TRichRun> runs;
            RichLineRuns(text, line, runs);
            for (const TRichRun& run : runs)
                RichViewerTextColor(run.Style.Color);
        }
    }
    RichTextPlain(text);
    RichViewerStyle style;
    for (char c : text.substr(0, 64)) {
        ApplyRichViewerCode(c, style);
        IsRichViewerWordDelimiter(static_cast<unsigned char>(c));
    }
    return 0;
}
