// In-place reordering of the graph's lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graph/internal/ListOrder.h"

namespace {

// Compares zx::sortInPlace with List::sort on 300 random lists of up to 39 items with keys 0 to 4,
// so ties are common; each item's id is its append position, so the id sequences show where equal
// keys ended up.
struct Item {
    int key;
    int id;
};

int keyFirst(Item* a, Item* b)
{
    return a->key > b->key;
}

// Unlike keyFirst, this returns true for equal keys as well, so the test also covers a predicate
// that does not keep ties apart.
int keyAtLeast(Item* a, Item* b)
{
    return a->key >= b->key;
}

std::vector<int> ids(const List<Item>& list)
{
    std::vector<int> out;
    for (auto& x : list)
        out.push_back(x.id);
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
