// Rewriting steps and apply modes: worked examples checked as exact .dg text,
// result codes with their event sequences, and the all-or-nothing step.

#include <functional>

#include <gtest/gtest.h>

#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "graph/MatchSearch.h"
#include "tests/graph/support/RuleTestSupport.h"

using namespace zxtest;

namespace {

// Fixture for every test here: rule() and host() parse rule and graph text through the temporary
// directory, and text() writes a graph back as .dg text, so whole results can be compared as
// strings. console is never read in this file.
class Rewriting : public ::testing::Test {
protected:
    // Parses a rule from its text. A parse failure is reported with the text, and the empty
    // pointer is still returned to the caller.
    std::unique_ptr<DirectedGraphRule> rule(const std::string& text)
    {
        auto r = ruleFrom(dir, text);
        EXPECT_TRUE(r) << text;
        return r;
    }
    // Parses a host graph from .dg text, reporting the text if the parse fails.
    std::unique_ptr<DirectedGraph> host(const std::string& text)
    {
        auto g = graphFrom(dir, text);
        EXPECT_TRUE(g) << text;
        return g;
    }
    std::string text(DirectedGraph& g) { return dgText(dir, g); }

    TempDir dir;
    ConsoleCapture console;
};

// Rule that keeps one vertex, bound as v, and recomputes three attributes from it. For a host
// vertex with n = 5 and label a it yields n = 6, was = "a" and big = true, because 5 > 3.
const char* const increment = R"(directed graphrule increment
{
	left-hand side
	{
		vertex 1 = v { label * }
	}
	interface
	{
		vertex 1 <-> 2
	}
	right-hand side
	{
		vertex 2
		{
			label *
			integer n = [v.n + 1]
			string was = [v.label]
			boolean big = [v.n > 3]
		}
	}
})";

}  // namespace

TEST_F(Rewriting, AttributeExpressionsSeeTheMatchedElement)
{
    // Mode 0 applies the rule once at the only vertex. The kept vertex keeps its label a and its
    // real w, has n replaced by 6, and gains was and big after its own attributes.
    auto r = rule(increment);
    auto g = host("directed graph { vertex 1 { label a integer n = 5 real w = 2.5 } }");
    Recorder events;
    EXPECT_EQ(0, g->apply(r.get(), 0, &events));
    EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label a
		integer n = 6
		real w = 2.5
		string was = "a"
		boolean big = true
	}

}
)",
              text(*g));
    // A successful step reports exactly these three events, in this order.
    EXPECT_EQ((std::vector<int>{2000, 2002, 2001}), events.numbers());
    // The second step sees the first one's result.
    EXPECT_EQ(0, g->apply(r.get(), 1, nullptr));
    // Mode 1 applies again, and n goes from 6 to 7, so the values read the previous step's result
    // rather than any copy held by the rule.
    EXPECT_EQ(7, static_cast<IntegerAttribute*>(vertexAtPosition(*g, 0)->findAttribute("n"))->value());
}

// Each step computes its values from the bindings the table holds when the
// step comes: whatever the matched vertex's shape (attributes in another
// order, more of them, the one the text names missing), after an editor
// changed the text, and with the table changed from outside between the
// match and the step (a value replaced, a symbol added, every symbol made
// anew).
TEST_F(Rewriting, StepsComputeFromTheBindingsOfTheirMoment)
{
    // k is 2·v.n + v.d. Each host vertex below gives a different pair: vertex 2 lists d before n,
    // vertex 3 has an extra string, vertex 4 has no d, and the rest are plain.
    auto r = rule(R"(directed graphrule twice { left-hand side { vertex 1 = v { label * } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label * integer k = [v.n * 2 + v.d] } } })");
    auto g = host("directed graph { vertex 1 { integer n = 1 integer d = 10 } vertex 2 { integer d = 20 integer n = 2 } "
                  "vertex 3 { string s = \"x\" integer n = 3 integer d = 30 } vertex 4 { integer n = 4 } "
                  "vertex 5 { integer n = 5 integer d = 50 } vertex 6 { integer n = 6 integer d = 60 } "
                  "vertex 7 { integer n = 7 integer d = 70 } vertex 8 { integer n = 8 integer d = 80 } }");
    // The rule's own attribute k, whose expression is replaced in place by later steps.
    Attribute* k = r->rightSide()->vertexAt(0)->findAttribute("k");
    ASSERT_TRUE(k);
    Recorder outside;
    // One row per host vertex, applied in order. A row's expression change persists into the rows
    // after it, so rows 5 to 7 still use v.n * 3 until v.d + v.n replaces it.
    const struct {
        const char* text;  // null: as it is
        int change;        // 0 none, 1 v.n replaced by 100, 2 a symbol added, 3 all made anew
        int result;
        int expected;  // k, or 0 for none
    } steps[] = {
        {nullptr, 0, DirectedGraph::Applied, 12},      {nullptr, 2, DirectedGraph::Applied, 24},
        {nullptr, 0, DirectedGraph::Applied, 36},      {nullptr, 0, DirectedGraph::StepFailed, 0},
        {"v.n * 3", 0, DirectedGraph::Applied, 15},    {nullptr, 1, DirectedGraph::Applied, 300},
        {"v.d + v.n", 0, DirectedGraph::Applied, 77}, {nullptr, 3, DirectedGraph::Applied, 1001},
    };
    // Step i is applied at images[i] through an explicit morphism, so each row hits a known
    // vertex: 1·2+10=12, 2·2+20=24, 3·2+30=36, vertex 4 fails, then 5·3=15.
    std::vector<DirectedGraphVertex*> images = vertices(*g);
    for (std::size_t i = 0; i < std::size(steps); i++) {
        if (steps[i].text)
            k->setExpression(steps[i].text);
        // The hook is reset for every row and acts only on MatchFound, which comes after the match
        // but before values are computed. That is why row 5 gets 100·3=300 instead of 6·3=18, and
        // row 7 gets 1+1000=1001 from the remade table.
        outside.onEvent = [&](int event) {
            if (event != GraphObserver::MatchFound)
                return;
            // Replaces the binding the step would otherwise take from vertex 6.
            if (steps[i].change == 1)
                r->getSymbolTable()->define("v.n", new ExprInteger(100));
            if (steps[i].change == 2)
                r->getSymbolTable()->define("zz", new ExprInteger(1));
            // Empties the table and defines only the two names the current expression v.d + v.n
            // needs.
            if (steps[i].change == 3) {
                r->getSymbolTable()->clear();
                r->getSymbolTable()->define("v.d", new ExprInteger(1));
                r->getSymbolTable()->define("v.n", new ExprInteger(1000));
            }
        };
        // A one-pair morphism from the rule's only left-hand vertex to this row's host vertex.
        GraphMorphism m;
        m.addVertexPair(r->leftSide()->vertexAt(0), images[i]);
        ASSERT_EQ(steps[i].result, g->apply(r.get(), &m, &outside)) << "step " << i;
        auto* got = static_cast<IntegerAttribute*>(images[i]->findAttribute("k"));
        // An expected value of 0 means no k must appear. For vertex 4, whose missing d fails the
        // step, the vertex is left without k.
        ASSERT_EQ(steps[i].expected != 0, got != nullptr) << "step " << i;
        if (got) {
            EXPECT_EQ(steps[i].expected, got->value()) << "step " << i;
        }
    }
}

