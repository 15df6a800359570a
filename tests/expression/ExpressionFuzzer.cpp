// Fuzz target of the expression language: compiles the input as an expression
// text and evaluates it against a small table, twice (the results must agree),
// then evaluates it once more as a temporary text. A rule's condition program
// (graph/internal/ConditionProgram.h) made of the text must give the tree's
// verdict on the same table.
//
// Calls may name only the test library "zxexprtest" (found next to the fuzzer
// through the core library's run path): any other library name could load
// whatever shared object of that name the system has. The fuzzer holds the
// library loaded throughout: the fuzzing engine keeps reading the coverage
// counters of every instrumented library it has seen, so one must not be
// unloaded when the last call node releases it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SharedLibrary.h"
#include "foundation/expression/Expression.h"
#include "graph/internal/ConditionProgram.h"
#include "tests/expression/TreeText.h"

namespace {

bool callsOnlyTheTestLibrary(const std::string& text)
{
    for (std::size_t p = text.find("$("); p != std::string::npos; p = text.find("$(", p + 2))
        if (text.compare(p + 2, 11, "zxexprtest.") != 0)
            return false;
    return true;
}

void define(SymbolTable& t)
{
    t.define(String("x"), new ExprInteger(7));
    t.define(String("m"), new ExprInteger(-2147483647 - 1));
    t.define(String("r"), new ExprReal(2.5));
    t.define(String("s"), new ExprString(String("ab")));
    t.define(String("b"), new ExprBoolean(1));
    t.define(String("b2"), new ExprBoolean(2));
    t.define(String("v.n"), new ExprInteger(5));
    t.define(String("v.label"), new ExprString(String("A")));
}

// The value's text, or the exception's code.
std::string outcome(Expression& e)
{
    try {
        std::unique_ptr<ExprValue> v(e.evaluate());
        return v ? zxtest::valueText(v.get()) : "null";
    } catch (const exprException& x) {
        return "error " + std::to_string(x.getCode());
    }
}

// A condition's verdict on the outcome of its tree: a boolean other than 0.
bool holds(const std::string& outcome)
{
    return outcome == "true" || outcome.rfind("bool(", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SharedLibrary keepLoaded("zxexprtest.so");
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (!callsOnlyTheTestLibrary(text))
        return 0;

    Expression e;
    define(e);
    try {
        e.setText(String(text.c_str()));
    } catch (const exprException& x) {
        if (x.getCode() != 0 || e.getTree())
            std::abort();
        return 0;
    }
    std::string first = outcome(e);
    if (outcome(e) != first)
        std::abort();

    ConditionProgram program;
    if (program.compile(e.getTree())) {
        std::vector<const Symbol*> symbols;
        for (const String& name : program.names())
            symbols.push_back(ConditionProgram::resolve(e, name));
        ConditionProgram::Result r = program.run(symbols.data());
        if (r != ConditionProgram::Result::unknown && (r == ConditionProgram::Result::holds) != holds(first))
            std::abort();
    }

    try {
        std::unique_ptr<ExprValue> v(Expression().evaluate(String(text.c_str()), &e));
        if ((v ? zxtest::valueText(v.get()) : "null") != first)
            std::abort();
    } catch (const exprException& x) {
        if ("error " + std::to_string(x.getCode()) != first || (x.getFirst() && !x.getFirst()->isKind(0)))
            std::abort();
    }
    return 0;
}
