#pragma once

#include <cstdint>

class OVXobject;

// The table of node serials: every live node under a serial that no other live
// node has, never 0 and never 0xFFFFFFFF. Serials count up from 1 and wrap,
// skipping the two reserved values and any still in use.
//
// Thread safety: one lock of its own guards the table (a leaf lock: nothing
// else is called while it is held), so nodes may be made and destroyed on any
// thread. The table is never destroyed, so nodes that outlive static
// destruction can still release their serials.
namespace OVXserials {
std::uint32_t acquire(OVXobject* node);
void release(std::uint32_t serial);
OVXobject* find(std::uint32_t serial);
// Test hook: the next serial to try.
void setNext(std::uint32_t serial);
}  // namespace OVXserials