TEST_F(Rewriting, LabelsOfKeptAndNewElements)
{
    // Vertex 1 is kept under a wildcard, vertex 2 is kept but relabelled c, and the edge is kept
    // but relabelled k. Vertex 6 and edge 8 are new, carrying the wildcard.
    auto r = rule(R"(directed graphrule relabel
{
	left-hand side
	{
		vertex 1 { label a }
		vertex 2 { label b }
		edge 3 : 1 -> 2 { label * }
	}
	interface
	{
		vertex 1 <-> 4
		vertex 2 <-> 5
		edge 3 <-> 7
	}
	right-hand side
	{
		vertex 4 { label * }
		vertex 5 { label c }
		vertex 6 { label * }
		edge 7 : 4 -> 5 { label k }
		edge 8 : 5 -> 6 { label * }
	}
})");
    // The host edge's own label "old" must be replaced by the right-hand side's k.
    auto g = host("directed graph { vertex 1 { label a } vertex 2 { label b } edge 1 -> 2 { label old } }");
    EXPECT_EQ(0, g->apply(r.get(), 0, nullptr));
    // The kept vertex a keeps its label, while the new vertex and the new edge receive the literal
    // text "*" as their label. New vertices follow the kept ones in the list.
    EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label a
	}

	vertex 2 {
		label c
	}

	vertex 3 {
		label *
	}


	edge 1 -> 2
	{
		label k
	}

	edge 2 -> 3
	{
		label *
	}
}
)",
              text(*g));
}

// A kept vertex and a kept edge take the right-hand side's labels whether they
// are short (shared texts) or long (copies of their own); the labels outlive
// the rule, and the graph's label index finds the vertex by its new label.
TEST_F(Rewriting, KeptElementsTakeLabelsOfEveryLength)
{
    // One host that is rewritten again on every pass. Each pass's rule matches the labels the
    // previous pass left, so a failed relabel would stop the next match.
    auto g = host("directed graph { vertex 1 { label a } vertex 2 { label b } edge 1 -> 2 { label e } }");
    std::string from = "a", edgeFrom = "e";
    // Lengths 1, 15, 16, 39 and 1 go across the length boundary between short and long label
    // storage, and the last one goes back to short.
    for (std::string to : {"c", "fifteen_chars__", "sixteen_chars___", "a_label_much_longer_than_any_shared_one", "d"}) {
        std::string edgeTo = "k" + to;
        {
            // The block ends before the checks, so the rule is destroyed and the labels are read
            // only from the host.
            auto r = rule("directed graphrule relabel { left-hand side { vertex 1 { label " + from + " } vertex 2 { label b } "
                          "edge 3 : 1 -> 2 { label " + edgeFrom + " } } interface { vertex 1 <-> 4 vertex 2 <-> 5 edge 3 <-> 6 } "
                          "right-hand side { vertex 4 { label " + to + " } vertex 5 { label * } "
                          "edge 6 : 4 -> 5 { label " + edgeTo + " } } }");
            ASSERT_TRUE(r);
            // A failure here means the previous pass left the labels something other than from and
            // edgeFrom.
            ASSERT_EQ(0, g->apply(r.get(), 0, nullptr)) << to;
        }
        DirectedGraphVertex* v = vertexAtPosition(*g, 0);
        EXPECT_EQ(String(to.c_str()), v->label()) << to;
        EXPECT_EQ(String(edgeTo.c_str()), edgeAtPosition(*g, 0)->label()) << to;
        // A one-vertex pattern labelled with the new text must find exactly the relabelled vertex,
        // which checks the graph's label index as well as the vertex itself.
        DirectedGraph pattern;
        pattern.addVertex()->setLabel(to.c_str());
        GraphMorphism m;
        ASSERT_TRUE(g->findPatternMatch(&pattern, &m)) << to;
        EXPECT_EQ(static_cast<AttributedObject*>(v), m.getVertexPairs()->first()->to) << to;
        // The next rule matches the labels just given.
        from = to;
        edgeFrom = edgeTo;
    }
}

TEST_F(Rewriting, ReferencedVertexHandsItsNeighboursToTheNewVertex)
{
    // The left-hand vertex is marked as referenced ("@ 1") with nothing kept, and the right-hand
    // vertex refers to it. The x vertex is deleted and the new w takes over its incoming and
    // outgoing edges.
    auto r = rule(R"(directed graphrule replace
{
	left-hand side
	{
		vertex @ 1 { label x }
	}
	interface
	{
	}
	right-hand side
	{
		vertex 2 @ 1 { label w }
	}
})");
    // x has two predecessors, p and q, and one successor, s.
    auto g = host(R"(directed graph {
		vertex 1 { label p } vertex 2 { label q } vertex 3 { label x } vertex 4 { label s }
		edge 1 -> 3 edge 2 -> 3 edge 3 -> 4 })");
    Recorder events;
    EXPECT_EQ(0, g->apply(r.get(), 0, &events));
    // Only two events occur for this rule, not the usual three.
    EXPECT_EQ((std::vector<int>{2000, 2001}), events.numbers());
    // x is removed from the list, so s moves up to position 3 and w is appended as 4. The
    // handed-over edges come out as w→s first, then p→w and q→w.
    EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label p
	}

	vertex 2 {
		label q
	}

	vertex 3 {
		label s
	}

	vertex 4 {
		label w
	}


	edge 4 -> 3

	edge 1 -> 4

	edge 2 -> 4
}
)",
              text(*g));
    // The result must also pass the graph soundness check, not just produce the expected text.
    EXPECT_TRUE(graphIsSound(*g));
}

TEST_F(Rewriting, KeptPredecessorOfAReferencedVertexIsJoinedToTheReferrer)
{
    // Edge 3 is deleted because it is not in the interface, but its source, vertex 1, is kept. The
    // new vertex 5 refers to the deleted vertex 2, so the edge from the kept a is rebuilt to it.
    auto r = rule(R"(directed graphrule hand_over
{
	left-hand side
	{
		vertex 1 { label a }
		vertex @ 2 { label v }
		edge 3 : 1 -> 2
	}
	interface
	{
		vertex 1 <-> 4
	}
	right-hand side
	{
		vertex 4 { label * }
		vertex 5 @ 2 { label w }
	}
})");
    auto g = host("directed graph { vertex 1 { label a } vertex 2 { label v } edge 1 -> 2 }");
    // Mode 1 with a single possible match. Afterwards the host still holds one edge a→w, now
    // ending at the new vertex in position 2.
    EXPECT_EQ(0, g->apply(r.get(), 1, nullptr));
    EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label a
	}

	vertex 2 {
		label w
	}


	edge 1 -> 2
}
)",
              text(*g));
}

TEST_F(Rewriting, DanglingConditionPassesOverVerticesWithEdges)
{
    // Deletes any one vertex and keeps nothing. A vertex with an edge cannot be removed this way,
    // so among a, b and c only the isolated c can go.
    auto r = rule(R"(directed graphrule remove { left-hand side { vertex 1 { label * } }
		interface { } right-hand side { } })");
    // All three modes must delete c and nothing else, including mode 2, which might otherwise try
    // more than one match.
    for (int mode : {0, 1, 2}) {
        auto g = host("directed graph { vertex 1 { label a } vertex 2 { label b } vertex 3 { label c } edge 1 -> 2 }");
        EXPECT_EQ(0, g->apply(r.get(), mode, nullptr)) << mode;
        // The comparator returns 1 when a sorts before b, restoring a, b order so the text
        // comparison does not depend on the shuffle.
        if (mode == 1)  // the search shuffled the vertex list
            g->getVertices()->sort([](DirectedGraphVertex** a, DirectedGraphVertex** b) {
                return (*a)->label() < (*b)->label() ? 1 : 0;
            });
        EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label a
	}

	vertex 2 {
		label b
	}


	edge 1 -> 2
}
)",
                  text(*g))
            << mode;
    }
    // Both vertices have an edge, so every match fails the dangling condition.
    auto g = host("directed graph { vertex 1 vertex 2 edge 1 -> 2 }");
    Recorder events;
    // Mode 0 reports 4 (no acceptable match), mode 1 reports 3 (no match), and mode 2 reports 0
    // with nothing applied. None of the three emits an event, and nothing is removed.
    EXPECT_EQ(4, g->apply(r.get(), 0, &events));
    EXPECT_EQ(3, g->apply(r.get(), 1, &events));
    EXPECT_EQ(0, g->apply(r.get(), 2, &events));
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(2, g->vertexCount());
}

