#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "foundation/include/List.h"
#include "graph/DirectedGraphVertex.h"
#include "graph/internal/Prefetch.h"

class DirectedGraph;
class DirectedGraphVertex;
class String;

// The order of a DirectedGraph's vertex list, as the match search reads it, and
// the graph's label index: for each label (interned: an id per distinct text),
// the vertices that carry it.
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
//  - walking the vertices of one label (begin(label)) reads that label's own
//    prefix the same way, from that label's undrawn vertices alone: the label
//    gets a floor of its own (it is "active" in the shuffle), and a walk over
//    all vertices takes the smallest key over the shared floor and the active
//    labels' floors. So a search whose first pattern vertex has a label draws
//    only among the vertices of that label;
//  - keyOf() of a vertex not drawn yet draws its key on the spot, above the
//    floor its vertex is known to lie above;
//  - vertices appended after the shuffle come after all of its vertices, in the
//    order they were appended; removed ones are left out; a vertex relabelled
//    keeps its key (drawn first when the two labels' floors differ);
//  - settle() completes the order and writes it into the list (then the order
//    is settled again): the vertices not drawn come in a uniformly random
//    order, and each drawn key not yet read falls among them where a draw of
//    how many of their keys lie below it puts it. Until then the list holds
//    its old order.
// A new shuffle() discards what the previous one drew: the new permutation is
// independent of it. A label's state is reset lazily, at its first use in a
// shuffle, so a shuffle costs the same however many labels there are.
//
// Draws: shuffle() randomizes the calling thread's generator (randomize()) and
// seeds its own 64-bit stream from it, so under zx::randomSeed and
// zx::setRandomizeFrozen the order is fixed by the seed.
//
// The graph tells this record about every vertex it adds and removes and about
// wholesale changes of its list; a vertex tells it about a new label
// (AttributedObject::setLabel). The list must not change otherwise while a
// shuffle is pending (the graph settles before it hands the list out).
//
// Not thread-safe: the graph's thread uses it.
class VertexOrder {
    struct Label;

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
    // Sorts entries (each with a double `key`) by key, keeping the order of
    // equal keys. Large runs go by the keys' bits (non-negative doubles
    // order as their bit patterns do), least significant digit first.
    template <class Entry>
    static void stableSortByKey(std::vector<Entry>& entries);
    // Label ids: anyLabel asks for every vertex; absentLabel is the id of a
    // text no vertex of the graph carries.
    static constexpr std::uint32_t anyLabel = 0xFFFFFFFFu;
    static constexpr std::uint32_t absentLabel = 0xFFFFFFFEu;

    // A walk over the vertices (of one label) in order; a fresh one from begin().
    struct Cursor {
        std::size_t place = 0;
        const ListNode<DirectedGraphVertex*>* node = nullptr;
        bool inList = false;
        std::uint32_t label = anyLabel;
        bool inTail = false;      // a pending walk over one label: past its prefix
        std::size_t tail = 0;     // and so far into its appended vertices
        Label* labelRecord = nullptr;  // a walk over one label: the label's record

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
    // The list was emptied or filled wholesale: starts over from its content
    // (and ends a suspension).
    void rebuild();
    // The list was filled wholesale with vertices that are in no order (a
    // suspended one's): rebuild() is done when the order or the label index
    // is first read, so that a graph that is only shown, edited by hand or
    // written never pays for its label index. Until then changes are not
    // kept, as while suspended (rebuild() reads them from the list).
    void rebuildLater()
    {
        m_suspended = true;
        m_owed = true;
    }
    // Until the next rebuild() nothing is kept: the vertices added meanwhile
    // have no place and no label in the index, so their labels change freely.
    // For a graph that is only filled (a reader's) and then handed over whole.
    void suspend() { m_suspended = true; }
    bool suspended() const { return m_suspended; }
    // The list may have been reordered in place by its users.
    void reordered() { m_stale = true; }
    // v (a vertex of the graph) has a new label.
    void relabelled(DirectedGraphVertex* v);
    // Makes room so that adding up to count vertices with that label, or
    // giving that label to up to count vertices or taking it from them,
    // allocates nothing: what may fail happens here, before a change.
    void prepare(const String& label, std::size_t count);
    // The same for v (a vertex of the graph) taking label, with room for up to
    // count vertices taking it. The label's id is kept for the relabelled()
    // that follows when v's label changes to it.
    void prepareRelabel(const DirectedGraphVertex* v, const String& label, std::size_t count = 1);

