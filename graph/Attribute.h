#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/String.h"
#include "foundation/include/Vector.h"

// A named, typed value carried by a vertex or an edge (see AttributedObject).
//
// Binary layout (shared with graph-class handler plug-ins; keep the order of
// the fields and of the virtual operations, add nothing in between):
//   virtual table: destructor, clone, equals;
//   name (String), type code (32-bit), expression (String);
//   then the value field of the kind.
//
// An attribute of a rule's right-hand side may carry an expression text (without
// its brackets) that the rewriting step evaluates; the attribute only stores it.
// Names framed by two underscores ("__ID__", "__var__", "__link__") belong to the
// system: the file writers skip them. Attributes themselves treat every name
// alike.
class Attribute {
public:
    // Type codes of the five kinds.
    enum Type : std::int32_t {
        BooleanType = 0,
        IntegerType = 1,
        RealType = 2,
        StringType = 3,
        VectorType = 4,
    };

    // A plain attribute: the name and type code given, no expression, no value.
    Attribute(const String& name, int type);
    // Copies name, type code and expression.
    Attribute(const Attribute& other);
    Attribute& operator=(const Attribute&) = delete;
    virtual ~Attribute();

    // Attributes of every kind live in the graph library's block pool
    // (graph/internal/ElementPool.h); one made in place or by ::new is deleted
    // through the global operator delete. Derived classes share the pool.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void*, void*) noexcept {}

    // A new heap attribute the caller owns. A plain attribute copies into a plain
    // one (name and type code, no expression); the kinds define their own copy.
    virtual Attribute* clone() const;
    // A plain attribute equals any attribute of the same name. Expression texts
    // never take part in equality.
    virtual bool equals(const Attribute* other) const;
    bool differs(const Attribute* other) const { return !equals(other); }

    String getName() const { return m_name; }
    int getType() const { return m_type; }
    bool isType(int type) const { return m_type == type; }

    void setExpression(const String& text) { m_expression = text; }
    String getExpression() const { return m_expression; }
    bool hasExpression() const { return !m_expression.isEmpty(); }

    // The name and expression without a copy, for readers and writers.
    const String& name() const { return m_name; }
    const String& expression() const { return m_expression; }

    // Gives this attribute source's name: a text shared by every attribute
    // that carries it when this is an object of exactly one of the classes
    // declared here (so no subclass can reach its name to assign or free it),
    // else a copy of its own. The copies that clone() makes take their names
    // so. May throw std::bad_alloc (the name unchanged then).
    void takeNameOf(const Attribute& source);
    // The same with the text name: the shared copy of that text when this is
    // an object of exactly one of the classes declared here, else a copy of
    // its own.
    void takeSharedName(const String& name);

    // The number of live attributes in the process named "__ID__" (the
    // temporary vertex number, as String's comparison sees the name): never
    // below the truth as seen by a thread that may use those attributes, above
    // it only for a moment while one is being deleted or renamed elsewhere.
    // Names given by the constructors above and below, withSharedName(),
    // takeSharedName() and takeNameOf() are counted; a subclass that assigns
    // m_name itself must not name itself "__ID__" so (it may through
    // takeSharedName()), or a rewriting step or a graph copy may leave such an
    // attribute on a vertex. Thread-safe.
    static std::int64_t temporaryNumberCount() noexcept
    {
        return s_temporaryNumbers.load(std::memory_order_relaxed);
    }

protected:
    String m_name;
    std::int32_t m_type;
    String m_expression;

    // Gives names and keeps the count (graph/Attribute.cpp only).
    struct Naming;

private:
    static std::atomic<std::int64_t> s_temporaryNumbers;
};

// The kinds. Each withSharedName() makes a new attribute of exactly that kind
// (the caller owns it) named by the shared copy of name, as takeSharedName()
// gives it, without asking for the object's class; no expression. May throw
// std::bad_alloc.
//
// Each copy constructor copies name, type code, expression and value;
// clone() gives a copy that holds either the value or the expression text, never
// both (a vector never takes its expression along); equals() needs the same name,
// the other attribute of the same kind, and an equal value (reals and vector
// elements compared exactly).

class BooleanAttribute : public Attribute {
public:
    BooleanAttribute(const String& name, int value);
    BooleanAttribute(const BooleanAttribute& other);
    static BooleanAttribute* withSharedName(const String& name, int value);
    Attribute* clone() const override;
    bool equals(const Attribute* other) const override;
    // 0 false, 1 true; other numbers are kept as they are.
    std::int32_t& getValue() { return m_value; }
    std::int32_t value() const { return m_value; }

private:
    std::int32_t m_value;
};

class IntegerAttribute : public Attribute {
public:
    IntegerAttribute(const String& name, int value);
    IntegerAttribute(const IntegerAttribute& other);
    static IntegerAttribute* withSharedName(const String& name, int value);
    Attribute* clone() const override;
    bool equals(const Attribute* other) const override;
    std::int32_t& getValue() { return m_value; }
    std::int32_t value() const { return m_value; }

private:
    std::int32_t m_value;
};

class RealAttribute : public Attribute {
public:
    RealAttribute(const String& name, double value);
    RealAttribute(const RealAttribute& other);
    static RealAttribute* withSharedName(const String& name, double value);
    Attribute* clone() const override;
    bool equals(const Attribute* other) const override;
    double& getValue() { return m_value; }
    double value() const { return m_value; }

private:
    double m_value;
};

class StringAttribute : public Attribute {
public:
    StringAttribute(const String& name, const String& value);
    StringAttribute(const StringAttribute& other);
    static StringAttribute* withSharedName(const String& name, const String& value);
    Attribute* clone() const override;
    bool equals(const Attribute* other) const override;
    String& getValue() { return m_value; }
    const String& value() const { return m_value; }

private:
    String m_value;
};

class VectorAttribute : public Attribute {
public:
    // The vector is copied; it has at least one component.
    VectorAttribute(const String& name, const Vector<double>& value);
    VectorAttribute(const VectorAttribute& other);
    static VectorAttribute* withSharedName(const String& name, const Vector<double>& value);
    Attribute* clone() const override;
    bool equals(const Attribute* other) const override;
    Vector<double>& getValue() { return m_value; }
    const Vector<double>& value() const { return m_value; }

private:
    Vector<double> m_value;
};

// The typed value copy: when both attributes are of the same kind, target takes
// source's value (a vector's size and elements included) and the result is
// true; otherwise nothing changes and the result is false. Names and expression
// texts stay. A plain attribute has no value and never takes part.
bool assignAttributeValue(Attribute* target, const Attribute* source);
