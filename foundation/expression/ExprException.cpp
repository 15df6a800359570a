/*
 * Carries an expression error code and up to two nodes. A node that is a value belongs to the
 * exception: copies clone it and the destructor deletes it, while any other tree node is only
 * pointed to and shared by every copy. forgetTreeNodes() drops those shared pointers and keeps the
 * owned values.
 */
#include "foundation/expression/ExprException.h"

#include <utility>

namespace {

bool isValue(const ExprNode* n)
{
    return n && n->isKind(ExprNode::kindValue);
}

// A value is cloned so that each exception deletes its own; a tree node is
// shared.
ExprNode* copyNode(ExprNode* n)
{
    return isValue(n) ? static_cast<ExprValue*>(n)->clone() : n;
}

}  // namespace

exprException::exprException(int code, ExprNode* first, ExprNode* second)
    : m_code(code), m_first(first), m_second(second)
{
}

exprException::exprException(const exprException& other)
    : m_code(other.m_code), m_first(copyNode(other.m_first)), m_second(copyNode(other.m_second))
{
}

// The source is left holding nulls, so its destructor deletes nothing.
exprException::exprException(exprException&& other) noexcept
    : m_code(other.m_code),
      m_first(std::exchange(other.m_first, nullptr)),
      m_second(std::exchange(other.m_second, nullptr))
{
}

exprException::~exprException()
{
    if (isValue(m_first))
        delete m_first;
    if (isValue(m_second))
        delete m_second;
}

void exprException::forgetTreeNodes()
{
    if (m_first && !isValue(m_first))
        m_first = nullptr;
    if (m_second && !isValue(m_second))
        m_second = nullptr;
}
