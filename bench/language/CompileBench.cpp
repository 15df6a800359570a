// Compiling modules whose size lies in their alternatives and rule references:
//   Alternatives/k    one apply with k alternatives, each naming the rule x.r
//                     ("apply once x.r | x.r | ...")
//   References/k      k apply statements, each naming the rule r
//   RuleReferences/k  the same, for what a reference costs beside the rule
// The first two should grow linearly: items_per_second (alternatives or
// statements per second) stays flat from the smaller size to the larger.
// bytes_per_element is the heap the compiled module holds per alternative or
// statement (the one rule they share spread over them).
// RuleReferences gives bytes_per_reference, the heap each further "apply once
// r" holds beside the first (its statement, entry and source locations: the
// references share one rule), rule_bytes, the heap of that rule (a module
// applying r against one whose unit applies itself), and reading_bytes, the
// heap of r as its file's reader leaves it (a lookup outside a compilation
// keeps that; a compilation keeps a copy).

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/MessageStream.h"
#include "language/Compiler.h"
#include "language/ModuleManager.h"

namespace {

class Silent : public MessageStream {
public:
    void flush() override { buffer = String(); }
};

const char* const relabel = "directed graphrule r\n{\n\tleft-hand side\n\t{\n\t\tvertex 1 { label a }\n\t}\n"
                            "\tinterface\n\t{\n\t\tvertex 1 <-> 2\n\t}\n\tright-hand side\n\t{\n"
                            "\t\tvertex 2 { label b }\n\t}\n}\n";

void writeFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A directory with the rule as r.drl and x/r.drl, named by the search paths.
const std::string& scratch()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/zxcompilebenchXXXXXX";
        std::string d = mkdtemp(tmpl);
        mkdir((d + "/x").c_str(), 0700);
        writeFile(d + "/r.drl", relabel);
        writeFile(d + "/x/r.drl", relabel);
        setenv("dorvaModules", d.c_str(), 1);
        setenv("dorvaGraphRules", d.c_str(), 1);
        setenv("DirectedGraphEXTRULE", "drl", 1);
        unsetenv("dorvaGraphClasses");
        static Silent silent;
        consoleStream = &silent;
        return d;
    }();
    return dir;
}

std::string module(const std::string& body)
{
    return "module m\ngraph class : DirectedGraph\nexports\n\ttransformation unit u\nrealized by\n"
           "\ttransformation unit u\n\tinitial :\n\tbody :\n" + body + "\n\tterminal :\n\tend\nend.\n";
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// One compilation before the timed ones, so that each size runs on a heap
// that has grown already (the first growth's page faults would otherwise be
// counted against whichever size runs fewer iterations).
void compileEach(benchmark::State& state, const std::string& body)
{
    writeFile(scratch() + "/m.mod", module(body));
    auto compile = [] {
        auto manager = std::make_unique<dorvaModuleManager>();
        if (!manager->findModule("m"))
            std::abort();
        return manager;
    };
    compile();
    double held = 0;
    for (auto _ : state) {
        std::size_t before = heapInUse();
        auto manager = compile();
        held = static_cast<double>(heapInUse() - before);
    }
    double k = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes_per_element"] = held / k;
}

std::string references(long k)
{
    std::string body = "\t\tapply once r";
    for (long i = 1; i < k; i++)
        body += ";\n\t\tapply once r";
    return body;
}

void BM_Alternatives(benchmark::State& state)
{
    std::string body = "\t\tapply once x.r";
    for (long i = 1; i < state.range(0); i++)
        body += " | x.r";
    compileEach(state, body);
}

void BM_References(benchmark::State& state)
{
    compileEach(state, references(state.range(0)));
}

// The heap a manager holds after compiling the module of body (its handler
// loaded before, so that only the module and its rules count).
double heldByModule(const std::string& body)
{
    writeFile(scratch() + "/m.mod", module(body));
    auto manager = std::make_unique<dorvaModuleManager>();
    manager->getHandler("DirectedGraph");
    std::size_t before = heapInUse();
    if (!manager->findModule("m"))
        std::abort();
    return static_cast<double>(heapInUse() - before);
}

// A second reading in the same manager, so that what a manager makes at its
// first reading (its index of rules by class) is not counted.
double heldByRule()
{
    auto manager = std::make_unique<dorvaModuleManager>();
    if (!manager->findExternalRule("r", "DirectedGraph"))
        std::abort();
    std::size_t before = heapInUse();
    if (!manager->findExternalRule("r", "DirectedGraph"))
        std::abort();
    return static_cast<double>(heapInUse() - before);
}

void BM_RuleReferences(benchmark::State& state)
{
    const long k = state.range(0);
    heldByModule(references(k));
    const double one = heldByModule(references(1));
    const double many = heldByModule(references(k));
    compileEach(state, references(k));
    state.counters["bytes_per_reference"] = (many - one) / static_cast<double>(k - 1);
    state.counters["rule_bytes"] = one - heldByModule("\t\tapply once u");
    state.counters["reading_bytes"] = heldByRule();
}

}  // namespace

BENCHMARK(BM_RuleReferences)->Arg(500)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Alternatives)->Arg(4000)->Arg(16000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_References)->Arg(4000)->Arg(16000)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
