// Rule files: reading (all or nothing, every message of the reader), writing
// (exact layout, references kept, refusals) and the round trip.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "graph/DirectedGraphRule.h"
#include "graph/ReplacingFile.h"
#include "tests/graph/support/RuleTestSupport.h"
#include "tests/support/Watchdog.h"

using namespace zxtest;

namespace {

// A rule text with the given sides, interface and tail.
std::string ruleText(const std::string& left, const std::string& interface, const std::string& right,
                     const std::string& tail = "")
{
    return "directed graphrule r\n{\n\tleft-hand side\n\t{\n" + left + "\n\t}\n\tinterface\n\t{\n" + interface
        + "\n\t}\n\tright-hand side\n\t{\n" + right + "\n\t}\n" + tail + "}\n";
}

// Gives an empty string both when x has no variable and when getVariable fails. The tests only
// ever compare the result against non-empty names such as "v" and "e".
std::string variableOf(DirectedGraphRule& r, AttributedObject* x)
{
    String name;
    return r.getVariable(x, &name) ? name.cstr() : "";
}

// Rule equality as the files can tell it: name, condition, both sides, the
// interface pairs (by positions, in order), variables and references.
::testing::AssertionResult sameRule(DirectedGraphRule& a, DirectedGraphRule& b)
{
    // The checks run from the cheapest to the dearest and stop at the first difference. Each
    // failure message names the part that differed, so a failing round trip shows where to look.
    if (!(a.getName() == b.getName()) || !(a.getCondition() == b.getCondition()))
        return ::testing::AssertionFailure() << "name or condition";
    // sameGraph's own message is passed on, prefixed by the side it came from.
    if (auto r = sameGraph(*a.leftSide(), *b.leftSide()); !r)
        return ::testing::AssertionFailure() << "left-hand side: " << r.message();
    if (auto r = sameGraph(*a.rightSide(), *b.rightSide()); !r)
        return ::testing::AssertionFailure() << "right-hand side: " << r.message();
    // Elements are compared by their places in the side's lists, not by address, so rules built
    // from distinct objects can be compared. The counter runs on from the vertices into the edges.
    // With 4 vertices, the third edge gets 1000 + 4 + 2 = 1006, and an element found in neither
    // list gets -1.
    auto position = [](DirectedGraph& g, const void* x) {
        int i = 0;
        for (auto* n = g.getVertices()->headNode(); n; n = n->next, i++)
            if (*n->item == x)
                return i;
        for (auto* n = g.getEdges()->headNode(); n; n = n->next, i++)
            if (*n->item == x)
                return 1000 + i;
        return -1;
    };
    // Vertex pairs come first, then edge pairs, each in the interface's own list order. The result
    // is not sorted, so two rules whose pairs differ only in order compare unequal.
    auto pairs = [&](DirectedGraphRule& r) {
        std::vector<std::pair<int, int>> p;
        for (auto* list : {r.interface()->getVertexPairs(), r.interface()->getEdgePairs()})
            for (auto& pair : *list)
                p.emplace_back(position(*r.leftSide(), pair.from), position(*r.rightSide(), pair.to));
        return p;
    };
    if (pairs(a) != pairs(b))
        return ::testing::AssertionFailure() << "interface";
    // Variables are sorted by name and then by position, so the order in which they were added
    // does not matter. Positions are taken on the left-hand side only.
    auto variables = [&](DirectedGraphRule& r) {
        std::vector<std::pair<std::string, int>> v;
        for (auto& variable : r.getVariables())
            v.emplace_back(variable.name.cstr(), position(*r.leftSide(), variable.element));
        std::sort(v.begin(), v.end());
        return v;
    };
    if (variables(a) != variables(b))
        return ::testing::AssertionFailure() << "variables";
    // Each reference becomes its left vertex's position plus the right-side positions of its
    // referring vertices, kept in list order. The list of references is then sorted, so only the
    // referring order inside each one counts.
    auto references = [&](DirectedGraphRule& r) {
        std::vector<std::pair<int, std::vector<int>>> refs;
        for (auto& reference : *r.getReferences()) {
            std::vector<int> referring;
            for (auto* w : reference.referring)
                referring.push_back(position(*r.rightSide(), w));
            refs.emplace_back(position(*r.leftSide(), reference.vertex), referring);
        }
        std::sort(refs.begin(), refs.end());
        return refs;
    };
    if (references(a) != references(b))
        return ::testing::AssertionFailure() << "references";
    return ::testing::AssertionSuccess();
}

// Every call of file() writes the same r.drl in the temporary directory, so a test that loads
// several texts overwrites the previous one. console collects the lines the code under test
// prints, and tests clear it before each step they check.
class RuleFile : public ::testing::Test {
protected:
    std::string file(const std::string& text) { return dir.write("r.drl", text); }

