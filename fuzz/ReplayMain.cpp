// Runs a fuzz target over files without libFuzzer, for builds without clang: every file named
// on the command line, and every file in the folders named there, goes once through
// LLVMFuzzerTestOneInput. An input that runs longer than a minute counts as a failure.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr unsigned kSecondsPerInput = 60;
constexpr long kMaxRssKb = 1024 * 1024;

const char* CurrentInput = "";

void OnTimeout(int) {
    static const char msg[] = "\nreplay: input ran too long: ";
    (void)!write(2, msg, sizeof msg - 1);
    (void)!write(2, CurrentInput, strlen(CurrentInput));
    (void)!write(2, "\n", 1);
    _exit(70);
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::directory_iterator(argv[i], ec))
                if (e.is_regular_file()) files.push_back(e.path().string());
        } else if (fs::exists(argv[i], ec)) {
            files.emplace_back(argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    signal(SIGALRM, OnTimeout);
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay: %s\n", f.c_str());
        CurrentInput = f.c_str();
        alarm(kSecondsPerInput);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        alarm(0);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        if (usage.ru_maxrss > kMaxRssKb) {
            std::fprintf(stderr, "replay: %s: the process used %ld MB\n", f.c_str(),
                         usage.ru_maxrss / 1024);
            return 71;
        }
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
