#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "foundation/expression/ExprValue.h"

// A value of the expression language held in place rather than as a heap
// object, for evaluations that must not allocate (a rule's condition tested at
// many candidates). The operator table works on these: the operator nodes
// (ExprOperator) and such evaluations compute with the same entries.
struct ExprScalar {
    std::int32_t type = 0;          // an ExprValue type code (0: none)
    std::int32_t number = 0;        // an integer's or a boolean's number
    double real = 0;
    const String* text = nullptr;   // a string's text when borrowed, else owned
    String owned;

    // The value of v by its type code (a string's text borrowed: v must
    // outlive the result).
    static ExprScalar of(const ExprValue& v);
    const String& string() const { return text ? *text : owned; }
    // A new value of the kind its type code names; null for a code of none of
    // the four kinds.
    ExprValue* toValue() const;
};

// The entries of the operator table (see ExprOperator): result gets the
// operator's value on operands of one type (binary) or on a (unary); false
// where the table has no entry, and for an integer division by zero or of the
// smallest integer by -1.
bool exprBinary(int op, const ExprScalar& a, const ExprScalar& b, ExprScalar& result);
bool exprUnary(int op, const ExprScalar& a, ExprScalar& result);