    TempDir dir;
    ConsoleCapture console;
};

}  // namespace

// ---- reading ------------------------------------------------------------------------------

TEST_F(RuleFile, MinimalRuleDeletesOneVertex)
{
    DirectedGraphRule r;
    // The whole rule is given on one line, so the reader needs no line breaks between keywords and
    // braces.
    ASSERT_TRUE(r.load(file("directed graphrule r { left-hand side { vertex 1 } interface { } right-hand side { } }").c_str()));
    EXPECT_EQ(String("r"), r.getName());
    EXPECT_EQ(1, r.isConsistent());
    EXPECT_EQ(1, r.leftSide()->vertexCount());
    EXPECT_TRUE(r.rightSide()->isEmpty());
    EXPECT_EQ(0, r.interface()->getVertexPairs()->count());
    // A successful load prints nothing at all.
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(RuleFile, ReadsLabelsAttributesVariablesAndTheCondition)
{
    DirectedGraphRule r;
    // The left side mixes a comment line starting with %, every attribute type, labels and
    // variables on a vertex and an edge. The interface names right vertex 5 twice, and the right
    // side holds bracketed expressions of each scalar type.
    ASSERT_TRUE(r.load(file(ruleText(
        "% a comment\n\t\tvertex 1 = v { label * integer n = -3.7 real w = 2 string s = \"a\\\"b\" boolean t = true "
        "vector d = (1 -2.5) }\n\t\tvertex 2 edge 3 : 1 -> 2 = e { label go boolean f = false }",
        "vertex 1 <-> 5 vertex 3 <-> 5 vertex 2 <-> 6 edge 3 <-> 7",
        "vertex 5 { label * integer n = [v.n + 1] boolean b = [v.n > 3] real x = [1.5] string s = [v.label] } "
        "vertex 6 edge 7 : 5 -> 6",
        "\tapplication condition = [v.n > e.k]\n"))
                           .c_str()));
    DirectedGraph& l = *r.leftSide();
    DirectedGraphVertex* v = l.vertexAt(0);
    EXPECT_EQ(String("*"), v->label());
    // The integer attribute written as -3.7 holds -3, the fraction dropped.
    EXPECT_EQ(-3, static_cast<IntegerAttribute*>(v->findAttribute("n"))->value());
    EXPECT_EQ(2.0, static_cast<RealAttribute*>(v->findAttribute("w"))->value());
    // The string keeps the backslash and the quote just as the file spells them, so reading does
    // not unescape.
    EXPECT_EQ(String("a\\\"b"), static_cast<StringAttribute*>(v->findAttribute("s"))->value());
    EXPECT_EQ(1, static_cast<BooleanAttribute*>(v->findAttribute("t"))->value());
    EXPECT_EQ(2, static_cast<VectorAttribute*>(v->findAttribute("d"))->value().size());
    EXPECT_EQ("v", variableOf(r, v));
    EXPECT_EQ("e", variableOf(r, edgeAtPosition(l, 0)));
    EXPECT_EQ(String("go"), edgeAtPosition(l, 0)->label());
    // The pair 3 <-> 5 names 5 a second time and is dropped; the pairs stand
    // from the last line to the first.
    ASSERT_EQ(2, r.interface()->getVertexPairs()->count());
    // firstVertexPair and nextVertexPair walk the interface's pair list in order. The pair from
    // vertex 2 (the last line) comes before the pair from v (the first line).
    EXPECT_EQ(l.vertexAt(1), r.interface()->firstVertexPair()->from);
    EXPECT_EQ(v, r.interface()->nextVertexPair()->from);
    EXPECT_EQ(1, r.interface()->getEdgePairs()->count());
    DirectedGraphVertex* kept = r.rightSide()->vertexAt(0);
    Attribute* n = kept->findAttribute("n");
    // An attribute given as an expression holds 0 as its value and keeps the expression's text
    // without the brackets.
    EXPECT_EQ(0, static_cast<IntegerAttribute*>(n)->value());
    EXPECT_EQ(String("v.n + 1"), n->getExpression());
    EXPECT_EQ(String("v.label"), kept->findAttribute("s")->getExpression());
    EXPECT_EQ(String("v.n > e.k"), r.getCondition());
    // The rule is consistent here, unlike one whose interface names a number missing from the
    // right-hand side.
    EXPECT_EQ(1, r.isConsistent());
    // No temporary numbers are left on any element.
    for (DirectedGraph* side : {r.leftSide(), r.rightSide()}) {
        for (auto* v : *side->getVertices())
            EXPECT_FALSE(v->findAttribute("__ID__"));
        for (auto* e : *side->getEdges())
            EXPECT_FALSE(e->findAttribute("__ID__"));
    }
}

TEST_F(RuleFile, ReferencesAndTheirWarnings)
{
    DirectedGraphRule r;
    // "vertex @ 1" on the left makes vertex 1 referable, and "vertex 5 @ 1" on the right refers to
    // it. "vertex @ 6" on the right only draws the warning, and the load still succeeds.
    ASSERT_TRUE(r.load(file(ruleText("vertex @ 1 vertex 2", "vertex 2 <-> 6", "vertex 5 @ 1 vertex @ 6").c_str()).c_str()));
    EXPECT_EQ(console.lines, (Lines{"WARNING!!!", "You can't force a reference to a node on the right hand side of the rule!",
                                    "Ignoring this time..."}));
    // Only the one reference on the left survives, with right vertex 5 as its single referrer.
    ASSERT_EQ(1, r.getReferences()->count());
    EXPECT_EQ(r.leftSide()->vertexAt(0), r.getReferences()->first()->vertex);
    EXPECT_EQ(r.rightSide()->vertexAt(0), *r.getReferences()->first()->referring.first());
    EXPECT_EQ(1, r.isConsistent());
}

// Every message of the reader, with the report that follows it.
TEST_F(RuleFile, ErrorMessages)
{
    // pos is the position of the report that follows the message lines, or -1 for a fault found
    // after parsing, when the rule is put together.
    struct Case {
        std::string text;
        Lines lines;  // before the report
        int pos;      // of the report (-1 after an action)
    } cases[] = {
        {ruleText("vertex 1", "", "vertex 2 = v"), {"Variables are only allowed on the left hand side of the rule!!!"}, -1},
        {ruleText("vertex 1 = v { integer n = [v.n] }", "", ""),
         {"Expressions are only allowed on the right hand side of the rule!!!"},
         -1},
        {ruleText("vertex 1", "", "vertex 2 { integer n = [1] }"), {"No variables defined!!!"}, -1},
        {ruleText("vertex @ 1 vertex 2 @ 1", "", ""), {"You can't reference a node in the left hand side of the rule!!!"}, -1},
        {ruleText("vertex @ 1", "", "vertex 2 @ 7"),
         {"Could not resolve the reference to vertex with the number '7' !!!"},
         -1},
        // Refused without a message of their own.
        {ruleText("vertex 1", "", "vertex 2 @ 1"), {}, -1},
        {ruleText("vertex 1 edge 2 : 1 -> 9", "", ""), {}, -1},
        {ruleText("vertex 1 = v vertex 2 = v", "", ""), {}, -1},
        {ruleText("vertex 1", "", "", "\tapplication condition = [1 +]\n"), {}, -1},
        {ruleText("vertex 99999999999", "", ""), {"Number '99999999999' out of range!!!"}, -1},
    };
    // Each case starts from a cleared console and a fresh rule, so messages of one case cannot run
    // into the next.
    for (const Case& c : cases) {
        console.lines.clear();
        DirectedGraphRule r;
        std::string f = file(c.text);
        // Every case must fail the whole load.
        EXPECT_FALSE(r.load(f.c_str())) << c.text;
        // The expected output is the case's message lines followed by the report lines, in that
        // order.
        EXPECT_EQ(c.lines + report(f, c.pos, 1, ""), console.lines) << c.text;
    }
}

TEST_F(RuleFile, SyntaxErrorsAndFilesThatCannotBeRead)
{
    // A vector needs a component; "labels" begins with the keyword "label".
    struct Case {
        std::string text;
        int pos;
        int line;
    } cases[] = {
        {ruleText("vertex 1 { vector d = () }", "", ""), 65, 5},
        {"directed graphrule labels { }", 19, 1},
    };
    for (const Case& c : cases) {
        console.lines.clear();
        DirectedGraphRule r;
        std::string f = file(c.text);
        EXPECT_FALSE(r.load(f.c_str()));
        // A syntax error prints exactly two lines; only the first is compared with the report.
        ASSERT_EQ(2u, console.lines.size()) << c.text;
        EXPECT_EQ(report(f, c.pos, c.line, "")[0], console.lines[0]) << c.text;
    }
    console.lines.clear();
    DirectedGraphRule r;
    EXPECT_FALSE(r.load(dir.path("missing.drl").c_str()));
    EXPECT_EQ(report(dir.path("missing.drl"), 0, 1, ""), console.lines);
    // Refused without being read or waited for.
    ASSERT_EQ(mkfifo(dir.path("fifo.drl").c_str(), 0644), 0);
    // A directory, a FIFO without a writer and a device file each get the same refusal. The
    // watchdog, named after the path, is there because opening the FIFO for reading could
    // otherwise block.
    for (const std::string& p : {dir.path(), dir.path("fifo.drl"), std::string("/dev/null")}) {
        console.lines.clear();
        zxtest::Watchdog watchdog("loading " + p);
        EXPECT_FALSE(r.load(p.c_str())) << p;
        EXPECT_EQ(Lines{"File '" + p + "' is not a regular file!!!"}, console.lines);
    }
}

// An interface line, vertex, edge, label, attribute or condition that stops
// after its keyword, and an attribute whose value is the empty expression,
// fail the load where the value should be; the rule keeps what it held.
TEST_F(RuleFile, APartBrokenOffAfterItsKeywordIsASyntaxError)
{
    DirectedGraphRule r;
    // The rule starts with one left vertex and an empty right side. After every failed load below,
    // these counts must still hold.
    ASSERT_TRUE(r.load(file(ruleText("vertex 1", "", "")).c_str()));
    // Right-hand expressions need a variable on the left, otherwise the load stops at "No
    // variables defined!!!" instead of at the marked place.
    const std::string variable = "vertex 1 = v";
    // The caret in each text marks where the report must point. markedError gives the text to
    // write and the expected position, line and dump.
    const std::string marked[] = {
        ruleText("vertex 1 { label a real x = ^}", "", ""),
        ruleText("vertex 1 { integer n ^}", "", ""),
        ruleText("vertex 1 { boolean ^}", "", ""),
        ruleText("vertex 1 { string s = ^}", "", ""),
        ruleText("vertex 1 { vector v = (1 ^}", "", ""),
        ruleText("vertex 1 { label ^}", "", ""),
        ruleText("vertex 1 { integer ^realValue = 3 }", "", ""),
        ruleText("vertex @ ^", "", ""),
        ruleText("vertex 1 = ^", "", ""),
        ruleText("vertex 1 edge 2 : 1 -> ^", "", ""),
        ruleText("vertex 1 { label a ^edge 2 : 1 -> 1", "", ""),  // the vertex's "}" missing
        ruleText("vertex 1", "vertex 1 <-> ^", "vertex 2"),
        ruleText("vertex 1", "edge ^", "vertex 2"),
        // Right-hand sides, where a value may also be an expression.
        ruleText(variable, "", "vertex 2 { integer n = ^}"),
        ruleText(variable, "", "vertex 2 { real r = ^}"),
        ruleText(variable, "", "vertex 2 { boolean b = ^}"),
        ruleText(variable, "", "vertex 2 { string s = ^}"),
        ruleText(variable, "", "vertex 2 { integer n = [] ^}"),
        ruleText(variable, "", "vertex 2 { string s = [] ^string t = \"x\" }"),
        ruleText(variable, "", "vertex 2 @ ^"),
        ruleText(variable, "", "", "\tapplication condition = ^\n"),
        ruleText(variable, "", "", "\tapplication condition ^[v.n > 1]\n"),
    };
    for (const std::string& m : marked) {
        const MarkedError e = markedError(m);
        console.lines.clear();
        const std::string f = file(e.text);
        // Every marked text must fail the load and report at the caret's place.
        EXPECT_FALSE(r.load(f.c_str())) << e.text;
        EXPECT_EQ(console.lines, report(f, e.pos, e.line, e.dump)) << e.text;
        EXPECT_EQ(r.leftSide()->vertexCount(), 1) << e.text;
        EXPECT_EQ(r.rightSide()->vertexCount(), 0) << e.text;
    }
}

TEST_F(RuleFile, UnresolvedInterfaceNumberLoadsAsInconsistent)
{
    DirectedGraphRule r;
    // Interface number 8 names no right vertex. The load accepts it, leaving a rule that
    // isConsistent reports as 0.
    ASSERT_TRUE(r.load(file(ruleText("vertex 1", "vertex 1 <-> 8", "vertex 2")).c_str()));
    EXPECT_EQ(0, r.isConsistent());
    DirectedGraph host;
    host.addVertex();
    // Applying such a rule to a host with one vertex returns 2.
    EXPECT_EQ(2, host.apply(&r, 0, nullptr));
}

// A failed load leaves the rule exactly as it was; a successful one replaces
// everything, keeping the side objects.
TEST_F(RuleFile, LoadingIsAllOrNothing)
{
    DirectedGraphRule r;
    // The first rule carries a reference, a variable, an expression and a condition, so a later
    // successful load has every kind of part to clear.
    ASSERT_TRUE(r.load(file(ruleText("vertex @ 1 = v { label a }", "", "vertex 2 @ 1 { integer n = [v.n] }",
                                     "\tapplication condition = [v.n > 1]\n"))
                           .c_str()));
    // The side and interface objects are remembered to show that a successful load refills them
    // rather than replacing them.
    DirectedGraph* left = r.leftSide();
    DirectedGraph* right = r.rightSide();
    GraphMorphism* interface = r.interface();
    std::string saved = dir.path("saved.drl");
    // The saved text stands for the rule's whole state, so comparing two saves shows whether a
    // failed load changed anything.
    ASSERT_TRUE(r.save(saved.c_str()));
    std::string before = readFile(saved);

    // "vertex 3 = x" binds a variable on the right, which the reader refuses after reading the
    // rest of the file.
    EXPECT_FALSE(r.load(file(ruleText("vertex 1 = w vertex 2", "vertex 2 <-> 3", "vertex 3 = x")).c_str()));
    ASSERT_TRUE(r.save(saved.c_str()));
    EXPECT_EQ(before, readFile(saved));

    // A successful load from a file without variables, references or condition must leave none of
    // the old ones.
    ASSERT_TRUE(r.load(file("directed graphrule other { left-hand side { vertex 1 { label b } } interface { vertex 1 <-> 2 } "
                            "right-hand side { vertex 2 } }")
                           .c_str()));
    EXPECT_EQ(left, r.leftSide());
    EXPECT_EQ(right, r.rightSide());
    EXPECT_EQ(interface, r.interface());
    EXPECT_EQ(String("other"), r.getName());
    EXPECT_TRUE(r.getVariables().isEmpty());
    EXPECT_TRUE(r.getReferences()->isEmpty());
    EXPECT_TRUE(r.getCondition().isEmpty());
    EXPECT_EQ(1, r.isConsistent());
    // The condition is gone in its compiled form too.
    GraphMorphism m;
    // With the old condition gone, testCondition passes even on a morphism that binds no
    // variables.
    EXPECT_TRUE(r.testCondition(&m));
}

// ---- writing ------------------------------------------------------------------------------

TEST_F(RuleFile, WrittenLayout)
{
    DirectedGraphRule r;
    // The input numbers elements 10 to 23. The writer renumbers them from 1 in list order: left
    // vertices 1 and 2, edge 3, then right vertices 4 and 5, edges 6 and 7. So "10 <-> 20" comes
    // out as "1 <-> 4" and "21 @ 10" as "5 @ 1".
    ASSERT_TRUE(r.load(file(ruleText("vertex @ 10 = v { label a integer n = 1 } vertex 11 edge 12 : 10 -> 11 = e",
                                     "vertex 10 <-> 20 edge 12 <-> 22",
                                     "vertex 20 { label * integer n = [v.n + 1] boolean b = false real w = 0.5 } "
                                     "vertex 21 @ 10 { vector d = (1 2) string s = \"t\" } "
                                     "edge 22 : 20 -> 21 edge 23 : 21 -> 20 { label k }",
                                     "\tapplication condition = [v.n < 10]\n"))
                           .c_str()));
    std::string out = dir.path("out.drl");
    ASSERT_TRUE(r.save(out.c_str()));
    // The expected text is compared byte for byte, including the blank lines, the space before the
    // tabs of some braces and the empty attribute block after the left edge.
    EXPECT_EQ(R"(directed graphrule r
{
	left-hand side
	{

		vertex @ 1 = v
 		{
			label a
			integer n = 1
		}

		vertex 2
		edge 3 : 1 -> 2 = e

		{
		}
	}
	interface
	{
		vertex 1 <-> 4
		edge 3 <-> 6
	}

	right-hand side
	{

		vertex 4
 		{
			label *
			integer n = [v.n + 1]
			boolean b = false
			real w = 0.5
		}

		vertex 5 @ 1
 		{
			vector d = (1 2)
			string s = "t"
		}
		edge 6 : 4 -> 5
		edge 7 : 5 -> 4

		{
			label k
		}
	}
	application condition = [v.n < 10]
}
)",
              readFile(out));
}

