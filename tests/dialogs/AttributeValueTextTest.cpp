/*
 * Checks the text helpers behind attribute entry dialogs. It covers how an attribute renders as a
 * one-line "type name = value" text, with or without its expression, and which names are hidden or
 * protected. It also covers how vector and leading-number texts are read back, how wx strings
 * convert, and which names, labels, strings and expressions the read-back checks reject for graph
 * and rule files. Most tests are tables of inputs with expected results, checked in a loop that
 * streams the input on failure.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "graph/Attribute.h"
#include "tests/support/CommaLocale.h"
#include "views/AttributeValueText.h"
#include "views/DialogText.h"
#include "views/ReadBackChecks.h"

namespace {

// Sizes the Vector to the list's length first and then fills it by index, so vectorOf({0, 1,
// -2.5}) gives three components in that order.
Vector<double> vectorOf(std::initializer_list<double> values)
{
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double d : values)
        v[i++] = d;
    return v;
}

// Sets the expression on the raw attribute and only then takes ownership of it, so an attribute
// with an expression can sit in the Case table beside the make_unique entries.
std::unique_ptr<Attribute> withExpression(Attribute* a, const char* expression)
{
    a->setExpression(expression);
    return std::unique_ptr<Attribute>(a);
}

TEST(AttributeLine, EachTypeWithAndWithoutItsExpression)
{
    // Each case gives the expected line without and with the expression; the two differ only where
    // an expression is set and the type shows it.
    struct Case {
        std::unique_ptr<Attribute> attribute;
        const char* plain;
        const char* withExpression;
    };
    // Worked rows: reals print with six decimals (0.5 gives 0.500000), and a boolean shows true
    // only for 1, so 2 prints false. Vectors print their components even with an expression, while
    // the other four types show the expression in brackets.
    Case cases[] = {
        {std::make_unique<IntegerAttribute>("n", 3), "integer n = 3", "integer n = 3"},
        {std::make_unique<RealAttribute>("weight", 0.5), "real weight = 0.500000", "real weight = 0.500000"},
        {std::make_unique<RealAttribute>("r", 2.5), "real r = 2.500000", "real r = 2.500000"},
        {std::make_unique<BooleanAttribute>("done", 0), "boolean done = false", "boolean done = false"},
        {std::make_unique<BooleanAttribute>("ok", 1), "boolean ok = true", "boolean ok = true"},
        {std::make_unique<BooleanAttribute>("odd", 2), "boolean odd = false", "boolean odd = false"},
        {std::make_unique<StringAttribute>("kind", "red box"), "string kind = red box", "string kind = red box"},
        {std::make_unique<VectorAttribute>("position", vectorOf({0, 1, -2.5})),
         "vector position = (0.000000 1.000000 -2.500000)", "vector position = (0.000000 1.000000 -2.500000)"},
        {withExpression(new IntegerAttribute("k", 7), "n+1"), "integer k = 7", "integer k = [n+1]"},
        {withExpression(new RealAttribute("x", 0.0), "y*2"), "real x = 0.000000", "real x = [y*2]"},
        {withExpression(new BooleanAttribute("b", 1), "n>2"), "boolean b = true", "boolean b = [n>2]"},
        {withExpression(new StringAttribute("s", "v"), "t"), "string s = v", "string s = [t]"},
        {withExpression(new VectorAttribute("v", vectorOf({1})), "w"), "vector v = (1.000000)",
         "vector v = (1.000000)"},
    };
    // The table holds unique_ptrs, so it is walked by const reference; copying a Case would not
    // compile.
    for (const Case& c : cases) {
        EXPECT_STREQ(zx::attributeLine(c.attribute.get(), false).cstr(), c.plain);
        EXPECT_STREQ(zx::attributeLine(c.attribute.get(), true).cstr(), c.withExpression);
    }
    // The value texts of the entry dialog are the lines' right-hand sides.
    EXPECT_STREQ(zx::attributeValueText(cases[8].attribute.get(), true).cstr(), "[n+1]");
    // cases[6] is the string attribute kind; its value text is the bare string, with no quotes
    // around it.
    EXPECT_STREQ(zx::attributeValueText(cases[6].attribute.get(), true).cstr(), "red box");
}

TEST(AttributeLine, NumbersDoNotFollowTheLocale)
{
    // When useCommaLocale reports false the test is skipped rather than failed.
    if (!zxtest::useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma";
    RealAttribute r("r", 0.5);
    const String line = zx::attributeLine(&r, false);
    const double read = zx::readLeadingReal("1.5");
    // Both results are taken while the comma locale is active; it is restored before any check so
    // later tests run under the C locale whatever these checks find.
    zxtest::restoreCLocale();
    EXPECT_STREQ(line.cstr(), "real r = 0.500000");
    EXPECT_EQ(read, 1.5);
}

TEST(AttributeLine, HiddenAndProtectedNames)
{
    // Names wrapped in double underscores and the name representation are hidden in both modes,
    // while color is hidden only when the flag is true. Near misses such as __x, colour and
    // Representation stay visible, so matching is exact and case-sensitive.
    for (const char* name : {"__link__", "__var__", "__mark__", "__label__", "____", "representation"}) {
        EXPECT_TRUE(zx::isHiddenAttribute(name, true)) << name;
        EXPECT_TRUE(zx::isHiddenAttribute(name, false)) << name;
    }
    EXPECT_TRUE(zx::isHiddenAttribute("color", true));
    EXPECT_FALSE(zx::isHiddenAttribute("color", false));
    for (const char* name : {"__x", "x__", "_x_", "colour", "position", "Representation"})
        EXPECT_FALSE(zx::isHiddenAttribute(name, true)) << name;
    // Only these three are protected; Position fails, so this check is case-sensitive too.
    for (const char* name : {"position", "orientation", "scale"})
        EXPECT_TRUE(zx::isProtectedAttribute(name));
    for (const char* name : {"color", "representation", "Position", "n"})
        EXPECT_FALSE(zx::isProtectedAttribute(name));
}

TEST(VectorValue, ReadAsTheDialogReadsIt)
{
    using V = zx::VectorText;
    struct Case {
        const char* text;
        V read;
        std::vector<double> components;
    };
    // Leading blanks and the opening parenthesis are optional, but a closing one must end the
    // text: "1 2 3)" reads, "(1 2 3" and "(1 2 3) " do not. Components are blank-separated (commas
    // fail), at least one is needed, and 1e999 gives outOfRange rather than notAVector.
    const Case cases[] = {
        {"(1 2 3)", V::read, {1, 2, 3}},
        {"1 2 3)", V::read, {1, 2, 3}},
        {"  (  1    2 3 )", V::read, {1, 2, 3}},
        {"(-2.5e1 .5 2.)", V::read, {-25, 0.5, 2}},
        {"(7)", V::read, {7}},
        {"(1,2,3)", V::notAVector, {}},
        {"(-2.5e1 .5 x)", V::notAVector, {}},
        {"[7 8 9)", V::notAVector, {}},
        {"abc (4 5)", V::notAVector, {}},
        {"()", V::notAVector, {}},
        {"( )", V::notAVector, {}},
        {")", V::notAVector, {}},
        {") 1 2", V::notAVector, {}},
        {"(1 2 3", V::notAVector, {}},
        {"(1 2 3) ", V::notAVector, {}},
        {"(1 2) 3)", V::notAVector, {}},
        {"", V::notAVector, {}},
        {"   ", V::notAVector, {}},
        {"(1e999 2)", V::outOfRange, {}},
    };
    for (const Case& c : cases) {
        // Braces make a one-element vector holding 99, not 99 zeros; the equality check shows a
        // successful read replaces this content rather than appending.
        std::vector<double> components{99};
        EXPECT_EQ(zx::readVectorValue(c.text, &components), c.read) << c.text;
        if (c.read == V::read) {
            EXPECT_EQ(components, c.components) << c.text;
        }
    }
}

TEST(DialogText, LeadingNumbersAsAtoiAndAtofReadThem)
{
    // Ints are read like atoi, with leading whitespace and a sign allowed, but out-of-range values
    // clamp: 99999999999 gives INT_MAX and -99999999999 gives INT_MIN. A blank between the sign
    // and the digits gives 0.
    const std::pair<const char*, int> ints[] = {
        {"7", 7},      {"  -12x", -12},         {"+5", 5},           {"abc", 0},         {"", 0},
        {"3.9", 3},    {"\t\n42", 42},          {"- 3", 0},          {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},              {"2147483647", INT_MAX},                 {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : ints)
        EXPECT_EQ(zx::readLeadingInt(text), value) << text;
    // A null pointer is accepted and reads as 0.
    EXPECT_EQ(zx::readLeadingInt(nullptr), 0);

    // A dangling exponent stops the read before the e, so 1e and 1e+ give 1. inf, nan and hex text
    // read as 0, and overflow clamps to plus or minus DBL_MAX. 1,5 gives 1 because the comma is
    // never taken as a decimal separator.
    const std::pair<const char*, double> reals[] = {
        {"3.75", 3.75}, {" -1.5e2abc", -150}, {".5", 0.5},   {"2.", 2},     {"1e", 1},      {"1e+", 1},
        {"x1", 0},      {"", 0},              {"inf", 0},    {"nan", 0},    {"0x10", 0},    {"+.25", 0.25},
        {"1e999", DBL_MAX},                   {"-1e999", -DBL_MAX},         {"1,5", 1},
    };
    for (const auto& [text, value] : reals)
        EXPECT_EQ(zx::readLeadingReal(text), value) << text;
}

TEST(DialogText, TextOfAnItemKeepsAnOriginalThatDoesNotSurviveTheItem)
{
    // When the item's current text equals the shown one, textOfItem returns the original bytes
    // unchanged; any other text, here tea, is converted from the item instead. fromWx is expected
    // to give UTF-8 bytes.
    const String latin1("caf\xe9");
    const wxString shown = zx::toWx(latin1);
    EXPECT_EQ(shown, wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(zx::textOfItem(shown, latin1, shown), latin1);
    EXPECT_STREQ(zx::textOfItem("tea", latin1, shown).cstr(), "tea");
    EXPECT_STREQ(zx::fromWx(wxString::FromUTF8("\xc3\xa9")).cstr(), "\xc3\xa9");
}

TEST(ReadBackChecks, NamesLabelsStringsAndExpressions)
{
    using zx::FileKind;
    // An empty result means the name can be stored. Keyword checks depend on the file kind: input
    // passes for graph files but fails for rule files, and vertexCount fails for graph files
    // because it starts with vertex.
    EXPECT_TRUE(zx::whyNameCannotBeStored("weight_2", "attribute name", FileKind::Graph).isEmpty());
    EXPECT_TRUE(zx::whyNameCannotBeStored("input", "attribute name", FileKind::Graph).isEmpty());
    EXPECT_STREQ(zx::whyNameCannotBeStored("input", "attribute name", FileKind::Rule).cstr(),
                 "The attribute name 'input' cannot be stored in a rule file:\nit begins with the keyword 'input'.");
    EXPECT_STREQ(zx::whyNameCannotBeStored("vertexCount", "variable name", FileKind::Graph).cstr(),
                 "The variable name 'vertexCount' cannot be stored in a graph file:\nit begins with the keyword "
                 "'vertex'.");
    EXPECT_STREQ(zx::whyNameCannotBeStored("", "attribute name", FileKind::Graph).cstr(),
                 "The attribute name is empty.");
    // Each of these breaks the letter-then-letters-digits-underscores rule; __var__ fails too,
    // even though it is a hidden attribute name.
    for (const char* bad : {"a b", "1x", "_x", "x-y", "__var__", "*"})
        EXPECT_STREQ(zx::whyNameCannotBeStored(bad, "attribute name", FileKind::Graph).cstr(),
                     (std::string("The attribute name '") + bad
                      + "' cannot be stored in a graph file:\na name is a letter followed by letters, digits and "
                        "underscores.")
                         .c_str());

    // The empty label and * are storable in both kinds of file.
    for (const char* good : {"", "*", "A", "node_1"}) {
        EXPECT_TRUE(zx::whyLabelCannotBeStored(good, FileKind::Graph).isEmpty()) << good;
        EXPECT_TRUE(zx::whyLabelCannotBeStored(good, FileKind::Rule).isEmpty()) << good;
    }
    EXPECT_STREQ(zx::whyLabelCannotBeStored("two words", FileKind::Rule).cstr(),
                 "The label 'two words' cannot be stored in a rule file:\na label is \"*\" or a letter followed by "
                 "letters, digits and underscores.");
    EXPECT_STREQ(zx::whyLabelCannotBeStored("labelled", FileKind::Graph).cstr(),
                 "The label 'labelled' cannot be stored in a graph file:\nit begins with the keyword 'label'.");
    // output begins no keyword for graph files but is rejected in rule files.
    EXPECT_TRUE(zx::whyLabelCannotBeStored("output", FileKind::Graph).isEmpty());
    EXPECT_FALSE(zx::whyLabelCannotBeStored("output", FileKind::Rule).isEmpty());

    // Escaped quotes and doubled backslashes are accepted, and brackets have no special meaning
    // inside strings.
    for (const char* good : {"", "red box", "say \\\"hi\\\"", "a\\\\", "[x]"})
        EXPECT_TRUE(zx::whyStringCannotBeStored(good).isEmpty()) << good;
    for (const char* bad : {"say \"hi\"", "ends\\"})
        EXPECT_STREQ(zx::whyStringCannotBeStored(bad).cstr(),
                     (std::string("The string '") + bad
                      + "' cannot be stored:\nit holds a double quote without a backslash before it, ends in a "
                        "backslash or is too long.")
                         .c_str());
    // In expressions a closing bracket must be escaped, and a trailing backslash is rejected.
    EXPECT_TRUE(zx::whyExpressionCannotBeStored("v.n + 1").isEmpty());
    EXPECT_TRUE(zx::whyExpressionCannotBeStored("a\\]").isEmpty());
    EXPECT_FALSE(zx::whyExpressionCannotBeStored("a]b").isEmpty());
    EXPECT_FALSE(zx::whyExpressionCannotBeStored("a\\").isEmpty());
}

}  // namespace
