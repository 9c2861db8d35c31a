#include "foundation/Memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/Exceptions.h"
#include "platform/base/Sanitized.h"

#include "tests/support/TestSupport.h"

namespace mv {
namespace {

TEST(TMemory, CapacityFollowsBucketsAndGrowth) {
    struct Step {
        int32_t size;
        int32_t capacity;
    };
    // One buffer taken through a sequence of sizes.
    // A size equal to the capacity keeps the block (1 -> 16 stays at 16). The last eight
    // steps take the 32/64 step, growing and from an empty buffer.
    const Step steps[] = {{0, 0},     {1, 16},    {16, 16},   {17, 32},   {128, 256}, {255, 256},
                          {256, 256}, {257, 321}, {300, 321}, {321, 321}, {322, 402}, {20, 32},
                          {0, 0},     {256, 320}, {300, 320}, {321, 401}, {0, 0},     {31, 32},
                          {32, 32},   {33, 64},   {0, 0},     {32, 64},   {64, 64},   {65, 128}};
    TMemory m;
    for (const auto& s : steps) {
        m.SetSize(s.size);
        EXPECT_EQ(m.Size, s.size);
        EXPECT_EQ(m.Capacity, s.capacity) << "size " << s.size;
    }
    TMemory fresh;
    fresh.SetSize(16);
    EXPECT_EQ(fresh.Capacity, 32);
    TMemory big;
    big.SetSize(4000);
    big.SetSize(5000);
    int32_t cap = big.Capacity;
    big.SetSize(4000);
    EXPECT_EQ(big.Capacity, cap);
    big.SetSize(255);
    EXPECT_EQ(big.Capacity, 256);
}

TEST(TMemory, InsertDeleteAppend) {
    TMemory m;
    m.SetData("world", 5);
    m.Insert("hello ", 0, 6);
    m.Insert("!", m.Size, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Data), size_t(m.Size)), "hello world!");
    m.Delete(5, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Data), size_t(m.Size)), "hello!");
    m.AppendWord(0x0201);
    m.AppendDWord(0x06050403);
    EXPECT_EQ(m.Size, 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m.Data[6 + i], i + 1);
    m.Delete(0, m.Size);
    EXPECT_EQ(m.Size, 0);
    EXPECT_EQ(m.Capacity, 0);
    // Appending a buffer to itself through its own pointer survives reallocation.
    m.SetData("abcdefghijklmno", 15);
    m.Append(m.Data, m.Size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Data), size_t(m.Size)),
              "abcdefghijklmnoabcdefghijklmno");
}

TEST(TMemory, AmortisedAppendAndExternalRealloc) {
    TMemory m;
    for (int i = 0; i < 100000; ++i)
        m.AppendByte(uint8_t(i));
    EXPECT_EQ(m.Size, 100000);
    EXPECT_GE(m.Capacity, m.Size);
    for (int i = 0; i < 100000; i += 9973)
        EXPECT_EQ(m.Data[i], uint8_t(i));
}

// A buffer done growing keeps only its bytes, and grows again by the capacity rule when it
// is written after all (under the sanitizers a wrong capacity shows as a write past the end).
TEST(TMemory, ShrinkToFitKeepsTheBytesAndGrowsAgain) {
    for (int32_t Size : {0, 5, 16, 100, 300, 5000}) {
        SCOPED_TRACE(Size);
        TMemory m;
        for (int32_t i = 0; i < Size; ++i)
            m.AppendByte(uint8_t(i * 7));
        m.ShrinkToFit();
        EXPECT_EQ(m.Size, Size);
        EXPECT_EQ(m.Capacity, Size);
        for (int32_t i = 0; i < 40; ++i)
            m.AppendByte(uint8_t(i + 1));
        EXPECT_GE(m.Capacity, m.Size);
        m.Delete(0, std::min(Size, 3));
        for (int32_t i = 0; i < Size - 3; ++i)
            ASSERT_EQ(m.Data[i], uint8_t((i + 3) * 7));
        EXPECT_EQ(m.Data[m.Size - 1], uint8_t(40));
    }
}

TEST(TMemory, AttachTakesTheBlockWithoutCopying) {
    TMemory m;
    m.SetData("old", 3);
    auto* block = static_cast<uint8_t*>(std::malloc(40));
    std::memcpy(block, "fresh", 5);
    m.Attach(block, 40);
    EXPECT_EQ(m.Data, block);
    EXPECT_EQ(m.Size, 40);
    EXPECT_EQ(m.Capacity, 40);
    EXPECT_EQ(std::memcmp(m.Data, "fresh", 5), 0);
}

// AddressSanitizer's allocator ends the process where the system allocator fails.
#if !defined(MV_ADDRESS_SANITIZED)
// A failed allocation leaves Size and Capacity describing the block the buffer still owns,
// so that code which catches the error (an emergency save) cannot run past it. The child
// process limits its address space to what it uses plus 512 MB.
TEST(TMemoryDeathTest, FailedGrowthKeepsTheOldBlock) {
    EXPECT_EXIT(
        {
            TMemory m;
            m.SetData("abcdefghij", 10);
            long pages = 0;
            if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            rlimit lim{};
            getrlimit(RLIMIT_AS, &lim);
            lim.rlim_cur = rlim_t(pages) * 4096 + (rlim_t(512) << 20);
            setrlimit(RLIMIT_AS, &lim);
            bool thrown = false;
            try {
                m.SetSize(1'000'000'000);
            } catch (const EOutOfMemory&) {
                thrown = true;
            }
            bool kept =
                m.Size == 10 && m.Capacity == 16 && std::memcmp(m.Data, "abcdefghij", 10) == 0;
            std::exit(thrown && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

TEST(TMemory, FileRoundTripAndMissingFile) {
    test::TempDir dir;
    TMemory m;
    m.SetData("\x00\x01\x02zz", 5);
    m.SaveToFile(dir / "a.bin");
    TMemory n;
    n.LoadFromFile(dir / "a.bin");
    ASSERT_EQ(n.Size, 5);
    EXPECT_EQ(std::memcmp(n.Data, m.Data, 5), 0);
    EXPECT_ANY_THROW(n.LoadFromFile(dir / "missing.bin"));
}

} // namespace
} // namespace mv
