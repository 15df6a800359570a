// The interpreter end to end: module compilation, the worker, the apply
// statement, match search and rewriting, on the example modules.
//   Sierpinski/g   generation g of the Sierpinski triangles (sierpinski.g<g>)
//   Relabel/N      N isolated vertices relabelled one by one, as long as possible
//   Tree/d         a binary tree grown to depth d
// Counters: rewriting steps, microseconds per step, and the peak resident
// memory of the process so far (the sizes run in increasing order, so it is
// that of the largest run so far).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/MessageStream.h"
#include "bench/language/BenchFiles.h"
#include "tests/language/runner/RunUnit.h"

namespace {

using namespace zxbench;

double peakMegabytes()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void runAndReport(benchmark::State& state, zxrun::Options o)
{
    static Silent silent;
    consoleStream = &silent;
    o.modules = examples();
    o.rules = examples();
    o.quiet = true;
    o.deterministic = true;
    long rewrites = 0;
    double seconds = 0;
    for (auto _ : state) {
        zxrun::Result r = zxrun::runUnit(o);
        if (r.exitCode != 0)
            state.SkipWithError("the unit did not run");
        rewrites = r.rewrites;
        seconds = r.seconds;
        state.SetIterationTime(r.seconds);
    }
    state.counters["steps"] = static_cast<double>(rewrites);
    state.counters["us_per_step"] = rewrites ? seconds * 1e6 / static_cast<double>(rewrites) : 0.0;
    state.counters["peak_MB"] = peakMegabytes();
}

void Sierpinski(benchmark::State& state)
{
    zxrun::Options o;
    o.unit = "sierpinski.g" + std::to_string(state.range(0));
    o.graphFile = examples() + "/sierpinski/start.dg";
    runAndReport(state, o);
}

void Relabel(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    std::string path = scratchFile("isolated" + std::to_string(n) + ".dg");
    std::string text = "directed graph Isolated\n{\n";
    for (int i = 1; i <= n; i++)
        text += "\tvertex " + std::to_string(i) + " { label a }\n";
    writeFile(path, text + "}\n");
    zxrun::Options o;
    o.unit = "relabel.all";
    o.graphFile = path;
    runAndReport(state, o);
}

void Tree(benchmark::State& state)
{
    std::string d = std::to_string(state.range(0));
    std::string path = scratchFile("tree" + d + ".dg");
    writeFile(path, "directed graph Tree\n{\n\tvertex 1 { label leaf integer n = 0 integer d = " + d + " }\n}\n");
    zxrun::Options o;
    o.unit = "tree.full";
    o.graphFile = path;
    runAndReport(state, o);
}

}  // namespace

BENCHMARK(Sierpinski)->DenseRange(1, 8)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Relabel)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Tree)->DenseRange(10, 16)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
