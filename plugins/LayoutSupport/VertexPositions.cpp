/*
 * Reads and writes a vertex's "position" attribute as three doubles, lists a graph's vertices, and
 * sends layout progress to an observer that can ask the layout to stop. readPosition accepts only
 * a vector attribute whose first three components are finite. writePosition overwrites a
 * three-component vector in place, and otherwise replaces or adds the attribute.
 */
#include "plugins/LayoutSupport/VertexPositions.h"

#include <cmath>

#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "graph/GraphObserver.h"

namespace {

const char* const positionName = "position";

}  // namespace

std::vector<DirectedGraphVertex*> vertexList(DirectedGraph* graph)
{
    std::vector<DirectedGraphVertex*> vertices;
    List<DirectedGraphVertex*>* list = graph->getVertices();
    vertices.reserve(static_cast<std::size_t>(list->count()));
    for (DirectedGraphVertex** v = list->first(); v; v = list->next())
        vertices.push_back(*v);
    return vertices;
}

bool isFinite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool readPosition(DirectedGraphVertex* vertex, Point3& p)
{
    Attribute* a = vertex->findAttribute(positionName);
    if (!a || a->getType() != Attribute::VectorType)
        return false;
    const Vector<double>& v = static_cast<VectorAttribute*>(a)->value();
    // The size is checked before indexing; a longer vector is accepted, and only its first three
    // components are read.
    if (v.size() < 3 || !isFinite({v[0], v[1], v[2]}))
        return false;
    p = {v[0], v[1], v[2]};
    return true;
}

void writePosition(DirectedGraphVertex* vertex, const Point3& p)
{
    Attribute* a = vertex->findAttribute(positionName);
    if (a && a->getType() == Attribute::VectorType && static_cast<VectorAttribute*>(a)->value().size() == 3) {
        // In place: a layout writes every vertex, often many times.
        Vector<double>& v = static_cast<VectorAttribute*>(a)->getValue();
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
        return;
    }
    Vector<double> value(3);
    value[0] = p.x;
    value[1] = p.y;
    value[2] = p.z;
    // A vector of another size, say 2, is overwritten whole, so it ends with size 3.
    if (a && a->getType() == Attribute::VectorType) {
        static_cast<VectorAttribute*>(a)->getValue() = value;
        return;
    }
    // An attribute of another type is removed before the new vector attribute is added.
    if (a)
        vertex->removeAttribute(positionName);
    vertex->addAttribute(new VectorAttribute(positionName, value));
}

bool reportProgress(GraphObserver* observer, int done, int total)
{
    // This starts at 0, so a null observer, or one that leaves it alone, means the layout
    // continues.
    int stop = 0;
    if (observer)
        observer->notify(layoutProgressEvent, &done, &total, &stop, nullptr);
    return stop != 0;
}
