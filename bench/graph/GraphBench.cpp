// Loading, copying, writing and dismantling generated graphs of 10k, 100k and
// 1M elements (vertices + edges; a third of them vertices), and the corners of
// the files: one vertex with a vector of 100k and 800k reals (written), one
// vertex with 20k and 200k attributes (loaded), and 100k and 1M vertices each
// with a label of its own ("v" and its number, as a file of named vertices
// has; loaded: the label index holds a record per label). Every figure should grow
// linearly with the size: items_per_second is elements (reals, attributes)
// per second, and peak_bytes_per_element is the most heap memory the
// operation held at once (the graph it builds included) divided by the number
// of elements. BM_LoadWatched loads as BM_Load does under a read watch (the
// hook of a progress window) that hears of every block of the file.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <new>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/MessageStream.h"
#include "foundation/parser/ReadWatch.h"
#include "graph/DirectedGraph.h"

// ---- heap accounting ----------------------------------------------------------
//
// The global allocation functions are replaced by counting ones over malloc.
// gcc sees operator new[] memory reach free() through them and warns; that is
// exactly the pairing intended here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<long> liveBytes{0};
std::atomic<long> peakBytes{0};

void counted(void* p)
{
    if (!p)
        return;
    long now = liveBytes.fetch_add(static_cast<long>(malloc_usable_size(p))) + static_cast<long>(malloc_usable_size(p));
    long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void uncounted(void* p)
{
    if (p)
        liveBytes.fetch_sub(static_cast<long>(malloc_usable_size(p)));
}

}  // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    counted(p);
    return p;
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(n ? n : 1);
    counted(p);
    return p;
}

void* operator new[](std::size_t n)
{
    return operator new(n);
}

void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept
{
    return operator new(n, t);
}

void operator delete(void* p) noexcept
{
    uncounted(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

namespace {

// Starts a measurement: the peak is what is held from here on, above the base.
long startPeak()
{
    long base = liveBytes.load();
    peakBytes.store(base);
    return base;
}

// ---- generated graphs --------------------------------------------------------

void generate(DirectedGraph& g, int elements)
{
    std::mt19937 rng(42);
    int vertices = elements / 3;
    std::vector<DirectedGraphVertex*> v;
    v.reserve(static_cast<std::size_t>(vertices));
    for (int i = 0; i < vertices; i++) {
        DirectedGraphVertex* x = g.addVertex();
        x->setLabel(i % 2 ? "Person" : "Place");
        x->addAttribute(new IntegerAttribute("n", i));
        x->addAttribute(new RealAttribute("w", i * 0.25));
        v.push_back(x);
    }
    for (int i = vertices; i < elements; i++) {
        DirectedGraphEdge* e = std::getenv("ZX_LOCAL") ? g.addEdge(v[(i * 7) % vertices], v[(i * 7 + 1) % vertices]) : g.addEdge(v[rng() % vertices], v[rng() % vertices]);
        if (i % 2)
            e->setLabel("next");
    }
}

// Vertices labelled "v1", "v2", ...: a label per vertex, no edges.
void generateNamed(DirectedGraph& g, int vertices)
{
    for (int i = 0; i < vertices; i++)
        g.addVertex()->setLabel(String(("v" + std::to_string(i + 1)).c_str()));
}

std::string scratchFile(int elements)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/zxgraphbench_" + std::to_string(getpid()) + "_"
        + std::to_string(elements) + ".dg";
}

// One written file per size, removed at exit.
const std::string& graphFile(int elements)
{
    static std::map<int, std::string> files;
    auto it = files.find(elements);
    if (it != files.end())
        return it->second;
    DirectedGraph g;
    generate(g, elements);
    std::string path = scratchFile(elements);
    if (g.write(path.c_str()) != 1)
        std::abort();
    static struct Cleanup {
        ~Cleanup()
        {
            for (auto& f : files)
                std::remove(f.second.c_str());
        }
    } cleanup;
    return files.emplace(elements, path).first->second;
}

const std::string& namedGraphFile(int vertices)
{
    static std::map<int, std::string> files;
    auto it = files.find(vertices);
    if (it != files.end())
        return it->second;
    DirectedGraph g;
    generateNamed(g, vertices);
    std::string path = scratchFile(vertices) + ".named.dg";
    if (g.write(path.c_str()) != 1)
        std::abort();
    static struct Cleanup {
        ~Cleanup()
        {
            for (auto& f : files)
                std::remove(f.second.c_str());
        }
    } cleanup;
    return files.emplace(vertices, path).first->second;
}

void report(benchmark::State& state, long peak)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["peak_bytes_per_element"] = static_cast<double>(peak) / static_cast<double>(state.range(0));
}

// ---- benchmarks ------------------------------------------------------------------

// Loads file once per iteration and reports the peak memory of a load; under
// a read watch that hears of every block when watched is given.
void loadEachIteration(benchmark::State& state, const std::string& file, const ReadWatch::Report& watched = {})
{
    long peak = 0;
    for (auto _ : state) {
        long base = startPeak();
        {
            std::optional<ReadWatch> watch;
            if (watched)
                watch.emplace(watched);
            DirectedGraph g;
            if (!g.load(file.c_str()))
                std::abort();
            benchmark::DoNotOptimize(g.vertexCount());
        }
        peak = std::max(peak, peakBytes.load() - base);
    }
    report(state, peak);
}

void BM_Load(benchmark::State& state) { loadEachIteration(state, graphFile(static_cast<int>(state.range(0)))); }

void BM_LoadNamedVertices(benchmark::State& state)
{
    loadEachIteration(state, namedGraphFile(static_cast<int>(state.range(0))));
}

void BM_Clone(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    DirectedGraph g;
    generate(g, n);
    long peak = 0;
    for (auto _ : state) {
        long base = startPeak();
        std::unique_ptr<Graph> copy(g.clone());
        benchmark::DoNotOptimize(copy.get());
        copy.reset();
        peak = std::max(peak, peakBytes.load() - base);
    }
    report(state, peak);
}

// Writes g to file at each iteration; the file goes afterwards.
void timeWrites(benchmark::State& state, DirectedGraph& g, const std::string& file)
{
    long peak = 0;
    for (auto _ : state) {
        long base = startPeak();
        if (g.write(file.c_str()) != 1)
            std::abort();
        peak = std::max(peak, peakBytes.load() - base);
    }
    std::remove(file.c_str());
    report(state, peak);
}

void BM_Write(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    DirectedGraph g;
    generate(g, n);
    timeWrites(state, g, scratchFile(n) + ".out");
}

// Vertices removed one by one in random order, each with its edges.
void BM_RemoveVertices(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<DirectedGraph>();
        generate(*g, n);
        std::vector<DirectedGraphVertex*> order;
        for (auto* x = g->getVertices()->headNode(); x; x = x->next)
            order.push_back(*x->item);
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        long base = startPeak();
        state.ResumeTiming();
        for (DirectedGraphVertex* v : order)
            g->removeVertex(v);
        state.PauseTiming();
        peak = std::max(peak, peakBytes.load() - base);
        g.reset();
        state.ResumeTiming();
    }
    report(state, peak);
}

