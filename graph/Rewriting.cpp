// Applying rules to a DirectedGraph: the two apply operations with their modes
// and result codes, and the rewriting step.
//
// A step is planned completely before it touches the graph: the match is
// checked, every right-hand-side attribute value computed, every new edge's
// ends and every referring vertex resolved, and the neighbourhoods of the
// referenced vertices recorded. Everything the step needs memory for is made
// then as well: the new vertices and edges with their labels, attributes and
// list nodes, the kept elements' new labels and values, room in the graph's
// tables. Only then are the images of deleted elements removed and the
// right-hand side's elements updated and linked in, which allocates nothing
// and so cannot fail. A step that fails, also for want of memory, leaves the
// graph as it was.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "graph/internal/DirectedGraphIndex.h"
#include "graph/internal/ElementKeys.h"
#include "graph/internal/MatchEngine.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/ReadyElements.h"
#include "graph/internal/RuleAttributes.h"
#include "graph/internal/SearchAbort.h"
#include "graph/internal/SharedText.h"

namespace {

typedef PointerMap<const AttributedObject*, AttributedObject*> ElementMap;

// The images of a complete match of pattern into host: every pattern vertex and
// edge the from of exactly one pair, every image an element of host, no element
// the image of two, every edge image joining the images of its ends. False for
// anything else.
bool readMatch(DirectedGraph* host, DirectedGraph* pattern, GraphMorphism* match, ElementMap* images)
{
    if (!match || match->getVertexPairs()->count() != pattern->vertexCount()
        || match->getEdgePairs()->count() != pattern->edgeCount())
        return false;
    images->reserve(static_cast<std::size_t>(pattern->vertexCount() + pattern->edgeCount()));
    PointerMap<const AttributedObject*, char> used;
    for (const MorphismPair& p : *match->getVertexPairs()) {
        if (!zx::vertexIn(pattern, p.from) || !zx::vertexIn(host, p.to) || images->contains(p.from)
            || used.contains(p.to))
            return false;
        images->insert(p.from, p.to);
        used.insert(p.to, 1);
    }
    for (const MorphismPair& p : *match->getEdgePairs()) {
        DirectedGraphEdge* e = zx::edgeIn(pattern, p.from);
        DirectedGraphEdge* c = zx::edgeIn(host, p.to);
        if (!e || !c || images->contains(p.from) || used.contains(p.to))
            return false;
        AttributedObject** s = images->find(e->getSource());
        AttributedObject** t = images->find(e->getTarget());
        if (!s || !t || *s != c->getSource() || *t != c->getTarget())
            return false;
        images->insert(p.from, p.to);
        used.insert(p.to, 1);
    }
    return true;
}

// The images of a match this graph's own search has just found (complete,
// injective, into host): read without testing what the search made sure of.
void readFoundMatch(GraphMorphism* match, ElementMap* images)
{
    images->reserve(static_cast<std::size_t>(match->getVertexPairs()->count() + match->getEdgePairs()->count()));
    for (const MorphismPair& p : *match->getVertexPairs())
        images->insert(p.from, p.to);
    for (const MorphismPair& p : *match->getEdgePairs())
        images->insert(p.from, p.to);
}

// From each to of the morphism's pairs to its from (the first pair wins).
void readPreimages(List<MorphismPair>* pairs, ElementMap* preimages)
{
    preimages->reserve(static_cast<std::size_t>(pairs->count()));
    for (auto& pair : *pairs)
        if (pair.to && !preimages->contains(pair.to))
            preimages->insert(pair.to, pair.from);
}

// The image of a left-hand-side element, null when it has none.
AttributedObject* imageIn(ElementMap& images, const AttributedObject* x)
{
    AttributedObject** image = x ? images.find(x) : nullptr;
    return image ? *image : nullptr;
}

// The image of a left-hand-side vertex or edge of a match read by readMatch
// or readFoundMatch (so an element of the host when there is one), or null.
DirectedGraphVertex* imageVertex(ElementMap& images, const AttributedObject* x)
{
    return const_cast<DirectedGraphVertex*>(zx::vertexKey(imageIn(images, x)));
}

DirectedGraphEdge* imageEdge(ElementMap& images, const AttributedObject* x)
{
    return const_cast<DirectedGraphEdge*>(zx::edgeKey(imageIn(images, x)));
}

void notify(GraphObserver* observer, int event, void* rule, void* match)
{
    if (observer)
        observer->notify(event, rule, match, nullptr, nullptr);
}

// A computed attribute a kept element gains, with the node of its list.
struct AddedAttribute {
    std::unique_ptr<Attribute> attribute;
    zx::ReadyNode<Attribute*> node;
};

// A computed value an attribute of a kept element takes over (by exchanging
// the two attributes' values).
struct TakenValue {
    Attribute* mine;
    std::unique_ptr<Attribute> computed;
};

// What changes on an element a step keeps: its label (unless the rule's is
// "*"), the values its attributes take over and the computed attributes it
// gains (the ranges [firstValue, endValue) and [firstAdded, endAdded) of the
// plan's values and added).
struct StepUpdate {
    StepUpdate() = default;
    StepUpdate(StepUpdate&&) noexcept = default;
    StepUpdate& operator=(StepUpdate&&) = delete;
    ~StepUpdate() { zx::sharedText::forget(shared); }

