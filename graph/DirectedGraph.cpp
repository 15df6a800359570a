#include "graph/DirectedGraph.h"

#include <climits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "graph/internal/DirectedGraphIndex.h"
#include "graph/internal/ListNodes.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/ReadyElements.h"
#include "graph/internal/VertexOrder.h"

// ---- construction ---------------------------------------------------------------

// The class name, made once (and never destroyed, so graphs that outlive
// static destruction still convert): toDirectedGraph compares with it several
// times per rewriting step.
namespace {

const String& directedGraphClass()
{
    static const String* name = new String("DirectedGraph");
    return *name;
}

}  // namespace

// The Parser base only keeps the scanner's address here; the scanner member is
// built right after the bases. The grammar is compiled on the first load(), so
// copies and rule sides that are never read from a file do not pay for it.
DirectedGraph::DirectedGraph()
    : Parser(&m_scanner),
      Graph(directedGraphClass()),
      m_currentElement(nullptr),
      m_books(std::make_unique<Books>(*this, m_vertices)),
      m_reading(nullptr),
      m_readerReady(false)
{
}

DirectedGraph::DirectedGraph(const Matrix<short>& m) : DirectedGraph()
{
    if (m.getX() != m.getY())
        return;
    int n = m.getX();
    std::vector<DirectedGraphVertex*> vertices(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++)
        vertices[i] = addVertex();
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < m(i, j); k++)
                addEdge(vertices[i], vertices[j]);
}

DirectedGraph::~DirectedGraph()
{
    deleteContent();
}

DirectedGraph* toDirectedGraph(Graph* g)
{
    return g && g->isA(directedGraphClass()) ? static_cast<DirectedGraph*>(g) : nullptr;
}

const DirectedGraph* toDirectedGraph(const Graph* g)
{
    return g && g->isA(directedGraphClass()) ? static_cast<const DirectedGraph*>(g) : nullptr;
}

// ---- Graph operations -------------------------------------------------------------

void DirectedGraph::clear()
{
    deleteContent();
}

int DirectedGraph::isEmpty()
{
    return m_vertices.isEmpty() && m_edges.isEmpty();
}

// Vertices go before edges, so a vertex never outlives an edge that is still
// registered in its lists, and the edges' recorded places die with their
// vertices' epochs.
void DirectedGraph::deleteContent()
{
    for (auto* v : m_vertices)
        delete v;
    m_vertices.clear();
    for (auto* e : m_edges)
        delete e;
    m_edges.clear();
    m_books->vertices.clear();
    m_books->edges.clear();
    m_books->order.rebuild();
    m_books->removals++;
}

// Moves other's elements into this graph, whose own are deleted first; other is
// left empty. The elements keep their list nodes and recorded places: the
// lists and the pointer indexes change hands whole.
void DirectedGraph::takeContentOf(DirectedGraph& other)
{
    deleteContent();
    m_vertices.swap(other.m_vertices);
    m_edges.swap(other.m_edges);
    std::swap(m_books->vertices, other.m_books->vertices);
    std::swap(m_books->edges, other.m_books->edges);
    other.m_books->removals++;
    // A reader's vertices were never entered in its suspended order, so this
    // graph's can wait; other vertices name other's order until entered here.
    const bool unentered = other.m_books->order.suspended();
    other.m_books->order.rebuild();
    if (unentered)
        m_books->order.rebuildLater();
    else
        m_books->order.rebuild();
}