TEST_F(Rewriting, EmptyLeftHandSideAddsItsRightHandSideOnceInEveryMode)
{
    // An empty left-hand side matches once, with nothing to bind. Each application adds a labelled
    // vertex with k = 3, a bare vertex, and an edge between them.
    auto r = rule(R"(directed graphrule create { left-hand side { } interface { }
		right-hand side { vertex 1 { label n integer k = 3 } vertex 2 edge 3 : 1 -> 2 } })");
    auto g = host("directed graph { vertex 1 { label old } }");
    Recorder events;
    // Mode 9 is not one of the modes the result-code test accepts, yet an empty left-hand side is
    // applied and returns 0.
    EXPECT_EQ(0, g->apply(r.get(), 9, &events));
    // Only two events arrive, without the match event, and none of them carries a rule, a match or
    // any further data.
    ASSERT_EQ((std::vector<int>{2002, 2001}), events.numbers());
    for (const auto& e : events.events)
        EXPECT_TRUE(!e.data1 && !e.data2 && e.restNull);
    // The new vertices are appended after the old one, as 2 and 3, with the edge between them.
    EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label old
	}

	vertex 2 {
		label n
		integer k = 3
	}

	vertex 3 {
	}


	edge 2 -> 3
}
)",
              text(*g));
    events.events.clear();
    // A null morphism is accepted here because the left-hand side needs no pairs. It emits a
    // single event and adds two more vertices, giving 1 + 2 + 2 = 5.
    EXPECT_EQ(0, g->apply(r.get(), static_cast<GraphMorphism*>(nullptr), &events));
    EXPECT_EQ((std::vector<int>{2002}), events.numbers());
    EXPECT_EQ(5, g->vertexCount());
}

// ---- result codes and events --------------------------------------------------------------

namespace {

// A rule that is not a directed-graph rule, used to reach the result code for a rule of another
// class.
class OtherRule : public GraphRule {
public:
    OtherRule() : GraphRule("SomeOtherRule") {}
};

}  // namespace

TEST_F(Rewriting, ResultCodesAndTheirEvents)
{
    // Each rule below is built to produce one result code from the same start graph.
    auto inc = rule(increment);
    // The interface maps vertex 1 to vertex 9, which does not exist on the right-hand side, so the
    // rule is inconsistent.
    auto broken = rule(R"(directed graphrule broken { left-hand side { vertex 1 }
		interface { vertex 1 <-> 9 } right-hand side { vertex 2 } })");
    // The host's w is the real 2.5. The test expects computing the integer n = [v.w] to fail the
    // step after the match event.
    auto bad = rule(R"(directed graphrule bad { left-hand side { vertex 1 = v { label * } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { integer n = [v.w] } } })");
    // The host's n is 5, so the condition n > 100 rejects the only match.
    auto guarded = rule(R"(directed graphrule guarded { left-hand side { vertex 1 = v { label * } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 }
		application condition = [v.n > 100] })");
    // The start graph has no vertex labelled b, so this rule never matches.
    auto onB = rule(R"(directed graphrule onB { left-hand side { vertex 1 { label b } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 } })");
    OtherRule other;
    const std::string start = "directed graph { vertex 1 { label a integer n = 5 real w = 2.5 } }";
    struct Case {
        const char* what;
        GraphRule* rule;
        int mode;
        int code;
        // The expected event numbers. An empty list means no event at all.
        std::vector<int> events;
    } cases[] = {
        {"applied", inc.get(), 0, 0, {2000, 2002, 2001}},
        {"null rule", nullptr, 0, 1, {}},
        {"not consistent", broken.get(), 0, 2, {}},
        {"no match, mode 1", onB.get(), 1, 3, {}},
        {"no match, mode 2", onB.get(), 2, 3, {}},
        {"no acceptable match, mode 0", guarded.get(), 0, 4, {}},
        {"no acceptable match, mode 1", guarded.get(), 1, 3, {}},
        {"no acceptable match, mode 2", guarded.get(), 2, 0, {}},
        {"step failed", bad.get(), 0, 5, {2000}},
        {"mode not recognised", inc.get(), 3, 6, {}},
        {"other class", &other, 0, 7, {}},
    };
    // Each case gets a fresh host. For every code other than 0, the graph text must equal the text
    // taken before the call, including after the failed step that already emitted the match event.
    for (const Case& c : cases) {
        auto g = host(start);
        std::string before = text(*g);
        Recorder events;
        EXPECT_EQ(c.code, g->apply(c.rule, c.mode, &events)) << c.what;
        EXPECT_EQ(c.events, events.numbers()) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(before, text(*g)) << c.what;
        }
    }
}

TEST_F(Rewriting, EventsCarryTheWholeRuleAndTheMatch)
{
    auto r = rule(increment);
    // Vertex 2 has no label, so only vertex 1 matches the wildcard. The rule deletes and adds
    // nothing, so the count stays at 2 while the step runs.
    auto g = host("directed graph { vertex 1 { label a integer n = 5 } vertex 2 }");
    Recorder events;
    int verticesAtIntermediate = -1;
    // Records the vertex count at the moment of the intermediate event, that is, while the step is
    // in progress.
    events.onEvent = [&](int e) {
        if (e == GraphObserver::IntermediateGraph)
            verticesAtIntermediate = g->vertexCount();
    };
    ASSERT_EQ(0, g->apply(r.get(), 0, &events));
    ASSERT_EQ(3u, events.events.size());
    // The first event carries the rule itself as its first datum and the match as its second. The
    // last event repeats both, and the middle event carries neither.
    EXPECT_EQ(static_cast<void*>(r.get()), events.events[0].data1);
    EXPECT_EQ(events.events[0].data1, events.events[2].data1);
    EXPECT_EQ(events.events[0].data2, events.events[2].data2);
    EXPECT_NE(nullptr, events.events[0].data2);
    EXPECT_TRUE(!events.events[1].data1 && !events.events[1].data2);
    EXPECT_EQ(2, verticesAtIntermediate);
}

