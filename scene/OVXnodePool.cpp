#include "scene/OVXnodePool.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZX_NODE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZX_NODE_POOL_OFF 1
#endif
#endif

#ifndef ZX_NODE_POOL_OFF
namespace {

constexpr std::size_t granule = 32;     // size classes step by this (keeps 16-byte alignment)
constexpr std::size_t largest = 4096;   // larger blocks bypass the pool
constexpr std::size_t classes = largest / granule;
constexpr std::size_t regionSize = std::size_t(2) << 20;  // one transparent huge page

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    FreeBlock* freeLists[classes] = {};
    char* bump = nullptr;  // the unused rest of the newest region
    char* end = nullptr;
};

Pool& pool()
{
    static Pool* p = new Pool;  // never destroyed, see the header
    return *p;
}

std::size_t classOf(std::size_t size) { return (size + granule - 1) / granule - 1; }

// A new region aligned to its size, so that the system can back it with one
// huge page; what the alignment leaves over is given back at once.
char* newRegion()
{
    void* raw = mmap(nullptr, 2 * regionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + regionSize - 1) & ~(regionSize - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + regionSize;
    const std::uintptr_t rawEnd = start + 2 * regionSize;
    if (rawEnd > tail)
        munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
    auto* region = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(region, regionSize, MADV_HUGEPAGE);
#endif
    return region;
}

}  // namespace
#endif

void* OVXnodePool::allocate(std::size_t size)
{
#ifdef ZX_NODE_POOL_OFF
    return ::operator new(size);
#else
    if (size == 0 || size > largest)
        return ::operator new(size);
    const std::size_t c = classOf(size);
    const std::size_t blockSize = (c + 1) * granule;
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.mutex);
    if (FreeBlock* b = p.freeLists[c]) {
        p.freeLists[c] = b->next;
        return b;
    }
    if (static_cast<std::size_t>(p.end - p.bump) < blockSize) {
        // The rest of the old region goes to the free list of the largest
        // class that fits it, in one block.
        const auto rest = static_cast<std::size_t>(p.end - p.bump);
        if (rest >= granule) {
            auto* b = reinterpret_cast<FreeBlock*>(p.bump);
            const std::size_t restClass = rest / granule - 1;
            b->next = p.freeLists[restClass];
            p.freeLists[restClass] = b;
        }
        p.bump = newRegion();
        p.end = p.bump + regionSize;
    }
    void* block = p.bump;
    p.bump += blockSize;
    return block;
#endif
}

void OVXnodePool::release(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
#ifdef ZX_NODE_POOL_OFF
    (void)size;
    ::operator delete(block);
#else
    if (size == 0 || size > largest) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = classOf(size);
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.mutex);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.freeLists[c];
    p.freeLists[c] = b;
#endif
}

bool OVXnodePool::pooling()
{
#ifdef ZX_NODE_POOL_OFF
    return false;
#else
    return true;
#endif
}
