// Keeping a graph view's scene in step with its graph after rewriting
// (syncScene), and the two hooks between model and scene (update,
// storeTransform).
//
// syncScene has two ways to the same scene. The full walk visits every
// top-level object and every element, as the view's contract describes it.
// When the steps' events were noted (trackStep), only the elements those
// steps touched and the elements they appended are visited, so a step costs
// the same on a graph of any size. Both make objects in graph order (vertices,
// then edges) and draw random positions in that order, so they agree exactly;
// the record is checked against the graph's counts first and the full walk
// runs whenever it does not add up.

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_set>

#include "graph/DirectedGraph.h"
#include "graph/internal/Prefetch.h"
#include "scene/OVXlink.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtext.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/ParallelEdges.h"
#include "views/SceneNavigator.h"

namespace EA = ElementAttributes;

namespace {

// Objects the full walk deletes carry this subtype for a moment, so that one
// pass of the scene removes them all.
constexpr int doomedSubtype = -0x5A5A;

bool isViewObject(const OVXobject* node)
{
    return (node->getType() == OVX_SHAPE || node->getType() == OVX_LINK) && node->getSubtype() == -1;
}

// The noted element when it is still in the graph, else null.
AttributedObject* inGraph(DirectedGraph* graph, const StepRecord::Touched& t)
{
    if (t.vertex && graph->containsVertex(t.vertex))
        return t.vertex;
    if (t.edge && graph->containsEdge(t.edge))
        return t.edge;
    return nullptr;
}

// The noted element, when it is still in the graph and still linked to the
// object it had; else null.
AttributedObject* stillLinked(DirectedGraph* graph, const StepRecord::Touched& t)
{
    AttributedObject* element = inGraph(graph, t);
    std::uint32_t serial;
    return element && EA::readLink(element, serial) && serial == t.serial ? element : nullptr;
}

// The objects of vertices met in one synchronisation: add them, seal, then
// look them up (a vertex not added is looked up by its "__link__"). The list
// is the caller's (emptied here), kept for its memory.
class VertexObjects {
public:
    typedef std::pair<const DirectedGraphVertex*, OVXobject*> Known;
    explicit VertexObjects(std::vector<Known>& known) : m_known(known) { m_known.clear(); }
    void add(const DirectedGraphVertex* v, OVXobject* object) { m_known.emplace_back(v, object); }
    void seal() { std::sort(m_known.begin(), m_known.end(), Before()); }
    OVXobject* objectOf(const DirectedGraphVertex* v, SceneIndex& index) const
    {
        auto it = std::lower_bound(m_known.begin(), m_known.end(), Known(v, nullptr), Before());
        return it != m_known.end() && it->first == v ? it->second : index.nodeOf(v);
    }

private:
    struct Before {
        bool operator()(const Known& a, const Known& b) const { return std::less<>()(a.first, b.first); }
    };
    std::vector<Known>& m_known;
};

// ---- asking for memory ahead ----------------------------------------------------------------
//
// A synchronisation visits what many steps left behind, long gone from the
// caches, and each visit follows pointers (element, attributes, their values;
// entry, object, label). The loops below ask for the memory of the visits a
// few places ahead, one level of pointers per stage, so that those misses
// overlap instead of coming one after another. Only pointers that are valid
// at that time are followed; a fetch itself reads nothing.

// How far ahead each stage runs.
constexpr std::size_t farthestAhead = 16;
constexpr std::size_t farAhead = 8;
constexpr std::size_t nearAhead = 4;
constexpr std::size_t soonAhead = 2;
constexpr std::size_t nextAhead = 1;
// The stages from nearAhead on, and the visit, fit in a ring of this size.
constexpr std::size_t presentRing = 8;
static_assert(presentRing > nearAhead, "a ring slot is reused only after its visit");

// The stages for the items that far, near and next ahead of item i.
template <class T, class Far, class Near, class Next>
void fetchAhead(const std::vector<T>& items, std::size_t i, Far far, Near near, Next next)
{
    // Read once: the stages are calls, after which a member's size would be read again.
    const std::size_t count = items.size();
    if (i + farAhead < count)
        far(items[i + farAhead]);
    if (i + nearAhead < count)
        near(items[i + nearAhead]);
    if (i + nextAhead < count)
        next(items[i + nextAhead]);
}

template <class T>
void nothingAhead(const T&)
{
}

void fetchElement(const AttributedObject* element)
{
    // Label and attribute list: the front of the object (it may be gone: a
    // fetch reads nothing).
    zx::fetchObject(element, sizeof(AttributedObject), false);
}

// An element's attribute list: its first nodes (an element's nodes are
// mostly made one after another, so they lie close together) and its last.
void fetchAttributeNodes(const AttributedObject* element)
{
    const List<Attribute*>* list = element->getAttributes();
    if (list->headNode())
        zx::fetchObject(list->headNode(), 4 * 64, false);
    zx::fetchLine(list->tailNode());
}

// The attributes of those nodes, as far as the lines already here lead.
void fetchAttributeItems(const AttributedObject* element)
{
    int n = 0;
    for (auto* node = element->getAttributes()->headNode(); node && n < 8; node = node->next, n++)
        zx::fetchLine(node->item);
}

// The entry of an element's "__link__", which the view appends after the
// element's other attributes: the tail of the list mostly holds it. (Another
// integer there only asks for some other entry.)
void fetchTailLinkEntry(const AttributedObject* element, SceneIndex& index)
{
    const auto* tail = element->getAttributes()->tailNode();
    std::uint32_t serial;
    if (tail && EA::readLink(*tail->item, serial))
        index.fetch(serial);
}

// The lists placeAmongParallels walks.
void fetchEnds(DirectedGraphEdge* e)
{
    zx::fetchLine(e->getSource()->getOutgoing()->headNode());
    zx::fetchLine(e->getTarget()->getOutgoing()->headNode());
}

void fetchVectorOf(const Attribute* a)
{
    if (a && a->getType() == Attribute::VectorType)
        zx::fetchLine(&const_cast<VectorAttribute*>(static_cast<const VectorAttribute*>(a))->getValue()[0]);
}

}  // namespace