// A file in the writer's own form reads and writes back byte for byte: the
// interface lines keep their order, the interface listing the pair of the
// last line first.
TEST_F(RuleFile, AFileInTheWritersFormWritesBackUnchanged)
{
    // Because the interface lists the pair of the last line first, the writer has to walk the
    // pairs in the reverse of their list order to bring back the file's order.
    const std::string text = R"(directed graphrule swap
{
	left-hand side
	{

		vertex 1
 		{
			label a
		}

		vertex 2
 		{
			label b
		}
		edge 3 : 1 -> 2
	}
	interface
	{
		vertex 1 <-> 4
		vertex 2 <-> 5
		edge 3 <-> 6
	}

	right-hand side
	{

		vertex 4
 		{
			label a
		}

		vertex 5
 		{
			label b
		}
		edge 6 : 5 -> 4
	}
}
)";
    DirectedGraphRule r;
    ASSERT_TRUE(r.load(file(text).c_str()));
    // The pair at the head of the list is 2 <-> 5, from the second interface line.
    MorphismPair* newest = r.interface()->firstVertexPair();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->from, r.leftSide()->vertexAt(1));
    EXPECT_EQ(newest->to, r.rightSide()->vertexAt(1));
    const std::string out = dir.path("out.drl");
    ASSERT_TRUE(r.save(out.c_str()));
    EXPECT_EQ(readFile(out), text);
}

