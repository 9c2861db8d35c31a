// The generated RTF document the load and write benchmarks time: made once by the shared
// generator script into the temporary folder and read back from there on later runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mv::bench {

// The bytes of a generated document of Paragraphs paragraphs, and its file in Path; empty
// when the generator is absent or fails (the benchmark then skips).
inline std::string GeneratedRtf(int Paragraphs, std::string* Path = nullptr) {
    const std::filesystem::path Gen = std::filesystem::path(MV_SHARED_DIR) / "bench" / "gen_rtf.py";
    if (!std::filesystem::exists(Gen)) return {};
    const std::filesystem::path Out = std::filesystem::temp_directory_path() /
                                      ("mv_loadbench_" + std::to_string(Paragraphs) + ".rtf");
    if (!std::filesystem::exists(Out)) {
        const std::string Cmd = "python3 '" + Gen.string() + "' " + std::to_string(Paragraphs) +
                                " '" + Out.string() + "' >/dev/null";
        if (std::system(Cmd.c_str()) != 0) return {};
    }
    std::ifstream In(Out, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    if (Path) *Path = Out.string();
    return S.str();
}

} // namespace mv::bench
