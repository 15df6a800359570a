// A function library for call statements in the tests: zxcalltest.so.
//   addVertex  adds a vertex labelled "called" to a DirectedGraph; succeeds.
//   fail       changes nothing and fails; Error then names the unit.
//   notify     sends event 4100 to the observer (if any) and succeeds.
//   holdUntilAborted  counts itself in callsHeld(), then waits until the run
//              is aborted (at most a minute) and succeeds: a run that a test
//              stops where it wants.

#include <atomic>
#include <chrono>
#include <thread>

#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphVertex.h"
#include "graph/GraphObserver.h"
#include "graph/internal/SearchAbort.h"
#include "language/Statement.h"

#define ZX_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

ZX_EXPORT int addVertex(Graph* graph, GraphObserver*)
{
    DirectedGraph* g = toDirectedGraph(graph);
    if (!g)
        return 0;
    g->addVertex()->setLabel("called");
    return 1;
}

ZX_EXPORT int fail(Graph*, GraphObserver*)
{
    return 0;
}

ZX_EXPORT int notify(Graph*, GraphObserver* observer)
{
    if (observer)
        observer->notify(4100, nullptr, nullptr, nullptr, nullptr);
    return 1;
}

namespace {
std::atomic<int> held{0};
}

ZX_EXPORT int callsHeld()
{
    return held.load();
}

// The worker binds its abort flag to its thread during a call.
ZX_EXPORT int holdUntilAborted(Graph*, GraphObserver*)
{
    held++;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!zx::searchAbortRequested() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

ZX_EXPORT String Error(dorvaTransformationUnit* unit)
{
    return String("fail refused in ") + (unit ? unit->getName() : String("no unit"));
}
