#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/include/List.h"

// Reordering a list in place (the nodes stay; their elements are rewritten, as
// the graph's lists allow), at the cost of a copy of the elements instead of
// List's walks to every position.
namespace zx {

// The same order as List::sort(before) gives, comparison for comparison (the
// Hoare partition on positions, pivot copied from the middle), so ties end where
// List::sort leaves them. The list's cursor is left alone.
// Short lists of plain values (a rule's pattern, sorted before every search)
// are copied to the stack.
template <class T, class Before>
void sortInPlace(List<T>& list, Before before)
{
    if (list.count() < 2)
        return;
    constexpr std::size_t onStack = std::is_trivially_copyable_v<T> ? 16 : 0;
    std::vector<T> many;
    std::array<T, onStack> few;
    T* items = few.data();
    if (static_cast<std::size_t>(list.count()) > onStack) {
        many.reserve(static_cast<std::size_t>(list.count()));
        for (auto* n = list.headNode(); n; n = n->next)
            many.push_back(*n->item);
        items = many.data();
    } else {
        std::size_t k = 0;
        for (auto* n = list.headNode(); n; n = n->next)
            few[k++] = *n->item;
    }
    struct Sorter {
        T* a;
        Before& before;
        void run(int low, int high)
        {
            if (high <= low)
                return;
            int i = low, j = high;
            T pivot(a[(low + high) / 2]);
            while (i <= j) {
                while (i < high && before(&a[i], &pivot))
                    i++;
                while (j > low && before(&pivot, &a[j]))
                    j--;
                if (i <= j) {
                    std::swap(a[i], a[j]);
                    i++;
                    j--;
                }
            }
            if (low < j)
                run(low, j);
            if (i < high)
                run(i, high);
        }
    };
    Sorter{items, before}.run(0, list.count() - 1);
    std::size_t k = 0;
    for (auto* n = list.headNode(); n; n = n->next)
        *n->item = items[k++];
}

}  // namespace zx
