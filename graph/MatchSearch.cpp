// The match operations of DirectedGraph and their free helpers; the search
// itself is MatchEngine.

#include "graph/MatchSearch.h"

#include "graph/internal/ElementKeys.h"
#include "graph/internal/ListOrder.h"
#include "graph/internal/MatchEngine.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/DirectedGraphIndex.h"
#include "graph/internal/VertexOrder.h"

// Strictly greater: the list's quicksort moves elements that the predicate
// places before the pivot past it from both sides, so with "at least" it can
// leave a list unsorted (degrees 0, 2 stay in that order).
int higherDegreeFirst(DirectedGraphVertex** a, DirectedGraphVertex** b)
{
    return (*a)->inDegree() + (*a)->outDegree() > (*b)->inDegree() + (*b)->outDegree();
}

// ---- searches with a rule -------------------------------------------------------------

namespace {

// The rule as one the searches take, else null (asked once per search: the
// check compares the class name).
DirectedGraphRule* searchedRule(GraphRule* rule, GraphMorphism* match)
{
    return match ? toDirectedGraphRule(rule) : nullptr;
}

}  // namespace

int DirectedGraph::findMatch(GraphRule* rule, GraphMorphism* match, int shuffle)
{
    DirectedGraphRule* r = searchedRule(rule, match);
    DirectedGraph* pattern = r ? r->leftSide() : nullptr;
    if (!pattern)
        return 0;
    match->clear();
    zx::sortInPlace(*pattern->getVertices(), higherDegreeFirst);
    if (shuffle)
        m_books->order.shuffle();
    MatchEngine engine(*this, *pattern, MatchEngine::Labels::wildcard);
    engine.requireDanglingCondition(r);
    engine.fetchAhead(rule->hasCondition());
    return engine.run(match, 0, MatchEngine::Leaf::backtracking, engine.testsConditionOf(rule, true)) ? 1 : 0;
}

// The given pairs are checked before anything changes: the search follows their
// images' edges, so each must be a vertex of this graph.
int DirectedGraph::completeMatch(GraphRule* rule, GraphMorphism* match)
{
    DirectedGraphRule* r = searchedRule(rule, match);
    DirectedGraph* pattern = r ? r->leftSide() : nullptr;
    if (!pattern)
        return 0;
    PointerMap<const AttributedObject*, char> froms, tos;
    for (const MorphismPair& p : *match->getVertexPairs()) {
        if (!zx::vertexIn(pattern, p.from) || !zx::vertexIn(this, p.to) || froms.contains(p.from)
            || tos.contains(p.to))
            return 0;
        froms.insert(p.from, 1);
        tos.insert(p.to, 1);
    }
    match->clearEdgePairs();
    // The mapped vertices go first, in reverse order of their places, the others
    // after them in their order.
    std::vector<DirectedGraphVertex*> mapped, others;
    for (auto* v : *pattern->getVertices())
        (froms.contains(v) ? mapped : others).push_back(v);
    auto* node = pattern->getVertices()->headNode();
    for (auto it = mapped.rbegin(); it != mapped.rend(); ++it, node = node->next)
        *node->item = *it;
    for (auto it = others.begin(); it != others.end(); ++it, node = node->next)
        *node->item = *it;
    MatchEngine engine(*this, *pattern, MatchEngine::Labels::wildcard);
    engine.requireDanglingCondition(r);
    return engine.run(match, static_cast<int>(mapped.size()), MatchEngine::Leaf::backtracking,
                      engine.testsConditionOf(rule, false))
        ? 1
        : 0;
}

// ---- structural searches ---------------------------------------------------------------

List<GraphMorphism> DirectedGraph::findAllMatches(DirectedGraph* pattern)
{
    List<GraphMorphism> matches;
    if (!pattern)
        return matches;
    GraphMorphism m;
    MatchEngine engine(*this, *pattern, MatchEngine::Labels::wildcard);
    engine.run(&m, 0, MatchEngine::Leaf::greedy, [&matches](GraphMorphism& found) {
        matches.append(found);
        return false;
    });
    // A search given up finds nothing, not the part it had found.
    if (engine.aborted())
        matches.clear();
    return matches;
}

bool DirectedGraph::findPatternMatch(DirectedGraph* pattern, GraphMorphism* match)
{
    if (!pattern || !match)
        return false;
    match->clear();
    zx::sortInPlace(*pattern->getVertices(), higherDegreeFirst);
    MatchEngine engine(*this, *pattern, MatchEngine::Labels::wildcard);
    return engine.run(match, 0, MatchEngine::Leaf::greedy, [](GraphMorphism&) { return true; });
}

