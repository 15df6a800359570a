#pragma once

#include "foundation/String.h"
#include "graph/AttributedObject.h"

class GraphRule;
class GraphMorphism;
class GraphObserver;

// The abstract graph interface through which the language system and the
// plug-ins handle any graph.
//
// Binary layout (shared with graph-class handler plug-ins, which create graphs
// and hand them over as Graph*; keep the order of the virtual operations and
// fields, add nothing in between): the virtual table (destructor, clone, clear,
// isEmpty, apply with a match, apply with a mode, findMatch, completeMatch,
// write), then the class name (String).
//
// A Graph* whose class is "DirectedGraph" is the Graph part of a DirectedGraph;
// convert it back with toDirectedGraph() (DirectedGraph.h), never by
// reinterpreting the pointer: the Graph part does not start the object.
class Graph {
public:
    explicit Graph(const String& className);
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    virtual ~Graph();

    // A copy of the graph that the caller owns, or null (the base: null).
    virtual Graph* clone();
    // Deletes every element (the base: nothing).
    virtual void clear();
    // 1 when the graph holds no element (the base: 1).
    virtual int isEmpty();
    // Rewrites at a given match; result codes 0 to 7 (the base: 5, failed).
    virtual int apply(GraphRule* rule, GraphMorphism* match, GraphObserver* observer);
    // Applies a rule in a mode (0 first, 1 random, 2 all); codes as above (base: 5).
    virtual int apply(GraphRule* rule, int mode, GraphObserver* observer);
    // 1 and an accepted complete match in match, or 0 (the base: 0).
    virtual int findMatch(GraphRule* rule, GraphMorphism* match, int shuffle);
    // Completes the vertex pairs given in match; 1 or 0 (the base: 0).
    virtual int completeMatch(GraphRule* rule, GraphMorphism* match);
    // Writes the graph to a file; 1 when written (the base: 0).
    virtual int write(const String& fileName);

    String getClassName() const { return m_className; }
    bool isA(const String& className) const { return m_className == className; }

private:
    String m_className;
};

// The abstract vertex and edge of the graph interface. Their virtual table has
// two slots: the destructor and getExtension(), which every vertex and edge
// class of the system answers with null; it is kept so that the layout plug-ins
// see stays the same.
class GraphVertex : public AttributedObject {
public:
    explicit GraphVertex(const String& className);
    virtual void* getExtension();
};

class GraphEdge : public AttributedObject {
public:
    explicit GraphEdge(const String& className);
    virtual void* getExtension();
};
