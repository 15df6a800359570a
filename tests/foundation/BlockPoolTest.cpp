// The block pool: size classes, reuse, blocks it did not make. This program
// replaces the global operator delete to see which blocks reach it (so it is
// not built with the thread sanitizer, whose runtime brings its own; threads
// are in BlockPoolThreadTest.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/BlockPool.h"

namespace {
thread_local const void* lastGlobalDelete = nullptr;
}

void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    lastGlobalDelete = p;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    lastGlobalDelete = p;
    std::free(p);
}

namespace {

using zx::BlockPool;

constinit zx::LastingBlockPool poolA{BlockPool::Align16};
constinit zx::LastingBlockPool poolB{BlockPool::Align32};
constinit zx::LastingBlockPool tight{BlockPool::Tight8};

bool pooled(std::size_t size) { return BlockPool::pooling() && size > 0 && size <= BlockPool::largestBlock; }

// Sizes around the granules and around the largest pooled size, with the
// vertex, edge and attribute sizes of a graph among them.
const std::size_t sizes[] = {1, 8, 15, 16, 17, 24, 56, 128, 216, 4080, 4088, 4095, 4096, 4097, 100000};

// The alignment a block of that size must have in a Tight8 pool: 16 when its
// rounded size is a multiple of 16.
std::uintptr_t tightAlignment(std::size_t size) { return (size + 7) / 8 % 2 ? 8 : 16; }

TEST(BlockPool, BlocksOfEverySizeAreAlignedDistinctAndOwnedOnlyWhenPooled)
{
    struct Made {
        unsigned char* block;
        std::size_t size;
        BlockPool* pool;
    };
    std::vector<Made> blocks;
    for (int round = 0; round < 40; round++)
        for (std::size_t size : sizes)
            for (BlockPool* pool : {&*poolA, &*poolB, &*tight}) {
                auto* b = static_cast<unsigned char*>(pool->allocate(size));
                const std::uintptr_t alignment =
                    pool == &*poolA ? 16 : pool == &*poolB ? (pooled(size) ? 32 : 16) : tightAlignment(size);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignment, 0u) << size;
                EXPECT_EQ(pool->owns(b), pooled(size)) << size;
                for (BlockPool* other : {&*poolA, &*poolB, &*tight})
                    EXPECT_TRUE(other == pool || !other->owns(b));
                std::memset(b, static_cast<int>(blocks.size() & 0xFF), size);
                blocks.push_back({b, size, pool});
            }
    for (std::size_t i = 0; i < blocks.size(); i++)
        for (std::size_t j = 0; j < blocks[i].size; j += 61)
            ASSERT_EQ(blocks[i].block[j], i & 0xFF) << "block " << i << " overwritten";
    for (const Made& m : blocks) {
        lastGlobalDelete = nullptr;
        m.pool->release(m.block, m.size);
        EXPECT_EQ(lastGlobalDelete == m.block, !pooled(m.size)) << m.size;
    }
}

TEST(BlockPool, AFreedBlockServesTheNextBlockOfItsClassOnly)
{
    if (!BlockPool::pooling())
        GTEST_SKIP() << "no pooling in this build";
    struct Case {
        BlockPool* pool;
        std::size_t freed, sameClass, otherClass;
    };
    for (const Case& k : {Case{&*poolA, 200, 208, 216}, Case{&*tight, 216, 210, 224}, Case{&*tight, 56, 49, 48}}) {
        void* freed = k.pool->allocate(k.freed);
        k.pool->release(freed, k.freed);
        void* other = k.pool->allocate(k.otherClass);
        void* inB = poolB->allocate(k.freed);  // another pool
        void* again = k.pool->allocate(k.sameClass);
        EXPECT_NE(other, freed) << k.freed;
        EXPECT_NE(inB, freed) << k.freed;
        EXPECT_EQ(again, freed) << k.freed;
        // A block given back through the wrong pool goes home.
        k.pool->release(inB, k.freed);
        EXPECT_EQ(poolB->allocate(k.freed), inB) << k.freed;
        k.pool->release(other, k.otherClass);
        k.pool->release(again, k.sameClass);
        poolB->release(inB, k.freed);
    }
}

