// The force-directed layout plug-in (ForceDirected.layout), on the model of
// ForceModel.h.
//
// A layout either starts afresh (every vertex scattered anew) or continues
// from the positions the vertices have (vertices without one, or at the very
// place of an earlier vertex, are placed near their placed neighbours). The
// first layout after the plug-in is loaded and the first after each
// lyConfigure start afresh; the others continue, so that a graph laid out
// again after a small change (the interpreter lays out after every rewrite)
// keeps its shape.
//
// Bounds: at most freshSteps steps for a fresh start and continueSteps when
// continuing, fewer once no vertex moves noticeably; a call that nobody can
// cut short (continuing, or without an observer) takes fewer steps on a large
// graph (see stepsFor). A step costs time in proportion to the vertices and
// edges, the model's refreshes about n log n (see ForceModel.h); a continued
// layout of a graph that changed a little needs one or two of them. 10,000
// vertices continue in a few tens of milliseconds.
//
// Threads: lyCompleteLayout keeps its state on its own stack, so two graphs
// can be laid out at once on two threads; the "start afresh" flag is shared
// by every user of the loaded plug-in.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "graph/DirectedGraph.h"
#include "plugins/ForceLayout/ForceModel.h"
#include "plugins/LayoutSupport/VertexPositions.h"

namespace {

constexpr int freshSteps = 100;
constexpr int continueSteps = 30;
constexpr int stepsPerReport = 10;
// The most vertex steps of a call that nobody can cut short (a continued
// layout, or any with a null observer), and the fewest steps such a call
// takes however large the graph.
constexpr long quickWork = 120000;
constexpr int quickSteps = 6;
constexpr double settled = 0.01;       // the last temperature; a step that moves no vertex further ends the layout
constexpr double lowestHeight = 1.0;   // the lowest vertex ends this far above the ground

std::atomic<bool> startAfresh{true};

struct Layout {
    std::vector<DirectedGraphVertex*> vertices;
    std::vector<std::pair<int, int>> edges;
};

// Each vertex's place in the list, found by its address: an open-addressing
// table of at least twice as many slots as vertices, so that a lookup meets a
// free slot soon (one allocation, where a node-based map makes one per
// vertex).
class VertexIndex {
public:
    explicit VertexIndex(const std::vector<DirectedGraphVertex*>& vertices)
    {
        std::size_t size = 16;
        while (size < 2 * vertices.size())
            size *= 2;
        m_mask = size - 1;
        m_slots.assign(size, Slot{nullptr, -1});
        for (std::size_t i = 0; i < vertices.size(); i++) {
            std::size_t k = slotOf(vertices[i]);
            while (m_slots[k].vertex && m_slots[k].vertex != vertices[i])
                k = (k + 1) & m_mask;
            if (!m_slots[k].vertex)
                m_slots[k] = {vertices[i], static_cast<int>(i)};
        }
    }

    // The vertex's index, or -1 when it is not in the list.
    int find(const DirectedGraphVertex* vertex) const
    {
        for (std::size_t k = slotOf(vertex); m_slots[k].vertex; k = (k + 1) & m_mask)
            if (m_slots[k].vertex == vertex)
                return m_slots[k].index;
        return -1;
    }

private:
    struct Slot {
        const DirectedGraphVertex* vertex;
        int index;
    };

    std::size_t slotOf(const DirectedGraphVertex* vertex) const
    {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(vertex));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

std::vector<std::pair<int, int>> edgeIndices(DirectedGraph* g, const std::vector<DirectedGraphVertex*>& vertices)
{
    const VertexIndex index(vertices);
    std::vector<std::pair<int, int>> edges;
    List<DirectedGraphEdge*>* list = g->getEdges();
    edges.reserve(static_cast<std::size_t>(list->count()));
    for (DirectedGraphEdge** e = list->first(); e; e = list->next()) {
        const int a = index.find((*e)->getSource()), b = index.find((*e)->getTarget());
        if (a >= 0 && b >= 0)
            edges.emplace_back(a, b);
    }
    return edges;
}

// The vertices that stand at the very place of a vertex earlier in the list
// lose their place (the model could only part them in fixed directions, each
// pair at a cost).
void unplaceDuplicates(const std::vector<Point3>& positions, std::vector<char>& placed)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < positions.size(); i++)
        if (placed[i])
            order.push_back(i);
    const auto key = [&](std::size_t i) { return std::tie(positions[i].x, positions[i].y, positions[i].z); };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return key(a) < key(b) || (key(a) == key(b) && a < b);
    });
    for (std::size_t k = 1; k < order.size(); k++)
        if (key(order[k]) == key(order[k - 1]))
            placed[order[k]] = 0;
}

