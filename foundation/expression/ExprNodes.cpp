/*
 * Constructs and destroys operator nodes and builds and evaluates conditional and identifier
 * nodes; operator evaluation lives in ExprOperator.cpp. Each node deletes its children in its
 * destructor, so deleting the root frees the whole tree, and each setter swaps in a new child
 * through zx::replaceOwned. Evaluation passes one SymbolTable down the tree and returns a new
 * value that the caller owns. A failure leaves as an exprException that points at this node or
 * carries an evaluated value.
 */
#include "foundation/expression/ExprNodes.h"

#include <memory>

#include "foundation/expression/ExprException.h"
#include "foundation/expression/SymbolTable.h"
#include "foundation/include/Owned.h"

// ---- operator nodes: construction (evaluation in ExprOperator.cpp) --------

ExprOperator::ExprOperator(int op, ExprNode* left, ExprNode* right)
    : ExprNode(kindOperator), m_op(op), m_left(left), m_right(right)
{
}

ExprOperator::~ExprOperator()
{
    delete m_left;
    delete m_right;
}

void ExprOperator::setLeft(ExprNode* left)
{
    zx::replaceOwned(m_left, left);
}

void ExprOperator::setRight(ExprNode* right)
{
    zx::replaceOwned(m_right, right);
}

// ---- conditional nodes ------------------------------------------------------

ExprConditional::ExprConditional(ExprNode* condition, ExprNode* thenPart, ExprNode* elsePart)
    : ExprNode(kindConditional), m_condition(condition), m_then(thenPart), m_else(elsePart)
{
}

ExprConditional::~ExprConditional()
{
    delete m_condition;
    delete m_then;
    delete m_else;
}

void ExprConditional::setCondition(ExprNode* condition)
{
    zx::replaceOwned(m_condition, condition);
}

void ExprConditional::setThen(ExprNode* thenPart)
{
    zx::replaceOwned(m_then, thenPart);
}

void ExprConditional::setElse(ExprNode* elsePart)
{
    zx::replaceOwned(m_else, elsePart);
}

ExprValue* ExprConditional::evaluate(SymbolTable* context)
{
    if (!m_condition || !m_then || !m_else)
        throw exprException(exprException::codeNoValue, this, nullptr);
    // The unique_ptr frees the condition's value on every path. Only for code 4 is it released, so
    // that the exception takes it over and deletes it.
    std::unique_ptr<ExprValue> condition(m_condition->evaluate(context));
    if (!condition)
        throw exprException(exprException::codeNoValue, this, nullptr);
    if (!condition->isType(ExprValue::typeBoolean))
        throw exprException(exprException::codeConditionNotBoolean, condition.release(), nullptr);
    // Only the chosen part is evaluated: the other may name what is not bound.
    bool chosen = static_cast<ExprBoolean*>(condition.get())->getValue() != 0;
    // The condition's value is freed before the chosen part runs. The result is that part's own
    // new value: for true ? 1 : 2 it is a fresh integer 1.
    condition.reset();
    return (chosen ? m_then : m_else)->evaluate(context);
}

// ---- identifiers ----------------------------------------------------------

ExprIdentifier::ExprIdentifier(const String& name) : ExprNode(kindIdentifier), m_name(name) {}

ExprValue* ExprIdentifier::evaluate(SymbolTable* context)
{
    // A null context is treated like an unbound name. The clone leaves the stored value with the
    // table, and the caller owns the copy.
    ExprValue* stored = context ? context->lookup(m_name) : nullptr;
    if (!stored)
        throw exprException(exprException::codeUnknownIdentifier, this, nullptr);
    return stored->clone();
}
