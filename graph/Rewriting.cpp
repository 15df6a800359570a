// Applying rules to a DirectedGraph: the two apply operations with their modes
// and result codes, and the rewriting step.
//
// A step is planned completely before it touches the graph: the match is
// checked, every right-hand-side attribute value computed, every new edge's
// ends and every referring vertex resolved, and the neighbourhoods of the
// referenced vertices recorded. Only then are the images of deleted elements
// removed and the right-hand side's elements updated and created, which cannot
// fail but for want of memory. So a step that fails leaves the graph as it was.

#include <utility>
#include <vector>

#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "graph/internal/ElementKeys.h"
#include "graph/internal/MatchEngine.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/RuleAttributes.h"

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

void notify(GraphObserver* observer, int event, void* rule, void* match)
{
    if (observer)
        observer->notify(event, rule, match, nullptr, nullptr);
}

}  // namespace

// What a step does, worked out before the graph changes.
struct DirectedGraph::StepPlan {
    // A right-hand-side vertex or edge: its host element (null for a new one
    // until it is made) and the attributes it gets.
    struct Vertex {
        DirectedGraphVertex* rule;
        DirectedGraphVertex* host;
        List<Attribute*> attributes;
    };
    struct Edge {
        DirectedGraphEdge* rule;
        DirectedGraphEdge* host;
        std::size_t source;  // new edges: the plan's vertices at the ends
        std::size_t target;
        List<Attribute*> attributes;
    };

    StepPlan() = default;
    StepPlan(const StepPlan&) = delete;
    StepPlan& operator=(const StepPlan&) = delete;
    ~StepPlan()
    {
        for (Vertex& v : vertices)
            deleteAttributes(&v.attributes);
        for (Edge& e : edges)
            deleteAttributes(&e.attributes);
    }

    std::vector<DirectedGraphEdge*> deletedEdges;
    std::vector<DirectedGraphVertex*> deletedVertices;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    PointerMap<const DirectedGraphVertex*, std::size_t> vertexIndex;  // right-hand-side vertex -> place
};

// ---- apply ---------------------------------------------------------------------------------

int DirectedGraph::apply(GraphRule* rule, GraphMorphism* match, GraphObserver* observer)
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
    return applyAt(r, match, observer);
}

int DirectedGraph::apply(GraphRule* rule, int mode, GraphObserver* observer)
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
        return applyAt(r, &m, observer);
    }
    case AllMatches:
        return applyAll(r, observer);
    default:
        return UnknownMode;
    }
}

// The rule's bindings must be those of match: every caller tests the condition
// at match last before calling.
int DirectedGraph::applyAt(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer)
{
    notify(observer, GraphObserver::MatchFound, rule, match);
    if (!rewrite(rule, match, observer))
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
    bool found = engine.run(&m, 0, MatchEngine::Leaf::greedy,
                            [rule](GraphMorphism& candidate) { return rule->testCondition(&candidate); });
    if (!found)
        return NoAcceptableMatch;
    return applyAt(rule, &m, observer);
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
    }
    std::size_t size = vertexPairs + edgePairs;
    if (listed.empty() || size == 0)
        return NoMatch;
    PointerMap<const AttributedObject*, char> applied;
    for (std::size_t at = 0; at < listed.size(); at += size) {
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
        if (applyAt(rule, &m, observer) != Applied)
            return StepFailed;
        for (std::size_t i = at; i < at + size; i++)
            applied.insert(listed[i].to, 1);
    }
    return Applied;
}

// ---- the rewriting step ---------------------------------------------------------------------

bool DirectedGraph::rewrite(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer)
{
    if (!rule)
        return false;
    GraphMorphism* interface = rule->interface();
    if (match && interface && !interface->isInjective())
        return rewriteMerging(rule, match, observer);
    return rewriteInjective(rule, match, observer);
}

// Rules that merge vertices are not supported: the step fails before it
// changes anything.
bool DirectedGraph::rewriteMerging(DirectedGraphRule*, GraphMorphism*, GraphObserver*)
{
    m_neighbourhoods.clear();
    return false;
}

bool DirectedGraph::rewriteInjective(DirectedGraphRule* rule, GraphMorphism* match, GraphObserver* observer)
{
    // The records live only during the step, whatever way it ends.
    struct Records {
        List<VertexNeighbourhood>& list;
        ~Records() { list.clear(); }
    } records{m_neighbourhoods};
    if (!rule->isConsistent())
        return false;
    StepPlan plan;
    if (!planStep(rule, match, plan))
        return false;
    carryOut(plan, observer);
    return connectReferrers(rule, plan);
}

