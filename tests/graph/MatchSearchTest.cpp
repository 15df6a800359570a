// Match search: the searches checked against a brute-force oracle on random
// small graphs in every mode, and the cases the search's order decides.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "foundation/Random.h"
#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "graph/MatchSearch.h"
#include "graph/internal/MatchEngine.h"
#include "graph/internal/SearchAbort.h"
#include "tests/graph/support/RuleTestSupport.h"

using namespace zxtest;

namespace {

typedef std::vector<std::pair<const void*, const void*>> Pairs;

// A match as its vertex pairs and edge pairs, each list in its own order.
struct Found {
    Pairs vertices;
    Pairs edges;
    bool operator==(const Found& o) const { return vertices == o.vertices && edges == o.edges; }
};

Found found(GraphMorphism& m)
{
    Found f;
    for (auto& pair : *m.getVertexPairs())
        f.vertices.emplace_back(pair.from, pair.to);
    for (auto& pair : *m.getEdgePairs())
        f.edges.emplace_back(pair.from, pair.to);
    return f;
}

GraphMorphism morphism(const Found& f)
{
    GraphMorphism m;
    for (auto& p : f.vertices)
        m.getVertexPairs()->append(MorphismPair{static_cast<AttributedObject*>(const_cast<void*>(p.first)),
                                                static_cast<AttributedObject*>(const_cast<void*>(p.second))});
    for (auto& p : f.edges)
        m.getEdgePairs()->append(MorphismPair{static_cast<AttributedObject*>(const_cast<void*>(p.first)),
                                              static_cast<AttributedObject*>(const_cast<void*>(p.second))});
    return m;
}

// The brute-force reading of a match search over a pattern and a host: every
// injective vertex map in lexicographic order of host positions (pattern
// vertices in the pattern's list order), for each every injective edge
// assignment in lexicographic order of the source images' outgoing lists.
class Oracle {
public:
    Oracle(DirectedGraph& pattern, DirectedGraph& host, bool wildcard = true)
        : P(vertices(pattern)), PE(edges(pattern)), H(vertices(host)), m_wildcard(wildcard)
    {
    }

    // Calls visit(vertex map) for each map whose labels fit, in order, until it
    // returns true.
    bool eachVertexMap(const std::function<bool(const std::vector<DirectedGraphVertex*>&)>& visit)
    {
        std::vector<DirectedGraphVertex*> img(P.size(), nullptr);
        return vertexLevel(0, img, visit);
    }

    // Calls visit(edge images) for every assignment under img, in order, until
    // it returns true.
    bool eachAssignment(const std::vector<DirectedGraphVertex*>& img,
                        const std::function<bool(const std::vector<DirectedGraphEdge*>&)>& visit)
    {
        std::vector<DirectedGraphEdge*> c(PE.size(), nullptr);
        return edgeLevel(0, img, c, visit);
    }

    Found match(const std::vector<DirectedGraphVertex*>& img, const std::vector<DirectedGraphEdge*>& c)
    {
        Found f;
        for (std::size_t k = P.size(); k-- > 0;)
            f.vertices.emplace_back(P[k], img[k]);
        for (std::size_t j = c.size(); j-- > 0;)
            f.edges.emplace_back(PE[j], c[j]);
        return f;
    }

    // The greedy assignment as written for the all-matches search: vertex pairs
    // newest first, each pattern vertex's outgoing edges in order, the first
    // unused host edge to the right end, its label checked once.
    bool greedy(const std::vector<DirectedGraphVertex*>& img, Found* f)
    {
        GraphMorphism m;
        std::map<const DirectedGraphVertex*, DirectedGraphVertex*> image;
        for (std::size_t k = 0; k < P.size(); k++)
            image[P[k]] = img[k];
        for (std::size_t k = P.size(); k-- > 0;)
            for (DirectedGraphEdge* e : *P[k]->getOutgoing()) {
                DirectedGraphEdge* c = nullptr;
                for (auto* x = img[k]->getOutgoing()->headNode(); x && !c; x = x->next)
                    if ((*x->item)->getTarget() == image[e->getTarget()] && !m.findEdgePairTo(*x->item))
                        c = *x->item;
                if (!c || !labelFits(e->label(), c->label()))
                    return false;
                m.addEdgePair(e, c);
            }
        Found all = found(m);
        f->edges = all.edges;
        return true;
    }

    // The all-matches list: one match per vertex map that has an assignment.
    std::vector<Found> allMatches()
    {
        std::vector<Found> list;
        eachVertexMap([&](const std::vector<DirectedGraphVertex*>& img) {
            Found f = match(img, {});
            f.edges.clear();
            bool any = eachAssignment(img, [&](const std::vector<DirectedGraphEdge*>& c) {
                if (!greedy(img, &f))
                    f = match(img, c);
                return true;
            });
            if (any)
                list.push_back(f);
            return false;
        });
        return list;
    }

    bool labelFits(const String& pattern, const String& host) const
    {
        return (m_wildcard && pattern == "*") || pattern == host;
    }

    std::vector<DirectedGraphVertex*> P;
    std::vector<DirectedGraphEdge*> PE;
    std::vector<DirectedGraphVertex*> H;

private:
    bool vertexLevel(std::size_t k, std::vector<DirectedGraphVertex*>& img,
                     const std::function<bool(const std::vector<DirectedGraphVertex*>&)>& visit)
    {
        if (k == P.size())
            return visit(img);
        for (DirectedGraphVertex* h : H) {
            if (std::find(img.begin(), img.begin() + static_cast<long>(k), h) != img.begin() + static_cast<long>(k))
                continue;
            if (!labelFits(P[k]->label(), h->label()))
                continue;
            img[k] = h;
            if (vertexLevel(k + 1, img, visit))
                return true;
        }
        img[k] = nullptr;
        return false;
    }

    bool edgeLevel(std::size_t j, const std::vector<DirectedGraphVertex*>& img, std::vector<DirectedGraphEdge*>& c,
                   const std::function<bool(const std::vector<DirectedGraphEdge*>&)>& visit)
    {
        if (j == PE.size())
            return visit(c);
        auto index = [&](const DirectedGraphVertex* v) {
            return static_cast<std::size_t>(std::find(P.begin(), P.end(), v) - P.begin());
        };
        DirectedGraphVertex* s = img[index(PE[j]->getSource())];
        DirectedGraphVertex* t = img[index(PE[j]->getTarget())];
        for (DirectedGraphEdge* x : *s->getOutgoing()) {
            if (x->getTarget() != t || std::find(c.begin(), c.begin() + static_cast<long>(j), x) != c.begin() + static_cast<long>(j))
                continue;
            if (!labelFits(PE[j]->label(), x->label()))
                continue;
            c[j] = x;
            if (edgeLevel(j + 1, img, c, visit))
                return true;
        }
        c[j] = nullptr;
        return false;
    }

