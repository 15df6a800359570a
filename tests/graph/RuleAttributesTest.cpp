// Rule attribute evaluation: right-hand-side values computed from the bindings,
// and the images of rule elements under a match.

#include <gtest/gtest.h>

#include "graph/DirectedGraphRule.h"
#include "graph/internal/RuleAttributes.h"
#include "tests/graph/support/RuleTestSupport.h"

using namespace zxtest;

namespace {

// The bindings of a variable v matched to a vertex with n = 5 and w = 2.5.
struct Bindings {
    // Every key carries the "v." prefix, so rule texts such as "v.n" or "v.label" resolve against
    // these entries.
    Bindings()
    {
        table.define("v.n", new ExprInteger(5));
        table.define("v.w", new ExprReal(2.5));
        table.define("v.label", new ExprString("b"));
    }
    SymbolTable table;
};

// Builds an attribute of the given kind whose initial value is zero or empty, with the expression
// text attached. The default branch covers StringType and any other type code, so an unknown code
// still yields a string attribute.
Attribute* computed(const char* name, int type, const char* text)
{
    Attribute* a = nullptr;
    switch (type) {
    case Attribute::BooleanType:
        a = new BooleanAttribute(name, 0);
        break;
    case Attribute::IntegerType:
        a = new IntegerAttribute(name, 0);
        break;
    case Attribute::RealType:
        a = new RealAttribute(name, 0);
        break;
    default:
        a = new StringAttribute(name, "");
    }
    a->setExpression(text);
    return a;
}

// evaluateRuleAttributes, or (stored) the rewriting step's way: texts
// compiled once into store, the values computed by their programs where they
// have one, then applied.
bool evaluate(AttributedObject* target, AttributedObject* source, SymbolTable* context, RuleExpressions* store)
{
    // A null store takes the single-call path. Otherwise all values are computed into a separate
    // list first, so the target is only touched once every attribute has evaluated.
    if (!store)
        return evaluateRuleAttributes(target, source, context);
    List<Attribute*> computed;
    // Returning here, before applyRuleAttributes, is what keeps a failed evaluation from changing
    // the target.
    if (!computeRuleAttributes(source, context, store, &computed))
        return false;
    applyRuleAttributes(target, &computed);
    return true;
}

// Yields null when the name is absent or the attribute is of another kind. The tests dereference
// the result directly, so either case crashes the test instead of reporting a failure.
template <class K>
K* attr(AttributedObject& x, const char* name)
{
    return dynamic_cast<K*>(x.findAttribute(name));
}

}  // namespace

TEST(RuleAttributes, ValuesOfEachKind)
{
    RuleExpressions store;
    // Three passes: the direct path, then the store twice. The second store pass runs against
    // texts already compiled into the store by the first.
    for (RuleExpressions* way : {static_cast<RuleExpressions*>(nullptr), &store, &store}) {
        Bindings b;
        AttributedObject source("DirectedGraphVertex"), target("DirectedGraphVertex");
        // With v.n = 5 this gives 6, "big" gives 5 > 3 = true, and "small" gives false. 2.5 / 2.0
        // = 1.25 is exact in binary, so the plain equality check on a real is sound.
        source.addAttribute(computed("n", Attribute::IntegerType, "v.n + 1"));
        source.addAttribute(computed("big", Attribute::BooleanType, "v.n > 3"));
        source.addAttribute(computed("small", Attribute::BooleanType, "v.n < 3"));
        source.addAttribute(computed("half", Attribute::RealType, "v.w / 2.0"));
        source.addAttribute(computed("was", Attribute::StringType, "v.label + \"!\""));
        // An attribute without expression text is carried over with its value unchanged.
        source.addAttribute(new IntegerAttribute("constant", 7));
        // The target already holds n = 5, so the expected 6 shows the computed value replaces an
        // existing attribute of the same kind.
        target.addAttribute(new IntegerAttribute("n", 5));
        ASSERT_TRUE(evaluate(&target, &source, &b.table, way));
        EXPECT_EQ(6, attr<IntegerAttribute>(target, "n")->value());
        EXPECT_EQ(1, attr<BooleanAttribute>(target, "big")->value());
        EXPECT_EQ(0, attr<BooleanAttribute>(target, "small")->value());
        EXPECT_EQ(1.25, attr<RealAttribute>(target, "half")->value());
        EXPECT_EQ(String("b!"), attr<StringAttribute>(target, "was")->value());
        EXPECT_EQ(7, attr<IntegerAttribute>(target, "constant")->value());
        // Computed values carry no expression text.
        EXPECT_FALSE(target.findAttribute("big")->hasExpression());
    }
}

