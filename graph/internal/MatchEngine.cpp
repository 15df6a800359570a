#include "graph/internal/MatchEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "graph/DirectedGraphRule.h"
#include "graph/GraphRule.h"
#include "graph/internal/DirectedGraphIndex.h"
#include "graph/internal/ElementKeys.h"
#include "graph/internal/Prefetch.h"
#include "graph/internal/SearchAbort.h"

// A pattern vertex's neighbour, and how the two are joined.
struct MatchEngine::Neighbour {
    int index;
    bool to;    // the vertex has an edge to it
    bool from;  // it has an edge to the vertex
};

struct MatchEngine::PatternVertex {
    DirectedGraphVertex* vertex;
    std::uint32_t label;  // the host's id of the label the images need, or anyLabel
    int in;
    int out;
    bool strict;
    // Its neighbours in m_neighbours (by index, each once).
    std::uint32_t firstNeighbour;
    std::uint32_t neighbourCount;
};

struct MatchEngine::PatternEdge {
    DirectedGraphEdge* edge;
    int source;
    int target;
    const String* label;
    bool wildcard;
};

// The candidates of one pattern vertex: the host walked in order, or the
// neighbours of a mapped vertex's image in host-list order.
struct MatchEngine::Level {
    bool fullScan = true;
    VertexOrder::Cursor scan;
    // A walk's draws so far, and whether it looks ahead from its first draw
    // (the latest walks over its label passed over candidates); else only
    // from its second, so a walk whose first draw fits foresees nothing.
    std::size_t drawn = 0;
    bool aheadAtOnce = false;
    // Whether every vertex the walk gives fits (fits() would hold): it has
    // the label already, and nothing else is asked of it.
    bool fitsAll = false;
    std::vector<DirectedGraphVertex*> candidates;
    std::size_t next = 0;
};

// Pattern edges from source to target that need that many host edges (only
// multiplicities above one and loops: single edges between two vertices are
// already required when the later of them is mapped).
struct MatchEngine::Multiplicity {
    int source;
    int target;
    int count;
};

// Where each pattern vertex and edge stands in m_vertices and m_edges.
struct MatchEngine::PatternIndex {
    PointerMap<const DirectedGraphVertex*, int> vertices;
    PointerMap<const DirectedGraphEdge*, int> edges;
};

// What a reading of a pattern read, beyond the records themselves: the
// pattern, the labels' texts and the incidence lists (each vertex's outgoing,
// then incoming list, from the last vertex to the first), and for which host
// labels the ids were looked up.
struct MatchEngine::Reading {
    const DirectedGraph* pattern = nullptr;  // null: no reading kept
    Labels labels = Labels::wildcard;
    const VertexOrder* order = nullptr;
    std::uint64_t labelsVersion = 0;
    std::vector<String> vertexLabels;
    std::vector<String> edgeLabels;
    std::vector<const DirectedGraphEdge*> incidence;
};

// A sound reading of a pattern with the records it made: a search of the
// same pattern, unchanged, takes the records as they are.
struct MatchEngine::Kept {
    Reading reading;
    std::vector<PatternVertex> vertices;
    std::vector<PatternEdge> edges;
    std::vector<Neighbour> neighbours;
    std::vector<Multiplicity> multiplicities;
    std::vector<int> greedyOrder;
    // Whether the records may hold anything: false from forget() until a
    // reading fills them again.
    bool filled = false;
};

struct MatchEngine::Store {
    bool leased = false;  // the thread's store, while a search uses it
    // The two latest readings: a rule's search sorts its pattern's vertices
    // by degree first, which may swap vertices of equal degree back and
    // forth, so its searches read the pattern in two orders by turns.
    Kept kept[2];
    unsigned lastUsed = 0;
    std::vector<int> strict;
    std::vector<Level> levels;
    std::vector<const ListNode<DirectedGraphEdge*>*> edgeCursor;
    std::vector<DirectedGraphVertex*> images;
    std::vector<DirectedGraphEdge*> edgeImages;
    PointerMap<const DirectedGraphVertex*, char> usedVertices;
    PointerMap<const DirectedGraphEdge*, char> usedEdges;
    // Scratch of reading the pattern and of starting a level.
    PatternIndex index;
    std::vector<std::pair<int, Neighbour>> joined;
    std::vector<std::pair<int, int>> ends;
    std::vector<std::pair<VertexOrder::Key, DirectedGraphVertex*>> placed;

