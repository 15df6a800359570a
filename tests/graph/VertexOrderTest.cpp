// The host's vertex order under searches with shuffle: the order a search
// leaves is a uniformly random permutation, the match it returns is the first
// accepted one in that order, and the order survives the steps, additions,
// removals and reorderings that come between the search and the next look at
// the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/Random.h"
#include "graph/DirectedGraphRule.h"
#include "graph/internal/VertexOrder.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/graph/support/RuleTestSupport.h"

using namespace zxtest;

namespace {

// Fixes the thread's generator for a block: each seed gives one order.
struct FrozenRandom {
    FrozenRandom() { zx::setRandomizeFrozen(true); }
    ~FrozenRandom() { zx::setRandomizeFrozen(false); }
};

typedef std::map<std::vector<int>, int> Counts;

// The statistic of observed counts against the expected share of each cell,
// and a bound it exceeds with a probability of about 1e-9 when the counts
// follow the shares (Wilson-Hilferty, six standard deviations): the tests
// never flake on it.
double chiSquare(const Counts& counts, const std::map<std::vector<int>, double>& shares, int runs)
{
    double sum = 0;
    for (const auto& cell : shares) {
        double expected = cell.second * runs;
        auto c = counts.find(cell.first);
        double seen = c == counts.end() ? 0 : c->second;
        sum += (seen - expected) * (seen - expected) / expected;
    }
    return sum;
}

// Equal shares for every permutation of 0..n-1.
std::map<std::vector<int>, double> permutations(int n)
{
    std::vector<int> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++)
        p[static_cast<std::size_t>(i)] = i;
    std::map<std::vector<int>, double> shares;
    do
        shares[p] = 1;
    while (std::next_permutation(p.begin(), p.end()));
    for (auto& s : shares)
        s.second /= static_cast<double>(shares.size());
    return shares;
}

double chiSquareBound(int cells)
{
    double df = cells - 1, h = 2.0 / (9.0 * df);
    double root = 1.0 - h + 6.0 * std::sqrt(h);
    return df * root * root * root;
}

// The places of g's vertices in order, as their numbers in `number`.
std::vector<int> numbered(DirectedGraph& g, const std::map<DirectedGraphVertex*, int>& number)
{
    std::vector<int> order;
    for (DirectedGraphVertex* v : vertices(g))
        order.push_back(number.at(v));
    return order;
}

// Writes order into g's vertex list in place.
void reorder(DirectedGraph& g, const std::vector<DirectedGraphVertex*>& order)
{
    List<DirectedGraphVertex*>* list = g.getVertices();
    std::size_t k = 0;
    for (DirectedGraphVertex** v = list->first(); v; v = list->next())
        *v = order[k++];
}

DirectedGraphVertex* imageOf(GraphMorphism& m, DirectedGraphVertex* p)
{
    MorphismPair* pair = m.findVertexPairFrom(p);
    return pair ? static_cast<DirectedGraphVertex*>(pair->to) : nullptr;
}

// Per label, a rule that keeps one vertex of that label, and that vertex.
struct OneVertexRules {
    std::vector<std::unique_ptr<DirectedGraphRule>> rules;
    std::vector<DirectedGraphVertex*> patterns;

    template <class Labels>
    explicit OneVertexRules(const Labels& labels)
    {
        for (const char* label : labels) {
            auto* left = new DirectedGraph();
            patterns.push_back(vertex(*left, label));
            rules.push_back(keepingRule(left));
        }
    }
};

}  // namespace

// Five vertices, three of them fit: every one of the 120 orders comes up about
// equally often, and the match is always the first vertex labelled a in it.
TEST(VertexOrder, ShuffledSearchLeavesAUniformOrderAndMatchesItsFirstFit)
{
    FrozenRandom frozen;
    DirectedGraph host;
    std::map<DirectedGraphVertex*, int> number;
    const char* labels[] = {"a", "b", "a", "c", "a"};
    for (int i = 0; i < 5; i++)
        number[vertex(host, labels[i])] = i;
    auto* left = new DirectedGraph();
    vertex(*left, "a");
    auto rule = keepingRule(left);

    const int runs = 12000;
    std::map<std::vector<int>, int> counts;
    for (int run = 0; run < runs; run++) {
        zx::randomSeed(static_cast<std::uint32_t>(run));
        GraphMorphism m;
        ASSERT_EQ(1, host.findMatch(rule.get(), &m, 1));
        std::vector<DirectedGraphVertex*> order = vertices(host);
        auto first = std::find_if(order.begin(), order.end(), [](DirectedGraphVertex* v) { return v->label() == "a"; });
        ASSERT_EQ(*first, imageOf(m, left->vertexAt(0))) << "run " << run;
        counts[numbered(host, number)]++;
    }
    EXPECT_EQ(120u, counts.size());
    EXPECT_LT(chiSquare(counts, permutations(5), runs), chiSquareBound(120));
}

