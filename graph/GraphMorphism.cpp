#include "graph/GraphMorphism.h"

#include "graph/internal/PointerMap.h"

namespace {

typedef List<MorphismPair> Pairs;

MorphismPair* findFrom(const Pairs& pairs, const AttributedObject* x)
{
    for (auto* n = pairs.headNode(); n; n = n->next)
        if (n->item->from == x)
            return n->item;
    return nullptr;
}

MorphismPair* findTo(const Pairs& pairs, const AttributedObject* x)
{
    for (auto* n = pairs.headNode(); n; n = n->next)
        if (n->item->to == x)
            return n->item;
    return nullptr;
}

MorphismPair* findEither(const Pairs& pairs, const AttributedObject* x)
{
    for (auto* n = pairs.headNode(); n; n = n->next)
        if (n->item->from == x || n->item->to == x)
            return n->item;
    return nullptr;
}

bool hasPair(Pairs& pairs, const AttributedObject* from, const AttributedObject* to)
{
    for (MorphismPair* p = pairs.first(); p; p = pairs.next())
        if (p->from == from && p->to == to)
            return true;
    return false;
}

bool addChecked(Pairs& pairs, AttributedObject* from, AttributedObject* to)
{
    if (hasPair(pairs, from, to) || findFrom(pairs, from) || findTo(pairs, to))
        return false;
    return pairs.prepend(MorphismPair{from, to}) != 0;
}

bool removeEither(Pairs& pairs, const AttributedObject* x)
{
    for (MorphismPair* p = pairs.first(); p; p = pairs.next())
        if (p->from == x || p->to == x) {
            pairs.removeCurrent();
            return true;
        }
    return false;
}

// The tos of a list, for look-ups that would otherwise walk it once per question.
class ToSet {
public:
    explicit ToSet(const Pairs& pairs)
    {
        m_set.reserve(static_cast<std::size_t>(pairs.count()));
        for (auto& pair : pairs) {
            if (pair.to)
                m_set.insert(pair.to, 0);
            else
                m_hasNull = true;
        }
    }
    bool contains(const AttributedObject* x) const { return x ? m_set.contains(x) : m_hasNull; }

private:
    PointerMap<const AttributedObject*, char> m_set;
    bool m_hasNull = false;
};

// Walks this side's list on its cursor, as the comparison pair by pair would, and
// stops on the first pair whose to the other side also maps to.
bool walkOverlap(Pairs& mine, const Pairs& theirs)
{
    ToSet tos(theirs);
    for (MorphismPair* p = mine.first(); p; p = mine.next())
        if (tos.contains(p->to))
            return true;
    return false;
}

// ---- spare pair records -------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define ZX_SPARE_PAIRS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZX_SPARE_PAIRS_OFF 1
#endif
#endif

#ifndef ZX_SPARE_PAIRS_OFF
// A thread's spare records: plain data, so that reaching it costs no check of
// its construction. The closer below (made when the first record is kept)
// frees them when the thread ends; records given back after that, during the
// thread's last destructors, are freed at once.
struct Spares {
    static constexpr int capacity = 32;
    Pairs::Node* nodes[capacity];
    int count;
    bool opened;
    bool closed;
};

thread_local Spares spares{};

struct SparesCloser {
    ~SparesCloser()
    {
        while (spares.count > 0)
            Pairs::deleteDetached(spares.nodes[--spares.count]);
        spares.closed = true;
    }
};

thread_local SparesCloser closer;

void keepSpare(Pairs::Node* n)
{
    if (!spares.opened) {
        spares.opened = true;
        (void)&closer;
    }
    if (spares.closed || spares.count == Spares::capacity)
        Pairs::deleteDetached(n);
    else
        spares.nodes[spares.count++] = n;
}
#endif

// Frees the list's records into the spares (the rest to the heap).
void release(Pairs& pairs)
{
#ifdef ZX_SPARE_PAIRS_OFF
    pairs.clear();
#else
    for (Pairs::Node* n = pairs.releaseNodes(); n;) {
        Pairs::Node* next = n->next;
        keepSpare(n);
        n = next;
    }
#endif
}

// Puts the pair at the front in a spare record when there is one.
bool prependPair(Pairs& pairs, AttributedObject* from, AttributedObject* to)
{
#ifndef ZX_SPARE_PAIRS_OFF
    if (spares.count > 0) {
        Pairs::Node* n = spares.nodes[--spares.count];
        *n->item = MorphismPair{from, to};
        pairs.prependDetached(n);
        return true;
    }
#endif
    return pairs.prepend(MorphismPair{from, to}) != 0;
}

}  // namespace

