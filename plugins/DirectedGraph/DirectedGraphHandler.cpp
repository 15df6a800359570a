// The graph-class handler of the class DirectedGraph: graphs through the .dg
// reader and writer, rules through the .drl reader (and copied with
// DirectedGraphRule::clone), conditions as DirectedGraphCondition describes
// them.

#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "language/Condition.h"
#include "plugins/DirectedGraph/DirectedGraphCondition.h"

extern "C" {

__attribute__((visibility("default"))) Graph* gcLoadGraph(String* path)
{
    if (!path)
        return nullptr;
    auto* g = new DirectedGraph();
    if (!g->load(*path)) {
        delete g;
        return nullptr;
    }
    return g;
}

// A rule that does not load completely is not handed out.
__attribute__((visibility("default"))) GraphRule* gcLoadGraphRule(String* path)
{
    if (!path)
        return nullptr;
    auto* r = new DirectedGraphRule();
    if (!r->load(*path)) {
        delete r;
        return nullptr;
    }
    return r;
}

__attribute__((visibility("default"))) GraphRule* gcCloneGraphRule(GraphRule* rule)
{
    DirectedGraphRule* r = toDirectedGraphRule(rule);
    return r ? r->clone() : nullptr;
}

__attribute__((visibility("default"))) int gcSaveGraph(Graph* graph, String* file)
{
    DirectedGraph* g = toDirectedGraph(graph);
    return g && file ? g->write(*file) : 0;
}

__attribute__((visibility("default"))) dorvaCondition* gcGraphClassExpression(dorvaCompiler*, String* text,
                                                                              dorvaModuleManager* manager)
{
    return text ? DirectedGraphCondition::make(*text, manager) : nullptr;
}
}
