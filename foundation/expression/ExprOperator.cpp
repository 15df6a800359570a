/*
 * Implements the operator table over ExprScalar and the evaluation of operator nodes on top of it.
 * ExprOperator::evaluate takes the unary or binary path and evaluates the operand subtrees into
 * new values. It reduces each value to a scalar with of() and dispatches on the type to one
 * per-type function. toValue() then turns the result scalar into a new value. A per-type function
 * returns false where the table has no entry, which the node raises as code 3. The scalars borrow
 * the operands' strings, so the operand values stay alive until toValue() has run.
 */
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/expression/ExprException.h"
#include "foundation/expression/ExprNodes.h"
#include "foundation/expression/ExprScalar.h"

// The operator table. Each function gives the result of one operator on two
// operands of its type, or false where the table has no entry (code 3).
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

// These helpers fill r with a typed result and return true, so each table entry ends in a single
// return.
bool truth(bool b, ExprScalar& r)
{
    r.type = ExprValue::typeBoolean;
    r.number = b ? 1 : 0;
    return true;
}

bool integer(std::int32_t n, ExprScalar& r)
{
    r.type = ExprValue::typeInteger;
    r.number = n;
    return true;
}

bool real(double d, ExprScalar& r)
{
    r.type = ExprValue::typeReal;
    r.real = d;
    return true;
}

// Integers wrap modulo 2^32: the arithmetic runs on unsigned numbers, whose
// overflow is defined, and the conversion back is modular.
std::int32_t wrap(std::uint32_t u)
{
    // For example, 2147483647 + 1 sums to 0x80000000 as an unsigned number, which converts to
    // -2147483648.
    return static_cast<std::int32_t>(u);
}

// The comparisons of numbers (integers and reals alike).
template <class T>
bool comparison(int op, T a, T b, ExprScalar& r)
{
    // Any operator other than the six comparisons, such as && on integers, has no entry and gives
    // false.
    switch (op) {
    case ExprOperator::opEqual: return truth(a == b, r);
    case ExprOperator::opNotEqual: return truth(a != b, r);
    case ExprOperator::opLess: return truth(a < b, r);
    case ExprOperator::opLessEqual: return truth(a <= b, r);
    case ExprOperator::opGreater: return truth(a > b, r);
    case ExprOperator::opGreaterEqual: return truth(a >= b, r);
    default: return false;
    }
}

bool integerOperation(int op, std::int32_t a, std::int32_t b, ExprScalar& r)
{
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (op) {
    case ExprOperator::opAdd: return integer(wrap(ua + ub), r);
    case ExprOperator::opSubtract: return integer(wrap(ua - ub), r);
    case ExprOperator::opMultiply: return integer(wrap(ua * ub), r);
    case ExprOperator::opDivide:
        // Both would trap in the processor; they raise code 3 instead.
        if (b == 0 || (a == std::numeric_limits<std::int32_t>::min() && b == -1))
            return false;
        // Signed division truncates toward zero, so 7 / -2 gives -3.
        return integer(a / b, r);
    default: return comparison(op, a, b, r);
    }
}

bool realOperation(int op, double a, double b, ExprScalar& r)
{
    switch (op) {
    case ExprOperator::opAdd: return real(a + b, r);
    case ExprOperator::opSubtract: return real(a - b, r);
    case ExprOperator::opMultiply: return real(a * b, r);
    // There is no check here. A real division by zero follows IEEE 754 and gives an infinity or
    // NaN instead of code 3.
    case ExprOperator::opDivide: return real(a / b, r);
    default: return comparison(op, a, b, r);
    }
}

bool booleanOperation(int op, int a, int b, ExprScalar& r)
{
    switch (op) {
    // Any nonzero number counts as true, but truth() stores only 0 or 1 as the result.
    case ExprOperator::opAnd: return truth(a != 0 && b != 0, r);
    case ExprOperator::opOr: return truth(a != 0 || b != 0, r);
    case ExprOperator::opEqual: return truth(a == b, r);
    case ExprOperator::opNotEqual: return truth(a != b, r);
    default: return false;
    }
}

// Byte by byte as unsigned numbers; a prefix orders first. The empty string
// is the null text of length 0.
int compareTexts(const String& a, const String& b)
{
    // For "ab" against "abc", n is 2 and memcmp finds no difference, so the length difference of
    // -1 puts the prefix first.
    const int n = a.length() < b.length() ? a.length() : b.length();
    // This test is skipped for length 0, so memcmp never receives the null text of an empty
    // string.
    if (n > 0) {
        int c = std::memcmp(a.cstr(), b.cstr(), static_cast<std::size_t>(n));
        if (c != 0)
            return c;
    }
    return a.length() - b.length();
}