void GraphView::syncScene()
{
    if (!world || !graph)
        return;
    // The labels of this synchronisation read the font once.
    struct FontRead {
        explicit FontRead(GraphView& v) : view(v)
        {
            view.fontKnown = true;
            view.fontRead = false;
        }
        ~FontRead() { view.fontKnown = false; }
        GraphView& view;
    } font(*this);
    if (!syncSteps())
        syncAll();
    inStep();
}

void GraphView::trackStep(int event, void* data1, void* data2) { steps.note(event, data1, data2, graph, index); }

void GraphView::inStep()
{
    steps.inStep(graph->vertexCount(), graph->edgeCount());
    completed.reset();
    markCompleted();
}

void GraphView::forgetSteps()
{
    steps.forget();
    completed.reset();
    completedMark = CompletedMark{};
}

void GraphView::markCompleted()
{
    completedMark = CompletedMark{graph->vertexCount(), graph->storedVertices().tailNode(), steps.vertexDeletions()};
}

// The new vertices are the unlinked tail of the list (see newVertices); those
// seen before stand in front of the ones the last step appended. A vertex
// seen before has its position: an unlinked one without it is new, even where
// a deleted one stood.
void GraphView::completeNewVertices()
{
    // Most steps create no vertex: told without reading one.
    if (steps.usable() && completedMark.vertices == graph->vertexCount()
        && completedMark.tail == graph->storedVertices().tailNode()
        && completedMark.deletions == steps.vertexDeletions())
        return;
    std::vector<DirectedGraphVertex*>& fresh = freshScratch;
    fresh.clear();
    for (auto* n = graph->storedVertices().tailNode(); n && !index.entryOf(*n->item); n = n->prev) {
        DirectedGraphVertex* v = *n->item;
        if (completed.contains(v) && v->findAttribute(EA::position))
            break;
        fresh.push_back(v);
    }
    for (auto v = fresh.rbegin(); v != fresh.rend(); ++v) {
        const EA::Found found = EA::collect(*v);
        completeVertex(*v, true, found);
        // Its "__link__" as well, naming no object until it gets one, so
        // that it carries the same attributes, in the same order, as the
        // vertices that have their objects (rules with conditions bind
        // elements of one shape faster).
        if (!found.link)
            EA::writeLink(*v, nullptr, OVX_NO_SERIAL);
        completed.insert(*v, 1);
    }
    markCompleted();
}