// Continuing: the vertices keep their positions; one without is put near the
// mean of its placed neighbours, or scattered around the placed vertices'
// centre when it has none.
std::vector<Point3> continuedPositions(const Layout& layout)
{
    const std::size_t n = layout.vertices.size();
    std::vector<Point3> positions(n);
    std::vector<char> placed(n, 0);
    for (std::size_t i = 0; i < n; i++)
        placed[i] = readPosition(layout.vertices[i], positions[i]);
    unplaceDuplicates(positions, placed);
    Point3 centre{0, 0, 0};
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; i++)
        if (placed[i]) {
            centre = {centre.x + positions[i].x, centre.y + positions[i].y, centre.z + positions[i].z};
            count++;
        }
    if (count)
        centre = {centre.x / count, centre.y / count, centre.z / count};
    std::vector<Point3> sum(n, Point3{0, 0, 0});
    std::vector<int> neighbours(n, 0);
    for (const auto& [a, b] : layout.edges)
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
            if (placed[std::size_t(from)] && !placed[std::size_t(to)]) {
                const Point3& p = positions[std::size_t(from)];
                Point3& s = sum[std::size_t(to)];
                s = {s.x + p.x, s.y + p.y, s.z + p.z};
                neighbours[std::size_t(to)]++;
            }
    Scatter scatter(n - count, centre);
    Scatter nearby(1, Point3{0, 0, 0});
    for (std::size_t i = 0; i < n; i++) {
        if (placed[i])
            continue;
        if (const int m = neighbours[i]) {
            const Point3 offset = nearby.next();
            positions[i] = {sum[i].x / m + offset.x, sum[i].y / m + offset.y, sum[i].z / m + offset.z};
        } else {
            positions[i] = scatter.next();
        }
    }
    return positions;
}

std::vector<Point3> freshPositions(std::size_t n)
{
    Scatter scatter(n, Point3{0, 0, 0});
    std::vector<Point3> positions(n);
    for (Point3& p : positions)
        p = scatter.next();
    return positions;
}

// The model settles at a scale that grows with the graph (every vertex
// repels every other); the layout is scaled so that its median edge is
// edgeLength long.
void scaleToEdgeLength(std::vector<Point3>& positions, const std::vector<std::pair<int, int>>& edges)
{
    std::vector<double> lengths;
    for (const auto& [a, b] : edges) {
        const Point3& p = positions[std::size_t(a)];
        const Point3& q = positions[std::size_t(b)];
        if (a != b)
            lengths.push_back(std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                        (p.z - q.z) * (p.z - q.z)));
    }
    if (lengths.empty())
        return;
    auto middle = lengths.begin() + std::ptrdiff_t(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    if (*middle < 1e-9)
        return;
    const double factor = ForceModel::edgeLength / *middle;
    for (Point3& p : positions)
        p = {p.x * factor, p.y * factor, p.z * factor};
}

// The layout centred over the ground's centre, its lowest vertex
// lowestHeight above the ground.
void placeOverGround(std::vector<Point3>& positions)
{
    if (positions.empty())
        return;
    double x = 0, z = 0, low = positions[0].y;
    for (const Point3& p : positions) {
        x += p.x;
        z += p.z;
        low = std::min(low, p.y);
    }
    x /= static_cast<double>(positions.size());
    z /= static_cast<double>(positions.size());
    for (Point3& p : positions)
        p = {p.x - x, p.y - low + lowestHeight, p.z - z};
}

void writePositions(const Layout& layout, std::vector<Point3> positions)
{
    scaleToEdgeLength(positions, layout.edges);
    placeOverGround(positions);
    for (std::size_t i = 0; i < positions.size(); i++)
        writePosition(layout.vertices[i], positions[i]);
}

// The steps of a layout. A layout that nobody can cut short keeps to
// quickWork: the interpreter lays out after every rewrite without an observer,
// and a large graph goes on settling over the next calls. A fresh start that
// reports its progress (the graph editor, which can cancel it) takes them all.
int stepsFor(bool fresh, bool reporting, std::size_t vertices)
{
    const int all = fresh ? freshSteps : continueSteps;
    if (fresh && reporting)
        return all;
    const long affordable = quickWork / static_cast<long>(std::max<std::size_t>(vertices, 1));
    return static_cast<int>(std::clamp<long>(affordable, std::min(quickSteps, all), all));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* lyDescription()
{
    return "Force-directed: vertices repel each other and edges pull their ends together, in space, "
           "until the graph settles. Configuring makes the next layout start afresh; later layouts "
           "continue from the vertices' positions.";
}

__attribute__((visibility("default"))) void lyConfigure()
{
    startAfresh = true;
}

// Only graphs of the class DirectedGraph are laid out. The positions are
// written and the observer told every stepsPerReport steps and at the end.
__attribute__((visibility("default"))) void lyCompleteLayout(Graph* graph, GraphObserver* observer)
{
    DirectedGraph* g = toDirectedGraph(graph);
    if (!g)
        return;
    const bool fresh = startAfresh.exchange(false);
    Layout layout;
    layout.vertices = vertexList(g);
    layout.edges = edgeIndices(g, layout.vertices);
    ForceModel model(fresh ? freshPositions(layout.vertices.size()) : continuedPositions(layout),
                     layout.edges);
    // The temperature falls geometrically from the first to `settled` over
    // the steps: a fresh start may move a vertex across the graph, a
    // continued layout about a quarter of an edge.
    const int steps = stepsFor(fresh, observer != nullptr, layout.vertices.size());
    const double k = ForceModel::edgeLength;
    double temperature = fresh ? std::max(k, std::cbrt(double(layout.vertices.size())) * k / 2) : k / 4;
    const double cooling = std::pow(settled / temperature, 1.0 / steps);
    int done = 0;
    while (done < steps) {
        const double moved = model.step(temperature);
        temperature *= cooling;
        done++;
        if (moved < settled)
            break;
        if (done % stepsPerReport == 0 && observer) {
            writePositions(layout, model.positions());
            if (reportProgress(observer, done, steps))
                return;
        }
    }
    writePositions(layout, model.positions());
    reportProgress(observer, done, steps);
}

}  // extern "C"