    // ---- the label index -----------------------------------------------------
    // The id of a label text (equal as String's == says), or absentLabel.
    std::uint32_t labelId(const String& label) const;
    // Changes (to a number no order had before) whenever an id labelId()
    // gives may change: a text gets an id, or the ids are made anew.
    std::uint64_t labelsVersion() const
    {
        catchUp();
        return m_labelsVersion;
    }
    // The id of v's label (v a vertex of the graph).
    static std::uint32_t labelOf(const DirectedGraphVertex* v);

    // ---- the random order -----------------------------------------------------
    // Starts a new random order of the current vertices. Reading the order
    // grows the walks' records as draws need room (geometrically, so a step
    // that draws a few vertices costs no work in proportion to the graph);
    // when memory runs out there, the read throws std::bad_alloc before it
    // changes anything.
    void shuffle();
    bool pending() const { return m_pending; }
    // Writes a pending random order into the list (the list's nodes stay, their
    // elements are rewritten; its cursor is left alone) and settles. True when
    // the list changed: what the graph knows of its nodes may be stale.
    bool settle();

    // ---- reading the order ----------------------------------------------------
    // Every vertex, or those with the label id (absentLabel: none).
    Cursor begin(std::uint32_t label = anyLabel);
    // The next vertex in order, null at the end. The list must not change
    // during a walk.
    DirectedGraphVertex* next(Cursor& c);
    // v's place (v a vertex of the graph); comparable with the places of other
    // vertices until the order changes (a vertex added or removed, a shuffle, a
    // settle, the list reordered).
    Key keyOf(DirectedGraphVertex* v);

    // ---- looking ahead ---------------------------------------------------------
    // A vertex a walk will give.
    struct Ahead {
        DirectedGraphVertex* vertex;
        // The caller's own count for this draw (how far it fetched the
        // vertex's memory), 0 when the draw is foreseen first; see foreseen().
        int progress;
    };
    static constexpr std::size_t maxAhead = 16;
    // The next vertices (at most count, and at most maxAhead) that next(c) will
    // give, into out, when they can be told without drawing: for a pending walk
    // over one label that has read all it drew so far, each step of which draws
    // a fresh vertex of that label. The number told (0 in every other case;
    // fewer when the label runs out). Changes nothing of the order: the draws
    // are foreseen on a copy of the stream, and what was foreseen is kept for
    // the next call (each call after a draw foresees one more). Exact as long
    // as nothing but that walk draws meanwhile; a caller uses it to fetch
    // memory ahead, never to decide anything. The vertices told are vertices
    // of the graph until the graph changes.
    std::size_t upcoming(const Cursor& c, Ahead* out, std::size_t count);
    // The same forecast read in place: foresee() returns how many of the
    // next draws (at most count, and at most maxAhead) are told, and
    // foreseen(k) is the k-th of them (k below that number), valid until the
    // order is read or changed. A draw foreseen in one call is the same entry
    // in the next call (one place closer for each draw made since), so its
    // progress carries over; a forecast made anew starts every entry at 0.
    // Foreseeing a draw fetches its vertex and the records its draw rewrites
    // (the vertex is written when drawn).
    std::size_t foresee(const Cursor& c, std::size_t count);
    Ahead& foreseen(std::size_t k) { return m_forecast.at(k).ahead; }
    // Fetches the records of the table of all vertices that drawing v (a
    // vertex of the graph) rewrites.
    void fetchPlace(const DirectedGraphVertex* v) const;
    // What the latest walks over a label (anyLabel: over all vertices) have
    // shown: whether the last one that ended passed over candidates before it
    // found one, so that looking ahead pays from its first draw. Kept across
    // changes and shuffles; it decides nothing but fetching.
    bool walksPassOver(std::uint32_t label) const;
    void walkEnded(std::uint32_t label, bool passedOver);

private:
    struct Drawn {
        Key key;
        DirectedGraphVertex* vertex;
        std::uint32_t stamp;  // the vertex's label stamp when the entry was made
        std::uint32_t removals;  // m_removals when the entry was made
    };
    // The vertices of one label and their part of a pending shuffle. The
    // members' array starts with those whose keys are not drawn yet; the state
    // below the members belongs to the shuffle `epoch` only.
    struct Label {
        std::string text;
        std::vector<DirectedGraphVertex*> members;
        std::uint32_t epoch = 0;
        bool active = false;         // drawing from its own floor
        std::size_t undrawn = 0;     // members[0 .. undrawn) have no key yet
        double floor = 0;            // while active: its undrawn keys lie above
        std::vector<Drawn> heap;     // while active: drawn, not read in its order
        std::vector<Drawn> prefix;   // while active: read in its order
        std::vector<Drawn> appended; // appended since the shuffle, in order
        bool walksPassOver = false;  // see walksPassOver()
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
        // next() in two halves: the counter the stream moves on to, and the
        // number it gives from that counter (a draw whose key no one reads
        // spares the second).
        std::uint64_t advance() { return state += 0x9E3779B97F4A7C15ull; }
        static std::uint64_t mix(std::uint64_t counter);
        double open();                        // uniform on (0, 1]
        double exponential();                 // exponential with mean 1
        std::size_t below(std::size_t n);     // uniform on 0..n-1, n > 0
        // exponential() had next() given bits.
        static double exponentialOf(std::uint64_t bits);
    };

