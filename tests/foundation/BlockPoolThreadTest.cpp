// Several threads making and freeing blocks of one pool. Run under
// ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/BlockPool.h"

namespace {

constinit zx::LastingBlockPool shared{zx::BlockPool::Tight8};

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
        shared->release(h.block, h.size);
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([&, t] {
            std::vector<Held> mine;
            for (int i = 0; i < rounds; i++) {
                const std::size_t size = 16 + 8 * static_cast<std::size_t>((i * 7 + t) % 40);
                Held h{static_cast<std::uint64_t*>(shared->allocate(size)), size,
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
