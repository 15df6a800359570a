// exploratory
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

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string writeGraph(int vertices)
{
    char name[] = "/tmp/zx-load-bench-XXXXXX";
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
        std::snprintf(line, sizeof line, "vertex %d { label v%d vector position = (%d 1 %d) }\n", i + 1, i + 1,
                      i % side - side / 2, i / side - side / 2);
        text += line;
    }
    text += "}\n";
    FILE* f = std::fopen(name, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        std::abort();
    return name;
}

void BM_Phases(benchmark::State& state)
{
    const std::string file = writeGraph(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* editor = new GraphEditorFrame(nullptr, "3D Graph Editor - untitled");
        while (!editor->getCanvas()->IsShownOnScreen())
            wxEventLoopBase::GetActive()->Dispatch();
        wxTheApp->ProcessIdle();
        GraphView* view = editor->getView();
        auto t = Clock::now();
        auto* g = new DirectedGraph;
        if (!g->load(file.c_str()))
            std::abort();
        state.counters["read_ms"] = msSince(t);
        t = Clock::now();
        view->setGraph(g);
        state.counters["build_ms"] = msSince(t);
        t = Clock::now();
        editor->getCanvas()->OnPaint();
        state.counters["frame_ms"] = msSince(t);
        t = Clock::now();
        view->clear();
        state.counters["clear_ms"] = msSince(t);
        view->setGraph(nullptr == nullptr ? [&] { auto* h = new DirectedGraph; h->load(file.c_str()); return h; }() : nullptr);
        t = Clock::now();
        editor->Destroy();
        wxTheApp->ProcessIdle();
        state.counters["close_ms"] = msSince(t);
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_Phases)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    setenv("ZentabrixFont", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
    return runGuiBenchmarks(argc, argv, "grapheditor_load_bench");
}