Graph* DirectedGraph::clone()
{
    static const String temporaryNumber("__ID__");
    try {
        auto copy = std::make_unique<DirectedGraph>();
        PointerMap<const AttributedObject*, AttributedObject*> copies;
        if (!copyInto(*copy, copies))
            return nullptr;
        // "__ID__" is the temporary vertex number of copies and readers: a
        // copy never carries one. Without one anywhere the walk would find
        // nothing and leave every list's cursor as its appends did.
        if (Attribute::temporaryNumberCount() != 0)
            for (auto* v : copy->m_vertices)
                v->removeAttribute(temporaryNumber);
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

void copyLabelAndAttributes(const AttributedObject* from, AttributedObject* to)
{
    to->setLabel(from->label());
    for (const Attribute* a : *from->getAttributes()) {
        std::unique_ptr<Attribute> copy(a->clone());
        if (!to->getAttributes()->append(copy.get()))
            throw std::bad_alloc();
        copy.release();
    }
}

}  // namespace

// The copy finds the copies of an edge's ends through the map from each vertex
// to its copy: one pass over the vertices, one over the edges.
bool DirectedGraph::copyInto(DirectedGraph& copy, PointerMap<const AttributedObject*, AttributedObject*>& copies)
{
    settleOrder();
    copies.reserve(static_cast<std::size_t>(m_vertices.count() + m_edges.count()));
    copy.reserveRoom(static_cast<std::size_t>(m_vertices.count()), static_cast<std::size_t>(m_edges.count()));
    for (const DirectedGraphVertex* v : m_vertices) {
        ReadyVertex ready;
        copyLabelAndAttributes(v, ready.vertex.get());
        copy.m_books->order.prepare(v->label(), 1);
        copies.insert(v, copy.link(ready));
    }
    for (const DirectedGraphEdge* e : m_edges) {
        AttributedObject** s = copies.find(e->getSource());
        AttributedObject** t = copies.find(e->getTarget());
        if (!s || !t)
            return false;
        ReadyEdge ready(static_cast<DirectedGraphVertex*>(*s), static_cast<DirectedGraphVertex*>(*t));
        copyLabelAndAttributes(e, ready.edge.get());
        copies.insert(e, copy.link(ready));
    }
    return true;
}

// ---- vertices ----------------------------------------------------------------------

DirectedGraphVertex* DirectedGraph::addVertex()
{
    try {
        ReadyVertex ready;
        reserveRoom(1, 0);
        m_books->order.prepare(String(), 1);
        return link(ready);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool DirectedGraph::addVertex(DirectedGraphVertex* v)
{
    if (!v || m_books->vertices.contains(v))
        return false;
    try {
        zx::ReadyNode<DirectedGraphVertex*> node(v);
        reserveRoom(1, 0);
        m_books->order.prepare(v->label(), 1);
        VertexNode* n = node.take();
        m_vertices.appendDetached(n);
        m_books->vertices.insert(v, n);
        m_books->order.added(v);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- adding without failing halfway ---------------------------------------------------

// The index grows by doubling and the order's table by reserving amortised
// room, so reserving for every single addition costs nothing extra.
void DirectedGraph::reserveRoom(std::size_t vertices, std::size_t edges)
{
    m_books->vertices.reserve(m_books->vertices.size() + vertices);
    m_books->edges.reserve(m_books->edges.size() + edges);
    m_books->order.reserve(vertices);
}

DirectedGraphVertex* DirectedGraph::link(ReadyVertex& ready)
{
    DirectedGraphVertex* v = ready.vertex.release();
    VertexNode* node = ready.node.take();
    m_vertices.appendDetached(node);
    m_books->vertices.insertNew(v, node);
    m_books->order.added(v);
    return v;
}

DirectedGraphEdge* DirectedGraph::link(ReadyEdge& ready)
{
    DirectedGraphEdge* e = ready.edge.release();
    EdgeNode* node = ready.node.take();
    m_edges.appendDetached(node);
    m_books->edges.insertNew(e, node);
    e->getSource()->linkOutgoing(e, ready.outgoing.take());
    e->getTarget()->linkIncoming(e, ready.incoming.take());
    return e;
}

// The node that holds x in list, found through index; after callers reordered
// the list in place the index is rebuilt once.
namespace {

template <class T>
ListNode<T*>* indexedNode(PointerMap<const T*, ListNode<T*>*>& index, List<T*>& list, const T* x)
{
    ListNode<T*>** node = index.find(x);
    if (!node)
        return nullptr;
    if (*(*node)->item == x)
        return *node;
    for (auto* n = list.headNode(); n; n = n->next)
        index.insert(*n->item, const_cast<ListNode<T*>*>(n));
    node = index.find(x);
    return node && *(*node)->item == x ? *node : nullptr;
}

}  // namespace

DirectedGraph::VertexNode* DirectedGraph::vertexNode(const DirectedGraphVertex* v)
{
    return indexedNode(m_books->vertices, m_vertices, v);
}

bool DirectedGraph::removeVertex(DirectedGraphVertex* v)
{
    VertexNode* node = vertexNode(v);
    if (!node)
        return false;
    while (auto* n = v->getIncoming()->headNode())
        if (!removeEdge(*n->item))
            return false;
    while (auto* n = v->getOutgoing()->headNode())
        if (!removeEdge(*n->item))
            return false;
    m_books->order.removing(v, node);
    m_books->vertices.erase(v);
    m_books->removals++;
    delete v;
    zx::removeNode(m_vertices, node);
    return true;
}

bool DirectedGraph::removeVertexOnly(DirectedGraphVertex* v)
{
    VertexNode* node = vertexNode(v);
    if (!node)
        return false;
    m_books->order.removing(v, node);
    m_books->vertices.erase(v);
    m_books->removals++;
    delete v;
    zx::removeNode(m_vertices, node);
    return true;
}

DirectedGraphVertex* DirectedGraph::findVertexByAttribute(const Attribute* a) const
{
    if (!a)
        return nullptr;
    settleOrder();
    for (auto* v : m_vertices)
        for (auto* x : *v->getAttributes())
            if (x->name() == a->name() && x->equals(a))
                return v;
    return nullptr;
}

// Whoever takes the list may read its order or reorder it: it gets the order
// written out, and the searches renumber their keys before they use them.
List<DirectedGraphVertex*>* DirectedGraph::getVertices()
{
    settleOrder();
    m_books->order.reordered();
    return &m_vertices;
}

// Settling rewrites the nodes' elements; the index notices its stale nodes
// when it is next asked (vertexNode), as after any reordering in place.
void DirectedGraph::settleOrder() const
{
    const_cast<DirectedGraph*>(this)->m_books->order.settle();
}

bool DirectedGraph::containsVertex(const DirectedGraphVertex* v) const
{
    return m_books->vertices.contains(v);
}

int DirectedGraph::indexOfVertex(const DirectedGraphVertex* v) const
{
    if (!containsVertex(v))
        return -1;
    settleOrder();
    int i = 0;
    for (auto* n = m_vertices.headNode(); n; n = n->next, i++)
        if (*n->item == v)
            return i;
    return -1;
}

DirectedGraphVertex* DirectedGraph::vertexAt(int i)
{
    settleOrder();
    DirectedGraphVertex** v = m_vertices.at(i);
    return v ? *v : nullptr;
}

// ---- edges ---------------------------------------------------------------------------

DirectedGraphEdge* DirectedGraph::addEdge(DirectedGraphVertex* source, DirectedGraphVertex* target)
{
    try {
        ReadyEdge ready(source, target);
        reserveRoom(0, 1);
        return link(ready);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Unlinks e (known to be an edge of this graph, held by node) from those of its
// ends that are vertices of this graph, then from the edge list, and deletes it.
void DirectedGraph::unlinkEdge(DirectedGraphEdge* e, EdgeNode* node)
{
    unlinkEdge(e, node, containsVertex(e->getSource()), containsVertex(e->getTarget()));
}

// The same when the caller knows which ends are vertices of this graph (a
// vertex that is not may be gone: it is not followed then).
void DirectedGraph::unlinkEdge(DirectedGraphEdge* e, EdgeNode* node, bool sourceHere, bool targetHere)
{
    if (sourceHere)
        e->getSource()->unlinkOutgoing(e);
    if (targetHere)
        e->getTarget()->unlinkIncoming(e);
    m_books->edges.erase(e);
    m_books->removals++;
    delete e;
    zx::removeNode(m_edges, node);
}

DirectedGraph::EdgeNode* DirectedGraph::edgeNode(const DirectedGraphEdge* e)
{
    return indexedNode(m_books->edges, m_edges, e);
}

bool DirectedGraph::removeEdge(DirectedGraphEdge* e)
{
    EdgeNode* node = edgeNode(e);
    if (!node)
        return false;
    unlinkEdge(e, node);
    // Removing an edge ends any walk over the vertex list: callers that remove
    // edges while they iterate over the vertices rely on finding it at its end.
    m_vertices.setCursor(nullptr);
    return true;
}

void DirectedGraph::removeEdgeBetweenVertices(DirectedGraphEdge* e)
{
    unlinkEdge(e, edgeNode(e), true, true);
    m_vertices.setCursor(nullptr);
}

bool DirectedGraph::removeEdge(DirectedGraphVertex* source, DirectedGraphVertex* target)
{
    DirectedGraphEdge* e = findEdge(source, target);
    if (!e)
        return false;
    unlinkEdge(e, edgeNode(e));
    return true;
}

void DirectedGraph::removeAllEdges()
{
    for (DirectedGraphVertex* v : m_vertices) {
        v->m_incoming.clear();
        v->m_outgoing.clear();
        v->renewEpoch();
    }
    for (auto* e : m_edges)
        delete e;
    m_edges.clear();
    m_books->edges.clear();
    m_books->removals++;
}

// The edges from a vertex of this graph stand in its outgoing list in the order
// of the edge list, so the first one found there is the first of the edge list.
DirectedGraphEdge* DirectedGraph::findEdge(const DirectedGraphVertex* source, const DirectedGraphVertex* target) const
{
    if (containsVertex(source)) {
        for (auto* e : *const_cast<DirectedGraphVertex*>(source)->getOutgoing())
            if (containsEdge(e) && e->getTarget() == target)
                return e;
        return nullptr;
    }
    for (auto* e : m_edges)
        if (e->getSource() == source && e->getTarget() == target)
            return e;
    return nullptr;
}

DirectedGraphEdge* DirectedGraph::findEdgeByAttribute(const Attribute* a) const
{
    if (!a)
        return nullptr;
    for (auto* e : m_edges)
        for (auto* x : *e->getAttributes())
            if (x->name() == a->name() && x->equals(a))
                return e;
    return nullptr;
}

bool DirectedGraph::containsEdge(const DirectedGraphEdge* e) const
{
    return m_books->edges.contains(e);
}

// ---- matrix form ------------------------------------------------------------------------

Matrix<short> DirectedGraph::getAdjacencyMatrix() const
{
    settleOrder();
    int n = m_vertices.count();
    Matrix<short> m(n > 0 ? n : 1, n > 0 ? n : 1);
    PointerMap<const DirectedGraphVertex*, int> position;
    position.reserve(static_cast<std::size_t>(n));
    int i = 0;
    for (auto* v : m_vertices)
        position.insert(v, i++);
    for (auto* e : m_edges) {
        const int* s = position.find(e->getSource());
        const int* t = position.find(e->getTarget());
        if (s && t && m(*s, *t) < SHRT_MAX)
            m(*s, *t) = static_cast<short>(m(*s, *t) + 1);
    }
    return m;
}
