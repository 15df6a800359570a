#pragma once

#include "foundation/include/List.h"

// Node-level helpers over List for the graph's bookkeeping: elements remember
// the node that holds them so that removing them costs no search.
namespace zx {

// Appends x and returns the node that holds it (null when memory ran out); the
// cursor stays where it was, as with List::append.
template <class T>
ListNode<T>* appendNode(List<T>& list, const T& x)
{
    if (!list.append(x))
        return nullptr;
    typename List<T>::Cursor saved = list.getCursor();
    list.last();
    ListNode<T>* node = list.getCursor();
    list.setCursor(saved);
    return node;
}

// Removes the node, which must belong to list. The cursor ends as after
// List::removeCurrent on it: next() yields the element that followed.
template <class T>
void removeNode(List<T>& list, ListNode<T>* node)
{
    list.setCursor(node);
    list.removeCurrent();
}

// The first node holding x, or null; the cursor does not move.
template <class T>
ListNode<T>* findNode(const List<T>& list, const T& x)
{
    for (const ListNode<T>* n = list.headNode(); n; n = n->next)
        if (*n->item == x)
            return const_cast<ListNode<T>*>(n);
    return nullptr;
}

}  // namespace zx