    // Empties every record, keeping the room of those that stay small (the
    // levels are reset when the next pattern is read) and the reading of a
    // small pattern with the records it made.
    void recycle()
    {
        // A kept reading forgotten already holds nothing (the other one of
        // a rule whose searches read its pattern in one order only).
        for (Kept& k : kept)
            if (k.filled
                && (!k.reading.pattern || k.vertices.capacity() > keptRoom || k.edges.capacity() > keptRoom
                || k.neighbours.capacity() > keptRoom || k.reading.incidence.capacity() > keptRoom))
                forget(k);
        empty(strict);
        empty(edgeCursor);
        empty(images);
        empty(edgeImages);
        empty(joined);
        empty(ends);
        empty(placed);
        if (levels.size() > keptRoom)
            std::vector<Level>().swap(levels);
        for (Level& level : levels)
            empty(level.candidates);
        usedVertices.reset();
        usedEdges.reset();
        index.vertices.reset();
        index.edges.reset();
    }
    // Drops a kept reading and empties the records it made.
    static void forget(Kept& k)
    {
        k.reading.pattern = nullptr;
        empty(k.reading.vertexLabels);
        empty(k.reading.edgeLabels);
        empty(k.reading.incidence);
        empty(k.vertices);
        empty(k.edges);
        empty(k.neighbours);
        empty(k.multiplicities);
        empty(k.greedyOrder);
        k.filled = false;
    }
    // The kept reading of pattern as it is now (fits), else the one used
    // longer ago, for the new reading.
    Kept& choose(DirectedGraph& pattern, Labels labels, bool* fits)
    {
        for (unsigned i : {lastUsed, lastUsed ^ 1u})
            if (kept[i].reading.pattern == &pattern && MatchEngine::keptReadingFits(kept[i], pattern, labels)) {
                lastUsed = i;
                *fits = true;
                return kept[i];
            }
        lastUsed ^= 1u;
        *fits = false;
        return kept[lastUsed];
    }
    // Empties a record, giving its room back when it grew big.
    template <class Record>
    static void empty(Record& v)
    {
        if (v.capacity() > keptRoom)
            Record().swap(v);
        else
            v.clear();
    }
    // Records that grew beyond this (a search over a big pattern, a vertex
    // of many edges) are given back.
    static constexpr std::size_t keptRoom = 1024;
};

// The thread's store is reached once per lease (each reach of a thread-local
// variable of the library is a call).
MatchEngine::StoreLease::StoreLease()
{
    static thread_local Store spare;  // the thread's, kept with it
    Store* mine = &spare;
    if (!mine->leased) {
        m_store = mine;
        mine->leased = true;
    } else {
        m_own = std::make_unique<Store>();
        m_store = m_own.get();
    }
}

MatchEngine::StoreLease::~StoreLease()
{
    if (m_own)
        return;
    m_store->recycle();
    m_store->leased = false;
}

namespace {

// Whether a has an edge to b, walking the shorter of the two lists.
bool hasEdge(DirectedGraphVertex* a, DirectedGraphVertex* b)
{
    if (a->outDegree() <= b->inDegree()) {
        for (auto* e : *a->getOutgoing())
            if (e->getTarget() == b)
                return true;
        return false;
    }
    for (auto* e : *b->getIncoming())
        if (e->getSource() == a)
            return true;
    return false;
}

}  // namespace

MatchEngine::MatchEngine(DirectedGraph& host, DirectedGraph& pattern, Labels labels)
    : m_host(host),
      m_order(host.m_books->order),
      m_labels(labels),
      m_sound(true),
      m_store(m_lease.store()),
      m_kept(m_store.choose(pattern, labels, &m_keptFits)),
      m_vertices(m_kept.vertices),
      m_edges(m_kept.edges),
      m_neighbours(m_kept.neighbours),
      m_multiplicities(m_kept.multiplicities),
      m_greedyOrder(m_kept.greedyOrder),
      m_strict(m_store.strict),
      m_levels(m_store.levels),
      m_edgeCursor(m_store.edgeCursor),
      m_images(m_store.images),
      m_edgeImages(m_store.edgeImages),
      m_usedVertices(m_store.usedVertices),
      m_usedEdges(m_store.usedEdges),
      m_match(nullptr),
      m_sinceCheck(0),
      m_aborted(false)
{
    readPattern(pattern);
}

MatchEngine::~MatchEngine() = default;

// ---- the pattern ------------------------------------------------------------------------

