/*
 * Forwards to one 32-byte-aligned block pool that is never destroyed.
 */
#include "scene/OVXnodePool.h"

#include "foundation/BlockPool.h"

namespace {
// constinit makes the pool ready before any dynamic initialiser allocates a node.
constinit zx::LastingBlockPool nodes{zx::BlockPool::Align32};
}

void* OVXnodePool::allocate(std::size_t size) { return nodes->allocate(size); }

void OVXnodePool::release(void* block, std::size_t size) noexcept { nodes->release(block, size); }

bool OVXnodePool::pooling() { return zx::BlockPool::pooling(); }
