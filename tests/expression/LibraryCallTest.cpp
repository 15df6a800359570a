// Calls of function-library functions, end to end with the test library
// "zxexprtest" (tests/expression/TestLibrary.cpp).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "foundation/SharedLibrary.h"
#include "foundation/expression/Expression.h"
#include "tests/expression/LibraryTestSupport.h"
#include "tests/expression/TreeText.h"

using zxtest::isLoaded;
using zxtest::treeText;
using zxtest::valueText;

namespace {

// The file name the dynamic loader knows the test library by; isLoaded asks with RTLD_NOLOAD, so
// checking it never loads the library itself.
const char* const library = "zxexprtest.so";

// Every test starts and ends with the library unloaded: a call node or handle left alive fails the
// test in TearDown, and the next SetUp then refuses to run.
class LibraryCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(isLoaded(library)) << "an earlier test left the library loaded";
        // Cases below rely on these bindings, e.g. sum(1, x) is 1 + 7 = 8, so
        // "$(zxexprtest.sum)(1, x) + 1" gives 9, and lookup("n") gives 5.
        table.define(String("x"), new ExprInteger(7));
        table.define(String("n"), new ExprInteger(5));
    }
    void TearDown() override { EXPECT_FALSE(isLoaded(library)); }

    // Evaluates text against table; the cases show it yields the value's text, "null" for no
    // value, or "error <code>".
    std::string value(const char* text) { return zxtest::evaluatedText(text, table); }

    SymbolTable table;
};

struct Case {
    const char* text;
    const char* value;
};

}  // namespace

// Tree text writes a call as name[arguments] and an operator as op(operands); a leading minus
// takes the call alone, so "-$(zxexprtest.sum)(x) * 2" reads as *(neg(...),2).
TEST_F(LibraryCall, CallsReadAsNodesWithTheirArguments)
{
    const Case cases[] = {
        {"$(zxexprtest.count)", "zxexprtest.count[]"},
        {"$(zxexprtest.sum)(1, x)", "zxexprtest.sum[1,x]"},
        {"$(zxexprtest.sum)(1 + 2, $(zxexprtest.count))",
         "zxexprtest.sum[+(1,2),zxexprtest.count[]]"},
        {"-$(zxexprtest.sum)(x)", "neg(zxexprtest.sum[x])"},
        {"-$(zxexprtest.sum)(x) * 2", "*(neg(zxexprtest.sum[x]),2)"},
        {"$(zxexprtest.sum)(c ? 1 : 2) + 1", "+(zxexprtest.sum[?(c,1,2)],1)"},
    };
    for (const Case& c : cases) {
        Expression e;
        EXPECT_EQ(treeText(e.setText(String(c.text))), c.value) << c.text;
        // Checked while e still lives: compiling a call node loads its library. e goes at the end
        // of each round, so TearDown finds it unloaded.
        EXPECT_TRUE(isLoaded(library));
    }
}