// A pattern whose lists disagree has no match: the search is left unsound and
// nothing after the failing step is prepared. The pattern read by the
// thread's previous search, unchanged since, is not read again (a rule's
// left-hand side, searched at every step).
void MatchEngine::readPattern(DirectedGraph& pattern)
{
    Reading& r = m_kept.reading;
    if (m_keptFits) {
        for (PatternVertex& p : m_vertices)
            p.strict = false;
        if (r.order != &m_order || r.labelsVersion != m_order.labelsVersion()) {
            for (PatternVertex& p : m_vertices)
                if (p.label != VertexOrder::anyLabel)
                    p.label = m_order.labelId(p.vertex->label());
            r.order = &m_order;
            r.labelsVersion = m_order.labelsVersion();
        }
    } else {
        Store::forget(m_kept);
        m_kept.filled = true;
        PatternIndex& index = m_store.index;
        m_sound = indexVertices(pattern, index) && indexEdges(pattern, index) && readIncidenceLists(index);
        if (!m_sound)
            return;
        findNeighbours();
        findMultiplicities();
        keepReading(pattern);
    }
    m_levels.resize(m_vertices.size());
    for (Level& level : m_levels) {
        level.fullScan = true;
        level.next = 0;
        level.drawn = 0;
        level.aheadAtOnce = false;
        level.candidates.clear();
    }
    m_edgeCursor.resize(m_edges.size());
    m_images.assign(m_vertices.size(), nullptr);
    m_edgeImages.assign(m_edges.size(), nullptr);
}

namespace {

bool sameText(const String& a, const String& b)
{
    return a.length() == b.length() && (a.length() == 0 || std::memcmp(a.cstr(), b.cstr(), static_cast<std::size_t>(a.length())) == 0);
}

}  // namespace

// Whether the kept reading is of pattern as it is now: the same vertices and
// edges in the same order, with the same labels, ends, degrees and incidence
// lists (everything a reading reads), searched with the same label rule.
bool MatchEngine::keptReadingFits(const Kept& kept, DirectedGraph& pattern, Labels labels)
{
    const Reading& r = kept.reading;
    const std::vector<PatternVertex>& vertices = kept.vertices;
    const std::vector<PatternEdge>& edges = kept.edges;
    if (r.pattern != &pattern || r.labels != labels
        || static_cast<std::size_t>(pattern.vertexCount()) != vertices.size()
        || static_cast<std::size_t>(pattern.edgeCount()) != edges.size())
        return false;
    std::size_t i = 0;
    for (DirectedGraphVertex* v : *pattern.getVertices()) {
        const PatternVertex& p = vertices[i];
        if (p.vertex != v || p.in != v->inDegree() || p.out != v->outDegree() || !sameText(r.vertexLabels[i], v->label()))
            return false;
        i++;
    }
    i = 0;
    for (DirectedGraphEdge* e : *pattern.getEdges()) {
        const PatternEdge& p = edges[i];
        if (p.edge != e || vertices[p.source].vertex != e->getSource() || vertices[p.target].vertex != e->getTarget()
            || p.label != &e->label() || !sameText(r.edgeLabels[i], e->label()))
            return false;
        i++;
    }
    std::size_t k = 0;
    for (std::size_t j = vertices.size(); j-- > 0;) {
        for (List<DirectedGraphEdge*>* list : {vertices[j].vertex->getOutgoing(), vertices[j].vertex->getIncoming()})
            for (DirectedGraphEdge* e : *list)
                if (k >= r.incidence.size() || r.incidence[k++] != e)
                    return false;
    }
    return k == r.incidence.size();
}

void MatchEngine::keepReading(DirectedGraph& pattern)
{
    Reading& r = m_kept.reading;
    for (const PatternVertex& p : m_vertices)
        r.vertexLabels.push_back(p.vertex->label());
    for (const PatternEdge& p : m_edges)
        r.edgeLabels.push_back(p.edge->label());
    for (std::size_t j = m_vertices.size(); j-- > 0;) {
        for (List<DirectedGraphEdge*>* list : {m_vertices[j].vertex->getOutgoing(), m_vertices[j].vertex->getIncoming()})
            for (DirectedGraphEdge* e : *list)
                r.incidence.push_back(e);
    }
    r.labels = m_labels;
    r.order = &m_order;
    r.labelsVersion = m_order.labelsVersion();
    r.pattern = &pattern;
}

bool MatchEngine::indexVertices(DirectedGraph& pattern, PatternIndex& index)
{
    index.vertices.reserve(static_cast<std::size_t>(pattern.vertexCount()));
    for (DirectedGraphVertex* v : *pattern.getVertices()) {
        if (index.vertices.contains(v))
            return false;
        index.vertices.insert(v, static_cast<int>(m_vertices.size()));
        bool any = m_labels == Labels::wildcard && v->label() == "*";
        std::uint32_t label = any ? VertexOrder::anyLabel : m_order.labelId(v->label());
        m_vertices.push_back({v, label, v->inDegree(), v->outDegree(), false, 0, 0});
    }
    return true;
}

