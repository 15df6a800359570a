#pragma once

#include <cstdint>

#include "foundation/expression/ExprValue.h"

// The one exception of the expression language. It carries a code and up to
// two nodes at fault; it has no message text.
//
//   code  meaning                                         first, second
//   0     the text is not an expression                   null, null
//   1     a node lacks an operand; an operand, condition  the node, null; or the
//         or argument yields no value; a call has no      two operand values, one
//         function                                        of them null
//   2     the operand types differ; a computed attribute  the two operand values;
//         value of the wrong kind                         null, null
//   3     the operator has no entry for the type, or an   the operand values (the
//         integer division by zero or of the smallest     operand and null for a
//         integer by -1                                   unary operator)
//   4     a condition is not a boolean                    its value, null
//   5     an identifier is not in the symbol table        the identifier, null
//   6     a function library lacks the function           null, null
//   7     a function library cannot be loaded             null, null
//
// Ownership: a carried value (kind 0) belongs to the exception, which deletes
// it; any other node belongs to its tree and is only pointed to (and is
// cleared to null when that tree is deleted before the exception leaves the
// expression, see forgetTreeNodes). Throw by value, catch by reference. A copy
// carries clones of the values; a move hands them over.
class exprException {
public:
    enum Code : std::int32_t {
        codeSyntax = 0,
        codeNoValue = 1,
        codeTypeMismatch = 2,
        codeUndefinedOperator = 3,
        codeConditionNotBoolean = 4,
        codeUnknownIdentifier = 5,
        codeNoFunction = 6,
        codeNoLibrary = 7,
    };

    exprException(int code, ExprNode* first, ExprNode* second);
    exprException(const exprException& other);
    exprException(exprException&& other) noexcept;
    exprException& operator=(const exprException&) = delete;
    // Deletes first and second when they are values.
    virtual ~exprException();

    int getCode() const { return m_code; }
    ExprNode* getFirst() const { return m_first; }
    ExprNode* getSecond() const { return m_second; }

    // Clears the carried nodes that are not values (they belong to a tree that
    // is about to be deleted); the values stay.
    void forgetTreeNodes();

private:
    std::int32_t m_code;
    ExprNode* m_first;
    ExprNode* m_second;
};
