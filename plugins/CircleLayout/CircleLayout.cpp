// The circle layout plug-in (Circle.layout): the vertices evenly on a circle
// in the ground plane, in the order of the graph's vertex list, one unit
// above the ground. It has nothing to configure, so it exports no
// lyConfigure.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graph/DirectedGraph.h"
#include "plugins/LayoutSupport/VertexPositions.h"

namespace {

// Neighbours on the circle lie about this far apart (the force layout's edge
// length); small graphs keep this radius at least.
constexpr double spacing = 2.0;
constexpr double height = 1.0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* lyDescription()
{
    return "Circle: places the vertices evenly on a circle in the ground plane, "
           "in the order of the graph's vertex list, about two units apart.";
}

// Only graphs of the class DirectedGraph are laid out; the observer hears
// once, when every vertex has its place.
__attribute__((visibility("default"))) void lyCompleteLayout(Graph* graph, GraphObserver* observer)
{
    DirectedGraph* g = toDirectedGraph(graph);
    if (!g)
        return;
    const std::vector<DirectedGraphVertex*> vertices = vertexList(g);
    const std::size_t n = vertices.size();
    const double radius = n > 1 ? std::max(spacing, n * spacing / (2 * std::numbers::pi)) : 0.0;
    for (std::size_t i = 0; i < n; i++) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        writePosition(vertices[i], {radius * std::cos(angle), height, radius * std::sin(angle)});
    }
    reportProgress(observer, 1, 1);
}

}  // extern "C"