TEST_F(RuleFile, SaveAndReloadGiveTheSameRule)
{
    // A fixed seed makes the 40 rounds the same on every run.
    RandomGraphs random(21);
    for (int round = 0; round < 40; round++) {
        auto* left = new DirectedGraph();
        auto* right = new DirectedGraph();
        auto* interface = new GraphMorphism();
        // The left side always gets at least one vertex, because variable v is bound to its first
        // vertex and references use its last. The right side may be empty.
        random.fill(*left, 1 + random.pick(4), random.pick(5));
        random.fill(*right, random.pick(4), random.pick(5));
        // The writer never writes "__link__" attributes, so left in place they would make the
        // reloaded rule differ from this one.
        for (DirectedGraph* side : {left, right}) {
            for (auto* v : *side->getVertices())
                v->removeAttribute("__link__");
            for (auto* e : *side->getEdges())
                e->removeAttribute("__link__");
        }
        // About half the right vertices are paired, each with a left vertex picked at random, so
        // several right vertices may share one left vertex.
        for (auto* v : *right->getVertices())
            if (random.pick(2))
                interface->addVertexPair(left->vertexAt(random.pick(left->vertexCount())), v);
        DirectedGraphRule r(String("rule") + String(round), left, interface, right);
        r.addVariable("v", left->vertexAt(0));
        if (left->edgeCount())
            r.addVariable("e", edgeAtPosition(*left, 0));
        for (auto* w : *right->getVertices()) {
            // Only right vertices outside the interface refer, and all of them refer to the same
            // last left vertex. So no right vertex refers to more than one, which save would
            // refuse.
            if (!interface->findVertexPairTo(w) && random.pick(2)) {
                DirectedGraphVertex* referenced = left->vertexAt(left->vertexCount() - 1);
                r.addReference(referenced);
                r.addReferring(referenced, w);
            }
            if (random.pick(2)) {
                Attribute* a = new IntegerAttribute("computed", 0);
                a->setExpression("v.n * 2");
                // When the vertex refuses the attribute, it is deleted here, since nothing else
                // took it.
                if (!w->addAttribute(a))
                    delete a;
            }
        }
        // The condition holds an escaped quote inside a string literal, so quoting inside
        // conditions is carried through the file.
        if (random.pick(2))
            r.setCondition("v.label == \"a\\\"b\" && 1 < 2");
        std::string out = dir.path("round.drl");
        // The last console line is shown because a refused save explains itself there.
        ASSERT_TRUE(r.save(out.c_str())) << round << ": " << (console.lines.empty() ? "" : console.lines.back());
        DirectedGraphRule back;
        ASSERT_TRUE(back.load(out.c_str())) << readFile(out);
        EXPECT_TRUE(sameRule(r, back)) << readFile(out);
        // The copy is checked with the same comparison as the reloaded rule.
        std::unique_ptr<DirectedGraphRule> copy(r.clone());
        ASSERT_TRUE(copy);
        EXPECT_TRUE(sameRule(r, *copy));
        // And once more, to the same text.
        std::string again = dir.path("again.drl");
        // Saving the reloaded rule must give the first file's text exactly, so a second round trip
        // changes nothing.
        ASSERT_TRUE(back.save(again.c_str()));
        EXPECT_EQ(readFile(out), readFile(again));
    }
}