bool DirectedGraph::isIsomorphic(DirectedGraph* other)
{
    if (!other || other->vertexCount() != vertexCount() || other->edgeCount() != edgeCount())
        return false;
    GraphMorphism m;
    MatchEngine engine(*this, *other, MatchEngine::Labels::exact);
    return engine.run(&m, 0, MatchEngine::Leaf::greedy, [](GraphMorphism&) { return true; });
}

// Every edge at the image of a deleted, unreferenced vertex must be an image of
// the match; the image's own lists hold all its edges, so only they are walked.
bool DirectedGraph::violatesDanglingCondition(DirectedGraphRule* rule, GraphMorphism* match)
{
    DirectedGraph* pattern = rule ? rule->leftSide() : nullptr;
    if (!pattern || !match)
        return false;
    GraphMorphism* interface = rule->interface();
    PointerMap<const AttributedObject*, char> edgeImages;
    edgeImages.reserve(static_cast<std::size_t>(match->getEdgePairs()->count()));
    for (auto& pair : *match->getEdgePairs())
        if (pair.to)
            edgeImages.insert(pair.to, 1);
    for (DirectedGraphVertex* v : *pattern->getVertices()) {
        if ((interface && interface->findVertexPair(v)) || rule->isReferenced(v))
            continue;
        MorphismPair* p = match->findVertexPairFrom(v);
        DirectedGraphVertex* h = p ? zx::vertexIn(this, p->to) : nullptr;
        if (!h)
            return true;
        for (List<DirectedGraphEdge*>* edges : {h->getIncoming(), h->getOutgoing()})
            for (auto* e : *edges)
                if (!edgeImages.contains(e))
                    return true;
    }
    return false;
}

// ---- partner lookups ----------------------------------------------------------------------

DirectedGraphVertex* hostVertexOfLeftSide(DirectedGraphRule*, GraphMorphism* match, DirectedGraphVertex* v)
{
    MorphismPair* p = match && v ? match->findVertexPairFrom(v) : nullptr;
    return p ? const_cast<DirectedGraphVertex*>(zx::vertexKey(p->to)) : nullptr;
}

DirectedGraphVertex* hostVertexOfRightSide(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphVertex* r)
{
    GraphMorphism* interface = rule ? rule->interface() : nullptr;
    MorphismPair* p = interface && r ? interface->findVertexPairTo(r) : nullptr;
    MorphismPair* q = p && match ? match->findVertexPairFrom(p->from) : nullptr;
    return q ? const_cast<DirectedGraphVertex*>(zx::vertexKey(q->to)) : nullptr;
}

DirectedGraphVertex* hostVertexOf(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphVertex* x)
{
    if (!rule)
        return nullptr;
    if (rule->leftSide() && rule->leftSide()->containsVertex(x))
        return hostVertexOfLeftSide(rule, match, x);
    if (rule->rightSide() && rule->rightSide()->containsVertex(x))
        return hostVertexOfRightSide(rule, match, x);
    return nullptr;
}

DirectedGraphEdge* hostEdgeOfLeftSide(DirectedGraphRule*, GraphMorphism* match, DirectedGraphEdge* e)
{
    MorphismPair* p = match && e ? match->findEdgePairFrom(e) : nullptr;
    return p ? const_cast<DirectedGraphEdge*>(zx::edgeKey(p->to)) : nullptr;
}

DirectedGraphEdge* hostEdgeOfRightSide(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphEdge* f)
{
    GraphMorphism* interface = rule ? rule->interface() : nullptr;
    MorphismPair* p = interface && f ? interface->findEdgePairTo(f) : nullptr;
    MorphismPair* q = p && match ? match->findEdgePairFrom(p->from) : nullptr;
    return q ? const_cast<DirectedGraphEdge*>(zx::edgeKey(q->to)) : nullptr;
}

DirectedGraphEdge* hostEdgeOf(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphEdge* x)
{
    if (!rule)
        return nullptr;
    if (rule->leftSide() && rule->leftSide()->containsEdge(x))
        return hostEdgeOfLeftSide(rule, match, x);
    if (rule->rightSide() && rule->rightSide()->containsEdge(x))
        return hostEdgeOfRightSide(rule, match, x);
    return nullptr;
}
