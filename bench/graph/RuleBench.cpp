// Match search and rewriting on generated hosts of 1k, 10k and 100k vertices
// (two edges per vertex between random ends, labels a, b and c, an integer n on
// every vertex).
//
// StepAtMatch (one rewriting step at a known match: match check, condition,
// attribute expression, deletion, relabelling, a new edge) must not grow with
// the host. FindMatch and ApplyMode0 cost what the search in host-list order
// costs: little where the first candidates fit (candidates of one pattern
// vertex are put in list order by their keys). Mode 1 starts a new random
// order each time but draws it only as far as the search reads it;
// ApplyMode1AndRead also takes the vertex list after each application, which
// writes the whole random order into it. Mode 2 and FindAllMatches list every
// match (items: matches per second).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/RuleText.h"
#include "foundation/MessageStream.h"
#include "graph/DirectedGraphRule.h"

namespace {

// "turn": an a with an edge to a b becomes a b with n one higher, the b an a,
// and the edge turns round, so the host keeps its size and always has a match.
const char* const turnRule = R"(directed graphrule turn
{
	left-hand side { vertex 1 = v { label a } vertex 2 { label b } edge 3 : 1 -> 2 }
	interface { vertex 1 <-> 4 vertex 2 <-> 5 }
	right-hand side { vertex 4 { label b integer n = [v.n + 1] } vertex 5 { label a } edge 6 : 5 -> 4 }
})";

// "count": every a gets n one higher.
const char* const countRule = R"(directed graphrule count
{
	left-hand side { vertex 1 = v { label a } }
	interface { vertex 1 <-> 2 }
	right-hand side { vertex 2 { label * integer n = [v.n + 1] } }
	application condition = [v.n >= 0]
})";

std::unique_ptr<DirectedGraph> makeHost(int n)
{
    auto g = std::make_unique<DirectedGraph>();
    std::mt19937 rng(42);
    std::vector<DirectedGraphVertex*> vs;
    vs.reserve(static_cast<std::size_t>(n));
    const char* labels[] = {"a", "b", "c"};
    for (int i = 0; i < n; i++) {
        DirectedGraphVertex* v = g->addVertex();
        v->setLabel(labels[rng() % 3]);
        v->addAttribute(new IntegerAttribute("n", static_cast<int>(rng() % 10)));
        vs.push_back(v);
    }
    for (int i = 0; i < 2 * n; i++)
        g->addEdge(vs[rng() % vs.size()], vs[rng() % vs.size()]);
    return g;
}

class Quiet : public MessageStream {
public:
    void flush() override { buffer = String(); }
};

void hostSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

}  // namespace

static void FindMatch(benchmark::State& state)
{
    auto rule = loadRule(turnRule);
    auto host = makeHost(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GraphMorphism m;
        if (!host->findMatch(rule.get(), &m, 0))
            state.SkipWithError("no match");
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(FindMatch)->Apply(hostSizes);

// One rewriting step at a match known beforehand: the step turned the edge, so
// the next match is the turned pair and the newest edge.
static void StepAtMatch(benchmark::State& state)
{
    auto rule = loadRule(turnRule);
    auto host = makeHost(static_cast<int>(state.range(0)));
    GraphMorphism m;
    if (!host->findMatch(rule.get(), &m, 0)) {
        state.SkipWithError("no match");
        return;
    }
    DirectedGraphEdge* e = *rule->leftSide()->getEdges()->first();
    DirectedGraphVertex* v = e->getSource();
    DirectedGraphVertex* w = e->getTarget();
    DirectedGraphVertex* a = static_cast<DirectedGraphVertex*>(m.findVertexPairFrom(v)->to);
    DirectedGraphVertex* b = static_cast<DirectedGraphVertex*>(m.findVertexPairFrom(w)->to);
    AttributedObject* edge = m.findEdgePairFrom(e)->to;
    for (auto _ : state) {
        GraphMorphism at;
        at.addVertexPair(v, a);
        at.addVertexPair(w, b);
        at.addEdgePair(e, edge);
        if (host->apply(rule.get(), &at, nullptr) != 0) {
            state.SkipWithError("step failed");
            break;
        }
        std::swap(a, b);
        edge = *host->getEdges()->last();
    }
}
BENCHMARK(StepAtMatch)->Apply(hostSizes);

static void ApplyMode0(benchmark::State& state)
{
    auto rule = loadRule(turnRule);
    auto host = makeHost(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (host->apply(rule.get(), 0, nullptr) != 0)
            state.SkipWithError("not applied");
}
BENCHMARK(ApplyMode0)->Apply(hostSizes);

static void ApplyMode1(benchmark::State& state)
{
    auto rule = loadRule(turnRule);
    auto host = makeHost(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (host->apply(rule.get(), 1, nullptr) != 0)
            state.SkipWithError("not applied");
}
BENCHMARK(ApplyMode1)->Apply(hostSizes);

// The binary tree's search: a random match of "grow" among leaves of which
// one in 20 fits its condition (v.n < v.d), so a search draws about 20 leaves
// and tests each; the host does not change. Items: leaves drawn.
static void RandomMatchAmongFew(benchmark::State& state)
{
    auto rule = loadRule(R"(directed graphrule grow
{
	left-hand side { vertex 1 = v { label leaf } }
	interface { vertex 1 <-> 2 }
	right-hand side { vertex 2 { label node } }
	application condition = [v.n < v.d]
})");
    DirectedGraph host;
    int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; i++) {
        DirectedGraphVertex* v = host.addVertex();
        v->setLabel(i % 2 ? "leaf" : "node");
        v->addAttribute(new IntegerAttribute("n", i % 40 == 1 ? 3 : 16));
        v->addAttribute(new IntegerAttribute("d", 16));
    }
    for (auto _ : state) {
        GraphMorphism m;
        if (!host.findMatch(rule.get(), &m, 1))
            state.SkipWithError("no match");
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(RandomMatchAmongFew)->Arg(10000)->Arg(100000)->Arg(400000);

static void ApplyMode1AndRead(benchmark::State& state)
{
    auto rule = loadRule(turnRule);
    auto host = makeHost(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (host->apply(rule.get(), 1, nullptr) != 0)
            state.SkipWithError("not applied");
        benchmark::DoNotOptimize(host->getVertices()->headNode());
    }
}
BENCHMARK(ApplyMode1AndRead)->Apply(hostSizes);

static void ApplyMode2(benchmark::State& state)
{
    auto rule = loadRule(countRule);
    auto host = makeHost(static_cast<int>(state.range(0)));
    long as = 0;
    for (auto* n = host->getVertices()->headNode(); n; n = n->next)
        as += (*n->item)->label() == "a";
    for (auto _ : state)
        if (host->apply(rule.get(), 2, nullptr) != 0)
            state.SkipWithError("not applied");
    state.SetItemsProcessed(state.iterations() * as);
}
BENCHMARK(ApplyMode2)->Apply(hostSizes)->Unit(benchmark::kMillisecond);

// All the matches of the turn rule's left-hand side, listed.
static void FindAllMatches(benchmark::State& state)
{
    auto rule = loadRule(turnRule);
    auto host = makeHost(static_cast<int>(state.range(0)));
    long found = 0;
    for (auto _ : state) {
        List<GraphMorphism> all = host->findAllMatches(rule->leftSide());
        found = all.count();
    }
    state.SetItemsProcessed(state.iterations() * found);
}
BENCHMARK(FindAllMatches)->Apply(hostSizes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    static Quiet quiet;
    consoleStream = &quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
