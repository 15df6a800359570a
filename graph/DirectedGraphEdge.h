#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/include/List.h"
#include "graph/Graph.h"

class DirectedGraphVertex;

// An edge of a DirectedGraph: an attributed object (class name
// "DirectedGraphEdge") from a source to a target vertex, neither owned.
//
// Binary layout: the GraphEdge part, source, target; then private bookkeeping
// that only this library reads (plug-ins never touch it).
//
// An edge registers itself nowhere: DirectedGraph::addEdge links it into the
// graph's edge list and into its ends' lists.
class DirectedGraphEdge : public GraphEdge {
public:
    DirectedGraphEdge(DirectedGraphVertex* source, DirectedGraphVertex* target);

    // Edges live in the graph library's block pool
    // (graph/internal/ElementPool.h); one made in place or by ::new is deleted
    // through the global operator delete. Derived classes share the pool.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void*, void*) noexcept {}

    DirectedGraphVertex* getSource() const { return m_source; }
    DirectedGraphVertex* getTarget() const { return m_target; }
    // Set the pointer alone; no vertex list changes (the caller moves the edge
    // between the vertices' lists itself if it must).
    void setSource(DirectedGraphVertex* v);
    void setTarget(DirectedGraphVertex* v);

    // Same source and same target; labels and attributes are not compared.
    bool operator==(const DirectedGraphEdge& other) const
    {
        return m_source == other.m_source && m_target == other.m_target;
    }

private:
    friend class DirectedGraphVertex;

    DirectedGraphVertex* m_source;
    DirectedGraphVertex* m_target;

    // Where the edge sits in its source's outgoing and its target's incoming
    // list (the first place, when a caller registered it twice), so that
    // removing it costs no search. A place counts only while its epoch equals
    // the vertex's current one; null: not known.
    ListNode<DirectedGraphEdge*>* m_outNode;
    std::uint64_t m_outEpoch;
    ListNode<DirectedGraphEdge*>* m_inNode;
    std::uint64_t m_inEpoch;
};