TEST_F(Rewriting, ApplyingAtAGivenMatch)
{
    auto r = rule(increment);
    // Two candidate vertices. The given morphism chooses the second one, so only it is rewritten.
    auto g = host("directed graph { vertex 1 { integer n = 1 } vertex 2 { integer n = 10 } }");
    GraphMorphism m;
    m.addVertexPair(r->leftSide()->vertexAt(0), vertexAtPosition(*g, 1));
    Recorder events;
    EXPECT_EQ(0, g->apply(r.get(), &m, &events));
    EXPECT_EQ((std::vector<int>{2000, 2002, 2001}), events.numbers());
    // 10 + 1 = 11 at the chosen vertex, while the other vertex keeps 1.
    EXPECT_EQ(11, static_cast<IntegerAttribute*>(vertexAtPosition(*g, 1)->findAttribute("n"))->value());
    EXPECT_EQ(1, static_cast<IntegerAttribute*>(vertexAtPosition(*g, 0)->findAttribute("n"))->value());

    // Matches that are not complete matches of the rule into this graph.
    DirectedGraph elsewhere;
    DirectedGraphVertex* foreign = elsewhere.addVertex();
    // Each of these is incomplete or wrong for this graph: no pairs, a pair into another graph, or
    // two images for one rule vertex added without the usual check.
    GraphMorphism empty, wrongHost, twice;
    wrongHost.addVertexPair(r->leftSide()->vertexAt(0), foreign);
    twice.addVertexPairUnchecked(r->leftSide()->vertexAt(0), vertexAtPosition(*g, 0));
    twice.addVertexPairUnchecked(r->leftSide()->vertexAt(0), vertexAtPosition(*g, 1));
    events.events.clear();
    // All four, including a null morphism for a rule whose left-hand side is not empty, are
    // refused with 4 and no event.
    for (GraphMorphism* bad : {&empty, &wrongHost, &twice, static_cast<GraphMorphism*>(nullptr)})
        EXPECT_EQ(4, g->apply(r.get(), bad, &events));
    EXPECT_TRUE(events.events.empty());

    // A given match that fails the condition.
    auto guarded = rule(R"(directed graphrule guarded { left-hand side { vertex 1 = v }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 }
		application condition = [v.n > 5] })");
    // A given match to the vertex with n = 1 fails the condition v.n > 5, giving the same 4
    // without events as an unusable morphism.
    GraphMorphism low;
    low.addVertexPair(guarded->leftSide()->vertexAt(0), vertexAtPosition(*g, 0));
    EXPECT_EQ(4, g->apply(guarded.get(), &low, &events));
    EXPECT_TRUE(events.events.empty());
}

// ---- mode 2 --------------------------------------------------------------------------------

TEST_F(Rewriting, ModeTwoGivesEveryOldVertexOneNewNeighbour)
{
    // Keeps each vertex and adds a leaf with an edge to it. Mode 2 applies this at every old
    // vertex once, never at the leaves it created.
    auto r = rule(R"(directed graphrule sprout { left-hand side { vertex 1 { label * } }
		interface { vertex 1 <-> 2 }
		right-hand side { vertex 2 { label * } vertex 3 { label leaf } edge 4 : 2 -> 3 } })");
    auto g = host("directed graph { vertex 1 { label a } vertex 2 { label b } vertex 3 { label c } edge 1 -> 2 }");
    Recorder events;
    // From 3 vertices and 1 edge to 6 and 4, with one full three-event step per old vertex.
    EXPECT_EQ(0, g->apply(r.get(), 2, &events));
    EXPECT_EQ(6, g->vertexCount());
    EXPECT_EQ(4, g->edgeCount());
    EXPECT_EQ((std::vector<int>{2000, 2002, 2001, 2000, 2002, 2001, 2000, 2002, 2001}), events.numbers());
    // The leaves are appended in the order of the vertices they hang from, so old vertex i points
    // to vertex 3 + i.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(1, vertexAtPosition(*g, i)->countEdgesTo(vertexAtPosition(*g, 3 + i))) << i;
    // No leaf has an outgoing edge, which shows that no leaf was itself matched.
    for (int i = 3; i < 6; i++)
        EXPECT_EQ(0, vertexAtPosition(*g, i)->outDegree()) << i;
}

TEST_F(Rewriting, ModeTwoSkipsMatchesThatOverlapAnAppliedOne)
{
    // Any two distinct vertices match, in either order, and an edge is added from the first to the
    // second.
    auto r = rule(R"(directed graphrule link { left-hand side { vertex 1 { label * } vertex 2 { label * } }
		interface { vertex 1 <-> 3 vertex 2 <-> 4 }
		right-hand side { vertex 3 { label * } vertex 4 { label * } edge 5 : 3 -> 4 } })");
    auto g = host("directed graph { vertex 1 { label a } vertex 2 { label b } }");
    EXPECT_EQ(0, g->apply(r.get(), 2, nullptr));
    // The matches (a, b) and (b, a) share their vertices: only the first is applied.
    EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label a
	}

	vertex 2 {
		label b
	}


	edge 1 -> 2
}
)",
              text(*g));
}

TEST_F(Rewriting, ModeTwoStopsAtAFailedStepKeepingEarlierOnes)
{
    // Halves n at every vertex in mode 2. The step at the vertex whose n is a string fails, and
    // mode 2 stops there.
    auto r = rule(R"(directed graphrule halve { left-hand side { vertex 1 = v { label * } }
		interface { vertex 1 <-> 2 }
		right-hand side { vertex 2 { label * integer n = [v.n / 2] } } })");
    // Expected sequence: 8 becomes 4, vertex 2 fails the step, and vertex 3 is never reached.
    auto g = host("directed graph { vertex 1 { integer n = 8 } vertex 2 { string n = \"x\" } vertex 3 { integer n = 6 } }");
    Recorder events;
    // Code 5, after one whole step and one match event.
    EXPECT_EQ(5, g->apply(r.get(), 2, &events));
    EXPECT_EQ((std::vector<int>{2000, 2002, 2001, 2000}), events.numbers());
    // The first step stays applied, so a failure in mode 2 does not undo earlier steps.
    EXPECT_EQ(4, static_cast<IntegerAttribute*>(vertexAtPosition(*g, 0)->findAttribute("n"))->value());
    // The vertex after the failure is untouched.
    EXPECT_EQ(6, static_cast<IntegerAttribute*>(vertexAtPosition(*g, 2)->findAttribute("n"))->value());
}

// ---- all or nothing ---------------------------------------------------------------------------

TEST_F(Rewriting, FailedStepLeavesTheGraphAsItWas)
{
    // The step would delete the edge and vertex 2, relabel attributes on the kept vertex, and add
    // a vertex with n = [v.w]. The test expects this to fail, and none of those changes may
    // remain.
    auto r = rule(R"(directed graphrule swap { left-hand side { vertex 1 = v vertex 2 edge 3 : 1 -> 2 }
		interface { vertex 1 <-> 4 }
		right-hand side { vertex 4 { integer k = [v.n] } vertex 5 { integer n = [v.w] } edge 6 : 5 -> 4 } })");
    auto g = host("directed graph { vertex 1 { integer n = 1 real w = 0.5 } vertex 2 edge 1 -> 2 }");
    std::string before = text(*g);
    Recorder events;
    EXPECT_EQ(5, g->apply(r.get(), 0, &events));
    EXPECT_EQ((std::vector<int>{2000}), events.numbers());
    EXPECT_EQ(before, text(*g));
    // No vertex may keep an attribute named __ID__ after the failure.
    for (auto* v : *g->getVertices())
        EXPECT_FALSE(v->findAttribute("__ID__"));
}

TEST_F(Rewriting, FailedStepWithReferencesLeavesNoRecords)
{
    // Deletes the referenced vertex and adds a referrer whose attribute names a missing binding.
    // The step is expected to fail.
    auto failing = rule(R"(directed graphrule failing { left-hand side { vertex @ 1 = v }
		interface { } right-hand side { vertex 2 @ 1 { integer n = [v.missing] } } })");
    auto plain = rule(R"(directed graphrule plain { left-hand side { vertex 1 { label * } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label * } } })");
    auto g = host("directed graph { vertex 1 vertex 2 edge 1 -> 2 }");
    Recorder events;
    EXPECT_EQ(5, g->apply(failing.get(), 0, &events));
    // After the failure, the host holds no neighbourhood record for the rule's referenced vertex.
    EXPECT_EQ(nullptr, g->findNeighbourhood(failing->leftSide()->vertexAt(0)));
    events.events.clear();
    // A plain rule on the same host then runs its normal three events. The edge is still there, so
    // the failed step deleted nothing.
    EXPECT_EQ(0, g->apply(plain.get(), 0, &events));
    EXPECT_EQ((std::vector<int>{2000, 2002, 2001}), events.numbers());
    EXPECT_EQ(1, g->edgeCount());
}