// Candidates reached through an edge get their keys before the walk reaches
// them; the order stays uniform, and the match is the one a search in that
// order (shuffle 0) finds, the condition passing over w.n == 1.
TEST(VertexOrder, CandidatesReachedThroughEdgesKeepTheOrderUniform)
{
    FrozenRandom frozen;
    DirectedGraph host;
    std::map<DirectedGraphVertex*, int> number;
    DirectedGraphVertex* x = vertex(host, "A");
    DirectedGraphVertex* bs[3];
    for (int i = 0; i < 3; i++) {
        bs[i] = vertex(host, "B");
        bs[i]->addAttribute(new IntegerAttribute("n", i));
    }
    DirectedGraphVertex* y = vertex(host, "A");
    for (DirectedGraphVertex* b : bs)
        edge(host, x, b);
    edge(host, y, bs[1]);
    edge(host, y, bs[2]);
    int i = 0;
    for (DirectedGraphVertex* v : vertices(host))
        number[v] = i++;

    auto* left = new DirectedGraph();
    DirectedGraphVertex* v = vertex(*left, "A");
    DirectedGraphVertex* w = vertex(*left, "B");
    edge(*left, v, w);
    auto rule = keepingRule(left);
    rule->addVariable("w", w);
    ASSERT_TRUE(rule->setCondition("w.n != 1"));

    const int runs = 12000;
    Counts counts;
    std::map<int, int> chosen;
    for (int run = 0; run < runs; run++) {
        // The sort by degree swaps v and w, which tie; either may come first.
        std::vector<DirectedGraphVertex*> patternOrder = run % 2 ? std::vector{v, w} : std::vector{w, v};
        zx::randomSeed(static_cast<std::uint32_t>(run));
        GraphMorphism shuffled;
        reorder(*left, patternOrder);
        ASSERT_EQ(1, host.findMatch(rule.get(), &shuffled, 1));
        // A second search before anyone looks reads the same pending order.
        GraphMorphism pending;
        reorder(*left, patternOrder);
        ASSERT_EQ(1, host.findMatch(rule.get(), &pending, 0));
        std::vector<int> order = numbered(host, number);
        GraphMorphism settled;
        reorder(*left, patternOrder);
        ASSERT_EQ(1, host.findMatch(rule.get(), &settled, 0));
        for (GraphMorphism* m : {&pending, &settled}) {
            ASSERT_EQ(imageOf(shuffled, v), imageOf(*m, v)) << "run " << run;
            ASSERT_EQ(imageOf(shuffled, w), imageOf(*m, w)) << "run " << run;
        }
        ASSERT_NE(bs[1], imageOf(shuffled, w));
        chosen[number[imageOf(shuffled, w)]]++;
        counts[order]++;
    }
    EXPECT_EQ(120u, counts.size());
    EXPECT_LT(chiSquare(counts, permutations(5), runs), chiSquareBound(120));
    EXPECT_EQ(2u, chosen.size());
}

// A step at the match of a pending order deletes the matched vertex, the first
// a, and makes a new one, which comes last. Of the 120 orders of the five
// vertices, those with a given deleted vertex d and survivors' order s are the
// ones that put d anywhere before the other a: as many as the other a's place
// in s plus one.
TEST(VertexOrder, AStepKeepsThePendingOrderAndAppendsItsNewVertex)
{
    FrozenRandom frozen;
    TempDir dir;
    auto rule = ruleFrom(dir, R"(directed graphrule swap
{
	left-hand side { vertex 1 { label a } }
	interface { }
	right-hand side { vertex 2 { label n } }
})");
    ASSERT_TRUE(rule);
    std::map<std::vector<int>, double> shares;
    for (int deleted : {0, 2})
        for (const auto& p : permutations(4)) {
            // survivors 0..3 stand for the originals other than `deleted`
            std::vector<int> cell{deleted};
            int place = 0;
            for (int k = 0; k < 4; k++) {
                int original = p.first[static_cast<std::size_t>(k)] + (p.first[static_cast<std::size_t>(k)] >= deleted ? 1 : 0);
                cell.push_back(original);
                if (original == 2 - deleted)
                    place = k;
            }
            shares[cell] = (place + 1) / 120.0;
        }
    const int runs = 9600;
    Counts counts;
    for (int run = 0; run < runs; run++) {
        DirectedGraph host;
        std::map<DirectedGraphVertex*, int> number;
        const char* labels[] = {"a", "b", "a", "c", "d"};
        for (int i = 0; i < 5; i++)
            number[vertex(host, labels[i])] = i;
        zx::randomSeed(static_cast<std::uint32_t>(run));
        ASSERT_EQ(0, host.apply(rule.get(), 1, nullptr));
        std::vector<DirectedGraphVertex*> order = vertices(host);
        ASSERT_EQ(5u, order.size());
        ASSERT_EQ("n", std::string(order.back()->label().cstr()));
        std::vector<int> cell{0};
        for (std::size_t k = 0; k + 1 < order.size(); k++)
            cell.push_back(number.at(order[k]));
        if (std::count(cell.begin() + 1, cell.end(), 0))
            cell[0] = 2;
        ASSERT_TRUE(shares.count(cell));
        counts[cell]++;
    }
    EXPECT_EQ(48u, counts.size());
    EXPECT_LT(chiSquare(counts, shares, runs), chiSquareBound(48));
}

TEST(VertexOrder, TheSeedFixesTheOrder)
{
    FrozenRandom frozen;
    auto* left = new DirectedGraph();
    vertex(*left, "*");
    auto rule = keepingRule(left);
    std::vector<std::vector<int>> orders;
    for (int round = 0; round < 2; round++) {
        DirectedGraph host;
        std::map<DirectedGraphVertex*, int> number;
        for (int i = 0; i < 50; i++)
            number[vertex(host, "v")] = i;
        zx::randomSeed(99);
        GraphMorphism m;
        ASSERT_EQ(1, host.findMatch(rule.get(), &m, 1));
        orders.push_back(numbered(host, number));
    }
    EXPECT_EQ(orders[0], orders[1]);
    std::vector<int> identity(50);
    for (int i = 0; i < 50; i++)
        identity[static_cast<std::size_t>(i)] = i;
    EXPECT_NE(identity, orders[0]);
}

// Candidates reached through an edge list draw their keys in the list's order,
// not in the order of their addresses: two hosts built alike give the same
// match for a seed even when the allocator put their vertices the other way
// round (the second host's vertices take over the blocks of a graph just
// freed, which the allocator hands out last freed first).
TEST(VertexOrder, TheSeedFixesTheMatchWhereverTheVerticesLie)
{
    FrozenRandom frozen;
    auto* left = new DirectedGraph();
    DirectedGraphVertex* v = vertex(*left, "A");
    DirectedGraphVertex* w = vertex(*left, "B");
    edge(*left, v, w);
    auto rule = keepingRule(left);
    for (const auto& patternOrder : {std::vector{v, w}, std::vector{w, v}})
        for (std::uint32_t seed = 0; seed < 24; seed++) {
            std::vector<int> chosen;
            for (bool reused : {false, true}) {
                if (reused) {
                    DirectedGraph scratch;
                    for (int i = 0; i < 6; i++)
                        vertex(scratch, "B");
                }
                DirectedGraph host;
                DirectedGraphVertex* x = vertex(host, "A");
                std::vector<DirectedGraphVertex*> bs;
                for (int i = 0; i < 6; i++)
                    bs.push_back(vertex(host, "B"));
                for (DirectedGraphVertex* b : bs)
                    edge(host, x, b);
                zx::randomSeed(seed);
                reorder(*left, patternOrder);
                GraphMorphism m;
                ASSERT_EQ(1, host.findMatch(rule.get(), &m, 1));
                chosen.push_back(static_cast<int>(std::find(bs.begin(), bs.end(), imageOf(m, w)) - bs.begin()));
            }
            EXPECT_EQ(chosen[0], chosen[1]) << "seed " << seed;
        }
}