bool MatchEngine::indexEdges(DirectedGraph& pattern, PatternIndex& index)
{
    index.edges.reserve(static_cast<std::size_t>(pattern.edgeCount()));
    for (DirectedGraphEdge* e : *pattern.getEdges()) {
        const int* s = index.vertices.find(e->getSource());
        const int* t = index.vertices.find(e->getTarget());
        if (!s || !t || index.edges.contains(e))
            return false;
        index.edges.insert(e, static_cast<int>(m_edges.size()));
        m_edges.push_back({e, *s, *t, &e->label(), e->label() == "*"});
    }
    return true;
}

// The vertices' lists must hold exactly the pattern's edges at the right ends;
// the greedy assignment walks the outgoing lists, from the newest vertex on.
bool MatchEngine::readIncidenceLists(const PatternIndex& index)
{
    std::size_t outgoing = 0, incoming = 0;
    for (int i = static_cast<int>(m_vertices.size()) - 1; i >= 0; i--) {
        DirectedGraphVertex* v = m_vertices[i].vertex;
        for (DirectedGraphEdge* e : *v->getOutgoing()) {
            const int* j = index.edges.find(e);
            if (!j || m_edges[*j].source != i)
                return false;
            m_greedyOrder.push_back(*j);
            outgoing++;
        }
        for (DirectedGraphEdge* e : *v->getIncoming()) {
            const int* j = index.edges.find(e);
            if (!j || m_edges[*j].target != i)
                return false;
            incoming++;
        }
    }
    return outgoing == m_edges.size() && incoming == m_edges.size();
}

// Each vertex's neighbours (loops left out), once each, by index.
void MatchEngine::findNeighbours()
{
    auto& joined = m_store.joined;  // (vertex, neighbour)
    for (const PatternEdge& e : m_edges) {
        if (e.source != e.target) {
            joined.push_back({e.source, {e.target, true, false}});
            joined.push_back({e.target, {e.source, false, true}});
        }
    }
    std::sort(joined.begin(), joined.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second.index < b.second.index);
    });
    for (const auto& [v, nb] : joined) {
        PatternVertex& p = m_vertices[static_cast<std::size_t>(v)];
        if (p.neighbourCount > 0 && m_neighbours.back().index == nb.index) {
            m_neighbours.back().to |= nb.to;
            m_neighbours.back().from |= nb.from;
            continue;
        }
        if (p.neighbourCount == 0)
            p.firstNeighbour = static_cast<std::uint32_t>(m_neighbours.size());
        m_neighbours.push_back(nb);
        p.neighbourCount++;
    }
}

std::span<const MatchEngine::Neighbour> MatchEngine::neighboursOf(int k) const
{
    const PatternVertex& p = m_vertices[static_cast<std::size_t>(k)];
    return {m_neighbours.data() + p.firstNeighbour, p.neighbourCount};
}

void MatchEngine::findMultiplicities()
{
    auto& ends = m_store.ends;
    for (const PatternEdge& e : m_edges)
        ends.emplace_back(e.source, e.target);
    std::sort(ends.begin(), ends.end());
    for (std::size_t i = 0; i < ends.size();) {
        std::size_t j = i;
        while (j < ends.size() && ends[j] == ends[i])
            j++;
        int count = static_cast<int>(j - i);
        if (count > 1 || ends[i].first == ends[i].second)
            m_multiplicities.push_back({ends[i].first, ends[i].second, count});
        i = j;
    }
}

MatchEngine::Accept MatchEngine::testsConditionOf(GraphRule* rule, bool early)
{
    const std::uint64_t search = GraphRule::newSearchSerial();
    if (early && rule->hasCondition())
        rejectEarly(rule, search);
    // The match found is the last one tested, so the rule's bindings are its
    // own.
    return [rule, search](GraphMorphism& m) { return rule->testConditionInSearch(&m, search); };
}

