// Loading a graph file into a graph editor on screen and showing its first
// frame, as "&Load graph..." does after the file selector: the navigator lets
// go of its selection, the view reads the file and builds the scene (a shape,
// label-free, per vertex and a link per edge), the title names the file, and
// the canvas paints once (render lock, render, glFinish, buffer swap).
//   BM_LoadAndFirstFrame/V   a graph of V vertices on a grid, each joined to
//                            its right and lower neighbour (about 2 V edges);
//                            counters load_ms (file to scene) and frame_ms
//                            (the first frame) per iteration
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/grapheditor_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/GraphEditorFrame.h"
#include "bench/support/GuiBench.h"
#include "graph/DirectedGraph.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"
#include "views/SceneNavigator.h"

namespace {

GraphEditorFrame* theEditor = nullptr;

// A .dg file of `vertices` vertices with positions on a square grid in the
// ground plane and edges to the right and lower neighbours.
std::string writeGraph(int vertices)
{
    char name[] = "/tmp/zx-grapheditor-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    int side = 1;
    while (side * side < vertices)
        side++;
    std::string text = "directed graph Grid {\n";
    char line[160];
    for (int i = 0; i < vertices; i++) {
        std::snprintf(line, sizeof line, "vertex %d { vector position = (%d 1 %d) }\n", i + 1, i % side - side / 2,
                      i / side - side / 2);
        text += line;
    }
    for (int i = 0; i < vertices; i++) {
        if (i % side + 1 < side && i + 1 < vertices) {
            std::snprintf(line, sizeof line, "edge %d -> %d\n", i + 1, i + 2);
            text += line;
        }
        if (i + side < vertices) {
            std::snprintf(line, sizeof line, "edge %d -> %d\n", i + 1, i + side + 1);
            text += line;
        }
    }
    text += "}\n";
    FILE* f = std::fopen(name, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        std::abort();
    return name;
}

void BM_LoadAndFirstFrame(benchmark::State& state)
{
    const std::string file = writeGraph(static_cast<int>(state.range(0)));
    GraphView* view = theEditor->getView();
    OVXCanvas* canvas = theEditor->getCanvas();
    double loadSeconds = 0, frameSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        view->getNavigator()->deselectAll();
        if (!view->load(file.c_str())) {
            state.SkipWithError("the graph did not load");
            break;
        }
        theEditor->SetTitle(GraphEditorFrame::titlePrefix + wxString(file));
        const auto loaded = std::chrono::steady_clock::now();
        canvas->OnPaint();
        const auto shown = std::chrono::steady_clock::now();
        loadSeconds += std::chrono::duration<double>(loaded - start).count();
        frameSeconds += std::chrono::duration<double>(shown - loaded).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = 1000 * loadSeconds / n;
    state.counters["frame_ms"] = 1000 * frameSeconds / n;
    state.counters["vertices"] = static_cast<double>(view->getGraph()->vertexCount());
    state.counters["edges"] = static_cast<double>(view->getGraph()->edgeCount());
    std::remove(file.c_str());
}
BENCHMARK(BM_LoadAndFirstFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(
        argc, argv, "grapheditor_bench",
        [] {
            theEditor = new GraphEditorFrame(nullptr, "3D Graph Editor - untitled");
            // The repaint timer cannot fire inside a measurement: the
            // benchmarks run without handling events.
            while (!theEditor->getCanvas()->IsShownOnScreen())
                wxEventLoopBase::GetActive()->Dispatch();
            wxTheApp->ProcessIdle();
        },
        [] { theEditor->Destroy(); });
}
