#include "graph/internal/VertexOrder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>

#include "foundation/Random.h"
#include "graph/DirectedGraph.h"
#include "graph/internal/Prefetch.h"
#include "graph/internal/SharedText.h"

namespace {

const std::uint32_t noPlace = std::numeric_limits<std::uint32_t>::max();

// Appended vertices follow every key of a shuffle, which stay below 1000.
const double firstAppendedKey = 1e9;

// A labels version no order had before (see labelsVersion()).
std::uint64_t newLabelsVersion()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// In key order. Keys are distinct (each has a ticket of its own), so the
// order is the same whatever way it is reached; entries drawn one after
// another are mostly in order already, and are then only checked.
template <class Entry>
void sortByKey(std::vector<Entry>& entries)
{
    auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    if (!std::is_sorted(entries.begin(), entries.end(), byKey))
        std::sort(entries.begin(), entries.end(), byKey);
}

// Heap order: the smallest key on top.
bool later(const VertexOrder::Key& a, const VertexOrder::Key& b)
{
    return b < a;
}

}  // namespace

template <class T>
void VertexOrder::grow(std::vector<T>& v, std::size_t more)
{
    v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

// ---- the stream ------------------------------------------------------------------------

std::uint64_t VertexOrder::Stream::next()
{
    return mix(advance());
}

std::uint64_t VertexOrder::Stream::mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double VertexOrder::Stream::open()
{
    return static_cast<double>((next() >> 11) + 1) * 0x1p-53;
}

// At most -log(2^-53), about 36.7.
double VertexOrder::Stream::exponential()
{
    return exponentialOf(next());
}

double VertexOrder::Stream::exponentialOf(std::uint64_t bits)
{
    return -std::log(static_cast<double>((bits >> 11) + 1) * 0x1p-53);
}

// Lemire's multiply-and-reject: exactly uniform. Vertex counts fit in 32 bits
// (the list counts in an int).
std::size_t VertexOrder::Stream::below(std::size_t n)
{
    std::uint32_t bound = static_cast<std::uint32_t>(n);
    std::uint64_t m = (next() >> 32) * bound;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < bound) {
        std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
        while (low < threshold) {
            m = (next() >> 32) * bound;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::size_t>(m >> 32);
}

// ---- the graph's changes ----------------------------------------------------------------

VertexOrder::VertexOrder(const DirectedGraph& graph, List<DirectedGraphVertex*>& list)
    : m_graph(graph),
      m_list(list),
      m_undrawn(0),
      m_pending(false),
      m_stale(false),
      m_floor(0),
      m_lastOfShuffle(nullptr),
      m_nextKey(0),
      m_nextTicket(1),
      m_labelsVersion(newLabelsVersion()),
      m_epoch(0),
      m_stray(0)
{
    m_labels.emplace_back();
}

void VertexOrder::setSlot(std::size_t slot, DirectedGraphVertex* v)
{
    m_all[slot] = v;
    v->m_orderSlot = static_cast<std::uint32_t>(slot);
}

void VertexOrder::reserve(std::size_t more)
{
    if (m_suspended)
        return;
    std::size_t needed = m_all.size() + more;
    if (needed > m_all.capacity())
        m_all.reserve(std::max(needed, 2 * m_all.capacity()));
}

void VertexOrder::added(DirectedGraphVertex* v)
{
    forget();
    if (m_suspended)
        return;
    const std::uint32_t id = intern(v->label());
    prepareId(id, 1);
    enter(v, id);
    if (m_pending)
        labelOfVertex(v).appended.push_back(entryOf(v));
}

// The vertex leaves the undrawn part first, if it is there, then the table; a
// place it has in the prefix is blanked. An entry of it among the drawn keys
// stays and is passed over when it comes up (its vertex is gone by then).
void VertexOrder::removing(DirectedGraphVertex* v, const ListNode<DirectedGraphVertex*>* node)
{
    forget();
    workOutKeys();
    if (m_relabelVertex == v)
        m_relabelVertex = nullptr;
    if (m_suspended)
        return;
    m_removals++;
    if (m_pending) {
        if (node == m_lastOfShuffle)
            m_lastOfShuffle = node->prev;
        leaveRegion(v);
        if (v->m_orderPlace < m_prefix.size() && m_prefix[v->m_orderPlace] == v)
            m_prefix[v->m_orderPlace] = nullptr;
    }
    removeMember(v);
    v->m_orderOwner = nullptr;
    setSlot(v->m_orderSlot, m_all.back());
    m_all.pop_back();
}

void VertexOrder::rebuild()
{
    m_owed = false;
    forget();
    dropLaterKeys();
    m_forecast.record = nullptr;
    m_suspended = false;
    m_pending = false;
    m_undrawn = 0;
    m_drawn.clear();
    m_deferred.clear();
    m_prefix.clear();
    m_lastOfShuffle = nullptr;
    m_all.clear();
    m_all.reserve(static_cast<std::size_t>(m_list.count()));
    m_labels.clear();
    m_labels.emplace_back();
    m_ids.clear();
    m_recent[0] = m_recent[1] = Recent();
    m_labelsVersion = newLabelsVersion();
    m_relabelVertex = nullptr;
    m_relabelChecked = false;
    m_active.clear();
    m_stray = 0;
    m_nextKey = 0;
    // As added() for each, settled: the labels' records grow as they fill,
    // with no room kept for what may come later.
    for (auto* v : m_list)
        enter(v, intern(v->label()));
    m_stale = false;
}

// The new vertex goes last in the table and the order, and among its label's
// members.
[[gnu::always_inline]] inline void VertexOrder::enter(DirectedGraphVertex* v, std::uint32_t id)
{
    m_all.push_back(v);
    setSlot(m_all.size() - 1, v);
    v->m_orderKey = m_nextKey;
    v->m_orderTicket = m_nextTicket++;
    v->m_orderPlace = noPlace;
    m_nextKey += 1;
    v->m_orderOwner = this;
    v->m_addedIn = m_pending ? m_epoch : 0;
    addMember(id, v);
}

void VertexOrder::renumber()
{
    double key = 0;
    for (auto* n = m_list.headNode(); n; n = n->next, key += 1)
        (*n->item)->m_orderKey = key;
    m_nextKey = key;
    m_stale = false;
}

// ---- the random order --------------------------------------------------------------------

// Five draws of the thread's generator give the stream its 64-bit seed.
// Every vertex of the shuffle is drawn and read at most once, so the walks'
// records never outgrow the vertex count.
void VertexOrder::shuffle()
{
    catchUp();
    forget();
    dropLaterKeys();
    randomize();
    std::uint64_t seed = 0;
    for (int i = 0; i < 5; i++)
        seed = (seed << 15) ^ static_cast<std::uint64_t>(randomInt(32768));
    m_stream.state = seed;
    m_pending = true;
    m_undrawn = m_all.size();
    m_floor = 0;
    m_drawn.clear();
    m_deferred.clear();
    m_prefix.clear();
    List<DirectedGraphVertex*>::Cursor saved = m_list.getCursor();
    m_list.last();
    m_lastOfShuffle = m_list.getCursor();
    m_list.setCursor(saved);
    m_nextKey = firstAppendedKey;
    m_epoch++;
    m_active.clear();
    m_stray = 0;
}

// The vertices read so far keep their places; the rest of the shuffle's
// vertices follow (completion()), then the appended ones, which stand in the
// list after all of the shuffle's already. The keys are renumbered only when
// someone asks for one: the next shuffle usually comes first.
bool VertexOrder::settle()
{
    forget();
    workOutKeys();
    if (!m_pending)
        return false;
    flushDeferred();
    std::vector<DirectedGraphVertex*> rest = m_active.empty() ? completion() : completionOfLabels();
    auto* node = const_cast<ListNode<DirectedGraphVertex*>*>(m_list.headNode());
    for (const std::vector<DirectedGraphVertex*>* part : {&m_prefix, &rest})
        for (DirectedGraphVertex* v : *part)
            if (v && node) {
                *node->item = v;
                node = node->next;
            }
    m_pending = false;
    m_undrawn = 0;
    m_prefix.clear();
    m_drawn.clear();
    m_deferred.clear();
    m_lastOfShuffle = nullptr;
    m_active.clear();
    m_stray = 0;
    m_stale = true;
    return true;
}

// The undrawn keys are the floor plus fresh keys, so they are exchangeable: in
// a uniformly random order (a Fisher-Yates shuffle of a copy of their slots),
// cut into runs by the drawn keys not yet read. Of n undrawn keys above one
// drawn key, the number below the next drawn key, d higher, is binomial with
// the chance 1 - e^-d that a fresh key is below d; the rest lie above it.
std::vector<DirectedGraphVertex*> VertexOrder::completion()
{
    std::vector<Drawn> drawn;
    drawn.reserve(m_drawn.size());
    for (const Drawn& d : m_drawn)
        if (alive(d))
            drawn.push_back(d);
    sortByKey(drawn);

    std::vector<DirectedGraphVertex*> undrawn(m_all.begin(), m_all.begin() + static_cast<long>(m_undrawn));
    for (std::size_t i = undrawn.size(); i > 1; i--)
        std::swap(undrawn[i - 1], undrawn[m_stream.below(i)]);

    std::vector<DirectedGraphVertex*> rest;
    rest.reserve(undrawn.size() + drawn.size());
    std::size_t taken = 0;
    double below = m_floor;
    for (const Drawn& d : drawn) {
        std::size_t n = undrawn.size() - taken;
        double chance = -std::expm1(-(d.key.key - below));
        std::size_t count = n && chance > 0 ? std::binomial_distribution<std::size_t>(n, std::min(chance, 1.0))(m_stream) : 0;
        rest.insert(rest.end(), undrawn.begin() + static_cast<long>(taken), undrawn.begin() + static_cast<long>(taken + count));
        taken += count;
        rest.push_back(d.vertex);
        // A drawn key still unread may lie below the floor: the undrawn keys
        // are known to lie above both.
        below = std::max(below, d.key.key);
    }
    rest.insert(rest.end(), undrawn.begin() + static_cast<long>(taken), undrawn.end());
    return rest;
}

// ---- reading the order ---------------------------------------------------------------------

VertexOrder::Cursor VertexOrder::begin(std::uint32_t label)
{
    catchUp();
    m_relabelChecked = false;
    Cursor c;
    c.label = label;
    c.inList = !m_pending;
    c.node = c.inList ? m_list.headNode() : nullptr;
    if (label != anyLabel && label != absentLabel && label < m_labels.size()) {
        c.labelRecord = &m_labels[label];
        if (m_pending)
            activate(label);
    }
    return c;
}

// The shuffled vertices come from the prefix, which grows as the walks need;
// those appended since follow in list order. Settled, a walk over one label
// goes along the list and passes over the others.
DirectedGraphVertex* VertexOrder::next(Cursor& c)
{
    m_relabelChecked = false;
    if (c.labelRecord && !c.inList) {
        // The usual case: the walk has read all the label drew, and nothing
        // drawn waits, so the label's next key is drawn now (as extendLabel()
        // would), and a fresh entry is alive.
        Label& l = *c.labelRecord;
        if (!c.inTail && c.place == l.prefix.size() && l.heap.empty() && l.undrawn > 0) {
            roomFor(l.prefix, 1);
            l.prefix.push_back(drawLabelAs<false, true>(l));
            c.place++;
            return l.prefix.back().vertex;
        }
        return nextOfLabel(c);
    }
    if (c.label == absentLabel)
        return nullptr;
    if (c.label != anyLabel && !c.inList)
        return nextOfLabel(c);
    if (!c.inList) {
        for (;;) {
            if (c.place < m_prefix.size()) {
                if (DirectedGraphVertex* v = m_prefix[c.place++])
                    return v;
                continue;
            }
            if (!extend())
                break;
        }
        c.inList = true;
        c.node = m_lastOfShuffle ? m_lastOfShuffle->next : m_list.headNode();
    }
    while (c.node) {
        DirectedGraphVertex* v = *c.node->item;
        c.node = c.node->next;
        if (c.label == anyLabel || v->m_labelId == c.label)
            return v;
    }
    return nullptr;
}

// A pending walk over one label: its prefix, grown as needed, then the
// vertices of the label appended since the shuffle (next() makes the usual
// fresh draw itself).
DirectedGraphVertex* VertexOrder::nextOfLabel(Cursor& c)
{
    Label& l = labelOfWalk(c);
    while (!c.inTail) {
        if (c.place < l.prefix.size()) {
            const Drawn& d = l.prefix[c.place++];
            if (aliveIn(d))
                return d.vertex;
        } else if (!extendLabel(l)) {
            c.inTail = true;
        }
    }
    while (c.tail < l.appended.size()) {
        const Drawn& d = l.appended[c.tail++];
        if (aliveIn(d))
            return d.vertex;
    }
    return nullptr;
}

// An undrawn key is the floor it lies above plus a fresh key, independently
// of the others.
VertexOrder::Key VertexOrder::keyOf(DirectedGraphVertex* v)
{
    catchUp();
    m_relabelChecked = false;
    workOutKeys();
    if (!m_pending) {
        if (m_stale)
            renumber();
    } else if (isUndrawn(labelOfVertex(v), v)) {
        drawAlone(v);
    }
    return Key{v->m_orderKey, v->m_orderTicket};
}

// ---- looking ahead ---------------------------------------------------------------------------

// The draws drawLabel() would make, on a copy of the stream: a key (one
// counter of the stream, whose number is not needed here), then the member
// among the undrawn ones, which swaps places with the last undrawn one. The
// draws foreseen before and made since are dropped; the rest are kept.
std::size_t VertexOrder::upcoming(const Cursor& c, Ahead* out, std::size_t count)
{
    std::size_t n = foresee(c, count);
    for (std::size_t k = 0; k < n; k++)
        out[k] = m_forecast.at(k).ahead;
    return n;
}

// Whether the forecast is that of the label's walk, with the draws made
// since taken off its front (drawLabel()): what stays is still to come. The
// draws foreseen are known by the stream and the undrawn count before them,
// which a draw that was not foreseen (of another walk, or keyOf()) changes.
bool VertexOrder::forecastHolds(const Label& l)
{
    Forecast& f = m_forecast;
    if (f.record != &l || f.epoch != m_epoch)
        return false;
    if (f.count == 0)
        return f.state == m_stream.state && f.undrawn == l.undrawn;
    std::size_t made = 0;
    while (made < f.count && !(f.at(made).stateBefore == m_stream.state && f.at(made).undrawnBefore == l.undrawn))
        made++;
    if (made == f.count)
        return false;
    f.drop(made);
    return true;
}

void VertexOrder::restartForecast(const Label& l)
{
    Forecast& f = m_forecast;
    f.drop(f.count);
    f.record = &l;
    f.epoch = m_epoch;
    f.first = 0;
    f.state = m_stream.state;
    f.undrawn = l.undrawn;
    f.nextKnown = false;
}

// The member at a slot as the draws foreseen left it. A draw moves the
// label's last undrawn member into the drawn one's slot and the drawn one to
// that last slot; every slot asked for later lies below that one, so only
// the first of the two moves counts.
DirectedGraphVertex* VertexOrder::member(const Label& l, std::size_t slot)
{
    Forecast& f = m_forecast;
    DirectedGraphVertex* v = l.members[slot];
    if (f.mayHaveMoved(slot))
        for (std::size_t k = 0; k < f.count; k++)
            if (f.at(k).slot == slot)
                v = f.at(k).last;
    return v;
}

std::size_t VertexOrder::foresee(const Cursor& c, std::size_t count)
{
    catchUp();
    if (!m_pending || c.label == anyLabel || c.label == absentLabel || c.inList || c.inTail)
        return 0;
    const Label& l = labelOfWalk(c);
    if (l.epoch != m_epoch || !l.active || c.place != l.prefix.size() || !l.heap.empty())
        return 0;
    Forecast& f = m_forecast;
    // The usual call: the draws made since the last one took the forecast's
    // front entries (drawLabel()), so its front is the next draw.
    const bool holds = f.record == &l && f.epoch == m_epoch && f.count > 0 && f.at(0).stateBefore == m_stream.state
                       && f.at(0).undrawnBefore == l.undrawn;
    if (!holds && !forecastHolds(l))
        restartForecast(l);
    const std::size_t n = std::min(count, maxAhead);
    if (f.count >= n || f.undrawn == 0)
        return std::min(n, f.count);
    // The draw after the last one foreseen, from the stream then: the key's
    // counter (its number is not needed here), then the member slot. The
    // call before found it, unless the forecast restarted.
    if (!f.nextKnown) {
        Stream stream{f.state};
        f.nextCounter = stream.advance();
        f.nextSlot = stream.below(f.undrawn);
        f.nextState = stream.state;
    }
    std::uint64_t state = f.state;
    std::size_t undrawn = f.undrawn;
    std::size_t told = f.count;
    DirectedGraphVertex* const* members = l.members.data();
    // The table's last undrawn vertex at each draw, if each draw before took one.
    DirectedGraphVertex* const* table = m_all.data() + m_undrawn;
    Foreseen* ring = f.draws;
    for (;;) {
        const std::size_t slot = f.nextSlot;
        DirectedGraphVertex* v = member(l, slot);
        DirectedGraphVertex* last = member(l, undrawn - 1);
        DirectedGraphVertex* tableLast = m_undrawn > told ? table[-1 - static_cast<std::ptrdiff_t>(told)] : nullptr;
        Foreseen& d = ring[(f.first + told) & (maxAhead - 1)];
        d.ahead = Ahead{v, 0};
        // The memory the draw reads and writes, asked for while its
        // addresses are at hand: the vertex, the slot of the label member
        // that takes its place among the undrawn ones, and that of the vertex
        // that most likely takes its place in the table of all vertices.
        zx::fetchObjectOf<sizeof(DirectedGraphVertex), true>(v);
        zx::fetchLineForWriting(&last->m_labelSlot);
        if (tableLast)
            zx::fetchLineForWriting(&tableLast->m_orderSlot);
        d.stateBefore = state;
        d.undrawnBefore = undrawn;
        d.keyCounter = f.nextCounter;
        d.stateAfter = f.nextState;
        d.slot = slot;
        d.last = last;
        f.moved[slot & 255]++;
        f.count = ++told;
        state = f.nextState;
        undrawn--;
        if (undrawn == 0) {
            f.nextKnown = false;
            break;
        }
        // The label's entry of the draw after: read next time, it is then in
        // the cache.
        Stream after{state};
        f.nextCounter = after.advance();
        f.nextSlot = after.below(undrawn);
        f.nextState = after.state;
        f.nextKnown = true;
        zx::fetchLine(&members[f.nextSlot]);
        if (told == n)
            break;
    }
    f.state = state;
    f.undrawn = undrawn;
    return told;
}

bool VertexOrder::walksPassOver(std::uint32_t label) const
{
    catchUp();
    if (label == anyLabel)
        return m_walksPassOver;
    return label < m_labels.size() && m_labels[label].walksPassOver;
}

void VertexOrder::walkEnded(std::uint32_t label, bool passedOver)
{
    catchUp();
    if (label == anyLabel)
        m_walksPassOver = passedOver;
    else if (label < m_labels.size())
        m_labels[label].walksPassOver = passedOver;
}

// ---- growing the prefix ----------------------------------------------------------------------

// The next vertex in order is the smallest key not yet read: a drawn one at
// or below every floor wins outright (every undrawn key lies above its
// floor); otherwise the smallest undrawn key above the lowest floor is drawn
// and competes with the drawn ones. The shared floor's minimum is that of
// m_undrawn - m_stray fresh exponential keys (one with that many times the
// rate), given to one of its vertices chosen uniformly; an active label's
// likewise from its own vertices.
bool VertexOrder::extend()
{
    workOutKeys();
    for (;;) {
        flushDeferred();
        double lowest = 0;
        Label* source = nullptr;
        bool shared = m_undrawn > m_stray;
        if (shared)
            lowest = m_floor;
        for (std::uint32_t id : m_active) {
            Label& l = m_labels[id];
            if (l.undrawn && ((!shared && !source) || l.floor < lowest)) {
                lowest = l.floor;
                source = &l;
            }
        }
        bool undrawn = shared || source;
        if (!m_drawn.empty() && (!undrawn || m_drawn.front().key.key <= lowest)) {
            roomFor(m_prefix, 1);
            Drawn d = popDrawn();
            if (alive(d)) {
                place(d.vertex);
                return true;
            }
            continue;
        }
        if (!undrawn)
            return false;
        if (source)
            drawLabel(*source, true);
        else
            drawShared();
    }
}

// Moves the undrawn vertex at slot to the end of the undrawn part and shrinks
// the part by one: a partial Fisher-Yates shuffle of the table.
DirectedGraphVertex* VertexOrder::takeUndrawn(std::size_t slot)
{
    DirectedGraphVertex* v = m_all[slot];
    std::size_t last = m_undrawn - 1;
    setSlot(slot, m_all[last]);
    setSlot(last, v);
    m_undrawn = last;
    return v;
}

void VertexOrder::draw(DirectedGraphVertex* v, double key)
{
    v->m_orderKey = key;
    v->m_orderTicket = m_nextTicket++;
}

void VertexOrder::place(DirectedGraphVertex* v)
{
    v->m_orderPlace = static_cast<std::uint32_t>(m_prefix.size());
    m_prefix.push_back(v);
}

// As std::push_heap would, in the same places; a label's draws come in
// rising order, so the new entry mostly stays where it lands.
void VertexOrder::pushDrawn(const Drawn& d)
{
    std::size_t hole = m_drawn.size();
    m_drawn.push_back(d);
    Drawn* heap = m_drawn.data();
    while (hole > 0) {
        std::size_t parent = (hole - 1) / 2;
        if (!later(heap[parent].key, d.key))
            break;
        heap[hole] = heap[parent];
        hole = parent;
    }
    heap[hole] = d;
}

// The heap's entries come out in key order (keys are distinct), whatever the
// order they went in: the draws of label walks wait here until the heap is
// read, and a step that draws only from labels never sifts them in.
void VertexOrder::flushDeferred()
{
    workOutKeys();
    if (m_deferred.empty())
        return;
    roomFor(m_drawn, m_deferred.size());
    for (const Drawn& d : m_deferred)
        pushDrawn(d);
    m_deferred.clear();
}

VertexOrder::Drawn VertexOrder::popDrawn()
{
    std::pop_heap(m_drawn.begin(), m_drawn.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
    Drawn d = m_drawn.back();
    m_drawn.pop_back();
    return d;
}

// A vertex removed since its key was drawn is no longer in the graph, or
// another vertex took its address and has a ticket of its own.
bool VertexOrder::alive(const Drawn& d) const
{
    return (d.removals == m_removals || m_graph.containsVertex(d.vertex)) && d.vertex->m_orderTicket == d.key.ticket;
}

// ---- the label index --------------------------------------------------------------------------

// Id 0 is the empty label (the null text); the others are found by their
// text up to its first 0, as String's == compares.
std::uint32_t VertexOrder::labelId(const String& label) const
{
    catchUp();
    if (!static_cast<const char*>(label))
        return 0;
    auto it = m_ids.find(std::string_view(label.cstr()));
    return it == m_ids.end() ? absentLabel : it->second;
}

std::uint32_t VertexOrder::labelOf(const DirectedGraphVertex* v)
{
    return v->m_labelId;
}

// A step interns the same few labels again and again: the two latest ids
// are tried first, by their texts (a text pointer alone proves nothing, its
// memory may hold another text by now).
std::uint32_t VertexOrder::intern(const String& label)
{
    const char* text = static_cast<const char*>(label);
    if (!text)
        return 0;
    for (const Recent& r : m_recent)
        if (r.shared == text)
            return r.id;
    const std::size_t length = static_cast<std::size_t>(label.length());
    for (Recent& r : m_recent) {
        if (!r.text || r.text->size() != length)
            continue;
        const char* known = r.text->data();
        std::size_t i = 0;
        while (i < length && known[i] == text[i])
            i++;
        if (i == length) {
            // (A label of a shared text other than r.shared has none.)
            if (!r.shared && zx::sharedText::isShared(label))
                r.shared = text;
            return r.id;
        }
    }
    std::uint32_t id = labelId(label);
    if (id == absentLabel) {
        m_labels.emplace_back();
        m_labels.back().text = label.cstr();
        id = static_cast<std::uint32_t>(m_labels.size() - 1);
        m_ids.emplace(std::string_view(m_labels.back().text), id);
        m_labelsVersion = newLabelsVersion();
    }
    m_recent[1] = m_recent[0];
    m_recent[0] = Recent{&m_labels[id].text, zx::sharedText::isShared(label) ? text : nullptr, id};
    return id;
}

// A label's shuffle state is that of the shuffle it was last touched in; at
// its first touch in a new one all its members are the shuffle's and undrawn
// (every change during a shuffle touches the labels it concerns first).
void VertexOrder::touch(Label& l)
{
    if (!m_pending || l.epoch == m_epoch)
        return;
    l.epoch = m_epoch;
    l.active = false;
    l.undrawn = l.members.size();
    l.floor = 0;
    l.heap.clear();
    l.prefix.clear();
    l.appended.clear();
}

bool VertexOrder::isAppended(const DirectedGraphVertex* v) const
{
    return m_pending && v->m_addedIn == m_epoch;
}

bool VertexOrder::isUndrawn(Label& l, const DirectedGraphVertex* v)
{
    touch(l);
    return m_pending && v->m_labelSlot < l.undrawn;
}

VertexOrder::Drawn VertexOrder::entryOf(DirectedGraphVertex* v) const
{
    return Drawn{Key{v->m_orderKey, v->m_orderTicket}, v, v->m_labelStamp, m_removals};
}

void VertexOrder::swapMembers(Label& l, std::size_t a, std::size_t b)
{
    std::swap(l.members[a], l.members[b]);
    l.members[a]->m_labelSlot = static_cast<std::uint32_t>(a);
    l.members[b]->m_labelSlot = static_cast<std::uint32_t>(b);
}

// New members join behind the undrawn part.
[[gnu::always_inline]] inline void VertexOrder::addMember(std::uint32_t id, DirectedGraphVertex* v)
{
    Label& l = m_labels[id];
    touch(l);
    v->m_labelId = id;
    v->m_labelSlot = static_cast<std::uint32_t>(l.members.size());
    l.members.push_back(v);
}

void VertexOrder::removeMember(DirectedGraphVertex* v)
{
    Label& l = labelOfVertex(v);
    if (isUndrawn(l, v))
        leaveUndrawn(l, v);
    swapMembers(l, v->m_labelSlot, l.members.size() - 1);
    l.members.pop_back();
}

void VertexOrder::leaveUndrawn(Label& l, DirectedGraphVertex* v)
{
    swapMembers(l, v->m_labelSlot, l.undrawn - 1);
    l.undrawn--;
}

// Out of the shared undrawn part of m_all, where it still is.
void VertexOrder::leaveRegion(DirectedGraphVertex* v)
{
    if (!m_pending || v->m_orderSlot >= m_undrawn)
        return;
    takeUndrawn(v->m_orderSlot);
    if (isActive(labelOfVertex(v)))
        m_stray--;
}

// The label draws from its own floor from now on, which is the shared one so
// far; the members drawn before (by walks over all vertices or keyOf) wait
// in its heap.
void VertexOrder::activate(std::uint32_t id)
{
    workOutKeys();
    Label& l = m_labels[id];
    touch(l);
    if (l.active)
        return;
    roomFor(m_active, 1);
    roomFor(l.heap, l.members.size() - l.undrawn);
    l.active = true;
    l.floor = m_floor;
    m_stray += l.undrawn;
    m_active.push_back(id);
    for (std::size_t k = l.undrawn; k < l.members.size(); k++)
        if (!isAppended(l.members[k])) {
            l.heap.push_back(entryOf(l.members[k]));
            std::push_heap(l.heap.begin(), l.heap.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
        }
}

// One undrawn vertex's key, above the floor it is known to lie above.
void VertexOrder::drawAlone(DirectedGraphVertex* v)
{
    workOutKeys();
    Label& l = labelOfVertex(v);
    roomFor(m_drawn, 1);
    roomFor(l.heap, 1);
    bool active = isActive(l);
    double key = (active ? l.floor : m_floor) + m_stream.exponential();
    leaveRegion(v);
    leaveUndrawn(l, v);
    draw(v, key);
    pushDrawn(entryOf(v));
    if (active) {
        l.heap.push_back(entryOf(v));
        std::push_heap(l.heap.begin(), l.heap.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
    }
}

// The smallest of the shared floor's undrawn keys, for a vertex chosen
// uniformly among them: vertices of active labels met in the shared part are
// moved out of it on the way (they draw from their labels).
void VertexOrder::drawShared()
{
    workOutKeys();
    roomFor(m_drawn, 1);
    double x = m_floor + m_stream.exponential() / static_cast<double>(m_undrawn - m_stray);
    DirectedGraphVertex* v = nullptr;
    for (;;) {
        v = takeUndrawn(m_stream.below(m_undrawn));
        if (!isActive(labelOfVertex(v)))
            break;
        m_stray--;
    }
    Label& l = labelOfVertex(v);
    touch(l);
    leaveUndrawn(l, v);
    draw(v, x);
    m_floor = x;
    pushDrawn(entryOf(v));
}

// The smallest of an active label's undrawn keys, likewise; its entry, which
// goes to the label's heap when kept.
VertexOrder::Drawn VertexOrder::drawLabel(Label& l, bool keep, bool deferKey)
{
    if (keep)
        return drawLabelAs<true, false>(l);
    return deferKey ? drawLabelAs<false, true>(l) : drawLabelAs<false, false>(l);
}

// The draw's kind is known when compiling: the draws of a walk that reads
// them as they come (nextOfLabel()) make most of a search's work.
template <bool keep, bool deferKey>
[[gnu::always_inline]] inline VertexOrder::Drawn VertexOrder::drawLabelAs(Label& l)
{
    static_assert(!(keep && deferKey), "a key kept in the heap is compared at once");
    if (m_later.label && (m_later.label != &l || !deferKey))
        workOutLaterKeys();
    // The heap gets room for the entry now, as if it went in at once.
    roomFor(m_drawn, m_deferred.size() + 1);
    roomFor(m_deferred, 1);
    if (keep)
        roomFor(l.heap, 1);
    // A draw foreseen takes the numbers the forecast read off the stream.
    std::uint64_t counter;
    std::size_t slot;
    Forecast& f = m_forecast;
    bool foreseen = false;
    if (f.count > 0 && f.record == &l && f.at(0).stateBefore == m_stream.state && f.at(0).undrawnBefore == l.undrawn) {
        const Foreseen& e = f.at(0);
        counter = e.keyCounter;
        slot = e.slot;
        m_stream.state = e.stateAfter;
        f.drop(1);
        foreseen = true;
    } else {
        counter = m_stream.advance();
        slot = m_stream.below(l.undrawn);
    }
    double x;
    if (deferKey) {
        if (!m_later.label) {
            m_later.label = &l;
            m_later.prefixFrom = l.prefix.size();
            m_later.deferredFrom = m_deferred.size();
            m_later.undrawn = l.undrawn;
        }
        x = std::bit_cast<double>(counter);
    } else {
        x = l.floor + Stream::exponentialOf(Stream::mix(counter)) / static_cast<double>(l.undrawn);
        l.floor = x;
    }
    DirectedGraphVertex* v = l.members[slot];
    // The vertices that move into the drawn one's slots get their slots
    // rewritten: fetched side by side with it, their cache misses overlap
    // instead of following one another (in a big graph they dominate a draw).
    // A draw foreseen had the label's member fetched when it was foreseen
    // (the table's was a guess).
    if (!foreseen)
        zx::fetchLineForWriting(&l.members[l.undrawn - 1]->m_labelSlot);
    if (m_pending && m_undrawn > 0)
        zx::fetchLineForWriting(&m_all[m_undrawn - 1]->m_orderSlot);
    leaveUndrawn(l, v);
    // Out of the shared undrawn part, as leaveRegion() with the label known.
    if (m_pending && v->m_orderSlot < m_undrawn) {
        takeUndrawn(v->m_orderSlot);
        if (isActive(l))
            m_stray--;
    }
    draw(v, x);
    const Drawn d = entryOf(v);
    m_deferred.push_back(d);
    if (keep) {
        l.heap.push_back(d);
        std::push_heap(l.heap.begin(), l.heap.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
    }
    return d;
}

// The keys in the order they were drawn, each above the one before, as
// drawLabel() works them out at once.
void VertexOrder::workOutLaterKeys()
{
    Label& l = *m_later.label;
    double floor = l.floor;
    const std::size_t count = m_deferred.size() - m_later.deferredFrom;
    for (std::size_t k = 0; k < count; k++) {
        Drawn& entry = l.prefix[m_later.prefixFrom + k];
        const std::uint64_t bits = Stream::mix(std::bit_cast<std::uint64_t>(entry.key.key));
        floor = floor + Stream::exponentialOf(bits) / static_cast<double>(m_later.undrawn - k);
        entry.key.key = floor;
        entry.vertex->m_orderKey = floor;
        m_deferred[m_later.deferredFrom + k].key.key = floor;
    }
    l.floor = floor;
    dropLaterKeys();
}

// The next vertex in the label's order, as extend() for all vertices.
bool VertexOrder::extendLabel(Label& l)
{
    workOutKeys();
    for (;;) {
        if (!l.heap.empty() && (l.undrawn == 0 || l.heap.front().key.key <= l.floor)) {
            roomFor(l.prefix, 1);
            std::pop_heap(l.heap.begin(), l.heap.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
            Drawn d = l.heap.back();
            l.heap.pop_back();
            if (aliveIn(d)) {
                l.prefix.push_back(d);
                return true;
            }
            continue;
        }
        if (l.undrawn == 0)
            return false;
        if (l.heap.empty()) {
            // Nothing drawn waits: the key drawn now is the label's next.
            roomFor(l.prefix, 1);
            l.prefix.push_back(drawLabel(l, false));
            return true;
        }
        drawLabel(l, true);
    }
}

// An entry of a label's order holds while its vertex is in the graph, has the
// same key and the label it had then.
bool VertexOrder::aliveIn(const Drawn& d) const
{
    return alive(d) && d.vertex->m_labelStamp == d.stamp;
}

// A vertex changes labels with its key: an undrawn one moves between the
// undrawn parts when both labels draw from the shared floor, else its key is
// drawn first. In an active label it joins the heap, or the prefix at its
// place when its key lies below what was read already; an appended one joins
// the new label's appended ones at its place.
void VertexOrder::relabelled(DirectedGraphVertex* v)
{
    const bool checked = m_relabelChecked;
    forget();
    std::uint32_t id;
    const char* text = static_cast<const char*>(v->label());
    if (m_relabelVertex == v && text && m_labels[m_relabelId].text == text) {
        // The room asked for by the vertex's last prepareRelabel(), asked for
        // again unless that was the last change (the label's change calls
        // prepareRelabel() just before it assigns the text).
        id = m_relabelId;
        if (!checked) {
            prepareId(id, 1);
            prepareId(v->m_labelId, 1);
        }
    } else {
        prepareRelabel(v, v->label());
        id = intern(v->label());
    }
    m_relabelVertex = nullptr;
    if (id == v->m_labelId)
        return;
    Label& from = labelOfVertex(v);
    Label& to = m_labels[id];
    touch(from);
    touch(to);
    bool undrawn = isUndrawn(from, v);
    bool appended = isAppended(v);
    bool together = undrawn && !isActive(from) && !isActive(to);
    // An undrawn vertex changes undrawn counts and may be drawn; an active
    // label compares the vertex's key with its entries'.
    if (undrawn || isActive(to))
        workOutKeys();
    if (undrawn && !together)
        drawAlone(v);
    removeMember(v);
    addMember(id, v);
    v->m_labelStamp++;
    if (!m_pending)
        return;
    auto byKey = [](const Drawn& a, const Drawn& b) { return a.key < b.key; };
    Drawn d = entryOf(v);
    if (together) {
        swapMembers(to, v->m_labelSlot, to.undrawn);
        to.undrawn++;
    } else if (appended) {
        to.appended.insert(std::upper_bound(to.appended.begin(), to.appended.end(), d, byKey), d);
    } else if (isActive(to)) {
        if (!to.prefix.empty() && d.key < to.prefix.back().key) {
            to.prefix.insert(std::upper_bound(to.prefix.begin(), to.prefix.end(), d, byKey), d);
        } else {
            to.heap.push_back(d);
            std::push_heap(to.heap.begin(), to.heap.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
        }
    }
}

// The completion when labels draw from floors of their own: every key not
// drawn yet is drawn, and the keys not read yet are sorted. The keys drawn
// here go into the entries alone: settling renumbers the vertices' keys, so
// a vertex is read only where its label must be told (while the shared
// undrawn part mixes vertices of active labels with others) and for an entry
// drawn before, each a few steps ahead, since the vertices lie anywhere in
// memory.
std::vector<DirectedGraphVertex*> VertexOrder::completionOfLabels()
{
    constexpr std::size_t ahead = 16;
    // The entries in the order of their tickets, so that a sort that keeps
    // the order of equal keys puts them in the order of (key, ticket): the
    // keys drawn before, then those drawn here (with tickets above theirs).
    struct Entry {
        double key;
        DirectedGraphVertex* vertex;
    };
    std::vector<Entry> keys;
    std::size_t count = m_drawn.size() + m_undrawn;
    for (std::uint32_t id : m_active)
        count += m_labels[id].undrawn;
    keys.reserve(count);
    // The heap is spent after this (settle() clears it): it is put in ticket
    // order in place, and made a heap again when the sort runs out of memory.
    // A label's draws go in with rising keys, and stay in the order they came.
    auto byTicket = [](const Drawn& a, const Drawn& b) { return a.key.ticket < b.key.ticket; };
    if (!std::is_sorted(m_drawn.begin(), m_drawn.end(), byTicket))
        std::sort(m_drawn.begin(), m_drawn.end(), byTicket);
    for (std::size_t k = 0; k < m_drawn.size(); k++) {
        if (k + ahead < m_drawn.size())
            zx::fetchLine(&m_drawn[k + ahead].vertex->m_orderTicket);
        if (alive(m_drawn[k]))
            keys.push_back(Entry{m_drawn[k].key.key, m_drawn[k].vertex});
    }
    auto drawEntry = [this, &keys](DirectedGraphVertex* v, double floor) {
        keys.push_back(Entry{floor + m_stream.exponential(), v});
        m_nextTicket++;
    };
    bool mixed = m_stray > 0;
    if (m_stray < m_undrawn)
        for (std::size_t k = 0; k < m_undrawn; k++) {
            if (mixed && k + ahead < m_undrawn)
                zx::fetchLine(&m_all[k + ahead]->m_labelId);
            if (!mixed || !isActive(labelOfVertex(m_all[k])))
                drawEntry(m_all[k], m_floor);
        }
    for (std::uint32_t id : m_active) {
        Label& l = m_labels[id];
        for (std::size_t k = 0; k < l.undrawn; k++)
            drawEntry(l.members[k], l.floor);
    }
    std::vector<DirectedGraphVertex*> rest;
    try {
        stableSortByKey(keys);
        rest.reserve(keys.size());
    } catch (...) {
        std::make_heap(m_drawn.begin(), m_drawn.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
        throw;
    }
    for (const Entry& e : keys)
        rest.push_back(e.vertex);
    return rest;
}

void VertexOrder::prepare(const String& label, std::size_t count)
{
    if (m_suspended)
        return;
    prepareId(intern(label), count);
}

// The label of the vertex's previous prepareRelabel() (a step's plan, then
// the label's change itself) is not looked up again.
void VertexOrder::prepareRelabel(const DirectedGraphVertex* v, const String& label, std::size_t count)
{
    const bool known = m_relabelVertex == v && static_cast<const char*>(label) && m_labels[m_relabelId].text == label.cstr();
    // Asked again with nothing changed or read since (the label's change
    // after a step's plan): the room is there already.
    if (known && m_relabelChecked && count <= m_relabelCount)
        return;
    m_relabelVertex = nullptr;
    m_relabelChecked = false;
    if (!m_suspended) {
        std::uint32_t id = known ? m_relabelId : intern(label);
        prepareId(id, count);
        m_relabelVertex = v;
        m_relabelId = id;
        m_relabelCount = count;
    }
    prepareId(v->m_labelId, 1);
    m_relabelChecked = m_relabelVertex != nullptr;
}

void VertexOrder::prepareId(std::uint32_t id, std::size_t count)
{
    Label& l = m_labels[id];
    roomFor(l.members, count);
    roomFor(l.appended, count);
    roomFor(l.heap, count);
    roomFor(l.prefix, count);
    roomFor(m_drawn, count);
}
