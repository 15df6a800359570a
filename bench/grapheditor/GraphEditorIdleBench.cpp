// A graph editor at rest and a graph editor whose large graph is replaced,
// the event loop running as in the program:
//   BM_Idle/V/unplaced
//                    an editor showing V vertices (no edges, no labels;
//                    unplaced 0: on a square grid, 1: without positions,
//                    which the view puts at random near the origin, all on
//                    top of each other), loaded as "Load graph..." does and
//                    left untouched for five seconds once its first frame
//                    is shown: cpu_s, the process's CPU time (every thread:
//                    the renderer's too) over those seconds, and frames, the
//                    frames it drew then
//   BM_Replace/E/unplaced
//                    an editor showing a graph of E elements (unplaced 0: a
//                    grid graph, a third of it vertices, the rest edges;
//                    1: E vertices without positions, which the view puts
//                    at random near the origin, all on top of each other;
//                    2: the same with labels), a frame of it on its way,
//                    loads examples/graphs/traffic.dg as "Load graph..."
//                    does (loadGraphShowingProgress: the progress window
//                    after half a second, the canvas held): load_ms, the
//                    load with the removal of the old graph; shown_ms, from
//                    the load's end until the first frame of the new graph
//                    is on screen
// Memory the process once took is kept for reuse: for the figures of a
// large case run it alone in its process, e.g.
//   --benchmark_filter='BM_Replace/E:1000000/unplaced:1$'
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/grapheditor_idle_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/GraphEditorFrame.h"
#include "app/LoadProgress.h"
#include "bench/support/GraphEditors.h"
#include "bench/support/GridGraphs.h"
#include "bench/support/GuiBench.h"
#include "scene/OVXscene.h"
#include "tests/views/support/FrameCounter.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"

namespace {

using Clock = std::chrono::steady_clock;
using viewstest::FrameCounter;
using viewstest::countFrames;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop until `done` holds or `limit` has passed; whether it held.
template <class Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const auto end = Clock::now() + limit;
    while (!done()) {
        const auto now = Clock::now();
        if (now >= end)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        loop->DispatchTimeout(static_cast<unsigned long>(left < 10 ? left : 10));
        wxTheApp->ProcessIdle();
    }
    return true;
}

void pumpFor(std::chrono::milliseconds time)
{
    pumpUntil([] { return false; }, time);
}

// Whether a frame started after `since` frames has been shown.
bool shownAfter(OVXCanvas* canvas, const FrameCounter* counter, int since)
{
    return counter->frames > since && !canvas->isFrameOnItsWay();
}

// n vertices without positions (the view gives each a random one near the
// origin), written to a new file in /tmp whose name is returned.
std::string unplaced(int n, bool labelled)
{
    char name[] = "/tmp/zx-unplaced-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    std::string text = "directed graph Unplaced {\n";
    for (int i = 1; i <= n; i++)
        text += "vertex " + std::to_string(i) + (labelled ? " { label v" + std::to_string(i) + " }\n" : " { }\n");
    text += "}\n";
    FILE* f = std::fopen(name, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        std::abort();
    return name;
}

void BM_Idle(benchmark::State& state)
{
    const int vertices = static_cast<int>(state.range(0));
    const std::string file =
        state.range(1) ? unplaced(vertices, false) : gridgraphs::write(vertices, gridgraphs::Kind::plain);
    double cpu = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GraphEditorFrame* editor = openEditor();
        OVXCanvas* canvas = editor->getCanvas();
        FrameCounter* counter = countFrames(canvas);
        // Loaded as "Load graph..." loads, into an editor on the screen.
        pumpFor(std::chrono::milliseconds(500));
        const int before = counter->frames;
        if (loadGraphShowingProgress(editor, canvas, editor->getView(), file, file.c_str(), false) !=
            LoadOutcome::loaded) {
            state.SkipWithError("the graph did not load");
            break;
        }
        if (!pumpUntil([&] { return shownAfter(canvas, counter, before); }, std::chrono::minutes(5))) {
            state.SkipWithError("the graph was not shown");
            break;
        }
        state.ResumeTiming();
        const int shown = counter->frames;
        const double start = cpuSeconds();
        pumpFor(std::chrono::seconds(5));
        cpu += cpuSeconds() - start;
        frames += counter->frames - shown;
        state.PauseTiming();
        closeEditor(editor);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_s"] = cpu / n;
    state.counters["frames"] = frames / n;
    std::remove(file.c_str());
}
BENCHMARK(BM_Idle)
    ->ArgsProduct({{1, 10000, 100000}, {0, 1}})
    ->ArgNames({"V", "unplaced"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void BM_Replace(benchmark::State& state)
{
    const int elements = static_cast<int>(state.range(0));
    const std::string file = state.range(1) ? unplaced(elements, state.range(1) == 2)
                                            : gridgraphs::write(elements / 3, gridgraphs::Kind::grid);
    const std::string small = ZX_SOURCE_DIR "/examples/graphs/traffic.dg";
    double loadMs = 0, shownMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GraphEditorFrame* editor = openEditor();
        OVXCanvas* canvas = editor->getCanvas();
        FrameCounter* counter = countFrames(canvas);
        if (!editor->getView()->load(file.c_str())) {
            state.SkipWithError("the graph did not load");
            break;
        }
        // The old graph's frames are being drawn: one shown, the next on its way.
        const int loaded = counter->frames;
        if (!pumpUntil([&] { return shownAfter(canvas, counter, loaded); }, std::chrono::minutes(5))) {
            state.SkipWithError("the large graph was not shown");
            break;
        }
        // The window system asks for the picture again: a frame on its way,
        // as while the user opens the menu and the file selector.
        canvas->Refresh(false);
        if (!pumpUntil([&] { return canvas->isFrameOnItsWay(); }, std::chrono::minutes(2))) {
            state.SkipWithError("no frame of the large graph was on its way");
            break;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        const bool ok = loadGraphShowingProgress(editor, canvas, editor->getView(), small, small.c_str(), false) ==
                        LoadOutcome::loaded;
        const auto end = Clock::now();
        const int replaced = counter->frames;
        if (!ok || !pumpUntil([&] { return shownAfter(canvas, counter, replaced); }, std::chrono::minutes(10))) {
            state.SkipWithError(ok ? "the new graph was not shown" : "the graph did not load");
            break;
        }
        loadMs += std::chrono::duration<double, std::milli>(end - start).count();
        shownMs += msSince(end);
        state.PauseTiming();
        closeEditor(editor);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / n;
    state.counters["shown_ms"] = shownMs / n;
    std::remove(file.c_str());
}
BENCHMARK(BM_Replace)
    ->ArgsProduct({{300000, 1000000}, {0, 1, 2}})
    ->ArgNames({"E", "unplaced"})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, "grapheditor_idle_bench");
}