    bool relabel = false;
    // The new label: a shared text (taken and given without memory; forgotten,
    // never freed), else a copy of its own.
    String shared;
    String label;
    std::size_t firstValue = 0, endValue = 0;
    std::size_t firstAdded = 0, endAdded = 0;
};

}  // namespace

// The layout of a rule's step that follows from its interface and right-hand
// side alone: which right-hand-side elements are kept and the left-hand-side
// element each keeps, the ends of the new edges, the left-hand-side elements
// the step keeps. Made at a rule's first step and again whenever the pairs,
// elements and edge ends it was made from changed (the rule's objects may be
// edited between steps; the left-hand side's vertex list is reordered by the
// match search, so the deleted elements are read from the lists at each
// step).
struct StepShape {
    // What it was made from, in the order of walkRule().
    std::vector<const void*> key;
    // A right-hand-side vertex or edge in list order: its left-hand-side
    // preimage, null for a new element; a new edge's ends as places among the
    // right-hand-side vertices (noPlace: an end that is none of them).
    struct Part {
        const AttributedObject* left;
        std::size_t source;
        std::size_t target;
    };
    static constexpr std::size_t noPlace = ~std::size_t(0);
    std::vector<Part> vertices;
    std::vector<Part> edges;
    // The froms of the interface's pairs; how many of them are vertices and
    // how many edges.
    PointerMap<const AttributedObject*, char> kept;
    std::size_t keptVertices = 0;
    std::size_t keptEdges = 0;
    std::size_t madeVertices = 0;
    std::size_t madeEdges = 0;
};

void StepShapeDeleter::operator()(StepShape* shape) const noexcept
{
    delete shape;
}

// What a step does, worked out before the graph changes, with everything it
// needs memory for.
struct DirectedGraph::StepPlan {
    // A right-hand-side vertex or edge, in list order: its host element (the
    // kept one, or the one made for it); made elements take the next of
    // madeVertices or madeEdges, kept ones the next update.
    struct Vertex {
        DirectedGraphVertex* host;
        bool made;
    };
    struct Edge {
        DirectedGraphEdge* host;
        bool made;
    };

    StepPlan() = default;
    StepPlan(const StepPlan&) = delete;
    StepPlan& operator=(const StepPlan&) = delete;

    std::vector<DirectedGraphEdge*> deletedEdges;
    std::vector<DirectedGraphVertex*> deletedVertices;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<ReadyVertex> madeVertices;
    std::vector<ReadyEdge> madeEdges;
    std::vector<StepUpdate> updates;  // the kept vertices', then the kept edges'
    std::vector<TakenValue> values;
    std::vector<AddedAttribute> added;
    std::vector<std::unique_ptr<Attribute>> computed;  // a kept element's, until planned
    std::vector<ReadyEdge> referrerEdges;  // joining referring vertices to the neighbourhoods
    bool found = false;  // the match comes from this graph's search, made just before the step
    const StepShape* shape = nullptr;  // the rule's, during planStep
    PointerMap<const DirectedGraphVertex*, std::size_t> vertexIndex;  // only with references
    ElementMap images;  // left-hand-side element -> its image under the match

    // Empties the plan (what it made and did not link is freed), keeping the
    // room of its records for the next step. Allocates nothing.
    void reset()
    {
        deletedEdges.clear();
        deletedVertices.clear();
        vertices.clear();
        edges.clear();
        madeVertices.clear();
        madeEdges.clear();
        updates.clear();
        values.clear();
        added.clear();
        computed.clear();
        referrerEdges.clear();
        vertexIndex.reset();
        images.reset();
        found = false;
        shape = nullptr;
    }
};

