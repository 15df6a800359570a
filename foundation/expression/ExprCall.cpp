#include "foundation/expression/ExprCall.h"

#include <memory>

#include "foundation/expression/ExprException.h"

namespace {

// The argument values of one call; deleted with the list whatever happens.
struct ArgumentValues {
    List<ExprValue*> list;
    ~ArgumentValues()
    {
        for (auto* argument : list)
            delete argument;
    }
};

// The library's result as a value of the program's own, or null for "no
// value". The library's object is deleted here, while the library is loaded:
// its code and its table of virtual operations may live in the library.
ExprValue* adoptResult(ExprValue* result)
{
    std::unique_ptr<ExprValue> made(result);
    if (!made)
        return nullptr;
    switch (made->getType()) {
    case ExprValue::typeInteger:
        if (auto* v = dynamic_cast<ExprInteger*>(made.get()))
            return new ExprInteger(v->getValue());
        break;
    case ExprValue::typeReal:
        if (auto* v = dynamic_cast<ExprReal*>(made.get()))
            return new ExprReal(v->getValue());
        break;
    case ExprValue::typeBoolean:
        if (auto* v = dynamic_cast<ExprBoolean*>(made.get()))
            return new ExprBoolean(v->getValue());
        break;
    case ExprValue::typeString:
        if (auto* v = dynamic_cast<ExprString*>(made.get()))
            return new ExprString(v->getValue());
        break;
    default:
        break;
    }
    return nullptr;
}

}  // namespace

ExprCall::ExprCall(const String& name)
    : ExprNode(kindIdentifier), m_name(name), m_function(nullptr)
{
    int dot = name.find('.', 0);
    String library = dot > 0 ? name.substring(0, dot - 1) : String();
    String function = dot >= 0 ? name.substring(dot + 1, name.length() - 1) : String();
    if (library.isEmpty() || !m_library.open((library + String(".so")).cstr()))
        throw exprException(exprException::codeNoLibrary, nullptr, nullptr);
    m_function = function.isEmpty() ? nullptr
                                    : reinterpret_cast<ExprFunction>(m_library.symbol(function.cstr()));
    if (!m_function) {
        // A constructor that throws runs no destructor: release the load here.
        m_library.close();
        throw exprException(exprException::codeNoFunction, nullptr, nullptr);
    }
}

ExprCall::~ExprCall()
{
    m_function = nullptr;
    m_library.close();
    for (auto* argument : m_arguments)
        delete argument;
}

void ExprCall::addArgument(ExprNode* argument)
{
    m_arguments.append(argument);
}

ExprValue* ExprCall::evaluate(SymbolTable* context)
{
    if (!m_function)
        throw exprException(exprException::codeNoValue, this, nullptr);
    ArgumentValues arguments;
    for (auto* argument : m_arguments) {
        ExprValue* v = argument->evaluate(context);
        if (!v)
            throw exprException(exprException::codeNoValue, this, nullptr);
        arguments.list.append(v);
    }
    return adoptResult(m_function(&arguments.list, context));
}