    // The draws upcoming() foresaw, kept while the walk makes them: for each,
    // the stream and the label's undrawn count before it (a draw made is
    // known by them), what it takes of the stream (the counter its key's
    // number comes from, the member slot, the stream after it), and the
    // member that moves into the drawn one's slot (the label's last undrawn
    // one).
    struct Foreseen {
        Ahead ahead;
        std::uint64_t stateBefore;
        std::size_t undrawnBefore;
        std::uint64_t keyCounter;
        std::uint64_t stateAfter;
        std::size_t slot;
        DirectedGraphVertex* last;
    };
    // A ring of the draws foreseen and not yet made, from `first` on. A draw
    // of the label that was foreseen takes the front entry's numbers and
    // drops it (drawLabel()).
    struct Forecast {
        const Label* record = nullptr;  // the label foreseen
        std::uint32_t epoch = 0;
        std::size_t first = 0;
        std::size_t count = 0;
        Foreseen draws[maxAhead];
        std::uint64_t state = 0;   // the stream after the last draw foreseen
        std::size_t undrawn = 0;   // the label's undrawn count after it
        // The draw after the last one foreseen, when known: its key's counter,
        // its member slot and the stream after it. They follow from state
        // and undrawn alone.
        bool nextKnown = false;
        std::uint64_t nextCounter = 0;
        std::size_t nextSlot = 0;
        std::uint64_t nextState = 0;
        // How many of the draws foreseen move a member into a slot, by the
        // slot's low bits: a slot whose count is 0 holds what the label's
        // members hold (see member()).
        std::uint8_t moved[256] = {};

        Foreseen& at(std::size_t k) { return draws[(first + k) & (maxAhead - 1)]; }
        bool mayHaveMoved(std::size_t slot) const { return moved[slot & 255] != 0; }
        void drop(std::size_t made)
        {
            for (std::size_t k = 0; k < made; k++)
                moved[at(k).slot & 255]--;
            first = (first + made) & (maxAhead - 1);
            count -= made;
        }
    };
    static_assert((maxAhead & (maxAhead - 1)) == 0, "the forecast ring's size is a power of two");
    bool forecastHolds(const Label& l);
    void restartForecast(const Label& l);
    DirectedGraphVertex* member(const Label& l, std::size_t slot);
    // Every reader of the order or the index calls this first.
    void catchUp() const
    {
        if (m_owed)
            const_cast<VertexOrder*>(this)->rebuild();
    }
    void forget()
    {
        if (m_forecast.count > 0)
            m_forecast.drop(m_forecast.count);
        m_relabelChecked = false;
    }

    void prepareId(std::uint32_t id, std::size_t count);
    // Room for more elements without a reallocation later (capacity doubles).
    template <class T>
    static void roomFor(std::vector<T>& v, std::size_t more)
    {
        if (v.size() + more > v.capacity())
            grow(v, more);
    }
    template <class T>
    static void grow(std::vector<T>& v, std::size_t more);
    void enter(DirectedGraphVertex* v, std::uint32_t id);
    void renumber();
    std::vector<DirectedGraphVertex*> completion();
    std::vector<DirectedGraphVertex*> completionOfLabels();
    bool extend();
    DirectedGraphVertex* takeUndrawn(std::size_t slot);
    void draw(DirectedGraphVertex* v, double key);
    void place(DirectedGraphVertex* v);
    void pushDrawn(const Drawn& d);
    void flushDeferred();
    Drawn popDrawn();
    bool alive(const Drawn& d) const;
    void setSlot(std::size_t slot, DirectedGraphVertex* v);