// The plan of a step: each thread keeps one whose records are reused from step
// to step, so a step allocates nothing for its bookkeeping once they have
// room; a step started while that one is in use (an observer rewriting during
// a step) gets a plan of its own.
class DirectedGraph::PlanLease {
public:
    PlanLease()
    {
        Spare* spare = &thisThreads();
        if (!spare->inUse) {
            m_spare = spare;
            m_plan = &spare->plan;
            spare->inUse = true;
        } else {
            m_own = std::make_unique<StepPlan>();
            m_plan = m_own.get();
        }
    }
    ~PlanLease()
    {
        if (m_own)
            return;
        m_plan->reset();
        m_spare->inUse = false;
    }
    PlanLease(const PlanLease&) = delete;
    PlanLease& operator=(const PlanLease&) = delete;

    StepPlan& plan() { return *m_plan; }

private:
    struct Spare {
        StepPlan plan;
        bool inUse = false;
    };
    // Reached once per lease (each reach of a thread-local variable of the
    // library is a call).
    static Spare& thisThreads()
    {
        static thread_local Spare spare;
        return spare;
    }

    Spare* m_spare = nullptr;
    StepPlan* m_plan = nullptr;
    std::unique_ptr<StepPlan> m_own;
};

namespace {

// Whether a rule's label is "*", as String's == compares (up to the first
// 0): asked at every kept element of every step, so without a call.
bool isWildcard(const String& label)
{
    const char* text = label;
    return text && text[0] == '*' && text[1] == 0;
}

const String temporaryNumber("__ID__");

// Takes the temporary number off a vertex the step made or kept. Such
// attributes are rare (a user's or a plug-in's own): while none exists in the
// process the walk is skipped, and the list's cursor is left where the walk
// that finds none leaves it.
void removeTemporaryNumber(AttributedObject* x)
{
    if (Attribute::temporaryNumberCount() == 0)
        x->getAttributes()->setCursor(nullptr);
    else
        x->removeAttribute(temporaryNumber);
}

// The computed attributes of a kept element, appended to out; false when a
// value cannot be computed.
bool computeAll(const AttributedObject* rule, SymbolTable* context, RuleExpressions* expressions,
                std::vector<std::unique_ptr<Attribute>>& out)
{
    for (const Attribute* a : *rule->getAttributes()) {
        out.emplace_back(computeRuleAttribute(a, context, expressions));
        if (!out.back())
            return false;
    }
    return true;
}

// The update of a kept host element, as AttributedObject::mergeAttributes
// (into an element with attributes) or setAttributes (into one without)
// would do it: an attribute of a computed one's name takes its value when it
// is of the same kind and stays as it is otherwise; a computed one whose name
// is new is added (and a later one of that name then counts as present).
// Takes the computed attributes that are used out of computed.
void planUpdate(StepUpdate& u, const AttributedObject* host, const String& label,
                std::vector<std::unique_ptr<Attribute>>& computed, std::vector<TakenValue>& values,
                std::vector<AddedAttribute>& added)
{
    if (!isWildcard(label)) {
        u.relabel = true;
        if (zx::sharedText::isShared(label))
            zx::sharedText::assignLabel(u.shared, label);
        else
            u.label = label;
    }
    const bool merging = !host->getAttributes()->isEmpty();
    u.firstValue = u.endValue = values.size();
    u.firstAdded = u.endAdded = added.size();
    for (std::unique_ptr<Attribute>& s : computed) {
        Attribute* mine = merging ? host->findAttribute(s->name()) : nullptr;
        if (mine) {
            if (canExchangeAttributeValues(mine, s.get()))
                values.push_back({mine, std::move(s)});
            continue;
        }
        AddedAttribute* earlier = nullptr;
        for (std::size_t i = u.firstAdded; merging && !earlier && i < added.size(); i++)
            if (added[i].attribute->name() == s->name())
                earlier = &added[i];
        if (earlier) {
            assignAttributeValue(earlier->attribute.get(), s.get());
            continue;
        }
        zx::ReadyNode<Attribute*> node(s.get());
        added.push_back({std::move(s), std::move(node)});
    }
    u.endValue = values.size();
    u.endAdded = added.size();
}

// Carries an update out; allocates nothing.
void applyUpdate(StepUpdate& u, AttributedObject* host, std::vector<TakenValue>& values,
                 std::vector<AddedAttribute>& added)
{
    if (!u.shared.isEmpty())
        host->setLabel(u.shared);
    else if (u.relabel)
        host->setLabel(std::move(u.label));
    for (std::size_t i = u.firstValue; i < u.endValue; i++)
        exchangeAttributeValues(values[i].mine, values[i].computed.get());
    for (std::size_t i = u.firstAdded; i < u.endAdded; i++) {
        host->getAttributes()->appendDetached(added[i].node.take());
        added[i].attribute.release();
    }
}

// Visits what a rule's step shape follows from, in a fixed order: the
// interface's pairs, the right-hand side's vertices, and its edges with their
// ends; each group after its size. Stops at the first visit that returns
// false, and then returns false.
template <class Visit>
bool walkRule(DirectedGraphRule* rule, Visit&& visit)
{
    auto size = [&](int n) { return visit(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(n))); };
    GraphMorphism* interface = rule->interface();
    for (List<MorphismPair>* pairs : {interface->getVertexPairs(), interface->getEdgePairs()}) {
        if (!size(pairs->count()))
            return false;
        for (auto* n = pairs->headNode(); n; n = n->next)
            if (!visit(n->item->from) || !visit(n->item->to))
                return false;
    }
    DirectedGraph* right = rule->rightSide();
    if (!size(right->vertexCount()))
        return false;
    for (auto* n = right->getVertices()->headNode(); n; n = n->next)
        if (!visit(*n->item))
            return false;
    if (!size(right->edgeCount()))
        return false;
    for (auto* n = right->getEdges()->headNode(); n; n = n->next)
        if (!visit(*n->item) || !visit((*n->item)->getSource()) || !visit((*n->item)->getTarget()))
            return false;
    return true;
}