// After a reordering in place, the candidates a search takes from an edge list
// follow the list's new order; every reader of the order sees one and the same.
TEST(VertexOrder, SearchesFollowTheListAsItWasReordered)
{
    DirectedGraph host;
    DirectedGraphVertex* x = vertex(host, "A");
    DirectedGraphVertex* b1 = vertex(host, "B");
    DirectedGraphVertex* b2 = vertex(host, "B");
    edge(host, x, b1);
    edge(host, x, b2);
    auto* left = new DirectedGraph();
    DirectedGraphVertex* v = vertex(*left, "A");
    DirectedGraphVertex* w = vertex(*left, "B");
    edge(*left, v, w);
    auto rule = keepingRule(left);
    GraphMorphism m;
    ASSERT_EQ(1, host.findMatch(rule.get(), &m, 0));
    EXPECT_EQ(b1, imageOf(m, w));

    List<DirectedGraphVertex*>* list = host.getVertices();
    *list->first() = b2;
    *list->next() = x;
    *list->next() = b1;
    ASSERT_EQ(1, host.findMatch(rule.get(), &m, 0));
    EXPECT_EQ(b2, imageOf(m, w));
    EXPECT_EQ(1, host.indexOfVertex(x));
    EXPECT_TRUE(graphIsSound(host));

    // A pending random order: vertexAt, indexOfVertex, the copy and the list agree.
    for (int i = 0; i < 20; i++)
        vertex(host, "C");
    ASSERT_EQ(1, host.findMatch(rule.get(), &m, 1));
    DirectedGraphVertex* first = host.vertexAt(0);
    std::unique_ptr<DirectedGraph> copy(toDirectedGraph(host.clone()));
    std::vector<DirectedGraphVertex*> order = vertices(host);
    EXPECT_EQ(first, order[0]);
    for (std::size_t k = 0; k < order.size(); k++) {
        EXPECT_EQ(static_cast<int>(k), host.indexOfVertex(order[k]));
        EXPECT_EQ(order[k]->label(), copy->vertexAt(static_cast<int>(k))->label());
    }
    EXPECT_TRUE(graphIsSound(host));
}

// Random operations against a model: while an order is pending the model knows
// only which vertices it shuffled and which were appended since; each look at
// the list must show a permutation of the shuffled survivors followed by the
// appended ones in order. Removals and additions in between (addresses are
// reused), searches that read part of the order or draw keys through edges,
// and reorderings in place all come up.
TEST(VertexOrder, PendingOrdersSurviveChangesUntilTheListIsRead)
{
    FrozenRandom frozen;
    zx::randomSeed(3);
    std::mt19937 rng(21);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto* single = new DirectedGraph();
    vertex(*single, "a");
    auto findA = keepingRule(single);
    auto* pair = new DirectedGraph();
    edge(*pair, vertex(*pair, "a"), vertex(*pair, "b"));
    auto findAB = keepingRule(pair);

    DirectedGraph host;
    std::vector<DirectedGraphVertex*> settled;  // the order when nothing is pending
    std::set<DirectedGraphVertex*> shuffled;
    std::vector<DirectedGraphVertex*> appended;
    bool pending = false;
    auto all = [&] {
        if (!pending)
            return settled;
        std::vector<DirectedGraphVertex*> v(shuffled.begin(), shuffled.end());
        v.insert(v.end(), appended.begin(), appended.end());
        return v;
    };
    auto look = [&] {
        std::vector<DirectedGraphVertex*> order = vertices(host);
        if (pending) {
            ASSERT_EQ(shuffled.size() + appended.size(), order.size());
            std::set<DirectedGraphVertex*> head(order.begin(), order.begin() + static_cast<long>(shuffled.size()));
            ASSERT_EQ(shuffled, head);
            ASSERT_TRUE(std::equal(appended.begin(), appended.end(), order.begin() + static_cast<long>(shuffled.size())));
        } else {
            ASSERT_EQ(settled, order);
        }
        settled = order;
        pending = false;
    };

    for (int step = 0; step < 4000; step++) {
        std::vector<DirectedGraphVertex*> now = all();
        switch (pick(10)) {
        case 0:
        case 1: {
            DirectedGraphVertex* v = vertex(host, pick(2) ? "a" : "b");
            (pending ? appended : settled).push_back(v);
            break;
        }
        case 2:
        case 3: {
            if (now.empty())
                break;
            DirectedGraphVertex* v = now[static_cast<std::size_t>(pick(static_cast<int>(now.size())))];
            if (pick(2)) {
                ASSERT_TRUE(host.removeVertex(v));
            } else {
                ASSERT_TRUE(host.removeVertexOnly(v));
                for (DirectedGraphEdge** e = host.getEdges()->first(); e;)
                    if (!host.containsVertex((*e)->getSource()) || !host.containsVertex((*e)->getTarget())) {
                        host.removeEdge(*e);
                        e = host.getEdges()->next();
                    } else {
                        e = host.getEdges()->next();
                    }
            }
            shuffled.erase(v);
            appended.erase(std::remove(appended.begin(), appended.end(), v), appended.end());
            settled.erase(std::remove(settled.begin(), settled.end(), v), settled.end());
            break;
        }
        case 4:
            if (!now.empty())
                edge(host, now[static_cast<std::size_t>(pick(static_cast<int>(now.size())))],
                     now[static_cast<std::size_t>(pick(static_cast<int>(now.size())))]);
            break;
        case 5: {
            GraphMorphism m;
            host.findMatch(pick(2) ? findA.get() : findAB.get(), &m, 1);
            shuffled = std::set<DirectedGraphVertex*>(now.begin(), now.end());
            appended.clear();
            pending = true;
            break;
        }
        case 6: {
            GraphMorphism m;
            host.findMatch(pick(2) ? findA.get() : findAB.get(), &m, 0);
            break;
        }
        case 7:
            look();
            break;
        case 8:
            look();
            if (pick(2)) {
                host.getVertices()->sort([](DirectedGraphVertex** a, DirectedGraphVertex** b) {
                    return (*a)->label() < (*b)->label() ? 1 : 0;
                });
                settled = vertices(host);
            }
            break;
        default:
            if (pick(20) == 0) {
                host.clear();
                settled.clear();
                shuffled.clear();
                appended.clear();
                pending = false;
            }
            break;
        }
        if (HasFatalFailure())
            return;
    }
    look();
    EXPECT_TRUE(graphIsSound(host));
}

