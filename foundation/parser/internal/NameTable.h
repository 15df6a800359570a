#pragma once

#include <memory>
#include <vector>

#include "foundation/String.h"

// What the scanner's token definitions and the parser's grammar rules keep of
// their texts while and after compiling them: the match nodes and the names.
// Internal to the engine.
namespace zx::notation {

// The match nodes of one compiled text, owned here. A new node is zeroed (no
// links, no text) but for its kind.
template <class Node>
class NodePool {
public:
    Node* make(int kind)
    {
        m_nodes.push_back(std::make_unique<Node>());
        Node* n = m_nodes.back().get();
        n->kind = kind;
        return n;
    }
    const std::vector<std::unique_ptr<Node>>& all() const { return m_nodes; }
    void clear() { m_nodes.clear(); }

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
};

// The names of one text (token definitions or grammar rules), owned here, in
// the order of their first appearance, linked through their next fields. A
// name may be used before it is defined: its entry exists from its first use,
// with a null expr until its definition is read.
//
// Entry has: String name; Node* expr; Entry* next; bool matchesEmpty; any
// other fields start zeroed.
template <class Entry>
class NameTable {
public:
    // The entry of that name, made at its first use.
    Entry* lookup(const String& name)
    {
        for (Entry* e = m_first; e; e = e->next)
            if (e->name == name)
                return e;
        m_entries.push_back(std::make_unique<Entry>());
        Entry* e = m_entries.back().get();
        e->name = name;
        if (m_last)
            m_last->next = e;
        else
            m_first = e;
        m_last = e;
        return e;
    }

    // The first entry; the others follow through next.
    Entry* first() const { return m_first; }

    // Whether every name used was also defined.
    bool allDefined() const
    {
        for (Entry* e = m_first; e; e = e->next)
            if (!e->expr)
                return false;
        return true;
    }

    void clear()
    {
        m_entries.clear();
        m_first = m_last = nullptr;
    }

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry* m_first = nullptr;
    Entry* m_last = nullptr;
};

}  // namespace zx::notation