    // The label index and the labels' part of a shuffle.
    std::uint32_t intern(const String& label);
    Label& labelOfVertex(const DirectedGraphVertex* v) { return m_labels[labelOf(v)]; }
    // The label a walk over one label reads (its record, kept by begin()).
    Label& labelOfWalk(const Cursor& c)
    {
        return c.labelRecord ? *c.labelRecord : m_labels[c.label];
    }
    void touch(Label& l);
    bool isActive(const Label& l) const { return m_pending && l.epoch == m_epoch && l.active; }
    bool isAppended(const DirectedGraphVertex* v) const;
    bool isUndrawn(Label& l, const DirectedGraphVertex* v);
    void activate(std::uint32_t id);
    void addMember(std::uint32_t id, DirectedGraphVertex* v);
    void removeMember(DirectedGraphVertex* v);
    void swapMembers(Label& l, std::size_t a, std::size_t b);
    void leaveUndrawn(Label& l, DirectedGraphVertex* v);
    void leaveRegion(DirectedGraphVertex* v);
    void drawAlone(DirectedGraphVertex* v);
    void drawShared();
    // With deferKey (and not keep), the key is worked out only when someone
    // needs it (see LaterKeys); the entry's key holds the stream's counter it
    // comes from until then.
    Drawn drawLabel(Label& l, bool keep, bool deferKey = false);
    template <bool keep, bool deferKey>
    [[gnu::always_inline]] inline Drawn drawLabelAs(Label& l);
    void workOutKeys()
    {
        if (m_later.label)
            workOutLaterKeys();
    }
    void workOutLaterKeys();
    void dropLaterKeys() { m_later.label = nullptr; }
    bool extendLabel(Label& l);
    bool aliveIn(const Drawn& d) const;
    Drawn entryOf(DirectedGraphVertex* v) const;
    DirectedGraphVertex* nextOfLabel(Cursor& c);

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
    std::vector<Drawn> m_deferred;        // drawn by label walks, not yet in m_drawn (flushDeferred())
    std::vector<DirectedGraphVertex*> m_prefix;  // read, in order (null: removed since)
    const ListNode<DirectedGraphVertex*>* m_lastOfShuffle;  // the list's last node among the shuffled
    double m_nextKey;                     // the key of the next vertex appended
    std::uint64_t m_nextTicket;
    Stream m_stream;

    // The labels' records by id (id 0 is the empty label), in blocks that
    // double in size from 8 records up to 4096, so that a record stays where
    // it is and a graph of many labels takes its records in a few blocks, not
    // one each; indexing costs two loads.
    class LabelTable {
    public:
        Label& operator[](std::size_t id) { return at(id); }
        const Label& operator[](std::size_t id) const { return const_cast<LabelTable*>(this)->at(id); }
        std::size_t size() const { return m_size; }
        Label& back() { return at(m_size - 1); }
        // Throws std::bad_alloc (nothing changed).
        void emplace_back()
        {
            if (m_size == capacityOf(m_blocks.size())) {
                m_blocks.reserve(m_blocks.size() + 1);
                m_blocks.push_back(std::make_unique<Label[]>(sizeOf(m_blocks.size())));
            }
            m_size++;
        }
        void clear()
        {
            m_blocks.clear();
            m_size = 0;
        }

    private:
        static constexpr std::size_t firstBlock = 8;
        static constexpr std::size_t doublings = 10;  // blocks 0..9: 8 to 4096 records
        static constexpr std::size_t lastSize = firstBlock << (doublings - 1);
        static constexpr std::size_t doubled = firstBlock * ((std::size_t(1) << doublings) - 1);
        static std::size_t sizeOf(std::size_t block) { return block < doublings ? firstBlock << block : lastSize; }
        // The records the first `blocks` blocks hold.
        static std::size_t capacityOf(std::size_t blocks)
        {
            return blocks <= doublings ? firstBlock * ((std::size_t(1) << blocks) - 1)
                                       : doubled + (blocks - doublings) * lastSize;
        }
        Label& at(std::size_t id)
        {
            if (id >= doubled)
                return m_blocks[doublings + (id - doubled) / lastSize][(id - doubled) % lastSize];
            const std::size_t block = static_cast<std::size_t>(std::bit_width(id / firstBlock + 1)) - 1;
            return m_blocks[block][id - capacityOf(block)];
        }