    bool m_wildcard;
};

// Whether rewriting at f would leave an edge without an end, read from the
// definition: a deleted, unreferenced vertex's image has an edge that is no
// image of the match.
bool dangles(DirectedGraphRule& rule, DirectedGraph& host, const Found& f)
{
    std::set<const void*> images;
    for (auto& p : f.edges)
        images.insert(p.second);
    for (auto& p : f.vertices) {
        auto* v = static_cast<DirectedGraphVertex*>(static_cast<AttributedObject*>(const_cast<void*>(p.first)));
        if (rule.interface()->findVertexPairFrom(v) || rule.isReferenced(v))
            continue;
        for (auto* e : *host.getEdges())
            if ((e->getSource() == p.second || e->getTarget() == p.second) && !images.count(e))
                return true;
    }
    return false;
}

bool accepted(DirectedGraphRule& rule, DirectedGraph& host, const Found& f)
{
    if (dangles(rule, host, f))
        return false;
    GraphMorphism m = morphism(f);
    return rule.testCondition(&m);
}

// A random rule and host of the kinds the oracle cases use: labels from a, b
// and "*", integer attributes n on vertices and k on edges, a variable v on the
// first left-hand-side vertex and e on the first edge, a condition over them.
struct Problem {
    DirectedGraph host;
    std::unique_ptr<DirectedGraphRule> rule;
};

class Problems {
public:
    explicit Problems(unsigned seed) : m_rng(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // Host labels from a, b and "*"; pattern labels lean towards the wildcard.
    String vertexLabel(bool pattern = false)
    {
        static const char* const labels[] = {"a", "b", "*", "*"};
        return String(labels[pick(pattern ? 4 : 3)]);
    }
    String edgeLabel(bool pattern = false)
    {
        static const char* const labels[] = {"", "a", "*", "*"};
        return String(labels[pick(pattern ? 4 : 3)]);
    }

    void fill(DirectedGraph& g, int n, int m, bool attributes, bool pattern = false)
    {
        std::vector<DirectedGraphVertex*> vs;
        for (int i = 0; i < n; i++) {
            vs.push_back(vertex(g, vertexLabel(pattern).cstr()));
            if (attributes)
                vs.back()->addAttribute(new IntegerAttribute("n", pick(4)));
        }
        for (int i = 0; i < m && n > 0; i++) {
            DirectedGraphEdge* e = edge(g, vs[static_cast<std::size_t>(pick(n))], vs[static_cast<std::size_t>(pick(n))],
                                        edgeLabel(pattern).cstr());
            if (attributes)
                e->addAttribute(new IntegerAttribute("k", pick(3)));
        }
    }

    std::unique_ptr<Problem> next(bool references)
    {
        auto p = std::make_unique<Problem>();
        fill(p->host, 1 + pick(7), pick(12), true);
        auto* left = new DirectedGraph();
        auto* right = new DirectedGraph();
        auto* interface = new GraphMorphism();
        fill(*left, 1 + pick(3), pick(4), false, true);
        std::map<DirectedGraphVertex*, DirectedGraphVertex*> keptAs;
        for (DirectedGraphVertex* v : vertices(*left))
            if (pick(3)) {
                keptAs[v] = vertex(*right, pick(2) ? "*" : "c");
                interface->addVertexPair(v, keptAs[v]);
            }
        for (DirectedGraphEdge* e : edges(*left))
            if (keptAs.count(e->getSource()) && keptAs.count(e->getTarget()) && pick(2))
                interface->addEdgePair(e, edge(*right, keptAs[e->getSource()], keptAs[e->getTarget()], "*"));
        DirectedGraphVertex* made = pick(2) ? vertex(*right, "new") : nullptr;
        p->rule = std::make_unique<DirectedGraphRule>("r", left, interface, right);
        if (pick(3))
            p->rule->addVariable("v", left->vertexAt(0));
        if (left->edgeCount() && pick(2))
            p->rule->addVariable("e", edges(*left)[0]);
        static const char* const conditions[] = {"", "", "v.n > 0", "v.n < 3", "v.n == e.k", "e.k != 1", "1"};
        p->rule->setCondition(conditions[pick(7)]);
        if (references && made)
            for (DirectedGraphVertex* v : vertices(*left))
                if (!keptAs.count(v) && pick(2)) {
                    p->rule->addReference(v);
                    p->rule->addReferring(v, made);
                    break;
                }
        return p;
    }

private:
    std::mt19937 m_rng;
};

// The matches of the events 2000, read while their elements exist.
struct MatchLog : public GraphObserver {
    void notify(int event, void*, void* data2, void*, void*) override
    {
        if (event == GraphObserver::MatchFound) {
            matches.push_back(found(*static_cast<GraphMorphism*>(data2)));
            if (check)
                check(matches.back());
        }
    }
    std::vector<Found> matches;
    std::function<void(const Found&)> check;
};

constexpr int problemCount = 2000;

}  // namespace

// ---- the oracle cases ------------------------------------------------------------------

namespace {

// findMatch against the oracle: the first accepted match in the host's order.
// With shuffle the oracle reads the order the search left; a second search
// (shuffle 0) before anyone looked at the list must find the same match when
// it starts from the same pattern order (the sort by degree may swap ties).
void expectFirstAcceptedMatch(unsigned seed, int shuffle)
{
    Problems problems(seed);
    ConsoleCapture console;
    int foundSome = 0;
    for (int i = 0; i < problemCount; i++) {
        auto p = problems.next(true);
        std::vector<DirectedGraphVertex*> patternOrder = vertices(*p->rule->leftSide());
        GraphMorphism m;
        int result = p->host.findMatch(p->rule.get(), &m, shuffle);
        Found got = found(m);
        if (shuffle) {
            std::size_t k = 0;
            List<DirectedGraphVertex*>* list = p->rule->leftSide()->getVertices();
            for (DirectedGraphVertex** v = list->first(); v; v = list->next())
                *v = patternOrder[k++];
            GraphMorphism again;
            ASSERT_EQ(result, p->host.findMatch(p->rule.get(), &again, 0)) << "problem " << i;
            ASSERT_EQ(got, found(again)) << "problem " << i;
        }
        // The search sorted the left-hand side; the oracle reads that order.
        std::vector<DirectedGraphVertex*> order = vertices(*p->rule->leftSide());
        for (std::size_t k = 1; k < order.size(); k++)
            ASSERT_GE(order[k - 1]->inDegree() + order[k - 1]->outDegree(), order[k]->inDegree() + order[k]->outDegree());
        Oracle oracle(*p->rule->leftSide(), p->host);
        Found expected;
        bool exists = oracle.eachVertexMap([&](const std::vector<DirectedGraphVertex*>& img) {
            return oracle.eachAssignment(img, [&](const std::vector<DirectedGraphEdge*>& c) {
                expected = oracle.match(img, c);
                return accepted(*p->rule, p->host, expected);
            });
        });
        ASSERT_EQ(exists ? 1 : 0, result) << "problem " << i;
        if (exists) {
            ASSERT_EQ(expected, got) << "problem " << i;
            foundSome++;
        } else {
            ASSERT_TRUE(got.vertices.empty() && got.edges.empty()) << "problem " << i;
        }
    }
    EXPECT_GT(foundSome, problemCount / 10);
}

}  // namespace

TEST(MatchSearchOracle, FindMatchReturnsTheFirstAcceptedMatch)
{
    expectFirstAcceptedMatch(11, 0);
}

TEST(MatchSearchOracle, ShuffledFindMatchReturnsTheFirstAcceptedMatchOfTheOrderItLeaves)
{
    zx::setRandomizeFrozen(true);
    zx::randomSeed(8);
    expectFirstAcceptedMatch(11, 1);
    zx::setRandomizeFrozen(false);
}

TEST(MatchSearchOracle, CompleteMatchExtendsTheGivenPairs)
{
    Problems problems(12);
    ConsoleCapture console;
    for (int i = 0; i < problemCount; i++) {
        auto p = problems.next(false);
        std::vector<DirectedGraphVertex*> before = vertices(*p->rule->leftSide());
        std::vector<DirectedGraphVertex*> hosts = vertices(p->host);
        // Give some left-hand-side vertices distinct images.
        GraphMorphism m;
        std::vector<DirectedGraphVertex*> given;
        for (DirectedGraphVertex* v : before)
            if (problems.pick(3) == 0) {
                // Given pairs are taken as they are; these fit by label.
                DirectedGraphVertex* h = hosts[static_cast<std::size_t>(problems.pick(static_cast<int>(hosts.size())))];
                if ((v->label() == "*" || v->label() == h->label()) && m.addVertexPair(v, h))
                    given.push_back(v);
            }
        Found start = found(m);
        // The order the search takes: the mapped vertices in reverse, then the others.
        std::vector<DirectedGraphVertex*> order;
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            if (std::count(given.begin(), given.end(), *it))
                order.push_back(*it);
        for (DirectedGraphVertex* v : before)
            if (!std::count(given.begin(), given.end(), v))
                order.push_back(v);

        int result = p->host.completeMatch(p->rule.get(), &m);
        ASSERT_EQ(order, vertices(*p->rule->leftSide())) << "problem " << i;
        Oracle oracle(*p->rule->leftSide(), p->host);
        Found expected;
        bool exists = oracle.eachVertexMap([&](const std::vector<DirectedGraphVertex*>& img) {
            for (auto& pair : start.vertices)
                for (std::size_t k = 0; k < order.size(); k++)
                    if (order[k] == pair.first && img[k] != pair.second)
                        return false;
            return oracle.eachAssignment(img, [&](const std::vector<DirectedGraphEdge*>& c) {
                expected = oracle.match(img, c);
                return accepted(*p->rule, p->host, expected);
            });
        });
        ASSERT_EQ(exists ? 1 : 0, result) << "problem " << i;
        Found got = found(m);
        if (exists) {
            // The search's own pairs stand before the given ones, which keep their order.
            Found want = expected;
            want.vertices.assign(expected.vertices.begin(),
                                 expected.vertices.end() - static_cast<long>(start.vertices.size()));
            want.vertices.insert(want.vertices.end(), start.vertices.begin(), start.vertices.end());
            ASSERT_EQ(want, got) << "problem " << i;
        } else {
            ASSERT_EQ(start, got) << "problem " << i;
        }
    }
}

TEST(MatchSearchOracle, FindAllMatchesListsEveryMappingOnce)
{
    Problems problems(13);
    for (int i = 0; i < problemCount; i++) {
        auto p = problems.next(false);
        List<GraphMorphism> list = p->host.findAllMatches(p->rule->leftSide());
        std::vector<Found> got;
        for (GraphMorphism& m : list)
            got.push_back(found(m));
        Oracle oracle(*p->rule->leftSide(), p->host);
        ASSERT_EQ(oracle.allMatches(), got) << "problem " << i;
    }
}

TEST(MatchSearchOracle, ModeZeroAppliesTheFirstAcceptableMatchOfTheList)
{
    Problems problems(14);
    ConsoleCapture console;
    for (int i = 0; i < problemCount; i++) {
        auto p = problems.next(true);
        Oracle oracle(*p->rule->leftSide(), p->host);
        std::vector<Found> all = oracle.allMatches();
        const Found* expected = nullptr;
        for (const Found& f : all)
            if (accepted(*p->rule, p->host, f)) {
                expected = &f;
                break;
            }
        MatchLog log;
        int result = p->host.apply(p->rule.get(), 0, &log);
        ASSERT_EQ(expected ? 0 : 4, result) << "problem " << i;
        if (expected) {
            ASSERT_EQ(1u, log.matches.size());
            ASSERT_EQ(*expected, log.matches[0]) << "problem " << i;
        }
        ASSERT_TRUE(graphIsSound(p->host));
    }
}

TEST(MatchSearchOracle, ModeOneAppliesSomeAcceptedMatch)
{
    zx::setRandomizeFrozen(true);
    zx::randomSeed(5);
    Problems problems(15);
    ConsoleCapture console;
    for (int i = 0; i < problemCount; i++) {
        auto p = problems.next(true);
        bool exists = false;
        {
            Oracle oracle(*p->rule->leftSide(), p->host);
            exists = oracle.eachVertexMap([&](const std::vector<DirectedGraphVertex*>& img) {
                return oracle.eachAssignment(img, [&](const std::vector<DirectedGraphEdge*>& c) {
                    return accepted(*p->rule, p->host, oracle.match(img, c));
                });
            });
        }
        MatchLog log;
        bool valid = false;
        log.check = [&](const Found& f) {
            // A match of the pattern into the host, as the oracle lists them.
            Oracle oracle(*p->rule->leftSide(), p->host);
            oracle.eachVertexMap([&](const std::vector<DirectedGraphVertex*>& img) {
                return oracle.eachAssignment(img, [&](const std::vector<DirectedGraphEdge*>& c) {
                    Found candidate = oracle.match(img, c);
                    std::set<std::pair<const void*, const void*>> a(candidate.vertices.begin(), candidate.vertices.end()),
                        b(f.vertices.begin(), f.vertices.end()), ae(candidate.edges.begin(), candidate.edges.end()),
                        be(f.edges.begin(), f.edges.end());
                    valid = a == b && ae == be && accepted(*p->rule, p->host, f);
                    return valid;
                });
            });
        };
        int result = p->host.apply(p->rule.get(), 1, &log);
        ASSERT_EQ(exists ? 0 : 3, result) << "problem " << i;
        if (exists) {
            ASSERT_TRUE(valid) << "problem " << i;
        }
        ASSERT_TRUE(graphIsSound(p->host));
    }
    zx::setRandomizeFrozen(false);
}

TEST(MatchSearchOracle, ModeTwoAppliesTheNonOverlappingAcceptableMatches)
{
    Problems problems(16);
    ConsoleCapture console;
    for (int i = 0; i < problemCount; i++) {
        auto p = problems.next(false);
        std::vector<Found> expected;
        bool any;
        {
            Oracle oracle(*p->rule->leftSide(), p->host);
            std::vector<Found> all = oracle.allMatches();
            any = !all.empty();
            std::set<const void*> used;
            for (const Found& f : all) {
                bool overlaps = false;
                for (const auto* list : {&f.vertices, &f.edges})
                    for (auto& pair : *list)
                        overlaps = overlaps || used.count(pair.second);
                if (overlaps || !accepted(*p->rule, p->host, f))
                    continue;
                expected.push_back(f);
                for (const auto* list : {&f.vertices, &f.edges})
                    for (auto& pair : *list)
                        used.insert(pair.second);
            }
        }
        MatchLog log;
        int result = p->host.apply(p->rule.get(), 2, &log);
        ASSERT_EQ(any ? 0 : 3, result) << "problem " << i;
        ASSERT_EQ(expected, log.matches) << "problem " << i;
        ASSERT_TRUE(graphIsSound(p->host));
    }
}

TEST(MatchSearchOracle, PatternMatchAndIsomorphism)
{
    Problems problems(17);
    for (int i = 0; i < problemCount; i++) {
        DirectedGraph host, pattern;
        problems.fill(host, 1 + problems.pick(5), problems.pick(8), false);
        problems.fill(pattern, 1 + problems.pick(3), problems.pick(4), false, true);
        GraphMorphism m;
        bool result = host.findPatternMatch(&pattern, &m);
        Oracle oracle(pattern, host);
        std::vector<Found> all = oracle.allMatches();
        ASSERT_EQ(!all.empty(), result) << "problem " << i;
        if (result) {
            ASSERT_EQ(all[0], found(m)) << "problem " << i;
        }

        // A copy with its vertices and edges listed in another order is
        // isomorphic; changing one label or one end may make it not.
        DirectedGraph copy;
        std::vector<DirectedGraphVertex*> hv = vertices(host), cv;
        std::vector<int> order(hv.size());
        for (std::size_t k = 0; k < order.size(); k++)
            order[k] = static_cast<int>(k);
        std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(i)));
        std::map<DirectedGraphVertex*, DirectedGraphVertex*> to;
        for (int k : order)
            to[hv[static_cast<std::size_t>(k)]] = vertex(copy, hv[static_cast<std::size_t>(k)]->label().cstr());
        std::vector<DirectedGraphEdge*> he = edges(host);
        std::reverse(he.begin(), he.end());
        for (DirectedGraphEdge* e : he)
            edge(copy, to[e->getSource()], to[e->getTarget()], e->label().cstr());
        ASSERT_TRUE(host.isIsomorphic(&copy)) << "problem " << i;
        if (problems.pick(2))
            vertexAtPosition(copy, 0)->setLabel("*");
        else if (copy.edgeCount())
            edgeAtPosition(copy, 0)->setLabel(problems.edgeLabel());
        Oracle exact(copy, host, false);
        bool isomorphic = exact.eachVertexMap([&](const std::vector<DirectedGraphVertex*>& img) {
            return exact.eachAssignment(img, [](const std::vector<DirectedGraphEdge*>&) { return true; });
        });
        ASSERT_EQ(isomorphic, host.isIsomorphic(&copy)) << "problem " << i;
    }
}

