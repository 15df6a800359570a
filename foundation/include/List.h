#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "foundation/Random.h"

// A doubly linked list that owns heap copies of its elements and keeps one
// internal cursor for iteration.
//
// Binary layout (shared with plug-ins, keep it): the table of virtual
// operations (the destructor only), head, tail, cursor, count, half. The cursor
// is a node or one of two marks: none (0) and before-first (all bits set).
//
// Accessors return a pointer to the stored copy (null when there is none);
// the caller may change the element through it. A list of pointers never
// deletes the objects pointed to. The copy lies in the same block as its node
// (one block of the global operator new), just after it, and stays with that
// node: sort() moves elements between copies, not copies between nodes.
//
// Cursor rules every loop relies on:
//  - first()/next() walk head to tail; next() from before-first is first(),
//    from none it is null.
//  - removeCurrent() leaves the cursor so that next() yields the element that
//    followed the removed one; removal during a first()/next() walk is safe.
//  - removeFirst() sets before-first wherever the cursor was: an outer walk over
//    the same list restarts at the new head.
//  - at(), sort(), pop() and every positional access move the cursor; an inner
//    loop over the same list must save and restore it (getCursor/setCursor).
template <class T>
struct ListNode {
    T* item;
    ListNode* next;
    ListNode* prev;
};

template <class T>
class List {
public:
    typedef ListNode<T> Node;
    typedef Node* Cursor;

    List() : m_head(nullptr), m_tail(nullptr), m_cursor(nullptr), m_count(0), m_half(0) {}

    // Copies each element of other, head to tail; other's cursor does not move.
    // Throws std::bad_alloc when memory runs out.
    List(const List& other) : List() { appendAll(other); }

    virtual ~List() { clear(); }

    // Replaces the content by copies of other's elements; a list assigned to
    // itself stays as it is. Cursor: none. Throws std::bad_alloc when memory
    // runs out (the list is then empty).
    List& operator=(const List& other)
    {
        if (this == &other)
            return *this;
        clear();
        appendAll(other);
        return *this;
    }

    // Destroys every element copy and node. Invalidates every walk.
    void clear()
    {
        Node* n = m_head;
        while (n) {
            Node* next = n->next;
            deleteDetached(n);
            n = next;
        }
        m_head = m_tail = nullptr;
        m_cursor = nullptr;
        m_count = m_half = 0;
    }

    // 1, or 0 when memory ran out (the list is then unchanged). Cursor unchanged.
    int append(const T& x)
    {
        Node* n = makeNode(x);
        if (!n)
            return 0;
        appendDetached(n);
        return 1;
    }

    // Exchanges the elements of the two lists without copying or allocating;
    // both cursors end as none.
    void swap(List& other) noexcept
    {
        Node* head = m_head;
        Node* tail = m_tail;
        std::int32_t count = m_count;
        m_head = other.m_head;
        m_tail = other.m_tail;
        m_count = other.m_count;
        other.m_head = head;
        other.m_tail = tail;
        other.m_count = count;
        m_half = m_count >> 1;
        other.m_half = other.m_count >> 1;
        m_cursor = other.m_cursor = none();
    }

    // Nodes made ahead of a change that must not fail halfway: makeDetached()
    // gives a node holding a copy of x that belongs to no list (null when
    // memory ran out); appendDetached() links such a node at the end, which
    // cannot fail (cursor unchanged); deleteDetached() frees one never linked.
    static Node* makeDetached(const T& x) { return makeNode(x); }
    // The same, throwing std::bad_alloc (or what T's copy throws) instead of
    // giving null.
    static Node* newDetached(const T& x)
    {
        void* block = ::operator new(blockSize());
        Node* n = ::new (block) Node{nullptr, nullptr, nullptr};
        try {
            n->item = ::new (static_cast<char*>(block) + itemOffset()) T(x);
        } catch (...) {
            ::operator delete(block);
            throw;
        }
        return n;
    }
    void appendDetached(Node* n)
    {
        n->next = nullptr;
        n->prev = m_tail;
        if (m_tail)
            m_tail->next = n;
        else
            m_head = n;
        m_tail = n;
        grew();
    }
    static void deleteDetached(Node* n) noexcept
    {
        n->item->~T();
        ::operator delete(n);
    }
    // Links such a node at the front, which cannot fail (cursor unchanged).
    void prependDetached(Node* n)
    {
        n->prev = nullptr;
        n->next = m_head;
        if (m_head)
            m_head->prev = n;
        else
            m_tail = n;
        m_head = n;
        grew();
    }
    // Empties the list without freeing anything: its nodes, still holding
    // their elements, are handed back as a chain along next (null when the
    // list was empty), each to go to deleteDetached() or another list.
    // Invalidates every walk; cursor: none.
    Node* releaseNodes()
    {
        Node* chain = m_head;
        m_head = m_tail = nullptr;
        m_cursor = none();
        m_count = m_half = 0;
        return chain;
    }

