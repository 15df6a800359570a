// The layout plug-ins shipped with the program (bin/plugins/*.layout), loaded
// as the windows load them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/LayoutPlugin.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "tests/imaging/LayoutTestSupport.h"
#include "tests/language/support/LanguageTestSupport.h"

namespace {

using zxtest::distance;
using zxtest::positions;

std::unique_ptr<LayoutPlugin> shipped(const char* name)
{
    zxtest::EnvVar var("ZentabrixLayout", ZX_PLUGIN_DIR);
    return LayoutPlugin::open(findLayout(name));
}

// n vertices; edges from vertex i to each vertex in links[i].
std::vector<DirectedGraphVertex*> build(DirectedGraph& g, int n, const std::vector<std::pair<int, int>>& edges)
{
    std::vector<DirectedGraphVertex*> v;
    for (int i = 0; i < n; i++)
        v.push_back(g.addVertex());
    for (auto [a, b] : edges)
        g.addEdge(v[std::size_t(a)], v[std::size_t(b)]);
    return v;
}

std::vector<std::pair<int, int>> cycle(int n)
{
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < n; i++)
        edges.emplace_back(i, (i + 1) % n);
    return edges;
}

// A square grid of side x side vertices, row by row.
std::vector<std::pair<int, int>> grid(int side)
{
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < side * side; i++) {
        if ((i + 1) % side != 0)
            edges.emplace_back(i, i + 1);
        if (i + side < side * side)
            edges.emplace_back(i, i + side);
    }
    return edges;
}

// Vertices this far apart are not in one place: a twentieth of an edge.
constexpr double apart = 0.1;

// The closest two of the points.
double closest(const std::vector<Point3>& p)
{
    double d = INFINITY;
    for (std::size_t i = 0; i < p.size(); i++)
        for (std::size_t j = i + 1; j < p.size(); j++)
            d = std::min(d, distance(p[i], p[j]));
    return d;
}

TEST(ShippedLayouts, AreListedWithTheirDescriptions)
{
    zxtest::EnvVar var("ZentabrixLayout", ZX_PLUGIN_DIR);
    const std::vector<String> names = listLayouts();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Circle");
    EXPECT_EQ(names[1], "ForceDirected");
    for (const String& name : names) {
        auto plugin = LayoutPlugin::open(findLayout(name));
        ASSERT_NE(plugin, nullptr) << name;
        String text;
        EXPECT_TRUE(plugin->describe(text));
        EXPECT_GT(text.length(), 20) << name;
        EXPECT_TRUE(plugin->hasCompleteLayout());
    }
}

TEST(CircleLayout, EvenlyOnACircleInListOrder)
{
    auto circle = shipped("Circle");
    ASSERT_NE(circle, nullptr);
    EXPECT_FALSE(circle->hasConfigure()) << "nothing to configure";
    DirectedGraph g;
    auto v = build(g, 4, {{0, 1}});
    // A "position" of another kind is replaced; other attributes stay.
    v[1]->addAttribute(new StringAttribute("position", "left"));
    v[1]->addAttribute(new IntegerAttribute("n", 7));
    zxtest::ProgressRecorder observer;
    EXPECT_TRUE(circle->completeLayout(&g, &observer));
    const std::vector<Point3> expected = {{2, 1, 0}, {0, 1, 2}, {-2, 1, 0}, {0, 1, -2}};
    const std::vector<Point3> got = positions(g);
    for (std::size_t i = 0; i < 4; i++)
        EXPECT_LT(distance(got[i], expected[i]), 1e-12) << i << ": " << got[i];
    EXPECT_NE(v[1]->findAttribute("n"), nullptr);
    EXPECT_EQ(observer.events, 1);

    // Many vertices lie about two units apart.
    DirectedGraph big;
    build(big, 100, {});
    circle->completeLayout(&big, nullptr);
    const std::vector<Point3> ring = positions(big);
    EXPECT_NEAR(distance(ring[0], ring[1]), 2.0, 0.01);
    EXPECT_NEAR(distance(ring[0], {0, 1, 0}), 100 * 2.0 / (2 * M_PI), 1e-9);

    DirectedGraph single;
    build(single, 1, {});
    circle->completeLayout(&single, nullptr);
    EXPECT_EQ(positions(single)[0], (Point3{0, 1, 0}));
}