void MatchEngine::requireDanglingCondition(DirectedGraphRule* rule)
{
    GraphMorphism* interface = rule ? rule->interface() : nullptr;
    List<MorphismPair>* pairs = interface ? interface->getVertexPairs() : nullptr;
    // A few pairs (the usual rule) are looked through directly; more go into
    // a map first.
    constexpr int fewPairs = 8;
    const bool few = !pairs || pairs->count() <= fewPairs;
    PointerMap<const AttributedObject*, char> kept;
    if (!few)
        for (auto& pair : *pairs) {
            if (pair.from)
                kept.insert(pair.from, 1);
            if (pair.to)
                kept.insert(pair.to, 1);
        }
    auto isKept = [&](const AttributedObject* v) {
        if (!few)
            return kept.contains(v);
        if (pairs)
            for (auto& pair : *pairs)
                if (pair.from == v || pair.to == v)
                    return true;
        return false;
    };
    m_strict.clear();
    for (std::size_t i = 0; i < m_vertices.size(); i++) {
        PatternVertex& p = m_vertices[i];
        p.strict = !isKept(p.vertex) && !rule->isReferenced(p.vertex);
        if (p.strict)
            m_strict.push_back(static_cast<int>(i));
    }
}

// ---- the vertex search --------------------------------------------------------------------

bool MatchEngine::labelFits(bool wildcard, const String& pattern, const String& host) const
{
    return (wildcard && m_labels == Labels::wildcard) || pattern == host;
}

namespace {

// Drops repeated vertices, keeping each first one where it stands. The order is
// that of the anchor's edge list, never of addresses: the keys of the random
// order are drawn in it, so a run with a fixed seed does not depend on where
// the allocator happened to put the vertices.
void keepFirstOfEach(std::vector<DirectedGraphVertex*>& found)
{
    if (found.size() < 2)
        return;
    if (found.size() <= 16) {
        std::size_t kept = 0;
        for (DirectedGraphVertex* h : found)
            if (std::find(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), h) ==
                found.begin() + static_cast<std::ptrdiff_t>(kept))
                found[kept++] = h;
        found.resize(kept);
        return;
    }
    std::vector<std::pair<DirectedGraphVertex*, std::size_t>> byVertex;
    byVertex.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); i++)
        byVertex.emplace_back(found[i], i);
    std::sort(byVertex.begin(), byVertex.end());
    std::vector<char> repeated(found.size(), 0);
    for (std::size_t i = 1; i < byVertex.size(); i++)
        if (byVertex[i].first == byVertex[i - 1].first)
            repeated[byVertex[i].second] = 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.size(); i++)
        if (!repeated[i])
            found[kept++] = found[i];
    found.resize(kept);
}

}  // namespace

// The candidates come from the mapped neighbour whose image has the fewest edges
// on the side that joins it to this vertex; without one, from the whole list.
// A neighbour's candidates are filtered at once (what fits does not change while
// the level is active: deeper levels undo what they map), and put in host order
// only when more than one is left, so that keys are drawn only then.
void MatchEngine::startLevel(int k)
{
    Level& level = m_levels[k];
    DirectedGraphVertex* anchor = nullptr;
    bool outgoing = false;
    int fewest = 0;
    for (const auto& nb : neighboursOf(k)) {
        if (nb.index >= k)
            break;
        DirectedGraphVertex* g = m_images[nb.index];
        if (nb.from && (!anchor || g->outDegree() < fewest)) {
            anchor = g;
            outgoing = true;
            fewest = g->outDegree();
        }
        if (nb.to && (!anchor || g->inDegree() < fewest)) {
            anchor = g;
            outgoing = false;
            fewest = g->inDegree();
        }
    }
    if (!anchor) {
        if (level.fullScan && level.drawn > 0)
            m_order.walkEnded(level.scan.label, level.drawn > 1);
        level.fullScan = true;
        level.scan = m_order.begin(m_vertices[k].label);
        level.drawn = 0;
        level.aheadAtOnce = m_order.walksPassOver(level.scan.label);
        level.fitsAll = fitsWhateverItIs(k);
        return;
    }
    level.fullScan = false;
    level.next = 0;
    std::vector<DirectedGraphVertex*>& found = level.candidates;
    found.clear();
    List<DirectedGraphEdge*>* edges = outgoing ? anchor->getOutgoing() : anchor->getIncoming();
    for (auto* e : *edges)
        found.push_back(outgoing ? e->getTarget() : e->getSource());
    keepFirstOfEach(found);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](DirectedGraphVertex* h) { return !m_host.containsVertex(h) || !fits(k, h); }),
                found.end());
    if (found.size() < 2)
        return;
    auto& placed = m_store.placed;
    placed.clear();
    for (DirectedGraphVertex* h : found)
        placed.emplace_back(m_order.keyOf(h), h);
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.clear();
    for (const auto& p : placed)
        found.push_back(p.second);
}

