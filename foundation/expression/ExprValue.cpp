#include "foundation/expression/ExprValue.h"

// The out-of-line virtual operations keep each class's table of virtual
// operations in the core library, so that values made by a function library
// and by the program share them.

ExprValue* ExprNode::evaluate(SymbolTable*)
{
    return nullptr;
}

ExprValue* ExprValue::evaluate(SymbolTable*)
{
    return clone();
}

ExprValue* ExprValue::clone() const
{
    return nullptr;
}

ExprValue* ExprInteger::clone() const
{
    return new ExprInteger(m_value);
}

ExprValue* ExprReal::clone() const
{
    return new ExprReal(m_value);
}

ExprValue* ExprBoolean::clone() const
{
    return new ExprBoolean(m_value);
}

ExprValue* ExprString::clone() const
{
    return new ExprString(m_value);
}
