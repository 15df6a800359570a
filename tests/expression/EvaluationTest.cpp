// What expression trees compute.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/expression/Expression.h"
#include "tests/expression/TreeText.h"

using zxtest::valueText;

namespace {

// The value of text against a small table, or "error <code>".
class Evaluation : public ::testing::Test {
protected:
    // The table covers each value type: integer, real, string, two booleans, a boolean holding 2,
    // and a dotted name.
    void SetUp() override
    {
        table.define(String("x"), new ExprInteger(7));
        table.define(String("r"), new ExprReal(2.5));
        table.define(String("s"), new ExprString(String("ab")));
        table.define(String("t"), new ExprBoolean(1));
        table.define(String("f"), new ExprBoolean(0));
        // b2 is nonzero but not 1, which shows that conditions and logic treat it as true while ==
        // compares it unequal to true.
        table.define(String("b2"), new ExprBoolean(2));
        // The whole dotted text is one identifier, so its prefix "v.n" is not defined.
        table.define(String("v.n.org"), new ExprInteger(1));
    }

    std::string value(const char* text) { return zxtest::evaluatedText(text, table); }

    SymbolTable table;
};

// An expression text and its expected value text.
struct Case {
    const char* text;
    const char* value;
};

}  // namespace

// The operator table: every operator on every type (error 3: no entry).
TEST_F(Evaluation, OperatorTable)
{
    // Integer division truncates toward zero, so -7/2 and 7/-2 both give -3. Reals compare
    // exactly, so 0.1+0.2 == 0.3 is false and NaN is unequal to itself. Strings have + and <, >,
    // ==, != by unsigned bytes, but <= and >= fail with error 3.
    const Case cases[] = {
        // integers
        {"7 + 2", "9"}, {"7 - 2", "5"}, {"7 * 2", "14"}, {"7 / 2", "3"}, {"-7 / 2", "-3"},
        {"7 / -2", "-3"}, {"-x", "-7"}, {"7 == 7", "true"}, {"7 != 7", "false"}, {"2 < 7", "true"},
        {"7 < 7", "false"}, {"7 <= 7", "true"}, {"7 > 2", "true"}, {"2 >= 7", "false"},
        {"7 && 2", "error 3"}, {"7 || 2", "error 3"}, {"!7", "error 3"},
        // reals
        {"7.5 + 2.5", "10.0"}, {"7.5 - 2.5", "5.0"}, {"1.5 * 2.0", "3.0"}, {"7.0 / 2.0", "3.5"},
        {"-r", "-2.5"}, {"1.0 / 0.0", "inf"}, {"-1.0 / 0.0", "-inf"}, {"0.0 / 0.0", "nan"},
        {"0.1 + 0.2 == 0.3", "false"}, {"0.5 + 0.25 == 0.75", "true"}, {"r != 2.5", "false"},
        {"2.5 < 7.5", "true"}, {"2.5 <= 2.5", "true"}, {"7.5 > 2.5", "true"}, {"2.5 >= 7.5", "false"},
        {"0.0 / 0.0 == 0.0 / 0.0", "false"}, {"r && r", "error 3"}, {"r || r", "error 3"},
        {"!r", "error 3"},
        // booleans
        {"true && true", "true"}, {"true && false", "false"}, {"false || true", "true"},
        {"false || false", "false"}, {"!true", "false"}, {"!false", "true"}, {"true == true", "true"},
        {"true != false", "true"}, {"true + true", "error 3"}, {"true - true", "error 3"},
        {"true * true", "error 3"}, {"true / true", "error 3"}, {"-true", "error 3"},
        {"true < false", "error 3"}, {"true <= false", "error 3"}, {"true > false", "error 3"},
        {"true >= false", "error 3"},
        // strings
        {"\"ab\" + \"cd\"", "\"abcd\""}, {"s + \"\"", "\"ab\""}, {"\"\" + \"\"", "\"\""},
        {"\"abc\" < \"abd\"", "true"}, {"\"\" < \"a\"", "true"}, {"\"a\" < \"\"", "false"},
        {"\"ab\" < \"abc\"", "true"}, {"\"abc\" > \"ab\"", "true"}, {"\"B\" < \"a\"", "true"},
        {"\"\xC3\" > \"a\"", "true"},  // bytes compare as unsigned numbers
        {"s == \"ab\"", "true"}, {"\"A\" == \"a\"", "false"}, {"\"\" == \"\"", "true"},
        {"\"\" != \"a\"", "true"}, {"\"ab\" - \"cd\"", "error 3"}, {"s * s", "error 3"},
        {"s / s", "error 3"}, {"-s", "error 3"}, {"s <= s", "error 3"}, {"s >= s", "error 3"},
        {"s && s", "error 3"}, {"s || s", "error 3"}, {"!s", "error 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.text), c.value) << c.text;
}

TEST_F(Evaluation, TypesMustAgree)
{
    // Operands of different types raise error 2 with no conversion, even for 1 == 1.0.
    const Case cases[] = {
        {"1 + 1", "2"}, {"1 + 1.5", "error 2"}, {"1 == 1.0", "error 2"}, {"true || 1", "error 2"},
        {"\"1\" == 1", "error 2"}, {"x < r", "error 2"}, {"t == 1", "error 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.text), c.value) << c.text;
}

TEST_F(Evaluation, IntegersWrapAndDivisionFailuresRaise)
{
    // Integers wrap at 32 bits: 65537*65537 is 2^32 + 131073, which wraps to 131073. Dividing the
    // smallest integer by -1 fails with error 3, just as dividing by zero does.
    const Case cases[] = {
        {"2147483647 + 1", "-2147483648"}, {"-2147483647 - 2", "2147483647"},
        {"65536 * 65536", "0"}, {"65537 * 65537", "131073"}, {"-(-2147483647 - 1)", "-2147483648"},
        {"(-2147483647 - 1) * -1", "-2147483648"}, {"(-2147483647 - 1) / 1", "-2147483648"},
        {"(-2147483647 - 1) / -1", "error 3"}, {"1 / 0", "error 3"}, {"0 / 0", "error 3"},
        {"x / (x - 7)", "error 3"}, {"-2147483647 / -1", "2147483647"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.text), c.value) << c.text;

    // The exception carries both operand values, 7 from x and the 0.
    try {
        Expression().evaluate(String("x / 0"), &table);
        FAIL();
    } catch (const exprException& e) {
        EXPECT_EQ(e.getCode(), 3);
        EXPECT_EQ(valueText(static_cast<ExprValue*>(e.getFirst())), "7");
        EXPECT_EQ(valueText(static_cast<ExprValue*>(e.getSecond())), "0");
    }
}

TEST_F(Evaluation, ConditionalsAndIdentifiers)
{
    // Only the chosen branch is evaluated, so an undefined y on the other side is harmless and the
    // branches may differ in type. A non-boolean condition gives error 4. && and || evaluate both
    // sides.
    const Case cases[] = {
        {"t ? 1 : y", "1"}, {"f ? y : 2", "2"}, {"t ? 1 : 2.0", "1"}, {"f ? 1 : 2.0", "2.0"},
        {"b2 ? 1 : 2", "1"}, {"b2 == true", "false"}, {"b2 == b2", "true"}, {"!b2", "false"},
        {"b2 && t", "true"}, {"1 ? 2 : 3", "error 4"}, {"s ? 2 : 3", "error 4"},
        {"nosuch ? 1 : 2", "error 5"}, {"f ? 1 : nosuch", "error 5"}, {"v.n.org + 1", "2"},
        {"v.n", "error 5"}, {"X", "error 5"},
        // No short cut: the right side is evaluated even when the left decides.
        {"false && nosuch", "error 5"}, {"true || nosuch", "error 5"}, {"f && 1", "error 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.text), c.value) << c.text;
}

TEST_F(Evaluation, ExceptionsCarryTheNodesAtFault)
{
    Expression e;
    e.define(String("x"), new ExprInteger(1));

    // Returns the caught exception, or a code -1 placeholder after reporting that nothing was
    // raised.
    auto raised = [&](const char* text) -> exprException {
        e.setText(String(text));
        try {
            delete e.evaluate();
        } catch (exprException& x) {
            return std::move(x);
        }
        ADD_FAILURE() << text << " raised nothing";
        return exprException(-1, nullptr, nullptr);
    };

    exprException two = raised("x + 1.5");
    EXPECT_EQ(two.getCode(), 2);
    EXPECT_EQ(valueText(static_cast<ExprValue*>(two.getFirst())), "1");
    EXPECT_EQ(valueText(static_cast<ExprValue*>(two.getSecond())), "1.5");

    // A unary operator has no second operand, so getSecond is null.
    exprException three = raised("-\"a\"");
    EXPECT_EQ(three.getCode(), 3);
    EXPECT_EQ(valueText(static_cast<ExprValue*>(three.getFirst())), "\"a\"");
    EXPECT_EQ(three.getSecond(), nullptr);

    // For a non-boolean condition, getFirst is the condition's value.
    exprException four = raised("x ? 1 : 2");
    EXPECT_EQ(four.getCode(), 4);
    EXPECT_EQ(valueText(static_cast<ExprValue*>(four.getFirst())), "1");

    // Code 5 points to the identifier in the expression's own tree.
    exprException five = raised("x + nosuch");
    EXPECT_EQ(five.getCode(), 5);
    // The tree is x + nosuch, so the identifier node is its right operand.
    auto* sum = static_cast<ExprOperator*>(e.getTree());
    EXPECT_EQ(five.getFirst(), sum->getRight());

    // With a temporary tree, which is gone when the exception arrives, it
    // points nowhere.
    try {
        // The tree parsed from this text is deleted before the exception reaches the caller.
        delete e.evaluate(String("x + nosuch"));
        FAIL();
    } catch (const exprException& x) {
        EXPECT_EQ(x.getCode(), 5);
        EXPECT_EQ(x.getFirst(), nullptr);
    }

    // Nodes that lack parts.
    ExprOperator unary(ExprOperator::opNegate, nullptr, nullptr);
    ExprOperator binary(ExprOperator::opAdd, new ExprInteger(1), nullptr);
    ExprConditional conditional(new ExprBoolean(1), nullptr, new ExprInteger(2));
    for (ExprNode* n : {static_cast<ExprNode*>(&unary), static_cast<ExprNode*>(&binary),
                        static_cast<ExprNode*>(&conditional)}) {
        try {
            delete n->evaluate(&table);
            ADD_FAILURE();
        } catch (const exprException& x) {
            EXPECT_EQ(x.getCode(), 1);
            EXPECT_EQ(x.getFirst(), n);
        }
    }
}

// Repeated evaluation returns a new value each time and leaves the tree pointer and table
// unchanged.
TEST_F(Evaluation, EvaluationChangesNeitherTreeNorTable)
{
    Expression e;
    e.define(String("n"), new ExprInteger(5));
    e.setText(String("n * 2"));
    ExprNode* tree = e.getTree();
    for (int i = 0; i < 3; i++) {
        std::unique_ptr<ExprValue> v(e.evaluate());
        EXPECT_EQ(valueText(v.get()), "10");
    }
    EXPECT_EQ(e.getTree(), tree);
    EXPECT_EQ(e.count(), 1);
    EXPECT_EQ(valueText(e.lookup(String("n"))), "5");

    // An identifier evaluates to a copy.
    std::unique_ptr<ExprValue> n(e.evaluate(String("n")));
    // The result is a separate object, and deleting it leaves the table entry intact.
    EXPECT_NE(n.get(), e.lookup(String("n")));
    n.reset();
    EXPECT_EQ(valueText(e.lookup(String("n"))), "5");

    // Against another table; a text evaluated beside the tree leaves it.
    SymbolTable other;
    other.define(String("n"), new ExprInteger(20));
    // The same tree read against another table gives 20 * 2 = 40.
    std::unique_ptr<ExprValue> fromOther(e.evaluate(&other));
    EXPECT_EQ(valueText(fromOther.get()), "40");
    // Text evaluated on its own uses the expression's table (n = 5) and leaves the stored tree in
    // place.
    std::unique_ptr<ExprValue> own(e.evaluate(String("n + 1")));
    EXPECT_EQ(valueText(own.get()), "6");
    EXPECT_EQ(e.getTree(), tree);

    // A null table: no value, and the text is not even read.
    EXPECT_EQ(e.evaluate(static_cast<SymbolTable*>(nullptr)), nullptr);
    // Even malformed text gives null rather than a parse error when the table is null.
    EXPECT_EQ(e.evaluate(String("a +"), nullptr), nullptr);
}
