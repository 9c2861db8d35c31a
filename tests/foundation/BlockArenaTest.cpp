#include "foundation/BlockArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace mv {
namespace {

TEST(TBlockArena, SizeClassesHoldTheirSizesWithLittleWaste) {
    // Size -> the size of its class.
    const std::pair<size_t, size_t> Cases[] = {{0, 16},
                                               {1, 16},
                                               {16, 16},
                                               {17, 32},
                                               {128, 128},
                                               {129, 144},
                                               {144, 144},
                                               {145, 160},
                                               {256, 256},
                                               {257, 288},
                                               {1000, 1024},
                                               {1025, 1152},
                                               {5610, 5632},
                                               {MaxArenaBlock - 1, MaxArenaBlock},
                                               {MaxArenaBlock, MaxArenaBlock}};
    for (const auto& [Size, Expected] : Cases)
        EXPECT_EQ(TBlockArena::ClassSize(TBlockArena::ClassOf(Size)), Expected) << Size;
    // Every size up to the largest class: its class holds it, the class below does not, and
    // past 128 bytes at most an eighth is lost.
    int32_t Last = 0;
    for (size_t Size = 1; Size <= MaxArenaBlock; Size += Size < 4096 ? 1 : 61) {
        const int32_t C = TBlockArena::ClassOf(Size);
        ASSERT_GE(C, Last) << Size;
        ASSERT_LT(C, TBlockArena::Classes) << Size;
        ASSERT_GE(TBlockArena::ClassSize(C), Size);
        if (C > 0) ASSERT_LT(TBlockArena::ClassSize(C - 1), Size);
        if (Size > 128) ASSERT_LE(TBlockArena::ClassSize(C) - Size, Size / 8) << Size;
        Last = C;
    }
}

// Blocks of mixed sizes over more than one region: none overlaps another (each keeps its own
// bytes), freed blocks serve the next blocks of their classes, and when none is left in use
// the regions go back.
TEST(TBlockArena, BlocksKeepTheirBytesAreReusedAndTheRegionsGoBack) {
    TBlockArena Arena;
    struct TBlock {
        uint8_t* At;
        size_t Size;
    };
    std::vector<TBlock> Blocks;
    const size_t Sizes[] = {24, 100, 300, 5000, 70000, MaxArenaBlock};
    size_t Total = 0;
    for (int i = 0; Total < ArenaRegionSize + ArenaRegionSize / 2; ++i) {
        const size_t Size = Sizes[size_t(i) % std::size(Sizes)];
        auto* At = static_cast<uint8_t*>(Arena.Allocate(Size));
        ASSERT_EQ(uintptr_t(At) % 16, 0u);
        std::memset(At, uint8_t(i), Size);
        Blocks.push_back({At, Size});
        Total += TBlockArena::ClassSize(TBlockArena::ClassOf(Size));
    }
    EXPECT_EQ(Arena.BytesInUse(), Total);
    EXPECT_EQ(Arena.BytesMapped(), 2 * ArenaRegionSize);
    auto Intact = [&](size_t i) {
        const TBlock& B = Blocks[i];
        for (size_t k = 0; k < B.Size; ++k)
            if (B.At[k] != uint8_t(i)) return false;
        return true;
    };
    for (size_t i = 0; i < Blocks.size(); ++i)
        ASSERT_TRUE(Intact(i)) << i;

    // Every other block freed, then as many of the same sizes asked for: the same addresses.
    std::set<uint8_t*> Freed, Again;
    for (size_t i = 0; i < Blocks.size(); i += 2) {
        Arena.Free(Blocks[i].At, Blocks[i].Size);
        Freed.insert(Blocks[i].At);
    }
    for (size_t i = 0; i < Blocks.size(); i += 2) {
        Blocks[i].At = static_cast<uint8_t*>(Arena.Allocate(Blocks[i].Size));
        std::memset(Blocks[i].At, uint8_t(i), Blocks[i].Size);
        Again.insert(Blocks[i].At);
    }
    EXPECT_EQ(Again, Freed);
    EXPECT_EQ(Arena.BytesMapped(), 2 * ArenaRegionSize);
    for (size_t i = 0; i < Blocks.size(); ++i)
        ASSERT_TRUE(Intact(i)) << i;

    // A block past the largest class comes from the heap and is not counted.
    void* Large = Arena.Allocate(MaxArenaBlock + 1);
    std::memset(Large, 1, MaxArenaBlock + 1);
    EXPECT_EQ(Arena.BytesInUse(), Total);
    Arena.Free(Large, MaxArenaBlock + 1);

    for (size_t i = 0; i < Blocks.size(); ++i) {
        EXPECT_GT(Arena.BytesMapped(), 0u);
        Arena.Free(Blocks[i].At, Blocks[i].Size);
    }
    EXPECT_EQ(Arena.BytesInUse(), 0u);
    EXPECT_EQ(Arena.BytesMapped(), 0u);
    // And the arena starts over.
    void* Next = Arena.Allocate(40);
    EXPECT_EQ(Arena.BytesMapped(), ArenaRegionSize);
    Arena.Free(Next, 40);
}

// The containers over the shared arena and over large blocks keep what is put in them as any
// container does, through growth.
TEST(TBlockArena, ContainersOverTheArenaAndLargeBlocks) {
    std::vector<int32_t, TArenaAllocator<int32_t>> Small;
    TLargeVector<int32_t> Large;
    for (int32_t i = 0; i < 1 << 20; ++i) {
        Small.push_back(i);
        Large.push_back(-i);
    }
    for (int32_t i = 0; i < 1 << 20; i += 997) {
        ASSERT_EQ(Small[size_t(i)], i);
        ASSERT_EQ(Large[size_t(i)], -i);
    }
    std::basic_string<char, std::char_traits<char>, TArenaAllocator<char>> Text;
    for (int i = 0; i < 1000; ++i)
        Text += "word ";
    EXPECT_EQ(Text.size(), 5000u);
    EXPECT_EQ(Text.substr(4995), "word ");
}

} // namespace
} // namespace mv