namespace {

// How many bytes from a candidate's first attribute node on are fetched at
// once: a list appends a node and its element one after the other, and an
// element's attributes are appended together, so its first nodes and their
// elements usually lie there side by side.
constexpr std::uintptr_t nodeSpan = 128;

// Whether p lies in the span fetched from node on.
inline bool inSpan(const void* p, const void* node)
{
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(node);
    return d < nodeSpan;
}

// The stages of v's chain: the vertex, then the span of its first attribute
// nodes, then the attributes whose nodes and elements lie in that span
// (their memory has arrived by then, or the read waits for it). Nodes
// elsewhere are left to the test itself.
inline void fetchNodes(const DirectedGraphVertex* v)
{
    if (const ListNode<Attribute*>* first = v->getAttributes()->headNode())
        zx::fetchObjectOf<nodeSpan, false>(first);
}

inline void fetchAttributes(const DirectedGraphVertex* v, int attributes)
{
    const ListNode<Attribute*>* first = v->getAttributes()->headNode();
    int i = 0;
    for (const ListNode<Attribute*>* node = first; node && i < attributes && inSpan(node, first); node = node->next, i++)
        if (inSpan(node->item, first))
            zx::fetchObjectOf<sizeof(IntegerAttribute), false>(*node->item);
}

// The last stage a fetch asks for.
constexpr int lastStage = 2;

}  // namespace

// Each call takes every upcoming candidate one stage further than the call
// before did (the candidates move one place closer per draw, and keep their
// progress in the order's forecast); a candidate foreseen anew has had its
// first stage, the vertex, from the forecast itself, and only counts it. So
// each stage is asked for fetchEvery draws after the stage it is read from.
// The forecast lists the candidates in the order they were foreseen, so
// their stages fall towards its front: the walk from its back stops at the
// first candidate that has had all of them.
void MatchEngine::fetchUpcoming(const VertexOrder::Cursor& scan)
{
    std::size_t t = m_order.foresee(scan, static_cast<std::size_t>(m_distance));
    const int attributes = m_fetchAttributes ? attributesAhead : 0;
    while (t > 0) {
        VertexOrder::Ahead& ahead = m_order.foreseen(--t);
        const int depth = ahead.progress;
        if (depth > lastStage)
            break;
        ahead.progress = depth + 1;
        if (depth == 0)
            continue;
        const DirectedGraphVertex* v = ahead.vertex;
        if (depth == 1) {
            if (attributes > 0)
                fetchNodes(v);
            m_order.fetchPlace(v);
        } else if (attributes > 0) {
            fetchAttributes(v, attributes);
        }
    }
}

DirectedGraphVertex* MatchEngine::nextCandidate(int k)
{
    Level& level = m_levels[k];
    if (level.fullScan) {
        for (;;) {
            if ((level.drawn > 0 || level.aheadAtOnce) && level.drawn % fetchEvery == 0)
                fetchUpcoming(level.scan);
            DirectedGraphVertex* h = m_order.next(level.scan);
            if (!h)
                break;
            level.drawn++;
            if (abortDue())
                return nullptr;
            if (level.fitsAll || fits(k, h)) {
                if (m_rejectEarly && failsEarly(k, h)) {
                    m_passedOver = h;
                    continue;
                }
                m_passedOver = nullptr;
                return h;
            }
        }
        return nullptr;
    }
    return level.next < level.candidates.size() ? level.candidates[level.next++] : nullptr;
}

// Whether rule's condition fails at h, told without a test; the part that
// depends on the rule alone is kept until accept() is called again (a test
// may bind anew).
bool MatchEngine::failsEarly(int k, DirectedGraphVertex* h)
{
    if (!m_shortcutKnown) {
        m_shortcut = m_early->searchShortcut(m_vertices[k].vertex, m_earlySearch);
        m_shortcutKnown = true;
    }
    return m_shortcut && m_early->failsAt(*m_shortcut, h);
}

// A walk over the pattern vertex's label (or over all vertices, for "*")
// gives vertices of that label only; what else fits() asks is nothing here:
// no degree, no exact degree, no image to avoid (the images of the levels
// above stay while this one walks) and no neighbour mapped before.
bool MatchEngine::fitsWhateverItIs(int k) const
{
    const PatternVertex& p = m_vertices[k];
    if (p.in != 0 || p.out != 0 || p.strict || m_usedVertices.size() != 0)
        return false;
    for (const auto& nb : neighboursOf(k))
        if (nb.index < k)
            return false;
    return true;
}

