#pragma once

#include "foundation/include/List.h"
#include "graph/AttributedObject.h"

// One {from, to} pair of a GraphMorphism: an element of the domain graph and its
// image, two vertices or two edges. Neither is owned.
struct MorphismPair {
    AttributedObject* from;
    AttributedObject* to;
};

// A partial map from the vertices and edges of one graph to those of another:
// a rule's interface (left-hand side to right-hand side) or a match (left-hand
// side to host graph). It stores and compares pointers only and never looks at
// the elements; deleting an element leaves its pairs in place.
//
// Binary layout (shared with plug-ins; keep it): no virtual operations; vertex
// pairs (List<MorphismPair>), edge pairs (List<MorphismPair>).
//
// Invariants kept by the checked additions: within one list no element is the
// from of two pairs or the to of two pairs. Nothing relates edge pairs to vertex
// pairs. Every addition puts its pair at the front, so walks meet the newest
// pair first; a copy keeps the order.
//
// Cursors: the find* lookups, the unchecked additions and overlaps' look-ups in
// the other morphism leave a list's cursor alone, so they may be used inside an
// iteration (firstVertexPair/nextVertexPair) over the same list; hasVertexPair,
// hasEdgePair, the checked additions, the removals, overlaps' walk over this
// morphism and isInjective move it.
//
// Pair records that the unchecked additions make and that clear, the clear*
// operations and the destructor free are kept (a few, per thread) for the next
// unchecked addition: a match search fills a morphism and a rewriting step
// drops it at every step. The records still come from the global operator new,
// so a list of pairs may be freed by any code that includes List.
//
// Not thread-safe: one thread at a time.
class GraphMorphism {
public:
    GraphMorphism() = default;
    // Copies both lists pair by pair, in order.
    GraphMorphism(const GraphMorphism& other) = default;
    GraphMorphism& operator=(const GraphMorphism& other) = default;
    ~GraphMorphism();

    // Removes the edge pairs, then the vertex pairs.
    void clear();
    void clearEdgePairs();
    void clearVertexPairs();

    // 0 (nothing added) when the pair is there already, when from is the from of
    // a pair or to the to of a pair of that list; else the pair goes to the front.
    bool addVertexPair(AttributedObject* from, AttributedObject* to);
    bool addEdgePair(AttributedObject* from, AttributedObject* to);
    // The pair goes to the front without any check; 1 (0 only when memory ran out).
    bool addVertexPairUnchecked(AttributedObject* from, AttributedObject* to);
    bool addEdgePairUnchecked(AttributedObject* from, AttributedObject* to);

    // Removes the first pair, in list order, whose from or whose to is x; 0 if none.
    bool removeVertexPair(const AttributedObject* x);
    bool removeEdgePair(const AttributedObject* x);

    // The pair record inside the list, or null: the pair whose from is x, whose to
    // is x, or (findVertexPair) the first whose from or to is x.
    MorphismPair* findVertexPairFrom(const AttributedObject* x) const;
    MorphismPair* findVertexPairTo(const AttributedObject* x) const;
    MorphismPair* findVertexPair(const AttributedObject* x) const;
    MorphismPair* findEdgePairFrom(const AttributedObject* x) const;
    MorphismPair* findEdgePairTo(const AttributedObject* x) const;
    MorphismPair* findEdgePair(const AttributedObject* x) const;
    // Whether exactly this pair is there.
    bool hasVertexPair(const AttributedObject* from, const AttributedObject* to);
    bool hasEdgePair(const AttributedObject* from, const AttributedObject* to);

    // Iteration on the lists' cursors; null at the end.
    MorphismPair* firstVertexPair() { return m_vertexPairs.first(); }
    MorphismPair* nextVertexPair() { return m_vertexPairs.next(); }
    MorphismPair* firstEdgePair() { return m_edgePairs.first(); }
    MorphismPair* nextEdgePair() { return m_edgePairs.next(); }
    List<MorphismPair>* getVertexPairs() { return &m_vertexPairs; }
    List<MorphismPair>* getEdgePairs() { return &m_edgePairs; }

    // 1 when some element is the to of a vertex pair in both morphisms, or the to
    // of an edge pair in both; froms play no part.
    bool overlaps(const GraphMorphism* other);
    // 0 when two different vertex pairs have the same to; edge pairs are not
    // examined.
    bool isInjective();

private:
    List<MorphismPair> m_vertexPairs;
    List<MorphismPair> m_edgePairs;
};
