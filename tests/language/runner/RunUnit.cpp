#include "tests/language/runner/RunUnit.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "foundation/MessageStream.h"
#include "foundation/Random.h"
#include "graph/DirectedGraph.h"
#include "graph/GraphObserver.h"
#include "language/Compiler.h"
#include "language/InterpreterCPU.h"
#include "language/Library.h"
#include "language/ModuleManager.h"

namespace zxrun {

// The graph a run left to the operating system (Options::leaveGraph).
Graph* leftGraph = nullptr;

namespace {

// Counts the run's events on the worker. After `pauseAt` rewrites it tells
// the controlling thread and pauses until the run is aborted.
class CountingObserver : public GraphObserver {
public:
    CountingObserver(dorvaCPU* cpu, long pauseAt) : m_cpu(cpu), m_pauseAt(pauseAt) {}

    void notify(int event, void*, void*, void*, void*) override
    {
        if (event == StatementReached)
            statements++;
        if (event != RuleApplied)
            return;
        if (++rewrites != m_pauseAt)
            return;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_paused = true;
        }
        m_wake.notify_all();
        while (m_cpu->pause(60000))
            ;
    }

    // Waits until the observer pauses or the run ends.
    void waitForPause()
    {
        std::unique_lock<std::mutex> lk(m_lock);
        while (!m_paused && m_cpu->isRunning())
            m_wake.wait_for(lk, std::chrono::milliseconds(5));
    }

    long rewrites = 0;
    long statements = 0;

private:
    dorvaCPU* m_cpu;
    long m_pauseAt;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_paused = false;
};

void setDefault(const char* name, const char* value)
{
    setenv(name, value, 0);
}

// Whether the module part of "module.unit" names a module file along
// dorvaModules; if not, says so and where it looked.
bool moduleFileExists(const std::string& qualifiedName)
{
    std::size_t dot = qualifiedName.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == qualifiedName.size()) {
        *consoleStream << "dorva_run: '" << qualifiedName.c_str() << "' is not MODULE.UNIT" << '\n';
        return false;
    }
    String module(qualifiedName.substr(0, dot).c_str());
    String file = zx::dorvaPathForm(module) + ".mod";
    if (!dorvaSearchFile(file, "dorvaModules").isEmpty())
        return true;
    const char* path = std::getenv("dorvaModules");
    *consoleStream << "dorva_run: module '" << module << "' not found: no file '" << file << "'";
    if (path && *path)
        *consoleStream << " in '" << path << "' (dorvaModules)" << '\n';
    else
        *consoleStream << " in the current directory (dorvaModules is not set; --modules DIRS sets it)" << '\n';
    return false;
}

// What a run that writes no graph file leaves behind: its figures.
void printSummary(DirectedGraph& graph, const Result& result)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", result.seconds);
    *consoleStream << "dorva_run: " << graph.vertexCount() << " vertices, " << graph.edgeCount() << " edges, "
                   << result.rewrites << " steps, " << seconds
                   << " seconds; the resulting graph is not written (no OUT.dg)" << '\n';
}

}  // namespace

int writeResult(Graph& graph, const std::string& file)
{
    int reason = 0;
    try {
        errno = 0;
        if (graph.write(String(file.c_str())))
            return runCompleted;
        reason = errno;
    } catch (const std::bad_alloc&) {
        reason = ENOMEM;
    }
    *consoleStream << "dorva_run: the resulting graph could not be written to '" << file.c_str() << "'";
    if (reason)
        *consoleStream << ": " << std::strerror(reason);
    *consoleStream << '\n';
    return noResult;
}

Result runUnit(const Options& options)
{
    Result result;
    if (!options.modules.empty())
        setenv("dorvaModules", options.modules.c_str(), 1);
    if (!options.rules.empty())
        setenv("dorvaGraphRules", options.rules.c_str(), 1);
    setDefault("DirectedGraphEXTRULE", "drl");
    setDefault("DirectedGraphEXTGRAPH", "dg");
    zx::setRandomizeFrozen(options.deterministic);

    const std::string& file = options.graphFile;
    if (file.size() < 4 || file.compare(file.size() - 3, 3, ".dg") != 0) {
        *consoleStream << "dorva_run: the start graph must be a .dg file" << '\n';
        result.exitCode = nothingToRun;
        return result;
    }
    // As the interpreter window does: the name without ".dg", through the
    // handler of the class DirectedGraph.
    std::unique_ptr<Graph> graph(
        theModuleManager.loadGraph(String(file.substr(0, file.size() - 3).c_str()), "DirectedGraph"));
    if (!graph) {
        *consoleStream << "dorva_run: cannot load the graph '" << file.c_str() << "'" << '\n';
        result.exitCode = nothingToRun;
        return result;
    }
    if (!moduleFileExists(options.unit)) {
        result.exitCode = nothingToRun;
        return result;
    }
    // The module first: one that does not compile has said why, and has no
    // units to look for.
    const std::size_t dot = options.unit.rfind('.');
    const String moduleName(options.unit.substr(0, dot).c_str());
    dorvaCompiler* module = theModuleManager.findModule(moduleName);
    if (!module) {
        *consoleStream << "dorva_run: module '" << moduleName << "' does not compile" << '\n';
        result.exitCode = nothingToRun;
        return result;
    }
    dorvaTransformationUnit* unit = module->getExportedUnit(String(options.unit.substr(dot + 1).c_str()));
    if (!unit) {
        *consoleStream << "dorva_run: no exported unit '" << options.unit.c_str() << "'" << '\n';
        result.exitCode = nothingToRun;
        return result;
    }

    dorvaCPU cpu;
    CountingObserver observer(&cpu, options.abortAfter);
    auto begin = std::chrono::steady_clock::now();
    if (!cpu.start(unit, graph.get(), &observer, options.quiet ? 1 : 0)) {
        result.exitCode = nothingToRun;
        return result;
    }
    if (options.abortAfter > 0) {
        observer.waitForPause();
        if (options.secondStart)
            cpu.start(unit, graph.get(), &observer, options.quiet ? 1 : 0);
        cpu.abort();
    }
    while (!cpu.waitUntilIdle(1000))
        ;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    result.rewrites = observer.rewrites;
    result.statements = observer.statements;
    const dorvaCPU::Outcome outcome = cpu.getOutcome();
    if (outcome == dorvaCPU::completed && !options.outFile.empty()) {
        result.exitCode = writeResult(*graph, options.outFile);
    } else if (options.outFile.empty() && !options.quiet) {
        printSummary(*toDirectedGraph(graph.get()), result);
    }
    if (outcome != dorvaCPU::completed) {
        // A half-done graph is no result: whatever OUT.dg held stays.
        *consoleStream << "dorva_run: the run " << (outcome == dorvaCPU::aborted ? "was aborted" : "failed");
        if (!options.outFile.empty())
            *consoleStream << "; '" << options.outFile.c_str() << "' is not written";
        *consoleStream << '\n';
        result.exitCode = noResult;
    }
    // Freeing a large graph element by element costs a good part of a run; a
    // process about to end leaves that to the operating system (the graph
    // stays reachable, so leak checkers do not count it).
    if (options.leaveGraph)
        leftGraph = graph.release();
    return result;
}

}  // namespace zxrun