bool MatchEngine::fits(int k, DirectedGraphVertex* h) const
{
    const PatternVertex& p = m_vertices[k];
    if (p.strict ? (h->outDegree() != p.out || h->inDegree() != p.in) : (h->outDegree() < p.out || h->inDegree() < p.in))
        return false;
    if (m_usedVertices.contains(h))
        return false;
    if (p.label != VertexOrder::anyLabel && VertexOrder::labelOf(h) != p.label)
        return false;
    for (const auto& nb : neighboursOf(k)) {
        if (nb.index >= k)
            break;
        DirectedGraphVertex* g = m_images[nb.index];
        if ((nb.from && !hasEdge(g, h)) || (nb.to && !hasEdge(h, g)))
            return false;
    }
    return true;
}

// The images are recorded for the deeper levels' injectivity test; the last
// level has none below it, so its image is not (a one-vertex pattern's
// candidates cost no map entry at all).
void MatchEngine::map(int k, DirectedGraphVertex* h)
{
    m_images[k] = h;
    if (static_cast<std::size_t>(k) + 1 < m_vertices.size())
        m_usedVertices.insert(h, 1);
    if (m_unmappedPair == k) {
        // The front pair is level k's own, left by unmap(k).
        const_cast<ListNode<MorphismPair>*>(m_match->getVertexPairs()->headNode())->item->to = h;
        m_unmappedPair = -1;
        return;
    }
    dropUnmappedPair();
    if (!m_match->addVertexPairUnchecked(m_vertices[k].vertex, h))
        throw std::bad_alloc();
}

// Level k's pair is the newest once a deeper level's is gone; it stays for
// the level's next candidate.
void MatchEngine::unmap(int k)
{
    dropUnmappedPair();
    m_unmappedPair = k;
    if (static_cast<std::size_t>(k) + 1 < m_vertices.size())
        m_usedVertices.erase(m_images[k]);
    m_images[k] = nullptr;
}

// The pair is the newest, so the removal finds it first.
void MatchEngine::dropUnmappedPair()
{
    if (m_unmappedPair < 0)
        return;
    m_match->removeVertexPair(m_vertices[m_unmappedPair].vertex);
    m_unmappedPair = -1;
}

// What the walks over all vertices or a label showed, for the next search's
// look-ahead.
void MatchEngine::noteWalks()
{
    for (Level& level : m_levels)
        if (level.fullScan && level.drawn > 0) {
            m_order.walkEnded(level.scan.label, level.drawn > 1);
            level.drawn = 0;
        }
}

// A counter, not a clock: the flag is an atomic read, but even that is left
// out of the innermost steps.
bool MatchEngine::abortDue()
{
    if (m_aborted)
        return true;
    if (++m_sinceCheck < abortCheckInterval)
        return false;
    m_sinceCheck = 0;
    m_aborted = zx::searchAbortRequested();
    return m_aborted;
}

bool MatchEngine::run(GraphMorphism* match, int given, Leaf leaf, const Accept& accept)
{
    m_aborted = zx::searchAbortRequested();
    if (!m_sound || !match || m_aborted)
        return false;
    m_match = match;
    m_rejectEarly = m_early && given == 0 && m_vertices.size() == 1 && m_edges.empty();
    m_passedOver = nullptr;
    m_shortcutKnown = false;
    bool found = search(given, leaf, accept);
    if (!found && m_passedOver)
        found = testPassedOver(leaf, accept);
    dropUnmappedPair();
    noteWalks();
    return found;
}

// Every candidate of a one-vertex pattern without edges that fits reaches
// accept(), so the last one passed over is the last one a search that
// passes over none would have tested.
bool MatchEngine::testPassedOver(Leaf leaf, const Accept& accept)
{
    DirectedGraphVertex* h = m_passedOver;
    m_passedOver = nullptr;
    map(0, h);
    if (leafReached(leaf, accept))
        return true;
    unmap(0);
    return false;
}

bool MatchEngine::search(int given, Leaf leaf, const Accept& accept)
{
    int n = static_cast<int>(m_vertices.size());
    for (int k = 0; k < given && k < n; k++) {
        MorphismPair* p = m_match->findVertexPairFrom(m_vertices[k].vertex);
        m_images[k] = p ? zx::vertexIn(&m_host, p->to) : nullptr;
        if (!m_images[k])
            return false;
        m_usedVertices.insert(m_images[k], 1);
    }
    int k = given;
    if (k < n)
        startLevel(k);
    for (;;) {
        if (abortDue()) {
            while (k > given)
                unmap(--k);
            return false;
        }
        if (k == n) {
            dropUnmappedPair();
            if (leafReached(leaf, accept))
                return true;
            if (k == given)
                return false;
            unmap(--k);
            continue;
        }
        DirectedGraphVertex* h = nextCandidate(k);
        if (!h) {
            if (k == given)
                return false;
            unmap(--k);
            continue;
        }
        map(k, h);
        if (++k < n)
            startLevel(k);
    }
}

