#include "graph/Attribute.h"

// ---- the plain attribute ---------------------------------------------------

Attribute::Attribute(const String& name, int type) : m_name(name), m_type(type) {}

Attribute::Attribute(const Attribute& other)
    : m_name(other.m_name), m_type(other.m_type), m_expression(other.m_expression)
{
}

Attribute::~Attribute() = default;

Attribute* Attribute::clone() const
{
    return new Attribute(m_name, m_type);
}

bool Attribute::equals(const Attribute* other) const
{
    return other && m_name == other->m_name;
}

namespace {

// The other attribute as the kind K, when it really is one: a plain attribute
// may carry a kind's type code without having its value field.
template <class K>
const K* asKind(const Attribute* a, int type)
{
    if (!a || !a->isType(type))
        return nullptr;
    return dynamic_cast<const K*>(a);
}

// Shared by the four scalar kinds: a copy holds the value or the expression.
template <class K, class V>
Attribute* cloneScalar(const K& a, const V& value, const V& empty)
{
    K* copy = new K(a.getName(), a.hasExpression() ? empty : value);
    if (a.hasExpression())
        copy->setExpression(a.getExpression());
    return copy;
}

}  // namespace

// ---- the kinds ----------------------------------------------------------------

BooleanAttribute::BooleanAttribute(const String& name, int value)
    : Attribute(name, BooleanType), m_value(value)
{
}

BooleanAttribute::BooleanAttribute(const BooleanAttribute& other) = default;

Attribute* BooleanAttribute::clone() const
{
    return cloneScalar(*this, m_value, std::int32_t(0));
}

bool BooleanAttribute::equals(const Attribute* other) const
{
    const BooleanAttribute* b = asKind<BooleanAttribute>(other, BooleanType);
    return b && m_name == b->m_name && m_value == b->m_value;
}

IntegerAttribute::IntegerAttribute(const String& name, int value)
    : Attribute(name, IntegerType), m_value(value)
{
}

IntegerAttribute::IntegerAttribute(const IntegerAttribute& other) = default;

Attribute* IntegerAttribute::clone() const
{
    return cloneScalar(*this, m_value, std::int32_t(0));
}

bool IntegerAttribute::equals(const Attribute* other) const
{
    const IntegerAttribute* b = asKind<IntegerAttribute>(other, IntegerType);
    return b && m_name == b->m_name && m_value == b->m_value;
}

RealAttribute::RealAttribute(const String& name, double value) : Attribute(name, RealType), m_value(value)
{
}

RealAttribute::RealAttribute(const RealAttribute& other) = default;

Attribute* RealAttribute::clone() const
{
    return cloneScalar(*this, m_value, 0.0);
}

bool RealAttribute::equals(const Attribute* other) const
{
    const RealAttribute* b = asKind<RealAttribute>(other, RealType);
    return b && m_name == b->m_name && m_value == b->m_value;
}

StringAttribute::StringAttribute(const String& name, const String& value)
    : Attribute(name, StringType), m_value(value)
{
}

StringAttribute::StringAttribute(const StringAttribute& other) = default;

Attribute* StringAttribute::clone() const
{
    return cloneScalar(*this, m_value, String());
}

bool StringAttribute::equals(const Attribute* other) const
{
    const StringAttribute* b = asKind<StringAttribute>(other, StringType);
    return b && m_name == b->m_name && m_value == b->m_value;
}

VectorAttribute::VectorAttribute(const String& name, const Vector<double>& value)
    : Attribute(name, VectorType), m_value(value)
{
}

VectorAttribute::VectorAttribute(const VectorAttribute& other) = default;

Attribute* VectorAttribute::clone() const
{
    return new VectorAttribute(m_name, m_value);
}

bool VectorAttribute::equals(const Attribute* other) const
{
    const VectorAttribute* b = asKind<VectorAttribute>(other, VectorType);
    return b && m_name == b->m_name && m_value == b->m_value;
}

// ---- typed value copy -----------------------------------------------------------

namespace {

template <class K>
bool assignKind(Attribute* target, const Attribute* source, int type)
{
    K* t = target && target->isType(type) ? dynamic_cast<K*>(target) : nullptr;
    const K* s = asKind<K>(source, type);
    if (!t || !s)
        return false;
    t->getValue() = s->value();
    return true;
}

}  // namespace

bool assignAttributeValue(Attribute* target, const Attribute* source)
{
    if (!target || !source || target->getType() != source->getType())
        return false;
    switch (source->getType()) {
    case Attribute::BooleanType:
        return assignKind<BooleanAttribute>(target, source, Attribute::BooleanType);
    case Attribute::IntegerType:
        return assignKind<IntegerAttribute>(target, source, Attribute::IntegerType);
    case Attribute::RealType:
        return assignKind<RealAttribute>(target, source, Attribute::RealType);
    case Attribute::StringType:
        return assignKind<StringAttribute>(target, source, Attribute::StringType);
    case Attribute::VectorType:
        return assignKind<VectorAttribute>(target, source, Attribute::VectorType);
    default:
        return false;
    }
}
