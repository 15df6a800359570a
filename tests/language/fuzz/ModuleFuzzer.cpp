// libFuzzer target: a module file through the module manager and the
// compiler, then each of its exported units run by the interpreter's worker
// on a small graph. The module may use itself, name the rules r (relabels a to
// b), s (sprouts a new vertex at every a: endless growth), x (deletes a vertex
// labelled b) and w (five wildcard vertices and a condition that never holds:
// a search that runs for ages), and the DirectedGraph handler's conditions.
//
// A run stops itself after a budget of statements and rewriting steps, and is
// aborted from here after a few milliseconds; then it is waited for without a
// limit, so that a loop or a search that ignores the abort shows up as a
// timeout of the fuzzer.
//
// Inputs with "call" or "$" are skipped: a call statement or a library call
// in a condition loads a shared library by name, which a fuzzer must not do
// with made-up names.

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/MessageStream.h"
#include "graph/DirectedGraph.h"
#include "graph/GraphObserver.h"
#include "language/Compiler.h"
#include "language/InterpreterCPU.h"
#include "language/Library.h"
#include "language/ModuleManager.h"
#include "language/Statement.h"

namespace {

class Silent : public MessageStream {
public:
    void flush() override { buffer = String(); }
};

const char* const rules[][2] = {
    {"r.drl", "directed graphrule r { left-hand side { vertex 1 { label a } } interface { vertex 1 <-> 2 }"
              " right-hand side { vertex 2 { label b } } }"},
    {"s.drl", "directed graphrule s { left-hand side { vertex 1 { label a } } interface { vertex 1 <-> 2 }"
              " right-hand side { vertex 2 { label a } vertex 3 { label a } edge 4 : 2 -> 3 } }"},
    {"x.drl", "directed graphrule x { left-hand side { vertex @ 1 { label b } } interface { }"
              " right-hand side { } }"},
    {"w.drl", "directed graphrule w { left-hand side { vertex 1 vertex 2 vertex 3 vertex 4 vertex 5 }"
              " interface { vertex 1 <-> 6 vertex 2 <-> 7 vertex 3 <-> 8 vertex 4 <-> 9 vertex 5 <-> 10 }"
              " right-hand side { vertex 6 { label * } vertex 7 { label * } vertex 8 { label * }"
              " vertex 9 { label * } vertex 10 { label * } } application condition = [false] }"},
};

struct Scratch {
    Scratch()
    {
        char tmpl[] = "/tmp/zxmodfuzzXXXXXX";
        dir = mkdtemp(tmpl);
        for (const auto& rule : rules)
            write(rule[0], rule[1], std::strlen(rule[1]));
        setenv("dorvaModules", dir.c_str(), 1);
        setenv("dorvaGraphRules", dir.c_str(), 1);
        setenv("DirectedGraphEXTRULE", "drl", 1);
        unsetenv("dorvaGraphClasses");
        consoleStream = &silent;
        // The handler stays mapped for the whole session: each input's manager
        // unloads its copy, and the fuzzer keeps counting the coverage of every
        // library it has seen.
        dlopen((std::string(dorvaPluginDirectory().cstr()) + "/DirectedGraph.gc").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~Scratch()
    {
        unlink((dir + "/m.mod").c_str());
        for (const auto& rule : rules)
            unlink((dir + "/" + rule[0]).c_str());
        rmdir(dir.c_str());
    }
    void write(const char* name, const void* data, std::size_t size)
    {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string dir;
    Silent silent;
};

// Asks the worker to stop once the run has reached enough statements and
// rewriting steps (on the worker thread).
class Budget : public GraphObserver {
public:
    explicit Budget(dorvaCPU* cpu) : m_cpu(cpu) {}
    void notify(int event, void*, void*, void*, void*) override
    {
        if ((event == StatementReached || event == RuleApplied) && ++m_events == 300)
            m_cpu->requestAbort();
    }

private:
    dorvaCPU* m_cpu;
    int m_events = 0;
};

// A path a -> a -> b -> a with a loop at the b, and a lone b.
void fillGraph(DirectedGraph& g)
{
    const char* labels[] = {"a", "a", "b", "a", "b"};
    DirectedGraphVertex* v[5];
    for (int i = 0; i < 5; i++) {
        v[i] = g.addVertex();
        v[i]->setLabel(labels[i]);
    }
    for (int i = 0; i < 3; i++)
        g.addEdge(v[i], v[i + 1]);
    g.addEdge(v[2], v[2]);
}

void runUnit(dorvaTransformationUnit* unit)
{
    DirectedGraph g;
    fillGraph(g);
    dorvaCPU cpu;
    Budget budget(&cpu);
    if (!cpu.start(unit, &g, &budget, 1))
        return;
    if (!cpu.waitUntilIdle(3))
        cpu.requestAbort();
    while (!cpu.waitUntilIdle(1000))
        ;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("call") != std::string::npos || text.find('$') != std::string::npos)
        return 0;
    scratch.write("m.mod", data, size);
    dorvaModuleManager manager;
    dorvaCompiler* module = manager.findModule("m");
    manager.findUnit("m.u", "");
    if (!module)
        return 0;
    int runs = 0;
    for (dorvaTransformationUnit* unit : module->getExports())
        if (runs++ < 3)
            runUnit(unit);
    return 0;
}
