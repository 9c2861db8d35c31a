// The toolbars rebuilt for a new window width (target: under 2 ms): the three visible
// toolbars fitted again, their rows and overflow windows filled and their states refreshed,
// alternating between a wide, a middle and a narrow window. And the first build of a start,
// with the button images read.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/ToolbarManager.h"

using namespace mv;

namespace {

platform::TApplication& App() {
    static platform::TApplication* A = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int Argc = 1;
        static char Name[] = "bench_toolbar";
        static char* Argv[] = {Name, nullptr};
        return new platform::TApplication(Argc, Argv);
    }();
    return *A;
}

// Commands answered at once, so that the toolbars' own work is measured.
class TQuickHost : public TToolbarHost {
public:
    bool IsCommandEnabled(int32_t C) override { return C != 4546 && C != 4547; }
    int CommandState(int32_t) override { return 1; }
    std::string CommandHint(int32_t, bool) override { return "A command's hint"; }
    std::string CommandCaption(int32_t) override { return "Caption"; }
    bool FullScreen() override { return false; }
    bool ActiveDocInPreview() override { return false; }
    bool ActiveDocEditsHeaderFooter() override { return false; }
    bool ActiveDocMouseTracking() override { return false; }
    int ToolMode() override { return 0; }
    int32_t ToolColor(int32_t) override { return NoToolColor; }
};

void BM_RebuildToolbarsForNewWidth(benchmark::State& State) {
    App();
    platform::TForm Form(nullptr);
    Form.SetClientSize(1400, 400);
    auto* Area = new platform::TPanel(&Form);
    Area->SetParent(&Form);
    Area->SetBounds(0, 0, 1400, 100);
    TQuickHost Host;
    TToolbarManager Manager;
    Manager.SetHost(&Host);
    Manager.SetToolbarArea(Area);
    Manager.RebuildToolbars();
    const int Widths[] = {1200, 700, 370};
    size_t i = 0;
    for (auto _ : State) {
        Area->SetWidth(Widths[i++ % 3]);
        Manager.RebuildToolbars();
        benchmark::DoNotOptimize(Manager.ToolbarsHeight());
    }
    if (Manager.RowCount(0) < 1) State.SkipWithError("no toolbar was built");
    Manager.SetToolbarArea(nullptr);
}
BENCHMARK(BM_RebuildToolbarsForNewWidth)->Unit(benchmark::kMicrosecond);

// The start-up's share: a new manager reads the image strips and builds the toolbars once.
void BM_FirstBuildWithImages(benchmark::State& State) {
    App();
    platform::TForm Form(nullptr);
    Form.SetClientSize(1024, 400);
    auto* Area = new platform::TPanel(&Form);
    Area->SetParent(&Form);
    Area->SetBounds(0, 0, 1024, 100);
    TQuickHost Host;
    for (auto _ : State) {
        TToolbarManager Manager;
        Manager.SetHost(&Host);
        Manager.SetToolbarArea(Area);
        Manager.RebuildToolbars();
        benchmark::DoNotOptimize(Manager.ToolbarsHeight());
        Manager.SetToolbarArea(nullptr);
    }
}
BENCHMARK(BM_FirstBuildWithImages)->Unit(benchmark::kMillisecond);

} // namespace
