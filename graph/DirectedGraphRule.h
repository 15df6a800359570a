#pragma once

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/parser/Parser.h"
#include "graph/DirectedGraph.h"
#include "graph/GraphMorphism.h"
#include "graph/GraphRule.h"
#include "graph/internal/GraphScanner.h"

// The scanner of rule files: a GraphScanner that also remembers the token
// numbers of the most recent tokens, which some actions tell apart by kind (an
// expression "[true]" and the keyword true have the same text).
class RuleScanner : public GraphScanner {
public:
    RuleScanner() = default;
    int onToken(int number) override;
    // The number of the i-th most recent token (0 = the last), -1 when unknown.
    int kind(int i) const;
    // Forgets the numbers (at the start of every parse).
    void forgetKinds();

private:
    static constexpr int remembered = 8;
    int m_kinds[remembered] = {};
    int m_count = 0;
};

// The rule class of the graph library: a left-hand side and a right-hand side,
// both DirectedGraphs, and an interface morphism from the left to the right side
// that says which elements the rule keeps (a vertex or edge of the left side
// that is the from of a pair is kept; one in no pair is deleted; a right-side
// element that is the to of no pair is new). The rule is also the reader
// (Parser base) and writer of .drl files.
//
// Binary layout: the Parser base, the GraphRule base (class name
// "DirectedGraphRule"), then scanner, current graph, current element, vector
// name, vector values, left-hand side, interface, right-hand side; then private
// bookkeeping that only this library reads.
//
// Ownership: the rule deletes its sides and interface. Elements belong to their
// sides; the interface, the variables and the references point into them.
//
// Not thread-safe: one thread at a time.
class DirectedGraphRule : public Parser, public GraphRule {
public:
    // No sides, no interface, empty name. The reader's grammar is compiled on
    // the first load().
    DirectedGraphRule();
    // The same, then the name is set and the three objects (each may be null)
    // are taken over.
    DirectedGraphRule(const String& name, DirectedGraph* lhs, GraphMorphism* interface, DirectedGraph* rhs);
    ~DirectedGraphRule() override;

    // The Graph parts of the sides, null when there is none; the interface.
    Graph* lhs() override;
    GraphMorphism* interface() override;
    Graph* rhs() override;
    // The sides as what they are.
    DirectedGraph* leftSide() { return m_lhs; }
    DirectedGraph* rightSide() { return m_rhs; }

    // 1 when the rule has both sides and its interface, and
    //  - every vertex pair maps a left-side vertex to a right-side vertex, every
    //    edge pair a left-side edge to a right-side edge;
    //  - every edge pair (e, f) has the vertex pairs (source of e, source of f)
    //    and (target of e, target of f): a kept edge keeps its ends;
    //  - every referenced vertex is a left-side vertex and every referring
    //    vertex a new right-side vertex.
    // Else 0. Injectivity is not tested (a merging rule fails when applied).
    int isConsistent() override;

    // Reads a .drl file into this rule, all or nothing. On success the rule's
    // name, sides, interface, variables, references and condition are those of
    // the file (the side and interface objects stay the same objects; their old
    // elements are deleted). On failure the report goes to consoleStream, the
    // rule is exactly as it was, and the result is false. An interface number
    // that names no element of its side leaves a null end in its pair: such a
    // rule loads but is not consistent. An interface line, vertex, edge, label,
    // attribute or condition that stops after its keyword, and an attribute
    // whose value is the empty expression "[]", are syntax errors there.
    bool load(const String& fileName);
    // Writes the rule as a .drl file, replacing the file only when everything
    // was written. False when the file cannot be created (nothing reported),
    // when the name is that of something other than a regular file, when
    // writing fails, or when the rule holds something the reader could not
    // read back as it is (these three reported on consoleStream), or when
    // memory runs out (nothing reported); the file is then left as it was.
    // errno as with DirectedGraph::write. References are kept: "@" before each referenced left-side vertex,
    // "@ n" after each referring right-side vertex.
    bool save(const String& fileName);

    // A new rule holding copies of everything this one holds: name, both
    // sides (elements in list order with their labels and attributes), the
    // interface's pairs in order (a null end stays null), variables,
    // references and the condition. The caller owns it. Null when memory runs
    // out, when the rule lacks a side or its interface, or when something it
    // points to is an element of neither side. Copying is what the module
    // manager hands each reference to a rule file instead of reading the file
    // again.
    DirectedGraphRule* clone();

    // The reader's semantic actions (only while load() runs).
    int onAction(int action) override;

private:
    struct Reading;
    friend class RuleFileWriter;

    bool prepareReader();
    void takeContentOf(DirectedGraphRule& other);

    // The reader's actions (RuleFileReader.cpp).
    int readVertex();
    int readReferring();
    int readVariable();
    int readLabel();
    int readAttribute(int action);
    int readVectorComponent();
    int readVectorEnd();
    int readEdge();
    int readInterfacePair();
    int resolveInterface();
    int syntaxErrorHere();
    int addReadAttribute(Attribute* a);
    bool onLeftSide() const;

    RuleScanner m_scanner;
    DirectedGraph* m_currentGraph;
    AttributedObject* m_currentElement;
    String m_vectorName;
    List<double> m_vectorValues;
    DirectedGraph* m_lhs;
    GraphMorphism* m_interface;
    DirectedGraph* m_rhs;

    Reading* m_reading;  // the rule being read and its element numbers; only in load()
    bool m_readerReady;
};

// The whole DirectedGraphRule of a GraphRule* of the class "DirectedGraphRule",
// null for any other rule (and for null).
DirectedGraphRule* toDirectedGraphRule(GraphRule* rule);
