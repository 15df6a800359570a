// Loading a graph file into a graph editor on screen and showing its first
// frame, as "&Load graph..." does after the file selector: the navigator lets
// go of its selection, the view reads the file and builds the scene (a shape
// per vertex, a link per edge, a label per labelled element), the title
// names the file, and the canvas paints once (render lock, render, glFinish,
// buffer swap); then a few more paints of the same scene. Labels are drawn
// in DejaVu Sans ("ZentabrixFont" unless it is set).
//   BM_LoadAndFirstFrame/V   a graph of V unlabelled vertices on a grid, each
//                            joined to its right and lower neighbour (about
//                            2 V edges; V = 33400 makes 100,000 elements)
//   BM_LabelledVertices/V    V vertices on the same grid, each labelled
//                            ("v" and its number), no edges
//   BM_PlainVertices/V       the same V vertices without labels
// Counters per iteration: load_ms (file to scene), first_frame_ms (the first
// paint), frame_ms (a later paint, the mean of three), us_per_element (load
// and first paint, per vertex and edge); cold_ms: load and first paint of the
// first iteration alone, as a user meets them once in a fresh window (the
// process's first graph load, fonts and shaders included, and no memory
// freed by an earlier load to reuse). Every case runs three iterations, the
// 1,000,000 one too, so that its means compare with the 100,000 case's as
// they are (a later iteration also frees the graph before it);
// bytes_per_element: resident memory
// the first iteration added from the emptied window until after its later
// paints, per vertex and edge. Memory a process once took is kept for reuse,
// so bytes_per_element is that of a case run alone in its process:
//   --benchmark_filter=BM_LabelledVertices/100000/
//
//   BM_SierpinskiTick        the graph of sierpinski.g8 (run from
//                            sierpinski/start.dg as dorva_run runs it:
//                            16,404 labelled vertices, 19,683 labelled edges)
//                            with its vertices at random places in the cube
//                            of +-2.5 round the origin, as a watched run
//                            places new vertices. Counters: tick_ms, the
//                            canvas's timer tick that starts a frame (the
//                            scene gathered and the first slice drawn: the
//                            longest turn of the event loop a frame takes),
//                            and frame_ms, a whole frame drawn at once.
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/grapheditor_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/GraphEditorFrame.h"
#include "bench/support/ExampleRuns.h"
#include "bench/support/GridGraphs.h"
#include "bench/support/GuiBench.h"
#include "graph/DirectedGraph.h"
#include "tests/language/runner/RunUnit.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"
#include "views/SceneNavigator.h"