TEST(RuleAttributes, FailuresLeaveTheTargetUnchanged)
{
    Bindings b;
    // Each case fails for a different reason: a type mismatch, a compile error, an unbound name, a
    // runtime error, or a library call that returns nothing.
    struct Case {
        int type;
        const char* text;
    } cases[] = {
        {Attribute::IntegerType, "v.w"},          // a real for an integer
        {Attribute::StringType, "v.n"},           // an integer for a string
        {Attribute::IntegerType, "v.n +"},        // does not compile
        {Attribute::IntegerType, "v.missing"},    // no such binding
        {Attribute::IntegerType, "v.n / 0"},      // fails in evaluation
        {Attribute::IntegerType, "$(zxexprtest.nothing)()"},  // no value
    };
    RuleExpressions store;
    for (RuleExpressions* way : {static_cast<RuleExpressions*>(nullptr), &store, &store}) {
        for (const Case& c : cases) {
            AttributedObject source("DirectedGraphVertex"), target("DirectedGraphVertex");
            // "first" is valid and precedes the failing "x". The count of 1 afterwards proves that
            // nothing, not even an earlier success, reached the target.
            source.addAttribute(new IntegerAttribute("first", 1));
            source.addAttribute(computed("x", c.type, c.text));
            target.addAttribute(new IntegerAttribute("x", 9));
            EXPECT_FALSE(evaluate(&target, &source, &b.table, way)) << c.text;
            ASSERT_EQ(1, target.getAttributes()->count()) << c.text;
            EXPECT_EQ(9, attr<IntegerAttribute>(target, "x")->value()) << c.text;
        }
        // With a null context, even the constant text "1" must fail.
        AttributedObject source("DirectedGraphVertex"), target("DirectedGraphVertex");
        source.addAttribute(computed("x", Attribute::IntegerType, "1"));
        EXPECT_FALSE(evaluate(&target, &source, nullptr, way));
    }
}

TEST(RuleAttributes, CopiedValuesAreSetOrMerged)
{
    AttributedObject source("DirectedGraphVertex");
    source.addAttribute(new IntegerAttribute("n", 3));
    source.addAttribute(new RealAttribute("kind", 1.5));
    source.addAttribute(new StringAttribute("added", "new"));
    // No attribute carries an expression, so an empty symbol table is enough.
    SymbolTable none;
    AttributedObject fresh("DirectedGraphVertex");
    ASSERT_TRUE(evaluateRuleAttributes(&fresh, &source, &none));
    EXPECT_EQ(3, fresh.getAttributes()->count());
    AttributedObject kept("DirectedGraphVertex");
    kept.addAttribute(new IntegerAttribute("n", 1));
    // The source holds a real "kind" while the target holds an integer one. The target keeps its
    // integer 4, so a value of another kind does not replace it.
    kept.addAttribute(new IntegerAttribute("kind", 4));
    // Attributes absent from the source are left as they are.
    kept.addAttribute(new IntegerAttribute("untouched", 8));
    ASSERT_TRUE(evaluateRuleAttributes(&kept, &source, &none));
    EXPECT_EQ(3, attr<IntegerAttribute>(kept, "n")->value());
    EXPECT_EQ(4, attr<IntegerAttribute>(kept, "kind")->value());  // another kind stays
    EXPECT_EQ(8, attr<IntegerAttribute>(kept, "untouched")->value());
    EXPECT_EQ(String("new"), attr<StringAttribute>(kept, "added")->value());
}

TEST(RuleAttributes, LibraryCallsInExpressionsAndConditions)
{
    TempDir dir;
    ConsoleCapture console;
    // "label *" matches any label, and the interface maps left vertex 1 to right vertex 2. The
    // right side therefore rewrites the matched vertex itself.
    auto r = ruleFrom(dir, R"(directed graphrule call { left-hand side { vertex 1 = v { label * } }
		interface { vertex 1 <-> 2 }
		right-hand side { vertex 2 { label * integer n = [$(zxexprtest.sum)(v.n, 10)] } }
		application condition = [$(zxexprtest.sum)(v.n, 1) > 2] })");
    // On failure, the first console line is shown as the reason.
    ASSERT_TRUE(r) << (console.lines.empty() ? "" : console.lines.front());
    auto g = graphFrom(dir, "directed graph { vertex 1 { integer n = 1 } vertex 2 { integer n = 2 } }");
    // Vertex 1 fails the condition because 1 + 1 = 2 is not > 2. Vertex 2 passes because 2 + 1 =
    // 3, and its n becomes 2 + 10 = 12.
    ASSERT_EQ(0, g->apply(r.get(), 0, nullptr));
    EXPECT_EQ(1, attr<IntegerAttribute>(*vertexAtPosition(*g, 0), "n")->value());
    EXPECT_EQ(12, attr<IntegerAttribute>(*vertexAtPosition(*g, 1), "n")->value());
    // The second application again matches only vertex 2: 12 + 1 > 2, so n becomes 12 + 10 = 22.
    ASSERT_EQ(0, g->apply(r.get(), 0, nullptr));
    EXPECT_EQ(1, attr<IntegerAttribute>(*vertexAtPosition(*g, 0), "n")->value());
    EXPECT_EQ(22, attr<IntegerAttribute>(*vertexAtPosition(*g, 1), "n")->value());
}

TEST(RuleAttributes, ImageUnderMatch)
{
    DirectedGraph left, host;
    DirectedGraphVertex* l = left.addVertex();
    DirectedGraphEdge* le = left.addEdge(l, l);
    DirectedGraphVertex* h = host.addVertex();
    DirectedGraphEdge* he = host.addEdge(h, h);
    GraphMorphism m;
    m.addVertexPair(l, h);
    m.addEdgePair(le, he);
    EXPECT_EQ(h, imageUnderMatch(&m, l));
    EXPECT_EQ(he, imageUnderMatch(&m, le));
    // A host element is not in the match's domain, so it has no image. A null match likewise
    // yields null.
    EXPECT_EQ(nullptr, imageUnderMatch(&m, h));
    EXPECT_EQ(nullptr, imageUnderMatch(nullptr, l));
}
