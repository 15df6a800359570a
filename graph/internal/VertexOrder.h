#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/include/List.h"

class DirectedGraph;
class DirectedGraphVertex;

// The order of a DirectedGraph's vertex list, as the match search reads it.
//
// Settled, the order is the list's own: each vertex carries a key that grows
// along the list, so comparing two vertices' places costs no walk. Vertices
// appended later get keys above all others; after the list was reordered in
// place (reordered()) the keys are renumbered the next time one is asked for.
//
// shuffle() puts the vertices in a random order without touching the list. Its
// keys are drawn only as far as someone needs them, consistently with one
// uniformly random permutation:
//  - the vertices of the shuffle (those in the graph when it started) have
//    independent, exponentially distributed keys; at first none is drawn (any
//    continuous distribution gives a uniform permutation; the exponential one
//    forgets: keys known to lie above a floor are the floor plus fresh ones);
//  - walking in order (begin()/next()) reads a shared prefix of the order that
//    grows one vertex at a time: the next one is the smallest key among those
//    drawn but not yet read and those not drawn, whose minimum is drawn as an
//    order statistic and given to one of them chosen uniformly;
//  - keyOf() of a vertex not drawn yet draws its key on the spot, above the
//    keys already read;
//  - vertices appended after the shuffle come after all of its vertices, in the
//    order they were appended; removed ones are left out;
//  - settle() completes the order and writes it into the list (then the order
//    is settled again): the vertices not drawn come in a uniformly random
//    order, and each drawn key not yet read falls among them where a draw of
//    how many of their keys lie below it puts it. Until then the list holds
//    its old order.
// A new shuffle() discards what the previous one drew: the new permutation is
// independent of it.
//
// Draws: shuffle() randomizes the calling thread's generator (randomize()) and
// seeds its own 64-bit stream from it, so under zx::randomSeed and
// zx::setRandomizeFrozen the order is fixed by the seed.
//
// The graph tells this record about every vertex it adds and removes and about
// wholesale changes of its list; the list must not change otherwise while a
// shuffle is pending (the graph settles before it hands the list out).
//
// Not thread-safe: the graph's thread uses it.
class VertexOrder {
public:
    // A vertex's place: smaller comes first. Keys can tie only through
    // rounding; the ticket (the order in which keys were drawn) decides then.
    // The keys of a shuffle's vertices stay below 1000 (a draw adds at most
    // 37, and the order statistics add up to at most 37 times the harmonic
    // number of the vertex count); those appended since start far above.
    struct Key {
        double key;
        std::uint64_t ticket;
        bool operator<(const Key& o) const { return key < o.key || (key == o.key && ticket < o.ticket); }
    };
    // A walk over the vertices in order; a fresh one from begin().
    struct Cursor {
        std::size_t place = 0;
        const ListNode<DirectedGraphVertex*>* node = nullptr;
        bool inList = false;
    };

    // graph owns list; both outlive this record.
    VertexOrder(const DirectedGraph& graph, List<DirectedGraphVertex*>& list);
    VertexOrder(const VertexOrder&) = delete;
    VertexOrder& operator=(const VertexOrder&) = delete;

    // ---- the graph's changes ------------------------------------------------
    // Room for that many more vertices: added() cannot fail while it lasts.
    // Throws std::bad_alloc (nothing changed).
    void reserve(std::size_t more);
    // v was appended to the list.
    void added(DirectedGraphVertex* v);
    // v, held by node, is about to be unlinked and deleted.
    void removing(DirectedGraphVertex* v, const ListNode<DirectedGraphVertex*>* node);
    // The list was emptied or filled wholesale: starts over from its content.
    void rebuild();
    // The list may have been reordered in place by its users.
    void reordered() { m_stale = true; }

    // ---- the random order -----------------------------------------------------
    // Starts a new random order of the current vertices. Throws std::bad_alloc
    // (nothing changed) when there is no memory for the walks' records: once
    // it has started, reading the order allocates nothing.
    void shuffle();
    bool pending() const { return m_pending; }
    // Writes a pending random order into the list (the list's nodes stay, their
    // elements are rewritten; its cursor is left alone) and settles. True when
    // the list changed: what the graph knows of its nodes may be stale.
    bool settle();

    // ---- reading the order ----------------------------------------------------
    Cursor begin();
    // The next vertex in order, null at the end. The list must not change
    // during a walk.
    DirectedGraphVertex* next(Cursor& c);
    // v's place (v a vertex of the graph); comparable with the places of other
    // vertices until the order changes (a vertex added or removed, a shuffle, a
    // settle, the list reordered).
    Key keyOf(DirectedGraphVertex* v);

private:
    struct Drawn {
        Key key;
        DirectedGraphVertex* vertex;
    };
    // splitmix64: one stream per shuffle. Also a generator for the standard
    // library's distributions.
    struct Stream {
        typedef std::uint64_t result_type;
        static constexpr result_type min() { return 0; }
        static constexpr result_type max() { return ~result_type(0); }
        result_type operator()() { return next(); }

        std::uint64_t state = 0;
        std::uint64_t next();
        double open();                        // uniform on (0, 1]
        double exponential();                 // exponential with mean 1
        std::size_t below(std::size_t n);     // uniform on 0..n-1, n > 0
    };

    void renumber();
    std::vector<DirectedGraphVertex*> completion();
    bool extend();
    DirectedGraphVertex* takeUndrawn(std::size_t slot);
    void draw(DirectedGraphVertex* v, double key);
    void place(DirectedGraphVertex* v);
    void pushDrawn(DirectedGraphVertex* v);
    Drawn popDrawn();
    bool alive(const Drawn& d) const;
    void setSlot(std::size_t slot, DirectedGraphVertex* v);

    const DirectedGraph& m_graph;
    List<DirectedGraphVertex*>& m_list;
    // Every vertex of the graph, in no particular order; a vertex knows its
    // slot. While a shuffle is pending, slots below m_undrawn hold the vertices
    // whose keys are not drawn yet.
    std::vector<DirectedGraphVertex*> m_all;
    std::size_t m_undrawn;
    bool m_pending;
    bool m_stale;
    double m_floor;                       // undrawn keys: the floor plus fresh keys
    std::vector<Drawn> m_drawn;           // min-heap: drawn, not yet read
    std::vector<DirectedGraphVertex*> m_prefix;  // read, in order (null: removed since)
    const ListNode<DirectedGraphVertex*>* m_lastOfShuffle;  // the list's last node among the shuffled
    double m_nextKey;                     // the key of the next vertex appended
    std::uint64_t m_nextTicket;
    Stream m_stream;
};
