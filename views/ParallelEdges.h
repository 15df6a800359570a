#pragma once

#include <functional>
#include <unordered_map>
#include <utility>

#include "graph/DirectedGraphEdge.h"

// The edges joining each pair of vertices (in either direction), counted in
// one walk over an edge list, so that every edge's place among its parallels
// costs no further walk: count() every edge in list order, then place() every
// edge in list order again.
class ParallelEdges {
public:
    void count(const DirectedGraphEdge* e)
    {
        Group& g = m_groups[key(e)];
        if (g.count++ == 0)
            g.firstSource = e->getSource();
    }
    // For the next edge of its group: the group's size and the edge's 1-based
    // place, negative when the group's first edge runs the other way.
    void place(const DirectedGraphEdge* e, int& count, int& index)
    {
        Group& g = m_groups[key(e)];
        count = g.count;
        index = ++g.seen;
        if (g.firstSource != e->getSource())
            index = -index;
    }

private:
    struct Group {
        int count = 0;
        int seen = 0;
        const void* firstSource = nullptr;
    };
    typedef std::pair<const void*, const void*> Key;
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            std::hash<const void*> h;
            return h(k.first) * 31 + h(k.second);
        }
    };
    static Key key(const DirectedGraphEdge* e)
    {
        const void* s = e->getSource();
        const void* t = e->getTarget();
        return std::less<const void*>()(s, t) ? Key(s, t) : Key(t, s);
    }

    std::unordered_map<Key, Group, KeyHash> m_groups;
};
