// The heap's growth through operator new is advised for huge pages (the kernel shows "hg" in
// the flags of the memory it advised) past its first 64 MiB, also where the heap fell and
// grows again.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Heap.h"
#include "platform/base/Sanitized.h"

using namespace mv::platform;

namespace {

// The bytes within [From, To) of the regions the kernel holds advised for huge pages.
uintptr_t AdvisedBytes(uintptr_t From, uintptr_t To) {
    std::ifstream smaps("/proc/self/smaps");
    uintptr_t advised = 0, start = 0, end = 0;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind("VmFlags:", 0) == 0) {
            if ((line + " ").find(" hg ") != std::string::npos && end > From && start < To)
                advised += std::min(end, To) - std::max(start, From);
            continue;
        }
        char dash = 0;
        std::istringstream head(line);
        uintptr_t a = 0, b = 0;
        if (head >> std::hex >> a >> dash >> b && dash == '-') start = a, end = b;
    }
    return advised;
}

// Grows the heap by about Megabytes through operator new; the blocks stay until the result
// goes.
std::vector<std::unique_ptr<char[]>> Grow(size_t Megabytes) {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(Megabytes * 256);
    for (size_t i = 0; i < Megabytes * 256; ++i)
        blocks.emplace_back(new char[4000]);
    return blocks;
}

} // namespace

TEST(Heap, GrowthThroughNewIsAdvisedForHugePages) {
#if defined(MV_ADDRESS_SANITIZED)
    GTEST_SKIP() << "address-checked builds keep the checker's own operator new";
#endif
    TuneHeap();
    AdviseHeapGrowth();
    // The heap's first 64 MiB stay in small pages: past them first.
    const auto base = Grow(72);
    // Memory outside the heap is left as it is.
    const size_t mappedSize = 8 * HugePageSize;
    void* mapped =
        mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    for (int round = 0; round < 2; ++round) {
        const uintptr_t before = uintptr_t(sbrk(0));
        auto blocks = Grow(48);
        const uintptr_t after = uintptr_t(sbrk(0));
        ASSERT_GT(after - before, uintptr_t(32) << 20) << "round " << round;
        EXPECT_GE(AdvisedBytes(before, after), after - before - 2 * HugePageSize)
            << "round " << round;
        // The second round grows over memory the heap gave back.
        blocks.clear();
        malloc_trim(0);
        ASSERT_LT(uintptr_t(sbrk(0)), after) << "the heap was not given back";
    }
    EXPECT_EQ(AdvisedBytes(uintptr_t(mapped), uintptr_t(mapped) + mappedSize), 0u);
    munmap(mapped, mappedSize);
}
