// The interpreter against hand-written baselines (BaselineWorkloads.h) on the
// three example workloads, as dorva_run runs them: load the start graph, run
// the unit on the worker, write the resulting graph.
//   Sierpinski/Engine/g, Sierpinski/Baseline/g   generations 6 to 12
//   Tree/Engine/d, Tree/Baseline/d               depths 12 to 16
//   Relabel/Engine/n, Relabel/Baseline/n         10,000 to 1,000,000 vertices
// Each run is a process of its own (forked), so its peak resident memory is
// that of the run alone. Counters: steps, microseconds per step (the whole
// run, and for the engine the unit's run alone), the vertices plus edges of
// the resulting graph (the largest the run holds), peak resident memory and
// that per element.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bench/language/BaselineWorkloads.h"
#include "bench/support/ExampleRuns.h"
#include "foundation/BlockPool.h"
#include "foundation/MessageStream.h"
#include "graph/DirectedGraph.h"
#include "tests/language/runner/RunUnit.h"

namespace {

using namespace zxbench;

struct Figures {
    double seconds = 0;     // the whole run
    double runSeconds = 0;  // the unit's run alone (the engine)
    long steps = 0;
    long elements = 0;
    bool ok = false;
};

// The example module with units for generations 6 to 12 ("sierpinski.g<g>").
std::string sierpinskiModules()
{
    static std::string dir = [] {
        std::ifstream in(examples() + "/sierpinski.mod");
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        std::string exports = "\ttransformation unit generation", units;
        for (int g = 6; g <= 12; g++) {
            exports += ";\n\ttransformation unit g" + std::to_string(g);
            units += ";\n\ttransformation unit g" + std::to_string(g) + "\n\tinitial :\n\tbody :\n\t\tapply " + std::to_string(g)
                + " times generation\n\tterminal :\n\tend";
        }
        std::size_t generation = text.find("\ttransformation unit generation\n\tinitial");
        std::size_t end = text.find("\tend;", generation) + 5;
        std::string module = text.substr(0, text.find("exports")) + "exports\n" + exports + "\nrealized by\n"
            + text.substr(generation, end - 1 - generation) + units + "\nend.\n";
        writeFile(scratchFile("sierpinski.mod"), module);
        return scratchFile("");
    }();
    return dir;
}

// Runs work in a child process; its figures, and its peak resident memory in
// bytes.
Figures inChild(const std::function<Figures()>& work, double* peakBytes)
{
    int fds[2];
    if (pipe(fds) != 0)
        return Figures();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures f = work();
        ssize_t written = write(fds[1], &f, sizeof f);
        _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    Figures f;
    if (pid < 0 || read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
        f.ok = false;
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    if (pid > 0)
        wait4(pid, &status, 0, &usage);
    *peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return f;
}

void report(benchmark::State& state, const std::function<Figures()>& work)
{
    Figures f;
    double peak = 0;
    for (auto _ : state) {
        f = inChild(work, &peak);
        if (!f.ok)
            state.SkipWithError("the run failed");
        state.SetIterationTime(f.seconds);
    }
    double steps = static_cast<double>(f.steps ? f.steps : 1);
    state.counters["steps"] = static_cast<double>(f.steps);
    state.counters["us_per_step"] = f.seconds * 1e6 / steps;
    if (f.runSeconds > 0)
        state.counters["run_us_per_step"] = f.runSeconds * 1e6 / steps;
    state.counters["elements"] = static_cast<double>(f.elements);
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["bytes_per_element"] = f.elements ? peak / static_cast<double>(f.elements) : 0.0;
}

// The engine as dorva_run runs it: the resulting graph is written and left to
// the operating system.
Figures engine(const std::string& unit, const std::string& graphFile, const std::string& modules)
{
    static Silent silent;
    consoleStream = &silent;
    mallopt(M_ARENA_MAX, 1);  // as dorva_run
    zx::keepHeapInHugePages();
    zxrun::Options o;
    o.unit = unit;
    o.graphFile = graphFile;
    o.outFile = scratchFile("engine.dg");
    o.modules = modules;
    o.rules = examples();
    o.quiet = true;
    o.deterministic = true;
    o.leaveGraph = true;
    auto begin = std::chrono::steady_clock::now();
    zxrun::Result r = zxrun::runUnit(o);
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    f.runSeconds = r.seconds;
    f.steps = r.rewrites;
    const DirectedGraph* g = toDirectedGraph(zxrun::leftGraph);
    f.elements = g ? g->vertexCount() + g->edgeCount() : 0;
    f.ok = r.exitCode == 0 && g;
    return f;
}

Figures baseline(const std::function<zxbaseline::Outcome()>& work)
{
    auto begin = std::chrono::steady_clock::now();
    zxbaseline::Outcome o = work();
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    f.steps = o.steps;
    f.elements = o.elements;
    f.ok = true;
    return f;
}

std::string treeStart(int depth)
{
    std::string path = scratchFile("tree" + std::to_string(depth) + ".dg");
    writeFile(path, "directed graph Tree\n{\n\tvertex 1 { label leaf integer n = 0 integer d = " + std::to_string(depth)
                        + " }\n}\n");
    return path;
}

std::string isolatedStart(int n)
{
    std::string path = scratchFile("isolated" + std::to_string(n) + ".dg");
    std::string text = "directed graph Isolated\n{\n";
    for (int i = 1; i <= n; i++)
        text += "\tvertex " + std::to_string(i) + " { label a }\n";
    writeFile(path, text + "}\n");
    return path;
}

void SierpinskiEngine(benchmark::State& state)
{
    int g = static_cast<int>(state.range(0));
    std::string modules = sierpinskiModules() + ";" + examples();
    report(state, [&] { return engine("sierpinski.g" + std::to_string(g), examples() + "/sierpinski/start.dg", modules); });
}

void SierpinskiBaseline(benchmark::State& state)
{
    int g = static_cast<int>(state.range(0));
    report(state, [&] { return baseline([&] { return zxbaseline::sierpinski(g, 1, scratchFile("baseline.dg")); }); });
}

void TreeEngine(benchmark::State& state)
{
    std::string start = treeStart(static_cast<int>(state.range(0)));
    report(state, [&] { return engine("tree.full", start, examples()); });
}

void TreeBaseline(benchmark::State& state)
{
    int d = static_cast<int>(state.range(0));
    report(state, [&] { return baseline([&] { return zxbaseline::tree(d, 1, scratchFile("baseline.dg")); }); });
}

void RelabelEngine(benchmark::State& state)
{
    std::string start = isolatedStart(static_cast<int>(state.range(0)));
    report(state, [&] { return engine("relabel.all", start, examples()); });
}

void RelabelBaseline(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    report(state, [&] { return baseline([&] { return zxbaseline::relabel(n, 1, scratchFile("baseline.dg")); }); });
}

}  // namespace

#define ZX_SPEED(name, sizes) \
    BENCHMARK(name)->sizes->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)

ZX_SPEED(SierpinskiEngine, DenseRange(6, 12));
ZX_SPEED(SierpinskiBaseline, DenseRange(6, 12));
ZX_SPEED(TreeEngine, DenseRange(12, 16));
ZX_SPEED(TreeBaseline, DenseRange(12, 16));
ZX_SPEED(RelabelEngine, Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Arg(1000000));
ZX_SPEED(RelabelBaseline, Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Arg(1000000));

BENCHMARK_MAIN();
