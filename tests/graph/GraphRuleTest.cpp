// Graph rules: the application condition, variables and references.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/DirectedGraphRule.h"
#include "tests/graph/support/RuleTestSupport.h"

using namespace zxtest;

namespace {

// A rule whose left-hand side is one vertex labelled a with n = 1, bound to v,
// and a match of it onto a host vertex labelled b with n = 5 and w = 2.5.
struct Fixture {
    Fixture()
    {
        auto* left = new DirectedGraph();
        lhsVertex = vertex(*left, "a");
        lhsVertex->addAttribute(new IntegerAttribute("n", 1));
        rule = std::make_unique<DirectedGraphRule>("r", left, new GraphMorphism(), new DirectedGraph());
        image = vertex(host, "b");
        image->addAttribute(new IntegerAttribute("n", 5));
        image->addAttribute(new RealAttribute("w", 2.5));
        match.addVertexPair(lhsVertex, image);
        EXPECT_TRUE(rule->addVariable("v", lhsVertex));
    }

    bool holds(const char* condition)
    {
        EXPECT_TRUE(rule->setCondition(condition)) << condition;
        return rule->testCondition(&match);
    }

    DirectedGraph host;
    DirectedGraphVertex* lhsVertex;
    DirectedGraphVertex* image;
    std::unique_ptr<DirectedGraphRule> rule;
    GraphMorphism match;
};

}  // namespace