// ---- the label index ------------------------------------------------------------

namespace {

// The first vertex of order with that label and not `other`, or null.
DirectedGraphVertex* firstWith(const std::vector<DirectedGraphVertex*>& order, const char* label,
                               DirectedGraphVertex* other = nullptr)
{
    for (DirectedGraphVertex* v : order)
        if (v != other && (std::string(label) == "*" || v->label() == label))
            return v;
    return nullptr;
}

}  // namespace

// A disconnected pattern walks all vertices ("*") and those of one label (b)
// in the same random order, one walk after the other: the order stays uniform,
// and each image is the first vertex in it that fits and is not the image of
// the pattern vertex searched before.
TEST(VertexOrder, LabelWalksAndWholeWalksShareOneUniformOrder)
{
    FrozenRandom frozen;
    DirectedGraph host;
    std::map<DirectedGraphVertex*, int> number;
    const char* labels[] = {"a", "b", "a", "b", "c"};
    for (int i = 0; i < 5; i++)
        number[vertex(host, labels[i])] = i;
    auto* left = new DirectedGraph();
    vertex(*left, "b");
    vertex(*left, "*");
    auto rule = keepingRule(left);
    auto* leftB = new DirectedGraph();
    DirectedGraphVertex* pb = vertex(*leftB, "b");
    auto ruleB = keepingRule(leftB);
    auto* leftAny = new DirectedGraph();
    DirectedGraphVertex* pany = vertex(*leftAny, "*");
    auto ruleAny = keepingRule(leftAny);

    const int runs = 12000;
    Counts counts;
    for (int run = 0; run < runs; run++) {
        zx::randomSeed(static_cast<std::uint32_t>(run));
        GraphMorphism m, mb, many;
        // b first (its label walk), then all vertices in the same order
        ASSERT_EQ(1, host.findMatch(ruleB.get(), &mb, 1));
        ASSERT_EQ(1, host.findMatch(ruleAny.get(), &many, 0));
        ASSERT_EQ(1, host.findMatch(rule.get(), &m, 0));
        DirectedGraphVertex* p0 = left->vertexAt(0);
        DirectedGraphVertex* p1 = left->vertexAt(1);
        std::vector<DirectedGraphVertex*> order = vertices(host);
        ASSERT_EQ(firstWith(order, p0->label().cstr()), imageOf(m, p0)) << "run " << run;
        ASSERT_EQ(firstWith(order, p1->label().cstr(), imageOf(m, p0)), imageOf(m, p1)) << "run " << run;
        ASSERT_EQ(firstWith(order, "b"), imageOf(mb, pb)) << "run " << run;
        ASSERT_EQ(order[0], imageOf(many, pany)) << "run " << run;
        counts[numbered(host, number)]++;
    }
    EXPECT_EQ(120u, counts.size());
    EXPECT_LT(chiSquare(counts, permutations(5), runs), chiSquareBound(120));
}

// A step relabels the first a of a pending order (a becomes b, as a marking
// rule does) and a search in the same order (shuffle 0) finds the next a: the
// second a of the order the list then shows, which is still uniform. A b that
// became an a in between, unread so far, takes its place among the a's.
TEST(VertexOrder, RelabellingKeepsThePendingOrderOfEachLabel)
{
    FrozenRandom frozen;
    auto* left = new DirectedGraph();
    DirectedGraphVertex* pa = vertex(*left, "a");
    auto rule = keepingRule(left);

    const int runs = 12000;
    Counts counts;
    for (int run = 0; run < runs; run++) {
        DirectedGraph host;
        std::map<DirectedGraphVertex*, int> number;
        std::vector<DirectedGraphVertex*> made;
        const char* labels[] = {"a", "b", "a", "b", "a"};
        for (int i = 0; i < 5; i++) {
            made.push_back(vertex(host, labels[i]));
            number[made.back()] = i;
        }
        zx::randomSeed(static_cast<std::uint32_t>(run));
        GraphMorphism m;
        ASSERT_EQ(1, host.findMatch(rule.get(), &m, 1));
        DirectedGraphVertex* first = imageOf(m, pa);
        first->setLabel("b");
        made[3]->setLabel("a");
        ASSERT_EQ(1, host.findMatch(rule.get(), &m, 0));
        std::vector<DirectedGraphVertex*> order = vertices(host);
        ASSERT_EQ(firstWith(order, "a"), imageOf(m, pa)) << "run " << run;
        counts[numbered(host, number)]++;
    }
    EXPECT_EQ(120u, counts.size());
    EXPECT_LT(chiSquare(counts, permutations(5), runs), chiSquareBound(120));
}

