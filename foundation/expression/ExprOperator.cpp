#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/expression/ExprException.h"
#include "foundation/expression/ExprNodes.h"

// The operator table. Each function gives the result of one operator on two
// operands of its type, or null where the table has no entry (code 3).
//
//   operator     integer     real        boolean          string
//   +            sum         sum                          concatenation
//   - (binary)   difference  difference
//   *            product     product
//   /            quotient    quotient
//   - (unary)    negation    negation
//   && || !                              on the numbers
//   == !=        compared    compared    numbers compared texts compared
//   < >          compared    compared                     texts compared
//   <= >=        compared    compared

namespace {

using Value = std::unique_ptr<ExprValue>;

ExprValue* truth(bool b)
{
    return new ExprBoolean(b ? 1 : 0);
}

// Integers wrap modulo 2^32: the arithmetic runs on unsigned numbers, whose
// overflow is defined, and the conversion back is modular.
std::int32_t wrap(std::uint32_t u)
{
    return static_cast<std::int32_t>(u);
}

ExprValue* integerOperation(int op, std::int32_t a, std::int32_t b)
{
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (op) {
    case ExprOperator::opAdd: return new ExprInteger(wrap(ua + ub));
    case ExprOperator::opSubtract: return new ExprInteger(wrap(ua - ub));
    case ExprOperator::opMultiply: return new ExprInteger(wrap(ua * ub));
    case ExprOperator::opDivide:
        // Both would trap in the processor; they raise code 3 instead.
        if (b == 0 || (a == std::numeric_limits<std::int32_t>::min() && b == -1))
            return nullptr;
        return new ExprInteger(a / b);
    case ExprOperator::opEqual: return truth(a == b);
    case ExprOperator::opNotEqual: return truth(a != b);
    case ExprOperator::opLess: return truth(a < b);
    case ExprOperator::opLessEqual: return truth(a <= b);
    case ExprOperator::opGreater: return truth(a > b);
    case ExprOperator::opGreaterEqual: return truth(a >= b);
    default: return nullptr;
    }
}

ExprValue* realOperation(int op, double a, double b)
{
    switch (op) {
    case ExprOperator::opAdd: return new ExprReal(a + b);
    case ExprOperator::opSubtract: return new ExprReal(a - b);
    case ExprOperator::opMultiply: return new ExprReal(a * b);
    case ExprOperator::opDivide: return new ExprReal(a / b);
    case ExprOperator::opEqual: return truth(a == b);
    case ExprOperator::opNotEqual: return truth(a != b);
    case ExprOperator::opLess: return truth(a < b);
    case ExprOperator::opLessEqual: return truth(a <= b);
    case ExprOperator::opGreater: return truth(a > b);
    case ExprOperator::opGreaterEqual: return truth(a >= b);
    default: return nullptr;
    }
}

ExprValue* booleanOperation(int op, int a, int b)
{
    switch (op) {
    case ExprOperator::opAnd: return truth(a != 0 && b != 0);
    case ExprOperator::opOr: return truth(a != 0 || b != 0);
    case ExprOperator::opEqual: return truth(a == b);
    case ExprOperator::opNotEqual: return truth(a != b);
    default: return nullptr;
    }
}

// Byte by byte as unsigned numbers; a prefix orders first. The empty string
// is the null text of length 0.
int compareTexts(const String& a, const String& b)
{
    const int n = a.length() < b.length() ? a.length() : b.length();
    if (n > 0) {
        int c = std::memcmp(a.cstr(), b.cstr(), static_cast<std::size_t>(n));
        if (c != 0)
            return c;
    }
    return a.length() - b.length();
}

ExprValue* stringOperation(int op, const String& a, const String& b)
{
    switch (op) {
    case ExprOperator::opAdd: return new ExprString(a + b);
    case ExprOperator::opEqual: return truth(compareTexts(a, b) == 0);
    case ExprOperator::opNotEqual: return truth(compareTexts(a, b) != 0);
    case ExprOperator::opLess: return truth(compareTexts(a, b) < 0);
    case ExprOperator::opGreater: return truth(compareTexts(a, b) > 0);
    default: return nullptr;
    }
}

// Two operands of one type.
ExprValue* binaryOperation(int op, const ExprValue& a, const ExprValue& b)
{
    switch (a.getType()) {
    case ExprValue::typeInteger:
        return integerOperation(op, static_cast<const ExprInteger&>(a).getValue(),
                                static_cast<const ExprInteger&>(b).getValue());
    case ExprValue::typeReal:
        return realOperation(op, static_cast<const ExprReal&>(a).getValue(),
                             static_cast<const ExprReal&>(b).getValue());
    case ExprValue::typeBoolean:
        return booleanOperation(op, static_cast<const ExprBoolean&>(a).getValue(),
                                static_cast<const ExprBoolean&>(b).getValue());
    case ExprValue::typeString:
        return stringOperation(op, static_cast<const ExprString&>(a).text(),
                               static_cast<const ExprString&>(b).text());
    default:
        return nullptr;
    }
}

ExprValue* unaryOperation(int op, const ExprValue& a)
{
    if (op == ExprOperator::opNegate && a.isType(ExprValue::typeInteger)) {
        auto u = static_cast<std::uint32_t>(static_cast<const ExprInteger&>(a).getValue());
        return new ExprInteger(wrap(0u - u));
    }
    if (op == ExprOperator::opNegate && a.isType(ExprValue::typeReal))
        return new ExprReal(-static_cast<const ExprReal&>(a).getValue());
    if (op == ExprOperator::opNot && a.isType(ExprValue::typeBoolean))
        return truth(static_cast<const ExprBoolean&>(a).getValue() == 0);
    return nullptr;
}

}  // namespace

ExprValue* ExprOperator::evaluate(SymbolTable* context)
{
    return isUnary(m_op) ? evaluateUnary(context) : evaluateBinary(context);
}

ExprValue* ExprOperator::evaluateUnary(SymbolTable* context)
{
    if (!m_left)
        throw exprException(exprException::codeNoValue, this, nullptr);
    Value operand(m_left->evaluate(context));
    if (!operand)
        throw exprException(exprException::codeNoValue, nullptr, nullptr);
    ExprValue* result = unaryOperation(m_op, *operand);
    if (!result)
        throw exprException(exprException::codeUndefinedOperator, operand.release(), nullptr);
    return result;
}

ExprValue* ExprOperator::evaluateBinary(SymbolTable* context)
{
    if (!m_left || !m_right)
        throw exprException(exprException::codeNoValue, this, nullptr);
    // No short cut: && and || evaluate both sides too.
    Value left(m_left->evaluate(context));
    Value right(m_right->evaluate(context));
    if (!left || !right)
        throw exprException(exprException::codeNoValue, left.release(), right.release());
    if (left->getType() != right->getType())
        throw exprException(exprException::codeTypeMismatch, left.release(), right.release());
    ExprValue* result = binaryOperation(m_op, *left, *right);
    if (!result)
        throw exprException(exprException::codeUndefinedOperator, left.release(), right.release());
    return result;
}