    int prepend(const T& x)
    {
        Node* n = makeNode(x);
        if (!n)
            return 0;
        prependDetached(n);
        return 1;
    }

    // Stack use: push and pop at the head.
    void push(const T& x) { prepend(x); }

    // A copy of the head element, which is removed; the list must not be empty.
    // Cursor: before-first.
    T pop()
    {
        T x(*m_head->item);
        removeFirst();
        return x;
    }

    T* first()
    {
        m_cursor = m_head;
        return m_head ? m_head->item : nullptr;
    }

    T* next()
    {
        if (m_cursor == none())
            return nullptr;
        if (m_cursor == beforeFirst())
            return first();
        m_cursor = m_cursor->next;
        return m_cursor ? m_cursor->item : nullptr;
    }

    T* last()
    {
        m_cursor = m_tail;
        return m_tail ? m_tail->item : nullptr;
    }

    T* prev()
    {
        if (m_cursor == none() || m_cursor == beforeFirst())
            return nullptr;
        m_cursor = m_cursor->prev;
        return m_cursor ? m_cursor->item : nullptr;
    }

    // Element i, walking from the nearer end; null (cursor unchanged) when i is
    // out of range.
    T* at(int i)
    {
        if (i < 0 || i >= m_count)
            return nullptr;
        if (i == 0)
            return first();
        if (i == m_count - 1)
            return last();
        T* x;
        if (i < m_half) {
            x = first();
            for (int k = 0; k < i; k++)
                x = next();
        } else {
            x = last();
            for (int k = m_count - 1; k > i; k--)
                x = prev();
        }
        return x;
    }

    int count() const { return m_count; }
    bool isEmpty() const { return m_head == nullptr; }

    Cursor getCursor() const { return m_cursor; }
    void setCursor(Cursor c) { m_cursor = c; }
    // The element under the cursor, or null.
    T* current() const
    {
        return (m_cursor == none() || m_cursor == beforeFirst()) ? nullptr : m_cursor->item;
    }

    // Walks without touching the cursor, node by node:
    // for (auto* n = l.headNode(); n; n = n->next) use(*n->item);
    const Node* headNode() const { return m_head; }
    // The same from the tail: for (auto* n = l.tailNode(); n; n = n->prev) ...
    const Node* tailNode() const { return m_tail; }

    // Range-for over the stored elements, head to tail, without touching the
    // cursor: for (DirectedGraphVertex* v : *graph->getVertices()) ...
    // Each step reads the next node after the loop body ran, as the headNode()
    // walk does: the body may change or delete what an element points to, and
    // elements appended during the walk are reached, but removing the element
    // the walk stands on (removeCurrent, removeFirst, removeLast, pop, clear)
    // or reordering the list (sort, shuffle) invalidates the walk.
    template <class Value, class NodePointer>
    class Iterator {
    public:
        explicit Iterator(NodePointer n) : m_node(n) {}
        Value& operator*() const { return *m_node->item; }
        Value* operator->() const { return m_node->item; }
        Iterator& operator++()
        {
            m_node = m_node->next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const Iterator& other) const { return m_node != other.m_node; }

    private:
        NodePointer m_node;
    };
    typedef Iterator<T, Node*> iterator;
    typedef Iterator<const T, const Node*> const_iterator;

    iterator begin() { return iterator(m_head); }
    iterator end() { return iterator(nullptr); }
    const_iterator begin() const { return const_iterator(m_head); }
    const_iterator end() const { return const_iterator(nullptr); }

