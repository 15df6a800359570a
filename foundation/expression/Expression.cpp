/*
 * Owns one compiled tree and evaluates it, or a temporary tree, against a symbol table, by default
 * the expression itself. Compilation goes through compileExpression, and every evaluation returns
 * a new value that the caller deletes.
 */
#include "foundation/expression/Expression.h"

#include <memory>
#include <utility>

#include "foundation/expression/internal/ExprParser.h"

Expression::Expression() : m_tree(nullptr) {}

Expression::Expression(const String& text) : m_tree(nullptr)
{
    setText(text);
}

Expression::~Expression()
{
    delete m_tree;
}

ExprNode* Expression::setText(const String& text)
{
    delete m_tree;
    // The tree is cleared before compiling, so a text that throws leaves the expression with no
    // tree rather than a pointer to a deleted one.
    m_tree = nullptr;
    m_tree = compileExpression(text.cstr());
    return m_tree;
}

void Expression::swapTree(Expression& other)
{
    std::swap(m_tree, other.m_tree);
}

ExprValue* Expression::evaluate()
{
    // this converts to its SymbolTable base, so names defined on the expression itself are found.
    return evaluate(this);
}

ExprValue* Expression::evaluate(SymbolTable* context)
{
    if (!m_tree || !context)
        return nullptr;
    return m_tree->evaluate(context);
}

ExprValue* Expression::evaluate(const String& text)
{
    return evaluate(text, this);
}

ExprValue* Expression::evaluate(const String& text, SymbolTable* context)
{
    if (!context)
        return nullptr;
    std::unique_ptr<ExprNode> tree(compileExpression(text.cstr()));
    try {
        return tree->evaluate(context);
    } catch (exprException& e) {
        // The nodes of the temporary tree die with it, before anyone could
        // look at them.
        e.forgetTreeNodes();
        throw;
    }
}
