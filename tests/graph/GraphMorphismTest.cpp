#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "graph/Graph.h"
#include "graph/GraphMorphism.h"

namespace {

// Distinct elements to map; the morphism never looks into them.
struct Elements {
    GraphVertex a{"V"}, b{"V"}, c{"V"}, d{"V"}, x{"V"}, y{"V"};
};

typedef std::vector<std::pair<const AttributedObject*, const AttributedObject*>> Pairs;

Pairs vertexPairs(GraphMorphism& m)
{
    Pairs p;
    for (MorphismPair* q = m.firstVertexPair(); q; q = m.nextVertexPair())
        p.emplace_back(q->from, q->to);
    return p;
}

// The vertex pairs walked from the tail, in head-to-tail order.
Pairs vertexPairsFromTheTail(GraphMorphism& m)
{
    Pairs p;
    for (auto* n = m.getVertexPairs()->tailNode(); n; n = n->prev)
        p.emplace(p.begin(), n->item->from, n->item->to);
    return p;
}

}  // namespace

TEST(GraphMorphism, CheckedAdditionsKeepTheMapInjective)
{
    Elements e;
    GraphMorphism m;
    EXPECT_TRUE(m.addVertexPair(&e.a, &e.b));
    EXPECT_FALSE(m.addVertexPair(&e.a, &e.c));  // a is a from already
    EXPECT_FALSE(m.addVertexPair(&e.d, &e.b));  // b is a to already
    EXPECT_FALSE(m.addVertexPair(&e.a, &e.b));  // the very pair
    EXPECT_EQ(vertexPairs(m), (Pairs{{&e.a, &e.b}}));
    // Edge pairs are a list of their own.
    EXPECT_TRUE(m.addEdgePair(&e.a, &e.b));
    EXPECT_FALSE(m.addEdgePair(&e.c, &e.b));
    EXPECT_EQ(m.getEdgePairs()->count(), 1);
}

TEST(GraphMorphism, NewestPairFirstAndCopiesKeepTheOrder)
{
    Elements e;
    GraphMorphism m;
    m.addVertexPair(&e.a, &e.b);
    m.addVertexPair(&e.c, &e.d);
    EXPECT_EQ(vertexPairs(m), (Pairs{{&e.c, &e.d}, {&e.a, &e.b}}));
    EXPECT_EQ(m.nextVertexPair(), nullptr);
    GraphMorphism copy(m);
    EXPECT_EQ(vertexPairs(copy), (Pairs{{&e.c, &e.d}, {&e.a, &e.b}}));
    copy.clear();
    EXPECT_EQ(m.getVertexPairs()->count(), 2);
    EXPECT_EQ(copy.firstVertexPair(), nullptr);
    EXPECT_EQ(copy.firstEdgePair(), nullptr);
}

TEST(GraphMorphism, InjectivityLooksAtVertexPairsOnly)
{
    Elements e;
    GraphMorphism empty;
    EXPECT_TRUE(empty.isInjective());
    EXPECT_FALSE(empty.overlaps(&empty));

    GraphMorphism twice;
    EXPECT_TRUE(twice.addVertexPairUnchecked(&e.a, &e.b));
    EXPECT_TRUE(twice.addVertexPairUnchecked(&e.a, &e.b));
    EXPECT_EQ(twice.getVertexPairs()->count(), 2);
    EXPECT_FALSE(twice.isInjective());

    GraphMorphism merging;
    merging.addVertexPairUnchecked(&e.a, &e.x);
    merging.addVertexPairUnchecked(&e.c, &e.y);
    EXPECT_TRUE(merging.isInjective());
    merging.addVertexPairUnchecked(&e.b, &e.x);
    EXPECT_FALSE(merging.isInjective());

    GraphMorphism edges;
    edges.addEdgePairUnchecked(&e.a, &e.x);
    edges.addEdgePairUnchecked(&e.b, &e.x);
    EXPECT_TRUE(edges.isInjective());
}

