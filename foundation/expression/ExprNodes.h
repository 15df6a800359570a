#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "foundation/expression/ExprValue.h"

// The inner nodes of expression trees. Each node owns its children and
// deletes them with itself. Evaluation is strict and typed: see each
// evaluate(). Not thread-safe: a tree is used by one thread at a time.

// A unary or binary operator (kind 1).
class ExprOperator : public ExprNode {
public:
    // The operator codes.
    enum Code : std::int32_t {
        opAdd = 0,
        opSubtract = 1,
        opDivide = 2,
        opMultiply = 3,
        opNegate = 4,  // unary
        opAnd = 5,
        opOr = 6,
        opNot = 7,  // unary
        opEqual = 8,
        opNotEqual = 9,
        opLess = 10,
        opLessEqual = 11,
        opGreater = 12,
        opGreaterEqual = 13,
    };

    // Takes over left and right (either may be null; right is null for the
    // unary operators).
    ExprOperator(int op, ExprNode* left, ExprNode* right);
    ~ExprOperator() override;

    // Binary operators evaluate both operands (&& and || too), require equal
    // types and compute by the operator table; unary ones use left only.
    // Integers wrap modulo 2^32. Raises code 1 for a missing operand or one
    // without value, 2 for different types, 3 for a type the operator is not
    // defined on and for an integer division by zero or of the smallest
    // integer by -1.
    ExprValue* evaluate(SymbolTable* context) override;

    static bool isUnary(int op) { return op == opNegate || op == opNot; }

    int getOperator() const { return m_op; }
    ExprNode* getLeft() const { return m_left; }
    ExprNode* getRight() const { return m_right; }
    // Take over the new operand; a previous one is deleted.
    void setLeft(ExprNode* left);
    void setRight(ExprNode* right);

private:
    ExprValue* evaluateUnary(SymbolTable* context);
    ExprValue* evaluateBinary(SymbolTable* context);

    std::int32_t m_op;
    ExprNode* m_left;
    ExprNode* m_right;
};

// condition ? then : else (kind 2).
class ExprConditional : public ExprNode {
public:
    // Takes over the three parts (any may be null).
    ExprConditional(ExprNode* condition, ExprNode* thenPart, ExprNode* elsePart);
    ~ExprConditional() override;

    // Evaluates the condition, then only the chosen part: the then part when
    // the boolean's number is not 0. Code 1 for a missing part or a condition
    // without value, 4 for a condition that is not a boolean.
    ExprValue* evaluate(SymbolTable* context) override;

    ExprNode* getCondition() const { return m_condition; }
    ExprNode* getThen() const { return m_then; }
    ExprNode* getElse() const { return m_else; }
    // Take over the new part; a previous one is deleted.
    void setCondition(ExprNode* condition);
    void setThen(ExprNode* thenPart);
    void setElse(ExprNode* elsePart);

private:
    ExprNode* m_condition;
    ExprNode* m_then;
    ExprNode* m_else;
};

// A name, possibly dotted ("v.label.org"), looked up as a whole (kind 3).
class ExprIdentifier : public ExprNode {
public:
    explicit ExprIdentifier(const String& name);

    // A clone of the value bound to the name in context; code 5 when the name
    // is not bound (or context is null).
    ExprValue* evaluate(SymbolTable* context) override;

    const String& getName() const { return m_name; }

private:
    String m_name;
};
