// How large a benchmark's run is. scripts/bench.sh sets MV_BENCH_FULL and gets the documents and
// the counts of runs its goals are stated for. The test command runs every benchmark once as a
// smoke test (ctest label "bench", in the instrumented build): there a document is a tenth of
// its size and a counted benchmark runs once, so that a benchmark that no longer starts,
// crashes or fails its own checks is seen in seconds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace mv::bench {

inline bool FullRun() {
    static const bool Full = [] {
        const char* V = std::getenv("MV_BENCH_FULL");
        return V && *V && std::strcmp(V, "0") != 0;
    }();
    return Full;
}

// Paragraphs (or another size) of the full run; a tenth of them in the smoke run.
inline int Size(int Full) {
    return FullRun() ? Full : std::max(1, Full / 10);
}

// Runs of a counted benchmark: all of them in the full run, one in the smoke run.
inline int Runs(int Full) {
    return FullRun() ? Full : 1;
}

// A digest of bytes mixed in one after another (64-bit FNV-1a): equal digests before and
// after a change of speed show that a result did not change.
struct TDigest {
    uint64_t Value = 14695981039346656037ull;
    void Mix(const void* Bytes, size_t Size) {
        for (size_t i = 0; i < Size; ++i)
            Value = (Value ^ static_cast<const uint8_t*>(Bytes)[i]) * 1099511628211ull;
    }
};

} // namespace mv::bench