TEST_F(Rewriting, MergingRuleFailsWithoutChange)
{
    // The rule is built by hand because it merges two left-hand vertices into one right-hand
    // vertex through unchecked pairs.
    auto* left = new DirectedGraph();
    auto* right = new DirectedGraph();
    auto* interface = new GraphMorphism();
    DirectedGraphVertex* a = vertex(*left, "*");
    DirectedGraphVertex* b = vertex(*left, "*");
    DirectedGraphVertex* c = vertex(*right, "*");
    interface->addVertexPairUnchecked(a, c);
    interface->addVertexPairUnchecked(b, c);
    DirectedGraphRule r("merge", left, interface, right);
    // isConsistent returns 1 for this rule, so the refusal happens only once the step runs.
    ASSERT_EQ(1, r.isConsistent());
    auto g = host("directed graph { vertex 1 vertex 2 }");
    Recorder events;
    // Code 5 after the match event, and both host vertices remain.
    EXPECT_EQ(5, g->apply(&r, 0, &events));
    EXPECT_EQ((std::vector<int>{2000}), events.numbers());
    EXPECT_EQ(2, g->vertexCount());
}

// Rules the interface alone cannot make safe are refused before anything
// changes: a kept edge whose end is deleted, a kept referring vertex, a
// reference to a vertex outside the left-hand side.
TEST_F(Rewriting, InconsistentRulesAreRefusedWithCodeTwo)
{
    // Fresh left-hand side, right-hand side and interface for each variant, allocated by the
    // member initializers whenever a Built is made.
    struct Built {
        DirectedGraph* left = new DirectedGraph();
        DirectedGraph* right = new DirectedGraph();
        GraphMorphism* interface = new GraphMorphism();
    };
    // Both sides are two vertices joined by an edge, and l1 is always kept as r1. The switch adds
    // pairs and references after the rule object exists, so the rule must read them when apply is
    // called.
    auto make = [](int which) {
        Built b;
        DirectedGraphVertex* l1 = vertex(*b.left, "*");
        DirectedGraphVertex* l2 = vertex(*b.left, "*");
        DirectedGraphEdge* le = edge(*b.left, l1, l2);
        DirectedGraphVertex* r1 = vertex(*b.right, "*");
        DirectedGraphVertex* r2 = vertex(*b.right, "*");
        DirectedGraphEdge* re = edge(*b.right, r1, r2);
        b.interface->addVertexPair(l1, r1);
        auto* rule = new DirectedGraphRule("r", b.left, b.interface, b.right);
        switch (which) {
        case 0:  // keeps the edge, deletes its target
            b.interface->addEdgePair(le, re);
            break;
        case 1:  // the referring vertex r1 is kept
            b.interface->addVertexPair(l2, r2);
            b.interface->addEdgePair(le, re);
            rule->addReference(l2);
            rule->addReferring(l2, r1);
            break;
        case 2:  // a reference to a right-hand-side vertex
            b.interface->addVertexPair(l2, r2);
            rule->addReference(r2);
            break;
        // The control case: with everything kept the rule is consistent and applies with the usual
        // three events.
        default:  // consistent: the edge and both its ends are kept
            b.interface->addVertexPair(l2, r2);
            b.interface->addEdgePair(le, re);
        }
        return std::unique_ptr<DirectedGraphRule>(rule);
    };
    for (int which = 0; which < 4; which++) {
        auto r = make(which);
        auto g = host("directed graph { vertex 1 vertex 2 edge 1 -> 2 }");
        Recorder events;
        // Variants 0 to 2 give 2 and no events. The host stays sound in every variant.
        EXPECT_EQ(which < 3 ? 2 : 0, g->apply(r.get(), 0, &events)) << which;
        EXPECT_EQ(which < 3 ? 0u : 3u, events.events.size()) << which;
        EXPECT_TRUE(graphIsSound(*g));
    }
}

namespace {

// The labels of g's vertices in list order, then its edges as
// "source>target:label" by vertex positions.
std::string outline(DirectedGraph& g)
{
    // For example, "a n | 0>1:e". Every label is followed by a space, and with no edges the text
    // ends in "|", as in "b |".
    std::string out;
    for (auto* v : vertices(g))
        out += std::string(v->label().cstr()) + " ";
    out += "|";
    for (auto* e : edges(g))
        out += " " + std::to_string(g.indexOfVertex(e->getSource())) + ">"
               + std::to_string(g.indexOfVertex(e->getTarget())) + ":" + e->label().cstr();
    return out;
}

}  // namespace

// A rule edited between its steps (edges replaced, interface pairs dropped or
// moved, vertices added, the right-hand side reordered) rewrites as its new content says,
// each step at a fresh host vertex "a".
TEST_F(Rewriting, EditsOfTheRuleBetweenStepsTakeEffect)
{
    // Keeps the host vertex a and adds n with an edge labelled e. The edits below accumulate, so
    // each row starts from the rule the previous rows left.
    auto r = rule(R"(directed graphrule edit { left-hand side { vertex 1 { label a } }
		interface { vertex 1 <-> 2 }
		right-hand side { vertex 2 { label * } vertex 3 { label n } edge 4 : 2 -> 3 { label e } } })");
    DirectedGraph* right = r->rightSide();
    DirectedGraphVertex* left1 = vertexAtPosition(*r->leftSide(), 0);
    DirectedGraphVertex* v2 = vertexAtPosition(*right, 0);
    DirectedGraphVertex* v3 = vertexAtPosition(*right, 1);
    // The interface's vertex pairs, edited directly by two of the rows.
    List<MorphismPair>* pairs = r->interface()->getVertexPairs();
    const struct {
        const char* name;
        std::function<void()> edit;
        const char* expected;
    } steps[] = {
        {"as read", [] {}, "a n | 0>1:e"},
        {"edge reversed",
         [&] {
             // The edge becomes v3→v2, labelled r.
             right->removeEdge(edgeAtPosition(*right, 0));
             right->addEdge(v3, v2)->setLabel("r");
         },
         "a n | 1>0:r"},
        {"pair dropped", [&] { pairs->clear(); }, "* n | 1>0:r"},
        {"pair to the other vertex", [&] { pairs->append({left1, v3}); }, "n * | 0>1:r"},
        {"vertex and edge added",
         [&] {
             // x and an edge x→n are added, and x lands after the existing new vertex.
             DirectedGraphVertex* x = right->addVertex();
             x->setLabel("x");
             right->addEdge(x, v3)->setLabel("y");
         },
         "n * x | 0>1:r 2>0:y"},
        {"vertices reordered",
         [&] { right->getVertices()->sort([](auto* a, auto* b) { return (*a)->label() > (*b)->label(); }); },
         "n x * | 0>2:r 1>0:y"},
    };
    for (const auto& step : steps) {
        step.edit();
        auto g = host("directed graph { vertex 1 { label a } }");
        // Each row uses a fresh one-vertex host, so only the rule's state carries over between
        // rows.
        ASSERT_EQ(DirectedGraph::Applied, g->apply(r.get(), 0, nullptr)) << step.name;
        EXPECT_EQ(step.expected, outline(*g)) << step.name;
        EXPECT_TRUE(graphIsSound(*g)) << step.name;
    }
}