// A copy holds elements of its own: it outlives the rule it was made from and
// writes the same file.
TEST_F(RuleFile, ACopyIsTheSameRuleOnItsOwn)
{
    for (const char* name : {"grandchild", "new_person", "replace_hub", "shorten_green", "subdivide"}) {
        // The original is held by a unique_ptr so it can be destroyed before the copy is saved.
        auto original = std::make_unique<DirectedGraphRule>();
        ASSERT_TRUE(original->load((std::string(ZX_SOURCE_DIR) + "/examples/rules/" + name + ".drl").c_str()));
        std::unique_ptr<DirectedGraphRule> copy(original->clone());
        ASSERT_TRUE(copy) << name;
        // The copy has side graphs of its own, not the original's.
        EXPECT_NE(copy->leftSide(), original->leftSide());
        EXPECT_EQ(copy->isConsistent(), 1) << name;
        ASSERT_TRUE(original->save(dir.path("original.drl").c_str()));
        // The original is destroyed before the copy writes, so any element the copy shared with it
        // would show up here.
        original.reset();
        ASSERT_TRUE(copy->save(dir.path("copy.drl").c_str()));
        EXPECT_EQ(readFile(dir.path("copy.drl")), readFile(dir.path("original.drl"))) << name;
    }
    DirectedGraphRule sideless;
    // A rule with no sides cannot be cloned, and clone answers null.
    EXPECT_EQ(sideless.clone(), nullptr);
}

