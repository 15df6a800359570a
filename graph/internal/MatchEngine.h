#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "graph/DirectedGraph.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/VertexOrder.h"

class DirectedGraphRule;
class GraphRule;
struct ConditionBindings;

// The backtracking search behind every match operation of DirectedGraph
// (MatchSearch.cpp, Rewriting.cpp): it maps the vertices of a pattern graph, in
// the order of the pattern's vertex list, injectively onto host vertices, then
// the pattern's edges onto host edges between the images.
//
// Search order (what decides which match comes first): a pattern vertex tries
// host vertices in host-list order (the host's VertexOrder: after a shuffle the
// random order, drawn only as far as the search gets; a pattern vertex with a
// label takes only the host vertices of that label, through the host's label
// index, in that order, so the draws stay among them); a candidate must have at
// least the pattern vertex's in- and out-degree, be no image yet, fit its label,
// and be joined to the images of the pattern vertices mapped before it as the
// pattern vertex is joined to them (existence only). Candidates of a vertex that
// has a mapped pattern neighbour are taken from that neighbour's image's edge
// lists and put in host-list order by their keys, so a level costs the image's
// degree, not the host's size. Edges are mapped after all vertices, pattern edge
// by pattern edge, each trying the host edges of its source's image's outgoing
// list in order.
//
// The search keeps the vertex pairs in a GraphMorphism as it goes (each new pair
// in front, removed again on backtracking), so a leaf sees the match exactly as
// the pair-by-pair search builds it. It is iterative: patterns as big as the host
// (isomorphism tests) need no deep stack.
//
// Abort: the search reads the abort flag bound to its thread (SearchAbort.h)
// when it starts and then every abortCheckInterval steps (a step: a candidate
// vertex or edge looked at, a level entered or left); once it is set, run()
// gives up and returns false as for an exhausted search, and aborted() says so.
//
// The host and the pattern must not change while run() is running; their list
// cursors are not used. The search may draw keys of a pending random order of
// the host (the order itself is fixed by then; only more of it is known).
class MatchEngine {
public:
    enum class Labels {
        wildcard,  // a pattern label "*" fits any host label
        exact,     // labels must be equal ("*" too)
    };
    enum class Leaf {
        // Every edge assignment in backtracking order is offered to accept().
        backtracking,
        // One assignment per vertex mapping: the greedy one (each pattern edge,
        // by vertex pair from the newest and by the pattern's outgoing lists,
        // takes the first unused host edge to its target's image; a label that
        // does not fit fails it), else the first of backtracking order; offered
        // to accept() with its edge pairs, which are cleared afterwards unless
        // accept() ended the search.
        greedy,
    };
    // Says whether the match (vertex and edge pairs complete) ends the search.
    typedef std::function<bool(GraphMorphism&)> Accept;

    MatchEngine(DirectedGraph& host, DirectedGraph& pattern, Labels labels);
    ~MatchEngine();
    MatchEngine(const MatchEngine&) = delete;
    MatchEngine& operator=(const MatchEngine&) = delete;

    // False when the pattern's vertex and edge lists disagree (an edge whose end
    // is not a pattern vertex, a vertex list holding foreign edges): such a
    // pattern has no match.
    bool isSound() const { return m_sound; }

    // Makes the left-hand-side vertices that rule deletes and does not reference
    // need images of exactly their degrees: any other image fails the dangling
    // test, so mappings that would be rejected anyway are not explored.
    void requireDanglingCondition(DirectedGraphRule* rule);

    // Makes the search fetch, ahead of time, the memory that testing the
    // candidates it is about to draw will read: the vertices and, with
    // attributes, their first attributes (what a rule's condition reads). Only walks that
    // draw a label's vertices at random know their next candidates; the
    // search's order and result are the same either way.
    void fetchAhead(bool attributes)
    {
        m_fetchAttributes = attributes;
        m_distance = attributes ? attributeDistance : vertexDistance;
    }

    // Lets a search of a one-vertex pattern without edges, given nothing,
    // pass over a candidate at once when rule's condition fails at it
    // (GraphRule::searchShortcut and failsAt, search: the serial accept()
    // tests with): accept() then never sees it, which changes nothing of the
    // search's result. When the search ends without a match and the last candidate
    // that fitted was passed over so, accept() is given that one last, so
    // that the rule's bindings end as if every candidate had been tested.
    void rejectEarly(GraphRule* rule, std::uint64_t search)
    {
        m_early = rule;
        m_earlySearch = search;
    }

    // The test of rule's condition at each complete assignment of one search
    // (a new serial), for run(); with early, candidates where the condition
    // fails are passed over at once where they can be (rejectEarly()).
    Accept testsConditionOf(GraphRule* rule, bool early);

    // Memory running out during a search throws std::bad_alloc out of run();
    // match is then in no defined state, the graphs are unchanged.
    //
    // Runs the search (once per engine) with match holding the first `given` pattern vertices'
    // pairs (in pattern order positions 0..given-1; their images are taken from
    // match). True when accept() ended it: match then holds the match. False
    // when the search was exhausted: match holds only the given pairs and no
    // edge pairs.
    bool run(GraphMorphism* match, int given, Leaf leaf, const Accept& accept);
    // Whether run() gave up because the thread's abort flag was set (match
    // then holds only the given pairs, as after an exhausted search).
    bool aborted() const { return m_aborted; }

