// Loading the registry file: many values in one key (once quadratic in their number) and many
// keys of a few values each.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/Registry.h"

namespace {

namespace fs = std::filesystem;

// A registry file in a fresh temporary folder, removed with the object.
class TRegistryFile {
public:
    explicit TRegistryFile(const std::string& Text) {
        std::string tmpl = (fs::temp_directory_path() / "mv-registry-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string itself, which is why a writable copy is
        // passed. Folder is set only on success, so an empty Folder means there is no directory to
        // remove.
        if (::mkdtemp(tmpl.data())) Folder = tmpl;
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before a TRegistry opens it.
        std::ofstream(Path(), std::ios::binary) << Text;
    }
    ~TRegistryFile() {
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // the destructor.
        std::error_code ec;
        if (!Folder.empty()) fs::remove_all(Folder, ec);
    }
    fs::path Path() const { return Folder / "registry"; }

private:
    fs::path Folder;
};

void BM_LoadValuesInOneKey(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = "MVREG1\nK Software\\Values\n";
    // One K line is followed by n value lines: for n = 2 they are "D v0 0" and "D v1 1".
    for (int64_t i = 0; i < n; ++i)
        text += "D v" + std::to_string(i) + " " + std::to_string(i) + "\n";
    TRegistryFile file(text);
    for (auto _ : state) {
        mv::platform::TRegistry reg(file.Path());
        benchmark::DoNotOptimize(reg.KeyExists("\\Software\\Values"));
    }
    state.SetComplexityN(n);
}
// The sizes run are 1000, 1024, 4096, 16384 and 64000: both ends plus the powers of 4 between
// them.
BENCHMARK(BM_LoadValuesInOneKey)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();

void BM_LoadManyKeys(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = "MVREG1\n";
    for (int64_t i = 0; i < n; ++i)
        text += "K Software\\Keys\\k" + std::to_string(i) + "\nD a 1\nS b text\n";
    TRegistryFile file(text);
    for (auto _ : state) {
        mv::platform::TRegistry reg(file.Path());
        benchmark::DoNotOptimize(reg.KeyExists("\\Software\\Keys\\k0"));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadManyKeys)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();

} // namespace
