// The layout plug-ins shipped with the program (bin/plugins/*.layout), loaded
// as the windows load them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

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
    EXPECT_EQ(names, (std::vector<String>{"Circle", "Coordinates", "ForceDirected"}));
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

// ---- the coordinate layout ---------------------------------------------------------------

std::unique_ptr<Attribute> integer(const char* name, int value)
{
    return std::make_unique<IntegerAttribute>(name, value);
}

std::unique_ptr<Attribute> real(const char* name, double value)
{
    return std::make_unique<RealAttribute>(name, value);
}

std::unique_ptr<Attribute> vector(const char* name, std::vector<double> values)
{
    Vector<double> v(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); i++)
        v[static_cast<int>(i)] = values[i];
    return std::make_unique<VectorAttribute>(name, v);
}

// The vertex's attributes as "name" (kind code) in list order.
std::string attributeList(DirectedGraphVertex* v)
{
    std::string text;
    for (Attribute* a : *v->getAttributes())
        text += std::string(a->name().cstr()) + "(" + std::to_string(a->getType()) + ") ";
    return text;
}

// One unit of x or y is one cell of the ground (4 units): x to the right, y
// away from the viewer (-z), z upwards over a lift of 1.
TEST(CoordinateLayout, PlacesEachVertexByItsOwnCoordinates)
{
    auto coordinates = shipped("Coordinates");
    ASSERT_NE(coordinates, nullptr);
    EXPECT_FALSE(coordinates->hasConfigure()) << "a fixed scale: nothing to configure";
    const Point3 untouched{NAN, NAN, NAN};
    struct Case {
        const char* name;
        std::vector<std::function<std::unique_ptr<Attribute>()>> attributes;
        Point3 expected;  // untouched: the vertex keeps its attributes as they were
    };
    const std::vector<Case> cases = {
        {"integers", {[] { return integer("x", 1); }, [] { return integer("y", 2); }}, {4, 1, -8}},
        {"reals with z", {[] { return real("z", 0.5); }, [] { return real("x", -0.25); }, [] { return real("y", 0.0); }},
         {-1, 3, 0}},
        {"integer z below the lift", {[] { return real("x", 0); }, [] { return real("y", 0); }, [] { return integer("z", -1); }},
         {0, -3, 0}},
        {"a string z counts as 0", {[] { return integer("x", 3); }, [] { return integer("y", -1); },
                                    [] { return std::make_unique<StringAttribute>("z", "up"); }},
         {12, 1, 4}},
        {"an old position takes the new place",
         {[] { return vector("position", {7, 8, 9}); }, [] { return integer("x", 1); }, [] { return integer("y", 1); }},
         {4, 1, -4}},
        {"a short position grows to three",
         {[] { return vector("position", {7}); }, [] { return integer("x", 1); }, [] { return integer("y", 1); }},
         {4, 1, -4}},
        {"a position of another kind is replaced",
         {[] { return std::make_unique<StringAttribute>("position", "left"); }, [] { return integer("x", 1); },
          [] { return integer("y", 1); }},
         {4, 1, -4}},
        {"no y", {[] { return integer("x", 1); }, [] { return vector("position", {7, 8, 9}); }}, untouched},
        {"no coordinates", {[] { return std::make_unique<StringAttribute>("name", "Ada"); }}, untouched},
        {"a string x", {[] { return std::make_unique<StringAttribute>("x", "1"); }, [] { return integer("y", 1); }},
         untouched},
        {"a boolean x", {[] { return std::make_unique<BooleanAttribute>("x", 1); }, [] { return integer("y", 1); }},
         untouched},
        {"a vector x", {[] { return vector("x", {1}); }, [] { return integer("y", 1); }}, untouched},
        {"an endless x", {[] { return real("x", INFINITY); }, [] { return integer("y", 1); }}, untouched},
        {"x is not a number", {[] { return real("x", NAN); }, [] { return integer("y", 1); }}, untouched},
        // Coordinates whose place would not be finite once scaled: the
        // vertex keeps its old place, as with endless ones.
        {"x = 1e308", {[] { return vector("position", {7, 8, 9}); }, [] { return real("x", 1e308); },
                       [] { return integer("y", 1); }},
         untouched},
        {"y = -1e308", {[] { return integer("x", 1); }, [] { return real("y", -1e308); }}, untouched},
        {"z = 1e308", {[] { return vector("position", {7, 8, 9}); }, [] { return integer("x", 1); },
                       [] { return integer("y", 1); }, [] { return real("z", 1e308); }},
         untouched},
        {"z = -1e308",
         {[] { return integer("x", 1); }, [] { return integer("y", 1); }, [] { return real("z", -1e308); }},
         untouched},
        {"large but placeable", {[] { return real("x", 1e307); }, [] { return real("y", -1e307); }}, {4e307, 1, 4e307}},
        {"upper-case names", {[] { return integer("X", 1); }, [] { return integer("Y", 1); }}, untouched},
    };
    DirectedGraph g;
    std::vector<std::string> before;
    for (const Case& c : cases) {
        DirectedGraphVertex* v = g.addVertex();
        for (const auto& make : c.attributes)
            ASSERT_TRUE(v->addAttribute(make().release())) << c.name;
        before.push_back(attributeList(v));
    }
    g.addEdge(g.vertexAt(0), g.vertexAt(1));
    zxtest::ProgressRecorder observer;
    EXPECT_TRUE(coordinates->completeLayout(&g, &observer));
    EXPECT_EQ(observer.events, 1);
    const std::vector<DirectedGraphVertex*> vertices = vertexList(&g);
    for (std::size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        if (std::isnan(c.expected.x)) {
            EXPECT_EQ(attributeList(vertices[i]), before[i]) << c.name;
            // Every position in the table is (7 8 9), written as it was.
            if (auto* position = dynamic_cast<VectorAttribute*>(vertices[i]->findAttribute("position"))) {
                const Vector<double>& v = position->value();
                ASSERT_EQ(v.size(), 3) << c.name;
                EXPECT_EQ((Point3{v[0], v[1], v[2]}), (Point3{7, 8, 9})) << c.name;
            }
            continue;
        }
        Point3 p;
        ASSERT_TRUE(readPosition(vertices[i], p)) << c.name;
        EXPECT_EQ(p, c.expected) << c.name;
        auto* position = static_cast<VectorAttribute*>(vertices[i]->findAttribute("position"));
        EXPECT_EQ(position->value().size(), 3) << c.name;
        // Only "position" changes: the coordinates and every other attribute stay.
        EXPECT_EQ(vertices[i]->getAttributes()->count(),
                  static_cast<int>(c.attributes.size()) + (before[i].find("position") == std::string::npos))
            << c.name << ": " << attributeList(vertices[i]);
        EXPECT_NE(vertices[i]->findAttribute("x"), nullptr) << c.name;
    }
}

