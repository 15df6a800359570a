#pragma once

#include <cstddef>

// The memory of scene nodes and their behaviours (OVXobject and OVXbehaviour
// allocate through it): a block pool of the scene's own (foundation/BlockPool.h),
// apart from the graph library's, since the GUI thread makes scene nodes while
// a worker makes graph elements. A scene gains objects by the thousand while a
// transformation unit runs; freed blocks are kept for the next node of their
// size class, and memory the pool holds is never returned. Blocks are aligned
// to 32 bytes, which puts a row of shapes on cache-line boundaries.
//
// Sizes above a few kilobytes, and every size in builds with the address
// sanitizer (so that it still sees leaks and uses after free), go to the
// global operator new and delete.
//
// Thread safety: the pool's own mutex (a leaf lock) guards it, so nodes may be
// made and destroyed on any thread. The pool is never destroyed, so nodes that
// outlive static destruction can still be deleted.
namespace OVXnodePool {
// At least size bytes, aligned for any scene node (16 bytes); throws
// std::bad_alloc when the system has no memory.
void* allocate(std::size_t size);
// Gives back a block from allocate with the same size (a block made elsewhere
// goes to the global operator delete).
void release(void* block, std::size_t size) noexcept;
// Whether blocks are pooled at all (not in address-sanitizer builds).
bool pooling();
}  // namespace OVXnodePool
