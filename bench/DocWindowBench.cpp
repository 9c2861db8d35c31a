// Keystroke-to-frame latency in the document window: the generated document of about 1,000
// pages read into a real window (offscreen), the caret in its middle, one character typed and
// the window's next frame painted. Characters go through the window's keyboard handlers
// (key-down, then the character) as a user's keystrokes do. They alternate with Backspace, so
// that the paragraph keeps its size; Backspace is the shell's command, which deletes the
// character before the caret. Reports the 50th and 99th percentile of the latency, of every
// keystroke and of the typed characters alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/GeneratedDoc.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "docwindow/DocForm.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

// About 1,000 pages of the generator's text.
const int Paragraphs = bench::Size(10300);

class TWindowShell : public TDocWindowFactory {
public:
    std::unique_ptr<TDocWindow> CreateDocWindow(TDoc& Doc) override { return CreateDocForm(Doc); }
};

platform::TApplication& App() {
    static platform::TApplication* A = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int Argc = 1;
        static char Name[] = "bench_docwindow";
        static char* Argv[] = {Name, nullptr};
        return new platform::TApplication(Argc, Argv);
    }();
    return *A;
}

void BM_KeystrokeToFrame(benchmark::State& State) {
    platform::TApplication& A = App();
    test::TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TWindowShell Shell;
    const TDocumentHooks Old = DocumentHooks();
    TDocumentHooks Hooks = Old;
    Hooks.SetLayout(&Layout);
    Hooks.SetShell(&Shell);
    SetDocumentHooks(Hooks);
    {
        std::unique_ptr<TDoc> Doc = bench::LoadGeneratedRtf(Paragraphs, false);
        TDocForm* F = Doc ? DocFormOf(*Doc) : nullptr;
        if (!F) {
            State.SkipWithError("the generated document is not available");
            SetDocumentHooks(Old);
            return;
        }
        F->SetClientSize(1000, 800);
        F->Show();
        F->RefreshLayout();
        TDocLayout& L = DocLayout(*Doc);
        L.PaginateAll();
        L.ArrangePages();
        int32_t Par = Doc->StoryLastPar(stBody) / 2;
        while (Par < Doc->StoryLastPar(stBody) && Doc->Par(Par).CharCount() < 20)
            ++Par;
        MakePos(Par, Doc->Par(Par).CharCount() / 2, Doc->Caret);
        Doc->SetCaret(0);
        L.RepaintView();
        A.ProcessMessages();

        int64_t Keys = 0;
        std::vector<double> Micros, TypedMicros, FrameMicros;
        for (auto _ : State) {
            const bool Typing = Keys++ % 2 == 0;
            const auto Start = std::chrono::steady_clock::now();
            if (Typing) {
                if (F->CNKeyDown('X', platform::TShiftState{}) == 0)
                    F->WMKeyDown('X', platform::TShiftState{});
                F->CNChar(u'x');
                F->WMKeyUp('X', platform::TShiftState{});
            } else {
                // The key reaches the window first; with no shell, the document does what the
                // Backspace command does.
                F->CNKeyDown(platform::VK_BACK, platform::TShiftState{});
                TDocPos From = Doc->Caret, To = Doc->Caret;
                --From.Char;
                Doc->PerformOperation(opDeleteText,
                                      TOpArgs{std::monostate{}, From, To, uint16_t(0)});
            }
            // The frame: what the edit painted reaches the window.
            const auto Edited = std::chrono::steady_clock::now();
            A.ProcessMessages();
            const auto End = std::chrono::steady_clock::now();
            Micros.push_back(std::chrono::duration<double, std::micro>(End - Start).count());
            if (Typing)
                TypedMicros.push_back(
                    std::chrono::duration<double, std::micro>(End - Start).count());
            FrameMicros.push_back(std::chrono::duration<double, std::micro>(End - Edited).count());
        }
        auto Pct = [](std::vector<double>& V, double P) {
            std::sort(V.begin(), V.end());
            return V.empty() ? 0.0 : V[size_t(P * double(V.size() - 1))];
        };
        State.counters["p50_us"] = Pct(Micros, 0.50);
        State.counters["p99_us"] = Pct(Micros, 0.99);
        State.counters["typed_p50_us"] = Pct(TypedMicros, 0.50);
        State.counters["typed_p99_us"] = Pct(TypedMicros, 0.99);
        // The window's share: from the end of the edit to the frame on screen.
        State.counters["frame_p50_us"] = Pct(FrameMicros, 0.50);
        State.counters["frame_p99_us"] = Pct(FrameMicros, 0.99);
        State.counters["pages"] = double(L.PageCount());
        State.counters["page"] = double(Doc->Caret.Page + 1);
    }
    SetDocumentHooks(Old);
}
BENCHMARK(BM_KeystrokeToFrame)->Unit(benchmark::kMicrosecond)->Iterations(bench::Runs(1000));

} // namespace
