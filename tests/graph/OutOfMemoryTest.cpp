// Running out of memory in a rewriting step and in the writers: every
// allocation is made to fail in turn (tests/support/AllocationFaults.h), and
// each time the step happens completely or not at all, and a file is written
// completely or left as it was.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <new>
#include <set>
#include <vector>

#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "graph/internal/PointerMap.h"
#include "tests/graph/support/RuleTestSupport.h"
#include "tests/support/AllocationFaults.h"

using namespace zxtest;

namespace {

// Keeps a (relabelled, values taken over, an attribute added) and its loop
// (relabelled, an attribute added), deletes b with the edge to it and the
// hub h, makes c, which refers to h, and an edge from a to c.
const char* const mixRule = R"(directed graphrule mix
{
	left-hand side
	{
		vertex 1 = a { label A }
		vertex 2 { label B }
		vertex @ 3 { label H }
		edge 4 : 1 -> 2 { label e }
		edge 5 : 1 -> 1 { label l }
	}
	interface
	{
		vertex 1 <-> 11
		edge 5 <-> 15
	}
	right-hand side
	{
		vertex 11
		{
			label A2
			string s = [a.s + "!"]
			integer n = [a.n + 1]
			vector w = (1 2 3)
			string t = "new"
		}
		vertex 14 @ 3 { label C integer k = [a.n * 2] }
		edge 15 : 11 -> 11 { label l2 integer m = 7 }
		edge 16 : 11 -> 14 { label g real r = 1.5 }
	}
})";

const char* const mixHost = R"(directed graph
{
	vertex 1 { label A string s = "old" integer n = 4 vector w = (9 9) }
	vertex 2 { label B }
	vertex 3 { label H }
	vertex 4 { label X }
	vertex 5 { label Y }
	edge 1 -> 2 { label e }
	edge 1 -> 1 { label l }
	edge 3 -> 4
	edge 5 -> 3
	edge 1 -> 3
})";

// A search with shuffle leaves the vertex list in a random order: the
// vertices that were there before are put back in their old order, the new
// ones follow in list order, so that two results compare as text.
void normalizeOrder(DirectedGraph& g, const std::vector<DirectedGraphVertex*>& old)
{
    std::vector<DirectedGraphVertex*> order;
    for (DirectedGraphVertex* v : old)
        if (g.containsVertex(v))
            order.push_back(v);
    std::set<DirectedGraphVertex*> kept(order.begin(), order.end());
    for (DirectedGraphVertex* v : vertices(g))
        if (!kept.count(v))
            order.push_back(v);
    auto* n = const_cast<ListNode<DirectedGraphVertex*>*>(g.getVertices()->headNode());
    for (DirectedGraphVertex* v : order) {
        *n->item = v;
        n = n->next;
    }
}

// How a test applies the rule: to the host, at a match found beforehand
// (when the test asked for one) or null.
using Application = std::function<int(DirectedGraph&, DirectedGraphRule&, GraphMorphism*)>;

class StepMemory : public ::testing::Test {
protected:
    // Applies the rule to a fresh host with the n-th allocation of the
    // application failing, for every n in turn: each attempt either applies
    // the step completely (the host as without a failure) or fails it
    // (result 5, the host as it was).
    void everyFailureIsAllOrNothing(const Application& apply, bool matchFirst, const char* ruleText = mixRule,
                                    const char* hostText = mixHost, long leastFailures = 50)
    {
        auto rule = ruleFrom(dir, ruleText);
        ASSERT_TRUE(rule);
        std::unique_ptr<DirectedGraph> host;
        GraphMorphism match;
        auto prepare = [&] {
            host = graphFrom(dir, hostText);
            if (matchFirst) {
                ASSERT_EQ(1, host->findMatch(rule.get(), &match, 0));
            }
        };
        prepare();
        const std::string original = dgText(dir, *host);
        std::vector<DirectedGraphVertex*> old = vertices(*host);
        ASSERT_EQ(Graph::Applied, apply(*host, *rule, &match));
        normalizeOrder(*host, old);
        const std::string applied = dgText(dir, *host);

        int result = -1;
        long failures = forEachFailingAllocation(
            [&] {
                prepare();
                old = vertices(*host);
            },
            [&] { result = apply(*host, *rule, &match); },
            [&](long n, bool failed) {
                ASSERT_TRUE(graphIsSound(*host)) << "allocation " << n;
                normalizeOrder(*host, old);
                if (result == Graph::Applied) {
                    EXPECT_EQ(dgText(dir, *host), applied) << "allocation " << n;
                    return;
                }
                EXPECT_TRUE(failed) << "allocation " << n;
                EXPECT_EQ(result, Graph::StepFailed) << "allocation " << n;
                EXPECT_EQ(dgText(dir, *host), original) << "allocation " << n;
            });
        EXPECT_GT(failures, leastFailures);
    }

    TempDir dir;
    ConsoleCapture console;
};

}  // namespace

TEST_F(StepMemory, RandomMatchStepIsAllOrNothing)
{
    everyFailureIsAllOrNothing(
        [](DirectedGraph& g, DirectedGraphRule& r, GraphMorphism*) { return g.apply(&r, Graph::RandomMatch, nullptr); },
        false);
}

TEST_F(StepMemory, FirstMatchStepIsAllOrNothing)
{
    everyFailureIsAllOrNothing(
        [](DirectedGraph& g, DirectedGraphRule& r, GraphMorphism*) { return g.apply(&r, Graph::FirstMatch, nullptr); },
        false);
}