// ---- the full walk --------------------------------------------------------------------------

void GraphView::syncAll()
{
    // 1. Objects no element links to any more go, with their labels.
    std::unordered_set<std::uint32_t> live;
    live.reserve(static_cast<std::size_t>(graph->vertexCount() + graph->edgeCount()));
    auto noteLive = [&](AttributedObject* element) {
        SceneIndex::Entry* entry = index.entryOf(element);
        if (entry && OVXobject::findBySerial(entry->node->getSerial()) == entry->node)
            live.insert(entry->node->getSerial());
    };
    for (auto* n = graph->getVertices()->headNode(); n; n = n->next)
        noteLive(*n->item);
    for (auto* n = graph->getEdges()->headNode(); n; n = n->next)
        noteLive(*n->item);
    std::vector<OVXobject*> doomed;
    for (auto* n = world->getRoot()->getSiblings().headNode(); n; n = n->next)
        if (isViewObject(*n->item) && !live.count((*n->item)->getSerial()))
            doomed.push_back(*n->item);
    for (OVXobject* node : doomed) {
        if (navigator)
            navigator->forgetObject(node);
        node->setSubtype(doomedSubtype);
    }
    if (!doomed.empty()) {
        world->deleteAllOfType(OVX_SHAPE, doomedSubtype);
        world->deleteAllOfType(OVX_LINK, doomedSubtype);
    }
    index.keepOnly(live);

    // 2. Vertices in order: linked ones updated, new ones made.
    for (auto* n = graph->getVertices()->headNode(); n; n = n->next) {
        if (index.entryOf(*n->item))
            update(*n->item);
        else
            makeVertexObject(*n->item, true);
    }

    // 3. Edges in order, then their order numbers afresh in list order.
    linkEdges(graph, false);
    index.restartOrders();
    for (auto* n = graph->getEdges()->headNode(); n; n = n->next)
        if (SceneIndex::Entry* entry = index.entryOf(*n->item))
            entry->order = index.takeOrder();
}

bool GraphView::linkEdges(DirectedGraph* g, bool rebuilding, const std::function<bool(bool linked)>& step)
{
    ParallelEdges parallels;
    List<DirectedGraphEdge*>* edges = g->getEdges();
    for (auto* n = edges->headNode(); n; n = n->next) {
        parallels.count(*n->item);
        if (step && !step(false))
            return false;
    }
    for (auto* n = edges->headNode(); n; n = n->next) {
        int count, place;
        parallels.place(*n->item, count, place);
        if (!rebuilding && index.entryOf(*n->item))
            update(*n->item);
        else
            makeLinkObject(*n->item, count, place, rebuilding);
        if (step && !step(true))
            return false;
    }
    return true;
}

// ---- what the noted steps changed -------------------------------------------------------------