    // Cursor: before-first, wherever it was.
    int removeFirst()
    {
        if (!m_head)
            return 0;
        Node* n = m_head;
        m_head = n->next;
        if (m_head)
            m_head->prev = nullptr;
        else
            m_tail = nullptr;
        destroy(n);
        m_cursor = beforeFirst();
        return 1;
    }

    // Cursor: the new tail (none when the list became empty).
    int removeLast()
    {
        if (!m_tail)
            return 0;
        Node* n = m_tail;
        m_tail = n->prev;
        if (m_tail)
            m_tail->next = nullptr;
        else
            m_head = nullptr;
        destroy(n);
        m_cursor = m_tail;
        return 1;
    }

    // Removes the element under the cursor; next() then yields its follower.
    int removeCurrent()
    {
        if (m_cursor == none() || m_cursor == beforeFirst())
            return 0;
        Node* n = m_cursor;
        if (n == m_head)
            return removeFirst();
        if (n == m_tail)
            return removeLast();
        n->prev->next = n->next;
        n->next->prev = n->prev;
        m_cursor = n->prev;
        destroy(n);
        return 1;
    }

    // Hoare-partition quicksort through at(); before(a, b) is non-zero when a
    // must stand before b. Not stable. Moves the cursor.
    template <class Before>
    void sort(Before before)
    {
        if (m_count > 1)
            quickSort(0, m_count - 1, before);
    }

    // A random permutation (randomize() first). Cursor: none.
    void shuffle()
    {
        randomize();
        List drawn;
        int n = m_count;
        for (int k = 0; k < n; k++) {
            at(randomInt(m_count));
            drawn.prependDetached(unlinkCurrent());
        }
        swap(drawn);
    }

    // first(), next(), ... until match(element, key) is non-zero; that element
    // (cursor on it), or null (cursor none).
    template <class K, class Match>
    T* find(const K& key, Match match)
    {
        for (T* x = first(); x; x = next())
            if (match(x, key))
                return x;
        return nullptr;
    }

private:
    static Node* none() { return nullptr; }
    static Node* beforeFirst() { return reinterpret_cast<Node*>(~std::uintptr_t(0)); }

    // All or nothing: a copy that ran out of memory throws std::bad_alloc
    // with this list emptied, rather than losing elements unnoticed.
    void appendAll(const List& other)
    {
        for (Node* n = other.m_head; n; n = n->next)
            if (!append(*n->item)) {
                clear();
                throw std::bad_alloc();
            }
    }

    // A node's block: the node, then its element's copy where T's alignment
    // puts it.
    static constexpr std::size_t itemOffset()
    {
        static_assert(alignof(T) <= 16, "list elements are aligned to 16 at most");
        return (sizeof(Node) + alignof(T) - 1) / alignof(T) * alignof(T);
    }
    static constexpr std::size_t blockSize() { return itemOffset() + sizeof(T); }

    static Node* makeNode(const T& x)
    {
        try {
            return newDetached(x);
        } catch (...) {
            return nullptr;
        }
    }

    void grew()
    {
        m_count++;
        m_half = m_count >> 1;
    }

    void destroy(Node* n)
    {
        deleteDetached(n);
        m_count--;
        m_half = m_count >> 1;
    }

    // Takes the cursor's node out of the chain without deleting it.
    Node* unlinkCurrent()
    {
        Node* n = m_cursor;
        if (n->prev)
            n->prev->next = n->next;
        else
            m_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tail = n->prev;
        m_count--;
        m_half = m_count >> 1;
        m_cursor = none();
        return n;
    }

    template <class Before>
    void quickSort(int low, int high, Before& before)
    {
        if (high <= low)
            return;
        int i = low, j = high;
        T pivot(*at((low + high) / 2));
        while (i <= j) {
            while (i < high && before(at(i), &pivot))
                i++;
            while (j > low && before(&pivot, at(j)))
                j--;
            if (i <= j) {
                Node* a = nodeAt(i);
                Node* b = nodeAt(j);
                using std::swap;
                swap(*a->item, *b->item);
                i++;
                j--;
            }
        }
        if (low < j)
            quickSort(low, j, before);
        if (i < high)
            quickSort(i, high, before);
    }

    Node* nodeAt(int i)
    {
        at(i);
        return m_cursor;
    }

    Node* m_head;
    Node* m_tail;
    Node* m_cursor;
    std::int32_t m_count;
    std::int32_t m_half;
};