// ---- the cases search order decides --------------------------------------------------------

TEST(MatchSearch, WildcardFitsAnyLabelOnlyInThePattern)
{
    DirectedGraph host;
    DirectedGraphVertex* first = vertex(host, "x");
    vertex(host, "*");
    auto* left = new DirectedGraph();
    DirectedGraphVertex* p = vertex(*left, "*");
    auto rule = keepingRule(left);
    GraphMorphism m;
    ASSERT_EQ(1, host.findMatch(rule.get(), &m, 0));
    EXPECT_EQ(first, m.findVertexPairFrom(p)->to);
    p->setLabel("a");
    EXPECT_EQ(0, host.findMatch(rule.get(), &m, 0));
    p->setLabel("*");
    List<GraphMorphism> all = host.findAllMatches(left);
    EXPECT_EQ(2, all.count());
}

TEST(MatchSearch, MultiplicitiesAndLoops)
{
    struct Case {
        int patternEdges;  // parallel edges p -> q, or loops at p when q is p
        bool loop;
        int hostEdges;
        bool hostLoop;
        bool matches;
    } cases[] = {
        {2, false, 1, false, false}, {2, false, 3, false, true}, {1, true, 0, false, false},
        {1, true, 1, true, true},    {1, false, 1, true, false},
    };
    for (const Case& c : cases) {
        DirectedGraph host;
        DirectedGraphVertex* a = vertex(host, "a");
        DirectedGraphVertex* b = vertex(host, "b");
        std::vector<DirectedGraphEdge*> hostEdges;
        for (int i = 0; i < c.hostEdges; i++)
            hostEdges.push_back(edge(host, a, c.hostLoop ? a : b));
        auto* left = new DirectedGraph();
        DirectedGraphVertex* p = vertex(*left, "a");
        DirectedGraphVertex* q = c.loop ? p : vertex(*left, "*");
        for (int i = 0; i < c.patternEdges; i++)
            edge(*left, p, q);
        auto rule = keepingRule(left);
        GraphMorphism m;
        EXPECT_EQ(c.matches ? 1 : 0, host.findMatch(rule.get(), &m, 0)) << c.patternEdges << " " << c.hostEdges;
        if (c.matches && c.hostEdges == 3) {
            // The first two host edges, in outgoing order.
            std::set<const void*> used;
            for (auto& pair : *m.getEdgePairs())
                used.insert(pair.to);
            EXPECT_EQ((std::set<const void*>{hostEdges[0], hostEdges[1]}), used);
        }
    }
}

