#pragma once

#include <memory>

#include "foundation/String.h"

// Where a statement stands in its module file: the span of one token, sent with
// event 4000 (GraphObserver::StatementReached) as data1.
//
// ORDER: codes and keys as the compiler registers them and the windows read
// them: 4001 "APPLY" (the mode token of an apply), 4002 a rule's name and 4003
// a unit's name (an apply's entry), 4004 "UNIT" (a unit's name in its
// declaration), 4005 "INITIAL" and 4006 "TERMINAL" (the condition with its
// parentheses), 4007 "CALL" (the identifier after "call"), 4008 "IF" and 4009
// "WHILE" (the condition with its parentheses).
struct dorvaSourceLocation {
    String key;
    int code = 0;
    int line = 0;   // 1-based line of the span's end
    int start = 0;  // byte offset of the first character
    int end = 0;    // byte offset one past the last character
    String file;    // the module's path as the compiler opened it
};

// The source locations of one statement by key: a binary search tree that owns
// copies of the records, ordered by key (strcmp; lesser keys to the lesser
// child, greater ones to the greater child). The records of one key share a
// node; a search returns the first record inserted under its key.
//
// The tree stays balanced after every insertion (AVL: the heights of any
// node's two subtrees differ by at most 1), so an insertion and a search cost
// the logarithm of the number of keys and a statement with k entries (an apply
// with k alternatives) is built in O(k log k), however many of them share a
// key. Three keys inserted in increasing order make the middle one the root.
//
// Records keep their addresses as long as the tree lives: the compiler
// inserts, evaluation only searches.
class dorvaLocationTree {
public:
    dorvaLocationTree();
    ~dorvaLocationTree();
    dorvaLocationTree(const dorvaLocationTree&) = delete;
    dorvaLocationTree& operator=(const dorvaLocationTree&) = delete;

    // Inserts a copy of location.
    void insert(const dorvaSourceLocation& location);
    // The first record inserted with that key, or null.
    const dorvaSourceLocation* find(const String& key) const;
    // The root's first record, and the first records of its children (null
    // when absent); for tests of the tree's shape.
    const dorvaSourceLocation* root() const;
    const dorvaSourceLocation* lesserOfRoot() const;
    const dorvaSourceLocation* greaterOfRoot() const;
    // The number of records.
    int count() const { return m_count; }

private:
    struct Node;
    static std::unique_ptr<Node> insertInto(std::unique_ptr<Node> node, const dorvaSourceLocation& location);
    static std::unique_ptr<Node> balance(std::unique_ptr<Node> node);
    static std::unique_ptr<Node> rotateToLesser(std::unique_ptr<Node> node);
    static std::unique_ptr<Node> rotateToGreater(std::unique_ptr<Node> node);
    static int height(const Node* node);
    static void updateHeight(Node* node);

    std::unique_ptr<Node> m_root;
    int m_count = 0;
};
