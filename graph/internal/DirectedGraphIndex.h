#pragma once

#include "graph/DirectedGraph.h"
#include "graph/internal/PointerMap.h"

// The graph's index of its own lists: for each vertex and edge, the node of the
// vertex or edge list that holds it. It answers membership without following
// the pointer asked about, and lets removals unlink without a search. Kept in
// step by every operation that adds or removes elements; a stale node (the
// vertex list reordered in place) is noticed and the index rebuilt.
struct DirectedGraph::Index {
    PointerMap<const DirectedGraphVertex*, VertexNode*> vertices;
    PointerMap<const DirectedGraphEdge*, EdgeNode*> edges;
};
