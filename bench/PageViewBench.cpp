// Pagination and typing in a long document: 12,000 generated paragraphs (justified body text
// with bold, italic and coloured underlined runs, a heading every 21 paragraphs; about 1,100
// Letter pages) paginated from scratch, and the cost of one keystroke in the middle of the
// document in a window: the edit, the re-layout of the paragraph, the repagination of what
// changed and the repaint of the changed region onto the window's canvas.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "bench/BenchRun.h"
#include "bench/BenchSupport.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "platform/gdi/DeviceContext.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int32_t Paragraphs = bench::Size(12000);

const char* const Words[] = {
    "lorem",     "ipsum",  "dolor",    "sit",       "amet",    "consectetur", "adipiscing",
    "elit",      "sed",    "do",       "eiusmod",   "tempor",  "incididunt",  "ut",
    "labore",    "et",     "dolore",   "magna",     "aliqua",  "enim",        "ad",
    "minim",     "veniam", "quis",     "nostrud",   "ullamco", "laboris",     "nisi",
    "aliquip",   "ex",     "ea",       "commodo",   "duis",    "aute",        "irure",
    "in",        "velit",  "esse",     "cillum",    "fugiat",  "nulla",       "pariatur",
    "excepteur", "sint",   "occaecat", "cupidatat", "non",     "proident",    "sunt",
    "culpa",     "qui",    "officia",  "deserunt",  "mollit",  "anim",        "id"};

// A window of 1000 x 800 pixels whose canvas the document paints on.
class TBenchWindow : public TDocWindow {
public:
    TRect View{0, 0, 1000, 800};
    platform::TDeviceContext DC{1000, 800};
    bool HasHandle() const override { return true; }
    TRect ViewRect() const override { return View; }
    platform::TDeviceContext* Canvas() override { return &DC; }
    bool HasFocus() const override { return true; }
};

class TBenchShell : public TDocWindowFactory {
public:
    std::unique_ptr<TDocWindow> CreateDocWindow(TDoc&) override {
        return std::make_unique<TBenchWindow>();
    }
};

struct TPageBenchDoc {
    test::TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TBenchShell Shell;
    TDocumentHooks Old;
    std::unique_ptr<TDoc> Doc;

    explicit TPageBenchDoc(bool WithWindow) : Old(DocumentHooks()) {
        TDocumentHooks Hooks = Old;
        Hooks.SetLayout(&Layout);
        Hooks.SetShell(&Shell);
        SetDocumentHooks(Hooks);
        Doc = std::make_unique<TDoc>(!WithWindow);
        Doc->Paragraphs.clear();
        std::mt19937 Rng(42);
        auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
        auto Sentence = [&](int N) {
            std::string S;
            for (int i = 0; i < N; ++i) {
                if (i) S += ' ';
                S += Words[Pick(0, int(std::size(Words)) - 1)];
            }
            return S;
        };
        for (int32_t p = 0; p < Paragraphs; ++p) {
            auto Par = std::make_unique<TPar>(Doc.get());
            Par->ParFormat = DefaultParFormat;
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
                    const int Code = K < 0.15   ? cfBold
                                     : K < 0.3  ? cfItalic
                                     : K < 0.35 ? cfUnderline
                                                : -1;
                    if (Code >= 0) bench::AddRecord(*Par, Code, 1);
                    if (Code == cfUnderline) bench::AddRecord(*Par, cfColor, 0x0000C0);
                    bench::AddPlain(*Par, S);
                    if (Code >= 0) bench::AddRecord(*Par, Code, 0);
                    if (Code == cfUnderline) bench::AddRecord(*Par, cfColor, AutoColor);
                }
            }
            bench::AddParMark(*Par);
            Doc->Paragraphs.push_back(std::move(Par));
        }
        Doc->StoryCounts = {Paragraphs, 0, 0, 0};
        Doc->ReindexParagraphs();
        Doc->UpdateSectionBounds();
        DocLayout(*Doc).UpdatePixelMetrics();
    }
    ~TPageBenchDoc() {
        Doc.reset();
        SetDocumentHooks(Old);
    }
};

// Pagination of the laid-out document from its first page to its end.
void BM_PaginateTwelveThousandParagraphs(benchmark::State& State) {
    TPageBenchDoc B(false);
    TDocLayout& L = DocLayout(*B.Doc);
    LineBuilding().ReformatAll(*B.Doc);
    for (auto _ : State) {
        L.ResetPages();
        L.PaginateAll();
    }
    State.counters["pages"] = double(L.PageCount());
}
BENCHMARK(BM_PaginateTwelveThousandParagraphs)->Unit(benchmark::kMillisecond);

// The same with every paragraph laid out again first (a document just loaded).
void BM_LayOutAndPaginateTwelveThousandParagraphs(benchmark::State& State) {
    TPageBenchDoc B(false);
    TDocLayout& L = DocLayout(*B.Doc);
    for (auto _ : State) {
        LineBuilding().InvalidateAllLayouts(*B.Doc);
        L.ResetPages();
        L.PaginateAll();
    }
    State.counters["pages"] = double(L.PageCount());
}
BENCHMARK(BM_LayOutAndPaginateTwelveThousandParagraphs)->Unit(benchmark::kMillisecond);

// One typed character in the middle of the document, with the view scrolled there: the
// operation, the paragraph's re-layout, pagination of what changed, the caret and the repaint.
// Typed characters alternate with Backspace, so that the paragraph keeps its size.
void BM_KeystrokeInTheMiddle(benchmark::State& State) {
    TPageBenchDoc B(true);
    TDoc& Doc = *B.Doc;
    TDocLayout& L = DocLayout(Doc);
    L.PaginateAll();
    L.ArrangePages();
    const int32_t Par = Paragraphs / 2 + 1;
    MakePos(Par, Doc.Par(Par).CharCount() / 2, Doc.Caret);
    Doc.SetCaret(0);
    L.RepaintView();
    TMemory Text;
    Text.AppendByte('x');
    const TMemory* T = &Text;
    int64_t Keys = 0;
    for (auto _ : State) {
        if (Keys++ % 2 == 0) {
            Doc.PerformOperation(opTypeFormattedText, TOpArgs{T, uint16_t(0)});
        } else {
            TDocPos From = Doc.Caret, To = Doc.Caret;
            --From.Char;
            Doc.PerformOperation(opDeleteText, TOpArgs{std::monostate{}, From, To, uint16_t(0)});
        }
    }
    State.counters["pages"] = double(L.PageCount());
    State.counters["page"] = double(Doc.Caret.Page + 1);
}
BENCHMARK(BM_KeystrokeInTheMiddle)->Unit(benchmark::kMicrosecond);

} // namespace