// Random operations against a model, with labels changing while an order is
// pending: a search followed at once by a look at the list matched the first
// vertex of its label in the order shown (label searches, shuffled or in the
// pending order, and searches for "*"), and every look shows the shuffled
// survivors first and the appended ones after them in order, whatever labels
// they took meanwhile.
TEST(VertexOrder, SearchesThroughTheLabelIndexMatchTheFirstFitAmidRelabelling)
{
    FrozenRandom frozen;
    zx::randomSeed(11);
    std::mt19937 rng(5);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const char* names[] = {"a", "b", "c", "*"};
    OneVertexRules oneVertex(names);
    std::vector<std::unique_ptr<DirectedGraphRule>>& rules = oneVertex.rules;
    std::vector<DirectedGraphVertex*>& patternVertices = oneVertex.patterns;

    DirectedGraph host;
    std::set<DirectedGraphVertex*> shuffled;
    std::vector<DirectedGraphVertex*> appended, all;
    bool pending = false;
    for (int step = 0; step < 3000; step++) {
        switch (pick(8)) {
        case 0:
        case 1: {
            DirectedGraphVertex* v = vertex(host, names[pick(3)]);
            all.push_back(v);
            if (pending)
                appended.push_back(v);
            break;
        }
        case 2:
            if (!all.empty()) {
                std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(all.size())));
                ASSERT_TRUE(host.removeVertex(all[k]));
                shuffled.erase(all[k]);
                appended.erase(std::remove(appended.begin(), appended.end(), all[k]), appended.end());
                all.erase(all.begin() + static_cast<long>(k));
            }
            break;
        case 3:
        case 4:
            if (!all.empty())
                all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))]->setLabel(names[pick(3)]);
            break;
        default: {
            int r = pick(4);
            int shuffle = pick(2);
            GraphMorphism m;
            int found = host.findMatch(rules[static_cast<std::size_t>(r)].get(), &m, shuffle);
            if (shuffle) {
                shuffled = std::set<DirectedGraphVertex*>(all.begin(), all.end());
                appended.clear();
                pending = true;
            }
            if (pick(2))
                break;  // the order stays pending, partly read
            std::vector<DirectedGraphVertex*> order = vertices(host);
            ASSERT_EQ(firstWith(order, names[r]), found ? imageOf(m, patternVertices[static_cast<std::size_t>(r)]) : nullptr)
                << "step " << step;
            if (pending) {
                ASSERT_EQ(shuffled.size() + appended.size(), order.size());
                std::set<DirectedGraphVertex*> head(order.begin(), order.begin() + static_cast<long>(shuffled.size()));
                ASSERT_EQ(shuffled, head);
                ASSERT_TRUE(std::equal(appended.begin(), appended.end(), order.begin() + static_cast<long>(shuffled.size())));
            }
            pending = false;
            break;
        }
        }
    }
    EXPECT_TRUE(graphIsSound(host));
}

// A walk over one label tells the vertices it will give next (for fetching
// them ahead) whenever it can: each told vertex is the one given, also after
// draws of other walks changed what comes; it tells nothing where a key drawn
// apart stands between, nor for a settled order or a walk over all vertices.
TEST(VertexOrder, ALabelWalkForeseesTheVerticesItWillGive)
{
    FrozenRandom frozen;
    zx::randomSeed(11);
    DirectedGraph owner;
    List<DirectedGraphVertex*> list;
    std::vector<std::unique_ptr<DirectedGraphVertex>> vertices;
    for (int i = 0; i < 300; i++) {
        vertices.push_back(std::make_unique<DirectedGraphVertex>());
        vertices.back()->setLabel(i % 3 ? "a" : "b");
        list.append(vertices.back().get());
    }
    VertexOrder order(owner, list);
    order.rebuild();
    VertexOrder::Ahead ahead[8];
    VertexOrder::Cursor settled = order.begin(order.labelId("a"));
    EXPECT_EQ(0u, order.upcoming(settled, ahead, 8));

    order.shuffle();
    VertexOrder::Cursor all = order.begin();
    EXPECT_EQ(0u, order.upcoming(all, ahead, 8));
    VertexOrder::Cursor c = order.begin(order.labelId("a"));
    std::size_t given = 0, told = 0;
    for (int round = 0;; round++) {
        std::size_t n = order.upcoming(c, ahead, 8);
        if (round == 5) {
            // A key drawn apart (as a search's later level does).
            ASSERT_EQ(8u, n);
            order.keyOf(ahead[6].vertex);
            EXPECT_EQ(0u, order.upcoming(c, ahead, 8));
            continue;
        }
        if (round == 9)
            order.next(all);  // a walk over all vertices draws too
        std::size_t k = 0;
        for (; k < std::max<std::size_t>(n, 1); k++) {
            DirectedGraphVertex* v = order.next(c);
            if (!v)
                break;
            given++;
            if (k < n) {
                EXPECT_EQ(ahead[k].vertex, v) << "round " << round << ", " << k << " ahead";
                told++;
            }
        }
        if (k == 0)
            break;
    }
    EXPECT_EQ(200u, given);
    EXPECT_GT(told, 100u);
}

// A graph of many distinct labels (a loaded file of named vertices): each
// label's id finds its own vertices, by a settled walk and a shuffled one,
// whether the index was built whole or grew vertex by vertex, across the
// blocks the label records are kept in.
TEST(VertexOrder, ManyDistinctLabelsEachFindTheirOwnVertices)
{
    FrozenRandom frozen;
    zx::randomSeed(5);
    constexpr int labels = 20000;  // more records than the growing blocks hold
    DirectedGraph owner;
    std::vector<std::unique_ptr<DirectedGraphVertex>> vertices;
    auto textOf = [](int i) { return String(("v" + std::to_string(i)).c_str()); };
    for (int i = 0; i < labels + labels / 2; i++) {
        vertices.push_back(std::make_unique<DirectedGraphVertex>());
        vertices.back()->setLabel(textOf(i % labels));
    }
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "rebuilt" : "added");
        List<DirectedGraphVertex*> list;
        VertexOrder order(owner, list);
        if (whole) {
            for (auto& v : vertices)
                list.append(v.get());
            order.rebuild();
        } else {
            order.rebuild();
            for (auto& v : vertices) {
                list.append(v.get());
                order.added(v.get());
            }
        }
        std::set<std::uint32_t> ids;
        for (bool shuffled : {false, true}) {
            if (shuffled)
                order.shuffle();
            for (int i : {0, 7, 8, 23, 24, 8183, 8184, 12279, 12280, labels - 1}) {
                const std::uint32_t id = order.labelId(textOf(i));
                ASSERT_NE(VertexOrder::absentLabel, id) << i;
                ids.insert(id);
                std::set<DirectedGraphVertex*> found;
                VertexOrder::Cursor c = order.begin(id);
                while (DirectedGraphVertex* v = order.next(c))
                    found.insert(v);
                std::set<DirectedGraphVertex*> expected = {vertices[static_cast<std::size_t>(i)].get()};
                if (i < labels / 2)
                    expected.insert(vertices[static_cast<std::size_t>(i + labels)].get());
                EXPECT_EQ(expected, found) << "label v" << i;
            }
        }
        EXPECT_EQ(10u, ids.size());
        EXPECT_EQ(VertexOrder::absentLabel, order.labelId(textOf(labels)));
    }
}

