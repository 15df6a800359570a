#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/include/List.h"
#include "graph/DirectedGraphEdge.h"
#include "graph/Graph.h"

class VertexOrder;

// A vertex of a DirectedGraph (class name "DirectedGraphVertex") with the lists
// of its incoming and outgoing edges, in the order they were added. The lists
// own no edge; a loop stands in both.
//
// Binary layout: the GraphVertex part, incoming, outgoing; then private
// bookkeeping that only this library reads (the edge lists' epoch, then the
// vertex's place in its graph's order).
//
// The lists may be iterated and searched (save and restore their cursors around
// nested walks) but are changed only through the operations below or through the
// owning graph: the edges remember their places in them.
//
// Cursors: findEdgeTo, hasEdgeTo, hasParallelEdgesTo and countEdgesTo walk the
// outgoing list without touching its cursor; firstEdgeTo/nextEdgeTo iterate on
// it; removeIncoming/removeOutgoing leave the list's cursor on the element
// before the removed one, so a walk over that list that removes its current edge
// goes on with the next.
class DirectedGraphVertex : public GraphVertex {
public:
    DirectedGraphVertex();
    // Destroys both lists, never the edges.
    ~DirectedGraphVertex() override;

    // Vertices live in the graph library's block pool
    // (graph/internal/ElementPool.h); one made in place or by ::new is deleted
    // through the global operator delete. Derived classes share the pool.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void*, void*) noexcept {}

    // Appends e when its target (source) is this vertex; else 0.
    bool addIncoming(DirectedGraphEdge* e);
    bool addOutgoing(DirectedGraphEdge* e);
    // Unlink e from that list (its first place there); 0 when it is not there.
    bool removeIncoming(DirectedGraphEdge* e);
    bool removeOutgoing(DirectedGraphEdge* e);
    void clearIncoming();
    void clearOutgoing();
    // Deletes every attribute and empties both lists.
    void clear();

    List<DirectedGraphEdge*>* getIncoming() { return &m_incoming; }
    List<DirectedGraphEdge*>* getOutgoing() { return &m_outgoing; }
    int inDegree() const { return m_incoming.count(); }
    int outDegree() const { return m_outgoing.count(); }

    // Over the outgoing edges whose target is v.
    DirectedGraphEdge* findEdgeTo(const DirectedGraphVertex* v) const;
    bool hasEdgeTo(const DirectedGraphVertex* v) const { return findEdgeTo(v) != nullptr; }
    bool hasParallelEdgesTo(const DirectedGraphVertex* v) const;
    int countEdgesTo(const DirectedGraphVertex* v) const;
    // An iteration on the outgoing list's cursor; null at the end.
    DirectedGraphEdge* firstEdgeTo(const DirectedGraphVertex* v);
    DirectedGraphEdge* nextEdgeTo(const DirectedGraphVertex* v);

private:
    friend class AttributedObject;
    friend class DirectedGraph;
    friend class VertexOrder;
    typedef ListNode<DirectedGraphEdge*> EdgeNode;

    // Registration of a new edge by the graph: appends and records the place
    // (null when memory ran out); with a node made ahead (List::makeDetached)
    // it cannot fail.
    void linkIncoming(DirectedGraphEdge* e);
    void linkOutgoing(DirectedGraphEdge* e);
    void linkIncoming(DirectedGraphEdge* e, EdgeNode* node);
    void linkOutgoing(DirectedGraphEdge* e, EdgeNode* node);
    // Unlinking by the graph, for an edge known to be alive.
    void unlinkIncoming(DirectedGraphEdge* e);
    void unlinkOutgoing(DirectedGraphEdge* e);
    // Makes every recorded place in this vertex's lists void.
    void renewEpoch();
    // The label changed (AttributedObject::setLabel): the owning graph's label
    // index follows.
    void labelChanged();
    // Before the label changes to label: what following it may need, made
    // ready (this may fail; then nothing changed).
    void labelChanging(const String& label);

    List<DirectedGraphEdge*> m_incoming;
    List<DirectedGraphEdge*> m_outgoing;

    // Changes whenever a list is emptied wholesale; unique over all vertices of
    // the process, so a place recorded for a vertex that is gone never fits a
    // new one at the same address.
    std::uint64_t m_epoch;

    // The owning graph's record of this vertex's place in its vertex order
    // (VertexOrder): the key, the ticket that breaks ties between keys, the
    // slot in the graph's table of vertices and the place in the order read
    // so far.
    double m_orderKey;
    std::uint64_t m_orderTicket;
    std::uint32_t m_orderSlot;
    std::uint32_t m_orderPlace;

    // The owning graph's label index: the record (null while the vertex is in
    // no graph), the id of the label, the slot among the vertices of that label,
    // a stamp that changes with every new label, and the number of the pending
    // shuffle the vertex was appended during (0: none).
    VertexOrder* m_orderOwner;
    std::uint32_t m_labelId;
    std::uint32_t m_labelSlot;
    std::uint32_t m_labelStamp;
    std::uint32_t m_addedIn;
};
