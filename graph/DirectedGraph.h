#pragma once

#include <memory>
#include <string_view>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/include/Matrix.h"
#include "foundation/parser/Parser.h"
#include "graph/AttributedObject.h"
#include "graph/DirectedGraphEdge.h"
#include "graph/DirectedGraphVertex.h"
#include "graph/Graph.h"
#include "graph/GraphMorphism.h"
#include "graph/internal/GraphScanner.h"
#include "graph/internal/VertexNeighbourhood.h"

class DirectedGraphRule;
class GraphObserver;
struct ReadyEdge;
struct ReadyVertex;
template <class K, class V>
class PointerMap;
class GraphRule;
class VertexOrder;
struct RuleExpressions;

// The system's graph class: an attributed directed multigraph (loops and
// parallel edges allowed) that is at the same time the reader of its own .dg
// files (its Parser base) and their writer.
//
// Binary layout (shared with plug-ins; keep it, add nothing in between): the
// Parser base, the Graph base (class name "DirectedGraph"), then scanner,
// current element, vector values, vector name, neighbourhoods, vertices, edges;
// then private bookkeeping that only this library reads (appended at its end).
//
// Invariants:
//  - The graph owns every vertex and edge in its lists and deletes them on
//    removal, in clear() and in its destructor.
//  - Every edge of the edge list is in its source's outgoing list and in its
//    target's incoming list; a loop is in both lists of its one vertex. As long
//    as edges are linked only through addEdge, a vertex's lists keep the order of
//    the edge list.
//  - Elements have no identity beyond their object: there are no vertex numbers
//    in memory.
//
// The lists: getVertices() and getEdges() give the graph's own lists. Callers
// may iterate them, and may reorder them in place (sort, shuffle, or writing
// elements through the pointers that first()/next() return, which is how the
// match search reorders a pattern), but add and remove elements only through the
// operations below, and never assign or clear the lists themselves: the graph
// keeps an index of their nodes.
//
// The vertex order: a search with shuffle (findMatch, apply in mode 1) puts the
// vertices in a random order, but writes it into the vertex list only when
// someone looks: getVertices() and every operation that depends on the list's
// order (vertexAt, indexOfVertex, findVertexByAttribute, the adjacency matrix,
// clone, write) first bring the list into that order. So take the list from
// getVertices() after a search or an apply, not through a pointer kept from
// before; and reorder it through a pointer taken after the last change, so
// that the searches see the new order.
//
// Cursors: lookups (containsVertex, containsEdge, findVertexByAttribute,
// findEdgeByAttribute, indexOfVertex, findEdge) do not move any cursor.
// removeEdge() leaves the vertex list's cursor at its end (an iteration over the
// vertices that removes an edge ends there) and the edge list's cursor on the
// element before the removed edge; removeVertex() and removeVertexOnly() leave
// the vertex list's cursor on the element before the removed vertex. So an
// iteration over a list that removes its current element goes on with the next.
// vertexAt() moves the vertex list's cursor.
//
// Not thread-safe: no locks. The GUI thread, or the interpreter's worker while a
// transformation unit runs, uses a graph at a time.
class DirectedGraph : public Parser, public Graph {
public:
    // An empty graph. The reader's grammar is compiled on the first load().
    DirectedGraph();
    // n vertices for an n x n matrix m, then, row by row, m(i, j) edges from the
    // i-th to the j-th vertex (none for 0 or less). A matrix that is not square
    // gives an empty graph.
    explicit DirectedGraph(const Matrix<short>& m);
    ~DirectedGraph() override;

