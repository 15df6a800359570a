#pragma once

#include "foundation/String.h"
#include "foundation/expression/ExprCall.h"
#include "foundation/expression/ExprException.h"
#include "foundation/expression/ExprNodes.h"
#include "foundation/expression/ExprValue.h"
#include "foundation/expression/SymbolTable.h"

// An expression of the expression language: a text compiled into a tree, and
// the symbol table it is evaluated against by default (an Expression is a
// SymbolTable).
//
// The language, from the loosest to the tightest binding:
//   c ? a : b          right-associative; the middle part is a full expression
//   ||   &&   == !=   < > <= >=   + -   * /      all left-associative
//   - !                unary, applied to the whole primary that follows;
//                      two in a row need parentheses: -(-a)
//   primaries          integers (17), reals (1.5; no sign, no exponent),
//                      "strings" (a backslash and the character after it stay
//                      as written), true, false, names (v.n.org),
//                      (expression), $(library.function) and
//                      $(library.function)(argument, ...)
// The whole text must be one expression: only blanks may follow it.
//
// Compile once, evaluate many times: setText() compiles (and loads the
// libraries of calls), evaluate() and evaluate(SymbolTable*) run the tree.
// The compiled token and grammar tables are shared: constructing an
// Expression costs no more than an empty table.
//
// Not thread-safe: an expression is used by one thread at a time; different
// expressions may be compiled and evaluated on different threads at once.
class Expression : public SymbolTable {
public:
    // The deepest tree a text may make (each operator, conditional and call
    // adds a level above its deepest operand); deeper texts are refused like
    // syntax errors, so that evaluation and deletion, which recurse once per
    // level, stay within any thread's stack.
    static constexpr int maxDepth = 2000;

    // An empty table and no tree.
    Expression();
    // The same, then setText(text): raises code 0 for a bad text.
    explicit Expression(const String& text);
    // Deletes the tree, releasing the libraries of its calls, and the table.
    ~Expression();

    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // Deletes the current tree, then compiles text into a new one: the root,
    // owned by the expression. Raises code 0 (and then has no tree) when the
    // text is not one expression, when a call's library cannot be loaded or
    // lacks the function, and when the tree would be deeper than maxDepth.
    ExprNode* setText(const String& text);

    // The tree's value against the expression's own table, or against
    // context: a new value that the caller deletes, or null when there is no
    // tree, context is null, or a call at the root gave no value. Evaluation
    // failures leave as exprException; their tree nodes point into this
    // expression's tree.
    ExprValue* evaluate();
    ExprValue* evaluate(SymbolTable* context);

    // Compiles text into a temporary tree (the expression's own tree stays),
    // evaluates it against the own table or context and deletes it. The
    // result as above; null without compiling for a null context. Exceptions
    // carry only values (the temporary tree is gone when they arrive).
    ExprValue* evaluate(const String& text);
    ExprValue* evaluate(const String& text, SymbolTable* context);

    // The current tree (owned by the expression), or null.
    ExprNode* getTree() const { return m_tree; }
    // Exchanges the trees of the two expressions; their tables stay. For a
    // caller that must keep its tree in force when a new text fails: compile
    // the text into a fresh Expression first, then swap.
    void swapTree(Expression& other);

private:
    ExprNode* m_tree;
};