TEST(BlockPool, BlocksNoPoolMadeGoToTheGlobalDelete)
{
    void* foreign = ::operator new(216);
    lastGlobalDelete = nullptr;
    poolA->release(foreign, 216);
    EXPECT_EQ(lastGlobalDelete, foreign);
    void* next = poolA->allocate(216);
    EXPECT_TRUE(next != foreign || !BlockPool::pooling());  // malloc may reuse it, the pool never
    EXPECT_EQ(poolA->owns(next), BlockPool::pooling());
    poolA->release(next, 216);
}

TEST(BlockPool, InjectedFaultsFailPooledAllocations)
{
    if (!BlockPool::pooling())
        GTEST_SKIP() << "no pooling in this build (the global operator new fails instead)";
    BlockPool::setFaultInjection([] { return true; });
    EXPECT_THROW(poolA->allocate(64), std::bad_alloc);
    BlockPool::setFaultInjection(nullptr);
    void* b = poolA->allocate(64);
    EXPECT_TRUE(poolA->owns(b));
    poolA->release(b, 64);
}

// Large tables come zeroed and writable at every size around the point where
// they start to come from the system (aligned there to whole huge pages), and
// a table given back and asked for again is zeroed again.
TEST(BlockPool, ZeroedTablesOfEverySize)
{
    const std::size_t large = zx::largeTable;
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4096), large - 1, large, large + 1, 3 * large + 5}) {
        for (int round = 0; round < 2; round++) {
            auto* table = static_cast<unsigned char*>(zx::allocateZeroedTable(size));
            ASSERT_NE(table, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table) % 16, 0u) << size;
            if (BlockPool::pooling() && size >= large) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table) % large, 0u) << size;
            }
            std::size_t nonZero = 0;
            for (std::size_t i = 0; i < size; i++)
                nonZero += table[i] != 0;
            EXPECT_EQ(nonZero, 0u) << size << " round " << round;
            std::memset(table, 0xa5, size);
            zx::releaseZeroedTable(table, size);
        }
    }
    zx::releaseZeroedTable(nullptr, large);
}

TEST(BlockPool, InjectedFaultsFailLargeTables)
{
    if (!BlockPool::pooling())
        GTEST_SKIP() << "no pooling in this build (the global operator new fails instead)";
    BlockPool::setFaultInjection([] { return true; });
    EXPECT_THROW(zx::allocateZeroedTable(zx::largeTable), std::bad_alloc);
    BlockPool::setFaultInjection(nullptr);
    void* table = zx::allocateZeroedTable(zx::largeTable);
    EXPECT_NE(table, nullptr);
    zx::releaseZeroedTable(table, zx::largeTable);
}

// Whether the mapping of this process that holds p carries the huge-page
// advice ("hg" among its flags in /proc/self/smaps).
bool carriesHugePageAdvice(const void* p)
{
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false, advised = false;
    char line[512];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2 && std::strchr(line, '-') < std::strchr(line, ' '))
            inside = start <= address && address < end;
        else if (inside && std::strncmp(line, "VmFlags:", 8) == 0)
            advised = std::strstr(line, " hg") != nullptr;
    }
    std::fclose(smaps);
    return advised;
}

// The heap is advised from its first step on, and a step it grows by later is
// advised once a pool takes a region. In a child process of its own: the
// settings hold for the whole process.
TEST(BlockPool, HeapKeptInHugePagesAsItGrows)
{
    if (!BlockPool::pooling())
        GTEST_SKIP() << "the sanitizer's allocator keeps the heap in this build";
    EXPECT_EXIT(
        {
            std::string problems;
            if (!zx::keepHeapInHugePages())
                problems += "not kept; ";
            // Blocks too large for any free list, so they come from the heap's
            // top.
            const std::size_t fresh = std::size_t(3) << 20;
            void* first = std::malloc(fresh);
            if (!carriesHugePageAdvice(first))
                problems += "the first block is not advised; ";
            // More than the first step of address space, in blocks the heap
            // serves (the C library writes only their headers).
            std::vector<void*> large;
            for (int i = 0; i < 40; i++)
                large.push_back(std::malloc(std::size_t(30) << 20));
            void* later = std::malloc(fresh);
            static BlockPool pool(BlockPool::Align16);
            pool.allocate(64);
            if (!carriesHugePageAdvice(later))
                problems += "a block of a later step is not advised; ";
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