    // ---- Graph operations ----------------------------------------------------
    // A copy with the same vertices and edges in the same list order, labels and
    // attributes (attributes named "__ID__" are dropped from the copy's
    // vertices); no rewrite records. The caller owns it (delete it as a
    // DirectedGraph or through Graph*). Null when an edge has an end that is not
    // a vertex of this graph, or when memory runs out.
    Graph* clone() override;
    // Deletes every vertex and edge; the rewrite records stay.
    void clear() override;
    // 1 when there is neither a vertex nor an edge.
    int isEmpty() override;
    // Writes the graph as a .dg file; 1 when written. 0 when the file cannot be
    // created (nothing reported), when the name is that of something other
    // than a regular file (a directory, a device, a FIFO, a socket), when
    // writing fails, or when the graph holds a name, label or value that the
    // reader could not read back (these three reported on consoleStream), or
    // when memory runs out (nothing reported); the file named is then left as
    // it was. A symbolic link is written through: the file it names gets the
    // graph (see ReplacingFile.h). On 0, errno is the system's reason (ENOMEM
    // when memory ran out), or 0 when the writer refused and reported why.
    int write(const String& fileName) override;

    // ---- matching (MatchSearch.cpp) ---------------------------------------------
    // A match is a GraphMorphism from a rule's left-hand side (the pattern) into
    // this graph that maps every pattern vertex and edge injectively, keeps edge
    // directions and multiplicities, and fits labels (a pattern label "*" fits
    // any label, any other only an equal one). An accepted match also passes the
    // dangling test and the rule's application condition. Pattern vertices are
    // tried in the order of the pattern's vertex list, host candidates in the
    // order of this graph's vertex list, host edges in the order of their
    // source's outgoing list; pairs are added to the front of the match.
    //
    // Abort: every search gives up once the abort flag bound to the calling
    // thread is set (graph/internal/SearchAbort.h; the interpreter's worker
    // binds its own). It then finds nothing: the operations below answer as
    // without a match, and an apply changes nothing more (in mode 2 the
    // applications made before stay). Whoever bound the flag checks it before
    // taking such an answer for "no match".

    // 1 and the first accepted match in search order in match (cleared first),
    // or 0 (match empty again; untouched for a null rule or match, or a rule not
    // of the class "DirectedGraphRule"). Sorts the rule's left-hand-side vertex
    // list by non-increasing total degree first (the order stays); with shuffle
    // not 0 this graph's vertex list is put in a random order first (it stays;
    // the list takes it when it is next looked at, see "The vertex order").
    // The condition test at the match returned is the last one made, so the
    // rule's bindings are those of that match.
    int findMatch(GraphRule* rule, GraphMorphism* match, int shuffle) override;
    // Completes the vertex pairs given in match (left-hand-side vertex, vertex of
    // this graph) to an accepted match; the given pairs are never changed. 1 or
    // 0; on 0 match holds the given vertex pairs again. Edge pairs given are
    // dropped: the search maps every pattern edge itself. Also 0 (match
    // untouched) when a given pair is not (pattern vertex, vertex of this graph)
    // or two given pairs share an end. Puts the mapped pattern vertices first in
    // the left-hand side's vertex list (in reverse order), the others after them.
    int completeMatch(GraphRule* rule, GraphMorphism* match) override;
    // Every structural match of pattern, one per mapping of the vertices, in the
    // order found; no dangling test, no condition. A mapping's edges are assigned
    // greedily (for each vertex pair, newest first, each outgoing pattern edge
    // takes the first unused host edge to the right end, label permitting) and,
    // where that fails, by backtracking, so every mapping that has a match gives
    // one. The matches point into this graph and hold only while its elements do.
    List<GraphMorphism> findAllMatches(DirectedGraph* pattern);
    // The first structural match of pattern (cleared first); sorts pattern's
    // vertex list like findMatch. True or false (match then empty).
    bool findPatternMatch(DirectedGraph* pattern, GraphMorphism* match);
    // Whether other is this graph up to the identity of its elements: equal
    // counts and a bijection that keeps edges, directions, multiplicities and
    // labels exactly ("*" is an ordinary label here).
    bool isIsomorphic(DirectedGraph* other);
    // True when rewriting at the complete match would leave an edge without an
    // end: some left-hand-side vertex the rule deletes and does not reference has
    // an image with an edge that is not an image of the match (an image that is
    // not a vertex of this graph counts as a violation too).
    bool violatesDanglingCondition(DirectedGraphRule* rule, GraphMorphism* match);

