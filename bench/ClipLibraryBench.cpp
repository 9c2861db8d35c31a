// The clip library: a library of 5,000 clip files in 50 folders (100 each, below "Images" and
// three other top-level folders) listed into memory and compared with the tree held, as each
// use of the library does. Target: 100 ms a reload.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "panels/ClipLibrary.h"

using namespace mv;

namespace {

namespace fs = std::filesystem;

void BM_ReloadClipLibrary(benchmark::State& State) {
    const fs::path Root =
        fs::temp_directory_path() / ("mv-cliplib-bench-" + std::to_string(::getpid()));
    const char* const Tops[] = {"Images", "Letters", "Forms", "Notes", "Symbols"};
    for (int F = 0; F < 50; ++F) {
        const fs::path Folder = Root / Tops[F % 5] / ("Folder " + std::to_string(F));
        fs::create_directories(Folder);
        for (int C = 0; C < 100; ++C)
            std::ofstream(Folder / ("Clip " + std::to_string(C) + ".rtf")) << "{\\rtf1 clip}";
    }
    TClipLibrary Library;
    Library.Reload(Root.string());
    for (auto _ : State)
        benchmark::DoNotOptimize(Library.Reload(Root.string()));
    std::error_code Ec;
    fs::remove_all(Root, Ec);
}

} // namespace

BENCHMARK(BM_ReloadClipLibrary)->Unit(benchmark::kMillisecond);