// Every example rule draws each side with its vertices apart from each other
// (a vertex without a "position" stands at the origin, as the rule editor
// shows it), so that neither side is a heap in the editor or in a picture.
TEST_F(RuleFile, ExampleRulesDrawTheirVerticesApart)
{
    const double minimumGap = 0.8;  // the built-in shapes are 0.75 wide
    int files = 0;
    // Every .drl file under examples is checked, at any depth.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZX_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".drl")
            continue;
        files++;
        const std::string name = entry.path().string();
        DirectedGraphRule r;
        ASSERT_TRUE(r.load(name.c_str())) << name;
        for (DirectedGraph* side : {r.leftSide(), r.rightSide()}) {
            std::vector<std::array<double, 3>> places;
            for (DirectedGraphVertex* v : *side->getVertices()) {
                std::array<double, 3> place{0, 0, 0};
                // A "position" that is missing, or is not a vector, leaves the vertex at the
                // origin. A vector must have exactly three components.
                if (auto* position = dynamic_cast<VectorAttribute*>(v->findAttribute("position"))) {
                    ASSERT_EQ(position->value().size(), 3) << name;
                    place = {position->value()[0], position->value()[1], position->value()[2]};
                }
                places.push_back(place);
            }
            // Every pair of vertices on the same side is checked, each pair once.
            for (std::size_t i = 0; i < places.size(); i++)
                for (std::size_t j = i + 1; j < places.size(); j++)
                    EXPECT_GE(std::hypot(places[i][0] - places[j][0], places[i][1] - places[j][1],
                                         places[i][2] - places[j][2]),
                              minimumGap)
                        << name << (side == r.leftSide() ? ", left" : ", right") << ": vertices " << i << " and " << j;
        }
    }
    // The lower bound on the file count keeps the test from passing when the walk finds no files.
    EXPECT_GE(files, 13);
}