// Checks a finished force layout: finite positions, lowest vertex one unit
// above the ground, centred over the ground's centre, edges near their
// length (loops aside), no two vertices on top of each other.
::testing::AssertionResult settled(DirectedGraph& g, double shortest, double longest)
{
    const std::vector<Point3> p = positions(g);
    double low = INFINITY, cx = 0, cz = 0;
    for (const Point3& q : p) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            return ::testing::AssertionFailure() << "position " << q;
        low = std::min(low, q.y);
        cx += q.x / double(p.size());
        cz += q.z / double(p.size());
    }
    if (std::fabs(low - 1) > 1e-9 || std::fabs(cx) > 1e-9 || std::fabs(cz) > 1e-9)
        return ::testing::AssertionFailure() << "lowest " << low << ", centre " << cx << ", " << cz;
    List<DirectedGraphEdge*>* edges = g.getEdges();
    std::vector<DirectedGraphVertex*> vertices = vertexList(&g);
    for (DirectedGraphEdge** e = edges->first(); e; e = edges->next()) {
        const auto a = std::find(vertices.begin(), vertices.end(), (*e)->getSource()) - vertices.begin();
        const auto b = std::find(vertices.begin(), vertices.end(), (*e)->getTarget()) - vertices.begin();
        const double d = distance(p[std::size_t(a)], p[std::size_t(b)]);
        if (a != b && (d < shortest || d > longest))
            return ::testing::AssertionFailure() << "edge " << a << "-" << b << " of length " << d;
    }
    for (std::size_t i = 0; i < p.size(); i++)
        for (std::size_t j = i + 1; j < p.size(); j++)
            if (distance(p[i], p[j]) < 0.5)
                return ::testing::AssertionFailure() << "vertices " << i << " and " << j << " meet";
    return ::testing::AssertionSuccess();
}

TEST(ForceLayout, SettlesCyclesAndSeparateParts)
{
    auto force = shipped("ForceDirected");
    ASSERT_NE(force, nullptr);
    DirectedGraph g;
    std::vector<std::pair<int, int>> edges = cycle(12);
    for (auto [a, b] : cycle(5))
        edges.emplace_back(12 + a, 12 + b);
    build(g, 20, edges);  // a 12-cycle, a 5-cycle and three lone vertices
    zxtest::ProgressRecorder observer;
    EXPECT_TRUE(force->configure());
    EXPECT_TRUE(force->completeLayout(&g, &observer));
    EXPECT_TRUE(settled(g, 1.0, 3.0));
    EXPECT_GE(observer.events, 1);
    EXPECT_EQ(observer.total, 100);
    EXPECT_LE(observer.done, observer.total);
}

TEST(ForceLayout, FreshAfterConfigureContinuedOtherwise)
{
    auto force = shipped("ForceDirected");
    ASSERT_NE(force, nullptr);
    DirectedGraph a, b;
    build(a, 30, cycle(30));
    build(b, 30, cycle(30));
    force->configure();
    force->completeLayout(&a, nullptr);
    force->configure();
    force->completeLayout(&b, nullptr);
    EXPECT_EQ(positions(a), positions(b)) << "a fresh start is the same every time";

    // Continuing: a settled graph hardly moves, and a new vertex joins near
    // its neighbour.
    const std::vector<Point3> before = positions(a);
    auto v = vertexList(&a);
    DirectedGraphVertex* added = a.addVertex();
    a.addEdge(v[0], added);
    zxtest::ProgressRecorder observer;
    force->completeLayout(&a, &observer);
    EXPECT_EQ(observer.total, 30);
    const std::vector<Point3> after = positions(a);
    double moved = 0;
    for (std::size_t i = 0; i < before.size(); i++)
        moved = std::max(moved, distance(before[i], after[i]));
    EXPECT_LT(moved, 2.0);
    EXPECT_LT(distance(after[0], after[30]), 3.0);
    EXPECT_TRUE(settled(a, 1.0, 3.0));
}

