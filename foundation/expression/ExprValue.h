#pragma once

#include <cstdint>

#include "foundation/String.h"

class SymbolTable;
class ExprValue;

// The nodes of expression trees and the typed values of the expression
// language.
//
// Binary layout (shared with function libraries, keep it): the declared order
// of the data members and of the virtual operations below is the interface
// that a library compiled against this header relies on. ExprNode: the table
// of virtual operations (destructor, evaluate), then the 32-bit kind.
// ExprValue adds the 32-bit type code and the virtual clone; each value kind
// appends its value field.
//
// Not thread-safe: a node or value is used by one thread at a time.
class ExprNode {
public:
    // The node kinds.
    enum Kind : std::int32_t {
        kindValue = 0,
        kindOperator = 1,
        kindConditional = 2,
        kindIdentifier = 3,  // an identifier, or a call of a library function
    };

    explicit ExprNode(int kind) : m_kind(kind) {}
    virtual ~ExprNode() = default;

    ExprNode(const ExprNode&) = delete;
    ExprNode& operator=(const ExprNode&) = delete;

    // The node's value against context: a new value that the caller owns, or
    // null for "no value". Never changes the tree or the table. Failures leave
    // as exprException. The base returns null.
    virtual ExprValue* evaluate(SymbolTable* context);

    int getKind() const { return m_kind; }
    bool isKind(int kind) const { return m_kind == kind; }

private:
    std::int32_t m_kind;
};

// A typed value: the node of kind 0. Evaluating a value gives a fresh copy.
class ExprValue : public ExprNode {
public:
    // The type codes.
    enum Type : std::int32_t {
        typeInteger = 1,
        typeReal = 2,
        typeBoolean = 3,
        typeString = 4,
    };

    explicit ExprValue(int type) : ExprNode(kindValue), m_type(type) {}
    ~ExprValue() override = default;

    // clone(): the value stays as it is.
    ExprValue* evaluate(SymbolTable* context) override;
    // A new copy of the same kind and value, owned by the caller; the base
    // returns null.
    virtual ExprValue* clone() const;

    int getType() const { return m_type; }
    bool isType(int type) const { return m_type == type; }

private:
    std::int32_t m_type;
};

// A 32-bit signed integer (type 1).
class ExprInteger : public ExprValue {
public:
    explicit ExprInteger(int value) : ExprValue(typeInteger), m_value(value) {}
    ExprValue* clone() const override;
    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }

private:
    std::int32_t m_value;
};

// An IEEE 754 double (type 2).
class ExprReal : public ExprValue {
public:
    explicit ExprReal(double value) : ExprValue(typeReal), m_value(value) {}
    ExprValue* clone() const override;
    double getValue() const { return m_value; }
    void setValue(double value) { m_value = value; }

private:
    double m_value;
};

// A boolean (type 3): 0 is false, every other number true. The operators make
// 0 and 1 only; equality compares the stored numbers, so 2 is true but not
// equal to the literal true.
class ExprBoolean : public ExprValue {
public:
    explicit ExprBoolean(int value) : ExprValue(typeBoolean), m_value(value) {}
    ExprValue* clone() const override;
    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }

private:
    std::int32_t m_value;
};

// A text (type 4).
class ExprString : public ExprValue {
public:
    explicit ExprString(const String& value) : ExprValue(typeString), m_value(value) {}
    ExprValue* clone() const override;
    // A copy of the text.
    String getValue() const { return m_value; }
    void setValue(const String& value) { m_value = value; }
    // The text itself, without a copy.
    const String& text() const { return m_value; }

private:
    String m_value;
};
