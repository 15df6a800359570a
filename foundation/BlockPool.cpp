#include "foundation/BlockPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "foundation/Thread.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZX_BLOCK_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZX_BLOCK_POOL_OFF 1
#endif
#endif

namespace {

constinit std::atomic<bool (*)()> faultInjection{nullptr};

#ifndef ZX_BLOCK_POOL_OFF

constexpr unsigned regionShift = 21;  // one transparent huge page
constexpr std::size_t regionSize = std::size_t(1) << regionShift;
constexpr std::size_t runSize = std::size_t(64) << 10;

// ---- the region table -------------------------------------------------------
// Which pool owns each region of the user address space (47 bits on x86-64
// without hints to mmap): a top array of leaves, each leaf covering 16 GiB.
// Entries are written once, when a region is made (before any of its blocks is
// handed out), and read without a lock.

constexpr unsigned addressBits = 47;
constexpr unsigned leafBits = 13;
constexpr std::size_t leafSize = std::size_t(1) << leafBits;
constexpr std::size_t topSize = std::size_t(1) << (addressBits - regionShift - leafBits);

struct Leaf {
    std::atomic<zx::BlockPool*> owner[leafSize];
};

constinit std::atomic<Leaf*> regionTable[topSize] = {};

zx::BlockPool* ownerOf(const void* p)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    if (address >> addressBits)
        return nullptr;
    const std::uintptr_t region = address >> regionShift;
    const Leaf* leaf = regionTable[region >> leafBits].load(std::memory_order_acquire);
    return leaf ? leaf->owner[region & (leafSize - 1)].load(std::memory_order_acquire) : nullptr;
}

// Leaves come straight from the system, so that the table never asks the
// global operator new (which a test may make fail).
Leaf* leafFor(std::uintptr_t region)
{
    std::atomic<Leaf*>& slot = regionTable[region >> leafBits];
    if (Leaf* leaf = slot.load(std::memory_order_acquire))
        return leaf;
    void* raw = mmap(nullptr, sizeof(Leaf), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    Leaf* made = new (raw) Leaf();
    Leaf* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return made;
    munmap(raw, sizeof(Leaf));  // another pool's thread was first
    return expected;
}

// ---- regions ----------------------------------------------------------------

// size bytes (a multiple of the region size) straight from the system,
// aligned to the region size so that the system can back them with huge pages
// (and advised to); what the alignment leaves over is given back at once.
char* mapAligned(std::size_t size)
{
    void* raw = mmap(nullptr, size + regionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + regionSize - 1) & ~(regionSize - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + size;
    const std::uintptr_t rawEnd = start + size + regionSize;
    if (rawEnd > tail)
        munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char*>(aligned);
}

// A new region of owner, aligned to its size so that the table can find it by
// its address.
char* newRegion(zx::BlockPool* owner)
{
    char* region = mapAligned(regionSize);
    const auto aligned = reinterpret_cast<std::uintptr_t>(region);
    Leaf* leaf = (aligned >> addressBits) ? nullptr : leafFor(aligned >> regionShift);
    if (!leaf) {
        munmap(region, regionSize);
        throw std::bad_alloc();
    }
    leaf->owner[(aligned >> regionShift) & (leafSize - 1)].store(owner, std::memory_order_release);
    return region;
}

// ---- pages made ahead -----------------------------------------------------------
// One lasting thread makes the pages of regions the pools mapped ahead: it
// writes a zero into each page of a region (which is all zeros and belongs to
// no one yet), then marks the region ready, and only then may its pool take
// it. The system makes a page on that first write, and faults of a thread take
// no lock that the pool's thread needs for its own growth (a madvise() that
// made them would hold the process's memory map meanwhile). Requests wait in a
// small ring; one that does not fit is ready at once, and its pages are then
// made on their first touch as before. Made on the first request of a process
// (a child made by fork makes its own: its parent's thread is not in it),
// never stopped and never destroyed.
class PageMaker : public Thread {
public:
    // Makes the pages of size bytes at start, which nothing else touches
    // until *ready is set.
    static void ask(char* start, std::size_t size, std::atomic<bool>* ready)
    {
        static std::mutex making;
        static std::atomic<PageMaker*> current{nullptr};
        const pid_t process = getpid();
        PageMaker* maker = current.load(std::memory_order_acquire);
        if (!maker || maker->m_process != process) {
            std::lock_guard<std::mutex> guard(making);
            maker = current.load(std::memory_order_acquire);
            if (!maker || maker->m_process != process) {
                maker = new (std::nothrow) PageMaker(process);
                // Without a thread the request is never served: nothing asks.
                if (maker && !maker->start()) {
                    delete maker;
                    maker = nullptr;
                }
                if (!maker) {
                    ready->store(true, std::memory_order_release);
                    return;
                }
                current.store(maker, std::memory_order_release);
            }
        }
        if (!maker->push(Request{start, size, ready}))
            ready->store(true, std::memory_order_release);
    }

    void step() override
    {
        Request r;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_count > 0; });
            r = m_ring[m_first];
            m_first = (m_first + 1) % ringSize;
            m_count--;
        }
        volatile char* page = r.start;
        for (std::size_t at = 0; at < r.size; at += pageSize)
            page[at] = 0;
        r.ready->store(true, std::memory_order_release);
    }

