// The interpreter window's cost: each example run in a window whose view
// follows every rewriting step (snooze 0; no marked matches, intermediate
// graphs, layout or tracing; the best of two windows) and on the bare worker
// as dorva_run runs it (the best of three), in the same process. Both sides
// take their best run, as the bare worker's later runs reuse the memory its
// first one took from the system; the first window's run is reported too.
//   Sierpinski/g   generation g of the Sierpinski triangles (sierpinski.g<g>)
//   Relabel/N      N isolated vertices relabelled one by one
// Counters: rewriting steps; microseconds per step in the window (best, and
// the first window's run) and bare, and their ratio (best to best); the worst time the GUI thread took to run a queued call while
// the window's run went on. With repaints on, a step that finds the GUI
// thread drawing a frame leaves its scene change to a later step rather than
// waiting, and the time includes bringing the scene up to date at the end;
// the worst queued call follows the cost of a frame (software GL in CI). A
// large timer frame is drawn over several callbacks of the event loop; the
// time of a timer frame of the final scene, from its tick to its swap, is
// given drawn in one callback and split as the canvas splits it. The window's
// best run is also given in two parts: from the start until the GUI thread
// finds the worker ended, and the scene's catch-up after that.
//
//   LaidOut/g      a watched run with the ForceDirected layout plug-in:
//                  sierpinski.g1 on generation g of the triangles (made first
//                  by sierpinski.g<g> on the bare worker; generation 8 has
//                  16,400 vertices), snooze 0. After a warm-up (the plug-in's
//                  first, fresh layout among it) the run is watched for a
//                  while, then stopped.
// Counters: the longest turn of the event loop while watched (each handler
// the loop runs, timed apart) and how many turns took over 100 ms; the worst
// wait of a queued call; vertices the run added per second (from its start);
// and Stop: from
// the command until the worker has ended, and until the window shows
// "CPU idle" (each as the handler of the event loop after which it was so
// returns; run it with --benchmark_repetitions for several rounds). Last, the first callback of a timer frame of the final scene
// (the frame's gathering and its first slice), the best of three.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/InterpreterFrame.h"
#include "bench/support/ExampleRuns.h"
#include "bench/support/GuiBench.h"
#include "foundation/MessageStream.h"
#include "graph/DirectedGraph.h"
#include "language/ModuleManager.h"
#include "tests/language/runner/RunUnit.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"

namespace {

using Clock = std::chrono::steady_clock;

using namespace zxbench;

// One round of the event loop: what is pending (window events, queued calls,
// idle handlers and windows closed with Destroy), else a wait of at most a
// millisecond for more.
void dispatchOnce()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    loop->DispatchTimeout(1);
}

struct WindowRun {
    double seconds = 0;
    double worstQueuedMs = 0;
    double runMs = 0;      // from the start until the worker is found ended
    double catchUpMs = 0;  // bringing the scene up to date after that
    // A timer frame of the final scene from the tick that starts it to its
    // swap, the best of three: drawn in one callback, and split over
    // callbacks of the event loop as the canvas splits large frames.
    double frameMsOneCallback = 0;
    double frameMsSplit = 0;
    bool ok = false;
};

// A timer frame of the canvas drawn with that slice, from the tick that
// starts it to its swap, the best of three; 0 when no tick starts one.
double timerFrameMs(OVXCanvas* canvas, std::chrono::milliseconds slice)
{
    canvas->setFrameSlice(slice);
    double best = 0;
    for (int i = 0; i < 3; i++) {
        while (canvas->isFrameOnItsWay())
            dispatchOnce();
        // A tick after a slow frame may wait (the canvas keeps time for the
        // loop): the frame counts from the tick that starts it.
        Clock::time_point begin;
        const auto giveUp = Clock::now() + std::chrono::seconds(5);
        do {
            dispatchOnce();
            // A tick with something to draw (an untouched view draws nothing).
            canvas->requestFrame();
            begin = Clock::now();
            canvas->Notify();
        } while (!canvas->isFrameOnItsWay() && Clock::now() < giveUp);
        if (!canvas->isFrameOnItsWay())
            return 0;
        while (canvas->isFrameOnItsWay())
            dispatchOnce();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        best = i == 0 ? ms : std::min(best, ms);
    }
    canvas->setFrameSlice(std::chrono::milliseconds(OVXCanvas::frameSlice));
    return best;
}

