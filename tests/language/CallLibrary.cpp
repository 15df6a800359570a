// A function library for call statements in the tests: zxcalltest.so.
//   addVertex  adds a vertex labelled "called" to a DirectedGraph; succeeds.
//   fail       changes nothing and fails; Error then names the unit.
//   notify     sends event 4100 to the observer (if any) and succeeds.

#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphVertex.h"
#include "graph/GraphObserver.h"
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

ZX_EXPORT String Error(dorvaTransformationUnit* unit)
{
    return String("fail refused in ") + (unit ? unit->getName() : String("no unit"));
}