        std::vector<std::unique_ptr<Label[]>> m_blocks;
        std::size_t m_size = 0;
    };
    LabelTable m_labels;
    std::unordered_map<std::string_view, std::uint32_t> m_ids;  // texts into m_labels
    // The latest labels intern() gave for a text, newest first (null: none).
    struct Recent {
        const std::string* text = nullptr;  // the label's text in m_labels
        // A shared text (SharedText.h) of the label, met before: such a text
        // never changes nor goes, so its address alone tells the label.
        const char* shared = nullptr;
        std::uint32_t id = 0;
    };
    Recent m_recent[2];
    std::uint64_t m_labelsVersion;        // see labelsVersion()
    std::uint32_t m_epoch;                // the current shuffle's number
    std::vector<std::uint32_t> m_active;  // the labels active in the pending shuffle
    std::size_t m_stray;                  // undrawn part of m_all: vertices of active labels
    // Vertices removed so far (it wraps only after 2^32 removals, and no entry
    // lives longer than its shuffle): an entry made since the last
    // removal names a vertex that is still there, which spares a look into
    // the graph's index (a cache miss in a big graph) at every draw.
    std::uint32_t m_removals = 0;
    bool m_suspended = false;  // see suspend()
    bool m_owed = false;       // see rebuildLater()
    Forecast m_forecast;       // see upcoming(); forgotten at every change
    // The draws of a label walk whose keys are not worked out yet: a walk
    // that reads the label's draws as they come never compares their keys,
    // and the next shuffle discards them, so the logarithm each costs is
    // spared until something reads a key, a floor or the drawn entries
    // (workOutKeys(): every reader calls it first). They are the latest
    // entries of the label's prefix and of m_deferred, from the places
    // given on, and their vertices' keys; the label's floor is the one
    // before the first of them. Nothing else changes the label's undrawn
    // count meanwhile (whatever would works the keys out first), so the
    // k-th draw had undrawn - k; the prefix's entries hold the stream's
    // counters the keys' numbers come from (Stream::advance()).
    struct LaterKeys {
        Label* label = nullptr;  // null: none
        std::size_t prefixFrom = 0;
        std::size_t deferredFrom = 0;
        std::size_t undrawn = 0;
    };
    LaterKeys m_later;
    // The vertex and label id of the last prepareRelabel(): relabelled() takes
    // the id from here, without a lookup, when its vertex now carries the
    // label's text.
    const DirectedGraphVertex* m_relabelVertex = nullptr;
    std::uint32_t m_relabelId = 0;
    // Whether nothing changed or was read since that prepareRelabel() asked
    // for the room the vertex's change needs, for up to m_relabelCount
    // vertices taking the label (cleared by every change, forget(), and every
    // read, which may draw).
    bool m_relabelChecked = false;
    std::size_t m_relabelCount = 0;
    bool m_walksPassOver = false;  // walksPassOver(anyLabel)
};

template <class Entry>
void VertexOrder::stableSortByKey(std::vector<Entry>& entries)
{
    auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    if (std::is_sorted(entries.begin(), entries.end(), byKey))
        return;
    constexpr std::size_t digitBits = 11;
    constexpr std::size_t digits = (64 + digitBits - 1) / digitBits;
    constexpr std::size_t buckets = std::size_t(1) << digitBits;
    const std::size_t n = entries.size();
    auto bitsOf = [](const Entry& e) { return std::bit_cast<std::uint64_t>(e.key); };
    bool byBits = n >= 1024 && n <= std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = 0; byBits && i < n; i++)
        byBits = (bitsOf(entries[i]) >> 63) == 0 && entries[i].key <= std::numeric_limits<double>::max();
    if (!byBits) {
        std::stable_sort(entries.begin(), entries.end(), byKey);
        return;
    }
    // Each pass is stable; a digit all entries share is passed over.
    std::vector<std::uint32_t> counts(digits * buckets);
    for (const Entry& e : entries) {
        const std::uint64_t bits = bitsOf(e);
        for (std::size_t d = 0; d < digits; d++)
            counts[d * buckets + ((bits >> (d * digitBits)) & (buckets - 1))]++;
    }
    std::vector<Entry> other(n);
    for (std::size_t d = 0; d < digits; d++) {
        std::uint32_t* count = &counts[d * buckets];
        if (count[(bitsOf(entries[0]) >> (d * digitBits)) & (buckets - 1)] == n)
            continue;
        std::uint32_t start = 0;
        for (std::size_t b = 0; b < buckets; b++) {
            const std::uint32_t c = count[b];
            count[b] = start;
            start += c;
        }
        for (const Entry& e : entries)
            other[count[(bitsOf(e) >> (d * digitBits)) & (buckets - 1)]++] = e;
        entries.swap(other);
    }
}

inline void VertexOrder::fetchPlace(const DirectedGraphVertex* v) const
{
    if (m_pending && v->m_orderSlot < m_undrawn)
        zx::fetchLineForWriting(&m_all[v->m_orderSlot]);
}
