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
// copies of the records. Keys greater than a node's go to its greater child,
// the others (less or equal) to its lesser child; a search returns the first
// record of its key met from the root. After every insertion the tree is
// rebuilt around a new root when the heights of the root's two subtrees differ
// by more than 1.
//
// Records keep their addresses until the next insertion: the compiler inserts,
// evaluation only searches.
class dorvaLocationTree {
public:
    dorvaLocationTree();
    ~dorvaLocationTree();
    dorvaLocationTree(const dorvaLocationTree&) = delete;
    dorvaLocationTree& operator=(const dorvaLocationTree&) = delete;

    // Inserts a copy of location, then rebalances at the root.
    void insert(const dorvaSourceLocation& location);
    // The first record of that key on the path from the root, or null.
    const dorvaSourceLocation* find(const String& key) const;
    // The root's record, and the records of its children (null when absent);
    // for tests of the tree's shape.
    const dorvaSourceLocation* root() const;
    const dorvaSourceLocation* lesserOfRoot() const;
    const dorvaSourceLocation* greaterOfRoot() const;
    int count() const { return m_count; }

private:
    struct Node;
    static void plainInsert(std::unique_ptr<Node>& root, const dorvaSourceLocation& location);
    static int height(const Node* node);
    static void insertPreorder(std::unique_ptr<Node>& into, const Node* from, const Node* skip);
    void rebalance();

    std::unique_ptr<Node> m_root;
    int m_count = 0;
};