namespace {

using Clock = std::chrono::steady_clock;

GraphEditorFrame* theEditor = nullptr;

using Kind = gridgraphs::Kind;

// Resident memory of the process in bytes.
double residentBytes()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double elementsOf(GraphView* view)
{
    return static_cast<double>(view->getGraph()->vertexCount()) +
           static_cast<double>(view->getGraph()->edgeCount());
}

// An empty graph, drawn once, so that a case starts from the same window.
void emptyWindow()
{
    GraphView* view = theEditor->getView();
    view->getNavigator()->deselectAll();
    view->clear();
    theEditor->getCanvas()->OnPaint();
}

void loadAndShow(benchmark::State& state, Kind kind)
{
    const std::string file = gridgraphs::write(static_cast<int>(state.range(0)), kind);
    GraphView* view = theEditor->getView();
    OVXCanvas* canvas = theEditor->getCanvas();
    emptyWindow();
    const double residentBefore = residentBytes();
    double residentAdded = 0;
    double loadMs = 0, firstMs = 0, laterMs = 0, coldMs = 0;
    constexpr int laterFrames = 3;
    for (auto _ : state) {
        const auto start = Clock::now();
        view->getNavigator()->deselectAll();
        if (!view->load(file.c_str())) {
            state.SkipWithError("the graph did not load");
            break;
        }
        theEditor->SetTitle(GraphEditorFrame::titlePrefix + wxString(file));
        loadMs += msSince(start);
        const auto loaded = Clock::now();
        canvas->OnPaint();
        firstMs += msSince(loaded);
        if (coldMs == 0)
            coldMs = msSince(start);
        for (int k = 0; k < laterFrames; k++) {
            const auto begin = Clock::now();
            canvas->OnPaint();
            laterMs += msSince(begin) / laterFrames;
        }
        if (residentAdded == 0)
            residentAdded = residentBytes() - residentBefore;
    }
    const double n = static_cast<double>(state.iterations());
    const double elements = elementsOf(view);
    state.counters["load_ms"] = loadMs / n;
    state.counters["first_frame_ms"] = firstMs / n;
    state.counters["frame_ms"] = laterMs / n;
    state.counters["cold_ms"] = coldMs;
    state.counters["us_per_element"] = elements > 0 ? 1000 * (loadMs + firstMs) / n / elements : 0;
    state.counters["bytes_per_element"] = elements > 0 ? residentAdded / elements : 0;
    state.counters["elements"] = elements;
    std::remove(file.c_str());
}

void BM_LoadAndFirstFrame(benchmark::State& state) { loadAndShow(state, Kind::grid); }
BENCHMARK(BM_LoadAndFirstFrame)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(33400)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LabelledVertices(benchmark::State& state) { loadAndShow(state, Kind::labelled); }
BENCHMARK(BM_LabelledVertices)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PlainVertices(benchmark::State& state) { loadAndShow(state, Kind::plain); }
BENCHMARK(BM_PlainVertices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- a watched run's scene ----------------------------------------------------------------

// Events the loop has pending, and queued calls.
void dispatchPending()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

// The graph sierpinski.g8 makes from its start graph, written by the runner.
std::string sierpinskiGraph()
{
    static zxbench::Silent silent;
    MessageStream* console = consoleStream;
    consoleStream = &silent;
    zxrun::Options o;
    o.unit = "sierpinski.g8";
    o.graphFile = zxbench::examples() + "/sierpinski/start.dg";
    o.outFile = zxbench::scratchFile("sierpinski-g8.dg");
    o.modules = zxbench::examples();
    o.rules = zxbench::examples();
    o.quiet = true;
    o.deterministic = true;
    const zxrun::Result r = zxrun::runUnit(o);
    consoleStream = console;
    return r.exitCode == 0 ? o.outFile : std::string();
}

// Every vertex at a random place within +-2.5, as syncScene places the
// vertices a run makes.
void scatterVertices(GraphView* view)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> at(-2.5, 2.5);
    DirectedGraph* g = view->getGraph();
    for (DirectedGraphVertex** v = g->getVertices()->first(); v; v = g->getVertices()->next()) {
        const double z = at(rng), y = at(rng), x = at(rng);
        ElementAttributes::writePoint(*v, ElementAttributes::position, OVXp3(x, y, z));
    }
    view->update(nullptr);
}

void BM_SierpinskiTick(benchmark::State& state)
{
    const std::string file = sierpinskiGraph();
    GraphView* view = theEditor->getView();
    OVXCanvas* canvas = theEditor->getCanvas();
    emptyWindow();
    view->getNavigator()->deselectAll();
    if (file.empty() || !view->load(file.c_str())) {
        state.SkipWithError("no graph of sierpinski.g8");
        return;
    }
    scatterVertices(view);
    canvas->OnPaint();
    double tickMs = 0, frameMs = 0;
    for (auto _ : state) {
        while (canvas->isFrameOnItsWay())
            dispatchPending();
        // A tick with something to draw (an untouched view draws nothing).
        canvas->requestFrame();
        const auto begin = Clock::now();
        canvas->Notify();
        tickMs += msSince(begin);
        while (canvas->isFrameOnItsWay())
            dispatchPending();
        const auto whole = Clock::now();
        canvas->OnPaint();
        frameMs += msSince(whole);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_ms"] = tickMs / n;
    state.counters["frame_ms"] = frameMs / n;
    state.counters["elements"] = elementsOf(view);
}
BENCHMARK(BM_SierpinskiTick)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    setenv("ZentabrixFont", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
    return runGuiBenchmarks(
        argc, argv, "grapheditor_bench",
        [] {
            theEditor = new GraphEditorFrame(nullptr, "3D Graph Editor - untitled");
            // The repaint timer cannot fire inside a measurement of a load:
            // those run without handling events.
            while (!theEditor->getCanvas()->IsShownOnScreen())
                wxEventLoopBase::GetActive()->Dispatch();
            wxTheApp->ProcessIdle();
        },
        [] { theEditor->Destroy(); });
}
