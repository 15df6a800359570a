// Reading expression texts into trees.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/expression/Expression.h"
#include "tests/expression/TreeText.h"
#include "tests/support/CommaLocale.h"

using zxtest::treeText;

namespace {

// The tree of text, or "error <code>".
std::string compiled(const std::string& text)
{
    // Syntax errors must carry no operands, unlike evaluation errors, which can carry the values
    // involved.
    Expression e;
    try {
        return treeText(e.setText(String(text.c_str())));
    } catch (const exprException& x) {
        EXPECT_EQ(x.getFirst(), nullptr);
        EXPECT_EQ(x.getSecond(), nullptr);
        return "error " + std::to_string(x.getCode());
    }
}

struct Case {
    const char* text;
    const char* tree;
};

}  // namespace

TEST(ExpressionSyntax, TreesFollowPrecedenceAndAssociativity)
{
    // Binary operators group left to right; precedence rises from ?: (right-grouping) through ||,
    // &&, == and !=, then < <= > >=, then + and -, to * and /, e.g. "a < b == c >= d" gives
    // ==(<(a,b),>=(c,d)).
    const Case cases[] = {
        {"1 + 2 * 3", "+(1,*(2,3))"},
        {"a - b - c", "-(-(a,b),c)"},
        {"a / b * c", "*(/(a,b),c)"},
        {"a == b == c", "==(==(a,b),c)"},
        {"a || b && c", "||(a,&&(b,c))"},
        {"a && b || c && d", "||(&&(a,b),&&(c,d))"},
        {"a < b == c >= d", "==(<(a,b),>=(c,d))"},
        {"a <= b != c > d", "!=(<=(a,b),>(c,d))"},
        {"a + b < c * d", "<(+(a,b),*(c,d))"},
        {"c ? x : d ? y : z", "?(c,x,?(d,y,z))"},
        {"c ? p ? 1 : 2 : 3", "?(c,?(p,1,2),3)"},
        {"a || b ? x + 1 : y", "?(||(a,b),+(x,1),y)"},
        {"(a + b) * c", "*(+(a,b),c)"},
        {"((a))", "a"},
        {" \t\r\n1\n+\t2 \r\n", "+(1,2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compiled(c.text), c.tree) << c.text;
}

TEST(ExpressionSyntax, UnaryOperatorsTakeTheWholeOperand)
{
    // A unary operator takes a name, a literal or a parenthesised operand, so "-(-a)" reads while
    // "- -a" is refused below.
    const Case cases[] = {
        {"-(a+b)", "neg(+(a,b))"},
        {"!(p && q)", "not(&&(p,q))"},
        {"!(p && q) || r", "||(not(&&(p,q)),r)"},
        {"-a+b", "+(neg(a),b)"},
        {"a * -b", "*(a,neg(b))"},
        {"-a * b", "*(neg(a),b)"},
        {"-(-a)", "neg(neg(a))"},
        {"!(!p)", "not(not(p))"},
        {"-(a ? b : c)", "neg(?(a,b,c))"},
        {"x - -1", "-(x,neg(1))"},
        {"-(a) - (b)", "-(neg(a),b)"},
        {"(-(a + b)) * 2", "*(neg(+(a,b)),2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compiled(c.text), c.tree) << c.text;
}

TEST(ExpressionSyntax, LiteralsAndNames)
{
    // Leading zeros are dropped ("007" gives 7), reals keep at least one decimal, a backslash
    // escapes a quote but stays in the string, and a name part after a dot may be a keyword.
    const Case cases[] = {
        {"15", "15"},
        {"15.0", "15.0"},
        {"1.5", "1.5"},
        {"007", "7"},
        {"2147483647", "2147483647"},
        {"0.000", "0.0"},
        {"true", "true"},
        {"false", "false"},
        {"x.true", "x.true"},
        {"truth", "truth"},
        {"x.label.org", "x.label.org"},
        {"a_1.B2", "a_1.B2"},
        {"\"\"", "\"\""},
        {"\"a b\"", "\"a b\""},
        {R"("a\"b")", R"("a\"b")"},  // the backslash stays
        {R"("a\\")", R"("a\\")"},
        {"\"\xC3\xA9t\xC3\xA9\"", "\"\xC3\xA9t\xC3\xA9\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compiled(c.text), c.tree) << c.text;

    // Beyond the range of a double: an infinity; below it: 0.
    EXPECT_EQ(compiled(std::string(400, '9') + ".5"), "inf");
    // 0.(400 zeros)1 is far below the smallest double, so it reads as 0.0 with no error.
    EXPECT_EQ(compiled("0." + std::string(400, '0') + "1"), "0.0");
}

TEST(ExpressionSyntax, TextsThatAreNotExpressions)
{
    // "-2147483648" is refused because the minus is its own operator and 2147483648 does not fit
    // 32 bits; "+1" is refused because there is no unary plus.
    const char* texts[] = {
        "", "   ", "- -a", "!!p", "-!p", "a +", "a ? b", "a ? b :", "(a", ")", "()", "a)", "(a))",
        // Only blanks may follow the expression.
        "1 2", "x y", "trueish", "falsey", "trueCount > 3", "1e5", "x < 3 and y > 2", "a = 1",
        "a ? b : c : d", "a b + c", "f(x)", "1;", "x.",
        // Tokens that do not exist.
        ".5", "1.", "1..2", "+1", "a === b", "a & b", "a | b", "#", "x.1", "_a", "a%b",
        "\"open", "\"open\\\"", "$( zxexprtest.sum )", "$(zxexprtest)", "$zxexprtest.sum",
        // Integers must fit 32 bits.
        "2147483648", "-2147483648", "99999999999",
    };
    for (const char* t : texts)
        EXPECT_EQ(compiled(t), "error 0") << "[" << t << "]";
}

TEST(ExpressionSyntax, AFailedTextLeavesNoTreeAndTheNextOneIsRead)
{
    Expression e;
    EXPECT_EQ(e.getTree(), nullptr);
    // A fresh Expression has no tree, and evaluating it yields null rather than throwing.
    EXPECT_EQ(e.evaluate(), nullptr);
    e.setText(String("1 + 1"));
    ASSERT_NE(e.getTree(), nullptr);
    EXPECT_THROW(e.setText(String("1 +")), exprException);
    // The failed text dropped the earlier tree as well.
    EXPECT_EQ(e.getTree(), nullptr);
    EXPECT_EQ(e.evaluate(), nullptr);
    EXPECT_THROW(e.setText(String("(((a + b) * ")), exprException);
    EXPECT_EQ(treeText(e.setText(String("2 * 3"))), "*(2,3)");
    std::unique_ptr<ExprValue> v(e.evaluate());
    EXPECT_EQ(zxtest::valueText(v.get()), "6");

    EXPECT_THROW(Expression(String("a b")), exprException);
    Expression ok(String("a || b"));
    EXPECT_EQ(treeText(ok.getTree()), "||(a,b)");

    // Keeping a tree in force while a new text is tried.
    ok.define(String("a"), new ExprBoolean(1));
    // To keep ok's tree in force, the new text is compiled into a separate Expression and swapped
    // in only once it reads.
    Expression fresh;
    EXPECT_THROW(fresh.setText(String("a ||")), exprException);
    EXPECT_EQ(treeText(ok.getTree()), "||(a,b)");
    fresh.setText(String("!a"));
    ok.swapTree(fresh);
    EXPECT_EQ(treeText(ok.getTree()), "not(a)");
    EXPECT_EQ(treeText(fresh.getTree()), "||(a,b)");
    // swapTree exchanges only the trees: the symbol a stays with ok, so not(a) with a true
    // evaluates to false.
    EXPECT_EQ(fresh.lookup(String("a")), nullptr);
    v.reset(ok.evaluate());
    EXPECT_EQ(zxtest::valueText(v.get()), "false");
}

TEST(ExpressionSyntax, NumbersDoNotDependOnTheLocale)
{
    if (!zxtest::useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma";
    std::unique_ptr<ExprValue> v(Expression().evaluate(String("1.5 + 0.25")));
    // Restored before any assertion, so a failing check cannot leave the comma locale set for
    // later tests.
    zxtest::restoreCLocale();
    ASSERT_TRUE(v && v->isType(ExprValue::typeReal));
    // 1.5 + 0.25 = 1.75 is exact in binary, so an exact comparison holds.
    EXPECT_EQ(static_cast<ExprReal*>(v.get())->getValue(), 1.75);
}

TEST(ExpressionSyntax, DepthAndLengthLimits)
{
    // A left-deep chain of n terms is n levels deep.
    auto chain = [](int terms) {
        std::string s = "1";
        // chain(3) is "1 * 1 / 1"; every term is 1, so any length evaluates to 1.
        for (int i = 1; i < terms; i++)
            s += i % 2 ? " * 1" : " / 1";
        return s;
    };
    Expression e;
    ASSERT_NE(e.setText(String(chain(Expression::maxDepth).c_str())), nullptr);
    std::unique_ptr<ExprValue> v(e.evaluate());
    EXPECT_EQ(zxtest::valueText(v.get()), "1");
    EXPECT_THROW(e.setText(String(chain(Expression::maxDepth + 1).c_str())), exprException);

    std::string negations;
    for (int i = 0; i < 100; i++)
        negations += "-(";
    negations += "7" + std::string(100, ')');
    // 100 nested negations are accepted, and an even count cancels out, leaving 7.
    v.reset(e.evaluate(String(negations.c_str())));
    EXPECT_EQ(zxtest::valueText(v.get()), "7");

    // Parentheses nested beyond what the reader follows: refused, no crash.
    std::string nested = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_THROW(e.setText(String(nested.c_str())), exprException);

    std::string longName(10000, 'n');
    std::string longText = "\"" + std::string(10000, 't') + "\"";
    // Names and strings of 10000 characters read back unchanged.
    EXPECT_EQ(compiled(longName), longName);
    EXPECT_EQ(compiled(longText), longText);
}