// Runs the unit in a new window on the graph; the GUI thread meanwhile keeps
// one queued call in flight and notes how long each waited.
WindowRun runInWindow(const std::string& unitName, const std::string& graphFile, bool repaint)
{
    WindowRun result;
    auto* window = new InterpreterFrame(nullptr);
    window->Move(0, 0);
    while (!window->IsShownOnScreen())
        dispatchOnce();
    dorvaTransformationUnit* unit = theModuleManager.findExportedUnit(unitName.c_str(), String());
    if (!unit || !window->getView()->loadByClass(graphFile.c_str())) {
        window->Destroy();
        return result;
    }
    window->setSettings(0, 0, 0, 0);
    // The user sees the graph before starting: its objects are drawn once.
    window->getCanvas()->OnPaint();
    for (int i = 0; i < 10; i++)
        dispatchOnce();
    if (!repaint)
        window->getCanvas()->Stop();
    // A timer frame of that picture may still be on its way (a large one is
    // drawn over many callbacks while the renderer's threads fill it in): the
    // run starts once the picture is shown, as a user starts it.
    while (window->getCanvas()->isFrameOnItsWay())
        dispatchOnce();
    const auto begin = Clock::now();
    if (!window->start(unit)) {
        window->Destroy();
        return result;
    }
    while (window->getCPU().isRunning()) {
        bool ran = false;
        const auto posted = Clock::now();
        wxTheApp->CallAfter([&ran] { ran = true; });
        while (!ran)
            dispatchOnce();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
        result.worstQueuedMs = std::max(result.worstQueuedMs, ms);
    }
    // The steps the scene has not taken yet, as the window takes them when it
    // notices the end.
    const auto ended = Clock::now();
    window->catchUpScene();
    const auto caughtUp = Clock::now();
    result.seconds = std::chrono::duration<double>(caughtUp - begin).count();
    result.runMs = std::chrono::duration<double, std::milli>(ended - begin).count();
    result.catchUpMs = std::chrono::duration<double, std::milli>(caughtUp - ended).count();
    result.ok = true;

    OVXCanvas* canvas = window->getCanvas();
    canvas->Stop();
    result.frameMsOneCallback = timerFrameMs(canvas, std::chrono::hours(1));
    result.frameMsSplit = timerFrameMs(canvas, std::chrono::milliseconds(OVXCanvas::frameSlice));

    window->Destroy();
    while (wxTopLevelWindows.GetCount())
        dispatchOnce();
    return result;
}

void compare(benchmark::State& state, const std::string& unitName, const std::string& graphFile)
{
    const bool repaint = state.range(1) != 0;
    static Silent silent;
    consoleStream = &silent;
    zxrun::Options o;
    o.unit = unitName;
    o.graphFile = graphFile;
    o.modules = examples();
    o.rules = examples();
    o.quiet = true;
    o.deterministic = true;
    zxrun::Result bare;
    WindowRun inWindow, firstWindow;
    for (auto _ : state) {
        // The bare worker's best of three (the first may include loading
        // the modules).
        for (int i = 0; i < 3; i++) {
            zxrun::Result r = zxrun::runUnit(o);
            if (i == 0 || r.exitCode != 0 || r.seconds < bare.seconds)
                bare = r;
            if (r.exitCode != 0)
                break;
        }
        for (int i = 0; i < 2; i++) {
            WindowRun r = runInWindow(unitName, graphFile, repaint);
            if (i == 0)
                firstWindow = r;
            if (i == 0 || !r.ok || r.seconds < inWindow.seconds)
                inWindow = r;
            if (!r.ok)
                break;
        }
        if (bare.exitCode != 0 || !inWindow.ok)
            state.SkipWithError("the unit did not run");
        state.SetIterationTime(inWindow.seconds);
    }
    const double steps = static_cast<double>(bare.rewrites);
    state.counters["steps"] = steps;
    state.counters["us_per_step_window"] = steps > 0 ? inWindow.seconds * 1e6 / steps : 0.0;
    state.counters["us_per_step_window_first"] = steps > 0 ? firstWindow.seconds * 1e6 / steps : 0.0;
    state.counters["us_per_step_bare"] = steps > 0 ? bare.seconds * 1e6 / steps : 0.0;
    state.counters["window_over_bare"] = bare.seconds > 0 ? inWindow.seconds / bare.seconds : 0.0;
    state.counters["worst_queued_call_ms"] = std::max(inWindow.worstQueuedMs, firstWindow.worstQueuedMs);
    state.counters["frame_ms_one_callback"] = inWindow.frameMsOneCallback;
    state.counters["frame_ms_split"] = inWindow.frameMsSplit;
    state.counters["run_ms_window"] = inWindow.runMs;
    state.counters["catch_up_ms_window"] = inWindow.catchUpMs;
}