    // ---- rewriting (Rewriting.cpp) -------------------------------------------------
    // Result codes (Graph::ApplyResult): 0 Applied, 1 NullRule, 2
    // InconsistentRule (not consistent), 3 NoMatch, 4 NoAcceptableMatch, 5
    // StepFailed (the rewriting step failed, also when memory ran out anywhere
    // in the application), 6 UnknownMode, 7 WrongRuleClass (not of the class
    // "DirectedGraphRule"). Every code but 0 leaves the graph as it was (a
    // search may have reordered lists), except 5 in mode 2, where the
    // applications made before the failed one stay.
    // Events to a non-null observer, per match applied: 2000 (rule, match), 2002
    // after the deletions when the rule has no references, 2001 (rule, match)
    // when the step succeeded; a failed step sends 2000 alone.

    // Rewrites at a match the caller found (findMatch, completeMatch): 4 when it
    // is not a complete match of the rule into this graph, fails the dangling
    // test or the condition (tested here, last before the step). A rule with an
    // empty left-hand side is applied once without a match and without 2000 and
    // 2001.
    int apply(GraphRule* rule, GraphMorphism* match, GraphObserver* observer) override;
    // Applies the rule in a mode: 0 the first acceptable match in the order of
    // findAllMatches (4 when none); 1 a random match (findMatch with shuffle; 3
    // when none); 2 every acceptable match of findAllMatches (listed before the
    // first rewrite) that overlaps no match applied before it in this call (3
    // when there is no match at all, else 0, also when none was acceptable; a
    // failed step returns 5 with the earlier ones applied); other modes 6. A
    // rule with an empty left-hand side is applied once in every mode, followed
    // by 2001 with null data.
    int apply(GraphRule* rule, int mode, GraphObserver* observer) override;
    // One rewriting step at match (null only for an empty left-hand side), all or
    // nothing: everything that can fail (right-hand-side attribute values, the
    // ends of new edges, the match itself, referring vertices that must be new,
    // every allocation) is done before the first deletion; on false (also when
    // memory ran out) the graph is unchanged.
    // Deletes the images of deleted elements (with every edge left at them),
    // sends 2002 when the rule has no references, relabels ("*" keeps the host
    // label) and updates kept elements, creates the new ones at the ends of the
    // lists, and joins the host vertices of referring vertices to the surviving
    // neighbours of the referenced vertices' images. Fails at once for a rule
    // whose interface maps two left-side vertices to one right-side vertex.
    bool rewrite(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer);
    // The first rewrite record of referenced vertex v (a left-hand-side vertex),
    // or null. The records exist only during a step with references.
    VertexNeighbourhood* findNeighbourhood(DirectedGraphVertex* v);

    // Reads a .dg file into this graph, replacing its vertices and edges; 1 on
    // success. On failure the graph is left exactly as it was, the report goes to
    // consoleStream, and the result is 0. A vertex, edge, label or attribute
    // that stops after its keyword ("real x = }") is a syntax error there.
    // The file is read under the thread's ReadWatch
    // (foundation/parser/ReadWatch.h), if any; when the watch stops the
    // reading, the load fails without a report.
    bool load(const String& fileName);
    // The reader's semantic actions (only while load() runs).
    int onAction(int action) override;

    // ---- vertices ------------------------------------------------------------
    // A new vertex without label and attributes, appended to the vertex list;
    // null when memory ran out (the graph then unchanged).
    DirectedGraphVertex* addVertex();
    // Appends an existing vertex, which the graph then owns; 0 (nothing changes)
    // when it is already in the list or null, or memory ran out.
    bool addVertex(DirectedGraphVertex* v);
    // Removes v's incoming, then its outgoing edges (stopping with 0 at one that
    // is not in this graph; those removed stay removed), then deletes v. 0 when
    // v is not in the graph.
    bool removeVertex(DirectedGraphVertex* v);
    // Deletes v without touching any edge: edges at v keep pointing to where it
    // was until the caller removes them. 0 when v is not in the graph.
    bool removeVertexOnly(DirectedGraphVertex* v);
    // The first vertex in list order with an attribute of a's name that equals a
    // (same kind and value), or null.
    DirectedGraphVertex* findVertexByAttribute(const Attribute* a) const;
    // Whether v is a vertex of this graph; v may be any pointer, also one to a
    // deleted vertex (it is compared, never followed).
    bool containsVertex(const DirectedGraphVertex* v) const;
    // The vertex list, in the current order (see above). The list's cursor
    // stays where it was, also when a pending random order is written into it.
    List<DirectedGraphVertex*>* getVertices();
    // The vertex list as it is stored, without bringing it into a pending
    // random order first (see "The vertex order"): for readers that ask only
    // which vertices there are, or which were added since the list was last
    // brought into order (they are at its end). Walk it by nodes.
    const List<DirectedGraphVertex*>& storedVertices() const { return m_vertices; }
    int vertexCount() const { return m_vertices.count(); }
    // v's position from 0, or -1.
    int indexOfVertex(const DirectedGraphVertex* v) const;
    // The vertex at position i, for 0 <= i < vertexCount() (else null).
    DirectedGraphVertex* vertexAt(int i);

