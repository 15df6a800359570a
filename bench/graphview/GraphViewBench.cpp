// Graph views on graphs of 1k, 10k and 100k vertices with two edges per
// vertex between random ends.
//
// BuildScene: the complete rebuild of the scene (objects made for every
// element; the old ones are deleted outside the timing). SyncAfterStep: one
// rewriting step at a known match (a vertex relabelled, one vertex and two
// edges added), its events noted by the view as the interpreter window does,
// then syncScene; the time is that of noting and synchronising, not of the
// rewrite (the step is undone by a second noted step outside the timing).
// SyncFullWalk: the same step synchronised without the events, by the walk
// over everything. UpdateAfterLayout: see there. PickAndRepaint: one pick (4 x 4 pixels) and one repaint
// of a world of 10,000 vertex shapes and 20,000 links on Mesa's off-screen
// EGL context, 640 x 480.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bench/support/QuietConsole.h"
#include "bench/support/RuleText.h"
#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXlight.h"
#include "scene/OVXscene.h"
#include "support/Worlds.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"
#include "views/SceneCommands.h"

namespace {

// "grow" relabels an a and hangs a new c on it by an edge each way; "shrink"
// takes the c and its two edges away again and relabels the vertex back.
const char* const growRule = R"(directed graphrule grow {
    left-hand side { vertex 1 { label a } }
    interface { vertex 1 <-> 2 }
    right-hand side { vertex 2 { label b } vertex 3 { label c } edge 4 : 2 -> 3 edge 5 : 3 -> 2 } })";
const char* const shrinkRule = R"(directed graphrule shrink {
    left-hand side { vertex 1 { label b } vertex 2 { label c } edge 3 : 1 -> 2 edge 4 : 2 -> 1 }
    interface { vertex 1 <-> 5 }
    right-hand side { vertex 5 { label a } } })";

// n labelled vertices spread over a box in front of the camera, 2n edges.
DirectedGraph* makeGraph(int n, double spread)
{
    auto* g = new DirectedGraph;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(-spread, spread);
    std::vector<DirectedGraphVertex*> vs;
    for (int i = 0; i < n; i++) {
        DirectedGraphVertex* v = g->addVertex();
        v->setLabel("a");
        Vector<double> p(3);
        p[0] = at(rng);
        p[1] = at(rng) * 0.5;
        p[2] = at(rng) + spread;
        v->addAttribute(new VectorAttribute("position", p));
        vs.push_back(v);
    }
    for (int i = 0; i < 2 * n; i++)
        g->addEdge(vs[rng() % vs.size()], vs[rng() % vs.size()]);
    return g;
}

// A world of 640 x 480 without a window and a view of makeGraph(n, 10) in
// it, its scene built.
struct BuiltView {
    OVXscene* world = zxtest::newWorld(640, 480);
    GraphView* view;

    explicit BuiltView(int n) : view(new GraphView(makeGraph(n, 10), world, nullptr)) { view->buildScene(); }
    ~BuiltView()
    {
        delete view;
        delete world;
    }
    BuiltView(const BuiltView&) = delete;
    BuiltView& operator=(const BuiltView&) = delete;
};

