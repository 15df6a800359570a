#include "language/SourceLocation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct dorvaLocationTree::Node {
    explicit Node(const dorvaSourceLocation& l) : record(l) {}
    dorvaSourceLocation record;
    std::unique_ptr<Node> lesser;
    std::unique_ptr<Node> greater;
};

namespace {

int compareKeys(const String& a, const String& b)
{
    return std::strcmp(a.cstr(), b.cstr());
}

}  // namespace

dorvaLocationTree::dorvaLocationTree() = default;
dorvaLocationTree::~dorvaLocationTree() = default;

void dorvaLocationTree::plainInsert(std::unique_ptr<Node>& root, const dorvaSourceLocation& location)
{
    std::unique_ptr<Node>* slot = &root;
    while (*slot)
        slot = compareKeys((*slot)->record.key, location.key) < 0 ? &(*slot)->greater : &(*slot)->lesser;
    *slot = std::make_unique<Node>(location);
}

int dorvaLocationTree::height(const Node* node)
{
    if (!node)
        return 0;
    return 1 + std::max(height(node->lesser.get()), height(node->greater.get()));
}

// Node first, then its greater subtree, then its lesser one.
void dorvaLocationTree::insertPreorder(std::unique_ptr<Node>& into, const Node* from, const Node* skip)
{
    if (!from)
        return;
    if (from != skip)
        plainInsert(into, from->record);
    insertPreorder(into, from->greater.get(), skip);
    insertPreorder(into, from->lesser.get(), skip);
}

void dorvaLocationTree::insert(const dorvaSourceLocation& location)
{
    plainInsert(m_root, location);
    m_count++;
    rebalance();
}

// The new root is the node next to the old root in key order on the taller
// side. Refilling a tree from another in node-first order reproduces it, so
// the rebuilt tree simply takes the old one's place.
void dorvaLocationTree::rebalance()
{
    int greaterHeight = height(m_root->greater.get());
    int lesserHeight = height(m_root->lesser.get());
    if (std::abs(greaterHeight - lesserHeight) <= 1)
        return;
    const Node* pivot;
    if (greaterHeight > lesserHeight) {
        pivot = m_root->greater.get();
        while (pivot->lesser)
            pivot = pivot->lesser.get();
    } else {
        pivot = m_root->lesser.get();
        while (pivot->greater)
            pivot = pivot->greater.get();
    }
    std::unique_ptr<Node> rebuilt;
    plainInsert(rebuilt, pivot->record);
    plainInsert(rebuilt, m_root->record);
    insertPreorder(rebuilt, m_root->greater.get(), pivot);
    insertPreorder(rebuilt, m_root->lesser.get(), pivot);
    m_root = std::move(rebuilt);
}

const dorvaSourceLocation* dorvaLocationTree::find(const String& key) const
{
    const Node* n = m_root.get();
    while (n) {
        int c = compareKeys(n->record.key, key);
        if (c == 0)
            return &n->record;
        n = c > 0 ? n->lesser.get() : n->greater.get();
    }
    return nullptr;
}

const dorvaSourceLocation* dorvaLocationTree::root() const
{
    return m_root ? &m_root->record : nullptr;
}

const dorvaSourceLocation* dorvaLocationTree::lesserOfRoot() const
{
    return m_root && m_root->lesser ? &m_root->lesser->record : nullptr;
}

const dorvaSourceLocation* dorvaLocationTree::greaterOfRoot() const
{
    return m_root && m_root->greater ? &m_root->greater->record : nullptr;
}
