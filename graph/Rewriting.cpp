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

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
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

// What changes on an element a step keeps: its label (unless the rule's is
// "*"), the values its attributes take over (by exchanging them with the
// computed attributes), the computed attributes it gains.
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
    std::vector<std::pair<Attribute*, std::unique_ptr<Attribute>>> values;
    std::vector<AddedAttribute> added;
};

}  // namespace

// What a step does, worked out before the graph changes, with everything it
// needs memory for.
struct DirectedGraph::StepPlan {
    // A right-hand-side vertex or edge: its host element (the kept one, or
    // the one made for it) and either the made element or the update.
    struct Vertex {
        DirectedGraphVertex* rule;
        DirectedGraphVertex* host;
        std::optional<ReadyVertex> made;
        StepUpdate update;
    };
    struct Edge {
        DirectedGraphEdge* rule;
        DirectedGraphEdge* host;
        std::optional<ReadyEdge> made;
        StepUpdate update;
    };

    StepPlan() = default;
    StepPlan(const StepPlan&) = delete;
    StepPlan& operator=(const StepPlan&) = delete;

    std::vector<DirectedGraphEdge*> deletedEdges;
    std::vector<DirectedGraphVertex*> deletedVertices;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<ReadyEdge> referrerEdges;  // joining referring vertices to the neighbourhoods
    bool found = false;  // the match comes from this graph's search, made just before the step
    PointerMap<const DirectedGraphVertex*, std::size_t> vertexIndex;  // right-hand-side vertex -> place
    ElementMap images;  // left-hand-side element -> its image under the match
    ElementMap leftOf;  // right-hand-side element -> its left-hand-side preimage
    PointerMap<const AttributedObject*, char> kept;  // left-hand-side elements of the interface