// Asked at every step: a changed rule is told at its first difference.
bool hasShape(const StepShape& shape, DirectedGraphRule* rule)
{
    const void* const* at = shape.key.data();
    const void* const* end = at + shape.key.size();
    return walkRule(rule, [&](const void* p) { return at != end && *at++ == p; }) && at == end;
}

void makeShape(StepShape& shape, DirectedGraphRule* rule)
{
    walkRule(rule, [&](const void* p) {
        shape.key.push_back(p);
        return true;
    });
    GraphMorphism* interface = rule->interface();
    ElementMap leftOf;
    readPreimages(interface->getVertexPairs(), &leftOf);
    readPreimages(interface->getEdgePairs(), &leftOf);
    for (List<MorphismPair>* pairs : {interface->getVertexPairs(), interface->getEdgePairs()})
        for (auto& pair : *pairs)
            if (!shape.kept.contains(pair.from)) {
                shape.kept.insert(pair.from, 1);
                (pairs == interface->getVertexPairs() ? shape.keptVertices : shape.keptEdges)++;
            }

    DirectedGraph* right = rule->rightSide();
    PointerMap<const DirectedGraphVertex*, std::size_t> place;
    for (DirectedGraphVertex* r : *right->getVertices()) {
        AttributedObject** l = leftOf.find(r);
        place.insert(r, shape.vertices.size());
        shape.vertices.push_back({l ? *l : nullptr, StepShape::noPlace, StepShape::noPlace});
        shape.madeVertices += l ? 0 : 1;
    }
    for (DirectedGraphEdge* f : *right->getEdges()) {
        if (AttributedObject** l = leftOf.find(f)) {
            shape.edges.push_back({*l, StepShape::noPlace, StepShape::noPlace});
            continue;
        }
        const std::size_t* s = place.find(f->getSource());
        const std::size_t* t = place.find(f->getTarget());
        shape.edges.push_back({nullptr, s ? *s : StepShape::noPlace, t ? *t : StepShape::noPlace});
        shape.madeEdges++;
    }
}

// The rule's step shape, made afresh when the rule changed since it was made.
// Throws std::bad_alloc (the rule then has none).
const StepShape& shapeOf(DirectedGraphRule* rule, RuleExpressions* expressions)
{
    if (expressions->stepShape && hasShape(*expressions->stepShape, rule))
        return *expressions->stepShape;
    expressions->stepShape.reset();
    std::unique_ptr<StepShape, StepShapeDeleter> shape(new StepShape);
    makeShape(*shape, rule);
    expressions->stepShape = std::move(shape);
    return *expressions->stepShape;
}

}  // namespace

