#include "graph/Attribute.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <utility>

#include "graph/internal/ElementPool.h"
#include "graph/internal/SharedText.h"

// ---- the count of temporary numbers -------------------------------------------
//
// Every name an attribute gets or loses passes through Naming, so the count
// moves with the names. Relaxed operations are enough: an attribute is used by
// one thread at a time and reaches another only through the program's locks
// (a graph handed to the worker and back). The increment that counted it thus
// happens before the other thread's load, which reads that increment or a value
// after it in the count's single order of changes; its own decrement comes
// after that use, and every other decrement in between belongs to an attribute
// counted before it. So a thread that holds an attribute named "__ID__" never
// reads 0. A new name is counted just after it is given (so a failed change
// needs no repair): only the thread that gives it could see the gap, and it
// asks nothing then.

std::atomic<std::int64_t> Attribute::s_temporaryNumbers{0};

struct Attribute::Naming {
    // As String's comparison sees it: the length bounds the text (a 0 inside
    // only shortens what the comparison sees), so the text of a shorter name is
    // never read.
    static bool isTemporaryNumber(const String& name) noexcept
    {
        static constexpr char text[] = "__ID__";
        if (name.length() < static_cast<int>(sizeof text) - 1)
            return false;
        const char* s = name;
        return s[0] == '_' && std::strcmp(s, text) == 0;
    }
    static void given(const String& name) noexcept
    {
        if (isTemporaryNumber(name))
            s_temporaryNumbers.fetch_add(1, std::memory_order_relaxed);
    }
    static void lost(const String& name) noexcept
    {
        if (isTemporaryNumber(name))
            s_temporaryNumbers.fetch_sub(1, std::memory_order_relaxed);
    }
    // A new attribute of kind K named by the shared copy of name (each kind's
    // withSharedName()). May throw std::bad_alloc.
    template <class K, class V>
    static K* madeWithSharedName(const String& name, const V& value)
    {
        std::unique_ptr<K> a(new K(String(), value));
        String& own = static_cast<Attribute*>(a.get())->m_name;
        zx::sharedText::assign(own, name);
        given(own);
        return a.release();
    }
};

// ---- the plain attribute ---------------------------------------------------

void* Attribute::operator new(std::size_t size) { return zx::graphElements->allocate(size); }

void Attribute::operator delete(void* block, std::size_t size) noexcept { zx::graphElements->release(block, size); }

// Most attributes are made without a name and take a shared one
// (takeSharedName): the empty one needs no copy.
Attribute::Attribute(const String& name, int type) : m_name(name.isEmpty() ? String() : name), m_type(type)
{
    Naming::given(m_name);
}

Attribute::Attribute(const Attribute& other)
    : m_name(other.m_name), m_type(other.m_type), m_expression(other.m_expression)
{
    Naming::given(m_name);
}

// A shared name is forgotten before the member is destroyed.
Attribute::~Attribute()
{
    Naming::lost(m_name);
    zx::sharedText::forget(m_name);
}

void Attribute::takeNameOf(const Attribute& source)
{
    if (&source == this)
        return;
    takeSharedName(source.m_name);
}

void Attribute::takeSharedName(const String& name)
{
    if (&name == &m_name)
        return;
    const std::type_info& type = typeid(*this);
    const std::type_info* const kinds[] = {&typeid(Attribute),     &typeid(BooleanAttribute), &typeid(IntegerAttribute),
                                           &typeid(RealAttribute), &typeid(StringAttribute),  &typeid(VectorAttribute)};
    // The library's own classes are told by their type records first (a
    // comparison of names costs a text comparison for each class it is not).
    bool own = false;
    for (const std::type_info* kind : kinds)
        if (&type == kind) {
            own = true;
            break;
        }
    for (std::size_t i = 0; !own && i < std::size(kinds); i++)
        own = type == *kinds[i];
    const bool wasTemporaryNumber = Naming::isTemporaryNumber(m_name);
    if (own) {
        zx::sharedText::assign(m_name, name);
    } else {
        String copy(name);
        zx::sharedText::forget(m_name);
        m_name = std::move(copy);
    }
    Naming::given(m_name);
    if (wasTemporaryNumber)
        s_temporaryNumbers.fetch_sub(1, std::memory_order_relaxed);
}

Attribute* Attribute::clone() const
{
    std::unique_ptr<Attribute> copy(new Attribute(String(), m_type));
    copy->takeNameOf(*this);
    return copy.release();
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

// Shared by the four scalar kinds: a copy holds the value or the expression;
// the kind gives it the name.
template <class K, class V>
std::unique_ptr<K> cloneScalar(const K& a, const V& value, const V& empty)
{
    std::unique_ptr<K> copy(new K(String(), a.hasExpression() ? empty : value));
    if (a.hasExpression())
        copy->setExpression(a.expression());
    return copy;
}

}  // namespace

// ---- the kinds ----------------------------------------------------------------

BooleanAttribute::BooleanAttribute(const String& name, int value)
    : Attribute(name, BooleanType), m_value(value)
{
}

BooleanAttribute::BooleanAttribute(const BooleanAttribute& other) = default;

BooleanAttribute* BooleanAttribute::withSharedName(const String& name, int value)
{
    return Naming::madeWithSharedName<BooleanAttribute>(name, value);
}

Attribute* BooleanAttribute::clone() const
{
    std::unique_ptr<BooleanAttribute> copy = cloneScalar(*this, m_value, std::int32_t(0));
    copy->takeNameOf(*this);
    return copy.release();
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

IntegerAttribute* IntegerAttribute::withSharedName(const String& name, int value)
{
    return Naming::madeWithSharedName<IntegerAttribute>(name, value);
}

Attribute* IntegerAttribute::clone() const
{
    std::unique_ptr<IntegerAttribute> copy = cloneScalar(*this, m_value, std::int32_t(0));
    copy->takeNameOf(*this);
    return copy.release();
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

RealAttribute* RealAttribute::withSharedName(const String& name, double value)
{
    return Naming::madeWithSharedName<RealAttribute>(name, value);
}

Attribute* RealAttribute::clone() const
{
    std::unique_ptr<RealAttribute> copy = cloneScalar(*this, m_value, 0.0);
    copy->takeNameOf(*this);
    return copy.release();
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

StringAttribute* StringAttribute::withSharedName(const String& name, const String& value)
{
    return Naming::madeWithSharedName<StringAttribute>(name, value);
}

Attribute* StringAttribute::clone() const
{
    std::unique_ptr<StringAttribute> copy = cloneScalar(*this, m_value, String());
    copy->takeNameOf(*this);
    return copy.release();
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

VectorAttribute* VectorAttribute::withSharedName(const String& name, const Vector<double>& value)
{
    return Naming::madeWithSharedName<VectorAttribute>(name, value);
}

Attribute* VectorAttribute::clone() const
{
    std::unique_ptr<VectorAttribute> copy(new VectorAttribute(String(), m_value));
    copy->takeNameOf(*this);
    return copy.release();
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