    // Empties the plan (what it made and did not link is freed), keeping the
    // room of its records for the next step. Allocates nothing.
    void reset()
    {
        deletedEdges.clear();
        deletedVertices.clear();
        vertices.clear();
        edges.clear();
        referrerEdges.clear();
        vertexIndex.reset();
        images.reset();
        leftOf.reset();
        kept.reset();
        found = false;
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

const String wildcard("*");
const String temporaryNumber("__ID__");

// The computed attributes of one element, deleted with the object unless
// handed on.
struct Computed {
    Computed() = default;
    Computed(const Computed&) = delete;
    Computed& operator=(const Computed&) = delete;
    ~Computed() { deleteAttributes(&list); }

    // The first attribute, which the caller now owns; null when none is left.
    Attribute* take()
    {
        if (list.isEmpty())
            return nullptr;
        Attribute* a = *list.headNode()->item;
        list.removeFirst();
        return a;
    }

    List<Attribute*> list;
};

// Takes the temporary number off as removeAttribute does (its list's cursor
// ends where that walk leaves it); only names that start as it does are
// compared in full.
void removeTemporaryNumber(AttributedObject* x)
{
    List<Attribute*>* list = x->getAttributes();
    for (auto* n = list->headNode(); n; n = n->next) {
        const char* name = (*n->item)->name().cstr();
        if (name && name[0] == '_' && (*n->item)->name() == temporaryNumber) {
            x->removeAttribute(temporaryNumber);
            return;
        }
    }
    list->setCursor(nullptr);
}

// A made element (not in any graph yet, no attributes) gets the computed
// attributes as they are, in order: computed straight into its list.
bool computeInto(AttributedObject* made, const AttributedObject* rule, SymbolTable* context,
                 RuleExpressions* expressions)
{
    return computeRuleAttributes(rule, context, expressions, made->getAttributes());
}

// The update of a kept host element, as AttributedObject::mergeAttributes
// (into an element with attributes) or setAttributes (into one without)
// would do it: an attribute of a computed one's name takes its value when it
// is of the same kind and stays as it is otherwise; a computed one whose name
// is new is added (and a later one of that name then counts as present).
void planUpdate(StepUpdate& u, const AttributedObject* host, const String& label,
                Computed& computed)
{
    if (label != wildcard) {
        u.relabel = true;
        if (zx::sharedText::isShared(label))
            zx::sharedText::assign(u.shared, label);
        else
            u.label = label;
    }
    const bool merging = !host->getAttributes()->isEmpty();
    while (Attribute* a = computed.take()) {
        std::unique_ptr<Attribute> s(a);
        Attribute* mine = merging ? host->findAttribute(s->name()) : nullptr;
        if (mine) {
            if (canExchangeAttributeValues(mine, s.get()))
                u.values.emplace_back(mine, std::move(s));
            continue;
        }
        AddedAttribute* earlier = nullptr;
        for (auto& added : u.added)
            if (merging && !earlier && added.attribute->name() == s->name())
                earlier = &added;
        if (earlier) {
            assignAttributeValue(earlier->attribute.get(), s.get());
            continue;
        }
        zx::ReadyNode<Attribute*> node(s.get());
        u.added.push_back({std::move(s), std::move(node)});
    }
}

// Carries an update out; allocates nothing.
void applyUpdate(StepUpdate& u, AttributedObject* host)
{
    if (!u.shared.isEmpty())
        host->setLabel(u.shared);
    else if (u.relabel)
        host->setLabel(std::move(u.label));
    for (auto& value : u.values)
        exchangeAttributeValues(value.first, value.second.get());
    for (auto& added : u.added) {
        host->getAttributes()->appendDetached(added.node.take());
        added.attribute.release();
    }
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
    GraphMorphism* interface = rule->interface();
    readPreimages(interface->getVertexPairs(), &plan.leftOf);
    readPreimages(interface->getEdgePairs(), &plan.leftOf);
    PointerMap<const AttributedObject*, char>& kept = plan.kept;
    for (List<MorphismPair>* pairs : {interface->getVertexPairs(), interface->getEdgePairs()})
        for (auto& pair : *pairs)
            kept.insert(pair.from, 1);

    // The images are elements of this graph (read above): no membership tests.
    for (auto* e : *left->getEdges())
        if (!kept.contains(e))
            plan.deletedEdges.push_back(imageEdge(images, e));
    for (auto* v : *left->getVertices())
        if (!kept.contains(v))
            plan.deletedVertices.push_back(imageVertex(images, v));

    // The values are computed against the bindings of the latest test, which
    // the names of the texts resolve to once for as long as they last.
    RuleExpressions* expressions = expressionsOf(rule);
    expressions->bindingsTable = rule->getSymbolTable();
    expressions->stampKnown = false;
    if (!planVertices(rule, plan) || !planEdges(rule, plan))
        return false;

    // Referring vertices must be new: only a vertex the step makes gets the
    // referenced vertex's neighbours.
    for (auto& reference : *rule->getReferences())
        for (auto* w : reference.referring) {
            const std::size_t* i = plan.vertexIndex.find(zx::vertexKey(w));
            if (!i || !plan.vertices[*i].made)
                return false;
        }
    if (!rule->getReferences()->isEmpty() && !(storeNeighbourhoods(rule, match) && planReferrers(rule, plan)))
        return false;

    std::size_t madeVertices = 0, madeEdges = plan.referrerEdges.size();
    for (const StepPlan::Vertex& v : plan.vertices)
        madeVertices += v.made ? 1 : 0;
    for (const StepPlan::Edge& e : plan.edges)
        madeEdges += e.made ? 1 : 0;
    reserveRoom(madeVertices, madeEdges);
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
    DirectedGraph* right = rule->rightSide();
    SymbolTable* context = rule->getSymbolTable();
    RuleExpressions* expressions = expressionsOf(rule);
    plan.vertices.reserve(static_cast<std::size_t>(right->vertexCount()));
    plan.vertexIndex.reserve(static_cast<std::size_t>(right->vertexCount()));
    for (DirectedGraphVertex* r : *right->getVertices()) {
        plan.vertices.push_back({r, nullptr, std::nullopt, {}});
        StepPlan::Vertex& v = plan.vertices.back();
        plan.vertexIndex.insert(r, plan.vertices.size() - 1);
        // Room for the label index to follow the new and relabelled vertices
        // (a kept vertex whose rule label is "*" keeps its label).
        if (AttributedObject** l = plan.leftOf.find(r)) {
            v.host = imageVertex(plan.images, *l);
            if (!v.host)
                return false;
            if (r->label() != wildcard) {
                m_books->order.prepareRelabel(v.host, r->label(), static_cast<std::size_t>(right->vertexCount()));
            }
        } else {
            m_books->order.prepare(r->label(), static_cast<std::size_t>(right->vertexCount()));
        }
        if (v.host) {
            Computed computed;
            if (!computeRuleAttributes(r, context, expressions, &computed.list))
                return false;
            planUpdate(v.update, v.host, r->label(), computed);
            continue;
        }
        v.made.emplace();
        v.host = v.made->vertex.get();
        if (!computeInto(v.host, r, context, expressions))
            return false;
        v.host->setLabel(r->label());
        removeTemporaryNumber(v.host);
    }
    return true;
}

bool DirectedGraph::planEdges(DirectedGraphRule* rule, StepPlan& plan)
{
    DirectedGraph* right = rule->rightSide();
    SymbolTable* context = rule->getSymbolTable();
    RuleExpressions* expressions = expressionsOf(rule);
    plan.edges.reserve(static_cast<std::size_t>(right->edgeCount()));
    for (DirectedGraphEdge* f : *right->getEdges()) {
        plan.edges.push_back({f, nullptr, std::nullopt, {}});
        StepPlan::Edge& e = plan.edges.back();
        const std::size_t* s = nullptr;
        const std::size_t* t = nullptr;
        if (AttributedObject** l = plan.leftOf.find(f)) {
            e.host = imageEdge(plan.images, *l);
            if (!e.host)
                return false;
        } else {
            s = plan.vertexIndex.find(f->getSource());
            t = plan.vertexIndex.find(f->getTarget());
            if (!s || !t)
                return false;
        }
        if (e.host) {
            Computed computed;
            if (!computeRuleAttributes(f, context, expressions, &computed.list))
                return false;
            planUpdate(e.update, e.host, f->label(), computed);
            continue;
        }
        e.made.emplace(plan.vertices[*s].host, plan.vertices[*t].host);
        e.host = e.made->edge.get();
        if (!computeInto(e.host, f, context, expressions))
            return false;
        e.host->setLabel(f->label());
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

    for (StepPlan::Vertex& v : plan.vertices) {
        if (v.made) {
            link(*v.made);
            continue;
        }
        applyUpdate(v.update, v.host);
        removeTemporaryNumber(v.host);
    }
    for (StepPlan::Edge& e : plan.edges) {
        if (e.made)
            link(*e.made);
        else
            applyUpdate(e.update, e.host);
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