// Elements added to the left-hand side after the rule's first step, outside
// the interface, are deleted at the next step: a rule that kept its whole
// left-hand side before need not keep it now.
TEST_F(Rewriting, LeftHandSideGrownBetweenStepsDeletesTheNewElements)
{
    enum Edge { none, toAdded, loop };
    const struct {
        const char* name;
        bool vertex;  // a vertex "d" added
        Edge edge;    // an edge "e" from the kept vertex added
        const char* host;
        const char* expected;
    } cases[] = {
        {"vertex added", true, none, "directed graph { vertex 1 { label a } vertex 2 { label d } vertex 3 { label c } }",
         "b c |"},
        {"vertex and edge added", true, toAdded,
         "directed graph { vertex 1 { label a } vertex 2 { label d } vertex 3 { label c } edge 1 -> 2 { label e } }",
         "b c |"},
        {"loop at the kept vertex added", false, loop,
         "directed graph { vertex 1 { label a } vertex 2 { label c } edge 1 -> 1 { label e } edge 1 -> 2 { label e } }",
         "b c | 0>1:e"},
    };
    for (const auto& c : cases) {
        // The rule is rebuilt for every case. It keeps a and relabels it b.
        auto r = rule(R"(directed graphrule mark { left-hand side { vertex 1 { label a } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label b } } })");
        // The first application happens before the left-hand side is changed, so the later growth
        // comes after at least one step.
        auto first = host("directed graph { vertex 1 { label a } }");
        ASSERT_EQ(DirectedGraph::Applied, first->apply(r.get(), 0, nullptr)) << c.name;
        ASSERT_EQ("b |", outline(*first)) << c.name;

        DirectedGraph* left = r->leftSide();
        DirectedGraphVertex* kept = vertexAtPosition(*left, 0);
        DirectedGraphVertex* added = nullptr;
        if (c.vertex) {
            // The added vertex is outside the interface, so the next step must delete its image,
            // the host vertex d.
            added = left->addVertex();
            added->setLabel("d");
        }
        if (c.edge != none)
            left->addEdge(kept, c.edge == loop ? kept : added)->setLabel("e");
        auto g = host(c.host);
        ASSERT_EQ(DirectedGraph::Applied, g->apply(r.get(), 0, nullptr)) << c.name;
        // d and any edge to it are gone, c is untouched, and in the loop case only the matched
        // loop goes while the a→c edge stays.
        EXPECT_EQ(c.expected, outline(*g)) << c.name;
        EXPECT_TRUE(graphIsSound(*g)) << c.name;
    }
}

// Only the label "*" itself leaves a kept vertex's label as it is; labels
// that merely start or end with "*" are given to it.
TEST_F(Rewriting, KeptVertexTakesEveryLabelButTheWildcard)
{
    const struct {
        const char* ruleLabel;
        const char* expected;
    } cases[] = {{"*", "a |"}, {"*x", "*x |"}, {"x*", "x* |"}, {"**", "** |"}};
    for (const auto& c : cases) {
        auto r = rule(R"(directed graphrule mark { left-hand side { vertex 1 { label a } }
		interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label b } } })");
        // Overwrites the right-hand label b with the case's text before the only step.
        vertexAtPosition(*r->rightSide(), 0)->setLabel(c.ruleLabel);
        auto g = host("directed graph { vertex 1 { label a } }");
        ASSERT_EQ(DirectedGraph::Applied, g->apply(r.get(), 0, nullptr)) << c.ruleLabel;
        EXPECT_EQ(c.expected, outline(*g)) << c.ruleLabel;
    }
}

TEST_F(Rewriting, NoTemporaryNumbersAfterAStep)
{
    auto r = rule(R"(directed graphrule grow { left-hand side { vertex 1 { label * } }
		interface { vertex 1 <-> 2 }
		right-hand side { vertex 2 { label * } vertex 3 vertex 4 edge 5 : 3 -> 4 edge 6 : 2 -> 3 } })");
    // Each mode 1 step adds two vertices, so three steps give 1 + 3·2 = 7.
    auto g = host("directed graph { vertex 1 }");
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(0, g->apply(r.get(), 1, nullptr));
    // Every kept and new vertex must end without an attribute named __ID__.
    for (auto* v : *g->getVertices())
        EXPECT_FALSE(v->findAttribute("__ID__"));
    EXPECT_EQ(7, g->vertexCount());
    EXPECT_TRUE(graphIsSound(*g));
}

namespace {

// The names and integer values of x's attributes, in list order.
std::string attributeNames(AttributedObject* x)
{
    // Names are separated by single spaces. Only integer attributes add "=value".
    std::string names;
    for (auto* a : *x->getAttributes()) {
        names += names.empty() ? "" : " ";
        names += a->name().cstr();
        if (a->isType(Attribute::IntegerType))
            names += "=" + std::to_string(static_cast<IntegerAttribute*>(a)->value());
    }
    return names;
}

// Appends attributes named "__ID__" (and a plain one) to the kept vertex
// while the step runs, after its deletions.
class AppendingObserver : public GraphObserver {
public:
    // Acts only on the intermediate event, and only when a target is set. For i = 0, 1, 2 it
    // appends __ID__=100, late=101 and __ID__=102.
    void notify(int event, void*, void*, void*, void*) override
    {
        if (event != IntermediateGraph || !target)
            return;
        for (int i = 0; i < appended; i++)
            target->getAttributes()->append(new IntegerAttribute(i % 2 ? "late" : "__ID__", 100 + i));
    }
    AttributedObject* target = nullptr;
    int appended = 0;
};

}  // namespace

// A kept vertex loses the first attribute named exactly "__ID__" that it
// carries when the step ends, wherever it stands and whoever put it there
// (the host, the rule, an observer during the step), and nothing else.
TEST_F(Rewriting, KeptVertexLosesItsFirstTemporaryNumberOnly)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> before;  // appended to the host vertex
        const char* computed;                              // the rule's attributes of the kept vertex
        int ruleNumber;                                    // > 0: the rule's vertex carries "__ID__" first
        int appendedDuringStep;
        const char* after;
    };
    // Host attributes come first, then any the observer appends during the step, then the rule's
    // new names. The first __ID__ among them is then removed: the host's own, the observer's 100
    // ahead of the rule's 7, or the rule's 7, which merges into a host __ID__ of the same kind.
    const std::vector<Case> cases = {
        {"none", {{"representation", 1}, {"position", 2}, {"__link__", 3}}, "", 0, 0,
         "representation=1 position=2 __link__=3"},
        {"the host's, in the middle", {{"scale", 1}, {"__ID__", 2}, {"__link__", 3}}, "", 0, 0, "scale=1 __link__=3"},
        {"the first of two", {{"__ID__", 1}, {"k", 2}, {"__ID__", 3}}, "", 0, 0, "k=2 __ID__=3"},
        {"names close to it stay", {{"__ID", 1}, {"__ID__x", 2}, {"_ID__", 3}, {"__id__", 4}, {"__ID_", 5}}, "", 0, 0,
         "__ID=1 __ID__x=2 _ID__=3 __id__=4 __ID_=5"},
        {"the rule's, appended", {{"a", 1}, {"b", 2}}, "integer c = 8", 7, 0, "a=1 b=2 c=8"},
        {"the rule's value in the host's", {{"a", 1}, {"__ID__", 2}}, "integer c = 8", 7, 0,
         "a=1 c=8"},
        {"an observer's, before the rule's", {{"a", 1}}, "integer c = 8", 7, 3, "a=1 late=101 __ID__=102 __ID__=7 c=8"},
        {"the host's before an observer's", {{"__ID__", 1}, {"a", 2}}, "", 0, 1, "a=2 __ID__=100"},
    };
    for (const Case& c : cases) {
        auto r = rule(std::string("directed graphrule stay { left-hand side { vertex 1 { label * } } "
                                  "interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label * ")
                      + c.computed + " } } }");
        auto g = host("directed graph { vertex 1 { label a } }");
        ASSERT_TRUE(r && g) << c.name;
        // Put ahead of the rule's other attributes, so the kept vertex receives __ID__ before c.
        if (c.ruleNumber > 0)
            r->rightSide()->vertexAt(0)->getAttributes()->prepend(new IntegerAttribute("__ID__", c.ruleNumber));
        DirectedGraphVertex* v = vertexAtPosition(*g, 0);
        for (auto& [name, value] : c.before)
            v->getAttributes()->append(new IntegerAttribute(name, value));
        AppendingObserver observer;
        // The observer appends to the host vertex itself, which the step keeps.
        observer.target = v;
        observer.appended = c.appendedDuringStep;
        EXPECT_EQ(0, g->apply(r.get(), 0, &observer)) << c.name;
        EXPECT_EQ(c.after, attributeNames(v)) << c.name;
        // The rule's wildcard label leaves the host's label a unchanged in every case.
        EXPECT_EQ(String("a"), v->label()) << c.name;
    }
}

