#pragma once

#include <cstdint>

#include "graph/DirectedGraph.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/VertexOrder.h"

// The graph's private bookkeeping, in one record beside its shared fields:
//  - the pointer index: for each vertex and edge, the node of the vertex or
//    edge list that holds it. It answers membership without following the
//    pointer asked about and lets removals unlink without a search; a stale
//    node (the vertex list reordered in place) is noticed and the index
//    rebuilt;
//  - the vertex order (VertexOrder): the keys that place vertices in the list's
//    order, the pending random order of a search with shuffle, and the label
//    index (interned labels, the vertices of each label);
//  - the edge epochs are kept by the vertices themselves (DirectedGraphVertex:
//    an edge's recorded places in its ends' lists hold while the epoch does);
//  - the removal count: how many times elements left the graph, so that a
//    match found by the graph's own search is known to be whole as long as
//    the count stays.
//
// What every mutator keeps in step:
//  - addVertex: vertex list, vertices index, order.added (label index too);
//  - removeVertex, removeVertexOnly: order.removing, vertices index, vertex
//    list, removal count (removeVertex first removes the edges as removeEdge
//    does);
//  - addEdge: edge list, edges index, the ends' lists and the edge's places;
//  - removeEdge (and removeEdgeBetweenVertices, the rewriting step's form for
//    an edge whose ends are known vertices), removeAllEdges: the ends' lists
//    (or their epochs), edges index, edge list, removal count;
//  - clear, the destructor: both indexes emptied, order.rebuild, removal
//    count; load
//    (takeContentOf): the lists and both indexes exchanged whole with the
//    graph that was read, order.rebuild on the emptied one and on the
//    loaded one, or order.rebuildLater when the other's order was suspended
//    (its vertices were entered in none; the graph being read keeps
//    its order suspended: order.suspend, nothing indexed until then; its
//    elements are only appended to the lists; reserveIndexes makes both
//    pointer indexes' tables once the whole file was read, and fillIndexes
//    fills them once the content changed hands);
//  - getVertices and every reader of the list's order: order.settle, and
//    order.reordered for a list handed out;
//  - a vertex's new label (AttributedObject::setLabel): order.relabelled, through
//    the vertex, which knows its graph's order while it is in the graph.
struct DirectedGraph::Books {
    Books(const DirectedGraph& graph, List<DirectedGraphVertex*>& list) : order(graph, list)
    {
        vertices.orderByAddress();
        edges.orderByAddress();
    }

    PointerMap<const DirectedGraphVertex*, VertexNode*> vertices;
    PointerMap<const DirectedGraphEdge*, EdgeNode*> edges;
    VertexOrder order;
    std::uint64_t removals = 0;
};