// A walk asked for its forecast before every draw (as a search does) keeps
// the draws it foresaw and adds one: every vertex told, whichever call told
// it, is the one the walk gives that many draws later. Small labels make the
// draws foreseen move the same member slots again and again.
TEST(VertexOrder, ForecastsKeptAcrossDrawsTellTheVerticesGiven)
{
    struct Case {
        int members;
        std::size_t ahead;
    };
    const Case cases[] = {{2, 4}, {5, 4}, {12, 8}, {12, 16}, {40, 1}, {200, 8}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.members << " members, " << t.ahead << " ahead");
        FrozenRandom frozen;
        zx::randomSeed(static_cast<unsigned>(t.members + 7));
        DirectedGraph owner;
        List<DirectedGraphVertex*> list;
        std::vector<std::unique_ptr<DirectedGraphVertex>> vertices;
        for (int i = 0; i < 2 * t.members; i++) {
            vertices.push_back(std::make_unique<DirectedGraphVertex>());
            vertices.back()->setLabel(i % 2 ? "a" : "b");
            list.append(vertices.back().get());
        }
        VertexOrder order(owner, list);
        order.rebuild();
        order.shuffle();
        VertexOrder::Cursor c = order.begin(order.labelId("a"));
        // told[i]: the vertices foretold for the i-th draw.
        std::map<std::size_t, std::set<DirectedGraphVertex*>> told;
        std::vector<DirectedGraphVertex*> given;
        for (;;) {
            std::size_t n = order.foresee(c, t.ahead);
            EXPECT_LE(n, std::min(t.ahead, VertexOrder::maxAhead));
            for (std::size_t k = 0; k < n; k++)
                told[given.size() + k].insert(order.foreseen(k).vertex);
            DirectedGraphVertex* v = order.next(c);
            if (!v)
                break;
            given.push_back(v);
        }
        ASSERT_EQ(static_cast<std::size_t>(t.members), given.size());
        EXPECT_EQ(given.size(), std::set<DirectedGraphVertex*>(given.begin(), given.end()).size());
        EXPECT_EQ(given.size(), told.size());
        for (const auto& [i, vs] : told) {
            ASSERT_LT(i, given.size());
            EXPECT_EQ(1u, vs.size()) << "draw " << i;
            EXPECT_EQ(given[i], *vs.begin()) << "draw " << i;
        }
    }
}

// A label walk gives the same vertices, with the same keys, and leaves the
// same order settled whether it asks for its forecast every third draw (as
// a search does, every few) and reads no key until it ends, or foresees
// nothing and reads each key as soon as it is drawn; either way it gives its
// vertices in the order of their keys, which the settled list keeps. What
// comes between the draws comes at the same point in both, a draw after a
// forecast: a key drawn apart, draws of walks over all vertices or another
// label (begun before), vertices relabelled into the walk's label (undrawn,
// or drawn by the other walk) and out of it. A walk ends at a change, so a
// new one then reads the label's order from its start.
TEST(VertexOrder, ForecastsAndUnreadKeysChangeNoDraw)
{
    enum class Between { nothing, keyApart, wholeWalk, otherLabel, undrawnInto, drawnInto, drawnOut };
    const Between cases[] = {Between::nothing,     Between::keyApart,  Between::wholeWalk, Between::otherLabel,
                             Between::undrawnInto, Between::drawnInto, Between::drawnOut};
    // Vertices by their numbers (each run makes its own).
    struct Outcome {
        std::vector<int> given;
        std::vector<double> keys;
        std::vector<int> settled;
    };
    auto run = [](Between between, bool foreseeing) {
        FrozenRandom frozen;
        zx::randomSeed(5);
        DirectedGraph owner;
        List<DirectedGraphVertex*> list;
        std::vector<std::unique_ptr<DirectedGraphVertex>> vertices;
        std::map<DirectedGraphVertex*, int> number;
        for (int i = 0; i < 120; i++) {
            vertices.push_back(std::make_unique<DirectedGraphVertex>());
            vertices.back()->setLabel(i % 3 ? "a" : "b");
            list.append(vertices.back().get());
            number[vertices.back().get()] = i;
        }
        VertexOrder order(owner, list);
        order.rebuild();
        order.shuffle();
        VertexOrder::Cursor other = order.begin(between == Between::wholeWalk ? VertexOrder::anyLabel : order.labelId("b"));
        auto drawOther = [&] {
            DirectedGraphVertex* v = order.next(other);
            if (!foreseeing)
                order.keyOf(v);
            return v;
        };
        VertexOrder::Cursor c = order.begin(order.labelId("a"));
        std::vector<DirectedGraphVertex*> given;  // by the latest walk
        bool passed = false;
        for (;;) {
            if (!passed && given.size() == 13) {
                passed = true;
                std::vector<DirectedGraphVertex*> drawn;
                switch (between) {
                case Between::keyApart: order.keyOf(vertices[3].get()); break;
                case Between::wholeWalk:
                case Between::otherLabel:
                    for (int k = 0; k < 5; k++)
                        drawOther();
                    break;
                case Between::undrawnInto: vertices[6]->setLabel("a"); break;
                case Between::drawnInto:
                    for (int k = 0; k < 3; k++)
                        drawn.push_back(drawOther());
                    for (DirectedGraphVertex* v : drawn)
                        v->setLabel("a");
                    break;
                case Between::drawnOut: given[4]->setLabel("b"); break;
                case Between::nothing: break;
                }
                c = order.begin(order.labelId("a"));
                given.clear();
            }
            if (foreseeing && given.size() % 3 == 0)
                order.foresee(c, 8);
            DirectedGraphVertex* v = order.next(c);
            if (!v)
                break;
            given.push_back(v);
            if (!foreseeing)
                order.keyOf(v);
        }
        Outcome out;
        for (DirectedGraphVertex* v : given) {
            out.given.push_back(number.at(v));
            out.keys.push_back(order.keyOf(v).key);
        }
        for (std::size_t k = 0; k < out.keys.size(); k++)
            EXPECT_TRUE(out.keys[k] >= 0 && out.keys[k] < 1000 && (k == 0 || out.keys[k - 1] < out.keys[k])) << "draw " << k;
        order.settle();
        std::vector<DirectedGraphVertex*> givenSettled;
        for (DirectedGraphVertex* v : list) {
            out.settled.push_back(number.at(v));
            if (std::find(given.begin(), given.end(), v) != given.end())
                givenSettled.push_back(v);
        }
        EXPECT_EQ(given, givenSettled);
        return out;
    };
    for (Between between : cases) {
        SCOPED_TRACE(testing::Message() << "case " << static_cast<int>(between));
        Outcome plain = run(between, false);
        Outcome foreseen = run(between, true);
        EXPECT_EQ(plain.given, foreseen.given);
        EXPECT_EQ(plain.keys, foreseen.keys);
        EXPECT_EQ(plain.settled, foreseen.settled);
    }
}

