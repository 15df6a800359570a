#pragma once

#include "graph/DirectedGraph.h"

// Morphisms, variables and references hold vertices and edges as
// AttributedObject* or GraphVertex*, and such a pointer may outlive its element.
// These turn one into the key a graph's membership tests take without following
// it (a vertex or an edge derives from AttributedObject alone, through
// GraphVertex or GraphEdge, so the element starts where its AttributedObject
// part does), and into the element itself only once the graph said it is one of
// its own.
namespace zx {

inline const DirectedGraphVertex* vertexKey(const void* x)
{
    return static_cast<const DirectedGraphVertex*>(x);
}

inline const DirectedGraphEdge* edgeKey(const void* x)
{
    return static_cast<const DirectedGraphEdge*>(x);
}

// The vertex of g at x, or null when x is not one of g's vertices.
inline DirectedGraphVertex* vertexIn(const DirectedGraph* g, const void* x)
{
    return g && g->containsVertex(vertexKey(x)) ? const_cast<DirectedGraphVertex*>(vertexKey(x)) : nullptr;
}

// The edge of g at x, or null when x is not one of g's edges.
inline DirectedGraphEdge* edgeIn(const DirectedGraph* g, const void* x)
{
    return g && g->containsEdge(edgeKey(x)) ? const_cast<DirectedGraphEdge*>(edgeKey(x)) : nullptr;
}

}  // namespace zx
