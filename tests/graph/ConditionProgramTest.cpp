// A rule's condition as a program: for every condition and table, the same
// result as the expression tree evaluated against that table (true only for a
// boolean other than 0; false for other values, no value and failures).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/expression/Expression.h"
#include "graph/internal/ConditionProgram.h"

namespace {

// The tree's verdict, as a rule's test reads it.
bool treeHolds(Expression& e)
{
    try {
        std::unique_ptr<ExprValue> value(e.evaluate());
        return value && value->isType(ExprValue::typeBoolean) && static_cast<ExprBoolean*>(value.get())->getValue() != 0;
    } catch (exprException&) {
        return false;
    }
}

// The program's verdict against e's own table, or "unknown".
std::string programSays(Expression& e)
{
    ConditionProgram p;
    if (!p.compile(e.getTree()))
        return "none";
    std::vector<const Symbol*> symbols;
    for (const String& name : p.names())
        symbols.push_back(ConditionProgram::resolve(e, name));
    switch (p.run(symbols.data())) {
    case ConditionProgram::Result::holds:
        return "true";
    case ConditionProgram::Result::fails:
        return "false";
    default:
        return "unknown";
    }
}

// An integer value of a class of its own (as a function library may make).
class OtherInteger : public ExprInteger {
public:
    explicit OtherInteger(int n) : ExprInteger(n) {}
    ExprValue* clone() const override { return new ExprInteger(getValue() + 1); }
};

}  // namespace

TEST(ConditionProgram, GivesTheTreesResultForEveryOperatorAndFailure)
{
    const char* conditions[] = {
        "v.n < v.d", "v.n <= v.d", "v.n > v.d", "v.n >= v.d", "v.n == v.d", "v.n != v.d",
        "v.n + 1 == v.d", "v.n - v.d < 0", "v.n * 2 == 6", "v.n / 2 == 1", "v.n / 0 == 1", "v.n / v.zero == 1",
        "-v.n < 0", "-(-v.n) == v.n", "v.min / -1 == 0", "v.min - 1 > 0", "v.max + 1 < 0",
        "v.r < 2.5", "v.r / 0.0 > 1000.0", "-v.r < 0.0", "v.r == v.r", "v.r < v.n",
        "v.b", "!v.b", "v.b && v.n < v.d", "v.b || v.n > v.d", "v.b == true", "v.two == true", "v.two && true",
        "v.label == \"leaf\"", "v.label != \"leaf\"", "v.label < \"m\"", "v.label > \"m\"", "v.label + \"x\" == \"leafx\"",
        "v.label <= \"m\"", "v.empty == \"\"", "v.empty < \"a\"", "v.label + v.empty == v.label",
        "v.missing < 1", "v.n < v.missing", "v.missing", "v.n", "1", "true", "false", "\"text\"",
        "v.b ? v.n < v.d : v.missing", "!v.b ? v.missing : v.n < v.d", "v.n ? true : false",
        "v.n < v.d ? v.label == \"leaf\" : v.r > 1.0", "(v.n < v.d) == (v.d > v.n)",
        "v.n + v.r > 0", "v.label < 3", "!v.n", "-v.b", "-v.label == \"\"", "v.b < v.b", "v.label * 2 == 0",
    };
    Expression e;
    e.define("v.n", new ExprInteger(3));
    e.define("v.d", new ExprInteger(4));
    e.define("v.zero", new ExprInteger(0));
    e.define("v.min", new ExprInteger(-2147483647 - 1));
    e.define("v.max", new ExprInteger(2147483647));
    e.define("v.r", new ExprReal(2.25));
    e.define("v.b", new ExprBoolean(1));
    e.define("v.two", new ExprBoolean(2));
    e.define("v.label", new ExprString("leaf"));
    e.define("v.empty", new ExprString(""));
    for (const char* text : conditions) {
        ASSERT_NO_THROW(e.setText(text)) << text;
        EXPECT_EQ(treeHolds(e) ? "true" : "false", programSays(e)) << text;
    }
}

TEST(ConditionProgram, LeavesLibraryCallsAndForeignValuesToTheTree)
{
    Expression e;
    e.define("v.n", new OtherInteger(3));
    e.define("v.d", new ExprInteger(4));
    e.setText("v.d < 5");
    EXPECT_EQ("true", programSays(e));
    // A value of another class may copy into something else: the tree decides.
    e.setText("v.n == 4");
    EXPECT_EQ("unknown", programSays(e));
    EXPECT_TRUE(treeHolds(e));
    // A name not read (the other branch) does not matter.
    e.setText("v.d < 5 ? true : v.n == 0");
    EXPECT_EQ("true", programSays(e));
    // A call has no program; the rule's test evaluates the tree.
    e.setText("$(zxexprtest.sum)(v.d, 1) == 5");
    EXPECT_EQ("none", programSays(e));
    EXPECT_TRUE(treeHolds(e));
    ConditionProgram p;
    EXPECT_FALSE(p.compile(nullptr));
    EXPECT_EQ(ConditionProgram::Result::unknown, p.run(nullptr));
}

// Integer comparisons of two names or a name and a literal are read straight
// from the bound integers, at the top of a condition and inside it: for every comparison at the edges of the range,
// equal, neighbouring and negative numbers, the tree's result; a bound
// integer of another class still goes to the tree.
TEST(ConditionProgram, ComparesBoundIntegersAsTheTreeDoes)
{
    const int numbers[] = {-2147483647 - 1, -2147483647, -1, 0, 1, 2, 2147483646, 2147483647};
    const char* operators[] = {"<", "<=", ">", ">=", "==", "!="};
    Expression e;
    for (int a : numbers)
        for (int b : numbers) {
            e.define("v.a", new ExprInteger(a));
            e.define("v.b", new ExprInteger(b));
            for (const char* op : operators) {
                // The smallest integer has no literal.
                const std::string literal = b == numbers[0] ? "v.b" : b < 0 ? "(" + std::to_string(b) + ")" : std::to_string(b);
                // At the top and inside another operator.
                for (const std::string& text : {"v.a " + std::string(op) + " v.b", "v.a " + std::string(op) + " " + literal,
                                                literal + " " + op + " v.a", "true && v.a " + std::string(op) + " v.b"}) {
                    ASSERT_NO_THROW(e.setText(text.c_str())) << text;
                    EXPECT_EQ(treeHolds(e) ? "true" : "false", programSays(e)) << text << " with " << a << ", " << b;
                }
            }
        }
    e.define("v.o", new OtherInteger(3));
    e.setText("v.o < 4");
    EXPECT_EQ("unknown", programSays(e));
    e.setText("v.a < v.o");
    EXPECT_EQ("unknown", programSays(e));
}
