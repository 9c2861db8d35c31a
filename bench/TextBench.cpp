// Rates of text measuring through the font manager and of drawing a page of text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/Fonts.h"
#include "platform/gdi/DeviceContext.h"

using namespace mv;

namespace {

// Mixed text: words of a few lengths in runs of four formats (faces, bold, italic, sizes).
struct TMixedText {
    std::string Text;
    std::vector<TCharFormat> Formats;
    std::vector<size_t> RunEnds;
    explicit TMixedText(TFontManager& fm, size_t Length) {
        static const char* words[] = {"the ",     "quick ",    "brown ",         "fox ",
                                      "jumps ",   "over ",     "lazy ",          "dogs; ",
                                      "Caf\xE9 ", "na\xEFve ", "\x93quoted\x94 "};
        size_t w = 0;
        while (Text.size() < Length)
            Text += words[w++ % std::size(words)];
        // The last word can run past Length, so the tail is cut to give exactly the length asked
        // for.
        Text.resize(Length);
        const int32_t faces[] = {fm.TimesFont, fm.ArialFont,
                                 fm.RegisterFont("Courier New", 0, false)};
        // Twelve formats: the face changes at every step, bold at every third, italic at every
        // sixth. So 0 to 2 are plain, 3 to 5 bold, 6 to 8 italic and 9 to 11 both.
        for (int i = 0; i < 12; ++i) {
            TCharFormat f = DefaultCharFormat;
            f.Font = faces[i % 3];
            f.Bold = (i / 3) & 1;
            f.Italic = (i / 6) & 1;
            Formats.push_back(f);
        }
        // The strict comparison avoids an empty last run when Length is a multiple of 37. The
        // final entry is always Length itself, which the drawing loop relies on.
        for (size_t end = 37; end < Length; end += 37)
            RunEnds.push_back(end);
        RunEnds.push_back(Length);
    }
};

void BM_MeasureMillionCharacters(benchmark::State& state) {
    TFontManager fm;
    TMixedText mixed(fm, 1000000);
    int64_t total = 0;
    for (auto _ : state) {
        size_t start = 0;
        for (size_t r = 0; r < mixed.RunEnds.size(); ++r) {
            const TCharFormat& f = mixed.Formats[r % mixed.Formats.size()];
            // The size steps with r % 3, as the face does, so each face keeps one size (20, 24 or
            // 28) and the same twelve fonts recur.
            TSharedFont* font =
                fm.SelectSharedFont(f, -(20 + int32_t(r % 3) * 4), false, false, nullptr);
            total += font->TextWidth(
                std::string_view(mixed.Text).substr(start, mixed.RunEnds[r] - start));
            start = mixed.RunEnds[r];
        }
    }
    // Using the sum keeps the compiler from dropping the measuring as dead code.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * int64_t(mixed.Text.size()));
    state.counters["chars/s"] = benchmark::Counter(double(mixed.Text.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MeasureMillionCharacters)->Unit(benchmark::kMillisecond);

void BM_DrawPageOfText(benchmark::State& state) {
    TFontManager fm;
    // 54 lines of 90 characters, 4,860 in all, so the last line ends exactly at the last run's
    // end.
    TMixedText mixed(fm, 54 * 90);
    platform::TDeviceContext dc(794, 1123); // A4 at 96 dots an inch
    dc.SetBkMode(platform::TRANSPARENT);
    std::vector<int32_t> dx;
    for (auto _ : state) {
        dc.FillRect(TRect{0, 0, 794, 1123}, clWhite);
        size_t run = 0, start = 0;
        for (int line = 0; line < 54; ++line) {
            int32_t x = 72;
            const size_t lineEnd = size_t(line + 1) * 90;
            while (start < lineEnd) {
                const size_t end = std::min(lineEnd, mixed.RunEnds[run]);
                const TCharFormat& f = mixed.Formats[run % mixed.Formats.size()];
                TSharedFont* font = fm.SelectSharedFont(f, -14, false, true, &dc);
                dc.SelectFont(font->Handle.get());
                const std::string_view text =
                    std::string_view(mixed.Text).substr(start, end - start);
                dx.clear();
                // One advance per character; the cast keeps bytes above 0x7F, such as \xE9, from
                // becoming negative indexes where char is signed.
                for (char c : text)
                    dx.push_back(font->Widths[uint8_t(c)]);
                dc.TextOutA(x, 60 + line * 19, text, dx);
                x += font->TextWidth(text);
                start = end;
                // A run cut by the line's end stays current, so its format carries on to the next
                // line. After the last piece, run is one past the end, but both loops stop before
                // reading it.
                if (end == mixed.RunEnds[run]) ++run;
            }
        }
        // Inside the timed loop, so that any drawing still pending counts towards its own page.
        dc.Flush();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mixed.Text.size()));
    state.counters["pages/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawPageOfText)->Unit(benchmark::kMillisecond);

} // namespace