    // ---- edges ----------------------------------------------------------------
    // A new edge appended to the edge list, to source's outgoing and to target's
    // incoming list. The caller passes two vertices of this graph, never null.
    // Null only when memory ran out (the graph then unchanged).
    DirectedGraphEdge* addEdge(DirectedGraphVertex* source, DirectedGraphVertex* target);
    // Unlinks e from its ends' lists (those ends that are still vertices of this
    // graph) and from the edge list and deletes it. 0 when e is not in the graph;
    // e may be any pointer (it is compared before it is followed).
    bool removeEdge(DirectedGraphEdge* e);
    // Removes the first edge of the edge list from source to target; 0 if none.
    bool removeEdge(DirectedGraphVertex* source, DirectedGraphVertex* target);
    // Deletes every edge and empties every vertex's lists.
    void removeAllEdges();
    // The first edge of the edge list from source to target, or null. (Found in
    // source's outgoing list, whose order is the edge list's as long as edges are
    // linked only through the graph.)
    DirectedGraphEdge* findEdge(const DirectedGraphVertex* source, const DirectedGraphVertex* target) const;
    DirectedGraphEdge* findEdgeByAttribute(const Attribute* a) const;
    bool containsEdge(const DirectedGraphEdge* e) const;
    List<DirectedGraphEdge*>* getEdges() { return &m_edges; }
    int edgeCount() const { return m_edges.count(); }

    // n x n for n vertices: element (i, j) counts the edges from the vertex at
    // position i to the one at position j (at most 32767; edges whose ends are
    // not vertices of this graph are not counted). A graph without vertices gives
    // the 1 x 1 matrix (0).
    Matrix<short> getAdjacencyMatrix() const;

private:
    friend class DirectedGraphRule;
    friend class MatchEngine;
    struct Books;
    struct StepPlan;
    class PlanLease;

    // The rewriting step's parts (Rewriting.cpp).
    bool rewrite(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer, bool found);
    bool rewriteInjective(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer, bool found);
    bool rewriteMerging(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer);
    bool planStep(DirectedGraphRule* rule, GraphMorphism* match, StepPlan& plan);
    bool planVertices(DirectedGraphRule* rule, StepPlan& plan);
    bool planEdges(DirectedGraphRule* rule, StepPlan& plan);
    bool planReferrers(DirectedGraphRule* rule, StepPlan& plan);
    static RuleExpressions* expressionsOf(DirectedGraphRule* rule);
    void carryOut(StepPlan& plan, GraphObserver* observer);
    bool storeNeighbourhoods(DirectedGraphRule* rule, GraphMorphism* match);
    int applyAtGiven(GraphRule* rule, GraphMorphism* match, GraphObserver* observer);
    int applyInMode(GraphRule* rule, int mode, GraphObserver* observer);
    int applyAt(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer, bool found);
    int applyFirst(DirectedGraphRule* rule, GraphObserver* observer);
    int applyAll(DirectedGraphRule* rule, GraphObserver* observer);
    struct Reading;
    typedef ListNode<DirectedGraphVertex*> VertexNode;
    typedef ListNode<DirectedGraphEdge*> EdgeNode;