void Sierpinski(benchmark::State& state)
{
    compare(state, "sierpinski.g" + std::to_string(state.range(0)), examples() + "/sierpinski/start.dg");
}

void Relabel(benchmark::State& state)
{
    compare(state, "relabel.all", isolatedGraph(static_cast<int>(state.range(0))));
}

// ---- a watched run with a layout plug-in ----

// The event loop as dispatchOnce runs it, each handler timed: the longest,
// and how many took over 100 ms.
struct TurnWatch {
    Clock::duration longest{};
    int overLimit = 0;

    template <class Handler>
    void timed(Handler&& handler)
    {
        const auto begin = Clock::now();
        handler();
        const auto took = Clock::now() - begin;
        longest = std::max(longest, took);
        overLimit += took > std::chrono::milliseconds(100) ? 1 : 0;
    }
    // look() runs after each handler, untimed.
    template <class Look>
    void dispatchOnce(Look&& look)
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop->Pending()) {
            timed([&] { loop->Dispatch(); });
            look();
        }
        timed([] { wxTheApp->ProcessPendingEvents(); });
        look();
        timed([] { wxTheApp->ProcessIdle(); });
        look();
        // At most a millisecond of it is waiting for more.
        timed([&] { loop->DispatchTimeout(1); });
        look();
    }
    void dispatchOnce()
    {
        dispatchOnce([] {});
    }
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Generation g of the Sierpinski triangles as a graph file, made once.
std::string sierpinskiGraph(int generation)
{
    const std::string file = scratchFile("sierpinski" + std::to_string(generation) + ".dg");
    static std::vector<int> made;
    if (std::find(made.begin(), made.end(), generation) != made.end())
        return file;
    zxrun::Options o;
    o.unit = "sierpinski.g" + std::to_string(generation);
    o.graphFile = examples() + "/sierpinski/start.dg";
    o.outFile = file;
    o.modules = examples();
    o.rules = examples();
    o.quiet = true;
    o.deterministic = true;
    if (zxrun::runUnit(o).exitCode != 0)
        return std::string();
    made.push_back(generation);
    return file;
}