// One vertex with one vector of n reals: the text grows by amortised
// appends, so the time per real stays flat.
void BM_WriteLongVector(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    DirectedGraph g;
    Vector<double> values(n);
    for (int i = 0; i < n; i++)
        values[i] = i * 0.125;
    g.addVertex()->addAttribute(new VectorAttribute("v", values));
    std::string file = scratchFile(n) + ".vector";
    if (g.write(file.c_str()) != 1)  // the heap grows once before the timed writes
        std::abort();
    timeWrites(state, g, file);
}

// One vertex with n integer attributes of distinct names: the reader checks
// each name against a set of its own, so the time per attribute stays flat.
void BM_LoadManyAttributes(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    std::string file = scratchFile(n) + ".attributes";
    {
        DirectedGraph g;
        DirectedGraphVertex* v = g.addVertex();
        for (int i = 0; i < n; i++)
            v->getAttributes()->append(new IntegerAttribute(("a" + std::to_string(i)).c_str(), i));
        if (g.write(file.c_str()) != 1)
            std::abort();
    }
    auto load = [&] {
        DirectedGraph g;
        if (!g.load(file.c_str()) || g.vertexAt(0)->getAttributes()->count() != n)
            std::abort();
    };
    load();  // the heap grows once before the timed loads
    long peak = 0;
    for (auto _ : state) {
        long base = startPeak();
        load();
        peak = std::max(peak, peakBytes.load() - base);
    }
    std::remove(file.c_str());
    report(state, peak);
}

}  // namespace

// BM_Load under a read watch that, as a progress window's, reads the clock at
// every block and goes on: the watch must cost the reader nothing measurable.
void BM_LoadWatched(benchmark::State& state)
{
    std::int64_t blocks = 0;
    loadEachIteration(state, graphFile(static_cast<int>(state.range(0))), [&blocks](std::int64_t, std::int64_t) {
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
        blocks++;
        return true;
    });
    state.counters["blocks"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_WriteLongVector)->Arg(100000)->Arg(800000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyAttributes)->Arg(20000)->Arg(200000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWatched)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNamedVertices)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clone)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveVertices)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