TEST(GraphRule, ConditionsOverTheBindings)
{
    Fixture f;
    struct Case {
        const char* condition;
        bool holds;
    } cases[] = {
        {"", true},
        {"v.n > v.n.org", true},
        {"v.n == v.n.org", false},
        {"v.label == \"b\" && v.label.org == \"a\"", true},
        {"v.w > 2.0", true},
        {"1", false},
        {"v.n", false},
        {"undefined > 0", false},
        {"v.n / 0 == 1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.holds, f.holds(c.condition)) << c.condition;
}

TEST(GraphRule, BadConditionTextKeepsThePreviousCondition)
{
    Fixture f;
    ASSERT_TRUE(f.rule->setCondition("v.n > 3"));
    EXPECT_FALSE(f.rule->setCondition("v.n >"));
    EXPECT_EQ(String("v.n > 3"), f.rule->getCondition());
    EXPECT_TRUE(f.rule->testCondition(&f.match));
    EXPECT_FALSE(f.rule->setCondition("$(nosuchlibrary.f)()"));
    EXPECT_TRUE(f.rule->setCondition("v.n > 7"));
    EXPECT_FALSE(f.rule->testCondition(&f.match));
    EXPECT_TRUE(f.rule->setCondition(""));
    EXPECT_TRUE(f.rule->testCondition(&f.match));
}

TEST(GraphRule, BindingsStayAfterTheTest)
{
    Fixture f;
    f.lhsVertex->addAttribute(new VectorAttribute("d", Vector<double>(2)));
    ASSERT_TRUE(f.rule->setCondition("v.n > 0"));
    ASSERT_TRUE(f.rule->testCondition(&f.match));
    SymbolTable* t = f.rule->getSymbolTable();
    EXPECT_EQ(String("a"), static_cast<ExprString*>(t->lookup("v.label.org"))->text());
    EXPECT_EQ(1, static_cast<ExprInteger*>(t->lookup("v.n.org"))->getValue());
    EXPECT_EQ(String("b"), static_cast<ExprString*>(t->lookup("v.label"))->text());
    EXPECT_EQ(5, static_cast<ExprInteger*>(t->lookup("v.n"))->getValue());
    EXPECT_EQ(2.5, static_cast<ExprReal*>(t->lookup("v.w"))->getValue());
    EXPECT_EQ(String("v"), static_cast<ExprString*>(t->lookup("v.__var__.org"))->text());
    EXPECT_EQ(nullptr, t->lookup("v.d.org"));
    // A vector named in a condition is no binding: the condition is false.
    EXPECT_TRUE(f.rule->setCondition("v.d.org == 1"));
    EXPECT_FALSE(f.rule->testCondition(&f.match));
}

TEST(GraphRule, BindingStopsAtTheFirstVariableWithoutAnImage)
{
    Fixture f;
    DirectedGraphVertex* unmatched = f.rule->leftSide()->addVertex();
    DirectedGraphVertex* newest = f.rule->leftSide()->addVertex();
    newest->setLabel("c");
    ASSERT_TRUE(f.rule->addVariable("u", unmatched));
    ASSERT_TRUE(f.rule->addVariable("z", newest));
    f.match.addVertexPair(newest, f.host.addVertex());
    f.rule->bindVariables(&f.match);
    SymbolTable* t = f.rule->getSymbolTable();
    EXPECT_NE(nullptr, t->lookup("z.label"));
    EXPECT_NE(nullptr, t->lookup("u.label.org"));
    EXPECT_EQ(nullptr, t->lookup("u.label"));
    EXPECT_EQ(nullptr, t->lookup("v.label.org"));
}

TEST(GraphRule, AttributeNamedLabelKeepsTheLabelBinding)
{
    Fixture f;
    f.image->addAttribute(new StringAttribute("label", "attribute"));
    f.image->addAttribute(new IntegerAttribute("other", 1));
    f.rule->bindVariables(&f.match);
    EXPECT_EQ(String("attribute"), static_cast<ExprString*>(f.rule->getSymbolTable()->lookup("v.label"))->text());
    DirectedGraphVertex* clash = f.host.addVertex();
    clash->addAttribute(new IntegerAttribute("label", 3));
    GraphMorphism m;
    m.addVertexPair(f.lhsVertex, clash);
    f.rule->bindVariables(&m);
    EXPECT_TRUE(f.rule->getSymbolTable()->lookup("v.label")->isType(ExprValue::typeString));
}

TEST(GraphRule, Variables)
{
    DirectedGraphRule rule;
    AttributedObject a("DirectedGraphVertex"), b("DirectedGraphVertex");
    EXPECT_TRUE(rule.addVariable("v", &a));
    EXPECT_FALSE(rule.addVariable("v", &b));
    EXPECT_FALSE(rule.addVariable("", &b));
    EXPECT_FALSE(rule.addVariable("x", nullptr));
    EXPECT_EQ(String("v"), static_cast<StringAttribute*>(a.findAttribute("__var__"))->value());
    // A second name for a marked element leaves the marker as it was.
    EXPECT_TRUE(rule.addVariable("w", &a));
    EXPECT_EQ(String("v"), static_cast<StringAttribute*>(a.findAttribute("__var__"))->value());
    String name;
    EXPECT_TRUE(rule.getVariable(&a, &name));
    EXPECT_EQ(String("w"), name);  // the newest first
    EXPECT_TRUE(rule.getVariable(&a, nullptr));
    EXPECT_FALSE(rule.removeVariable(&b));
    EXPECT_TRUE(rule.removeVariable(&a));
    EXPECT_FALSE(a.findAttribute("__var__"));
    EXPECT_TRUE(rule.getVariable(&a, &name));
    EXPECT_EQ(String("v"), name);
    EXPECT_TRUE(rule.removeVariable(&a));
    EXPECT_FALSE(rule.getVariable(&a, nullptr));
    EXPECT_FALSE(rule.removeVariable(nullptr));
}

TEST(GraphRule, References)
{
    DirectedGraphRule rule;
    DirectedGraph g;
    DirectedGraphVertex* v = g.addVertex();
    DirectedGraphVertex* w = g.addVertex();
    EXPECT_FALSE(rule.addReferring(v, w));
    EXPECT_TRUE(rule.addReference(v));
    EXPECT_FALSE(rule.addReference(v));
    EXPECT_TRUE(rule.isReferenced(v));
    EXPECT_FALSE(rule.isReferenced(w));
    EXPECT_TRUE(rule.addReferring(v, w));
    EXPECT_FALSE(rule.addReferring(v, w));
    ASSERT_EQ(1, rule.getReferences()->count());
    EXPECT_EQ(1, rule.getReferences()->first()->referring.count());
}

TEST(GraphRule, ClassNameAndAccessors)
{
    DirectedGraphRule rule;
    EXPECT_TRUE(rule.isA("DirectedGraphRule"));
    EXPECT_EQ(String("DirectedGraphRule"), rule.getClassName());
    EXPECT_EQ(nullptr, rule.lhs());
    EXPECT_EQ(nullptr, rule.getInterface());
    EXPECT_EQ(0, rule.isConsistent());
    GraphRule* base = &rule;
    EXPECT_EQ(&rule, toDirectedGraphRule(base));
    EXPECT_EQ(nullptr, toDirectedGraphRule(nullptr));
    // Only a DirectedGraphRule that carries the class name converts: a rule of
    // another class with that name, or one of the base class, does not.
    struct NamedRule : GraphRule {
        explicit NamedRule(const char* className) : GraphRule(className) {}
    };
    for (const char* className : {"DirectedGraphRule", "DirectedGraphRul", "DirectedGraphRuleX", "", "GraphRule"}) {
        NamedRule named(className);
        EXPECT_EQ(nullptr, toDirectedGraphRule(&named)) << className;
    }
    // A subclass of DirectedGraphRule that keeps the class name converts too.
    struct DerivedRule : DirectedGraphRule {};
    DerivedRule derived;
    EXPECT_EQ(static_cast<DirectedGraphRule*>(&derived), toDirectedGraphRule(static_cast<GraphRule*>(&derived)));
    rule.setName("n");
    EXPECT_EQ(String("n"), rule.getName());
    // Vertices and edges start where their attributed part does, which the
    // morphism lookups rely on.
    DirectedGraphVertex v;
    DirectedGraphEdge e(&v, &v);
    EXPECT_EQ(static_cast<void*>(&v), static_cast<void*>(static_cast<AttributedObject*>(&v)));
    EXPECT_EQ(static_cast<void*>(&e), static_cast<void*>(static_cast<AttributedObject*>(&e)));
}

// An editor that takes a bound element out of the left-hand side leaves the
// variable pointing at nothing; binding stops there instead of reading it.
TEST(GraphRule, VariableOfARemovedElementBindsNothing)
{
    Fixture f;
    DirectedGraphVertex* gone = f.rule->leftSide()->addVertex();
    ASSERT_TRUE(f.rule->addVariable("x", gone));
    f.match.addVertexPair(gone, f.host.addVertex());
    ASSERT_TRUE(f.holds("v.n > 0"));
    ASSERT_TRUE(f.rule->leftSide()->removeVertex(gone));
    EXPECT_FALSE(f.holds("v.n > 0"));
    EXPECT_EQ(0, f.rule->getSymbolTable()->count());
}

namespace {

// A vertex of host with that label and those attributes (taken over).
DirectedGraphVertex* imageIn(DirectedGraph& host, const char* label, const std::vector<Attribute*>& attributes)
{
    DirectedGraphVertex* x = vertex(host, label);
    for (Attribute* a : attributes)
        x->addAttribute(a);
    return x;
}

}  // namespace

// A rule tested over and over at images of the same shape only rewrites the
// values of its bindings: at every test, whatever shape the image has (new
// values, another label, attributes added, removed, reordered, of another
// kind, clashing with the label, no image at all, a table changed from
// outside), the table and the result are those of a rule tested for the
// first time.
TEST(GraphRule, RepeatedTestsBindAsAFirstTestDoes)
{
    Fixture f;
    ASSERT_TRUE(f.rule->setCondition("v.n < v.d"));
    auto image = [&](const char* label, std::vector<Attribute*> attributes) { return imageIn(f.host, label, attributes); };
    std::vector<DirectedGraphVertex*> images = {
        image("leaf", {new IntegerAttribute("n", 1), new IntegerAttribute("d", 3)}),
        image("leaf", {new IntegerAttribute("n", 3), new IntegerAttribute("d", 3)}),
        image("node", {new IntegerAttribute("n", 0), new IntegerAttribute("d", 3)}),
        image("leaf", {new IntegerAttribute("d", 3), new IntegerAttribute("n", 2)}),
        image("leaf", {new IntegerAttribute("n", 2), new IntegerAttribute("d", 3), new StringAttribute("s", "x")}),
        image("leaf", {new IntegerAttribute("n", 2), new IntegerAttribute("d", 3), new StringAttribute("s", "yy")}),
        image("leaf", {new IntegerAttribute("n", 2)}),
        image("leaf", {new RealAttribute("n", 2.5), new IntegerAttribute("d", 3)}),
        image("leaf", {new IntegerAttribute("label", 7), new IntegerAttribute("n", 1), new IntegerAttribute("d", 2)}),
        image("leaf", {new StringAttribute("label", "s"), new IntegerAttribute("n", 1), new IntegerAttribute("d", 2)}),
        image("", {new VectorAttribute("n", Vector<double>(2)), new IntegerAttribute("d", 2)}),
        nullptr,
        image("leaf", {new IntegerAttribute("n", 1), new IntegerAttribute("d", 3)}),
    };
    for (int round = 0; round < 3; round++)
        for (std::size_t k = 0; k < images.size(); k++) {
            GraphMorphism m;
            if (images[k])
                m.addVertexPair(f.lhsVertex, images[k]);
            if (round == 2 && k % 4 == 0)
                f.rule->getSymbolTable()->define("outside", new ExprInteger(1));
            bool holds = f.rule->testCondition(&m);
            // A first test: the same rule content in a new rule.
            auto* left = new DirectedGraph();
            DirectedGraphVertex* v = vertex(*left, "a");
            v->addAttribute(new IntegerAttribute("n", 1));
            DirectedGraphRule fresh("r", left, new GraphMorphism(), new DirectedGraph());
            ASSERT_TRUE(fresh.addVariable("v", v));
            ASSERT_TRUE(fresh.setCondition("v.n < v.d"));
            GraphMorphism mf;
            if (images[k])
                mf.addVertexPair(v, images[k]);
            EXPECT_EQ(fresh.testCondition(&mf), holds) << "round " << round << " image " << k;
            EXPECT_EQ(tableText(fresh.getSymbolTable()), tableText(f.rule->getSymbolTable()))
                << "round " << round << " image " << k;
        }
}

// References keep a rule consistent only while the referenced vertex is on the
// left and every referring one is a new right-hand-side vertex.
TEST(GraphRule, ReferencesDecideConsistency)
{
    TempDir dir;
    enum Referring { none, made, kept, foreign };
    const struct {
        Referring referring;
        bool referencedOnLeft;
        int consistent;
    } cases[] = {{none, true, 1}, {made, true, 1}, {kept, true, 0}, {foreign, true, 0}, {made, false, 0}};
    DirectedGraphVertex elsewhere;
    for (const auto& c : cases) {
        auto rule = ruleFrom(dir, "directed graphrule r { left-hand side { vertex 1 vertex 2 } interface { vertex 1 <-> 3 } "
                                  "right-hand side { vertex 3 vertex 4 } }");
        ASSERT_TRUE(rule);
        ASSERT_EQ(1, rule->isConsistent());
        GraphVertex* referenced = c.referencedOnLeft ? rule->leftSide()->vertexAt(1) : &elsewhere;
        if (c.referring != none) {
            GraphVertex* referring = c.referring == made   ? rule->rightSide()->vertexAt(1)
                                     : c.referring == kept ? rule->rightSide()->vertexAt(0)
                                                           : &elsewhere;
            ASSERT_TRUE(rule->addReference(referenced));
            ASSERT_TRUE(rule->addReferring(referenced, referring));
        }
        EXPECT_EQ(c.consistent, rule->isConsistent()) << c.referring << " " << c.referencedOnLeft;
    }
}

// The tests of one search keep the bindings of the rule's own elements (the
// pattern does not change while a search runs) and bind only the images
// again: at every test, whatever the image's shape, with a second variable
// whose image comes and goes, with a plain test in between, and with the
// rule's own elements changed between searches, the table and the result are
// those of a rule tested for the first time.
TEST(GraphRule, TestsOfOneSearchBindAsAFirstTestDoes)
{
    for (const char* condition : {"v.n < v.d", "", "v.n.org < v.n && w.label.org == \"c\"", "$(zxexprtest.sum)(v.n, 1) <= v.d"}) {
        Fixture f;
        DirectedGraphVertex* second = vertex(*f.rule->leftSide(), "c");
        ASSERT_TRUE(f.rule->addVariable("w", second));
        const bool compiles = f.rule->setCondition(condition);
        ASSERT_TRUE(compiles) << condition;
        auto image = [&](const char* label, std::vector<Attribute*> attributes) {
            return imageIn(f.host, label, attributes);
        };
        std::vector<DirectedGraphVertex*> images = {
            image("leaf", {new IntegerAttribute("n", 1), new IntegerAttribute("d", 3)}),
            image("leaf", {new IntegerAttribute("n", 3), new IntegerAttribute("d", 3)}),
            image("leaf", {new IntegerAttribute("n", 0), new IntegerAttribute("d", 3)}),
            image("node", {new IntegerAttribute("n", 2), new IntegerAttribute("d", 3)}),
            image("leaf", {new IntegerAttribute("d", 3), new IntegerAttribute("n", 2)}),
            image("leaf", {new IntegerAttribute("n", 2), new IntegerAttribute("d", 3), new StringAttribute("s", "x")}),
            nullptr,
            image("leaf", {new IntegerAttribute("n", 1), new IntegerAttribute("d", 3)}),
            image("leaf", {new IntegerAttribute("n", 2), new IntegerAttribute("d", 3)}),
        };
        DirectedGraphVertex* other = vertex(f.host, "o");
        for (int search = 0; search < 3; search++) {
            static_cast<IntegerAttribute*>(f.lhsVertex->findAttribute("n"))->getValue() = search;
            f.lhsVertex->setLabel(search == 2 ? "aa" : "a");
            const std::uint64_t serial = GraphRule::newSearchSerial();
            for (std::size_t k = 0; k < images.size(); k++) {
                GraphMorphism m;
                if (images[k])
                    m.addVertexPair(f.lhsVertex, images[k]);
                if (k % 3 != 1)
                    m.addVertexPair(second, other);
                bool holds = k == 5 ? f.rule->testCondition(&m) : f.rule->testConditionInSearch(&m, serial);
                // A first test: the same rule content in a new rule.
                auto* left = new DirectedGraph();
                DirectedGraphVertex* v = vertex(*left, f.lhsVertex->label());
                v->addAttribute(new IntegerAttribute("n", search));
                DirectedGraphVertex* w = vertex(*left, "c");
                DirectedGraphRule fresh("r", left, new GraphMorphism(), new DirectedGraph());
                ASSERT_TRUE(fresh.addVariable("v", v));
                ASSERT_TRUE(fresh.addVariable("w", w));
                ASSERT_EQ(compiles, fresh.setCondition(condition));
                GraphMorphism mf;
                if (images[k])
                    mf.addVertexPair(v, images[k]);
                if (k % 3 != 1)
                    mf.addVertexPair(w, other);
                EXPECT_EQ(fresh.testCondition(&mf), holds) << condition << " search " << search << " image " << k;
                EXPECT_EQ(tableText(fresh.getSymbolTable()), tableText(f.rule->getSymbolTable()))
                    << condition << " search " << search << " image " << k;
            }
        }
    }
}
