// The coordinate layout plug-in (Coordinates.layout): each vertex stands where
// its own numeric attributes "x", "y" and, optionally, "z" say, as on a map
// laid on the ground.
//
// The mapping, with scale = 4 and lift = 1:
//     position = (scale * x, lift + scale * z, -scale * y)
// x runs to the right, y away from the viewer (up the screen in the top view
// and into the picture in the perspective view), z upwards; the ground plane
// is y = 0 of the scene. One unit of x or y is one cell of the ground's
// checkerboard (32 units in 8 cells), so the ground spans x and y from -4 to
// 4; a vertex with z = 0 floats one unit above the ground, as the other
// layouts place theirs.
//
// The scale is fixed rather than taken from the graph's extent: the
// interpreter lays the graph out after every rewrite, and a scale that
// followed the extent would move every vertex whenever a vertex at the edge
// of the picture moved. With a fixed scale a vertex moves only when its own
// coordinates change, so a run's pictures stay in register step after step.
//
// "x", "y" and "z" count when they are integer attributes or real attributes
// with a finite value; a vertex without a numeric "x" and "y" is left where it
// is (its attributes untouched), and a missing or non-numeric "z" counts as 0.
// So is a vertex whose coordinates are finite but too large to scale (beyond
// about 4.5e307): its place would not be a finite point.
// One pass over the vertices and their attributes: time and memory grow
// linearly with the graph. Nothing to configure, so no lyConfigure.

#include <cmath>
#include <cstring>

#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "plugins/LayoutSupport/VertexPositions.h"

namespace {

constexpr double scale = 4.0;
constexpr double lift = 1.0;

// The value of a numeric attribute in value; false for other kinds and for
// reals that are not finite.
bool numberOf(const Attribute* a, double& value)
{
    if (!a)
        return false;
    if (a->getType() == Attribute::IntegerType) {
        value = static_cast<const IntegerAttribute*>(a)->value();
        return true;
    }
    if (a->getType() == Attribute::RealType && std::isfinite(static_cast<const RealAttribute*>(a)->value())) {
        value = static_cast<const RealAttribute*>(a)->value();
        return true;
    }
    return false;
}

// The first attribute of each name, found in one walk over the list.
struct Found {
    Attribute* x = nullptr;
    Attribute* y = nullptr;
    Attribute* z = nullptr;
    Attribute* position = nullptr;
};

Found scan(DirectedGraphVertex* vertex)
{
    Found found;
    for (Attribute* a : *vertex->getAttributes()) {
        // Most names are told apart by their first letter.
        const char* name = a->name().cstr();
        Attribute** slot = nullptr;
        switch (name[0]) {
        case 'x': slot = name[1] ? nullptr : &found.x; break;
        case 'y': slot = name[1] ? nullptr : &found.y; break;
        case 'z': slot = name[1] ? nullptr : &found.z; break;
        case 'p': slot = std::strcmp(name, "position") ? nullptr : &found.position; break;
        }
        if (slot && !*slot)
            *slot = a;
    }
    return found;
}

// A vector "position" of three components takes the point in place; any
// other case goes through writePosition, which makes the vector.
void place(DirectedGraphVertex* vertex, Attribute* position, const Point3& p)
{
    if (position && position->getType() == Attribute::VectorType) {
        Vector<double>& v = static_cast<VectorAttribute*>(position)->getValue();
        if (v.size() == 3) {
            v[0] = p.x;
            v[1] = p.y;
            v[2] = p.z;
            return;
        }
    }
    writePosition(vertex, p);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* lyDescription()
{
    return "Coordinates: places each vertex by its numeric attributes x and y (and z, if it has one) "
           "on the ground, one cell of the ground per unit: x to the right, y away from the viewer, "
           "z upwards. Vertices without x and y, or with coordinates too large to place, stay where they are.";
}

// Only graphs of the class DirectedGraph are laid out; the observer hears
// once, when every vertex with coordinates has its place.
__attribute__((visibility("default"))) void lyCompleteLayout(Graph* graph, GraphObserver* observer)
{
    DirectedGraph* g = toDirectedGraph(graph);
    if (!g)
        return;
    for (DirectedGraphVertex* vertex : *g->getVertices()) {
        const Found found = scan(vertex);
        double x = 0, y = 0, z = 0;
        if (!numberOf(found.x, x) || !numberOf(found.y, y))
            continue;
        numberOf(found.z, z);
        const Point3 p{scale * x, lift + scale * z, -scale * y};
        if (!isFinite(p))
            continue;
        place(vertex, found.position, p);
    }
    reportProgress(observer, 1, 1);
}

}  // extern "C"