// Few pairs are compared directly, more through a table: on both sides of
// that limit, a shared to (or two null tos) anywhere makes the morphism not
// injective, with the cursor on the first partner of the first such pair, and
// an injective one leaves the cursor past the end.
TEST(GraphMorphism, InjectivityOnBothSidesOfTheDirectComparison)
{
    std::vector<std::unique_ptr<GraphVertex>> pool;
    auto make = [&] {
        pool.push_back(std::make_unique<GraphVertex>("V"));
        return pool.back().get();
    };
    for (int n : {1, 2, 7, 8, 9, 12}) {
        std::vector<GraphVertex*> froms, tos;
        for (int i = 0; i < n; i++) {
            froms.push_back(make());
            tos.push_back(make());
        }
        auto morphism = [&](GraphMorphism& m, std::vector<GraphVertex*> targets) {
            for (int i = 0; i < n; i++)
                m.addVertexPairUnchecked(froms[i], targets[i]);
        };
        GraphMorphism distinct;
        morphism(distinct, tos);
        distinct.firstVertexPair();
        EXPECT_TRUE(distinct.isInjective()) << n;
        EXPECT_EQ(nullptr, distinct.getVertexPairs()->current()) << n;
        EXPECT_EQ(nullptr, distinct.nextVertexPair()) << n;
        if (n < 2)
            continue;
        // (first, second) positions in the list (newest first) sharing a to.
        for (auto [i, j] : {std::pair{0, 1}, {0, n - 1}, {n - 2, n - 1}, {n / 2 - 1, n / 2}}) {
            for (bool null : {false, true}) {
                std::vector<GraphVertex*> targets = tos;
                targets[n - 1 - i] = targets[n - 1 - j] = null ? nullptr : make();
                GraphMorphism m;
                morphism(m, targets);
                EXPECT_FALSE(m.isInjective()) << n << " " << i << " " << j << " " << null;
                MorphismPair* partner = m.getVertexPairs()->current();
                ASSERT_NE(nullptr, partner) << n << " " << i << " " << j;
                EXPECT_EQ(froms[n - 1 - j], partner->from) << n << " " << i << " " << j << " " << null;
            }
        }
    }
}

TEST(GraphMorphism, RemovalByFromOrTo)
{
    Elements e;
    GraphMorphism m;
    m.addVertexPair(&e.a, &e.b);
    m.addVertexPair(&e.c, &e.d);
    EXPECT_TRUE(m.removeVertexPair(&e.b));  // b is the to of (a, b)
    EXPECT_EQ(vertexPairs(m), (Pairs{{&e.c, &e.d}}));
    EXPECT_FALSE(m.removeVertexPair(&e.a));
    EXPECT_TRUE(m.removeVertexPair(&e.c));
    EXPECT_FALSE(m.removeEdgePair(&e.c));
    m.addEdgePair(&e.x, &e.y);
    m.addVertexPair(&e.x, &e.y);
    m.clearEdgePairs();
    EXPECT_EQ(m.getEdgePairs()->count(), 0);
    EXPECT_EQ(m.getVertexPairs()->count(), 1);
    m.clearVertexPairs();
    EXPECT_EQ(m.getVertexPairs()->count(), 0);
}

TEST(GraphMorphism, LookupsKeepTheIterationGoing)
{
    Elements e;
    GraphMorphism m;
    m.addVertexPair(&e.a, &e.b);
    m.addVertexPair(&e.c, &e.d);
    m.addVertexPair(&e.x, &e.y);
    m.addEdgePair(&e.a, &e.d);
    EXPECT_EQ(m.findEdgePair(&e.c), nullptr);
    int seen = 0;
    for (MorphismPair* p = m.firstVertexPair(); p; p = m.nextVertexPair(), seen++) {
        EXPECT_EQ(m.findVertexPairFrom(&e.a)->to, &e.b);
        EXPECT_EQ(m.findVertexPairTo(&e.d)->from, &e.c);
        EXPECT_EQ(m.findVertexPair(&e.y)->from, &e.x);
        EXPECT_EQ(m.findVertexPairFrom(&e.b), nullptr);
        EXPECT_EQ(m.findEdgePairFrom(&e.a)->to, &e.d);
        EXPECT_EQ(m.findEdgePairTo(&e.d)->from, &e.a);
        EXPECT_EQ(m.findEdgePair(&e.d)->from, &e.a);
        EXPECT_TRUE(m.addEdgePairUnchecked(&e.c, &e.c));
    }
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(m.hasVertexPair(&e.c, &e.d));
    EXPECT_FALSE(m.hasVertexPair(&e.c, &e.b));
    EXPECT_TRUE(m.hasEdgePair(&e.c, &e.c));
    EXPECT_FALSE(m.hasEdgePair(&e.d, &e.a));
}