private:
    struct Request {
        char* start = nullptr;
        std::size_t size = 0;
        std::atomic<bool>* ready = nullptr;
    };
    static constexpr unsigned ringSize = 64;
    static constexpr std::size_t pageSize = 4096;

    explicit PageMaker(pid_t process) : m_process(process) {}

    bool push(const Request& r)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_count == ringSize)
                return false;
            m_ring[(m_first + m_count) % ringSize] = r;
            m_count++;
        }
        m_wake.notify_one();
        return true;
    }

    const pid_t m_process;
    std::mutex m_lock;  // guards the ring (a leaf lock)
    std::condition_variable m_wake;
    Request m_ring[ringSize];
    unsigned m_first = 0;
    unsigned m_count = 0;
};

#endif

}  // namespace

namespace zx {

void* BlockPool::allocate(std::size_t size)
{
#ifdef ZX_BLOCK_POOL_OFF
    return ::operator new(size);
#else
    if (size == 0 || size > largestBlock)
        return ::operator new(size);
    if (bool (*failNow)() = faultInjection.load(std::memory_order_relaxed); failNow && failNow())
        throw std::bad_alloc();
    const std::size_t c = classOf(size);
    std::lock_guard<std::mutex> guard(m_mutex);
    if (FreeBlock* b = m_free[c]) {
        // Freed blocks go cold while they wait: the next one is asked for now,
        // so that it has arrived by the time it is handed out.
        if ((m_free[c] = b->next))
            __builtin_prefetch(b->next, 1);
        return b;
    }
    return carve(c);
#endif
}

#ifndef ZX_BLOCK_POOL_OFF
// From the class's run, or a new run when its rest is too small (that rest is
// left unused: it is less than one block of 64 KiB). Runs start at multiples
// of 64 KiB, so a block's alignment follows from its size.
void* BlockPool::carve(std::size_t c)
{
    const std::size_t blockSize = (c + 1) << m_shift;
    Run& run = m_runs[c];
    if (static_cast<std::size_t>(run.end - run.next) < blockSize) {
        if (m_bump == m_end) {
            m_bump = takeRegion();
            m_end = m_bump + regionSize;
        }
        run.next = m_bump;
        run.end = m_bump + runSize;
        m_bump += runSize;
    }
    void* block = run.next;
    run.next += blockSize;
    return block;
}

char* BlockPool::takeRegion()
{
    char* region = nullptr;
    if (m_aheadCount) {
        // A region made ahead once its pages are made (in a child made by
        // fork, whatever its state: no thread of this process touches it).
        Ahead& first = m_ahead[m_aheadFirst];
        if (first.ready.load(std::memory_order_acquire) || getpid() != m_aheadProcess) {
            region = first.region;
            m_aheadFirst = (m_aheadFirst + 1) % aheadRegions;
            m_aheadCount--;
        }
    }
    if (!region)
        region = newRegion(this);
    if (m_regionsTaken < aheadAfter) {
        m_regionsTaken++;
        return region;
    }
    try {
        while (m_aheadCount < aheadRegions) {
            Ahead& next = m_ahead[(m_aheadFirst + m_aheadCount) % aheadRegions];
            next.region = newRegion(this);
            next.ready.store(false, std::memory_order_relaxed);
            m_aheadProcess = getpid();
            m_aheadCount++;
            PageMaker::ask(next.region, regionSize, &next.ready);
        }
    } catch (const std::bad_alloc&) {
        // No room to map ahead: the region taken serves as it is.
    }
    return region;
}
#endif

void BlockPool::release(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
#ifdef ZX_BLOCK_POOL_OFF
    (void)size;
    ::operator delete(block);
#else
    if (BlockPool* owner = ownerOf(block))
        owner->keep(block, size);
    else
        ::operator delete(block);
#endif
}

#ifndef ZX_BLOCK_POOL_OFF
void BlockPool::keep(void* block, std::size_t size) noexcept
{
    const std::size_t c = classOf(size);
    auto* b = static_cast<FreeBlock*>(block);
    std::lock_guard<std::mutex> guard(m_mutex);
    b->next = m_free[c];
    m_free[c] = b;
}
#endif

bool BlockPool::owns(const void* block) const noexcept
{
#ifdef ZX_BLOCK_POOL_OFF
    (void)block;
    return false;
#else
    return block && ownerOf(block) == this;
#endif
}

bool BlockPool::pooling() noexcept
{
#ifdef ZX_BLOCK_POOL_OFF
    return false;
#else
    return true;
#endif
}

void BlockPool::setFaultInjection(bool (*failNow)()) noexcept
{
    faultInjection.store(failNow, std::memory_order_relaxed);
}

// ---- large tables ---------------------------------------------------------------

#ifndef ZX_BLOCK_POOL_OFF
namespace {

// A large table's mapping: its size rounded up to whole huge pages, so that
// its last stretch is one too.
std::size_t mappedSize(std::size_t size)
{
    return (size + regionSize - 1) & ~(regionSize - 1);
}

}  // namespace
#endif

void* allocateZeroedTable(std::size_t size)
{
#ifndef ZX_BLOCK_POOL_OFF
    if (size >= largeTable) {
        if (bool (*failNow)() = faultInjection.load(std::memory_order_relaxed); failNow && failNow())
            throw std::bad_alloc();
        return mapAligned(mappedSize(size));
    }
#endif
    void* table = ::operator new(size ? size : 1);
    std::memset(table, 0, size);
    return table;
}

void releaseZeroedTable(void* table, std::size_t size) noexcept
{
    if (!table)
        return;
#ifndef ZX_BLOCK_POOL_OFF
    if (size >= largeTable) {
        munmap(table, mappedSize(size));
        return;
    }
#endif
    (void)size;
    ::operator delete(table);
}

}  // namespace zx