// A name's stored length may run past a 0 inside its text; such a name is
// "__ID__" as far as String's comparison (and removeAttribute) goes, and goes
// with the step as any other temporary number does.
TEST_F(Rewriting, TemporaryNumberIsToldByItsTextNotItsStoredLength)
{
    auto r = rule("directed graphrule stay { left-hand side { vertex 1 { label * } } "
                  "interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label * } } }");
    auto g = host("directed graph { vertex 1 { label a } }");
    ASSERT_TRUE(r && g);
    DirectedGraphVertex* v = vertexAtPosition(*g, 0);
    // Seven stored characters, the last one 0.
    const String padded = String("__ID__") + String('\0');
    ASSERT_EQ(7, padded.length());
    v->getAttributes()->append(new IntegerAttribute("k", 1));
    v->getAttributes()->append(new IntegerAttribute(padded, 2));
    v->getAttributes()->append(new IntegerAttribute("z", 3));
    EXPECT_EQ(0, g->apply(r.get(), 0, nullptr));
    // Only the padded name is removed; k and z stay in order around it.
    EXPECT_EQ("k=1 z=3", attributeNames(v));
}

namespace {

// A plug-in's own kind: its names are copies of its own.
class PluginInteger : public IntegerAttribute {
public:
    using IntegerAttribute::IntegerAttribute;
};

// A labelled way of making one attribute named __ID__.
struct TemporaryNumberOrigin {
    std::string name;
    std::function<Attribute*()> make;  // a new attribute named "__ID__" the caller owns
};

// The ways a kind K makes an attribute named name: constructor, copy
// constructor, clone() and withSharedName(), each from no other such
// attribute that outlives the making.
template <class K, class V>
void addOrigins(std::vector<TemporaryNumberOrigin>& to, const std::string& kind, const String& name, V value)
{
    // Values are captured by copy, so the lambdas may outlive the call that made them.
    to.push_back({kind + " made", [=] { return new K(name, value); }});
    to.push_back({kind + " copied", [=] {
                      // The original is destroyed when the lambda returns, leaving the copy as the
                      // only such attribute.
                      K original(name, value);
                      return new K(original);
                  }});
    to.push_back({kind + " cloned", [=] {
                      K original(name, value);
                      return original.clone();
                  }});
    to.push_back({kind + " with a shared name", [=] { return K::withSharedName(name, value); }});
}

}  // namespace

// Wherever an attribute named "__ID__" comes from, a step takes it off the
// kept vertex that carries it (the step skips its walk only while no such
// attribute exists anywhere), and the process's count of them falls back as
// they go. Each origin is the only such attribute while its step runs.
TEST_F(Rewriting, TemporaryNumbersOfEveryOriginGoWithTheStep)
{
    // The process-wide count must start at zero. Otherwise every per-origin count below would be
    // off.
    ASSERT_EQ(0, Attribute::temporaryNumberCount()) << "an attribute named __ID__ outlived an earlier test";
    const String id("__ID__");
    const String padded = String("__ID__") + String('\0');  // "__ID__" to String's comparison
    // A two-element vector with only its first element set, used as the vector kind's value.
    Vector<double> vector(2);
    vector[0] = 1;
    // The eight origins listed here plus four from each of five kinds make 28 cases. Each is
    // appended between k and z on a fresh host.
    std::vector<TemporaryNumberOrigin> origins = {
        {"plain made", [&] { return new Attribute(id, 7); }},
        {"plain copied", [&] {
             Attribute original(id, 7);
             return new Attribute(original);
         }},
        {"plain cloned", [&] { return Attribute(id, 7).clone(); }},
        {"renamed", [&] {
             auto* a = new StringAttribute("k", "v");
             a->takeSharedName(id);
             return a;
         }},
        {"named as another", [&] {
             IntegerAttribute other(id, 1);
             auto* a = new RealAttribute(String(), 2.5);
             a->takeNameOf(other);
             return a;
         }},
        {"a plug-in kind renamed", [&] {
             auto* a = new PluginInteger("k", 1);
             a->takeSharedName(id);
             return a;
         }},
        {"padded, made", [&] { return new IntegerAttribute(padded, 1); }},
        {"padded, renamed", [&] {
             auto* a = new IntegerAttribute("k", 1);
             a->takeSharedName(padded);
             return a;
         }},
    };
    addOrigins<BooleanAttribute>(origins, "boolean", id, 1);
    addOrigins<IntegerAttribute>(origins, "integer", id, 2);
    addOrigins<RealAttribute>(origins, "real", id, 0.5);
    addOrigins<StringAttribute>(origins, "string", id, String("s"));
    addOrigins<VectorAttribute>(origins, "vector", id, vector);
    auto r = rule("directed graphrule stay { left-hand side { vertex 1 { label * } } "
                  "interface { vertex 1 <-> 2 } right-hand side { vertex 2 { label * } } }");
    ASSERT_TRUE(r);
    for (const TemporaryNumberOrigin& o : origins) {
        SCOPED_TRACE(o.name);
        auto g = host("directed graph { vertex 1 { label a integer k = 1 } }");
        ASSERT_TRUE(g);
        DirectedGraphVertex* v = vertexAtPosition(*g, 0);
        v->getAttributes()->append(o.make());
        v->getAttributes()->append(new IntegerAttribute("z", 3));
        // The made attribute is the only one alive, so the count is 1 before the step.
        EXPECT_EQ(1, Attribute::temporaryNumberCount());
        // The step must remove the attribute wherever it came from, leaving only k and z, and the
        // count drops back to 0.
        EXPECT_EQ(0, g->apply(r.get(), 0, nullptr));
        EXPECT_EQ("k=1 z=3", attributeNames(v));
        EXPECT_EQ(0, Attribute::temporaryNumberCount());
    }
    // Renamed away, one is no longer counted.
    std::unique_ptr<Attribute> renamed[] = {std::make_unique<IntegerAttribute>(id, 1),
                                            std::make_unique<PluginInteger>(padded, 1)};
    // Renaming to k must lower the count without the attribute being destroyed.
    for (auto& a : renamed)
        a->takeSharedName("k");
    EXPECT_EQ(0, Attribute::temporaryNumberCount());
    for (auto& a : renamed)
        a.reset();
    // Destroying attributes that no longer carry the name must not lower the count below zero.
    EXPECT_EQ(0, Attribute::temporaryNumberCount());
}

