#pragma once

#include <utility>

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

// A node made ahead of a change that must not fail halfway (see
// List::makeDetached): freed with this object unless take() handed it over to
// be linked. Making one throws std::bad_alloc when memory ran out.
template <class T>
class ReadyNode {
public:
    ReadyNode() = default;
    // The node is made as List::makeDetached makes it, throwing: a step
    // makes several per element, and a null result costs a test more each time.
    explicit ReadyNode(const T& x) : m_node(List<T>::newDetached(x)) {}
    ReadyNode(ReadyNode&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    ReadyNode& operator=(ReadyNode&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_node = std::exchange(other.m_node, nullptr);
        }
        return *this;
    }
    ReadyNode(const ReadyNode&) = delete;
    ReadyNode& operator=(const ReadyNode&) = delete;
    ~ReadyNode() { reset(); }

    // The node, which the caller links; this object holds nothing afterwards.
    ListNode<T>* take() { return std::exchange(m_node, nullptr); }

private:
    void reset()
    {
        if (m_node)
            List<T>::deleteDetached(m_node);
        m_node = nullptr;
    }

    ListNode<T>* m_node = nullptr;
};

}  // namespace zx