TEST(CoordinateLayout, SameCoordinatesSamePlaceWhateverTheRestOfTheGraph)
{
    auto coordinates = shipped("Coordinates");
    ASSERT_NE(coordinates, nullptr);
    // A corner keeps its place when the graph grows far beyond it: the scale
    // does not follow the graph's extent.
    DirectedGraph g;
    DirectedGraphVertex* corner = g.addVertex();
    corner->addAttribute(new RealAttribute("x", 0.5));
    corner->addAttribute(new RealAttribute("y", 0.25));
    coordinates->completeLayout(&g, nullptr);
    const Point3 first = positions(g)[0];
    for (int i = 0; i < 50; i++) {
        DirectedGraphVertex* v = g.addVertex();
        v->addAttribute(new IntegerAttribute("x", 100 * i));
        v->addAttribute(new IntegerAttribute("y", -7 * i));
    }
    coordinates->completeLayout(&g, nullptr);
    EXPECT_EQ(positions(g)[0], first);
    EXPECT_EQ(first, (Point3{2, 1, -1}));

    // The Sierpinski example's start graph stands where the layout puts it,
    // so its triangle keeps its place when a run with the layout begins.
    DirectedGraph sierpinski;
    ASSERT_TRUE(sierpinski.load(ZX_SOURCE_DIR "/examples/modules/sierpinski/start.dg"));
    const std::vector<Point3> asLoaded = positions(sierpinski);
    coordinates->completeLayout(&sierpinski, nullptr);
    const std::vector<Point3> laidOut = positions(sierpinski);
    for (std::size_t i = 0; i < laidOut.size(); i++)
        EXPECT_LT(distance(asLoaded[i], laidOut[i]), 1e-4) << i << ": " << asLoaded[i] << " " << laidOut[i];

    DirectedGraph empty;
    coordinates->completeLayout(&empty, nullptr);
    struct OtherGraph : Graph {
        OtherGraph() : Graph("OtherGraph") {}
    } other;
    coordinates->completeLayout(&other, nullptr);
    coordinates->completeLayout(nullptr, nullptr);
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