bool GraphView::syncSteps()
{
    if (!steps.usable())
        return false;
    std::vector<std::uint32_t> dead;
    std::vector<ChangedElement>& changed = changedScratch;
    changed.clear();
    changed.reserve(steps.touched().size());
    int deadVertices = 0, deadEdges = 0;
    index.beginVisits();
    const std::vector<StepRecord::Touched>& touched = steps.touched();
    // Whether an element noted without its object is still in the graph is
    // asked once, at the stage that first needs it, and kept for the stages
    // after it and the visit (the graph does not change meanwhile): one
    // look-up in the graph's books per element instead of one per stage.
    std::array<AttributedObject*, presentRing> present{};
    auto resolve = [&](std::size_t j) {
        const StepRecord::Touched& t = touched[j];
        return present[j % presentRing] = t.serial ? nullptr : inGraph(graph, t);
    };
    // Read once: the loop calls out, after which a member's size would be read again.
    const std::size_t count = touched.size();
    for (std::size_t j = 0; j < nearAhead && j < count; j++)
        resolve(j);
    for (std::size_t i = 0; i < count; i++) {
        // The element may be gone by now: its memory is only asked for, and
        // its attributes only once it has proved to be in the graph. (Most
        // are kept elements, noted without an object, whose attributes the
        // visit walks to find their "__link__".)
        if (i + farAhead < count) {
            const StepRecord::Touched& ahead = touched[i + farAhead];
            if (ahead.serial)
                index.fetch(ahead.serial);
            fetchElement(ahead.vertex ? static_cast<const AttributedObject*>(ahead.vertex) : ahead.edge);
        }
        if (i + nearAhead < count)
            if (const AttributedObject* element = resolve(i + nearAhead))
                fetchAttributeNodes(element);
        if (i + soonAhead < count)
            if (const AttributedObject* element = present[(i + soonAhead) % presentRing])
                fetchAttributeItems(element);
        if (i + nextAhead < count)
            if (const AttributedObject* element = present[(i + nextAhead) % presentRing])
                fetchTailLinkEntry(element, index);
        const StepRecord::Touched& t = touched[i];
        if (!t.serial) {
            // Noted without its object: changed when it still has one (its
            // "__link__" names an object of its own; see SceneIndex::entryOf).
            AttributedObject* element = present[i % presentRing];
            if (!element)
                continue;
            const EA::Found found = EA::collect(element);
            std::uint32_t serial;
            SceneIndex::Entry* entry = EA::readLink(found.link, serial) ? index.find(serial) : nullptr;
            if (entry && entry->element == element && index.visiting(*entry))
                changed.push_back({element, entry->node, entry->vertex, found});
            continue;
        }
        SceneIndex::Entry* entry = index.find(t.serial);
        if (!entry || !index.visiting(*entry))
            continue;
        if (AttributedObject* element = stillLinked(graph, t)) {
            changed.push_back({element, entry->node, entry->vertex, EA::collect(element)});
        } else {
            dead.push_back(t.serial);
            (t.edge ? deadEdges : deadVertices)++;
        }
    }
    std::vector<DirectedGraphVertex*> addedVertices = newVertices();
    std::vector<DirectedGraphEdge*> addedEdges = newEdges();
    if (graph->vertexCount() != steps.vertices() - deadVertices + static_cast<int>(addedVertices.size())
        || graph->edgeCount() != steps.edges() - deadEdges + static_cast<int>(addedEdges.size()))
        return false;

    for (std::uint32_t serial : dead)
        deleteObject(index.find(serial)->node);
    // The new links' ends are mostly vertices the steps touched or made: their
    // objects are known here, without reading each end's "__link__" again.
    // (Deleting objects leaves the other entries where they are. Steps that
    // add no edge need none of them.)
    VertexObjects ends(endScratch);
    const bool endsWanted = !addedEdges.empty();
    const std::size_t changes = changed.size();
    for (std::size_t i = 0; i < changes; i++) {
        if (i + farthestAhead < changes)
            fetchChangedFarthest(changed[i + farthestAhead]);
        fetchAhead(changed, i, fetchChangedFar, fetchChangedNear, fetchChangedNext);
        const ChangedElement& c = changed[i];
        if (c.vertex && endsWanted)
            ends.add(c.vertex, c.node);
        // The entry told the element's kind without reading its class name.
        updateObject(c.element, c.node, c.found, c.vertex != nullptr);
    }
    for (std::size_t i = 0; i < addedVertices.size(); i++) {
        fetchAhead(addedVertices, i, fetchElement, fetchAttributeNodes, fetchAttributeItems);
        OVXobject* object = makeVertexObject(addedVertices[i], true);
        if (endsWanted)
            ends.add(addedVertices[i], object);
    }
    ends.seal();
    for (std::size_t i = 0; i < addedEdges.size(); i++) {
        fetchAhead(addedEdges, i, fetchElement, fetchEnds, nothingAhead<DirectedGraphEdge*>);
        DirectedGraphEdge* e = addedEdges[i];
        int count, place;
        if (!placeAmongParallels(e, addedEdges, count, place))
            countParallelEdges(e, count, place);
        makeLinkObject(e, ends.objectOf(e->getSource(), index), ends.objectOf(e->getTarget(), index), count, place,
                       false);
    }
    // The full walk updates every element that was there before.
    if (graph->vertexCount() + graph->edgeCount() > static_cast<int>(addedVertices.size() + addedEdges.size()))
        modified = 1;
    return true;
}