// The label index tells labels apart by their whole texts, however often the
// same few come up one after another: labels given and taken in turns, each
// time in a text of its own (so a text's memory, freed, may come back holding
// another label), and vertices removed and added in between. A search for
// each label finds every vertex that carries it and no other; a label nobody
// carries finds nothing.
// A label walk's first key comes from the number a key drawn apart would
// take first: after the same shuffle, the minimum of a label's n fresh keys
// (the walk's first draw, its key read only when asked for) is that number's
// exponential key over n, as keyOf() draws it for one vertex at once.
TEST(VertexOrder, ALabelWalksKeysComeFromTheNumbersAKeyApartTakes)
{
    const int sizes[] = {1, 3, 50};
    for (int members : sizes) {
        SCOPED_TRACE(testing::Message() << members << " members");
        auto firstKey = [members](bool walk) {
            FrozenRandom frozen;
            zx::randomSeed(23);
            DirectedGraph owner;
            List<DirectedGraphVertex*> list;
            std::vector<std::unique_ptr<DirectedGraphVertex>> vertices;
            for (int i = 0; i < members + 4; i++) {
                vertices.push_back(std::make_unique<DirectedGraphVertex>());
                vertices.back()->setLabel(i < members ? "a" : "b");
                list.append(vertices.back().get());
            }
            VertexOrder order(owner, list);
            order.rebuild();
            order.shuffle();
            if (!walk)
                return order.keyOf(vertices[0].get()).key;
            VertexOrder::Cursor c = order.begin(order.labelId("a"));
            DirectedGraphVertex* v = order.next(c);
            EXPECT_TRUE(v);
            return v ? order.keyOf(v).key * members : -1.0;
        };
        const double apart = firstKey(false);
        EXPECT_GT(apart, 0.0);
        EXPECT_NEAR(apart, firstKey(true), 1e-12 * apart);
    }
}

TEST(VertexOrder, LabelsKeepTheirOwnVertices)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        std::size_t used;  // the texts after these are never given
        int vertices, rounds, runs;
        bool replaceVertices;
        unsigned seed;
    };
    const Case cases[] = {
        // Shared texts of one length and of one prefix.
        {"short", {"ab", "ba", "aa", "abc", "a", "zz"}, 5, 8, 30, 200, true, 7},
        // Texts too long to be shared: each vertex holds a heap copy, freed
        // when its label changes, so a new label's text often takes the
        // memory of one just given up.
        {"long", {"label-of-twenty-one-1", "label-of-twenty-one-2", "label-of-twenty-one-3"}, 3, 6, 20, 100, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrozenRandom frozen;
        DirectedGraph host;
        std::mt19937 rng(c.seed);
        auto anyText = [&] { return String(std::string(c.texts[rng() % c.used]).c_str()); };
        for (int i = 0; i < c.vertices; i++)
            host.addVertex()->setLabel(anyText());
        OneVertexRules oneVertex(c.texts);
        std::vector<std::unique_ptr<DirectedGraphRule>>& rules = oneVertex.rules;
        std::vector<DirectedGraphVertex*>& patterns = oneVertex.patterns;
        for (int round = 0; round < c.rounds; round++) {
            std::vector<DirectedGraphVertex*> all = vertices(host);
            for (int k = 0; k < 3; k++)
                all[rng() % all.size()]->setLabel(anyText());
            if (c.replaceVertices && round % 4 == 1) {
                ASSERT_TRUE(host.removeVertex(all[rng() % all.size()]));
                host.addVertex()->setLabel(anyText());
            }
            for (std::size_t i = 0; i < rules.size(); i++) {
                std::set<DirectedGraphVertex*> carrying, found;
                for (DirectedGraphVertex* v : vertices(host))
                    if (v->label() == c.texts[i])
                        carrying.insert(v);
                for (int run = 0; run < c.runs; run++) {
                    zx::randomSeed(static_cast<std::uint32_t>(round * 1000 + run));
                    GraphMorphism m;
                    if (host.findMatch(rules[i].get(), &m, 1) == 1)
                        found.insert(imageOf(m, patterns[i]));
                }
                EXPECT_EQ(carrying, found) << "label " << c.texts[i] << ", round " << round;
            }
        }
    }
}

