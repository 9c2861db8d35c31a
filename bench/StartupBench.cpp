// Start-up speed: the whole program started in a child process of its own (the run ends the
// application for good), offscreen, with its settings in a private folder.
// - StartToFirstPaint: from the start to the first idle pass of the main loop, when the main
//   window has been shown and painted; the program then quits.
// - StartOpenQuit1000Pages: start with the generated 1,000-page document on the command line,
//   open it, quit, to the end of the process.
// Targets: 150 ms and 1 s.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "bench/BenchRun.h"
#include "bench/GeneratedRtf.h"
#include "platform/ui/Forms.h"

using namespace mv;

namespace {

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A private home, settings and runtime folder, so that no running instance takes the start
// over and the user's settings stay untouched.
// The private folders of this run, removed when the benchmark process ends (not when a
// forked start of the program does).
std::filesystem::path BenchHome;
pid_t BenchHomeOwner = 0;

void RemoveBenchHome() {
    std::error_code Ignored;
    if (getpid() == BenchHomeOwner) std::filesystem::remove_all(BenchHome, Ignored);
}

void UsePrivateFolders() {
    static const std::filesystem::path Home = [] {
        const auto P =
            std::filesystem::temp_directory_path() / ("mv_startbench_" + std::to_string(getpid()));
        for (const char* Sub : {"config", "data", "cache", "runtime"})
            std::filesystem::create_directories(P / Sub);
        std::filesystem::permissions(P / "runtime", std::filesystem::perms::owner_all);
        BenchHome = P;
        BenchHomeOwner = getpid();
        std::atexit(RemoveBenchHome);
        return P;
    }();
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (Home / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// Runs the program with Args in a child; gives the time to its first idle pass and to its end
// in nanoseconds. False when the child failed.
bool RunChild(const std::vector<std::string>& Args, int64_t& FirstIdle, int64_t& Total) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return false;
    const int64_t Start = NowNs();
    const pid_t Child = fork();
    if (Child < 0) return false;
    if (Child == 0) {
        close(Pipe[0]);
        std::vector<std::string> Owned{"mervolin"};
        Owned.insert(Owned.end(), Args.begin(), Args.end());
        std::vector<char*> Argv;
        for (std::string& A : Owned)
            Argv.push_back(A.data());
        Argv.push_back(nullptr);
        bool Idled = false;
        RunProgram(int(Owned.size()), Argv.data(), [&] {
            platform::TIdleEvent Previous = platform::Application->OnIdle;
            platform::Application->OnIdle = [&, Previous](platform::TObject* Sender, bool& Done) {
                if (Previous) Previous(Sender, Done);
                if (Idled) return;
                Idled = true;
                const int64_t At = NowNs();
                (void)!write(Pipe[1], &At, sizeof At);
                platform::Application->Terminate();
            };
        });
        _exit(Idled ? 0 : 1);
    }
    close(Pipe[1]);
    int64_t At = 0;
    const bool Got = read(Pipe[0], &At, sizeof At) == sizeof At;
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    Total = NowNs() - Start;
    FirstIdle = At - Start;
    return Got && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

void BM_StartToFirstPaint(benchmark::State& State) {
    UsePrivateFolders();
    for (auto _ : State) {
        int64_t FirstIdle = 0, Total = 0;
        if (!RunChild({"-n"}, FirstIdle, Total)) {
            State.SkipWithError("the program did not start");
            return;
        }
        State.SetIterationTime(double(FirstIdle) / 1e9);
    }
}
BENCHMARK(BM_StartToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Runs(10));

void BM_StartOpenQuit1000Pages(benchmark::State& State) {
    UsePrivateFolders();
    std::string Path;
    if (bench::GeneratedRtf(bench::Size(11000), &Path).empty()) {
        State.SkipWithError("the generated document is not available");
        return;
    }
    for (auto _ : State) {
        int64_t FirstIdle = 0, Total = 0;
        if (!RunChild({Path}, FirstIdle, Total)) {
            State.SkipWithError("the program did not start");
            return;
        }
        State.SetIterationTime(double(Total) / 1e9);
    }
}
BENCHMARK(BM_StartOpenQuit1000Pages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Runs(5));

} // namespace