// The stages of an update ahead of it (see "asking for memory ahead"): the
// element, the attributes collect found and the object (all pointers held
// here); then the attributes' values and the label's text; then the object's
// label node; then the label. A long run of steps leaves more changed
// elements than the caches hold, so the first walk over them (which found
// them) has lost them again by the time they are updated.
void GraphView::fetchChangedFarthest(const ChangedElement& c)
{
    // Of the element only its label is read.
    zx::fetchLine(&c.element->label());
    for (const Attribute* a : {c.found.position, c.found.orientation, c.found.scale, c.found.color})
        if (a)
            zx::fetchLine(a);
    // A vertex's update reads only some lines of its shape.
    if (c.vertex)
        static_cast<const OVXshape*>(c.node)->prefetchForUpdate();
    else
        zx::fetchObject(c.node, sizeof(OVXlink), false);
}

void GraphView::fetchChangedFar(const ChangedElement& c)
{
    for (const Attribute* a : {c.found.position, c.found.orientation, c.found.scale, c.found.color})
        fetchVectorOf(a);
    zx::fetchLine(c.element->label().cstr());
}

void GraphView::fetchChangedNear(const ChangedElement& c)
{
    OVXobject* node = c.node;
    zx::fetchLine(node->getSiblings().headNode());
    zx::fetchLine(node->getChildren().headNode());
}

void GraphView::fetchChangedNext(const ChangedElement& c)
{
    if (auto* n = c.node->getSiblings().headNode())
        OVXtext::prefetchLabel(*n->item);
}

namespace {

// The elements without an object of the view at the end of a list: a step
// appends what it creates, and everything before was linked.
std::vector<DirectedGraphEdge*> unlinkedTail(List<DirectedGraphEdge*>* list, SceneIndex& index)
{
    std::vector<DirectedGraphEdge*> tail;
    List<DirectedGraphEdge*>::Cursor saved = list->getCursor();
    for (DirectedGraphEdge** p = list->last(); p && !index.entryOf(*p); p = list->prev())
        tail.push_back(*p);
    list->setCursor(saved);
    std::reverse(tail.begin(), tail.end());
    return tail;
}

}  // namespace

// The vertex list is read as it is stored: taking the list itself, or a
// vertex by its place, would first write a pending random order into it, a
// walk over every vertex at every step. A step appends what it creates, so
// the new vertices are its unlinked tail; when the order was written in
// between, the tail is shorter, the counts disagree and the full walk runs.
std::vector<DirectedGraphVertex*> GraphView::newVertices()
{
    std::vector<DirectedGraphVertex*> tail;
    // A vertex completeNewVertices has seen is unlinked (were it deleted, a
    // vertex made at its address since would be too): most new vertices are
    // told without a walk over their attributes.
    for (auto* n = graph->storedVertices().tailNode(); n && (completed.contains(*n->item) || !index.entryOf(*n->item));
         n = n->prev)
        tail.push_back(*n->item);
    std::reverse(tail.begin(), tail.end());
    return tail;
}

std::vector<DirectedGraphEdge*> GraphView::newEdges() { return unlinkedTail(graph->getEdges(), index); }