// ---- the leaf: edges ---------------------------------------------------------------------

// The dangling test depends only on the vertex mapping: every edge of a deleted
// vertex's image must be the image of one of the pattern vertex's edges, which
// map injectively onto edges at the image, so the degrees must be equal.
bool MatchEngine::danglingHolds() const
{
    for (int i : m_strict) {
        const DirectedGraphVertex* h = m_images[i];
        if (h->outDegree() != m_vertices[i].out || h->inDegree() != m_vertices[i].in)
            return false;
    }
    return true;
}

// A mapping whose images lack the edges that parallel pattern edges or loops
// need has no assignment; telling so at once spares trying all of them.
bool MatchEngine::multiplicitiesHold() const
{
    for (const Multiplicity& m : m_multiplicities)
        if (m_images[m.source]->countEdgesTo(m_images[m.target]) < m.count)
            return false;
    return true;
}

bool MatchEngine::leafReached(Leaf leaf, const Accept& accept)
{
    m_shortcutKnown = false;
    if (!danglingHolds())
        return false;
    if (leaf == Leaf::backtracking)
        return multiplicitiesHold() && searchEdges(accept);
    static const Accept first = [](GraphMorphism&) { return true; };
    bool assigned = assignGreedily();
    if (!assigned) {
        clearEdges();
        assigned = multiplicitiesHold() && searchEdges(first);
    }
    if (assigned && accept(*m_match))
        return true;
    clearEdges();
    return false;
}

bool MatchEngine::assignGreedily()
{
    for (int j : m_greedyOrder) {
        const PatternEdge& e = m_edges[j];
        DirectedGraphVertex* t = m_images[e.target];
        DirectedGraphEdge* c = nullptr;
        for (auto* n = m_images[e.source]->getOutgoing()->headNode(); n && !c; n = n->next)
            if ((*n->item)->getTarget() == t && !m_usedEdges.contains(*n->item))
                c = *n->item;
        if (!c || !labelFits(e.wildcard, *e.label, c->label()))
            return false;
        assignEdge(j, c);
    }
    return true;
}

bool MatchEngine::searchEdges(const Accept& accept)
{
    int m = static_cast<int>(m_edges.size());
    if (m == 0)
        return accept(*m_match);
    int j = 0;
    m_edgeCursor[0] = m_images[m_edges[0].source]->getOutgoing()->headNode();
    for (;;) {
        if (abortDue()) {
            clearEdges();
            return false;
        }
        DirectedGraphEdge* c = nextEdge(j);
        if (!c) {
            if (j == 0)
                return false;
            unassignEdge(--j);
            continue;
        }
        assignEdge(j, c);
        if (j + 1 == m) {
            if (accept(*m_match))
                return true;
            unassignEdge(j);
            continue;
        }
        j++;
        m_edgeCursor[j] = m_images[m_edges[j].source]->getOutgoing()->headNode();
    }
}

DirectedGraphEdge* MatchEngine::nextEdge(int j)
{
    const PatternEdge& e = m_edges[j];
    DirectedGraphVertex* t = m_images[e.target];
    while (const ListNode<DirectedGraphEdge*>* n = m_edgeCursor[j]) {
        if (abortDue())
            return nullptr;
        m_edgeCursor[j] = n->next;
        DirectedGraphEdge* c = *n->item;
        if (c->getTarget() == t && !m_usedEdges.contains(c) && labelFits(e.wildcard, *e.label, c->label()))
            return c;
    }
    return nullptr;
}

void MatchEngine::assignEdge(int j, DirectedGraphEdge* c)
{
    m_edgeImages[j] = c;
    m_usedEdges.insert(c, 1);
    if (!m_match->addEdgePairUnchecked(m_edges[j].edge, c))
        throw std::bad_alloc();
}

// The pair of edge j is the newest, so the removal finds it first.
void MatchEngine::unassignEdge(int j)
{
    m_match->removeEdgePair(m_edges[j].edge);
    m_usedEdges.erase(m_edgeImages[j]);
    m_edgeImages[j] = nullptr;
}

void MatchEngine::clearEdges()
{
    for (DirectedGraphEdge*& c : m_edgeImages)
        if (c) {
            m_usedEdges.erase(c);
            c = nullptr;
        }
    m_match->clearEdgePairs();
}