TEST(MatchSearch, DegreeRulesOutACandidate)
{
    DirectedGraph host;
    DirectedGraphVertex* a = vertex(host, "a");
    DirectedGraphVertex* b = vertex(host, "a");
    edge(host, a, b);
    edge(host, b, a);
    auto* left = new DirectedGraph();
    DirectedGraphVertex* p = vertex(*left, "a");
    DirectedGraphVertex* q = vertex(*left, "*");
    edge(*left, p, q);
    edge(*left, p, q);
    auto rule = keepingRule(left);
    GraphMorphism m;
    EXPECT_EQ(0, host.findMatch(rule.get(), &m, 0));
}

TEST(MatchSearch, ConditionThatHoldsOnlyForTheSecondCandidate)
{
    TempDir dir;
    auto rule = ruleFrom(dir, R"(directed graphrule pick { left-hand side { vertex 1 = v { label * } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label * } }
		application condition = [v.n == 2] })");
    ASSERT_TRUE(rule);
    auto host = graphFrom(dir, "directed graph { vertex 1 { integer n = 1 } vertex 2 { integer n = 2 } vertex 3 { integer n = 2 } }");
    GraphMorphism m;
    ASSERT_EQ(1, host->findMatch(rule.get(), &m, 0));
    EXPECT_EQ(vertexAtPosition(*host, 1), m.findVertexPairFrom(rule->leftSide()->vertexAt(0))->to);
    // The bindings are those of the match returned.
    EXPECT_EQ(2, static_cast<ExprInteger*>(rule->getSymbolTable()->lookup("v.n"))->getValue());
}

// A search binds the rule's own elements once; the next search sees what an
// editor changed in them meanwhile (here the value the condition compares with).
TEST(MatchSearch, EachSearchBindsTheRulesOwnElementsAfresh)
{
    TempDir dir;
    auto rule = ruleFrom(dir, R"(directed graphrule pick { left-hand side { vertex 1 = v { label * integer k = 2 } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label * } }
		application condition = [v.n == v.k.org] })");
    ASSERT_TRUE(rule);
    auto host = graphFrom(dir, "directed graph { vertex 1 { integer n = 1 } vertex 2 { integer n = 3 } vertex 3 { integer n = 2 } "
                               "vertex 4 { integer n = 1 } vertex 5 { integer n = 3 } }");
    auto* k = static_cast<IntegerAttribute*>(rule->leftSide()->vertexAt(0)->findAttribute("k"));
    ASSERT_NE(nullptr, k);
    for (int wanted : {2, 3, 1, 4, 3}) {
        k->getValue() = wanted;
        for (int shuffle : {0, 1}) {
            GraphMorphism m;
            ASSERT_EQ(wanted <= 3 ? 1 : 0, host->findMatch(rule.get(), &m, shuffle)) << wanted;
            auto* n = static_cast<ExprInteger*>(rule->getSymbolTable()->lookup("v.n"));
            auto* org = static_cast<ExprInteger*>(rule->getSymbolTable()->lookup("v.k.org"));
            ASSERT_TRUE(n && org) << wanted;
            EXPECT_EQ(wanted, org->getValue());
            if (wanted <= 3) {
                EXPECT_EQ(wanted, n->getValue());
            }
        }
    }
}

namespace {

// A vertex's integer i, and those of a graph's vertices in list order.
int number(const AttributedObject* v)
{
    auto* i = static_cast<const IntegerAttribute*>(v->findAttribute("i"));
    return i ? i->value() : -1;
}

std::vector<int> numbers(DirectedGraph& g)
{
    std::vector<int> n;
    for (DirectedGraphVertex* v : *g.getVertices())
        n.push_back(number(v));
    return n;
}

// Searches a with the rule that passes over failing candidates and b, built
// alike, with the one that tests each, under one seed: both find, bind and
// leave the order alike. where: what a failure names.
void expectTheSameSearch(DirectedGraph& a, DirectedGraphRule* passing, DirectedGraph& b, DirectedGraphRule* testing,
                         unsigned seed, int shuffle, const std::string& where)
{
    zx::setRandomizeFrozen(true);
    zx::randomSeed(seed);
    GraphMorphism ma, mb;
    const int foundA = a.findMatch(passing, &ma, shuffle);
    zx::randomSeed(seed);
    const int foundB = b.findMatch(testing, &mb, shuffle);
    zx::setRandomizeFrozen(false);
    ASSERT_EQ(foundB, foundA) << where;
    EXPECT_EQ(tableText(testing->getSymbolTable()), tableText(passing->getSymbolTable())) << where;
    // The same order (drawn as far as the searches drew), the same images.
    EXPECT_EQ(numbers(b), numbers(a)) << where;
    if (!foundA)
        return;
    for (int k = 0; k < passing->leftSide()->vertexCount(); k++) {
        MorphismPair* p = ma.findVertexPairFrom(passing->leftSide()->vertexAt(k));
        MorphismPair* q = mb.findVertexPairFrom(testing->leftSide()->vertexAt(k));
        ASSERT_TRUE(p && q) << where;
        EXPECT_EQ(number(q->to), number(p->to)) << where;
    }
}

}  // namespace

