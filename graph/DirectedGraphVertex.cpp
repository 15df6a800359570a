/*
 * Implements the directed vertex and edge, both allocated from the graph library's element pool.
 * For each endpoint, an edge records the list node that holds it and the vertex epoch at which
 * that node was recorded. Registration (link*, add*) records these places so that unlink* can
 * remove an edge without a search. A recorded place counts only while its epoch equals the
 * vertex's current one; emptying a list wholesale draws a new epoch, so older places fall back to
 * a linear search.
 */
#include "graph/DirectedGraphVertex.h"

#include <atomic>

#include "graph/internal/ElementPool.h"
#include "graph/internal/ListNodes.h"
#include "graph/internal/VertexOrder.h"

namespace {

// Epochs are drawn from one counter for the whole process: a vertex that
// replaces a deleted one at the same address must not accept the places
// recorded for its predecessor.
std::uint64_t newEpoch()
{
    // Relaxed order is enough because only uniqueness matters here. The +1 makes the first epoch
    // 1, so an edge's initial epoch of 0 never matches any vertex.
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The class names, made once: every new element passes its own.
const String& edgeClass()
{
    static const String name("DirectedGraphEdge");
    return name;
}

const String& vertexClass()
{
    static const String name("DirectedGraphVertex");
    return name;
}

}  // namespace

// ---- the edge -----------------------------------------------------------------

void* DirectedGraphEdge::operator new(std::size_t size) { return zx::graphElements->allocate(size); }

void DirectedGraphEdge::operator delete(void* block, std::size_t size) noexcept
{
    zx::graphElements->release(block, size);
}

// A new edge has no recorded place in either list (null node, epoch 0) until the graph or
// addIncoming/addOutgoing links it.
DirectedGraphEdge::DirectedGraphEdge(DirectedGraphVertex* source, DirectedGraphVertex* target)
    : GraphEdge(edgeClass()),
      m_source(source),
      m_target(target),
      m_outNode(nullptr),
      m_outEpoch(0),
      m_inNode(nullptr),
      m_inEpoch(0)
{
}

void DirectedGraphEdge::setSource(DirectedGraphVertex* v)
{
    // The old place belongs to the previous source's list; with it cleared, unlinkOutgoing on the
    // new source searches instead.
    m_source = v;
    m_outNode = nullptr;
}

void DirectedGraphEdge::setTarget(DirectedGraphVertex* v)
{
    m_target = v;
    m_inNode = nullptr;
}

// ---- the vertex ---------------------------------------------------------------

void* DirectedGraphVertex::operator new(std::size_t size) { return zx::graphElements->allocate(size); }

void DirectedGraphVertex::operator delete(void* block, std::size_t size) noexcept
{
    zx::graphElements->release(block, size);
}

DirectedGraphVertex::DirectedGraphVertex()
    : GraphVertex(vertexClass()),
      m_epoch(newEpoch()),
      m_orderKey(0),
      m_orderTicket(0),
      m_orderSlot(0),
      m_orderPlace(0),
      m_orderOwner(nullptr),
      m_labelId(0),
      m_labelSlot(0),
      m_labelStamp(0),
      m_addedIn(0)
{
}

DirectedGraphVertex::~DirectedGraphVertex() = default;

void DirectedGraphVertex::renewEpoch()
{
    m_epoch = newEpoch();
}

bool DirectedGraphVertex::addIncoming(DirectedGraphEdge* e)
{
    // Only the edge's own target accepts it, so an edge enters no other vertex's incoming list.
    if (!e || e->m_target != this)
        return false;
    // A place is recorded only for the edge's first registration here.
    if (!(e->m_inNode && e->m_inEpoch == m_epoch)) {
        if (EdgeNode* first = zx::findNode(m_incoming, e)) {
            e->m_inNode = first;
            e->m_inEpoch = m_epoch;
        } else {
            // First registration makes a single append that also records the place; a null node
            // means memory ran out, so the result is false.
            linkIncoming(e);
            return e->m_inNode != nullptr;
        }
    }
    return m_incoming.append(e) != 0;
}

bool DirectedGraphVertex::addOutgoing(DirectedGraphEdge* e)
{
    if (!e || e->m_source != this)
        return false;
    // Same rules as addIncoming, applied to the source's outgoing list.
    if (!(e->m_outNode && e->m_outEpoch == m_epoch)) {
        if (EdgeNode* first = zx::findNode(m_outgoing, e)) {
            e->m_outNode = first;
            e->m_outEpoch = m_epoch;
        } else {
            linkOutgoing(e);
            return e->m_outNode != nullptr;
        }
    }
    return m_outgoing.append(e) != 0;
}

// The public removals compare pointers before they look into the edge, so a
// caller may ask about an edge that is no longer there.
bool DirectedGraphVertex::removeIncoming(DirectedGraphEdge* e)
{
    for (DirectedGraphEdge** x = m_incoming.first(); x; x = m_incoming.next())
        if (*x == e) {
            // Only a record pointing at the removed node is cleared; a record pointing at another
            // copy of e in this list stays valid.
            if (e->m_inNode == m_incoming.getCursor())
                e->m_inNode = nullptr;
            m_incoming.removeCurrent();
            return true;
        }
    return false;
}

bool DirectedGraphVertex::removeOutgoing(DirectedGraphEdge* e)
{
    for (DirectedGraphEdge** x = m_outgoing.first(); x; x = m_outgoing.next())
        if (*x == e) {
            if (e->m_outNode == m_outgoing.getCursor())
                e->m_outNode = nullptr;
            m_outgoing.removeCurrent();
            return true;
        }
    return false;
}

void DirectedGraphVertex::clearIncoming()
{
    m_incoming.clear();
    // One epoch covers both lists, so emptying the incoming list also voids the places recorded in
    // the outgoing one; those edges are then removed by search.
    renewEpoch();
}

void DirectedGraphVertex::clearOutgoing()
{
    m_outgoing.clear();
    renewEpoch();
}

void DirectedGraphVertex::clear()
{
    clearAttributes();
    m_incoming.clear();
    m_outgoing.clear();
    renewEpoch();
}

DirectedGraphEdge* DirectedGraphVertex::findEdgeTo(const DirectedGraphVertex* v) const
{
    for (auto* e : m_outgoing)
        if (e->getTarget() == v)
            return e;
    return nullptr;
}

bool DirectedGraphVertex::hasParallelEdgesTo(const DirectedGraphVertex* v) const
{
    int found = 0;
    for (auto* e : m_outgoing)
        if (e->getTarget() == v && ++found == 2)
            return true;
    return false;
}

int DirectedGraphVertex::countEdgesTo(const DirectedGraphVertex* v) const
{
    int found = 0;
    for (auto* e : m_outgoing)
        if (e->getTarget() == v)
            found++;
    return found;
}

DirectedGraphEdge* DirectedGraphVertex::firstEdgeTo(const DirectedGraphVertex* v)
{
    for (DirectedGraphEdge** x = m_outgoing.first(); x; x = m_outgoing.next())
        if ((*x)->getTarget() == v)
            return *x;
    return nullptr;
}

DirectedGraphEdge* DirectedGraphVertex::nextEdgeTo(const DirectedGraphVertex* v)
{
    // Starts from the cursor's successor, so it continues where firstEdgeTo or the previous call
    // stopped.
    for (DirectedGraphEdge** x = m_outgoing.next(); x; x = m_outgoing.next())
        if ((*x)->getTarget() == v)
            return *x;
    return nullptr;
}

// ---- registration by the graph ------------------------------------------------

void DirectedGraphVertex::linkIncoming(DirectedGraphEdge* e)
{
    // A null result from appendNode is stored as it is, which leaves no place recorded.
    e->m_inNode = zx::appendNode(m_incoming, e);
    e->m_inEpoch = m_epoch;
}

void DirectedGraphVertex::linkOutgoing(DirectedGraphEdge* e)
{
    e->m_outNode = zx::appendNode(m_outgoing, e);
    e->m_outEpoch = m_epoch;
}

void DirectedGraphVertex::linkIncoming(DirectedGraphEdge* e, EdgeNode* node)
{
    m_incoming.appendDetached(node);
    e->m_inNode = node;
    e->m_inEpoch = m_epoch;
}

void DirectedGraphVertex::linkOutgoing(DirectedGraphEdge* e, EdgeNode* node)
{
    m_outgoing.appendDetached(node);
    e->m_outNode = node;
    e->m_outEpoch = m_epoch;
}

void DirectedGraphVertex::unlinkIncoming(DirectedGraphEdge* e)
{
    EdgeNode* n = e->m_inNode;
    // The fast path needs a current epoch and a node that still holds e. Any other case, such as a
    // link whose append ran out of memory, falls back to removeIncoming's walk.
    if (n && e->m_inEpoch == m_epoch && *n->item == e) {
        e->m_inNode = nullptr;
        zx::removeNode(m_incoming, n);
    } else {
        removeIncoming(e);
    }
}

void DirectedGraphVertex::unlinkOutgoing(DirectedGraphEdge* e)
{
    EdgeNode* n = e->m_outNode;
    if (n && e->m_outEpoch == m_epoch && *n->item == e) {
        e->m_outNode = nullptr;
        zx::removeNode(m_outgoing, n);
    } else {
        removeOutgoing(e);
    }
}
