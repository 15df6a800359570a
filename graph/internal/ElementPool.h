#pragma once

#include <cstddef>
#include <new>

#include "foundation/BlockPool.h"

// The memory of graph elements and of attributes (DirectedGraphVertex,
// DirectedGraphEdge, Attribute and every class derived from them, a plug-in's
// included): one block pool for the graph library, apart from the scene's
// (the interpreter's worker makes elements while the GUI thread makes scene
// nodes). Sizes round up to 8 bytes: a vertex takes 216, an attribute 56.
// An object of these classes made by ::new still goes to the global operator
// delete when deleted.
namespace zx {

inline constinit LastingBlockPool graphElements{BlockPool::Tight8};

}  // namespace zx