// Works out the step against the graph as it is; false (nothing changed) when
// the step cannot be made.
bool DirectedGraph::planStep(DirectedGraphRule* rule, GraphMorphism* match, StepPlan& plan)
{
    DirectedGraph* left = rule->leftSide();
    DirectedGraph* right = rule->rightSide();
    GraphMorphism* interface = rule->interface();
    ElementMap images;
    if (!left->isEmpty() && !readMatch(this, left, match, &images))
        return false;
    ElementMap leftOf;  // right-hand-side element -> its left-hand-side preimage
    readPreimages(interface->getVertexPairs(), &leftOf);
    readPreimages(interface->getEdgePairs(), &leftOf);
    PointerMap<const AttributedObject*, char> kept;
    for (List<MorphismPair>* pairs : {interface->getVertexPairs(), interface->getEdgePairs()})
        for (auto& pair : *pairs)
            kept.insert(pair.from, 1);

    for (auto* e : *left->getEdges())
        if (!kept.contains(e))
            plan.deletedEdges.push_back(zx::edgeIn(this, imageIn(images, e)));
    for (auto* v : *left->getVertices())
        if (!kept.contains(v))
            plan.deletedVertices.push_back(zx::vertexIn(this, imageIn(images, v)));

    // Attribute values in the order the step would compute them: the vertices
    // of the right-hand side, then its edges. The bindings are copies made at
    // the condition test, so computing them before the deletions changes nothing.
    SymbolTable* context = rule->getSymbolTable();
    if (!rule->m_expressions)
        rule->m_expressions = std::make_unique<RuleExpressions>();
    RuleExpressions* expressions = rule->m_expressions.get();
    plan.vertices.reserve(static_cast<std::size_t>(right->vertexCount()));
    plan.vertexIndex.reserve(static_cast<std::size_t>(right->vertexCount()));
    for (DirectedGraphVertex* r : *right->getVertices()) {
        plan.vertices.push_back({r, nullptr, {}});
        StepPlan::Vertex& v = plan.vertices.back();
        plan.vertexIndex.insert(v.rule, plan.vertices.size() - 1);
        if (AttributedObject** l = leftOf.find(v.rule)) {
            v.host = zx::vertexIn(this, imageIn(images, *l));
            if (!v.host)
                return false;
        }
        if (!computeRuleAttributes(v.rule, context, expressions, &v.attributes))
            return false;
    }
    plan.edges.reserve(static_cast<std::size_t>(right->edgeCount()));
    for (DirectedGraphEdge* f : *right->getEdges()) {
        plan.edges.push_back({f, nullptr, 0, 0, {}});
        StepPlan::Edge& e = plan.edges.back();
        if (AttributedObject** l = leftOf.find(e.rule)) {
            e.host = zx::edgeIn(this, imageIn(images, *l));
            if (!e.host)
                return false;
        } else {
            const std::size_t* s = plan.vertexIndex.find(e.rule->getSource());
            const std::size_t* t = plan.vertexIndex.find(e.rule->getTarget());
            if (!s || !t)
                return false;
            e.source = *s;
            e.target = *t;
        }
        if (!computeRuleAttributes(e.rule, context, expressions, &e.attributes))
            return false;
    }

    // Referring vertices must be new: only a vertex the step makes gets the
    // referenced vertex's neighbours.
    for (auto& reference : *rule->getReferences())
        for (auto* w : reference.referring) {
            const std::size_t* i = plan.vertexIndex.find(zx::vertexKey(w));
            if (!i || plan.vertices[*i].host)
                return false;
        }
    return rule->getReferences()->isEmpty() || storeNeighbourhoods(rule, match);
}

// Deletes, then updates and creates; the neighbourhoods are joined by
// connectReferrers.
void DirectedGraph::carryOut(StepPlan& plan, GraphObserver* observer)
{
    for (DirectedGraphEdge* e : plan.deletedEdges)
        removeEdge(e);
    // Edges still at a deleted vertex's image are those the dangling test let
    // through at referenced vertices; they go with the vertex.
    for (DirectedGraphVertex* v : plan.deletedVertices)
        removeVertex(v);
    if (m_neighbourhoods.isEmpty())
        notify(observer, GraphObserver::IntermediateGraph, nullptr, nullptr);

    static const String wildcard("*");
    static const String temporaryNumber("__ID__");
    for (StepPlan::Vertex& v : plan.vertices) {
        if (v.host) {
            if (v.rule->label() != wildcard)
                v.host->setLabel(v.rule->label());
        } else {
            v.host = addVertex();
            if (!v.host)
                continue;
            v.host->setLabel(v.rule->label());
        }
        applyRuleAttributes(v.host, &v.attributes);
        v.host->removeAttribute(temporaryNumber);
    }
    for (StepPlan::Edge& e : plan.edges) {
        if (e.host) {
            if (e.rule->label() != wildcard)
                e.host->setLabel(e.rule->label());
        } else {
            DirectedGraphVertex* s = plan.vertices[e.source].host;
            DirectedGraphVertex* t = plan.vertices[e.target].host;
            e.host = s && t ? addEdge(s, t) : nullptr;
            if (!e.host)
                continue;
            e.host->setLabel(e.rule->label());
        }
        applyRuleAttributes(e.host, &e.attributes);
    }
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
            if (!doomed.contains(e->getTarget()))
                record.successors.append(e->getTarget());
        for (auto* e : *h->getIncoming())
            if (!doomed.contains(e->getSource()))
                record.predecessors.append(e->getSource());
        m_neighbourhoods.append(record);
    }
    return true;
}

bool DirectedGraph::connectReferrers(DirectedGraphRule* rule, StepPlan& plan)
{
    for (auto& reference : *rule->getReferences()) {
        VertexNeighbourhood* around =
            findNeighbourhood(const_cast<DirectedGraphVertex*>(zx::vertexKey(reference.vertex)));
        if (!around)
            return false;
        for (auto* w : reference.referring) {
            const std::size_t* i = plan.vertexIndex.find(zx::vertexKey(w));
            DirectedGraphVertex* made = i ? plan.vertices[*i].host : nullptr;
            if (!made)
                return false;
            for (auto* s : around->successors)
                if (!addEdge(made, s))
                    return false;
            for (auto* p : around->predecessors)
                if (!addEdge(p, made))
                    return false;
        }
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