TEST_F(RuleFile, ValuesTheWriterWritesAsTheFormatHoldsThem)
{
    DirectedGraphRule r;
    ASSERT_TRUE(r.load(file(ruleText("vertex 1", "", "")).c_str()));
    DirectedGraphVertex* v = r.leftSide()->vertexAt(0);
    // A boolean holding 3 is written as false, a real of 1e7 is written in full without an
    // exponent, and the "__link__" attribute is left out entirely.
    v->addAttribute(new BooleanAttribute("b", 3));
    v->addAttribute(new RealAttribute("big", 1e7));
    v->addAttribute(new IntegerAttribute("__link__", 4));
    std::string out = dir.path("v.drl");
    ASSERT_TRUE(r.save(out.c_str()));
    std::string text = readFile(out);
    // Each value is looked for as a whole line with three tabs, the depth of a vertex's
    // attributes.
    EXPECT_NE(std::string::npos, text.find("\t\t\tboolean b = false\n"));
    EXPECT_NE(std::string::npos, text.find("\t\t\treal big = 10000000\n"));
    EXPECT_EQ(std::string::npos, text.find("__link__"));
}

TEST_F(RuleFile, SaveRefusesWhatCannotBeReadBack)
{
    // Each case spoils a freshly loaded rule in one way. Saving must then fail with the case's
    // reason and leave the target holding "old".
    struct Case {
        const char* what;
        std::function<void(DirectedGraphRule&)> spoil;
        std::string reason;
    } cases[] = {
        {"name", [](DirectedGraphRule& r) { r.setName("label1"); }, "the rule name 'label1' cannot be read back"},
        {"label", [](DirectedGraphRule& r) { r.leftSide()->vertexAt(0)->setLabel("two words"); },
         "the label 'two words' of left-hand-side vertex 1 cannot be read back"},
        {"attribute name",
         [](DirectedGraphRule& r) { r.leftSide()->vertexAt(0)->addAttribute(new IntegerAttribute("inputs", 1)); },
         "the attribute name 'inputs' of left-hand-side vertex 1 cannot be read back"},
        {"variable on the right",
         [](DirectedGraphRule& r) { r.addVariable("w", r.rightSide()->vertexAt(0)); },
         "the variable 'w' is not bound to an element of the left-hand side"},
        {"expression on the left",
         [](DirectedGraphRule& r) {
             // An expression on a left-side attribute cannot be read back, since the reader allows
             // expressions only on the right.
             Attribute* a = new IntegerAttribute("n", 0);
             a->setExpression("v.n");
             r.leftSide()->vertexAt(0)->addAttribute(a);
         },
         "the attribute 'n' of left-hand-side vertex 1 has an expression on the left-hand side"},
        {"expression with a bracket",
         [](DirectedGraphRule& r) {
             Attribute* a = new IntegerAttribute("n", 0);
             // The "]" inside the expression would end the bracketed expression early when the
             // file is read.
             a->setExpression("v.n ] 1");
             r.rightSide()->vertexAt(0)->addAttribute(a);
         },
         "the expression of 'n' of right-hand-side vertex 2 cannot be read back"},
        {"string", [](DirectedGraphRule& r) { r.rightSide()->vertexAt(0)->addAttribute(new StringAttribute("s", "a\"")); },
         "the string 's' of right-hand-side vertex 2 holds a double quote without a backslash before it, ends in a "
         "backslash or is too long"},
        {"two referenced vertices",
         [](DirectedGraphRule& r) {
             // Both left vertices become referable, and the same right vertex refers to each of
             // them.
             r.addReference(r.leftSide()->vertexAt(0));
             r.addReferring(r.leftSide()->vertexAt(0), r.rightSide()->vertexAt(0));
             // The added left vertex makes the left side two vertices long, so the right vertex is
             // numbered 3 in the message, not 2.
             DirectedGraphVertex* other = r.leftSide()->addVertex();
             r.addReference(other);
             r.addReferring(other, r.rightSide()->vertexAt(0));
         },
         "right-hand-side vertex 3 refers to more than one vertex"},
    };
    // The target is written once, and every case must leave it as it was.
    std::string target = dir.write("keep.drl", "old");
    for (const Case& c : cases) {
        DirectedGraphRule r;
        // "vertex 1 = v" gives every case a variable, and a right vertex for the right-side
        // spoils.
        ASSERT_TRUE(r.load(file(ruleText("vertex 1 = v", "", "vertex 2")).c_str()));
        c.spoil(r);
        console.lines.clear();
        EXPECT_FALSE(r.save(target.c_str())) << c.what;
        EXPECT_EQ(Lines{"Rule not written to '" + target + "': " + c.reason + "!!!"}, console.lines) << c.what;
        EXPECT_EQ("old", readFile(target));
    }
}

