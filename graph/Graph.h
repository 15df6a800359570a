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
    // ORDER: the numbers of apply's modes and results are part of the interface
    // with the graph-class handlers and the interpreter; keep them.
    enum ApplyMode : int {
        FirstMatch = 0,   // the first acceptable match
        RandomMatch = 1,  // a random acceptable match
        AllMatches = 2,   // every acceptable match that overlaps none applied before
    };
    enum ApplyResult : int {
        Applied = 0,
        NullRule = 1,
        InconsistentRule = 2,
        NoMatch = 3,
        NoAcceptableMatch = 4,
        StepFailed = 5,
        UnknownMode = 6,
        WrongRuleClass = 7,  // the rule is not of the graph's rule class
    };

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
    // Rewrites at a given match; an ApplyResult (the base: StepFailed).
    virtual int apply(GraphRule* rule, GraphMorphism* match, GraphObserver* observer);
    // Applies a rule in an ApplyMode; an ApplyResult (the base: StepFailed).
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