    // Adding elements made ahead (ReadyElements.h) in steps that cannot fail:
    // reserveRoom makes room for that many more vertices and edges (throws
    // std::bad_alloc, nothing changed); link then appends the element with
    // its nodes, which cannot fail while the room lasts.
    void reserveRoom(std::size_t vertices, std::size_t edges);
    DirectedGraphVertex* link(ReadyVertex& ready);
    DirectedGraphEdge* link(ReadyEdge& ready);

    // Copies every vertex and edge into copy (an empty graph) in list order,
    // with labels and all attributes, recording each element's copy. False
    // when an edge has an end that is not a vertex of this graph. Throws
    // std::bad_alloc when memory runs out.
    bool copyInto(DirectedGraph& copy, PointerMap<const AttributedObject*, AttributedObject*>& copies);

    VertexNode* vertexNode(const DirectedGraphVertex* v);
    // Writes a pending random order into the vertex list (logically const: the
    // order is fixed already, only the list catches up).
    void settleOrder() const;
    EdgeNode* edgeNode(const DirectedGraphEdge* e);
    void unlinkEdge(DirectedGraphEdge* e, EdgeNode* node);
    void unlinkEdge(DirectedGraphEdge* e, EdgeNode* node, bool sourceHere, bool targetHere);
    // removeEdge for an edge of this graph whose ends are both vertices of
    // this graph (a matched edge of a step): no membership tests.
    void removeEdgeBetweenVertices(DirectedGraphEdge* e);
    void deleteContent();
    void takeContentOf(DirectedGraph& other);
    bool prepareReader();
    void reportMissingVertex(int number);
    // The graph being read grows by these alone: elements appended to the
    // lists (an edge to its ends' lists too) with neither pointer index nor
    // order kept; reserveIndexes() then makes both indexes' tables at their
    // final size, and fillIndexes() (which cannot fail), after the content
    // changed hands, fills them. Null, and false, when memory ran out
    // (nothing changed).
    DirectedGraphVertex* appendReadVertex();
    DirectedGraphEdge* appendReadEdge(DirectedGraphVertex* source, DirectedGraphVertex* target);
    bool reserveIndexes();
    void fillIndexes();

    // The reader's actions (GraphFileReader.cpp), on the texts of the tokens
    // they belong to (the add* ones on what the texts say); each gives 1, or
    // 0 to stop the parse.
    int readAction(int action);
    int startReading();
    int readVertex(const char* number);
    int addReadVertex(std::int32_t number);
    int readEdge(const char* source, const char* target);
    int addReadEdge(DirectedGraphVertex* source, DirectedGraphVertex* target);
    int readBoolean(const char* name, const char* value);
    int readInteger(const char* name, const char* value);
    int readReal(const char* name, const char* value);
    int readString(const char* name, const char* value);
    int startVector(const char* name);
    int readVectorComponent(const char* value);
    int readVectorEnd();
    int readLabel(std::string_view label);
    int addReadAttribute(Attribute* a);
    // Takes a over and gives it the name.
    int addNamedAttribute(Attribute* a, const char* name);
    // The reader written by hand for the common forms of the files: reads
    // the file as the walk would, or gives up having reported nothing and
    // left the graph being read as before (forgetReading).
    struct QuickReader;
    int readQuickly(const char* fileName);
    void forgetReading();

    GraphScanner m_scanner;
    AttributedObject* m_currentElement;
    List<double> m_vectorValues;
    String m_vectorName;
    List<VertexNeighbourhood> m_neighbourhoods;
    List<DirectedGraphVertex*> m_vertices;
    List<DirectedGraphEdge*> m_edges;

    std::unique_ptr<Books> m_books;  // the graph's bookkeeping (DirectedGraphIndex.h)
    Reading* m_reading;  // the graph being read and its vertex numbers; only in load()
    bool m_readerReady;
};

// The whole DirectedGraph of a Graph* of the class "DirectedGraph", null for any
// other graph (and for null).
DirectedGraph* toDirectedGraph(Graph* g);
const DirectedGraph* toDirectedGraph(const Graph* g);