// e's place among the edges joining its two vertices, from the vertices'
// outgoing lists and the edges' order numbers; the new edges (not linked yet,
// all behind the linked ones) will take the next numbers in list order.
bool GraphView::placeAmongParallels(DirectedGraphEdge* e, const std::vector<DirectedGraphEdge*>& added, int& count,
                                    int& place)
{
    DirectedGraphVertex* a = e->getSource();
    DirectedGraphVertex* b = e->getTarget();
    std::vector<std::pair<std::uint64_t, DirectedGraphEdge*>>& parallels = parallelScratch;
    parallels.clear();
    auto collect = [&](DirectedGraphVertex* from, DirectedGraphVertex* to) {
        for (auto* n = from->getOutgoing()->headNode(); n; n = n->next) {
            DirectedGraphEdge* x = *n->item;
            if (x->getTarget() != to)
                continue;
            std::uint64_t order;
            if (x == e) {
                // Those before e in `added` are linked by now: e takes the next number.
                order = index.nextOrder();
            } else if (SceneIndex::Entry* entry = index.entryOf(x)) {
                order = entry->order;
            } else {
                auto at = std::find(added.begin(), added.end(), x);
                if (at == added.end())
                    return false;
                // Those before e in `added` are linked by now and hold theirs.
                order = index.nextOrder() + static_cast<std::uint64_t>(at - std::find(added.begin(), added.end(), e));
            }
            parallels.emplace_back(order, x);
        }
        return true;
    };
    if (!collect(a, b) || (a != b && !collect(b, a)))
        return false;
    std::sort(parallels.begin(), parallels.end());
    count = static_cast<int>(parallels.size());
    place = 0;
    for (int i = 0; i < count; i++)
        if (parallels[static_cast<std::size_t>(i)].second == e)
            place = i + 1;
    const DirectedGraphEdge* first = parallels.front().second;
    if (first->getSource() != a || first->getTarget() != b)
        place = -place;
    return place != 0;
}

// ---- model and scene ----------------------------------------------------------------------------

void GraphView::update(AttributedObject* element)
{
    modified = 1;
    if (!element) {
        // One walk over each vertex's attributes finds its object too.
        for (auto* n = graph->getVertices()->headNode(); n; n = n->next) {
            const EA::Found found = EA::collect(*n->item);
            if (OVXobject* object = index.nodeOf(*n->item, found.link)) {
                setVertexLabel(object, labelText(found, *n->item), 0.5, false);
                placeVertexObject(found, object);
            }
        }
        return;
    }
    if (OVXobject* object = index.nodeOf(element))
        updateObject(element, object);
}

void GraphView::updateObject(AttributedObject* element, OVXobject* object)
{
    updateObject(element, object, EA::collect(element));
}

void GraphView::updateObject(AttributedObject* element, OVXobject* object, const EA::Found& found)
{
    static const String vertexClass("DirectedGraphVertex");
    updateObject(element, object, found, element->isA(vertexClass));
}

void GraphView::updateObject(AttributedObject* element, OVXobject* object, const EA::Found& found, bool isVertex)
{
    modified = 1;
    if (isVertex) {
        setVertexLabel(object, labelText(found, element), 0.4, true);
        placeVertexObject(found, object);
        return;
    }
    if (object->getType() != OVX_LINK)
        return;
    auto* link = static_cast<OVXlink*>(object);
    OVXcolor colour(1, 0, 0);
    EA::readColor(found.color, colour);
    link->setColor(colour);
    OVXp3 arrow(1, 1, 1);
    EA::readPoint(found.scale, arrow, 1.0);
    link->setArrowScale(arrow);
    setEdgeLabel(link, labelText(found, element));
}

void GraphView::storeTransform(OVXobject* node)
{
    DirectedGraphVertex* v = findVertex(node);
    if (!v)
        return;
    modified = 1;
    EA::writePoint(v, EA::position, node->getPosition(0));
    EA::writePoint(v, EA::orientation, node->getOrientation(0).getEuler());
    if (node->getType() == OVX_SHAPE)
        EA::writePoint(v, EA::scale, static_cast<OVXshape*>(node)->getScale());
}
