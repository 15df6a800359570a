// Running out of memory while a unit runs and while its result is written:
// every allocation is made to fail in turn (tests/support/AllocationFaults.h).
// A growth that never ends must end at the first failure with a run-time
// error, every step before it complete; a result that cannot be written is
// reported and leaves the old file.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <set>

#include "graph/DirectedGraph.h"
#include "language/DorvaException.h"
#include "language/Statement.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/language/runner/RunUnit.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/support/AllocationFaults.h"

using namespace zxtest;

namespace {

// Every vertex labelled s sprouts a new one: the graph grows for ever.
const char* const sprout = R"(directed graphrule sprout
{
	left-hand side
	{
		vertex 1 { label s }
	}
	interface
	{
		vertex 1 <-> 2
	}
	right-hand side
	{
		vertex 2 { label s }
		vertex 3 { label s }
		edge 4 : 2 -> 3
	}
})";

// Counts the rewriting steps and stops the run after too many of them.
class StepCounter final : public GraphObserver {
public:
    explicit StepCounter(int* abort) : m_abort(abort) {}
    void notify(int event, void*, void*, void*, void*) override
    {
        if (event == RuleApplied && ++steps == limit)
            *m_abort = 1;
    }
    static constexpr long limit = 5000;
    long steps = 0;

private:
    int* m_abort;
};

struct RunMemory : ModuleFixture {};

}  // namespace

TEST_F(RunMemory, EndlessGrowthEndsWithAnErrorAtTheFirstFailure)
{
    put("sprout.drl", sprout);
    dorvaCompiler* m = compile("grow", moduleWith("grow", "apply as long as possible sprout"));
    ASSERT_NE(m, nullptr);
    dorvaTransformationUnit* unit = m->getExportedUnit("u");
    std::unique_ptr<DirectedGraph> g;
    std::string error;
    int abort = 0;
    StepCounter* counter = nullptr;
    std::unique_ptr<StepCounter> owned;
    long failures = forEachFailingAllocation(
        [&] {
            g = std::make_unique<DirectedGraph>();
            g->addVertex()->setLabel("s");
            abort = 0;
            owned = std::make_unique<StepCounter>(&abort);
            counter = owned.get();
            error.clear();
        },
        [&] {
            try {
                unit->evaluate(g.get(), unit, counter, &abort);
            } catch (const dorvaRuntimeException&) {
                error = "runtime";
            } catch (const std::bad_alloc&) {
                error = "bad_alloc";
            }
        },
        [&](long n, bool failed) {
            EXPECT_TRUE(failed) << "allocation " << n;
            EXPECT_FALSE(error.empty()) << "allocation " << n << ": the run went on after " << counter->steps
                                        << " steps";
            ASSERT_TRUE(graphIsSound(*g));
            EXPECT_EQ(g->vertexCount(), 1 + counter->steps) << "allocation " << n;
            EXPECT_EQ(g->edgeCount(), counter->steps) << "allocation " << n;
        },
        600);
    EXPECT_EQ(failures, 600);
}

// The step that failed is a failed step of the apply statement: its message
// names the rule.
TEST_F(RunMemory, AFailedStepEndsTheRunWithTheApplyStatementsError)
{
    put("sprout.drl", sprout);
    dorvaCompiler* m = compile("grow", moduleWith("grow", "apply as long as possible sprout"));
    ASSERT_NE(m, nullptr);
    dorvaTransformationUnit* unit = m->getExportedUnit("u");
    std::set<std::string> messages;
    std::unique_ptr<DirectedGraph> g;
    int abort = 0;
    StepCounter counter(&abort);
    forEachFailingAllocation(
        [&] {
            g = std::make_unique<DirectedGraph>();
            g->addVertex()->setLabel("s");
        },
        [&] {
            try {
                unit->evaluate(g.get(), unit, &counter, &abort);
            } catch (const dorvaRuntimeException& e) {
                failAllocation(0);
                messages.insert(std::string(e.getWhere().cstr()) + ": " + e.getWhat().cstr());
            } catch (const std::bad_alloc&) {
            }
        },
        [](long, bool) {}, 400);
    EXPECT_TRUE(messages.count("dorvaEvalApply: Execution error: sprout")) << messages.size();
}

// dorva_run's writing of its result: the old file stays, and the line says
// why.
TEST_F(RunMemory, AResultThatCannotBeWrittenIsReported)
{
    DirectedGraph g;
    for (int i = 0; i < 20; i++)
        g.addVertex()->setLabel("v");
    const std::string out = dir.path("out.dg");
    int code = -1;
    long failures = forEachFailingAllocation(
        [&] {
            dir.write("out.dg", "old");
            console.lines.clear();
        },
        [&] { code = zxrun::writeResult(g, out); },
        [&](long n, bool) {
            if (code == 0)
                return;
            EXPECT_EQ(code, 1) << "allocation " << n;
            EXPECT_EQ(readFile(out), "old") << "allocation " << n;
            EXPECT_EQ(console.lines, (Lines{"dorva_run: the resulting graph could not be written to '" + out
                                            + "': " + std::strerror(ENOMEM)}))
                << "allocation " << n;
        });
    EXPECT_GT(failures, 10);
    // A file that cannot be created: the system's reason.
    console.lines.clear();
    EXPECT_EQ(zxrun::writeResult(g, dir.path("no/such/out.dg")), 1);
    EXPECT_EQ(console.lines, (Lines{"dorva_run: the resulting graph could not be written to '"
                                    + dir.path("no/such/out.dg") + "': " + std::strerror(ENOENT)}));
}