void LaidOut(benchmark::State& state)
{
    static Silent silent;
    consoleStream = &silent;
    const auto warmUp = std::chrono::seconds(state.range(1));
    const auto watched = std::chrono::seconds(state.range(2));
    const std::string graphFile = sierpinskiGraph(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* window = new InterpreterFrame(nullptr);
        window->Move(0, 0);
        while (!window->IsShownOnScreen())
            dispatchOnce();
        dorvaTransformationUnit* unit = theModuleManager.findExportedUnit("sierpinski.g1", String());
        window->useLayout(ZX_PLUGIN_DIR "/ForceDirected.layout");
        if (graphFile.empty() || !unit || !window->getLayout() ||
            !window->getView()->loadByClass(graphFile.c_str())) {
            state.SkipWithError("the run could not be set up");
            window->Destroy();
            break;
        }
        window->setSettings(0, 0, 0, 0);
        window->getCanvas()->OnPaint();
        while (window->getCanvas()->isFrameOnItsWay())
            dispatchOnce();
        const int verticesBefore = window->getView()->getGraph()->vertexCount();
        if (!window->start(unit)) {
            state.SkipWithError("the run did not start");
            window->Destroy();
            break;
        }
        const auto started = Clock::now();
        while (Clock::now() - started < warmUp && window->getCPU().isRunning())
            dispatchOnce();

        TurnWatch turns;
        double worstQueuedMs = 0;
        const auto watchFrom = Clock::now();
        while (Clock::now() - watchFrom < watched && window->getCPU().isRunning()) {
            bool ran = false;
            const auto posted = Clock::now();
            wxTheApp->CallAfter([&ran] { ran = true; });
            while (!ran)
                turns.dispatchOnce();
            worstQueuedMs = std::max(worstQueuedMs, ms(Clock::now() - posted));
        }
        const double watchedSeconds = std::chrono::duration<double>(Clock::now() - watchFrom).count();
        const bool stillRunning = window->getCPU().isRunning();

        const auto stopAt = Clock::now();
        window->OnMenuCommand(InterpreterFrame::stopCommand);
        // Each moment as the handler of the event loop that saw it (the
        // watch of the run, which shows "CPU idle") returns, not after the
        // rest of that round of the loop.
        Clock::time_point workerEnded{}, idle{};
        const auto look = [&] {
            const auto now = Clock::now();
            if (workerEnded == Clock::time_point{} && !window->getCPU().isRunning())
                workerEnded = now;
            if (idle == Clock::time_point{} && !window->runShown())
                idle = now;
        };
        while (window->runShown())
            turns.dispatchOnce(look);
        if (workerEnded == Clock::time_point{})
            workerEnded = idle;
        const int verticesAfter = window->getView()->getGraph()->vertexCount();

        // The first callback of a timer frame of the final scene (gathering
        // the frame, then drawing its first slice), the best of three.
        double firstCallbackMs = 0;
        OVXCanvas* canvas = window->getCanvas();
        canvas->Stop();
        for (int i = 0; i < 3; i++) {
            Clock::duration took{};
            const auto giveUp = Clock::now() + std::chrono::seconds(5);
            do {
                while (canvas->isFrameOnItsWay())
                    dispatchOnce();
                dispatchOnce();
                canvas->requestFrame();
                const auto begin = Clock::now();
                canvas->Notify();
                took = Clock::now() - begin;
            } while (!canvas->isFrameOnItsWay() && Clock::now() < giveUp);
            firstCallbackMs = i == 0 ? ms(took) : std::min(firstCallbackMs, ms(took));
        }

        state.SetIterationTime(watchedSeconds);
        state.counters["vertices"] = verticesBefore;
        state.counters["frame_first_callback_ms"] = firstCallbackMs;
        state.counters["longest_turn_ms"] = ms(turns.longest);
        state.counters["turns_over_100ms"] = turns.overLimit;
        state.counters["worst_queued_call_ms"] = worstQueuedMs;
        state.counters["vertices_added_per_s"] =
            (verticesAfter - verticesBefore) / std::max(std::chrono::duration<double>(stopAt - started).count(), 1e-9);
        state.counters["stop_to_worker_end_ms"] = ms(workerEnded - stopAt);
        state.counters["stop_to_idle_shown_ms"] = ms(idle - stopAt);
        if (!stillRunning)
            state.SkipWithError("the run ended before it was stopped");

        window->Destroy();
        while (wxTopLevelWindows.GetCount())
            dispatchOnce();
    }
}

}  // namespace

// Generation, warm-up seconds, watched seconds.
BENCHMARK(LaidOut)
    ->Args({6, 3, 5})
    ->Args({8, 8, 10})
    ->ArgNames({"g", "warmup_s", "watched_s"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The second argument: 1 the canvas repaints every 100 ms as in the program,
// 0 its repaint timer is stopped (the "VR interface" off), so that the figure
// is the view's own cost.
BENCHMARK(Sierpinski)
    ->ArgsProduct({{5, 7}, {1, 0}})
    ->ArgNames({"g", "repaint"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Relabel)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->ArgNames({"n", "repaint"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, "interpreter_window_bench", [] {
        setenv("dorvaModules", examples().c_str(), 0);
        setenv("dorvaGraphRules", examples().c_str(), 0);
        setenv("DirectedGraphEXTRULE", "drl", 0);
        setenv("DirectedGraphEXTGRAPH", "dg", 0);
        // Labels drawn as scripts/run shows them to a user.
        setenv("ZentabrixFont", ZX_TEST_FONT, 0);
    });
}