// ---- apply ---------------------------------------------------------------------------------

// Memory running out anywhere in an application (the search, the condition,
// the plan of the step) fails the step; the graph is as it was, apart from
// applications made before in mode 2.
int DirectedGraph::apply(GraphRule* rule, GraphMorphism* match, GraphObserver* observer)
{
    try {
        return applyAtGiven(rule, match, observer);
    } catch (const std::bad_alloc&) {
        return StepFailed;
    }
}

int DirectedGraph::apply(GraphRule* rule, int mode, GraphObserver* observer)
{
    try {
        return applyInMode(rule, mode, observer);
    } catch (const std::bad_alloc&) {
        return StepFailed;
    }
}

int DirectedGraph::applyAtGiven(GraphRule* rule, GraphMorphism* match, GraphObserver* observer)
{
    if (!rule)
        return NullRule;
    DirectedGraphRule* r = toDirectedGraphRule(rule);
    if (!r)
        return WrongRuleClass;
    if (!rule->isConsistent())
        return InconsistentRule;
    if (r->leftSide()->isEmpty())
        return rewrite(r, nullptr, observer) ? Applied : StepFailed;
    ElementMap images;
    if (!readMatch(this, r->leftSide(), match, &images))
        return NoAcceptableMatch;
    if (violatesDanglingCondition(r, match) || !rule->testCondition(match))
        return NoAcceptableMatch;
    return applyAt(r, match, observer, false);
}

int DirectedGraph::applyInMode(GraphRule* rule, int mode, GraphObserver* observer)
{
    if (!rule)
        return NullRule;
    DirectedGraphRule* r = toDirectedGraphRule(rule);
    if (!r)
        return WrongRuleClass;
    if (!rule->isConsistent())
        return InconsistentRule;
    if (r->leftSide()->isEmpty()) {
        if (!rewrite(r, nullptr, observer))
            return StepFailed;
        notify(observer, GraphObserver::RuleApplied, nullptr, nullptr);
        return Applied;
    }
    switch (mode) {
    case FirstMatch:
        return applyFirst(r, observer);
    case RandomMatch: {
        GraphMorphism m;
        if (!findMatch(rule, &m, 1))
            return NoMatch;
        return applyAt(r, &m, observer, true);
    }
    case AllMatches:
        return applyAll(r, observer);
    default:
        return UnknownMode;
    }
}

// The rule's bindings must be those of match: every caller tests the condition
// at match last before calling. found: match comes from this graph's search,
// just made; it is still taken as found when the observer removed nothing
// from the graph on hearing of it.
int DirectedGraph::applyAt(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer, bool found)
{
    const std::uint64_t removals = m_books->removals;
    notify(observer, GraphObserver::MatchFound, rule, match);
    if (!rewrite(rule, match, observer, found && removals == m_books->removals))
        return StepFailed;
    notify(observer, GraphObserver::RuleApplied, rule, match);
    return Applied;
}

// The matches come in the order of findAllMatches and the search stops at the
// first acceptable one; mappings that would fail the dangling test are not
// explored.
int DirectedGraph::applyFirst(DirectedGraphRule* rule, GraphObserver* observer)
{
    GraphMorphism m;
    MatchEngine engine(*this, *rule->leftSide(), MatchEngine::Labels::wildcard);
    engine.requireDanglingCondition(rule);
    bool found = engine.run(&m, 0, MatchEngine::Leaf::greedy, engine.testsConditionOf(rule, true));
    if (!found)
        return NoAcceptableMatch;
    return applyAt(rule, &m, observer, true);
}

