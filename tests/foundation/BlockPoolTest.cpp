// The block pool: size classes, reuse, blocks it did not make, several
// threads. This program replaces the global operator delete to see which
// blocks reach it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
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

constinit zx::LastingBlockPool poolA;
constinit zx::LastingBlockPool poolB;

bool pooled(std::size_t size) { return BlockPool::pooling() && size > 0 && size <= BlockPool::largestBlock; }

// Sizes around the granule and around the largest pooled size, with the
// vertex and edge sizes of a graph among them.
const std::size_t sizes[] = {1, 15, 16, 17, 144, 216, 4080, 4095, 4096, 4097, 100000};

TEST(BlockPool, BlocksOfEverySizeAreAlignedDistinctAndOwnedOnlyWhenPooled)
{
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (int round = 0; round < 40; round++)
        for (std::size_t size : sizes) {
            auto* b = static_cast<unsigned char*>(poolA->allocate(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
            EXPECT_EQ(poolA->owns(b), pooled(size)) << size;
            EXPECT_FALSE(poolB->owns(b));
            std::memset(b, static_cast<int>(blocks.size() & 0xFF), size);
            blocks.emplace_back(b, size);
        }
    for (std::size_t i = 0; i < blocks.size(); i++)
        for (std::size_t j = 0; j < blocks[i].second; j += 61)
            ASSERT_EQ(blocks[i].first[j], i & 0xFF) << "block " << i << " overwritten";
    for (auto& [b, size] : blocks) {
        lastGlobalDelete = nullptr;
        poolA->release(b, size);
        EXPECT_EQ(lastGlobalDelete == b, !pooled(size)) << size;
    }
}

TEST(BlockPool, AFreedBlockServesTheNextBlockOfItsClassOnly)
{
    if (!BlockPool::pooling())
        GTEST_SKIP() << "no pooling in this build";
    void* freed = poolA->allocate(200);
    poolA->release(freed, 200);
    void* other = poolA->allocate(100);  // another class
    void* inB = poolB->allocate(200);    // another pool
    void* again = poolA->allocate(208);  // 200 and 208 share a class
    EXPECT_NE(other, freed);
    EXPECT_NE(inB, freed);
    EXPECT_EQ(again, freed);
    // A block given back through the wrong pool goes home.
    poolA->release(inB, 200);
    EXPECT_EQ(poolB->allocate(200), inB);
    poolA->release(other, 100);
    poolA->release(again, 208);
    poolB->release(inB, 200);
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

// Threads make and free blocks of one pool, and free blocks other threads
// made; a block handed out twice at once would show as a changed stamp (and
// as a race to the thread sanitizer).
struct Held {
    std::uint64_t* block;
    std::size_t size;
    std::uint64_t stamp;
    bool intact() const { return block[0] == stamp && block[size / 8 - 1] == stamp; }
};

TEST(BlockPool, ThreadsShareAPool)
{
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    std::mutex exchangeLock;
    std::vector<Held> exchange;
    std::atomic<int> damaged{0};
    auto giveBack = [&](const Held& h) {
        if (!h.intact())
            damaged++;
        poolA->release(h.block, h.size);
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([&, t] {
            std::vector<Held> mine;
            for (int i = 0; i < rounds; i++) {
                const std::size_t size = 16 + 8 * static_cast<std::size_t>((i * 7 + t) % 40);
                Held h{static_cast<std::uint64_t*>(poolA->allocate(size)), size,
                       (std::uint64_t(t) << 32) | std::uint64_t(i)};
                h.block[0] = h.block[size / 8 - 1] = h.stamp;
                if (i % 3 == 0) {
                    std::lock_guard<std::mutex> guard(exchangeLock);
                    exchange.push_back(h);
                } else {
                    mine.push_back(h);
                }
                if (i % 5 == 0 && !mine.empty()) {
                    std::swap(mine[mine.size() / 2], mine.back());
                    giveBack(mine.back());
                    mine.pop_back();
                }
                if (i % 4 == 0) {
                    std::lock_guard<std::mutex> guard(exchangeLock);
                    if (!exchange.empty()) {
                        giveBack(exchange.back());
                        exchange.pop_back();
                    }
                }
            }
            for (const Held& h : mine)
                giveBack(h);
        });
    for (std::thread& w : workers)
        w.join();
    for (const Held& h : exchange)
        giveBack(h);
    EXPECT_EQ(damaged.load(), 0);
}

}  // namespace