// A search of a one-vertex pattern passes over the candidates at which the
// condition fails without binding them. It finds what a search that binds
// and tests every candidate finds (the same condition through a library
// call, which has no program), vertex for vertex, in random and in list
// order, and leaves the rule's bindings as that one does, also when no
// candidate passes: comparisons of the candidate's integers, failing
// evaluations (a division by zero, an attribute only some candidates have),
// labels and strings, the rule's own vertex, two variables on the vertex, a
// name clashing with the label's; candidates of other shapes among them; and
// a two-vertex pattern, whose search tests every candidate.
TEST(MatchSearch, PassingOverFailingCandidatesFindsWhatTestingEachFinds)
{
    TempDir dir;
    const struct {
        const char* condition;
        const char* tested;  // the same through a library call
    } cases[] = {
        {"v.n < v.d", "$(zxexprtest.echo)(v.n) < v.d"},
        {"v.n > 100", "$(zxexprtest.echo)(v.n) > 100"},
        {"v.d <= v.n", "$(zxexprtest.echo)(v.d) <= v.n"},
        {"v.n > v.d", "$(zxexprtest.echo)(v.n) > v.d"},
        {"v.r != v.n", "$(zxexprtest.echo)(v.r) != v.n"},
        {"v.d / (v.n - 3) > 0", "$(zxexprtest.echo)(v.d) / (v.n - 3) > 0"},
        {"v.x == 2", "$(zxexprtest.echo)(v.x) == 2"},
        {"v.label == \"a\" && v.s != \"s5\"", "$(zxexprtest.echo)(v.label) == \"a\" && v.s != \"s5\""},
        {"v.n + v.n.org == 11", "$(zxexprtest.echo)(v.n) + v.n.org == 11"},
        {"v.n == v.n.org", "$(zxexprtest.echo)(v.n) == v.n.org"},
        {"u.d - v.n == 10 ? v.r < 1.5 : false", "$(zxexprtest.echo)(u.d) - v.n == 10 ? v.r < 1.5 : false"},
        {"v.label == 1 || v.n == 12", "$(zxexprtest.echo)(v.label) == 1 || v.n == 12"},
        {"v.n < w.n && w.d == v.d", "$(zxexprtest.echo)(v.n) < w.n && w.d == v.d"},
    };
    std::string text = "directed graph {\n";
    for (int i = 1; i <= 120; i++) {
        const std::string n = " integer n = " + std::to_string(i % 13), d = " integer d = 11";
        text += "vertex " + std::to_string(i) + " { label " + (i % 11 ? "a" : "b") + " integer i = " + std::to_string(i) +
                (i % 5 ? n + d : d + n) + " real r = " + std::to_string(i % 3) + ".0 string s = \"s" +
                std::to_string(i % 6) + "\"";
        if (i % 7 == 0)
            text += " integer x = " + std::to_string(i % 4);
        text += " }\n";
    }
    text += "}\n";
    for (const auto& c : cases) {
        const bool two = std::string(c.condition).find("w.") != std::string::npos;
        const std::string left = two ? "vertex 1 = v { label * integer n = 4 } vertex 2 = w { label a }"
                                     : "vertex 1 = v { label * integer n = 4 }";
        auto ruleWith = [&](const char* condition) {
            auto rule = ruleFrom(dir, "directed graphrule r { left-hand side { " + left +
                                          " } interface { vertex 1 <-> 3 } right-hand side { vertex 3 { label * } } "
                                          "application condition = [" + condition + "] }");
            if (rule && !two)
                rule->addVariable("u", rule->leftSide()->vertexAt(0));
            return rule;
        };
        auto passing = ruleWith(c.condition);
        auto testing = ruleWith(c.tested);
        ASSERT_TRUE(passing && testing) << c.condition;
        for (int shuffle : {1, 0, 1}) {
            // Each search sees the rule's own vertex as it is then.
            for (DirectedGraphRule* r : {passing.get(), testing.get()})
                static_cast<IntegerAttribute*>(r->leftSide()->vertexAt(0)->findAttribute("n"))->getValue() = shuffle ? 9 : 2;
            for (unsigned seed : {3u, 4u}) {
                auto a = graphFrom(dir, text);
                auto b = graphFrom(dir, text);
                ASSERT_TRUE(a && b);
                for (DirectedGraph* g : {a.get(), b.get()}) {
                    int k = 0;
                    for (DirectedGraphVertex* v : *g->getVertices())
                        if (++k % 17 == 0)
                            v->addAttribute(new IntegerAttribute("label", 1));
                }
                expectTheSameSearch(*a, passing.get(), *b, testing.get(), seed, shuffle,
                                    std::string(c.condition) + " seed " + std::to_string(seed) + " shuffle " +
                                        std::to_string(shuffle));
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Passing over candidates tells their attributes' names by text: short names
// share one text per name, a long name (here 29 characters) is a copy of its
// own in every element, an empty name has no text. Candidates whose
// condition attribute has an empty name, a long name that differs in its
// last character (both holding 0, where a wrong match of names would let the
// condition hold), or the same long name in another copy stand among the
// others; the search finds and binds what a search that tests every
// candidate (through a library call) finds and binds; so it does where the
// two attributes come the other way round.
TEST(MatchSearch, PassingOverTellsAttributeNamesByTheirText)
{
    TempDir dir;
    const std::string longName = "a_depth_with_a_very_long_name";
    std::string text = "directed graph {\n";
    for (int i = 1; i <= 90; i++) {
        const std::string n = " integer n = " + std::to_string(i % 13);
        const std::string named = " integer " + (i % 7 == 3 ? longName.substr(0, 28) + "f = 0" : longName + " = 9");
        text += "vertex " + std::to_string(i) + " { label a integer i = " + std::to_string(i) +
                (i % 4 ? n + named : named + n) + " }\n";
    }
    text += "}\n";
    auto ruleWith = [&](const std::string& condition) {
        return ruleFrom(dir, "directed graphrule r { left-hand side { vertex 1 = v { label a } } interface { vertex 1 "
                             "<-> 2 } right-hand side { vertex 2 { label * } } application condition = [" +
                                 condition + "] }");
    };
    auto passing = ruleWith("v.n > v." + longName);
    auto testing = ruleWith("$(zxexprtest.echo)(v.n) > v." + longName);
    ASSERT_TRUE(passing && testing);
    for (int shuffle : {1, 0}) {
        for (unsigned seed : {3u, 4u, 5u}) {
            auto a = graphFrom(dir, text);
            auto b = graphFrom(dir, text);
            ASSERT_TRUE(a && b);
            for (DirectedGraph* g : {a.get(), b.get()})
                for (DirectedGraphVertex* v : *g->getVertices())
                    if (number(v) % 5 == 0 && v->removeAttribute(String(longName.c_str())))
                        v->addAttribute(new IntegerAttribute(String(), 0));
            expectTheSameSearch(*a, passing.get(), *b, testing.get(), seed, shuffle,
                                "seed " + std::to_string(seed) + " shuffle " + std::to_string(shuffle));
            if (HasFatalFailure())
                return;
        }
    }
}

namespace {

// An integer attribute of a class of its own: its name is a copy of its own,
// never the text other attributes named alike share.
class OwnInteger : public IntegerAttribute {
public:
    using IntegerAttribute::IntegerAttribute;
};

}  // namespace

// Where every attribute of the candidates is an integer (the usual shape,
// told in one pass), candidates that differ from it stand among them: the two
// compared integers the other way round, one missing or one more, one a real,
// one of another class (whose name is a text of its own), one a plain
// attribute with the integer type code and no value. The search finds and
// binds what a search that tests every candidate finds and binds.
TEST(MatchSearch, PassingOverIntegerCandidatesTellsEveryOtherShape)
{
    TempDir dir;
    enum Shape { usual, swapped, missing, extra, real, ownClass, plain, shapes };
    std::string text = "directed graph {\n";
    for (int i = 1; i <= 140; i++) {
        const std::string n = std::to_string(i % 13), d = "9";
        const Shape shape = i % 4 ? usual : static_cast<Shape>(i / 4 % shapes);
        std::string attributes = " integer n = " + n + " integer d = " + d;
        if (shape == swapped)
            attributes = " integer d = " + n + " integer n = " + d;
        else if (shape == missing)
            attributes = " integer n = " + n;
        else if (shape == extra)
            attributes += " integer x = 1";
        else if (shape == real)
            attributes = " real n = " + n + ".5 integer d = " + d;
        text += "vertex " + std::to_string(i) + " { label a integer i = " + std::to_string(i) + attributes + " }\n";
    }
    text += "}\n";
    // The attributes the text cannot give, in place of n.
    auto reshape = [](DirectedGraph& g) {
        for (DirectedGraphVertex* v : *g.getVertices()) {
            const int i = number(v);
            if (i % 4 || (i / 4 % shapes != ownClass && i / 4 % shapes != plain))
                continue;
            auto* n = static_cast<IntegerAttribute*>(v->findAttribute("n"));
            const int value = n->value();
            const bool own = i / 4 % shapes == ownClass;
            std::vector<Attribute*> rest;
            for (Attribute* a : *v->getAttributes())
                if (a->name() != "n" && a->name() != "i")
                    rest.push_back(a->clone());
            v->removeAttribute("n");
            for (Attribute* a : rest)
                v->removeAttribute(a->name());
            // n, then the rest, as the text had them.
            if (own)
                v->addAttribute(new OwnInteger("n", value));
            else
                v->addAttribute(new Attribute("n", Attribute::IntegerType));
            for (Attribute* a : rest)
                v->addAttribute(a);
        }
    };
    auto ruleWith = [&](const std::string& condition) {
        return ruleFrom(dir, "directed graphrule r { left-hand side { vertex 1 = v { label a } } interface { vertex 1 "
                             "<-> 2 } right-hand side { vertex 2 { label * } } application condition = [" +
                                 condition + "] }");
    };
    for (const char* condition : {"v.n > v.d", "v.d < v.n", "v.n == 12"}) {
        auto passing = ruleWith(condition);
        auto testing = ruleWith(std::string("$(zxexprtest.echo)(") + condition + ")");
        ASSERT_TRUE(passing && testing) << condition;
        for (int shuffle : {1, 0}) {
            for (unsigned seed : {3u, 4u, 5u}) {
                auto a = graphFrom(dir, text);
                auto b = graphFrom(dir, text);
                ASSERT_TRUE(a && b);
                reshape(*a);
                reshape(*b);
                expectTheSameSearch(*a, passing.get(), *b, testing.get(), seed, shuffle,
                                    std::string(condition) + " seed " + std::to_string(seed) + " shuffle " +
                                        std::to_string(shuffle));
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

namespace {

// Every structural match of pattern in host, each as the host vertex of each
// pattern vertex in the pattern's list order, then the host edge of each
// pattern edge in its order, sorted; of the pattern itself and, for
// comparison, of a fresh copy of it (which no search can have read before).
std::vector<std::vector<const void*>> allMatches(DirectedGraph& host, DirectedGraph& pattern,
                                                 const std::vector<DirectedGraphVertex*>& vs,
                                                 const std::vector<DirectedGraphEdge*>& es)
{
    std::vector<std::vector<const void*>> all;
    for (GraphMorphism& m : host.findAllMatches(&pattern)) {
        std::vector<const void*> images;
        for (auto* v : vs)
            images.push_back(m.findVertexPairFrom(v)->to);
        for (auto* e : es)
            images.push_back(m.findEdgePairFrom(e)->to);
        all.push_back(images);
    }
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<std::vector<const void*>> allMatches(DirectedGraph& host, DirectedGraph& pattern)
{
    return allMatches(host, pattern, vertices(pattern), edges(pattern));
}

std::vector<std::vector<const void*>> allMatchesOfACopy(DirectedGraph& host, DirectedGraph& pattern)
{
    DirectedGraph copy;
    std::vector<DirectedGraphVertex*> vs;
    std::vector<DirectedGraphEdge*> es;
    std::map<DirectedGraphVertex*, DirectedGraphVertex*> copies;
    for (auto* v : vertices(pattern))
        vs.push_back(copies[v] = vertex(copy, v->label().cstr()));
    for (auto* e : edges(pattern))
        es.push_back(edge(copy, copies[e->getSource()], copies[e->getTarget()], e->label().cstr()));
    return allMatches(host, copy, vs, es);
}

}  // namespace

// A search of a pattern one of the thread's latest searches read takes that
// reading over while nothing it read has changed: after each change of a vertex's or
// an edge's label, of the edges, of the host's labels, and with another host,
// the search finds what a search of a fresh copy of the pattern finds.
TEST(MatchSearch, ASearchReadsAChangedPatternAgain)
{
    DirectedGraph host;
    DirectedGraphVertex* a = vertex(host, "a");
    DirectedGraphVertex* b = vertex(host, "b");
    DirectedGraphVertex* c = vertex(host, "c");
    edge(host, a, b, "x");
    edge(host, b, c, "y");
    edge(host, c, a, "x");
    DirectedGraph other;  // its labels got their ids in another order
    DirectedGraphVertex* c2 = vertex(other, "c");
    DirectedGraphVertex* b2 = vertex(other, "b");
    DirectedGraphVertex* a2 = vertex(other, "a");
    edge(other, a2, b2, "y");
    edge(other, b2, c2, "x");

    DirectedGraph pattern;
    DirectedGraphVertex* p = vertex(pattern, "a");
    DirectedGraphVertex* q = vertex(pattern, "*");
    DirectedGraphEdge* pq = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"vertex relabelled", [&] { p->setLabel("b"); }},
        {"edge added", [&] { pq = edge(pattern, p, q, "y"); }},
        {"edge relabelled", [&] { pq->setLabel("x"); }},
        {"edge relabelled *", [&] { pq->setLabel("*"); }},
        {"edge relabelled back", [&] { pq->setLabel("x"); }},
        {"vertex relabelled back", [&] { p->setLabel("a"); }},
        {"edge removed", [&] { pattern.removeEdge(pq); }},
        {"edge added the other way", [&] { pq = edge(pattern, q, p, "x"); }},
        {"label the host lacks", [&] { q->setLabel("z"); }},
        {"the host gains it", [&] { edge(host, vertex(host, "z"), a, "x"); }},
        {"nothing", [] {}},
    };
    for (const auto& [what, change] : changes) {
        allMatches(host, pattern);
        // Another pattern searched in between: the pattern's reading is then
        // not the latest one kept.
        allMatchesOfACopy(host, pattern);
        change();
        // Searched before the copy, which becomes the latest pattern read.
        const auto found = allMatches(host, pattern);
        const auto expected = allMatchesOfACopy(host, pattern);
        EXPECT_EQ(expected, found) << what;
        EXPECT_EQ(expected, allMatches(host, pattern)) << what << ", again";
        EXPECT_EQ(allMatchesOfACopy(other, pattern), allMatches(other, pattern)) << what << ", other host";
        EXPECT_EQ(expected, allMatches(host, pattern)) << what << ", back in the first host";
    }
    EXPECT_FALSE(allMatches(host, pattern).empty());
    EXPECT_TRUE(allMatches(other, pattern).empty());
}

// Matches are injective on every level, the last one too (whose image the
// search records for no deeper level): p pattern vertices without edges have
// h!/(h-p)! matches in h host vertices, and none when p > h.
TEST(MatchSearch, EveryLevelMapsInjectively)
{
    for (int h = 0; h <= 4; h++)
        for (int p = 1; p <= 4; p++) {
            DirectedGraph host, pattern;
            for (int i = 0; i < h; i++)
                vertex(host, "a");
            for (int i = 0; i < p; i++)
                vertex(pattern, i % 2 ? "*" : "a");
            int expected = p > h ? 0 : 1;
            for (int i = 0; i < p && p <= h; i++)
                expected *= h - i;
            EXPECT_EQ(expected, host.findAllMatches(&pattern).count()) << p << " in " << h;
            GraphMorphism m;
            EXPECT_EQ(p <= h, host.findPatternMatch(&pattern, &m)) << p << " in " << h;
        }
}

TEST(MatchSearch, CompleteMatchNeverRemapsAGivenVertex)
{
    DirectedGraph host;
    DirectedGraphVertex* a = vertex(host, "a");
    DirectedGraphVertex* b = vertex(host, "b");
    DirectedGraphVertex* c = vertex(host, "b");
    edge(host, a, c);
    auto* left = new DirectedGraph();
    DirectedGraphVertex* p = vertex(*left, "*");
    DirectedGraphVertex* q = vertex(*left, "b");
    edge(*left, p, q);
    auto rule = keepingRule(left);
    GraphMorphism m;
    m.addVertexPair(p, a);
    ASSERT_EQ(1, host.completeMatch(rule.get(), &m));
    EXPECT_EQ(a, m.findVertexPairFrom(p)->to);
    EXPECT_EQ(c, m.findVertexPairFrom(q)->to);
    GraphMorphism none;
    none.addVertexPair(p, b);
    EXPECT_EQ(0, host.completeMatch(rule.get(), &none));
    ASSERT_EQ(1, none.getVertexPairs()->count());
    EXPECT_EQ(b, none.findVertexPairFrom(p)->to);
    EXPECT_EQ(0, none.getEdgePairs()->count());
    // Pairs that are no (pattern vertex, host vertex) pairs are refused untouched.
    GraphMorphism foreign;
    foreign.addVertexPair(a, p);
    EXPECT_EQ(0, host.completeMatch(rule.get(), &foreign));
    EXPECT_EQ(a, foreign.findVertexPairFrom(a)->from);
}

namespace {

// A rule of another class; the second carries DirectedGraphRule's class name
// without being one.
class ForeignRule : public GraphRule {
public:
    explicit ForeignRule(const char* className) : GraphRule(className) {}
};

}  // namespace

TEST(MatchSearch, SearchesRefuseRulesTheyDoNotTakeAndLeaveTheMatchAlone)
{
    DirectedGraph host;
    DirectedGraphVertex* a = vertex(host, "a");
    auto* left = new DirectedGraph();
    DirectedGraphVertex* p = vertex(*left, "a");
    auto rule = keepingRule(left);
    ForeignRule other("SomeOtherRule"), impostor("DirectedGraphRule");
    GraphRule* refused[] = {nullptr, &other, &impostor};
    for (GraphRule* r : refused) {
        for (bool complete : {false, true}) {
            SCOPED_TRACE(std::string(r ? r->getClassName().cstr() : "null") + (complete ? ", complete" : ", find"));
            GraphMorphism m;
            m.addVertexPair(p, a);
            EXPECT_EQ(0, complete ? host.completeMatch(r, &m) : host.findMatch(r, &m, 1));
            ASSERT_EQ(1, m.getVertexPairs()->count());
            EXPECT_EQ(a, m.findVertexPairFrom(p)->to);
            EXPECT_EQ(0, complete ? host.completeMatch(r, nullptr) : host.findMatch(r, nullptr, 1));
        }
    }
    // The rule itself is taken, also with no match to fill.
    EXPECT_EQ(0, host.findMatch(rule.get(), nullptr, 1));
    GraphMorphism m;
    ASSERT_EQ(1, host.findMatch(rule.get(), &m, 1));
    EXPECT_EQ(a, m.findVertexPairFrom(p)->to);
}

TEST(MatchSearch, AllMatchesOfAWildcardVertexInHostOrder)
{
    DirectedGraph host;
    DirectedGraphVertex* hs[3] = {vertex(host, "x"), vertex(host, "y"), vertex(host, "z")};
    DirectedGraph pattern;
    vertex(pattern, "*");
    List<GraphMorphism> all = host.findAllMatches(&pattern);
    ASSERT_EQ(3, all.count());
    int i = 0;
    for (auto* n = all.headNode(); n; n = n->next, i++)
        EXPECT_EQ(hs[i], n->item->firstVertexPair()->to);
}

TEST(MatchSearch, IsomorphismNeedsEqualCountsAndExactLabels)
{
    DirectedGraph a, b;
    vertex(a, "x");
    vertex(a, "x");
    vertex(b, "x");
    vertex(b, "x");
    edge(b, vertexAtPosition(b, 0), vertexAtPosition(b, 1));
    EXPECT_FALSE(a.isIsomorphic(&b));
    DirectedGraph c, d;
    vertex(c, "a");
    vertex(d, "*");
    EXPECT_FALSE(c.isIsomorphic(&d));
    EXPECT_TRUE(c.isIsomorphic(&c));
}

// Pattern edges "*" and "a" from p to q, host edges "a" and "b" in that order:
// the greedy assignment gives "*" the "a" edge and fails on "a" against "b";
// the search then tries the other assignment, so every mode finds the match.
TEST(MatchSearch, GreedyAssignmentFallsBackToBacktracking)
{
    DirectedGraph host;
    DirectedGraphVertex* h = vertex(host, "p");
    DirectedGraphVertex* g = vertex(host, "q");
    DirectedGraphEdge* ha = edge(host, h, g, "a");
    DirectedGraphEdge* hb = edge(host, h, g, "b");
    auto* left = new DirectedGraph();
    DirectedGraphVertex* p = vertex(*left, "p");
    DirectedGraphVertex* q = vertex(*left, "q");
    DirectedGraphEdge* star = edge(*left, p, q, "*");
    DirectedGraphEdge* a = edge(*left, p, q, "a");
    auto rule = keepingRule(left);

    List<GraphMorphism> all = host.findAllMatches(left);
    ASSERT_EQ(1, all.count());
    EXPECT_EQ(hb, all.first()->findEdgePairFrom(star)->to);
    EXPECT_EQ(ha, all.first()->findEdgePairFrom(a)->to);
    GraphMorphism m;
    EXPECT_EQ(1, host.findMatch(rule.get(), &m, 0));
    EXPECT_TRUE(host.findPatternMatch(left, &m));
    for (int mode : {0, 2})
        EXPECT_EQ(0, host.apply(rule.get(), mode, nullptr)) << mode;

    DirectedGraph copy;
    DirectedGraphVertex* cp = vertex(copy, "p");
    DirectedGraphVertex* cq = vertex(copy, "q");
    edge(copy, cp, cq, "b");
    edge(copy, cp, cq, "a");
    EXPECT_TRUE(host.isIsomorphic(&copy));
}

TEST(MatchSearch, ViolatesDanglingConditionReadsTheImagesEdges)
{
    TempDir dir;
    auto rule = ruleFrom(dir, R"(directed graphrule cut { left-hand side { vertex 1 { label * } vertex 2 { label * } edge 3 : 1 -> 2 }
		interface { vertex 2 <-> 4 } right-hand side { vertex 4 { label * } } })");
    ASSERT_TRUE(rule);
    auto host = graphFrom(dir, "directed graph { vertex 1 vertex 2 vertex 3 edge 1 -> 2 edge 3 -> 1 }");
    DirectedGraphVertex* l1 = rule->leftSide()->vertexAt(0);
    DirectedGraphVertex* l2 = rule->leftSide()->vertexAt(1);
    GraphMorphism m;
    m.addVertexPair(l1, vertexAtPosition(*host, 0));
    m.addVertexPair(l2, vertexAtPosition(*host, 1));
    m.addEdgePair(edgeAtPosition(*rule->leftSide(), 0), edgeAtPosition(*host, 0));
    EXPECT_TRUE(host->violatesDanglingCondition(rule.get(), &m));
    host->removeEdge(edgeAtPosition(*host, 1));
    EXPECT_FALSE(host->violatesDanglingCondition(rule.get(), &m));
    rule->addReference(l1);
    host->addEdge(vertexAtPosition(*host, 2), vertexAtPosition(*host, 0));
    EXPECT_FALSE(host->violatesDanglingCondition(rule.get(), &m));
}

// The dangling condition binds only the deleted vertices, however many
// vertices the rule keeps: every kept vertex may have edges the pattern does
// not name, the deleted one may not (so the first host vertex labelled d,
// which has a loop, is passed over).
TEST(MatchSearch, OnlyDeletedVerticesNeedTheirExactDegreesWhateverTheInterfaceSize)
{
    TempDir dir;
    for (int kept : {1, 7, 8, 9, 12}) {
        std::string left, interface, right, host, loops;
        for (int i = 1; i <= kept; i++) {
            left += " vertex " + std::to_string(i) + " { label k }";
            interface += " vertex " + std::to_string(i) + " <-> " + std::to_string(100 + i);
            right += " vertex " + std::to_string(100 + i) + " { label k }";
            host += " vertex " + std::to_string(i) + " { label k }";
            loops += " edge " + std::to_string(i) + " -> " + std::to_string(i);
        }
        left += " vertex 99 { label d }";
        host += " vertex 98 { label d } vertex 99 { label d }" + loops + " edge 98 -> 98";
        auto rule = ruleFrom(dir, "directed graphrule r { left-hand side {" + left + " } interface {" + interface
                                      + " } right-hand side {" + right + " } }");
        ASSERT_TRUE(rule) << kept;
        auto g = graphFrom(dir, "directed graph {" + host + " }");
        ASSERT_TRUE(g) << kept;
        const void* deleted = nullptr;
        for (DirectedGraphVertex* v : vertices(*rule->leftSide()))
            if (v->label() == String("d"))
                deleted = v;
        GraphMorphism m;
        ASSERT_EQ(1, g->findMatch(rule.get(), &m, 0)) << kept;
        Found f = found(m);
        ASSERT_EQ(static_cast<std::size_t>(kept + 1), f.vertices.size()) << kept;
        auto image = std::find_if(f.vertices.begin(), f.vertices.end(), [&](auto& p) { return p.first == deleted; });
        ASSERT_NE(f.vertices.end(), image) << kept;
        EXPECT_EQ(static_cast<const void*>(vertexAtPosition(*g, kept + 1)), image->second) << kept;
    }
}

TEST(MatchSearch, PartnerLookups)
{
    TempDir dir;
    auto rule = ruleFrom(dir, R"(directed graphrule look { left-hand side { vertex 1 vertex 2 edge 3 : 1 -> 2 }
		interface { vertex 1 <-> 4 vertex 2 <-> 5 edge 3 <-> 7 }
		right-hand side { vertex 4 vertex 5 vertex 6 edge 7 : 4 -> 5 } })");
    ASSERT_TRUE(rule);
    auto host = graphFrom(dir, "directed graph { vertex 1 vertex 2 edge 1 -> 2 }");
    GraphMorphism m;
    ASSERT_EQ(1, host->findMatch(rule.get(), &m, 0));
    DirectedGraph& l = *rule->leftSide();
    DirectedGraph& r = *rule->rightSide();
    DirectedGraphVertex* image = hostVertexOfLeftSide(rule.get(), &m, l.vertexAt(0));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(image, hostVertexOf(rule.get(), &m, l.vertexAt(0)));
    DirectedGraphVertex* kept = r.vertexAt(0) == rule->interface()->findVertexPairFrom(l.vertexAt(0))->to
        ? r.vertexAt(0)
        : r.vertexAt(1);
    EXPECT_EQ(image, hostVertexOfRightSide(rule.get(), &m, kept));
    EXPECT_EQ(image, hostVertexOf(rule.get(), &m, kept));
    EXPECT_EQ(nullptr, hostVertexOf(rule.get(), &m, r.vertexAt(2)));
    EXPECT_EQ(nullptr, hostVertexOf(rule.get(), &m, vertexAtPosition(*host, 0)));
    EXPECT_EQ(edgeAtPosition(*host, 0), hostEdgeOfLeftSide(rule.get(), &m, edgeAtPosition(l, 0)));
    EXPECT_EQ(edgeAtPosition(*host, 0), hostEdgeOf(rule.get(), &m, edgeAtPosition(r, 0)));
    EXPECT_EQ(nullptr, hostEdgeOf(rule.get(), &m, edgeAtPosition(*host, 0)));
}

// Patterns as big as the host: the iterative search needs no deep stack.
TEST(MatchSearch, IsomorphismOfALongPath)
{
    DirectedGraph a, b;
    const int n = 20000;
    std::vector<DirectedGraphVertex*> va, vb;
    for (int i = 0; i < n; i++) {
        va.push_back(vertex(a, "x"));
        vb.push_back(vertex(b, "x"));
    }
    for (int i = 0; i + 1 < n; i++) {
        edge(a, va[static_cast<std::size_t>(i)], va[static_cast<std::size_t>(i + 1)]);
        edge(b, vb[static_cast<std::size_t>(i)], vb[static_cast<std::size_t>(i + 1)]);
    }
    EXPECT_TRUE(a.isIsomorphic(&b));
}

// ---- abort ------------------------------------------------------------------------------

namespace {

// Ten pattern vertices labelled a on forty host vertices labelled a, and a
// condition that never holds: searching them all would take for ever.
struct EndlessSearch {
    EndlessSearch()
    {
        auto* left = new DirectedGraph();
        for (int i = 0; i < 10; i++)
            vertex(*left, "a");
        rule = keepingRule(left);
        rule->setCondition("false");
        for (int i = 0; i < 40; i++)
            vertex(host, "a");
    }

    // Runs search with a flag bound that another thread sets after a
    // moment; the search must come back (a search that ignored the flag
    // would not, and the test would time out).
    template <class Search>
    void abortedDuring(Search search)
    {
        int flag = 0;
        std::thread aborter([&flag] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::atomic_ref<int>(flag).store(1);
        });
        {
            zx::SearchAbortScope bound(&flag);
            search();
        }
        aborter.join();
    }

    TempDir dir;
    DirectedGraph host;
    std::unique_ptr<DirectedGraphRule> rule;
};

}  // namespace

TEST(MatchSearch, EverySearchGivesUpWhenItsAbortFlagIsSet)
{
    EndlessSearch s;
    GraphMorphism m;
    s.abortedDuring([&] { EXPECT_EQ(0, s.host.findMatch(s.rule.get(), &m, 1)); });
    EXPECT_EQ(m.getVertexPairs()->count(), 0);
    GraphMorphism given;
    given.addVertexPair(vertexAtPosition(*s.rule->leftSide(), 0), vertexAtPosition(s.host, 3));
    s.abortedDuring([&] { EXPECT_EQ(0, s.host.completeMatch(s.rule.get(), &given)); });
    EXPECT_EQ(given.getVertexPairs()->count(), 1);
    s.abortedDuring([&] { EXPECT_TRUE(s.host.findAllMatches(s.rule->leftSide()).isEmpty()); });
    for (int mode : {Graph::FirstMatch, Graph::RandomMatch, Graph::AllMatches}) {
        Recorder events;
        s.abortedDuring([&] { EXPECT_NE(Graph::Applied, s.host.apply(s.rule.get(), mode, &events)) << mode; });
        EXPECT_TRUE(events.events.empty()) << mode;
        EXPECT_EQ(s.host.vertexCount(), 40);
    }
    // A search that starts with the flag set gives up at once; without a
    // flag bound, the same search finds its matches.
    int set = 1;
    zx::SearchAbortScope bound(&set);
    s.rule->setCondition("");
    EXPECT_EQ(0, s.host.findMatch(s.rule.get(), &m, 0));
    {
        zx::SearchAbortScope none(nullptr);
        EXPECT_EQ(1, s.host.findMatch(s.rule.get(), &m, 0));
    }
}

// A search keeps its records for the thread's next one; a search started
// while one runs (from its accept call) has records of its own, and both
// find what each finds alone, pair for pair.
TEST(MatchSearch, ASearchInsideASearchKeepsBothIntact)
{
    DirectedGraph host;
    std::vector<DirectedGraphVertex*> hs;
    for (int i = 0; i < 6; i++)
        hs.push_back(vertex(host, i % 2 ? "b" : "a"));
    for (int i = 0; i < 6; i++)
        edge(host, hs[i], hs[(i + 1) % 6], "e");
    DirectedGraph path, single;
    DirectedGraphVertex* p = vertex(path, "a");
    DirectedGraphVertex* q = vertex(path, "b");
    DirectedGraphVertex* r = vertex(path, "a");
    edge(path, p, q, "e");
    edge(path, q, r, "e");
    vertex(single, "*");

    auto all = [&](DirectedGraph& pattern, const std::function<void()>& inside) {
        std::vector<Found> found;
        GraphMorphism m;
        MatchEngine engine(host, pattern, MatchEngine::Labels::wildcard);
        engine.run(&m, 0, MatchEngine::Leaf::backtracking, [&](GraphMorphism& match) {
            found.push_back(::found(match));
            inside();
            return false;
        });
        return found;
    };
    const std::vector<Found> paths = all(path, [] {});
    const std::vector<Found> singles = all(single, [] {});
    ASSERT_EQ(3u, paths.size());
    ASSERT_EQ(6u, singles.size());
    int inner = 0;
    EXPECT_EQ(paths, all(path, [&] {
                  EXPECT_EQ(singles, all(single, [] {}));
                  inner++;
              }));
    EXPECT_EQ(3, inner);
    // And in the other nesting, the small pattern outside.
    EXPECT_EQ(singles, all(single, [&] { EXPECT_EQ(paths, all(path, [] {})); }));
    EXPECT_EQ(paths, all(path, [] {}));
}

// Random-order steps whose walks look ahead (a condition that passes over
// most of a label's vertices) take turns with steps whose first draw fits,
// and every step changes the graph: each match is still the first
// acceptable vertex of the order the search left, and the graph ends as the
// steps say.
TEST(MatchSearch, RandomStepsFindTheFirstAcceptableVertexWhateverTheLookAhead)
{
    TempDir dir;
    auto rare = ruleFrom(dir, R"(directed graphrule rare { left-hand side { vertex 1 = v { label a } }
		interface { } right-hand side { } application condition = [v.n == 0] })");
    auto any = ruleFrom(dir, R"(directed graphrule any { left-hand side { vertex 1 = w { label b } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label c integer k = [w.n + 1] } }
		application condition = [w.n >= 0] })");
    ASSERT_TRUE(rare && any);
    std::string text = "directed graph {\n";
    for (int i = 1; i <= 400; i++)
        text += "vertex " + std::to_string(i) + " { label " + (i % 2 ? "a" : "b") + " integer n = " +
                std::to_string(i % 2 ? i % 13 : i) + " }\n";
    auto host = graphFrom(dir, text + "}\n");
    ASSERT_TRUE(host);
    zx::setRandomizeFrozen(true);
    zx::randomSeed(25);
    int rareSteps = 0, anySteps = 0;
    for (int step = 0; step < 60; step++) {
        DirectedGraphRule* rule = (step % 3 == 0 ? any : rare).get();
        GraphMorphism m;
        int found = host->findMatch(rule, &m, 1);
        const char* label = rule == any.get() ? "b" : "a";
        DirectedGraphVertex* first = nullptr;
        for (DirectedGraphVertex* v : *host->getVertices())
            if (v->label() == label) {
                auto* n = static_cast<IntegerAttribute*>(v->findAttribute("n"));
                if (n && (rule == any.get() ? n->value() >= 0 : n->value() == 0)) {
                    first = v;
                    break;
                }
            }
        ASSERT_EQ(first != nullptr, found == 1) << "step " << step;
        if (!found)
            continue;
        ASSERT_EQ(first, m.getVertexPairs()->headNode()->item->to) << "step " << step;
        ASSERT_EQ(DirectedGraph::Applied, host->apply(rule, &m, nullptr)) << "step " << step;
        (rule == any.get() ? anySteps : rareSteps)++;
    }
    zx::setRandomizeFrozen(false);
    // 200 vertices "a", of which 15 have n == 0; 20 steps turn a "b" into a "c".
    EXPECT_EQ(15, rareSteps);
    EXPECT_EQ(20, anySteps);
    int as = 0, cs = 0;
    for (DirectedGraphVertex* v : *host->getVertices()) {
        as += v->label() == "a";
        cs += v->label() == "c";
    }
    EXPECT_EQ(185, as);
    EXPECT_EQ(20, cs);
}