// A graph read from a file indexes its labels at its first search: the
// vertices added, removed and relabelled before it, and those of a second
// file read into the same graph after a search, are each found under the
// label they carry then, and only there; so are those of a rule's side.
TEST(VertexOrder, AGraphReadFromAFileIndexesItsLabelsAtItsFirstSearch)
{
    FrozenRandom frozen;
    TempDir dir;
    const char* texts[] = {"a", "b", "c"};
    OneVertexRules oneVertex(texts);
    std::vector<std::unique_ptr<DirectedGraphRule>>& rules = oneVertex.rules;
    std::vector<DirectedGraphVertex*>& patterns = oneVertex.patterns;
    DirectedGraph host;
    auto expectFound = [&](const char* when) {
        for (std::size_t i = 0; i < rules.size(); i++) {
            std::set<DirectedGraphVertex*> carrying, found;
            for (DirectedGraphVertex* v : vertices(host))
                if (v->label() == texts[i])
                    carrying.insert(v);
            for (int run = 0; run < 60; run++) {
                zx::randomSeed(static_cast<std::uint32_t>(run));
                GraphMorphism m;
                if (host.findMatch(rules[i].get(), &m, 1) == 1)
                    found.insert(imageOf(m, patterns[i]));
            }
            EXPECT_EQ(carrying, found) << when << ", label " << texts[i];
        }
    };

    ASSERT_TRUE(host.load(dir.write("one.dg", "directed graph { vertex 1 { label a } vertex 2 { label b }\n"
                                              "vertex 3 { label a } vertex 4 { label b } vertex 5 }")
                              .c_str()));
    std::vector<DirectedGraphVertex*> read = vertices(host);
    ASSERT_EQ(read.size(), 5u);
    host.addVertex()->setLabel("a");
    ASSERT_TRUE(host.removeVertex(read[0]));
    read[1]->setLabel("a");
    read[2]->setLabel("c");
    expectFound("edited before the first search");

    ASSERT_TRUE(host.load(dir.write("two.dg", "directed graph { vertex 1 { label c } vertex 2 { label c }\n"
                                              "vertex 3 { label b } }")
                              .c_str()));
    vertices(host)[0]->setLabel("a");
    expectFound("read after a search");

    // A rule's sides are read into graphs of their own, whose orders index
    // their vertices: they change hands indexed anew.
    DirectedGraphRule rule;
    ASSERT_TRUE(rule.load(dir.write("r.drl", "directed graphrule r { left-hand side { vertex 1 { label a }\n"
                                             "vertex 2 { label b } } interface { } right-hand side { } }")
                              .c_str()));
    DirectedGraph& side = *rule.leftSide();
    DirectedGraphVertex* relabelled = side.vertexAt(0);
    relabelled->setLabel("c");
    GraphMorphism m;
    ASSERT_EQ(side.findMatch(rules[2].get(), &m, 1), 1);
    EXPECT_EQ(imageOf(m, patterns[2]), relabelled);
    EXPECT_EQ(side.findMatch(rules[0].get(), &m, 1), 0);
}

// Sorting keys by their bits (large runs) gives the order comparing them
// gives, equal keys in the order they came: keys of every magnitude, many
// equal ones, an already sorted run, and keys the bits cannot order (negative
// zero, a negative key) sorted all the same.
TEST(VertexOrder, KeysSortByTheirBitsAsByComparison)
{
    struct Entry {
        double key;
        int id;
    };
    std::mt19937_64 random(7);
    const double fixed[] = {0.0, 4.9e-324, 1e-300, 1e-16, 0.5, 1.0, 36.7, 999.0, 1e9, 1e9 + 1};
    struct Case {
        const char* what;
        std::size_t count;
        int mode;  // 0 spread keys, 1 few distinct keys, 2 sorted, 3 with -0.0 and -1
    };
    const Case cases[] = {
        {"short", 100, 0},
        {"just below the bits' size", 1023, 1},
        {"the bits' size", 1024, 0},
        {"spread", 20000, 0},
        {"equal keys", 20000, 1},
        {"sorted", 5000, 2},
        {"signed", 5000, 3},
    };
    std::uniform_real_distribution<double> exponent(-60, 10);
    for (const Case& c : cases) {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < c.count; i++) {
            double key = std::exp2(exponent(random)) * (1 + static_cast<double>(random() % 1000) / 1000);
            if (c.mode == 1 || i % 97 == 0)
                key = fixed[random() % 10];
            entries.push_back(Entry{key, static_cast<int>(i)});
        }
        if (c.mode == 3) {
            entries[10].key = -0.0;
            entries[20].key = -1.0;
        }
        auto less = [](const Entry& a, const Entry& b) { return a.key < b.key; };
        if (c.mode == 2)
            std::stable_sort(entries.begin(), entries.end(), less);
        std::vector<Entry> expected = entries;
        std::stable_sort(expected.begin(), expected.end(), less);
        VertexOrder::stableSortByKey(entries);
        ASSERT_EQ(expected.size(), entries.size()) << c.what;
        for (std::size_t i = 0; i < entries.size(); i++)
            ASSERT_EQ(expected[i].id, entries[i].id) << c.what << ", place " << i;
    }
}

// A search through one label of a big graph, then the list is read: the
// settled order holds every vertex once, and the first vertex of the label in
// it is the match, whatever the seed.
TEST(VertexOrder, ABigOrderSettledAfterALabelWalkKeepsEveryVertexOnce)
{
    FrozenRandom frozen;
    DirectedGraph host;
    std::set<DirectedGraphVertex*> all;
    for (int i = 0; i < 3000; i++)
        all.insert(vertex(host, i % 3 ? "b" : "a"));
    auto* left = new DirectedGraph();
    vertex(*left, "a");
    auto rule = keepingRule(left);
    for (std::uint32_t seed = 1; seed <= 4; seed++) {
        zx::randomSeed(seed);
        GraphMorphism m;
        ASSERT_EQ(1, host.findMatch(rule.get(), &m, 1));
        std::vector<DirectedGraphVertex*> order = vertices(host);
        ASSERT_EQ(all.size(), order.size());
        EXPECT_EQ(all, std::set<DirectedGraphVertex*>(order.begin(), order.end()));
        auto first = std::find_if(order.begin(), order.end(), [](DirectedGraphVertex* v) { return v->label() == "a"; });
        EXPECT_EQ(*first, imageOf(m, left->vertexAt(0))) << "seed " << seed;
    }
}