TEST_F(RuleFile, FailedWritesKeepTheOldFile)
{
    DirectedGraphRule r;
    ASSERT_TRUE(r.load(file(ruleText("vertex 1 vertex 2 edge 3 : 1 -> 2", "vertex 1 <-> 4", "vertex 4")).c_str()));
    std::string target = dir.write("keep.drl", "old");
    console.lines.clear();
    // A budget of 0 and one of 20 make the writes fail at two different points. The hook is reset
    // to -1 at once, so a failing expectation never leaves it active for later saves.
    for (long budget : {0L, 20L}) {
        ReplacingFile::failWritesAfterForTesting(budget);
        bool result = r.save(target.c_str());
        ReplacingFile::failWritesAfterForTesting(-1);
        EXPECT_FALSE(result);
        EXPECT_EQ("old", readFile(target));
    }
    // Each failed write prints one line, the same for both budgets.
    EXPECT_EQ(Lines(2, "Rule not written to '" + target + "': writing the file failed!!!"), console.lines);
    console.lines.clear();
    // A path in a missing directory fails the save without printing anything.
    EXPECT_FALSE(r.save(dir.path("no/such/dir.drl").c_str()));
    EXPECT_TRUE(console.lines.empty());
    DirectedGraphRule empty;
    // A rule with no sides is not written.
    EXPECT_FALSE(empty.save(dir.path("empty.drl").c_str()));
}

// The rule writer replaces files as the graph writer does: what is no regular
// file is refused and stays.
TEST_F(RuleFile, SaveRefusesWhatIsNoRegularFile)
{
    DirectedGraphRule r;
    ASSERT_TRUE(r.load(file(ruleText("vertex 1", "vertex 1 <-> 2", "vertex 2")).c_str()));
    std::string fifo = dir.path("fifo.drl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    console.lines.clear();
    // Saving to a FIFO is refused before anything is written to it.
    EXPECT_FALSE(r.save(fifo.c_str()));
    EXPECT_EQ(Lines{"Rule not written to '" + fifo + "': it is not a regular file!!!"}, console.lines);
    struct stat st;
    // lstat does not follow the path, so this shows that the FIFO itself is still there and was
    // not replaced by a regular file.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