// Every match is listed before the first rewrite (compactly: its pairs in
// order), then applied unless it shares a host element with one applied before
// it. A listed match that shares none still has all its elements: a step
// removes only images of its own match and edges at them.
int DirectedGraph::applyAll(DirectedGraphRule* rule, GraphObserver* observer)
{
    std::vector<MorphismPair> listed;
    std::size_t vertexPairs = 0, edgePairs = 0;
    {
        GraphMorphism m;
        MatchEngine engine(*this, *rule->leftSide(), MatchEngine::Labels::wildcard);
        engine.run(&m, 0, MatchEngine::Leaf::greedy, [&](GraphMorphism& found) {
            vertexPairs = static_cast<std::size_t>(found.getVertexPairs()->count());
            edgePairs = static_cast<std::size_t>(found.getEdgePairs()->count());
            for (const MorphismPair& pair : *found.getVertexPairs())
                listed.push_back(pair);
            for (const MorphismPair& pair : *found.getEdgePairs())
                listed.push_back(pair);
            return false;
        });
        if (engine.aborted())
            return NoMatch;
    }
    std::size_t size = vertexPairs + edgePairs;
    if (listed.empty() || size == 0)
        return NoMatch;
    PointerMap<const AttributedObject*, char> applied;
    for (std::size_t at = 0; at < listed.size() && !zx::searchAbortRequested(); at += size) {
        bool overlaps = false;
        for (std::size_t i = at; i < at + size && !overlaps; i++)
            overlaps = applied.contains(listed[i].to);
        if (overlaps)
            continue;
        GraphMorphism m;
        for (std::size_t i = at; i < at + vertexPairs; i++)
            m.getVertexPairs()->append(listed[i]);
        for (std::size_t i = at + vertexPairs; i < at + size; i++)
            m.getEdgePairs()->append(listed[i]);
        if (violatesDanglingCondition(rule, &m) || !rule->testCondition(&m))
            continue;
        if (applyAt(rule, &m, observer, false) != Applied)
            return StepFailed;
        for (std::size_t i = at; i < at + size; i++)
            applied.insert(listed[i].to, 1);
    }
    return Applied;
}

// ---- the rewriting step ---------------------------------------------------------------------

bool DirectedGraph::rewrite(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer)
{
    return rewrite(rule, match, observer, false);
}

