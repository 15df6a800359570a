// Long loads in the graph editor, as "&Load graph..." does them after the
// file selector: the file read into a new graph and its scene built, then the
// first frame painted. Every vertex is labelled ("v" and its number) and
// placed on a square grid; no edges. Labels are drawn in DejaVu Sans
// ("ZentabrixFont" unless it is set). Each iteration opens a fresh editor.
//   BM_Load/V/hook   hook 0: GraphView::load without reports (the file read
//                    into the view's own graph, the scene built in place);
//                    hook 1: GraphView::load with a report that only notes
//                    the time of its first report of each stage (the read
//                    watch, the scene built beside the old one);
//                    hook 2: the editor's load with its progress window
//                    (loadGraphShowingProgress: the window after half a
//                    second, its updates and event handling, the canvas held)
//   Counters per iteration: load_ms (file to scene), read_ms and build_ms
//   (hook 1: from the start to the first building report, and from there to
//   the end), first_frame_ms (the first paint of the new scene),
//   us_per_vertex (load and first frame).
//   BM_Close/V       the editor closed with the V vertices shown (drawn
//                    once): close_ms, from Destroy until the window is gone
// Memory the process once took is kept for reuse, and on a virtual machine
// taking it afresh costs much (page faults): for the figures of a first load
// run each case alone in its process, e.g.
//   --benchmark_filter='BM_Load/V:1000000/hook:1$'
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/grapheditor_load_bench
// (a 1,000,000 case needs about 4 GB).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/GraphEditorFrame.h"
#include "app/LoadProgress.h"
#include "bench/support/GraphEditors.h"
#include "bench/support/GridGraphs.h"
#include "bench/support/GuiBench.h"
#include "graph/DirectedGraph.h"
#include "scene/OVXscene.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"
#include "views/SceneNavigator.h"

namespace {

using Clock = std::chrono::steady_clock;
using Stage = GraphView::LoadStage;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_Load(benchmark::State& state)
{
    const std::string file = gridgraphs::write(static_cast<int>(state.range(0)), gridgraphs::Kind::labelled);
    const int hook = static_cast<int>(state.range(1));
    double loadMs = 0, readMs = 0, buildMs = 0, frameMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GraphEditorFrame* editor = openEditor();
        GraphView* view = editor->getView();
        state.ResumeTiming();
        const auto start = Clock::now();
        Clock::time_point building = start;
        bool ok = false;
        switch (hook) {
        case 0:
            ok = view->load(file.c_str());
            break;
        case 1:
            ok = view->load(file.c_str(), [&](Stage stage, std::int64_t, std::int64_t) {
                if (stage == Stage::building && building == start)
                    building = Clock::now();
                return true;
            });
            break;
        default:
            ok = loadGraphShowingProgress(editor, editor->getCanvas(), view, file, file.c_str(), false) ==
                 LoadOutcome::loaded;
        }
        if (!ok) {
            state.SkipWithError("the graph did not load");
            break;
        }
        loadMs += msSince(start);
        if (building != start) {
            readMs += std::chrono::duration<double, std::milli>(building - start).count();
            buildMs += msSince(building);
        }
        const auto shown = Clock::now();
        editor->getCanvas()->OnPaint();
        frameMs += msSince(shown);
        state.PauseTiming();
        closeEditor(editor);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / n;
    state.counters["read_ms"] = readMs / n;
    state.counters["build_ms"] = buildMs / n;
    state.counters["first_frame_ms"] = frameMs / n;
    state.counters["us_per_vertex"] = 1000 * (loadMs + frameMs) / n / static_cast<double>(state.range(0));
    std::remove(file.c_str());
}
BENCHMARK(BM_Load)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2}})
    ->ArgNames({"V", "hook"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_Close(benchmark::State& state)
{
    const std::string file = gridgraphs::write(static_cast<int>(state.range(0)), gridgraphs::Kind::labelled);
    double closeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GraphEditorFrame* editor = openEditor();
        if (!editor->getView()->load(file.c_str())) {
            state.SkipWithError("the graph did not load");
            break;
        }
        editor->getCanvas()->OnPaint();
        state.ResumeTiming();
        const auto start = Clock::now();
        closeEditor(editor);
        closeMs += msSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["close_ms"] = closeMs / n;
    std::remove(file.c_str());
}
BENCHMARK(BM_Close)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    setenv("ZentabrixFont", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
    return runGuiBenchmarks(argc, argv, "grapheditor_load_bench");
}