// A kept vertex and a kept edge take the computed attributes as
// mergeAttributes would into an element with attributes (same name and kind:
// the value; same name, other kind: unchanged; a new name: appended, and a
// later one of that name then assigns it) and as setAttributes would into one
// without (every one, duplicates too). Long names are copies of their own,
// short ones shared texts. (Duplicates come from a program: files give none.)
TEST_F(Rewriting, KeptElementsMergeTheComputedAttributes)
{
    // The same attributes are given to the kept vertex and to the kept edge. The edge's
    // expressions also read v, the bound source vertex.
    const struct {
        const char* name;
        const char* host;  // the host vertex's and edge's attributes
        const char* rule;  // the rule's kept vertex's and edge's, then
        std::vector<std::pair<const char*, int>> appended;
        const char* after;
    } cases[] = {
        {"set into none", "", "integer a = 1", {{"a", 2}}, "a=1 a=2"},
        {"merged", "integer a_long_attribute_name = 5 integer k = 1",
         "integer a_long_attribute_name = [v.a_long_attribute_name + 1] integer b = 3 integer another_long_name = 8",
         {{"b", 4}, {"another_long_name", 9}}, "a_long_attribute_name=6 k=1 b=4 another_long_name=9"},
        {"another kind stays", "integer a = 5", "real a = 1.5 integer c = 7", {}, "a=5 c=7"},
    };
    for (const auto& c : cases) {
        auto r = rule(std::string("directed graphrule keep { left-hand side { vertex 1 = v { label * } vertex 2 { label * } "
                                  "edge 3 : 1 -> 2 { label * } } interface { vertex 1 <-> 4 vertex 2 <-> 5 edge 3 <-> 6 } "
                                  "right-hand side { vertex 4 { label * ")
                      + c.rule + " } vertex 5 { label * } edge 6 : 4 -> 5 { label * " + c.rule + " } } }");
        auto g = host(std::string("directed graph { vertex 1 { label h ") + c.host + " } vertex 2 edge 1 -> 2 { "
                      + c.host + " } }");
        ASSERT_TRUE(r && g) << c.name;
        // Appends to both the rule's kept vertex and its kept edge, after the attributes parsed
        // from the text.
        for (AttributedObject* x : {static_cast<AttributedObject*>(r->rightSide()->vertexAt(0)),
                                    static_cast<AttributedObject*>(edgeAtPosition(*r->rightSide(), 0))})
            for (auto& [name, value] : c.appended)
                x->getAttributes()->append(new IntegerAttribute(name, value));
        ASSERT_EQ(0, g->apply(r.get(), 0, nullptr)) << c.name;
        EXPECT_EQ(c.after, attributeNames(vertexAtPosition(*g, 0))) << c.name;
        EXPECT_EQ(c.after, attributeNames(edgeAtPosition(*g, 0))) << c.name;
    }
}

// ---- the example rules ------------------------------------------------------------------------

namespace {

std::string example(const char* name)
{
    // Example files are read from the source tree, not from the temporary directory.
    return std::string(ZX_SOURCE_DIR) + "/examples/" + name;
}

}  // namespace

TEST_F(Rewriting, ExampleRulesApplyToTheExampleGraphs)
{
    // Loads one example rule and one example graph, recording any load failure under the file's
    // name.
    auto load = [](const char* ruleName, const char* graphName, DirectedGraphRule& r, DirectedGraph& g) {
        EXPECT_TRUE(r.load(example(ruleName).c_str())) << ruleName;
        EXPECT_TRUE(g.load(example(graphName).c_str())) << graphName;
    };
    {
        DirectedGraphRule r;
        DirectedGraph g;
        load("rules/grandchild.drl", "graphs/family.dg", r, g);
        // Mode 2 over the example graph must add exactly one edge, found at position 3, with the
        // integer attribute years equal to 54.
        EXPECT_EQ(0, g.apply(&r, 2, nullptr));
        DirectedGraphEdge* added = edgeAtPosition(g, 3);
        ASSERT_NE(nullptr, added);
        EXPECT_EQ(String("grandchild"), added->label());
        EXPECT_EQ(54, static_cast<IntegerAttribute*>(added->findAttribute("years"))->value());
        EXPECT_EQ(4, g.edgeCount());
    }
    {
        DirectedGraphRule r;
        DirectedGraph g;
        load("rules/subdivide.drl", "graphs/triangle.dg", r, g);
        EXPECT_EQ(0, g.apply(&r, 0, nullptr));
        EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label A
		vector position = (-2 0.5 -2)
	}

	vertex 2 {
		label B
		vector position = (1.2 0.5 -2)
	}

	vertex 3 {
		label C
		vector position = (-0.4 3.1 -3.3)
	}

	vertex 4 {
		label Middle
		string between = "AB"
		vector position = (-0.4 1.7 -2.6)
	}


	edge 2 -> 3

	edge 3 -> 1

	edge 1 -> 4

	edge 4 -> 2
}
)",
                  text(g));
    }
    {
        DirectedGraphRule r;
        DirectedGraph g;
        load("rules/shorten_green.drl", "graphs/traffic.dg", r, g);
        int steps = 0;
        // Applies until a call returns nonzero, counting successful steps. Exactly three must
        // succeed, and the next call must report 4.
        while (g.apply(&r, 0, nullptr) == 0)
            steps++;
        EXPECT_EQ(3, steps);
        EXPECT_EQ(4, g.apply(&r, 0, nullptr));
    }
    {
        DirectedGraphRule r;
        DirectedGraph g;
        load("rules/replace_hub.drl", "graphs/loops.dg", r, g);
        EXPECT_EQ(0, g.apply(&r, 0, nullptr));
        EXPECT_EQ(R"(directed graph
{

	vertex 1 {
		label *
		vector position = (1.2 0.5 -2)
	}

	vertex 2 {
		vector position = (-0.4 2.9 -3.2)
	}

	vertex 3 {
		label Centre
	}


	edge 1 -> 2

	edge 3 -> 1

	edge 3 -> 1

	edge 2 -> 3
}
)",
                  text(g));
    }
    {
        DirectedGraphRule r;
        DirectedGraph g;
        load("rules/new_person.drl", "graphs/family.dg", r, g);
        // Mode 1 must leave the example graph with five vertices.
        EXPECT_EQ(0, g.apply(&r, 1, nullptr));
        EXPECT_EQ(5, g.vertexCount());
    }
}

// An observer that removes a matched element on hearing of the match (event
// 2000) leaves the step a match that is no longer whole: the step fails and
// changes nothing more, in the modes that search for themselves too.
TEST_F(Rewriting, MatchBrokenByTheObserverFailsTheStep)
{
    // Keeps a and b, deletes the edge between them, and adds a vertex labelled new. The observer
    // deletes that edge first, so the match is incomplete when the step acts on it.
    auto cut = rule(R"(directed graphrule cut { left-hand side { vertex 1 { label a } vertex 2 { label b }
		edge 3 : 1 -> 2 { label e } } interface { vertex 1 <-> 4 vertex 2 <-> 5 }
		right-hand side { vertex 4 { label * } vertex 5 { label * } vertex 6 { label new } } })");
    for (int mode : {0, 1, 2}) {
        auto g = host("directed graph { vertex 1 { label a } vertex 2 { label b } edge 1 -> 2 { label e } }");
        Recorder events;
        // The first edge is the only edge, namely the matched one.
        events.onEvent = [&](int event) {
            if (event == 2000)
                g->removeEdge(*g->getEdges()->first());
        };
        // Every mode returns 5 after the match event alone. The vertex new is never added, and the
        // only change is the observer's own removal of the edge.
        EXPECT_EQ(5, g->apply(cut.get(), mode, &events)) << "mode " << mode;
        EXPECT_EQ(std::vector<int>{2000}, events.numbers()) << "mode " << mode;
        EXPECT_EQ(2, g->vertexCount());
        EXPECT_EQ(0, g->edgeCount());
    }
}