void BuildScene(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    BuiltView built(n);
    OVXscene* world = built.world;
    GraphView* view = built.view;
    for (auto _ : state) {
        world->deleteAllOfType(OVX_SHAPE, -1);
        world->deleteAllOfType(OVX_LINK, -1);
        auto start = std::chrono::steady_clock::now();
        view->buildScene();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BuildScene)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Notes the events and times what the view does with them.
class TimedTracker : public GraphObserver {
public:
    void notify(int event, void* d1, void* d2, void*, void*) override
    {
        if (!view)
            return;
        auto start = std::chrono::steady_clock::now();
        view->trackStep(event, d1, d2);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    GraphView* view = nullptr;
    double seconds = 0;
};

void syncStep(benchmark::State& state, bool noted)
{
    int n = static_cast<int>(state.range(0));
    QuietConsole quiet;
    BuiltView built(n);
    GraphView* view = built.view;
    DirectedGraph* g = view->getGraph();
    auto grow = loadRule(growRule);
    auto shrink = loadRule(shrinkRule);
    DirectedGraphVertex* host = g->vertexAt(n / 2);
    DirectedGraphVertex* x = *grow->leftSide()->getVertices()->first();
    TimedTracker timed, untimed;
    timed.view = noted ? view : nullptr;
    untimed.view = view;
    for (auto _ : state) {
        GraphMorphism m;
        m.addVertexPair(x, host);
        timed.seconds = 0;
        if (g->apply(grow.get(), &m, &timed) != 0)
            std::abort();
        auto start = std::chrono::steady_clock::now();
        view->syncScene();
        state.SetIterationTime(timed.seconds +
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        // Back to the graph of the start, noted, outside the timing.
        DirectedGraph* left = shrink->leftSide();
        GraphMorphism back;
        back.addVertexPair(*left->getVertices()->at(0), host);
        back.addVertexPair(*left->getVertices()->at(1), g->vertexAt(g->vertexCount() - 1));
        back.addEdgePair(*left->getEdges()->at(0), *g->getEdges()->at(g->edgeCount() - 2));
        back.addEdgePair(*left->getEdges()->at(1), *g->getEdges()->last());
        if (g->apply(shrink.get(), &back, &untimed) != 0)
            std::abort();
        view->syncScene();
    }
    state.counters["vertices"] = g->vertexCount();
}

void SyncAfterStep(benchmark::State& state) { syncStep(state, true); }
void SyncFullWalk(benchmark::State& state) { syncStep(state, false); }
// With --benchmark_repetitions, "min" is the figure least disturbed by other
// work on the machine.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
BENCHMARK(SyncAfterStep)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(SyncFullWalk)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// UpdateAfterLayout: what the interpreter window does after a layout plug-in
// moved every vertex: the whole view brought up to date from the attributes
// (labels kept, every vertex object placed anew).
void UpdateAfterLayout(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    QuietConsole quiet;
    BuiltView built(n);
    GraphView* view = built.view;
    DirectedGraph* g = view->getGraph();
    double shift = 0;
    for (auto _ : state) {
        shift = shift > 0 ? -0.25 : 0.25;
        for (auto* v = g->getVertices()->headNode(); v; v = v->next) {
            auto* p = static_cast<VectorAttribute*>((*v->item)->findAttribute("position"));
            p->getValue()[0] += shift;
        }
        auto start = std::chrono::steady_clock::now();
        view->update(nullptr);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(UpdateAfterLayout)->Arg(16404)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- picking next to a repaint ---------------------------------------------------------------------

struct DrawnWorld {
    static constexpr int W = 640, H = 480;
    zxtest::OffscreenWorld offscreen{W, H};
    GraphView* view = nullptr;

    DrawnWorld()
    {
        if (!offscreen.gl.ok())
            std::abort();
        view = new GraphView(makeGraph(10000, 8), offscreen.world, offscreen.context);
        view->buildScene();
        zoomToFit(view);
        repaint();  // the display lists are made in the first frame
    }
    ~DrawnWorld() { delete view; }
    void repaint()
    {
        RenderLock lock(offscreen.context);
        OVXrender(offscreen.context);
    }
};

DrawnWorld& drawnWorld()
{
    static DrawnWorld* w = new DrawnWorld;
    return *w;
}

void Repaint(benchmark::State& state)
{
    DrawnWorld& w = drawnWorld();
    for (auto _ : state)
        w.repaint();
}
BENCHMARK(Repaint)->Unit(benchmark::kMillisecond);

void Pick(benchmark::State& state)
{
    DrawnWorld& w = drawnWorld();
    OVXobject* hit = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(hit = OVXpick(w.offscreen.context, DrawnWorld::W / 2, DrawnWorld::H / 2, 4, 4));
    state.counters["hit"] = hit ? 1 : 0;
}
BENCHMARK(Pick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
