#pragma once

#include <memory>

#include "graph/DirectedGraph.h"
#include "graph/internal/ListNodes.h"

// A vertex or an edge made ahead of a change to a DirectedGraph, with every
// list node that will hold it, so that DirectedGraph::link cannot fail (after
// DirectedGraph::reserveRoom). Until linked, the element and its nodes are
// freed with the object. Making one throws std::bad_alloc when memory ran out.
struct ReadyVertex {
    ReadyVertex() : vertex(std::make_unique<DirectedGraphVertex>()), node(vertex.get()) {}

    std::unique_ptr<DirectedGraphVertex> vertex;
    zx::ReadyNode<DirectedGraphVertex*> node;  // in the graph's vertex list
};

// source and target are vertices of the graph or ready vertices of the same
// change.
struct ReadyEdge {
    ReadyEdge(DirectedGraphVertex* source, DirectedGraphVertex* target)
        : edge(std::make_unique<DirectedGraphEdge>(source, target)),
          node(edge.get()),
          outgoing(edge.get()),
          incoming(edge.get())
    {
    }

    std::unique_ptr<DirectedGraphEdge> edge;
    zx::ReadyNode<DirectedGraphEdge*> node;      // in the graph's edge list
    zx::ReadyNode<DirectedGraphEdge*> outgoing;  // in the source's outgoing list
    zx::ReadyNode<DirectedGraphEdge*> incoming;  // in the target's incoming list
};
