// The graph view's editing operations: each changes the graph and the scene
// together, so the view stays in step without a synchronisation.

#include <cmath>
#include <unordered_set>
#include <vector>

#include "graph/DirectedGraph.h"
#include "scene/OVXlink.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/UndoHistory.h"

namespace EA = ElementAttributes;

namespace {

// The full circle in radians, which spreadLinks divides among the parallel links joining two
// vertices.
constexpr double twoPi = 6.28318530718;

}  // namespace

DirectedGraphVertex* GraphView::addVertex(const String& representation, const OVXp3& position,
                                          const OVXp3& orientation, const OVXp3& scale, const OVXcolor& color)
{
    modified = 1;
    // Snapshots taken before this point would not hold the new vertex and shape, so the undo
    // history is dropped.
    history->clear();
    OVXshape* object = createShape(representation, position, orientation, scale, color);
    DirectedGraphVertex* v = graph->addVertex();
    EA::appendPoint(v, EA::position, position);
    EA::appendPoint(v, EA::orientation, orientation);
    EA::appendPoint(v, EA::scale, scale);
    v->addAttribute(new VectorAttribute(EA::color, colorToVector(color)));
    v->addAttribute(new StringAttribute(EA::representation, representation));
    // The "__link__" is written after the other attributes so that it ends the list, where the
    // synchronisation's fetchTailLinkEntry looks for it.
    EA::writeLink(v, object->getSerial());
    index.add(object, v);
    // The graph and the index changed outside any noted step, so the step record and the
    // completion marks are reset.
    forgetSteps();
    return v;
}

DirectedGraphEdge* GraphView::connect(OVXobject* from, OVXobject* to)
{
    DirectedGraphVertex* source = findVertex(from);
    DirectedGraphVertex* target = findVertex(to);
    // Null when either object is not a vertex that is still in the graph and still linked to it.
    if (!source || !target)
        return nullptr;
    modified = 1;
    DirectedGraphEdge* edge = graph->addEdge(source, target);
    if (!edge)
        return nullptr;
    history->clear();
    auto* link = new OVXlink(from, to, linkWidth, OVXcolor(1, 0, 0), 1);
    link->setSubtype(-1);
    world->add(link, nullptr, 1);
    EA::writeLink(edge, link->getSerial());
    index.add(link, edge);
    forgetSteps();
    // This runs after index.add so that curveLink can find the new link through the index.
    spreadLinks(source, target);
    return edge;
}

void GraphView::copyVertex(DirectedGraphVertex* vertex)
{
    // "sphere" is the representation when the vertex carries none.
    String representation("sphere");
    EA::readString(vertex, EA::representation, representation);
    // The copy starts at the origin with the view's vertexColor; the orientation, scale and
    // position it reads below are written over those start values.
    DirectedGraphVertex* copy = addVertex(representation, OVXp3(0, 0, 0), OVXp3(0, 0, 0), OVXp3(1, 1, 1), vertexColor);
    OVXobject* object = index.nodeOf(copy);
    OVXp3 size = static_cast<OVXshape*>(object)->getSize();
    OVXp3 p;
    if (EA::readPoint(vertex, EA::orientation, p))
        EA::writePoint(copy, EA::orientation, p);
    if (EA::readPoint(vertex, EA::scale, p, 1.0))
        EA::writePoint(copy, EA::scale, p);
    // The reset makes a vertex without a position copy from the origin.
    p = OVXp3();
    EA::readPoint(vertex, EA::position, p);
    // The copy sits one shape width along x, so an original at (2,0,0) with size.x 0.75 gives a
    // copy at (2.75,0,0).
    EA::writePoint(copy, EA::position, p + OVXp3(size.x, 0, 0));
    // update carries the rewritten attributes onto the copy's shape.
    update(copy);
}

void GraphView::deleteVertex(OVXobject* node)
{
    DirectedGraphVertex* v = findVertex(node);
    if (!v)
        return;
    modified = 1;
    history->clear();
    // A loop is in both lists of its vertex; its link goes once.
    std::vector<OVXobject*> links;
    std::unordered_set<OVXobject*> seen;
    for (List<DirectedGraphEdge*>* edges : {v->getIncoming(), v->getOutgoing()})
        for (auto* n = edges->headNode(); n; n = n->next)
            if (OVXobject* link = index.nodeOf(*n->item))
                if (seen.insert(link).second)
                    links.push_back(link);
    for (OVXobject* link : links)
        deleteObject(link);
    forgetSteps();
    if (!graph->removeVertex(v))
        return;
    deleteObject(node);
}