TEST_F(LibraryCall, ArgumentsResultsAndContext)
{
    // count counts its arguments, 0 when there are none; describe prints reals with six decimals;
    // half * 2.0 is 0.5 * 2.0 = 1.0; ExprBoolean(2) reads as bool(2) and does not equal true.
    const Case cases[] = {
        {"$(zxexprtest.count)", "0"},
        {"$(zxexprtest.count)(1, 2, 3)", "3"},
        {"$(zxexprtest.describe)(1, x, 2.5, true, \"s\")", "\"i1,i7,r2.500000,b1,ss\""},
        {"$(zxexprtest.sum)(1, x) + 1", "9"},
        {"-$(zxexprtest.sum)(1, 2)", "-3"},
        {"$(zxexprtest.sum)($(zxexprtest.sum)(1, 2), 3)", "6"},
        {"$(zxexprtest.echo)(\"text\") + \"!\"", "\"text!\""},
        {"$(zxexprtest.echo)(2.5)", "2.5"},
        {"$(zxexprtest.lookup)(\"n\")", "5"},
        {"$(zxexprtest.half) * 2.0", "1.0"},
        {"$(zxexprtest.booleanTwo)", "bool(2)"},
        {"$(zxexprtest.booleanTwo) == true", "false"},
        {"$(zxexprtest.tracked)(3) * 2", "6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.text), c.value) << c.text;
}

TEST_F(LibraryCall, NoValue)
{
    // No value is allowed only as the whole result; wherever a value is used, it raises code 1,
    // while errors raised inside arguments keep their own code.
    const Case cases[] = {
        // As the whole expression: null; as an operand, argument or condition: code 1.
        {"$(zxexprtest.nothing)", "null"},
        {"$(zxexprtest.echo)", "null"},
        {"$(zxexprtest.nothing) + 1", "error 1"},
        {"-$(zxexprtest.nothing)", "error 1"},
        {"$(zxexprtest.count)($(zxexprtest.nothing))", "error 1"},
        {"$(zxexprtest.nothing) ? 1 : 2", "error 1"},
        // Results of no type of the language, or whose class belies the type.
        {"$(zxexprtest.oddType)", "null"},
        {"$(zxexprtest.falseInteger)", "null"},
        {"$(zxexprtest.oddType) == 1", "error 1"},
        // Failures inside the arguments leave as they are.
        {"$(zxexprtest.count)(nosuch)", "error 5"},
        {"$(zxexprtest.count)(1, true + true)", "error 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.text), c.value) << c.text;

    try {
        // Evaluated directly to inspect the exception: its first operand is the missing value, so
        // null, and its second is the literal 1.
        Expression().evaluate(String("$(zxexprtest.nothing) + 1"), &table);
        FAIL();
    } catch (const exprException& e) {
        EXPECT_EQ(e.getFirst(), nullptr);
        EXPECT_EQ(valueText(static_cast<ExprValue*>(e.getSecond())), "1");
    }
}

TEST_F(LibraryCall, MissingLibrariesMissingFunctionsAndBrokenCallsAreSyntaxErrors)
{
    // Unknown functions, unknown libraries, a library symbol that is not a function, and malformed
    // argument lists all fail at setText with code 0.
    for (const char* text : {"$(zxexprtest.nosuch)", "$(zxexprtest.nosuch)(1)", "$(zxnosuchlibrary.sum)",
                             "1 + $(zxexprtest.sum)(1, $(zxexprtest.nosuch))", "$(zxexprtest.zxLiveValue)",
                             // Broken argument lists.
                             "$(zxexprtest.sum)()", "$(zxexprtest.sum)(1,)", "$(zxexprtest.sum)(x y)",
                             "$(zxexprtest.sum)($(zxexprtest.sum)(x y)", "$(zxexprtest.sum)(1", "$(zxexprtest.sum) (1)x"}) {
        Expression e;
        try {
            e.setText(String(text));
            ADD_FAILURE() << text;
        } catch (const exprException& x) {
            EXPECT_EQ(x.getCode(), 0) << text;
        }
        // A failed text leaves no tree, so none of its call nodes keeps a load.
        EXPECT_EQ(e.getTree(), nullptr);
        // Nothing of the failed text keeps the library loaded.
        EXPECT_FALSE(isLoaded(library)) << text;
    }

    // The call node itself tells the two apart.
    try {
        // The constructor raises 6 for a function missing from a library that loads and 7 for a
        // library that does not load; setText reports both as syntax errors with code 0.
        ExprCall call(String("zxexprtest.nosuch"));
        ADD_FAILURE();
    } catch (const exprException& x) {
        EXPECT_EQ(x.getCode(), 6);
    }
    // A constructor that threw still released the load it had taken.
    EXPECT_FALSE(isLoaded(library));
    try {
        ExprCall call(String("zxnosuchlibrary.sum"));
        ADD_FAILURE();
    } catch (const exprException& x) {
        EXPECT_EQ(x.getCode(), 7);
    }
}

TEST_F(LibraryCall, LibrariesLiveAsLongAsTheirCallNodes)
{
    // first holds one call node and second two, each with its own load.
    auto first = std::make_unique<Expression>(String("$(zxexprtest.sum)(1)"));
    auto second = std::make_unique<Expression>(String("$(zxexprtest.count) + $(zxexprtest.count)"));
    EXPECT_TRUE(isLoaded(library));
    first.reset();
    EXPECT_TRUE(isLoaded(library));  // each call node holds its own load
    std::unique_ptr<ExprValue> v(second->evaluate());
    EXPECT_EQ(valueText(v.get()), "0");
    // Replacing the text destroys both of second's call nodes; the library is unloaded once the
    // last load is released.
    second->setText(String("1"));
    EXPECT_FALSE(isLoaded(library));
    second->setText(String("$(zxexprtest.count)"));
    EXPECT_TRUE(isLoaded(library));
    second.reset();
}

// The library's result is copied into a value of the program's and deleted
// while the library is loaded: the value outlives the library.
TEST_F(LibraryCall, ResultsAreTheProgramsOwnValues)
{
    SharedLibrary probe;
    // The temporary Expression is destroyed at the end of this statement, taking the library's
    // last load with it, yet v stays usable.
    std::unique_ptr<ExprValue> v(Expression().evaluate(String("$(zxexprtest.tracked)(11)"), &table));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(isLoaded(library));
    ExprValue& value = *v;
    // An ExprInteger, not the library's TrackedInteger: the result was copied into the program's
    // own class.
    EXPECT_EQ(typeid(value), typeid(ExprInteger));
    EXPECT_EQ(valueText(v.get()), "11");
    std::unique_ptr<ExprValue> copy(v->clone());
    v.reset();
    EXPECT_EQ(valueText(copy.get()), "11");

    Expression e(String("$(zxexprtest.tracked)"));
    // While e holds the library, probe opens the same loaded copy, so zxLiveValues reads the
    // counter the tracked function updates.
    ASSERT_TRUE(probe.open(library));
    auto live = reinterpret_cast<int (*)()>(probe.symbol("zxLiveValues"));
    ASSERT_NE(live, nullptr);
    for (int i = 0; i < 3; i++) {
        std::unique_ptr<ExprValue> r(e.evaluate());
        // Zero after each call: the library's object was deleted before evaluate returned.
        EXPECT_EQ(live(), 0);
        ASSERT_NE(r, nullptr);
        ExprValue& result = *r;
        EXPECT_EQ(typeid(result), typeid(ExprInteger));
    }
    // Closed before e is destroyed, so e's call node releases the last load and TearDown finds the
    // library unloaded.
    probe.close();
}
