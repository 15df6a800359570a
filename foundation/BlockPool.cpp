#include "foundation/BlockPool.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZX_BLOCK_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZX_BLOCK_POOL_OFF 1
#endif
#endif

// The thread sanitizer's allocator serves malloc from mappings of its own.
#if defined(__SANITIZE_THREAD__)
#define ZX_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZX_HEAP_SANITIZED 1
#endif
#endif

#if !defined(ZX_BLOCK_POOL_OFF) && !defined(ZX_HEAP_SANITIZED) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
#define ZX_HEAP_KEPT 1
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

// ---- the C library's heap ------------------------------------------------------
// Where the heap ended when its growth was last advised; 0 while
// keepHeapInHugePages() was not called.

constinit std::atomic<std::uintptr_t> heapAdvisedTo{0};

#ifdef ZX_HEAP_KEPT

// Whether the heap still grows in steps of its own (M_TOP_PAD), and the
// operator new failure handler that was there before ours.
constinit std::atomic<bool> heapPadded{false};
constinit std::atomic<std::new_handler> handlerBefore{nullptr};

// The C library's own padding of each growth of the heap.
constexpr int defaultTopPad = 128 << 10;

// The heap's step: 1 GiB of address space, or a 64th of a limit on the
// process's address space or data (ulimit -v, ulimit -d) in whole huge pages,
// 0 under 128 MiB. Each growth asks the system for a step more than it needs
// (sbrk, or mmap where that fails) and fails when it cannot have that, so
// under a limit the step must leave the blocks, the pools' regions and the
// worker's stack nearly all of it.
std::size_t heapStep()
{
    std::size_t step = std::size_t(1) << 30;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            step = std::min(step, static_cast<std::size_t>(limit.rlim_cur / 64) & ~(regionSize - 1));
    }
    return step;
}

// The heap goes on in the C library's small steps. True when it grew in steps
// of its own until now.
bool dropHeapStep() noexcept
{
    if (!heapPadded.exchange(false))
        return false;
    mallopt(M_TOP_PAD, defaultTopPad);
    return true;
}

// operator new calls this when malloc failed, and tries again when it
// returns: a growth of the heap may have failed for its step alone (an
// address-space limit, a system that does not overcommit memory), so the
// first failure drops the step. Later ones are the previous handler's, or
// std::bad_alloc.
void onAllocationFailure()
{
    if (dropHeapStep())
        return;
    if (std::new_handler before = handlerBefore.load())
        before();
    else
        throw std::bad_alloc();
}

#endif

// Advises what the heap grew by since the last call. Growth glues on to the
// advised part (madvise merges mappings with the same flags), so the heap stays
// one mapping or a few.
void adviseHeapGrowth() noexcept
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    std::uintptr_t from = heapAdvisedTo.load(std::memory_order_relaxed);
    if (!from)
        return;
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (to == from || !heapAdvisedTo.compare_exchange_strong(from, to, std::memory_order_relaxed))
        return;
    if (to > from) {
        static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t start = from & ~(page - 1);
        madvise(reinterpret_cast<void*>(start), to - start, MADV_HUGEPAGE);
    }
#endif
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
    adviseHeapGrowth();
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
    std::lock_guard<SpinLock> guard(m_lock);
    if (FreeBlock* b = m_free[c]) {
        // Freed blocks go cold while they wait: the next one is asked for now,
        // so that it has arrived by the time it is handed out.
        if ((m_free[c] = b->next))
            __builtin_prefetch(b->next, 1);
        return b;
    }
    // Most blocks come from the class's run; carve() starts a new one.
    Run& run = m_runs[c];
    const std::size_t blockSize = (c + 1) << m_shift;
    if (static_cast<std::size_t>(run.end - run.next) >= blockSize) {
        void* block = run.next;
        run.next += blockSize;
        return block;
    }
    return carve(c);
#endif
}

#ifndef ZX_BLOCK_POOL_OFF
// A new run for the class, whose first block is handed out; allocate() found
// the rest of the old one too small (it is left unused: less than one block of
// 64 KiB). Runs start at multiples of 64 KiB, so a block's alignment follows
// from its size.
void* BlockPool::carve(std::size_t c)
{
    if (m_bump == m_end) {
        m_bump = newRegion(this);
        m_end = m_bump + regionSize;
    }
    Run& run = m_runs[c];
    run.next = m_bump;
    run.end = m_bump + runSize;
    m_bump += runSize;
    void* block = run.next;
    run.next += (c + 1) << m_shift;
    return block;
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
    std::lock_guard<SpinLock> guard(m_lock);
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

bool keepHeapInHugePages()
{
#ifdef ZX_HEAP_KEPT
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    if (const std::size_t bytes = heapStep()) {
        mallopt(M_TOP_PAD, static_cast<int>(bytes));
        heapPadded.store(true);
        const std::new_handler before = std::set_new_handler(&onAllocationFailure);
        if (before != &onAllocationFailure)
            handlerBefore.store(before);
    }
    // Grow the heap by its first step now (a block larger than what is free
    // at its top) and advise it from where its top starts: a large graph's
    // first megabytes are read before any pool takes a region.
    const std::size_t top = mallinfo2().keepcost;
    heapAdvisedTo.store(reinterpret_cast<std::uintptr_t>(sbrk(0)) - top, std::memory_order_relaxed);
    void* volatile step = malloc(top + 4096);  // volatile: kept by the optimiser
    if (!step)
        dropHeapStep();
    free(step);
    adviseHeapGrowth();
    return true;
#else
    return false;
#endif
}

}  // namespace zx
