#pragma once

#include <cstddef>

#include "foundation/Thread.h"

// Memory for small objects that a program makes and frees by the hundred
// thousand (graph elements, scene nodes): blocks come from large regions
// (2 MiB, aligned to their size, transparent huge pages where the system grants
// them), each size class carving its blocks from runs of its own (64 KiB) so
// that objects of one kind lie together, and a freed block is kept on a free
// list of its class for the next object of that class rather than given back.
// Memory a pool holds is never returned to the system; a program that built a
// large structure once reuses it for the next. A block costs its size rounded
// up to the pool's granule, with no header.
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
// Thread safety: each pool has one lock of its own (a leaf lock: nothing else
// is locked while it is held, and it is held for a few instructions, apart
// from asking the system for a region), so blocks may be made and released on
// any thread. Pools used mostly by different threads (the interpreter's worker, the
// GUI thread) should be different pools, so that they never wait for each
// other. A pool lives for the whole process (LastingBlockPool), so objects that
// outlive static destruction can still be deleted.
namespace zx {

class BlockPool {
public:
    // Sizes up to this are pooled.
    static constexpr std::size_t largestBlock = 4096;

    // How far apart the size classes lie, and so how blocks are aligned.
    enum Granule : unsigned char {
        // Every block is aligned to 32 (an object of 616 bytes takes 640, so
        // that a row of them lies on cache-line boundaries).
        Align32 = 5,
        // Every block is aligned to 16, as the global operator new's are.
        Align16 = 4,
        // Sizes round up to 8: a block whose rounded size is a multiple of 16
        // is aligned to 16, any other to 8. Enough for an object of the size
        // asked for (an object's alignment divides its size), not for a
        // buffer that is to hold some other type.
        Tight8 = 3,
    };

    constexpr explicit BlockPool(Granule granule) : m_shift(granule) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // At least size bytes, aligned as the granule says; throws std::bad_alloc
    // when the system has no memory (or the fault injection below says so).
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
    static constexpr std::size_t classes = largestBlock / 8;
    struct FreeBlock {
        FreeBlock* next;
    };
    // The part of a class's newest run not yet handed out.
    struct Run {
        char* next = nullptr;
        char* end = nullptr;
    };

    std::size_t classOf(std::size_t size) const { return ((size - 1) >> m_shift); }
    void* carve(std::size_t c);
    void keep(void* block, std::size_t size) noexcept;

    const unsigned m_shift;                // log2 of the granule
    SpinLock m_lock;                       // guards the rest
    FreeBlock* m_free[classes] = {};
    Run m_runs[classes] = {};
    char* m_bump = nullptr;  // the runs of the newest region not yet taken
    char* m_end = nullptr;
};

// A BlockPool for the whole process: made before any constructor of the
// program runs (declare it constinit) and never destroyed.
class LastingBlockPool {
public:
    constexpr explicit LastingBlockPool(BlockPool::Granule granule) : m_pool(granule) {}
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

// ---- large tables ---------------------------------------------------------------
// Zeroed memory for a table that is made once at its full size and filled in
// place (indexes over a whole graph): from largeTable bytes up it comes
// straight from the system, aligned for transparent huge pages and advised to
// use them, already zeroed (no clearing pass, one fault per huge page where
// the system grants them); smaller tables come from the global operator new
// and are cleared. Both throw std::bad_alloc when memory runs out (or the
// fault injection above says so for a large one). Release with the size
// asked for. In address-sanitizer builds every size goes to operator new.
constexpr std::size_t largeTable = std::size_t(2) << 20;
void* allocateZeroedTable(std::size_t size);
void releaseZeroedTable(void* table, std::size_t size) noexcept;

// ---- the C library's heap ---------------------------------------------------------
// For a process that builds large graphs on a single malloc arena
// (dorva_run, and the program, whose windows build their graphs and scenes
// on the GUI thread): the C library's heap, where every global new lands
// (list nodes, attribute values, texts), is advised to use transparent huge
// pages as the pools' regions are. It grows in steps of 1 GiB of address
// space (memory is taken only where it is written), the first at once, blocks
// up to 32 MiB come from it, and it is not trimmed. On a virtual machine a
// page fault costs ten microseconds and more, and a large graph's heap takes
// tens of thousands of them in small pages. A later step is advised when the
// process next asks the system for a pool region or a large table.
// Under a limit on the process's address space or data (ulimit -v, ulimit -d)
// a step is a 64th of the limit (none under 128 MiB). Where the system
// refuses a step (the first, or a later one near the limit or where memory is
// not overcommitted), the heap goes on in the C library's small steps: the
// global operator new gets a failure handler that drops the step and tries
// again (and then leaves further failures to a handler set before, if any).
// Call it once, at the start of main. Whether the heap is kept so: not in
// sanitizer builds, whose allocators keep their own, nor without the GNU C
// library.
bool keepHeapInHugePages();

}  // namespace zx
