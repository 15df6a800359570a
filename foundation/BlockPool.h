#pragma once

#include <cstddef>
#include <mutex>

// Memory for small objects that a program makes and frees by the hundred
// thousand (graph elements, scene nodes): blocks come from large regions
// (2 MiB, aligned to their size, transparent huge pages where the system grants
// them), and a freed block is kept on a free list of its size class for the
// next object of that class rather than given back. Memory a pool holds is
// never returned to the system; a program that built a large structure once
// reuses it for the next. A block costs its size rounded up to 16 bytes, with
// no header.
//
// Sizes above largestBlock, and every size in builds with the address
// sanitizer (so that it still sees leaks and uses after free), go to the
// global operator new and delete.
//
// Blocks the pool did not hand out: release() recognises them by their address
// (a table of the regions every pool holds, read without a lock) and gives them
// to the pool that made them or, when no pool did, to the global operator
// delete: an object of a pooled class made by ::new may still be deleted
// through the class's operator delete, and no free list ever holds such a block.
//
// Thread safety: each pool has one mutex of its own (a leaf lock: nothing else
// is locked while it is held), so blocks may be made and released on any
// thread. Pools used mostly by different threads (the interpreter's worker, the
// GUI thread) should be different pools, so that they never wait for each
// other. A pool lives for the whole process (LastingBlockPool), so objects that
// outlive static destruction can still be deleted.
namespace zx {

class BlockPool {
public:
    // Sizes up to this are pooled; a class step is granule bytes.
    static constexpr std::size_t largestBlock = 4096;
    static constexpr std::size_t granule = 16;

    constexpr BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // At least size bytes, aligned to 16; throws std::bad_alloc when the system
    // has no memory (or the fault injection below says so).
    void* allocate(std::size_t size);
    // Gives back a block from allocate() with the size asked for then. A block
    // of another pool goes back to that pool, one no pool made (of any size)
    // to the global operator delete. Null is ignored.
    void release(void* block, std::size_t size) noexcept;
    // Whether the block lies in a region of this pool.
    bool owns(const void* block) const noexcept;

    // Whether blocks are pooled at all (not in address-sanitizer builds).
    static bool pooling() noexcept;

    // Test seam for running out of memory: while set, every pooled allocate()
    // of any pool first asks failNow() and throws std::bad_alloc when it
    // answers true, as the global operator new of such a test fails. Null
    // clears it. Set it before other threads use a pool.
    static void setFaultInjection(bool (*failNow)()) noexcept;

private:
    static constexpr std::size_t classes = largestBlock / granule;
    struct FreeBlock {
        FreeBlock* next;
    };

    void* carve(std::size_t blockSize);
    void keepRest();
    void keep(void* block, std::size_t size) noexcept;

    std::mutex m_mutex;
    FreeBlock* m_free[classes] = {};
    char* m_bump = nullptr;  // the unused rest of the newest region
    char* m_end = nullptr;
};

// A BlockPool for the whole process: made before any constructor of the
// program runs (declare it constinit) and never destroyed.
class LastingBlockPool {
public:
    constexpr LastingBlockPool() : m_pool() {}
    ~LastingBlockPool() {}
    LastingBlockPool(const LastingBlockPool&) = delete;
    LastingBlockPool& operator=(const LastingBlockPool&) = delete;

    BlockPool& operator*() { return m_pool; }
    BlockPool* operator->() { return &m_pool; }

private:
    union {
        BlockPool m_pool;
    };
};

}  // namespace zx