TEST(GraphMorphism, OverlapComparesImagesOnly)
{
    Elements e;
    GraphMorphism ax, cx, xy, edges1, edges2;
    ax.addVertexPair(&e.a, &e.x);
    cx.addVertexPair(&e.c, &e.x);
    xy.addVertexPair(&e.x, &e.y);
    EXPECT_TRUE(ax.overlaps(&cx));
    EXPECT_TRUE(cx.overlaps(&ax));
    EXPECT_FALSE(ax.overlaps(&xy));
    EXPECT_FALSE(ax.overlaps(nullptr));
    edges1.addVertexPair(&e.a, &e.b);
    edges1.addEdgePair(&e.c, &e.y);
    edges2.addVertexPair(&e.a, &e.d);
    edges2.addEdgePair(&e.d, &e.y);
    EXPECT_TRUE(edges1.overlaps(&edges2));
    // A bigger pair of matches that share one image.
    std::vector<std::unique_ptr<GraphVertex>> many;
    for (int i = 0; i < 200; i++)
        many.push_back(std::make_unique<GraphVertex>("V"));
    GraphMorphism big1, big2;
    for (int i = 0; i < 100; i++) {
        big1.addVertexPair(many[i].get(), many[i + 100].get());
        big2.addVertexPair(many[i + 100].get(), many[i].get());
    }
    EXPECT_FALSE(big1.overlaps(&big2));
    big2.addVertexPair(&e.a, many[150].get());
    EXPECT_TRUE(big1.overlaps(&big2));
}

// Records freed by one morphism (each way of emptying it) carry the next
// unchecked additions, of either kind: the lists they make are complete in
// both directions, hold only the new pairs, and outlive a later reuse.
TEST(GraphMorphism, FreedPairRecordsCarryLaterAdditions)
{
    Elements e;
    const std::vector<void (*)(std::unique_ptr<GraphMorphism>&)> empties = {
        [](std::unique_ptr<GraphMorphism>& m) { m->clear(); },
        [](std::unique_ptr<GraphMorphism>& m) { m->clearVertexPairs(), m->clearEdgePairs(); },
        [](std::unique_ptr<GraphMorphism>& m) { m.reset(); },
    };
    for (std::size_t way = 0; way < empties.size(); way++) {
        auto old = std::make_unique<GraphMorphism>();
        for (auto* x : {&e.a, &e.b, &e.x, &e.y}) {
            old->addVertexPairUnchecked(x, x);
            old->addEdgePairUnchecked(x, x);
        }
        empties[way](old);
        if (old) {
            EXPECT_EQ(old->getVertexPairs()->count() + old->getEdgePairs()->count(), 0) << way;
        }

        GraphMorphism m;
        m.addVertexPairUnchecked(&e.a, &e.b);
        m.addVertexPairUnchecked(&e.c, &e.d);
        m.addVertexPairUnchecked(&e.x, &e.y);
        m.addEdgePairUnchecked(&e.a, &e.c);
        EXPECT_EQ(vertexPairs(m), (Pairs{{&e.x, &e.y}, {&e.c, &e.d}, {&e.a, &e.b}})) << way;
        EXPECT_EQ(vertexPairsFromTheTail(m), vertexPairs(m)) << way;
        EXPECT_EQ(m.getEdgePairs()->count(), 1) << way;
        EXPECT_EQ(m.getEdgePairs()->headNode()->item->from, &e.a) << way;
        // The oldest pair is the tail, the newest the head: both unlink cleanly.
        EXPECT_TRUE(m.removeVertexPair(&e.a));
        EXPECT_TRUE(m.removeVertexPair(&e.x));
        EXPECT_EQ(vertexPairs(m), (Pairs{{&e.c, &e.d}})) << way;
        m.getVertexPairs()->append(MorphismPair{&e.b, &e.a});
        EXPECT_EQ(vertexPairs(m), (Pairs{{&e.c, &e.d}, {&e.b, &e.a}})) << way;
        EXPECT_EQ(vertexPairsFromTheTail(m), vertexPairs(m)) << way;

        // A copy, emptied, hands its records on without touching m's.
        {
            GraphMorphism copy(m);
            copy.addVertexPairUnchecked(&e.y, &e.x);
        }
        GraphMorphism next;
        next.addVertexPairUnchecked(&e.d, &e.c);
        EXPECT_EQ(vertexPairs(next), (Pairs{{&e.d, &e.c}})) << way;
        EXPECT_EQ(vertexPairs(m), (Pairs{{&e.c, &e.d}, {&e.b, &e.a}})) << way;
    }
}
