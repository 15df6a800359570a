/*
 * Gives the graph interface its base behaviour: each virtual operation reports that nothing was
 * done (no copy, empty, StepFailed, no match, not written), and derived graph classes supply the
 * real work.
 */
#include "graph/Graph.h"

Graph::Graph(const String& className) : m_className(className) {}

Graph::~Graph() = default;

Graph* Graph::clone()
{
    return nullptr;
}

void Graph::clear() {}

int Graph::isEmpty()
{
    return 1;
}

int Graph::apply(GraphRule*, GraphMorphism*, GraphObserver*)
{
    return StepFailed;
}

int Graph::apply(GraphRule*, int, GraphObserver*)
{
    return StepFailed;
}

int Graph::findMatch(GraphRule*, GraphMorphism*, int)
{
    return 0;
}

int Graph::completeMatch(GraphRule*, GraphMorphism*)
{
    return 0;
}

int Graph::write(const String&)
{
    return 0;
}

GraphVertex::GraphVertex(const String& className) : AttributedObject(className) {}

// Null, as every vertex and edge class answers.
void* GraphVertex::getExtension()
{
    return nullptr;
}

GraphEdge::GraphEdge(const String& className) : AttributedObject(className) {}

void* GraphEdge::getExtension()
{
    return nullptr;
}