void GraphView::deleteEdge(OVXobject* link)
{
    DirectedGraphEdge* e = findEdge(link);
    if (!e)
        return;
    // Both ends are read before removeEdge, because spreadLinks needs them after the edge is gone.
    DirectedGraphVertex* source = e->getSource();
    DirectedGraphVertex* target = e->getTarget();
    modified = 1;
    history->clear();
    if (!graph->removeEdge(e))
        return;
    deleteObject(link);
    forgetSteps();
    spreadLinks(source, target);
}

void GraphView::setMark(OVXobject* node, const String& mark)
{
    AttributedObject* element = nullptr;
    // Shapes resolve to vertices and every other object to edges.
    if (node && node->getType() == OVX_SHAPE)
        element = findVertex(node);
    else
        element = findEdge(node);
    if (!element)
        return;
    auto* a = new StringAttribute(EA::mark, mark);
    if (element->addAttribute(a))
        history->clear();  // snapshots taken before would drop the mark
    else
        delete a;
    update(element);
}

// ---- finding elements --------------------------------------------------------------------------

namespace {

// The element an index entry names when it is still in the graph and still
// links to that object.
bool stillLinked(const SceneIndex::Entry* entry)
{
    std::uint32_t serial;
    // This rejects an index entry whose element now links to a different object.
    return EA::readLink(entry->element, serial) && serial == entry->node->getSerial();
}

}  // namespace

DirectedGraphVertex* GraphView::findVertex(OVXobject* node)
{
    const SceneIndex::Entry* entry = node ? index.find(node->getSerial()) : nullptr;
    // The entry must name a vertex that the graph still contains and that still links back to this
    // object.
    if (!entry || !entry->vertex || !graph->containsVertex(entry->vertex) || !stillLinked(entry))
        return nullptr;
    return entry->vertex;
}

DirectedGraphEdge* GraphView::findEdge(OVXobject* node)
{
    const SceneIndex::Entry* entry = node ? index.find(node->getSerial()) : nullptr;
    if (!entry || !entry->edge || !graph->containsEdge(entry->edge) || !stillLinked(entry))
        return nullptr;
    return entry->edge;
}

OVXobject* GraphView::objectOf(AttributedObject* element) { return index.nodeOf(element); }

// ---- spreading parallel links ----------------------------------------------------------------------

// All links between a and b again: the edges from a to b turn the offset by
// 2pi/n each, those from b to a come back the other way round (a loop is in
// both passes, the second decides).
void GraphView::spreadLinks(DirectedGraphVertex* a, DirectedGraphVertex* b)
{
    // For example, two edges a→b and one b→a give n=3; the a→b links turn by 0 and 2π/3 with sign
    // +1, and the b→a link turns by 2π−4π/3=2π/3 with sign −1.
    int n = a->countEdgesTo(b) + b->countEdgesTo(a);
    // A lone edge has nothing to spread from, so its link is straightened.
    if (n == 1) {
        DirectedGraphEdge* e = graph->findEdge(a, b);
        if (!e)
            e = graph->findEdge(b, a);
        if (auto* link = static_cast<OVXlink*>(index.nodeOf(e)))
            link->setCurved(0);
        return;
    }
    // With n of zero there is no link to place.
    if (n < 2)
        return;
    int k = 0;
    for (auto* x = a->getOutgoing()->headNode(); x; x = x->next)
        if ((*x->item)->getTarget() == b)
            curveLink(*x->item, (twoPi / n) * k++, 1.0);
    for (auto* x = b->getOutgoing()->headNode(); x; x = x->next)
        if ((*x->item)->getTarget() == a)
            curveLink(*x->item, twoPi - (twoPi / n) * k++, -1.0);
}

void GraphView::curveLink(DirectedGraphEdge* e, double angle, double sign)
{
    OVXobject* object = index.nodeOf(e);
    if (!object || object->getType() != OVX_LINK)
        return;
    auto* link = static_cast<OVXlink*>(object);
    link->setCurved(1);
    // The offset lies on a circle of radius 0.5 in the y-z plane; a sign of −1 mirrors it for
    // links that run the other way.
    link->setCurveOffset(OVXp3(0, sign * 0.5 * std::sin(angle), sign * 0.5 * std::cos(angle)));
}