bool DirectedGraph::rewrite(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer, bool found)
{
    if (!rule)
        return false;
    GraphMorphism* interface = rule->interface();
    bool merging;
    try {
        merging = match && interface && !interface->isInjective();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (merging)
        return rewriteMerging(rule, match, observer);
    return rewriteInjective(rule, match, observer, found);
}

// Rules that merge vertices are not supported: the step fails before it
// changes anything.
bool DirectedGraph::rewriteMerging(DirectedGraphRule*, GraphMorphism*, GraphObserver*)
{
    m_neighbourhoods.clear();
    return false;
}

bool DirectedGraph::rewriteInjective(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer,
                                     bool found)
{
    // The records live only during the step, whatever way it ends.
    struct Records {
        List<VertexNeighbourhood>& list;
        ~Records() { list.clear(); }
    } records{m_neighbourhoods};
    PlanLease lease;
    StepPlan& plan = lease.plan();
    plan.found = found && match;
    try {
        if (!rule->isConsistent() || !planStep(rule, match, plan))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    carryOut(plan, observer);
    return true;
}

// Works out the step against the graph as it is; false (nothing changed) when
// the step cannot be made. Throws std::bad_alloc (nothing changed either) when
// memory runs out.
bool DirectedGraph::planStep(DirectedGraphRule* rule, GraphMorphism* match, StepPlan& plan)
{
    DirectedGraph* left = rule->leftSide();
    ElementMap& images = plan.images;
    if (plan.found)
        readFoundMatch(match, &images);
    else if (!left->isEmpty() && !readMatch(this, left, match, &images))
        return false;
    RuleExpressions* expressions = expressionsOf(rule);
    const StepShape& shape = shapeOf(rule, expressions);

    // The images are elements of this graph (read above): no membership tests.
    // The interface's froms are elements of the left-hand side (the rule is
    // consistent), so as many distinct ones as it has elements keep them all.
    if (shape.keptEdges != static_cast<std::size_t>(left->edgeCount()))
        for (auto* e : *left->getEdges())
            if (!shape.kept.contains(e))
                plan.deletedEdges.push_back(imageEdge(images, e));
    if (shape.keptVertices != static_cast<std::size_t>(left->vertexCount()))
        for (auto* v : *left->getVertices())
            if (!shape.kept.contains(v))
                plan.deletedVertices.push_back(imageVertex(images, v));

    // The values are computed against the bindings of the latest test, which
    // the names of the texts resolve to once for as long as they last.
    expressions->bindingsTable = rule->getSymbolTable();
    expressions->stampKnown = false;
    plan.shape = &shape;
    if (!planVertices(rule, plan) || !planEdges(rule, plan))
        return false;

    if (!rule->getReferences()->isEmpty()) {
        // Referring vertices must be new: only a vertex the step makes gets
        // the referenced vertex's neighbours.
        DirectedGraph* right = rule->rightSide();
        plan.vertexIndex.reserve(static_cast<std::size_t>(right->vertexCount()));
        std::size_t i = 0;
        for (auto* n = right->getVertices()->headNode(); n; n = n->next)
            plan.vertexIndex.insert(*n->item, i++);
        for (auto& reference : *rule->getReferences())
            for (auto* w : reference.referring) {
                const std::size_t* at = plan.vertexIndex.find(zx::vertexKey(w));
                if (!at || !plan.vertices[*at].made)
                    return false;
            }
        if (!(storeNeighbourhoods(rule, match) && planReferrers(rule, plan)))
            return false;
    }
    reserveRoom(plan.madeVertices.size(), plan.madeEdges.size() + plan.referrerEdges.size());
    return true;
}

RuleExpressions* DirectedGraph::expressionsOf(DirectedGraphRule* rule)
{
    if (!rule->m_expressions)
        rule->m_expressions = std::make_unique<RuleExpressions>();
    return rule->m_expressions.get();
}

// Attribute values in the order the step would compute them: the vertices of
// the right-hand side, then its edges. The bindings are copies made at the
// condition test, so computing them before the deletions changes nothing.
bool DirectedGraph::planVertices(DirectedGraphRule* rule, StepPlan& plan)
{
    const StepShape& shape = *plan.shape;
    DirectedGraph* right = rule->rightSide();
    SymbolTable* context = rule->getSymbolTable();
    RuleExpressions* expressions = expressionsOf(rule);
    const std::size_t count = shape.vertices.size();
    plan.vertices.reserve(count);
    plan.madeVertices.reserve(shape.madeVertices);
    plan.updates.reserve(count - shape.madeVertices + shape.edges.size() - shape.madeEdges);
    const StepShape::Part* part = shape.vertices.data();
    const char* prepared[8];
    std::size_t preparedCount = 0;
    // The list is in the order the shape was checked against just before.
    for (auto* n = right->storedVertices().headNode(); n; n = n->next) {
        DirectedGraphVertex* r = *n->item;
        // Room for the label index to follow the new and relabelled vertices
        // (a kept vertex whose rule label is "*" keeps its label).
        if (const AttributedObject* l = (part++)->left) {
            DirectedGraphVertex* host = imageVertex(plan.images, l);
            if (!host)
                return false;
            if (!isWildcard(r->label()))
                m_books->order.prepareRelabel(host, r->label(), count);
            plan.vertices.push_back({host, false});
            if (!computeAll(r, context, expressions, plan.computed))
                return false;
            plan.updates.emplace_back();
            planUpdate(plan.updates.back(), host, r->label(), plan.computed, plan.values, plan.added);
            plan.computed.clear();
            continue;
        }
        // Room for count vertices of a label is made once: the rule's labels
        // are mostly shared texts, the same text for the same label.
        const char* text = r->label();
        if (!text || std::find(prepared, prepared + preparedCount, text) == prepared + preparedCount) {
            m_books->order.prepare(r->label(), count);
            if (text && preparedCount < std::size(prepared))
                prepared[preparedCount++] = text;
        }
        DirectedGraphVertex* host = plan.madeVertices.emplace_back().vertex.get();
        plan.vertices.push_back({host, true});
        // Not in any graph yet and without attributes: the computed ones go
        // straight into its list, as they are, in order.
        if (!computeRuleAttributes(r, context, expressions, host->getAttributes()))
            return false;
        host->setLabel(r->label());
        removeTemporaryNumber(host);
    }
    return true;
}

bool DirectedGraph::planEdges(DirectedGraphRule* rule, StepPlan& plan)
{
    const StepShape& shape = *plan.shape;
    DirectedGraph* right = rule->rightSide();
    SymbolTable* context = rule->getSymbolTable();
    RuleExpressions* expressions = expressionsOf(rule);
    plan.edges.reserve(shape.edges.size());
    plan.madeEdges.reserve(shape.madeEdges);
    const StepShape::Part* part = shape.edges.data();
    for (DirectedGraphEdge* f : *right->getEdges()) {
        const StepShape::Part& p = *part++;
        if (p.left) {
            DirectedGraphEdge* host = imageEdge(plan.images, p.left);
            if (!host)
                return false;
            plan.edges.push_back({host, false});
            if (!computeAll(f, context, expressions, plan.computed))
                return false;
            plan.updates.emplace_back();
            planUpdate(plan.updates.back(), host, f->label(), plan.computed, plan.values, plan.added);
            plan.computed.clear();
            continue;
        }
        if (p.source == StepShape::noPlace || p.target == StepShape::noPlace)
            return false;
        DirectedGraphEdge* host =
            plan.madeEdges.emplace_back(plan.vertices[p.source].host, plan.vertices[p.target].host).edge.get();
        plan.edges.push_back({host, true});
        if (!computeRuleAttributes(f, context, expressions, host->getAttributes()))
            return false;
        host->setLabel(f->label());
    }
    return true;
}

// The edges that join each referring vertex to the surviving neighbours of
// its referenced vertex's image: successors first, then predecessors.
bool DirectedGraph::planReferrers(DirectedGraphRule* rule, StepPlan& plan)
{
    for (auto& reference : *rule->getReferences()) {
        VertexNeighbourhood* around =
            findNeighbourhood(const_cast<DirectedGraphVertex*>(zx::vertexKey(reference.vertex)));
        if (!around)
            return false;
        for (auto* w : reference.referring) {
            DirectedGraphVertex* made = plan.vertices[*plan.vertexIndex.find(zx::vertexKey(w))].host;
            for (auto* s : around->successors)
                plan.referrerEdges.emplace_back(made, s);
            for (auto* p : around->predecessors)
                plan.referrerEdges.emplace_back(p, made);
        }
    }
    return true;
}

// Deletes, then updates and links in; allocates nothing.
void DirectedGraph::carryOut(StepPlan& plan, GraphObserver* observer)
{
    // A deleted edge is the image of a left-hand-side edge, so its ends are
    // images of left-hand-side vertices: vertices of this graph until the
    // vertices go below.
    for (DirectedGraphEdge* e : plan.deletedEdges)
        removeEdgeBetweenVertices(e);
    // Edges still at a deleted vertex's image are those the dangling test let
    // through at referenced vertices; they go with the vertex.
    for (DirectedGraphVertex* v : plan.deletedVertices)
        removeVertex(v);
    if (m_neighbourhoods.isEmpty())
        notify(observer, GraphObserver::IntermediateGraph, nullptr, nullptr);

    ReadyVertex* madeVertex = plan.madeVertices.data();
    StepUpdate* update = plan.updates.data();
    for (StepPlan::Vertex& v : plan.vertices) {
        if (v.made) {
            link(*madeVertex++);
            continue;
        }
        applyUpdate(*update++, v.host, plan.values, plan.added);
        removeTemporaryNumber(v.host);
    }
    ReadyEdge* madeEdge = plan.madeEdges.data();
    for (StepPlan::Edge& e : plan.edges) {
        if (e.made)
            link(*madeEdge++);
        else
            applyUpdate(*update++, e.host, plan.values, plan.added);
    }
    for (ReadyEdge& r : plan.referrerEdges)
        link(r);
}

bool DirectedGraph::storeNeighbourhoods(DirectedGraphRule* rule, GraphMorphism* match)
{
    m_neighbourhoods.clear();
    if (!rule || !match)
        return false;
    // A neighbour survives the step when it is no image of the match or the
    // image of a kept vertex.
    GraphMorphism* interface = rule->interface();
    PointerMap<const AttributedObject*, char> doomed;
    for (auto& pair : *match->getVertexPairs())
        if (!(interface && interface->findVertexPair(pair.from)) && !doomed.contains(pair.to))
            doomed.insert(pair.to, 1);
    for (auto& reference : *rule->getReferences()) {
        DirectedGraphVertex* h = zx::vertexIn(this, imageUnderMatch(match, reference.vertex));
        if (!h) {
            m_neighbourhoods.clear();
            return false;
        }
        VertexNeighbourhood record;
        record.vertex = const_cast<DirectedGraphVertex*>(zx::vertexKey(reference.vertex));
        for (auto* e : *h->getOutgoing())
            if (!doomed.contains(e->getTarget()) && !record.successors.append(e->getTarget()))
                throw std::bad_alloc();
        for (auto* e : *h->getIncoming())
            if (!doomed.contains(e->getSource()) && !record.predecessors.append(e->getSource()))
                throw std::bad_alloc();
        if (!m_neighbourhoods.append(record))
            throw std::bad_alloc();
    }
    return true;
}

VertexNeighbourhood* DirectedGraph::findNeighbourhood(DirectedGraphVertex* v)
{
    for (auto* n = m_neighbourhoods.headNode(); n; n = n->next)
        if (n->item->vertex == v)
            return n->item;
    return nullptr;
}
