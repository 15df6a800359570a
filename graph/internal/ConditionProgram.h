#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "foundation/expression/ExprScalar.h"
#include "foundation/expression/Expression.h"

// A rule's application condition (or another expression text of a rule) as a
// small program over the rule's bindings, for the test at each candidate of a
// search and the values of a rewriting step: it computes what the expression
// tree computes against the rule's table (GraphRule::testCondition), reading
// the bound values in place through the symbols each name resolves to, and
// allocates nothing (but for joining strings).
//
// It knows literals, names, the operators and the conditional; a tree with any
// other node (a library call) has no program. A bound value of a class other
// than the program's own four is left to the tree (unknown), as its copy may
// differ from what the program reads.
//
// Not thread-safe: used by one thread at a time, like its rule.
class ConditionProgram {
public:
    enum class Result {
        holds,    // a boolean other than 0
        fails,    // any other value, no value, or a failed evaluation
        unknown,  // the tree must decide
    };

    // Makes the program of tree; false (and no program) when the tree has a
    // node the program does not know, or none at all.
    bool compile(const ExprNode* tree);
    // The names the condition reads, by slot.
    const std::vector<String>& names() const { return m_names; }
    // The verdict with symbols[slot] bound to each name (null: not bound).
    Result run(const Symbol* const* symbols) const;

    // A name's value given either by a symbol, as above, or in place (one of
    // the four kinds, by its type code; for a test that reads the values
    // straight from a candidate's attributes). A value in place counts as a
    // symbol bound to a value of the program's own class would.
    struct Input {
        const Symbol* symbol;
        std::int32_t type;  // 0: the symbol's value
        std::int32_t number;
        double real;
        const String* text;  // a string's, borrowed
    };
    // The verdict with inputs[slot] giving each name's value.
    Result runWith(const Input* inputs) const;

    enum class Outcome { failed, valued, unknown };
    // The value itself into out (valued), or failed (the tree raises or gives
    // no value), or unknown.
    Outcome compute(const Symbol* const* symbols, ExprScalar& out) const;

    // Whether the program is one comparison of two names (what verdict the
    // program gives two integers then is holds()); their slots into left and
    // right.
    bool comparesTwoNames(int* left, int* right) const;
    // The verdict of that comparison on two integers.
    bool holds(std::int32_t left, std::int32_t right) const
    {
        bool result = false;
        compared(m_nodes[static_cast<std::size_t>(m_root)].op, left, right, result);
        return result;
    }

    // Where name is bound in table (null: nowhere), as the table's lookup finds it.
    static const Symbol* resolve(const SymbolTable& table, const String& name);

private:
    enum class Kind { missing, literal, name, unary, binary, conditional };
    struct Node {
        Kind kind;
        int op;
        int part[3];
        int slot;
        ExprScalar literal;
    };

    int add(const ExprNode* node);
    // The evaluation over a reader of the names' values (ConditionProgram.cpp).
    template <class Names>
    Result verdict(const Names& names) const;
    template <class Names>
    Outcome evaluate(int node, const Names& names, ExprScalar& out) const;
    template <class Names>
    bool integerLeaf(int node, const Names& names, std::int32_t& number) const;
    // The comparisons of the operator table on two integers (the usual test
    // at a candidate), without the scalars of the general path; false for any
    // other operator.
    static bool compared(int op, std::int32_t a, std::int32_t b, bool& holds)
    {
        switch (op) {
        case ExprOperator::opEqual: holds = a == b; return true;
        case ExprOperator::opNotEqual: holds = a != b; return true;
        case ExprOperator::opLess: holds = a < b; return true;
        case ExprOperator::opLessEqual: holds = a <= b; return true;
        case ExprOperator::opGreater: holds = a > b; return true;
        case ExprOperator::opGreaterEqual: holds = a >= b; return true;
        default: return false;
        }
    }

    std::vector<Node> m_nodes;
    std::vector<String> m_names;
    int m_root = -1;
};
