// In-place reordering of the graph's lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/Random.h"
#include "graph/ListOrder.h"

namespace {

struct Item {
    int key;
    int id;
};

int keyFirst(Item* a, Item* b)
{
    return a->key > b->key;
}

int keyAtLeast(Item* a, Item* b)
{
    return a->key >= b->key;
}

std::vector<int> ids(const List<Item>& list)
{
    std::vector<int> out;
    for (auto* n = list.headNode(); n; n = n->next)
        out.push_back(n->item->id);
    return out;
}

}  // namespace

// The same order as List::sort, ties included, whatever the predicate does.
TEST(ListOrder, SortInPlaceOrdersAsListSort)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 300; round++) {
        List<Item> a, b;
        int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; i++) {
            Item x{static_cast<int>(rng() % 5), i};
            a.append(x);
            b.append(x);
        }
        auto* before = round % 2 ? keyFirst : keyAtLeast;
        a.sort(before);
        zx::sortInPlace(b, before);
        ASSERT_EQ(ids(a), ids(b)) << round;
        if (before == keyFirst) {
            for (auto* x = b.headNode(); x && x->next; x = x->next)
                ASSERT_GE(x->item->key, x->next->item->key);
        }
    }
}

TEST(ListOrder, ShuffleInPlaceIsAPermutationFixedBySeed)
{
    zx::setRandomizeFrozen(true);
    std::vector<std::vector<int>> orders;
    for (int run = 0; run < 2; run++) {
        zx::randomSeed(77);
        List<Item> list;
        for (int i = 0; i < 40000; i++)
            list.append(Item{0, i});
        zx::shuffleInPlace(list);
        orders.push_back(ids(list));
    }
    zx::setRandomizeFrozen(false);
    EXPECT_EQ(orders[0], orders[1]);
    std::vector<int> sorted = orders[0];
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 40000; i++)
        ASSERT_EQ(i, sorted[static_cast<std::size_t>(i)]);
    // Long lists are mixed throughout: the last element does not stay near the end.
    auto last = std::find(orders[0].begin(), orders[0].end(), 39999) - orders[0].begin();
    auto first = std::find(orders[0].begin(), orders[0].end(), 0) - orders[0].begin();
    EXPECT_NE(first, 0);
    EXPECT_NE(last, 39999);
}
