#pragma once

#include <cstddef>

// The memory of scene nodes and their behaviours (OVXobject and OVXbehaviour
// allocate through it). A scene gains objects by the thousand while a
// transformation unit runs, and fresh pages from the system are costly:
// blocks come from large regions (transparent huge pages where the system
// grants them), and a freed block is kept for the next node of its size
// class rather than given back. Memory the pool holds is never returned; a
// program that built a large scene once reuses it for the next.
//
// Sizes above a few kilobytes, and every size in builds with the address
// sanitizer (so that it still sees leaks and uses after free), go to the
// global operator new and delete.
//
// Thread safety: one mutex of its own guards the pool (a leaf lock), so nodes
// may be made and destroyed on any thread. The pool is never destroyed, so
// nodes that outlive static destruction can still be deleted.
namespace OVXnodePool {
// At least size bytes, aligned for any scene node (16 bytes); throws
// std::bad_alloc when the system has no memory.
void* allocate(std::size_t size);
// Gives back a block from allocate with the same size.
void release(void* block, std::size_t size) noexcept;
// Whether blocks are pooled at all (not in address-sanitizer builds).
bool pooling();
}  // namespace OVXnodePool
