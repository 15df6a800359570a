#pragma once

#include "foundation/include/List.h"

class DirectedGraphVertex;

// One rewrite record of the rewriting step: a referenced vertex of a rule's
// left-hand side and the host vertices around its image that survive the
// deletions, one entry per edge (so parallel edges repeat a vertex). The lists
// point into the host graph and own nothing.
//
// Binary layout (part of DirectedGraph's): vertex, predecessors, successors.
struct VertexNeighbourhood {
    VertexNeighbourhood() : vertex(nullptr) {}
    VertexNeighbourhood(const VertexNeighbourhood& other) = default;
    VertexNeighbourhood& operator=(const VertexNeighbourhood& other) = default;

    DirectedGraphVertex* vertex;
    List<DirectedGraphVertex*> predecessors;
    List<DirectedGraphVertex*> successors;
};
