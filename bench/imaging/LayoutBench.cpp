// The shipped layout plug-ins, loaded as the windows load them: a fresh
// force-directed layout of graphs of 100, 1,000 and 10,000 vertices as the
// graph editor runs it (reporting progress) and as the interpreter's first
// call after choosing the plug-in does (no observer), continuing it after one
// vertex was added, the circle layout, and the coordinate layout of graphs of
// up to 1,000,000 vertices. Graphs (second argument): 0 a random tree plus
// half as many random edges again, 1 a square grid, 2 Sierpinski triangles as
// the example module makes them (a marker vertex per triangle pointing at its
// three corners, each triangle with corners of its own at the midpoints), of
// the generation whose vertex count comes nearest: generation 7 has 5,472
// vertices, generation 8 16,404. The interpreter lays the graph out after
// every rewrite: continuing after one triangle was split is the layout of a
// watched Sierpinski run.
//   build/bin/imaging_layout_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "app/LayoutPlugin.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "graph/GraphObserver.h"

namespace {

std::unique_ptr<LayoutPlugin> plugin(const char* file)
{
    auto p = LayoutPlugin::open(String(ZX_PLUGIN_DIR "/") + file);
    if (!p)
        std::abort();
    return p;
}

// Generation `generation` of the Sierpinski triangles.
void sierpinski(DirectedGraph& g, int generation)
{
    struct Triangle {
        DirectedGraphVertex* marker;
        DirectedGraphVertex* corners[3];
    };
    std::vector<Triangle> triangles{{g.addVertex(), {g.addVertex(), g.addVertex(), g.addVertex()}}};
    for (int i = 0; i < generation; i++) {
        std::vector<Triangle> next;
        for (const Triangle& t : triangles) {
            g.removeVertex(t.marker);
            DirectedGraphVertex* middle[3] = {g.addVertex(), g.addVertex(), g.addVertex()};
            next.push_back({g.addVertex(), {t.corners[0], middle[0], middle[2]}});
            next.push_back({g.addVertex(), {middle[0], t.corners[1], middle[1]}});
            next.push_back({g.addVertex(), {middle[2], middle[1], t.corners[2]}});
        }
        triangles.swap(next);
    }
    for (const Triangle& t : triangles)
        for (DirectedGraphVertex* corner : t.corners)
            g.addEdge(t.marker, corner);
}

// The generation whose graph has about n vertices: generation g has
// (5 * 3^g + 3) / 2.
int sierpinskiGeneration(int n)
{
    const auto vertices = [](int g) { return (5 * std::lround(std::pow(3, g)) + 3) / 2; };
    int generation = 0;
    while (std::labs(vertices(generation + 1) - n) < std::labs(vertices(generation) - n))
        generation++;
    return generation;
}

void makeGraph(DirectedGraph& g, int n, int shape)
{
    if (shape == 2) {
        sierpinski(g, sierpinskiGeneration(n));
        return;
    }
    std::mt19937 random(42);
    std::vector<DirectedGraphVertex*> v;
    for (int i = 0; i < n; i++)
        v.push_back(g.addVertex());
    if (shape == 1) {
        const int side = static_cast<int>(std::sqrt(n));
        for (int i = 0; i + 1 < n; i++) {
            if ((i + 1) % side != 0)
                g.addEdge(v[std::size_t(i)], v[std::size_t(i + 1)]);
            if (i + side < n)
                g.addEdge(v[std::size_t(i)], v[std::size_t(i + side)]);
        }
        return;
    }
    for (int i = 1; i < n; i++)
        g.addEdge(v[std::size_t(random() % unsigned(i))], v[std::size_t(i)]);
    for (int i = 0; i < n / 2; i++)
        g.addEdge(v[random() % unsigned(n)], v[random() % unsigned(n)]);
}

// An observer that lets the layout run to its end, as the graph editor's
// progress window does while nobody cancels.
struct Progress : GraphObserver {
    void notify(int, void*, void*, void*, void*) override {}
};

// The graph editor's layout: fresh, reporting its progress.
void BM_ForceFresh(benchmark::State& state)
{
    auto force = plugin("ForceDirected.layout");
    DirectedGraph g;
    makeGraph(g, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Progress progress;
    for (auto _ : state) {
        force->configure();
        force->completeLayout(&g, &progress);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForceFresh)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Args({16404, 2})
    ->Unit(benchmark::kMillisecond);

// The interpreter's first layout after the plug-in was chosen: fresh, without
// an observer, so within the plug-in's bound for calls nobody can cut short.
void BM_ForceFreshUnreported(benchmark::State& state)
{
    auto force = plugin("ForceDirected.layout");
    DirectedGraph g;
    makeGraph(g, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        force->configure();
        force->completeLayout(&g, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForceFreshUnreported)->Args({10000, 0})->Args({16404, 2})->Unit(benchmark::kMillisecond);

// After each rewrite the interpreter lays out again: one vertex more each time.
void BM_ForceContinued(benchmark::State& state)
{
    auto force = plugin("ForceDirected.layout");
    DirectedGraph g;
    makeGraph(g, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    force->configure();
    force->completeLayout(&g, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        g.addEdge(g.vertexAt(0), g.addVertex());
        state.ResumeTiming();
        force->completeLayout(&g, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForceContinued)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Args({5469, 2})
    ->Args({16404, 2})
    ->Unit(benchmark::kMillisecond);

void BM_Circle(benchmark::State& state)
{
    auto circle = plugin("Circle.layout");
    DirectedGraph g;
    makeGraph(g, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        circle->completeLayout(&g, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Circle)->Args({1000, 0})->Args({10000, 0})->Unit(benchmark::kMillisecond);

// The interpreter lays out after every rewrite: vertices as a watched run
// leaves them (the view's attributes, then real coordinates x and y), every
// tenth without coordinates.
void BM_Coordinates(benchmark::State& state)
{
    auto coordinates = plugin("Coordinates.layout");
    DirectedGraph g;
    const int n = static_cast<int>(state.range(0));
    makeGraph(g, n, 0);
    Vector<double> origin(3);
    int i = 0;
    for (DirectedGraphVertex* v : *g.getVertices()) {
        v->setLabel("P");
        v->addAttribute(new StringAttribute("representation", "sphere"));
        v->addAttribute(new VectorAttribute("position", origin));
        v->addAttribute(new VectorAttribute("orientation", origin));
        v->addAttribute(new VectorAttribute("scale", origin));
        v->addAttribute(new IntegerAttribute("__link__", i));
        if (i++ % 10 != 0) {
            v->addAttribute(new RealAttribute("x", i * 0.001));
            v->addAttribute(new RealAttribute("y", i * 0.002));
        }
    }
    for (auto _ : state)
        coordinates->completeLayout(&g, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Coordinates)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