GraphMorphism::~GraphMorphism()
{
    clear();
}

void GraphMorphism::clear()
{
    release(m_edgePairs);
    release(m_vertexPairs);
}

void GraphMorphism::clearEdgePairs()
{
    release(m_edgePairs);
}

void GraphMorphism::clearVertexPairs()
{
    release(m_vertexPairs);
}

bool GraphMorphism::addVertexPair(AttributedObject* from, AttributedObject* to)
{
    return addChecked(m_vertexPairs, from, to);
}

bool GraphMorphism::addEdgePair(AttributedObject* from, AttributedObject* to)
{
    return addChecked(m_edgePairs, from, to);
}

bool GraphMorphism::addVertexPairUnchecked(AttributedObject* from, AttributedObject* to)
{
    return prependPair(m_vertexPairs, from, to);
}

bool GraphMorphism::addEdgePairUnchecked(AttributedObject* from, AttributedObject* to)
{
    return prependPair(m_edgePairs, from, to);
}

bool GraphMorphism::removeVertexPair(const AttributedObject* x)
{
    return removeEither(m_vertexPairs, x);
}

bool GraphMorphism::removeEdgePair(const AttributedObject* x)
{
    return removeEither(m_edgePairs, x);
}

MorphismPair* GraphMorphism::findVertexPairFrom(const AttributedObject* x) const
{
    return findFrom(m_vertexPairs, x);
}

MorphismPair* GraphMorphism::findVertexPairTo(const AttributedObject* x) const
{
    return findTo(m_vertexPairs, x);
}

MorphismPair* GraphMorphism::findVertexPair(const AttributedObject* x) const
{
    return findEither(m_vertexPairs, x);
}

MorphismPair* GraphMorphism::findEdgePairFrom(const AttributedObject* x) const
{
    return findFrom(m_edgePairs, x);
}

MorphismPair* GraphMorphism::findEdgePairTo(const AttributedObject* x) const
{
    return findTo(m_edgePairs, x);
}

MorphismPair* GraphMorphism::findEdgePair(const AttributedObject* x) const
{
    return findEither(m_edgePairs, x);
}

bool GraphMorphism::hasVertexPair(const AttributedObject* from, const AttributedObject* to)
{
    return hasPair(m_vertexPairs, from, to);
}

bool GraphMorphism::hasEdgePair(const AttributedObject* from, const AttributedObject* to)
{
    return hasPair(m_edgePairs, from, to);
}

// Linear in the sizes of both morphisms: the rewriting step compares every match
// of an apply step with those applied before it.
bool GraphMorphism::overlaps(const GraphMorphism* other)
{
    if (!other)
        return false;
    return walkOverlap(m_vertexPairs, other->m_vertexPairs) || walkOverlap(m_edgePairs, other->m_edgePairs);
}

// Counts the tos first, then walks the pairs on the list's cursor; a pair whose
// to is counted twice has a partner, and the cursor is left on that partner (the
// first other pair with the same to), where a pair-by-pair search would stop.
bool GraphMorphism::isInjective()
{
    // A few pairs (an interface) are compared with each other directly; when
    // no two share a to, the cursor ends where the walk below leaves it.
    constexpr int fewPairs = 8;
    if (m_vertexPairs.count() <= fewPairs) {
        bool shared = false;
        for (auto* n = m_vertexPairs.headNode(); n && !shared; n = n->next)
            for (auto* m = n->next; m && !shared; m = m->next)
                shared = m->item->to == n->item->to;
        if (!shared) {
            m_vertexPairs.setCursor(nullptr);
            return true;
        }
    }
    PointerMap<const AttributedObject*, int> counts;
    counts.reserve(static_cast<std::size_t>(m_vertexPairs.count()));
    int nullTos = 0;
    for (auto& pair : m_vertexPairs) {
        if (!pair.to) {
            nullTos++;
            continue;
        }
        int* c = counts.find(pair.to);
        if (c)
            (*c)++;
        else
            counts.insert(pair.to, 1);
    }
    for (MorphismPair* p = m_vertexPairs.first(); p; p = m_vertexPairs.next()) {
        int* c = counts.find(p->to);
        if ((p->to ? *c : nullTos) < 2)
            continue;
        Pairs::Cursor mine = m_vertexPairs.getCursor();
        for (auto* n = m_vertexPairs.headNode(); n; n = n->next)
            if (n != mine && n->item->to == p->to) {
                m_vertexPairs.setCursor(const_cast<Pairs::Node*>(n));
                break;
            }
        return false;
    }
    return true;
}