bool stringOperation(int op, const String& a, const String& b, ExprScalar& r)
{
    switch (op) {
    case ExprOperator::opAdd:
        // The scalar owns the concatenation. text is cleared so that string() returns owned, and
        // toValue() copies it into a new ExprString.
        r.type = ExprValue::typeString;
        r.text = nullptr;
        r.owned = a + b;
        return true;
    case ExprOperator::opEqual: return truth(compareTexts(a, b) == 0, r);
    case ExprOperator::opNotEqual: return truth(compareTexts(a, b) != 0, r);
    // Only < and > have string entries. <= and >= reach the default and raise code 3.
    case ExprOperator::opLess: return truth(compareTexts(a, b) < 0, r);
    case ExprOperator::opGreater: return truth(compareTexts(a, b) > 0, r);
    default: return false;
    }
}

}  // namespace

ExprScalar ExprScalar::of(const ExprValue& v)
{
    // A type code outside the four kinds leaves the fields at their defaults, and exprBinary and
    // exprUnary then return false for it.
    ExprScalar s;
    s.type = v.getType();
    switch (s.type) {
    case ExprValue::typeInteger: s.number = static_cast<const ExprInteger&>(v).getValue(); break;
    case ExprValue::typeReal: s.real = static_cast<const ExprReal&>(v).getValue(); break;
    case ExprValue::typeBoolean: s.number = static_cast<const ExprBoolean&>(v).getValue(); break;
    case ExprValue::typeString: s.text = &static_cast<const ExprString&>(v).text(); break;
    default: break;
    }
    return s;
}

ExprValue* ExprScalar::toValue() const
{
    switch (type) {
    case ExprValue::typeInteger: return new ExprInteger(number);
    case ExprValue::typeReal: return new ExprReal(real);
    case ExprValue::typeBoolean: return new ExprBoolean(number);
    case ExprValue::typeString: return new ExprString(string());
    default: return nullptr;
    }
}

// Two operands of one type.
bool exprBinary(int op, const ExprScalar& a, const ExprScalar& b, ExprScalar& r)
{
    // The dispatch reads only the left type, because the caller has already checked that both
    // types are equal.
    switch (a.type) {
    case ExprValue::typeInteger: return integerOperation(op, a.number, b.number, r);
    case ExprValue::typeReal: return realOperation(op, a.real, b.real, r);
    case ExprValue::typeBoolean: return booleanOperation(op, a.number, b.number, r);
    case ExprValue::typeString: return stringOperation(op, a.string(), b.string(), r);
    default: return false;
    }
}

bool exprUnary(int op, const ExprScalar& a, ExprScalar& r)
{
    if (op == ExprOperator::opNegate && a.type == ExprValue::typeInteger)
        return integer(wrap(0u - static_cast<std::uint32_t>(a.number)), r);
    if (op == ExprOperator::opNegate && a.type == ExprValue::typeReal)
        return real(-a.real, r);
    if (op == ExprOperator::opNot && a.type == ExprValue::typeBoolean)
        return truth(a.number == 0, r);
    return false;
}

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
    ExprScalar result;
    if (!exprUnary(m_op, ExprScalar::of(*operand), result))
        throw exprException(exprException::codeUndefinedOperator, operand.release(), nullptr);
    return result.toValue();
}

ExprValue* ExprOperator::evaluateBinary(SymbolTable* context)
{
    if (!m_left || !m_right)
        throw exprException(exprException::codeNoValue, this, nullptr);
    // No short cut: && and || evaluate both sides too.
    Value left(m_left->evaluate(context));
    // Because both sides always run, false && x still fails when x is unbound.
    Value right(m_right->evaluate(context));
    if (!left || !right)
        throw exprException(exprException::codeNoValue, left.release(), right.release());
    if (left->getType() != right->getType())
        throw exprException(exprException::codeTypeMismatch, left.release(), right.release());
    ExprScalar result;
    if (!exprBinary(m_op, ExprScalar::of(*left), ExprScalar::of(*right), result))
        throw exprException(exprException::codeUndefinedOperator, left.release(), right.release());
    // left and right are freed only after toValue() has built the new value.
    return result.toValue();
}