TEST(ForceLayout, VerticesInOnePlaceArePartedAndOtherGraphsLeftAlone)
{
    auto force = shipped("ForceDirected");
    ASSERT_NE(force, nullptr);
    DirectedGraph empty;
    force->completeLayout(&empty, nullptr);  // takes the fresh start
    EXPECT_EQ(empty.vertexCount(), 0);
    DirectedGraph g;
    for (DirectedGraphVertex* v : build(g, 10, {{0, 1}, {1, 2}, {3, 3}})) {
        Vector<double> origin(3);
        v->addAttribute(new VectorAttribute("position", origin));
    }
    force->completeLayout(&g, nullptr);
    EXPECT_TRUE(settled(g, 0.5, 3.0));

    // A graph of another class is none of its business.
    struct OtherGraph : Graph {
        OtherGraph() : Graph("OtherGraph") {}
    } other;
    force->completeLayout(&other, nullptr);
    force->completeLayout(nullptr, nullptr);
}

// Large enough for the approximations (octree, near pairs, far fields held
// over several steps) to carry the layout: no two vertices end in one place
// (closer than a twentieth of an edge; a hundred steps leave a few pairs of a
// large graph closer than a quarter of an edge, as the exact sums did),
// neighbours end much closer than vertices taken at random, the result is the
// same every time, and continuing after a change keeps the graph's shape.
TEST(ForceLayout, LargeGraphsSettleWithNeighboursCloseAndTheSameEveryTime)
{
    auto force = shipped("ForceDirected");
    ASSERT_NE(force, nullptr);
    constexpr int side = 40, n = side * side;
    DirectedGraph a, b;
    build(a, n, grid(side));
    build(b, n, grid(side));
    zxtest::ProgressRecorder observer;
    force->configure();
    force->completeLayout(&a, &observer);
    EXPECT_EQ(observer.total, 100);
    force->configure();
    force->completeLayout(&b, &observer);
    const std::vector<Point3> p = positions(a);
    EXPECT_EQ(p, positions(b));
    EXPECT_GT(closest(p), apart);
    double edges = 0, random = 0;
    for (auto [i, j] : grid(side))
        edges += distance(p[std::size_t(i)], p[std::size_t(j)]) / double(grid(side).size());
    for (int i = 0; i < n; i++)
        random += distance(p[std::size_t(i)], p[std::size_t((i * 7919 + 13) % n)]) / n;
    EXPECT_LT(edges * 4, random) << "edges " << edges << ", random pairs " << random;

    auto v = vertexList(&a);
    DirectedGraphVertex* added = a.addVertex();
    a.addEdge(v[0], added);
    force->completeLayout(&a, nullptr);
    const std::vector<Point3> after = positions(a);
    std::vector<double> moves;
    for (int i = 0; i < n; i++)
        moves.push_back(distance(p[std::size_t(i)], after[std::size_t(i)]));
    std::nth_element(moves.begin(), moves.begin() + n / 2, moves.end());
    EXPECT_LT(moves[std::size_t(n / 2)], 2.0) << "median move";
    EXPECT_LT(distance(after[0], after[std::size_t(n)]), 3.0);
    EXPECT_GT(closest(after), apart);
}

// A call that nobody can cut short (continuing, or without an observer)
// keeps to a bounded amount of work: a large graph continues with fewer steps
// than a small one, which takes them all.
TEST(ForceLayout, ContinuingALargeGraphTakesFewerSteps)
{
    auto force = shipped("ForceDirected");
    ASSERT_NE(force, nullptr);
    for (int n : {100, 10000}) {
        DirectedGraph g;
        build(g, n, cycle(n));
        force->configure();
        force->completeLayout(&g, nullptr);
        zxtest::ProgressRecorder observer;
        force->completeLayout(&g, &observer);
        if (n == 100)
            EXPECT_EQ(observer.total, 30);
        else
            EXPECT_LT(observer.total, 30);
        EXPECT_GT(observer.total, 0);
    }
}

// Continuing from positions where many vertices stand in one place: all but
// the first of them start near their neighbours instead, and end apart.
TEST(ForceLayout, VerticesSharingOnePlaceStartNearTheirNeighbours)
{
    auto force = shipped("ForceDirected");
    ASSERT_NE(force, nullptr);
    DirectedGraph empty;
    force->configure();
    force->completeLayout(&empty, nullptr);  // takes the fresh start
    DirectedGraph g;
    for (DirectedGraphVertex* v : build(g, 300, cycle(300))) {
        Vector<double> origin(3);
        v->addAttribute(new VectorAttribute("position", origin));
    }
    force->completeLayout(&g, nullptr);
    EXPECT_GT(closest(positions(g)), apart);
}

}  // namespace
