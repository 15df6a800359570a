#include "graph/internal/VertexOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "foundation/Random.h"
#include "graph/DirectedGraph.h"

namespace {

const std::uint32_t noPlace = std::numeric_limits<std::uint32_t>::max();

// Appended vertices follow every key of a shuffle, which stay below 1000.
const double firstAppendedKey = 1e9;

// Heap order: the smallest key on top.
bool later(const VertexOrder::Key& a, const VertexOrder::Key& b)
{
    return b < a;
}

}  // namespace

// ---- the stream ------------------------------------------------------------------------

std::uint64_t VertexOrder::Stream::next()
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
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
    return -std::log(open());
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
      m_nextTicket(1)
{
}

void VertexOrder::setSlot(std::size_t slot, DirectedGraphVertex* v)
{
    m_all[slot] = v;
    v->m_orderSlot = static_cast<std::uint32_t>(slot);
}

void VertexOrder::reserve(std::size_t more)
{
    std::size_t needed = m_all.size() + more;
    if (needed > m_all.capacity())
        m_all.reserve(std::max(needed, 2 * m_all.capacity()));
}

void VertexOrder::added(DirectedGraphVertex* v)
{
    m_all.push_back(v);
    setSlot(m_all.size() - 1, v);
    v->m_orderKey = m_nextKey;
    v->m_orderTicket = m_nextTicket++;
    v->m_orderPlace = noPlace;
    m_nextKey += 1;
}

// The vertex leaves the undrawn part first, if it is there, then the table; a
// place it has in the prefix is blanked. An entry of it among the drawn keys
// stays and is passed over when it comes up (its vertex is gone by then).
void VertexOrder::removing(DirectedGraphVertex* v, const ListNode<DirectedGraphVertex*>* node)
{
    std::size_t slot = v->m_orderSlot;
    if (m_pending) {
        if (node == m_lastOfShuffle)
            m_lastOfShuffle = node->prev;
        if (slot < m_undrawn) {
            takeUndrawn(slot);
            slot = m_undrawn;
        }
        if (v->m_orderPlace < m_prefix.size() && m_prefix[v->m_orderPlace] == v)
            m_prefix[v->m_orderPlace] = nullptr;
    }
    setSlot(slot, m_all.back());
    m_all.pop_back();
}

void VertexOrder::rebuild()
{
    m_pending = false;
    m_undrawn = 0;
    m_drawn.clear();
    m_prefix.clear();
    m_lastOfShuffle = nullptr;
    m_all.clear();
    m_all.reserve(static_cast<std::size_t>(m_list.count()));
    m_nextKey = 0;
    for (auto* v : m_list)
        added(v);
    m_stale = false;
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
    m_drawn.reserve(m_all.size());
    m_prefix.reserve(m_all.size());
    randomize();
    std::uint64_t seed = 0;
    for (int i = 0; i < 5; i++)
        seed = (seed << 15) ^ static_cast<std::uint64_t>(randomInt(32768));
    m_stream.state = seed;
    m_pending = true;
    m_undrawn = m_all.size();
    m_floor = 0;
    m_drawn.clear();
    m_prefix.clear();
    List<DirectedGraphVertex*>::Cursor saved = m_list.getCursor();
    m_list.last();
    m_lastOfShuffle = m_list.getCursor();
    m_list.setCursor(saved);
    m_nextKey = firstAppendedKey;
}

// The vertices read so far keep their places; the rest of the shuffle's
// vertices follow (completion()), then the appended ones, which stand in the
// list after all of the shuffle's already. The keys are renumbered only when
// someone asks for one: the next shuffle usually comes first.
bool VertexOrder::settle()
{
    if (!m_pending)
        return false;
    std::vector<DirectedGraphVertex*> rest = completion();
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
    m_lastOfShuffle = nullptr;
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
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.key < b.key; });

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

VertexOrder::Cursor VertexOrder::begin()
{
    Cursor c;
    c.inList = !m_pending;
    c.node = c.inList ? m_list.headNode() : nullptr;
    return c;
}

// The shuffled vertices come from the prefix, which grows as the walks need;
// those appended since follow in list order.
DirectedGraphVertex* VertexOrder::next(Cursor& c)
{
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
    if (!c.node)
        return nullptr;
    DirectedGraphVertex* v = *c.node->item;
    c.node = c.node->next;
    return v;
}

// An undrawn key is the floor plus a fresh key, independently of the others.
VertexOrder::Key VertexOrder::keyOf(DirectedGraphVertex* v)
{
    if (!m_pending) {
        if (m_stale)
            renumber();
    } else if (v->m_orderSlot < m_undrawn) {
        takeUndrawn(v->m_orderSlot);
        draw(v, m_floor + m_stream.exponential());
        pushDrawn(v);
    }
    return Key{v->m_orderKey, v->m_orderTicket};
}

// ---- growing the prefix ----------------------------------------------------------------------

// The next vertex in order is the smallest key not yet read: a drawn one at
// or below the floor wins outright (every undrawn key lies above it);
// otherwise the smallest undrawn key is drawn (the minimum of m_undrawn fresh
// exponential keys is one with m_undrawn times the rate), given to an undrawn
// vertex chosen uniformly, and competes with the drawn ones.
bool VertexOrder::extend()
{
    for (;;) {
        if (!m_drawn.empty() && (m_undrawn == 0 || m_drawn.front().key.key <= m_floor)) {
            Drawn d = popDrawn();
            if (alive(d)) {
                place(d.vertex);
                return true;
            }
            continue;
        }
        if (m_undrawn == 0)
            return false;
        double x = m_floor + m_stream.exponential() / static_cast<double>(m_undrawn);
        DirectedGraphVertex* v = takeUndrawn(m_stream.below(m_undrawn));
        draw(v, x);
        m_floor = x;
        if (m_drawn.empty()) {
            place(v);
            return true;
        }
        pushDrawn(v);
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

void VertexOrder::pushDrawn(DirectedGraphVertex* v)
{
    m_drawn.push_back(Drawn{Key{v->m_orderKey, v->m_orderTicket}, v});
    std::push_heap(m_drawn.begin(), m_drawn.end(), [](const Drawn& a, const Drawn& b) { return later(a.key, b.key); });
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
    return m_graph.containsVertex(d.vertex) && d.vertex->m_orderTicket == d.key.ticket;
}