    // How many steps pass between two reads of the abort flag.
    static constexpr int abortCheckInterval = 1024;

private:
    struct PatternVertex;
    struct Neighbour;
    struct PatternEdge;
    struct Level;
    struct Multiplicity;
    struct PatternIndex;
    struct Reading;
    struct Kept;

    // Reading the pattern: its vertices and edges, their lists (false when
    // they disagree), the neighbours and the edge multiplicities.
    void readPattern(DirectedGraph& pattern);
    static bool keptReadingFits(const Kept& kept, DirectedGraph& pattern, Labels labels);
    void keepReading(DirectedGraph& pattern);
    bool indexVertices(DirectedGraph& pattern, PatternIndex& index);
    bool indexEdges(DirectedGraph& pattern, PatternIndex& index);
    bool readIncidenceLists(const PatternIndex& index);
    void findNeighbours();
    std::span<const Neighbour> neighboursOf(int k) const;
    void findMultiplicities();
    void startLevel(int k);
    DirectedGraphVertex* nextCandidate(int k);
    void fetchUpcoming(const VertexOrder::Cursor& scan);
    bool search(int given, Leaf leaf, const Accept& accept);
    bool testPassedOver(Leaf leaf, const Accept& accept);
    void noteWalks();

    // How many of a candidate's attributes are fetched ahead.
    static constexpr int attributesAhead = 4;
    // How many candidates ahead the fetching starts. A candidate's memory is
    // a chain of three stages (the vertex; its first attribute nodes and
    // their elements, which lie side by side; the attributes), and each
    // fetch (one every fetchEvery draws, so that the forecast's fixed cost
    // is shared by that many draws) takes it one stage further, so that a
    // stage arrives while other candidates are tested; the last stage is
    // asked for at least one draw before the candidate's. Labels and
    // attribute names are texts shared by many elements (in the cache
    // already), and the test compares them by their pointers first. Walks
    // that fetch only the vertices fetch them further ahead.
    static constexpr int attributeDistance = 6;
    static constexpr int vertexDistance = 8;
    static constexpr std::size_t fetchEvery = 2;
    bool fits(int k, DirectedGraphVertex* h) const;
    bool fitsWhateverItIs(int k) const;
    bool failsEarly(int k, DirectedGraphVertex* h);
    bool labelFits(bool wildcard, const String& pattern, const String& host) const;
    void map(int k, DirectedGraphVertex* h);
    void unmap(int k);
    void dropUnmappedPair();
    bool leafReached(Leaf leaf, const Accept& accept);
    bool danglingHolds() const;
    bool multiplicitiesHold() const;
    bool assignGreedily();
    bool searchEdges(const Accept& accept);
    DirectedGraphEdge* nextEdge(int j);
    void assignEdge(int j, DirectedGraphEdge* c);
    void unassignEdge(int j);
    void clearEdges();
    bool abortDue();

    DirectedGraph& m_host;
    VertexOrder& m_order;  // the host's
    Labels m_labels;
    bool m_sound;
    // The search's records, reused from search to search on a thread (a
    // search started while the thread's are in use gets records of its own):
    // a step's search allocates nothing once they have room.
    struct Store;
    class StoreLease {
    public:
        StoreLease();
        ~StoreLease();
        StoreLease(const StoreLease&) = delete;
        StoreLease& operator=(const StoreLease&) = delete;
        Store& store() { return *m_store; }

    private:
        Store* m_store;
        std::unique_ptr<Store> m_own;
    };
    StoreLease m_lease;
    Store& m_store;
    bool m_keptFits = false;  // whether m_kept is a reading of the pattern as it is
    Kept& m_kept;             // the reading the search uses (a kept one, or a new one)
    std::vector<PatternVertex>& m_vertices;
    std::vector<PatternEdge>& m_edges;
    std::vector<Neighbour>& m_neighbours;  // the pattern vertices' neighbours, vertex by vertex
    std::vector<Multiplicity>& m_multiplicities;
    std::vector<int>& m_greedyOrder;  // pattern edge indices in greedy order
    std::vector<int>& m_strict;       // pattern vertices whose images need their exact degrees
    std::vector<Level>& m_levels;
    std::vector<const ListNode<DirectedGraphEdge*>*>& m_edgeCursor;
    std::vector<DirectedGraphVertex*>& m_images;
    std::vector<DirectedGraphEdge*>& m_edgeImages;
    PointerMap<const DirectedGraphVertex*, char>& m_usedVertices;
    PointerMap<const DirectedGraphEdge*, char>& m_usedEdges;
    GraphMorphism* m_match;
    // The level whose pair unmap() left at the front of the match (-1: none):
    // the level's next candidate takes it over, so a rejected candidate costs
    // no list node; it goes before anything else reads or changes the match.
    int m_unmappedPair = -1;
    int m_sinceCheck;
    bool m_aborted;
    bool m_fetchAttributes = false;
    // See rejectEarly(): the rule, the serial, whether this run passes over
    // candidates, and the last candidate passed over since the last one
    // accept() saw.
    GraphRule* m_early = nullptr;
    std::uint64_t m_earlySearch = 0;
    bool m_rejectEarly = false;
    DirectedGraphVertex* m_passedOver = nullptr;
    // What the rule's searchShortcut() gave, while m_shortcutKnown (cleared
    // whenever accept() may have tested the rule).
    const ConditionBindings* m_shortcut = nullptr;
    bool m_shortcutKnown = false;
    int m_distance = vertexDistance;  // how far ahead the walks fetch
};
