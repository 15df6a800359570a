#include "language/SourceLocation.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// A key's records: the first inserted inline, the others after it. Nodes are
// never copied (rotations move their owners), so the records stay in place.
struct dorvaLocationTree::Node {
    explicit Node(const dorvaSourceLocation& l) : record(l) {}
    dorvaSourceLocation record;
    std::vector<std::unique_ptr<dorvaSourceLocation>> more;
    std::unique_ptr<Node> lesser;
    std::unique_ptr<Node> greater;
    int height = 1;
};

namespace {

// Keys at one level of the tree mostly differ in their first byte (an apply's
// rule names and its "APPLY"): that byte alone decides, as it would in strcmp,
// without the call, for every search of every step.
int compareKeys(const String& a, const String& b)
{
    const char* x = a.cstr();
    const char* y = b.cstr();
    if (*x != *y)
        return static_cast<unsigned char>(*x) < static_cast<unsigned char>(*y) ? -1 : 1;
    return std::strcmp(x, y);
}

}  // namespace

dorvaLocationTree::dorvaLocationTree() = default;

// The tree's height is logarithmic: destroying it by recursion is safe.
dorvaLocationTree::~dorvaLocationTree() = default;

int dorvaLocationTree::height(const Node* node)
{
    return node ? node->height : 0;
}

void dorvaLocationTree::updateHeight(Node* node)
{
    node->height = 1 + std::max(height(node->lesser.get()), height(node->greater.get()));
}

// The greater child takes the node's place; the node becomes its lesser child.
std::unique_ptr<dorvaLocationTree::Node> dorvaLocationTree::rotateToLesser(std::unique_ptr<Node> node)
{
    std::unique_ptr<Node> top = std::move(node->greater);
    node->greater = std::move(top->lesser);
    updateHeight(node.get());
    top->lesser = std::move(node);
    updateHeight(top.get());
    return top;
}

// The lesser child takes the node's place; the node becomes its greater child.
std::unique_ptr<dorvaLocationTree::Node> dorvaLocationTree::rotateToGreater(std::unique_ptr<Node> node)
{
    std::unique_ptr<Node> top = std::move(node->lesser);
    node->lesser = std::move(top->greater);
    updateHeight(node.get());
    top->greater = std::move(node);
    updateHeight(top.get());
    return top;
}

std::unique_ptr<dorvaLocationTree::Node> dorvaLocationTree::balance(std::unique_ptr<Node> node)
{
    updateHeight(node.get());
    int lean = height(node->greater.get()) - height(node->lesser.get());
    if (lean > 1) {
        if (height(node->greater->lesser.get()) > height(node->greater->greater.get()))
            node->greater = rotateToGreater(std::move(node->greater));
        return rotateToLesser(std::move(node));
    }
    if (lean < -1) {
        if (height(node->lesser->greater.get()) > height(node->lesser->lesser.get()))
            node->lesser = rotateToLesser(std::move(node->lesser));
        return rotateToGreater(std::move(node));
    }
    return node;
}

std::unique_ptr<dorvaLocationTree::Node> dorvaLocationTree::insertInto(std::unique_ptr<Node> node,
                                                                       const dorvaSourceLocation& location)
{
    if (!node)
        return std::make_unique<Node>(location);
    int c = compareKeys(node->record.key, location.key);
    if (c == 0) {
        node->more.push_back(std::make_unique<dorvaSourceLocation>(location));
        return node;
    }
    if (c < 0)
        node->greater = insertInto(std::move(node->greater), location);
    else
        node->lesser = insertInto(std::move(node->lesser), location);
    return balance(std::move(node));
}

void dorvaLocationTree::insert(const dorvaSourceLocation& location)
{
    m_root = insertInto(std::move(m_root), location);
    m_count++;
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