TEST_F(StepMemory, StepAtAGivenMatchIsAllOrNothing)
{
    everyFailureIsAllOrNothing(
        [](DirectedGraph& g, DirectedGraphRule& r, GraphMorphism* m) { return g.apply(&r, m, nullptr); }, true);
}

// New vertices of labels the host has (leaf) and has not (x, y), several of
// one label: the label index has room for all of them before the step changes
// anything.
TEST_F(StepMemory, NewVerticesOfRepeatedLabelsStepIsAllOrNothing)
{
    everyFailureIsAllOrNothing(
        [](DirectedGraph& g, DirectedGraphRule& r, GraphMorphism*) { return g.apply(&r, Graph::FirstMatch, nullptr); },
        false,
        R"(directed graphrule grow { left-hand side { vertex 1 { label leaf } } interface { vertex 1 <-> 2 }
			right-hand side { vertex 2 { label node } vertex 3 { label x } vertex 4 { label leaf } vertex 5 { label x }
			vertex 6 { label leaf } vertex 7 { label y } vertex 8 { label x } edge 9 : 2 -> 4 edge 10 : 2 -> 6 } })",
        "directed graph { vertex 1 { label leaf } vertex 2 { label leaf } }", 20);
}

// ---- the writers ----------------------------------------------------------------------------

namespace {

// Saves with the n-th allocation failing, for every n in turn: each attempt
// writes the file completely or returns 0 with errno ENOMEM, the old file
// untouched and no temporary file left.
void everyFailureKeepsTheOldFile(const TempDir& dir, const std::function<int(const String&)>& save)
{
    std::string target = dir.path("saved");
    const String name(target.c_str());
    ASSERT_EQ(1, save(name));
    const std::string complete = readFile(target);
    int result = -1, error = 0;
    long failures = forEachFailingAllocation(
        [&] { dir.write("saved", "old"); },
        [&] {
            result = save(name);
            error = errno;
        },
        [&](long n, bool) {
            for (const std::string& f : dir.files())
                EXPECT_EQ(f.find(".zxsave"), std::string::npos) << f << ", allocation " << n;
            if (result == 1) {
                EXPECT_EQ(readFile(target), complete) << "allocation " << n;
                return;
            }
            EXPECT_EQ(error, ENOMEM) << "allocation " << n;
            EXPECT_EQ(readFile(target), "old") << "allocation " << n;
        });
    EXPECT_GT(failures, 10);
}

}  // namespace

TEST(WriteMemory, GraphWriteIsCompleteOrNothing)
{
    TempDir dir;
    ConsoleCapture console;
    auto host = graphFrom(dir, mixHost);
    everyFailureKeepsTheOldFile(dir, [&](const String& file) { return host->write(file); });
}

TEST(WriteMemory, RuleSaveIsCompleteOrNothing)
{
    TempDir dir;
    ConsoleCapture console;
    auto rule = ruleFrom(dir, mixRule);
    ASSERT_TRUE(rule);
    std::system(("rm -f '" + dir.path("rule.drl") + "'").c_str());
    everyFailureKeepsTheOldFile(dir, [&](const String& file) { return rule->save(file) ? 1 : 0; });
}

// A graph's indexes grow into large tables that come from the system rather
// than from operator new; running out of memory there leaves the index as it
// was, as for a small table.
TEST(IndexMemory, AFailedLargeTableLeavesTheMapAsItWas)
{
    std::vector<char> keys(200000);
    PointerMap<const char*, int> map;
    for (int i = 0; i < 100; i++)
        map.insert(&keys[static_cast<std::size_t>(i)], i);
    failAllocation(1);
    EXPECT_THROW(map.reserve(keys.size()), std::bad_alloc);
    EXPECT_TRUE(allocationFailedAndDisarm());
    ASSERT_EQ(map.size(), 100u);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(*map.find(&keys[static_cast<std::size_t>(i)]), i);
    map.reserve(keys.size());
    for (std::size_t i = 100; i < keys.size(); i++)
        map.insertNew(&keys[i], static_cast<int>(i));
    EXPECT_EQ(*map.find(&keys.back()), static_cast<int>(keys.size() - 1));
}

// Filling a loaded graph's indexes cannot fail: after reserve(), inserts that
// crowd the address order and make the map spread its entries allocate
// nothing.
TEST(IndexMemory, SpreadingACrowdedFillAllocatesNothing)
{
    std::vector<const char*> keys;  // runs of one stride, 2 MiB apart
    for (std::uintptr_t run = 0; keys.size() < 10000; run++)
        for (std::uintptr_t at = 0; at < 65536 && keys.size() < 10000; at += 64)
            keys.push_back(reinterpret_cast<const char*>(0x7f0000000000ull + run * 2097152 + at));
    PointerMap<const char*, std::size_t> map;
    map.orderByAddress();
    map.reserve(keys.size());
    failAllocation(1);
    for (std::size_t i = 0; i < keys.size(); i++)
        map.insertNew(keys[i], i);
    EXPECT_FALSE(allocationFailedAndDisarm());
    EXPECT_LT(map.longestProbe(), 64u);
    for (std::size_t i = 0; i < keys.size(); i++)
        ASSERT_EQ(*map.find(keys[i]), i);
}
