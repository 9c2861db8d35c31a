// Rate of line layout: a document of 12,000 paragraphs of generated text (about 5 million
// characters: justified body paragraphs with bold, italic and coloured underlined runs, a
// heading every 20 paragraphs) broken into lines at the text width of an A4 page with 1-inch
// margins, through the font manager as the program creates it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "bench/BenchRun.h"
#include "bench/BenchSupport.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/TabTables.h"
#include "layout/LayoutServices.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

// Builds a document in memory from pseudo-random text, then times breaking all its paragraphs into
// lines. The fixture installs its own layout services in the global document hooks before it
// creates the document, and puts the earlier hooks back when it is destroyed. Building happens
// before the timed loop, which does nothing but lay out each paragraph and add up the lines.
const int32_t Paragraphs = bench::Size(12000);
// 11906 - 2880 = 9026 twips, about 6.27 inches.
constexpr int32_t TextWidth = 11906 - 2 * 1440; // twips

const char* const Words[] = {"lorem",      "ipsum",        "dolor",
                             "sit",        "amet",         "consectetur",
                             "adipiscing", "elit",         "sed",
                             "do",         "eiusmod",      "tempor",
                             "incididunt", "ut",           "labore",
                             "et",         "dolore",       "magna",
                             "aliqua",     "enim",         "ad",
                             "minim",      "veniam",       "quis",
                             "nostrud",    "exercitation", "ullamco",
                             "laboris",    "nisi",         "aliquip",
                             "ex",         "ea",           "commodo",
                             "consequat",  "duis",         "aute",
                             "irure",      "in",           "reprehenderit",
                             "voluptate",  "velit",        "esse",
                             "cillum",     "fugiat",       "nulla",
                             "pariatur",   "excepteur",    "sint",
                             "occaecat",   "cupidatat",    "non",
                             "proident",   "sunt",         "culpa",
                             "qui",        "officia",      "deserunt",
                             "mollit",     "anim",         "id",
                             "est",        "laborum"};

// Members are built in declaration order, so the managers and layout services exist before the
// constructor body creates the document. The installed hooks hold a pointer to Layout, so the
// object must stay in place for as long as they are set.
struct TLayoutBenchDoc {
    test::TLayoutManagers Managers;
    TDocLayoutServices Layout;
    TDocumentHooks Old;
    std::unique_ptr<TDoc> Doc;
    int64_t Chars = 0;

    TLayoutBenchDoc() : Old(DocumentHooks()) {
        TDocumentHooks Hooks = Old;
        Hooks.SetLayout(&Layout);
        SetDocumentHooks(Hooks);
        Doc = std::make_unique<TDoc>(true);
        // Drops whatever paragraphs the constructor made, so that the list ends up with exactly
        // the number given to StoryCounts below.
        Doc->Paragraphs.clear();
        // The fixed seed makes each run build the same text with a given standard library; the
        // distributions may give other values with another one.
        std::mt19937 Rng(42);
        auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
        auto Sentence = [&](int N) {
            std::string S;
            for (int i = 0; i < N; ++i) {
                if (i) S += ' ';
                // Both bounds of Pick are inclusive, hence the - 1 to stay inside the array.
                S += Words[Pick(0, int(std::size(Words)) - 1)];
            }
            return S;
        };
        for (int32_t p = 0; p < Paragraphs; ++p) {
            auto Par = std::make_unique<TPar>(Doc.get());
            Par->ParFormat = DefaultParFormat;
            // One heading is followed by 20 body paragraphs: p = 0 gives "Chapter 1", p = 21 gives
            // "Chapter 2".
            if (p % 21 == 0) {
                bench::AddRecord(*Par, cfFont, FontManager->ArialFont);
                bench::AddRecord(*Par, cfSize, 32);
                bench::AddRecord(*Par, cfBold, 1);
                bench::AddPlain(*Par, "Chapter " + std::to_string(p / 21 + 1) + " " + Sentence(3));
            } else {
                Par->ParFormat.Alignment = 3;
                const int Parts = Pick(3, 7);
                for (int j = 0; j < Parts; ++j) {
                    const std::string S = Sentence(Pick(7, 19)) + ". ";
                    const double K = std::uniform_real_distribution<double>(0, 1)(Rng);
                    // About 15% of the pieces become bold, 15% italic, 5% underlined and 65% stay
                    // plain, where -1 means no record is added. K = 0.32, for example, gives
                    // underline.
                    const int Code = K < 0.15   ? cfBold
                                     : K < 0.3  ? cfItalic
                                     : K < 0.35 ? cfUnderline
                                                : -1;
                    if (Code >= 0) bench::AddRecord(*Par, Code, 1);
                    if (Code == cfUnderline) bench::AddRecord(*Par, cfColor, 0x0000C0);
                    bench::AddPlain(*Par, S);
                    // Closes what was opened before the text, so that the formatting does not run
                    // on into the next piece.
                    if (Code >= 0) bench::AddRecord(*Par, Code, 0);
                    if (Code == cfUnderline) bench::AddRecord(*Par, cfColor, AutoColor);
                }
            }
            bench::AddParMark(*Par);
            // Taken after the paragraph mark is added and before Normalize, so the total includes
            // what the mark adds but no later change of size.
            Chars += Par->Chars.Size;
            Doc->Paragraphs.push_back(std::move(Par));
        }
        Doc->StoryCounts = {Paragraphs, 0, 0, 0};
        Doc->ReindexParagraphs();
        for (auto& P : Doc->Paragraphs)
            P->Normalize();
    }
    ~TLayoutBenchDoc() {
        // The document goes first, while the hooks still point to the live Layout; the old hooks
        // return before Layout itself is destroyed.
        Doc.reset();
        SetDocumentHooks(Old);
    }
};

void BM_LayOutTwelveThousandParagraphs(benchmark::State& State) {
    TLayoutBenchDoc B;
    int64_t Lines = 0;
    for (auto _ : State) {
        // Restarted on each pass, so the counter shows the lines of one layout and not the sum
        // over iterations.
        Lines = 0;
        for (auto& P : B.Doc->Paragraphs) {
            P->Relayout(true, TextWidth);
            Lines += P->LineCount();
        }
    }
    State.counters["lines"] = double(Lines);
    State.counters["chars"] = double(B.Chars);
    // The library multiplies this value by the iterations and divides by the measured time:
    // 5,000,000 characters laid out 10 times in 2 seconds give 25,000,000 per second.
    State.counters["chars/s"] =
        benchmark::Counter(double(B.Chars), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LayOutTwelveThousandParagraphs)->Unit(benchmark::kMillisecond);

} // namespace
