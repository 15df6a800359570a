// The function library of the expression tests, loaded as "zxexprtest"
// (and, for the library-search test, as "zxexprpath"). Every function has the
// signature of a function-library export.

#include "foundation/expression/ExprCall.h"
#include "foundation/expression/SymbolTable.h"

namespace {

int liveValues = 0;

// A result whose code and table of virtual operations live in this library:
// the program must be done with it before the library is released.
class TrackedInteger : public ExprInteger {
public:
    explicit TrackedInteger(int v) : ExprInteger(v) { liveValues++; }
    ~TrackedInteger() override { liveValues--; }
    ExprValue* clone() const override { return new TrackedInteger(getValue()); }
};

// A value of a type the language does not have.
class OddValue : public ExprValue {
public:
    OddValue() : ExprValue(9) {}
    ExprValue* clone() const override { return new OddValue; }
};

// Claims the integer type without being an integer.
class FalseInteger : public ExprValue {
public:
    FalseInteger() : ExprValue(typeInteger) {}
    ExprValue* clone() const override { return new FalseInteger; }
};

ExprValue* firstArgument(List<ExprValue*>* arguments)
{
    auto* n = arguments ? arguments->headNode() : nullptr;
    return n ? *n->item : nullptr;
}

String describeValue(const ExprValue* v)
{
    switch (v->getType()) {
    case ExprValue::typeInteger: return String("i") + String(static_cast<const ExprInteger*>(v)->getValue());
    case ExprValue::typeReal: return String("r") + String(static_cast<const ExprReal*>(v)->getValue());
    case ExprValue::typeBoolean: return String("b") + String(static_cast<const ExprBoolean*>(v)->getValue());
    case ExprValue::typeString: return String("s") + static_cast<const ExprString*>(v)->getValue();
    default: return String("?");
    }
}

}  // namespace

extern "C" {

// The number of TrackedInteger objects alive.
int zxLiveValues()
{
    return liveValues;
}

// "i1,sabc,...": type letter and value of each argument, in order.
ExprValue* describe(List<ExprValue*>* arguments, SymbolTable*)
{
    String out;
    for (auto* argument : *arguments)
        out += (out.isEmpty() ? String() : String(",")) + describeValue(argument);
    return new ExprString(out);
}

// The sum of integer arguments; other arguments are skipped.
ExprValue* sum(List<ExprValue*>* arguments, SymbolTable*)
{
    int s = 0;
    for (auto* argument : *arguments)
        if (argument->isType(ExprValue::typeInteger))
            s += static_cast<ExprInteger*>(argument)->getValue();
    return new ExprInteger(s);
}

ExprValue* count(List<ExprValue*>* arguments, SymbolTable*)
{
    return new ExprInteger(arguments->count());
}

// A copy of the first argument; no value without one.
ExprValue* echo(List<ExprValue*>* arguments, SymbolTable*)
{
    ExprValue* v = firstArgument(arguments);
    return v ? v->clone() : nullptr;
}

// The value the context binds to the name given as first argument, if any.
ExprValue* lookup(List<ExprValue*>* arguments, SymbolTable* context)
{
    ExprValue* name = firstArgument(arguments);
    if (!context || !name || !name->isType(ExprValue::typeString))
        return nullptr;
    ExprValue* v = context->lookup(static_cast<ExprString*>(name)->getValue());
    return v ? v->clone() : nullptr;
}

ExprValue* nothing(List<ExprValue*>*, SymbolTable*)
{
    return nullptr;
}

// The first integer argument, or 42, as a library-made object.
ExprValue* tracked(List<ExprValue*>* arguments, SymbolTable*)
{
    ExprValue* v = firstArgument(arguments);
    int n = v && v->isType(ExprValue::typeInteger) ? static_cast<ExprInteger*>(v)->getValue() : 42;
    return new TrackedInteger(n);
}

ExprValue* oddType(List<ExprValue*>*, SymbolTable*)
{
    return new OddValue;
}

ExprValue* falseInteger(List<ExprValue*>*, SymbolTable*)
{
    return new FalseInteger;
}

ExprValue* booleanTwo(List<ExprValue*>*, SymbolTable*)
{
    return new ExprBoolean(2);
}

ExprValue* half(List<ExprValue*>*, SymbolTable*)
{
    return new ExprReal(0.5);
}

}  // extern "C"
