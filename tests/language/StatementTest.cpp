/*
 * Tests the statement interpreter: the source-location tree, how statements report their locations
 * to an observer, and how transformation units, while, if, apply and call statements behave when
 * evaluated. A unit is the head of a chain of statements linked through setNext, and evaluate
 * walks that chain with a graph, an observer and a pointer to an abort flag. Setting the flag to 1
 * ends the walk early, and a null flag turns some of those endings into run-time errors. Location
 * events reach the observer as keys such as "UNIT" or "IF", and the test recorder collects them as
 * a trace.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/Thread.h"
#include "graph/DirectedGraph.h"
#include "language/ApplyStatement.h"
#include "language/CallStatement.h"
#include "language/DorvaException.h"
#include "language/Statement.h"
#include "tests/language/support/LanguageTestSupport.h"

using namespace zxtest;

namespace {

using Trace = std::vector<std::string>;

// Appends s to the end of the chain that starts at first.
void append(dorvaStatement* first, dorvaStatement* s)
{
    // Walks to the last node on every call, so building a long chain this way is quadratic; the
    // destruction test keeps its own tail pointer for that reason.
    while (first->getNext())
        first = first->getNext();
    first->setNext(s);
}

template <class S>
S* located(S* s, const char* key, int code)
{
    s->addLocation(key, code, 1, 0, 1, "m.mod");
    return s;
}

// Evaluates the unit as its own parent and returns the text of a dorvaRuntimeException, storing
// where it came from in *where; any other exception propagates. The marker string makes a missing
// throw show up in the EXPECT_EQ message.
std::string runtimeWhat(dorvaTransformationUnit& u, Graph* g, GraphObserver* o, int* abort, std::string* where)
{
    try {
        u.evaluate(g, &u, o, abort);
    } catch (const dorvaRuntimeException& e) {
        *where = e.getWhere().cstr();
        return e.getWhat().cstr();
    }
    return "<nothing thrown>";
}

}  // namespace

// Inserting keys in ascending order must not build a chain: after A, B, C the tree holds B at the
// root with A on the lesser side and C on the greater.
TEST(LocationTree, ThreeIncreasingKeysMakeTheMiddleOneTheRoot)
{
    dorvaLocationTree t;
    for (const char* k : {"A", "B", "C"}) {
        dorvaSourceLocation l;
        l.key = k;
        t.insert(l);
    }
    EXPECT_STREQ(t.root()->key.cstr(), "B");
    EXPECT_STREQ(t.lesserOfRoot()->key.cstr(), "A");
    EXPECT_STREQ(t.greaterOfRoot()->key.cstr(), "C");
}

TEST(LocationTree, FindsEveryKeyAndTheFirstRecordOfEqualKeys)
{
    dorvaLocationTree t;
    for (int i = 0; i < 200; i++) {
        dorvaSourceLocation l;
        // Because 37 and 200 share no factor, (i * 37) % 200 visits each of 0..199 once, so every
        // key from k0 to k199 is inserted once, in scrambled order; for example, i = 1 inserts
        // k37.
        l.key = String(("k" + std::to_string((i * 37) % 200)).c_str());
        l.code = i;
        t.insert(l);
    }
    for (int i = 0; i < 200; i++) {
        const dorvaSourceLocation* l = t.find(String(("k" + std::to_string(i)).c_str()));
        ASSERT_NE(l, nullptr) << i;
        // Inverts the scramble: the record found for key ki has a code j with j * 37 % 200 == i,
        // so k37 must hold code 1.
        EXPECT_EQ((l->code * 37) % 200, i);
    }
    EXPECT_EQ(t.find("zz"), nullptr);
    // Of equal keys the first record is found, however many follow and
    // whatever else comes between; records stay where they are.
    dorvaLocationTree dup;
    const dorvaSourceLocation* first = nullptr;
    for (int code = 1; code <= 1000; code++) {
        dorvaSourceLocation l;
        // Codes not divisible by 3 (1, 2, 4, 5, …) share the key "same", and the multiples of 3
        // get their own keys k3, k6, …, so unique keys are interleaved with about 667 duplicates.
        l.key = code % 3 ? String("same") : String(("k" + std::to_string(code)).c_str());
        l.code = code;
        dup.insert(l);
        // Captured right after code 1 is inserted, while it is the only "same" record; the later
        // lookup must return this very address, which shows that records never move.
        if (!first)
            first = dup.find("same");
    }
    // Duplicates are kept as separate records, so all 1000 count.
    EXPECT_EQ(dup.count(), 1000);
    EXPECT_EQ(dup.find("same"), first);
    EXPECT_EQ(first->code, 1);
}

TEST(Statement, NotifySendsTheRecordOfItsKeyOnly)
{
    dorvaStatement s(dorvaStatement::kindCall);
    s.addLocation("CALL", 4007, 3, 10, 17, "lib/m.mod");
    StatementRecorder r;
    const dorvaSourceLocation* seen = nullptr;
    r.onEvent = [&](int, void* d) { seen = static_cast<dorvaSourceLocation*>(d); };
    // A key with no registered location sends nothing to the observer.
    s.notify("IF", &r);
    EXPECT_TRUE(r.trace.empty());
    // A null observer is accepted without an event.
    s.notify("CALL", nullptr);
    s.notify("CALL", &r);
    ASSERT_EQ(r.trace, Trace{"CALL"});
    // The observer receives the stored record itself, not a copy, so its address equals the one
    // getLocation returns.
    EXPECT_EQ(seen, s.getLocation("CALL"));
    EXPECT_EQ(seen->code, 4007);
    EXPECT_EQ(seen->line, 3);
    EXPECT_EQ(seen->start, 10);
    EXPECT_EQ(seen->end, 17);
    EXPECT_STREQ(seen->file.cstr(), "lib/m.mod");
}

TEST(Statement, PlainNodeHasNoCode)
{
    dorvaTransformationUnit u("u");
    // A bare control-kind node in the chain has nothing to run, so evaluation fails in
    // dorvaEvaluate.
    u.setNext(new dorvaStatement(dorvaStatement::kindControl));
    std::string where;
    EXPECT_EQ(runtimeWhat(u, nullptr, nullptr, nullptr, &where), "No code given");
    EXPECT_EQ(where, "dorvaEvaluate");
}

TEST(Unit, RunsConditionsAndBodyInOrderWithTheirEvents)
{
    Trace body;
    dorvaTransformationUnit u("u");
    located(&u, "UNIT", 4004);
    located(&u, "INITIAL", 4005);
    located(&u, "TERMINAL", 4006);
    auto* initial = new ScriptedCondition({2});  // any non-zero holds for a unit
    auto* terminal = new ScriptedCondition({1});
    // setInitial returns 0 for a null condition and 1 when it accepts one.
    EXPECT_EQ(u.setInitial(nullptr), 0);
    EXPECT_EQ(u.setInitial(initial), 1);
    EXPECT_EQ(u.setTerminal(terminal), 1);
    u.setNext(new TraceStatement(&body, "s1"));
    append(&u, new TraceStatement(&body, "s2"));
    StatementRecorder r;
    int abort = 0;
    // Only the unit carries locations, so the trace holds the unit's own events in order: UNIT,
    // then INITIAL, then TERMINAL.
    u.evaluate(nullptr, nullptr, &r, &abort);
    EXPECT_EQ(r.trace, (Trace{"UNIT", "INITIAL", "TERMINAL"}));
    EXPECT_EQ(body, (Trace{"s1", "s2"}));
    EXPECT_EQ(initial->tests, 1);
    EXPECT_EQ(terminal->tests, 1);
}

TEST(Unit, ViolatedConditionsThrowUnlessAborted)
{
    // With abort at 0, a failed initial condition throws and carries the unit; with the flag
    // already at 1, nothing is thrown.
    for (int abort : {0, 1}) {
        dorvaTransformationUnit u("u");
        u.setInitial(new ScriptedCondition({0}));
        bool thrown = false;
        try {
            u.evaluate(nullptr, nullptr, nullptr, &abort);
        } catch (const dorvaInitialConditionViolated& e) {
            thrown = true;
            EXPECT_EQ(e.getUnit(), &u);
        }
        EXPECT_EQ(thrown, abort == 0);
    }
    dorvaTransformationUnit t("t");
    t.setTerminal(new ScriptedCondition({0}));
    int abort = 0;
    EXPECT_THROW(t.evaluate(nullptr, nullptr, nullptr, &abort), dorvaTerminalConditionViolated);
}

TEST(Unit, AbortAfterABodyStatementSkipsTheRestAndTheTerminalCondition)
{
    Trace body;
    dorvaTransformationUnit u("u");
    auto* terminal = new ScriptedCondition({0});
    u.setTerminal(terminal);
    auto* first = new TraceStatement(&body, "s1");
    // The first body statement raises the abort flag, so s2 never runs, and the failing terminal
    // condition is never tested, so no exception occurs.
    first->hook = [](int* abort) { *abort = 1; };
    u.setNext(first);
    append(&u, new TraceStatement(&body, "s2"));
    int abort = 0;
    u.evaluate(nullptr, nullptr, nullptr, &abort);
    EXPECT_EQ(body, Trace{"s1"});
    EXPECT_EQ(terminal->tests, 0);
}

// A unit that applies itself on a thread with a 16 MiB stack: half of it is
// kept in reserve, so the stack bound ends the nesting long before the depth
// bound, as an abort (every level returns) with the failure left for the
// worker; without an abort flag as a run-time error.
TEST(Unit, NestingThatWouldExhaustTheStackEndsTheEvaluation)
{
    struct Evaluation : Thread {
        // 16u << 20 bytes is 16 MiB.
        Evaluation() { setStackSize(16u << 20); }
        ~Evaluation() override { stop(); }
        void step() override
        {
            dorvaTransformationUnit u("u");
            // An apply statement whose only unit is u itself, placed in u's body, makes each
            // evaluation start one more nested level.
            auto* self = new dorvaApply(dorvaApply::once, 1, 0);
            self->addUnit(&u);
            u.setNext(self);
            int abort = 0;
            u.evaluate(nullptr, &u, nullptr, &abort);
            aborted = abort;
            failure = dorvaTakeNestingFailure();
            // A second take returns an empty failure, so taking it clears it.
            again = dorvaTakeNestingFailure();
            failureIsTheUnit = failure.unit == &u;
            try {
                // With a null abort pointer, the same bound ends as a run-time exception instead.
                u.evaluate(nullptr, &u, nullptr, nullptr);
            } catch (const dorvaRuntimeException& e) {
                where = e.getWhere().cstr();
                what = e.getWhat().cstr();
            }
            // Stops the thread from inside step so it runs only once while the main thread polls
            // isRunning.
            Thread::stop();
        }
        int aborted = 0;
        dorvaNestingFailure failure, again;
        bool failureIsTheUnit = false;
        std::string where, what;
    } evaluation;
    ASSERT_NE(evaluation.start(), nullptr);
    while (evaluation.isRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    evaluation.stop();
    EXPECT_EQ(evaluation.aborted, 1);
    EXPECT_TRUE(evaluation.failureIsTheUnit);
    // A depth above 1000 but below dorvaMaxUnitDepth shows that the stack reserve, not the depth
    // bound, ended the nesting.
    EXPECT_GT(evaluation.failure.depth, 1000);
    EXPECT_LT(evaluation.failure.depth, dorvaMaxUnitDepth);
    EXPECT_EQ(evaluation.again.unit, nullptr);
    EXPECT_EQ(evaluation.where, "dorvaEvaluate");
    // Every level returned: the second evaluation counts from the top again.
    EXPECT_EQ(evaluation.what,
              "Nesting too deep: transformation unit u at depth " + std::to_string(evaluation.failure.depth));
}

TEST(While, RepeatsWhileTheConditionGivesExactlyOne)
{
    // Only a result of exactly 1 repeats the loop, so both 0 and 2 end it after three rounds.
    for (int last : {0, 2}) {
        Trace body;
        dorvaTransformationUnit u("u");
        auto* w = located(new dorvaWhile, "WHILE", 4009);
        // Three holding tests run three rounds, and the fourth, last, ends the loop: four tests in
        // all.
        auto* c = new ScriptedCondition({1, 1, 1, last});
        w->setCondition(c);
        w->setBody(new TraceStatement(&body, "a"));
        append(w->getBody(), new TraceStatement(&body, "b"));
        u.setNext(w);
        StatementRecorder r;
        int abort = 0;
        u.evaluate(nullptr, nullptr, &r, &abort);
        EXPECT_EQ(body, (Trace{"a", "b", "a", "b", "a", "b"}));
        EXPECT_EQ(r.trace, Trace{"WHILE"});  // once, not per round
        EXPECT_EQ(c->tests, 4);
    }
}

TEST(While, AbortInsideTheBodyEndsTheLoopAndTheUnit)
{
    Trace body;
    dorvaTransformationUnit u("u");
    auto* terminal = new ScriptedCondition({0});
    u.setTerminal(terminal);
    auto* w = new dorvaWhile;
    w->setCondition(new ScriptedCondition({1}));
    auto* a = new TraceStatement(&body, "a");
    int rounds = 0;
    // The third round's a raises the flag, so that round's b, any further rounds, the statement
    // after the loop and the terminal test are all skipped.
    a->hook = [&](int* abort) {
        if (++rounds == 3)
            *abort = 1;
    };
    w->setBody(a);
    append(a, new TraceStatement(&body, "b"));
    u.setNext(w);
    append(w, new TraceStatement(&body, "after"));
    int abort = 0;
    u.evaluate(nullptr, nullptr, nullptr, &abort);
    EXPECT_EQ(body, (Trace{"a", "b", "a", "b", "a"}));
    EXPECT_EQ(terminal->tests, 0);
}

TEST(If, ChoosesThePartByConditionResult)
{
    struct Case {
        int result;
        bool withElse;
        Trace expected;
    } cases[] = {
        {1, true, {"then"}}, {0, true, {"else"}}, {2, true, {"else"}}, {0, false, {}}, {1, false, {"then"}},
    };
    for (const Case& c : cases) {
        Trace body;
        dorvaTransformationUnit u("u");
        auto* s = located(new dorvaIf, "IF", 4008);
        s->setCondition(new ScriptedCondition({c.result}));
        s->setThen(new TraceStatement(&body, "then"));
        if (c.withElse)
            s->setElse(new TraceStatement(&body, "else"));
        u.setNext(s);
        append(&u, new TraceStatement(&body, "after"));
        StatementRecorder r;
        int abort = 0;
        u.evaluate(nullptr, nullptr, &r, &abort);
        Trace expected = c.expected;
        expected.push_back("after");
        EXPECT_EQ(body, expected) << c.result;
        EXPECT_EQ(r.trace, Trace{"IF"});
    }
}

TEST(If, HoldingConditionWithoutThenPartFails)
{
    dorvaTransformationUnit u("u");
    auto* s = new dorvaIf;
    s->setCondition(new ScriptedCondition({1}));
    u.setNext(s);
    std::string where;
    int abort = 0;
    // A holding condition with no then part fails in dorvaEvalIf, not silently.
    EXPECT_EQ(runtimeWhat(u, nullptr, nullptr, &abort, &where), "Then part missing!!!");
    EXPECT_EQ(where, "dorvaEvalIf");
}

TEST(If, AbortDuringTheConditionSkipsBothParts)
{
    for (int result : {1, 0}) {
        Trace body;
        dorvaTransformationUnit u("u");
        auto* s = new dorvaIf;
        auto* c = new ScriptedCondition({result});
        // The flag is raised while the condition is tested, so neither part runs, whatever the
        // result.
        c->onTest = [](int* abort) { *abort = 1; };
        s->setCondition(c);
        s->setThen(new TraceStatement(&body, "then"));
        s->setElse(new TraceStatement(&body, "else"));
        u.setNext(s);
        int abort = 0;
        u.evaluate(nullptr, nullptr, nullptr, &abort);
        EXPECT_TRUE(body.empty());
    }
}

TEST(Unit, DestroyingItFreesConditionsAndNestedStatements)
{
    int destroyed = 0;
    Trace body;
    {
        dorvaTransformationUnit u("u");
        // Each condition increments destroyed when freed; the four sit at the unit, the while and
        // the nested if, and all four must go with the unit.
        u.setInitial(new ScriptedCondition({1}, &destroyed));
        u.setTerminal(new ScriptedCondition({1}, &destroyed));
        auto* w = new dorvaWhile;
        w->setCondition(new ScriptedCondition({0}, &destroyed));
        auto* i = new dorvaIf;
        i->setCondition(new ScriptedCondition({0}, &destroyed));
        i->setThen(new TraceStatement(&body, "t"));
        i->setElse(new TraceStatement(&body, "e"));
        w->setBody(i);
        u.setNext(w);
        dorvaStatement* tail = w;
        // A tail pointer keeps building linear; append would rescan the chain on every insert.
        for (int k = 0; k < 100000; k++) {  // a long chain is freed without deep recursion
            tail->setNext(new TraceStatement(&body, "x"));
            tail = tail->getNext();
        }
    }
    EXPECT_EQ(destroyed, 4);
}

// ---- call statements ---------------------------------------------------------------------

namespace {

// Builds a dorvaCall from "library.function" text and returns the text of any dorvaException its
// constructor throws, or "<built>" if construction succeeds.
std::string callFailure(const char* text, std::string* where)
{
    try {
        dorvaCall c(text);
    } catch (const dorvaException& e) {
        *where = e.getWhere().cstr();
        return e.getWhat().cstr();
    }
    return "<built>";
}

}  // namespace

TEST(Call, BuildFailuresAreLibraryExceptions)
{
    std::string where;
    EXPECT_EQ(callFailure("zxcalltest", &where), "Could not find the character '.'");
    EXPECT_EQ(where, "dorvaLibrary");
    EXPECT_EQ(callFailure("zxNoSuchLib.f", &where), "Could not load the library 'zxNoSuchLib' !!!");
    EXPECT_EQ(callFailure("zxcalltest.missing", &where), "Could find the function 'missing' !!!");
    // The library is found and the function name is "add.Vertex", so the text is split at its
    // first dot.
    EXPECT_EQ(callFailure("zxcalltest.add.Vertex", &where), "Could find the function 'add.Vertex' !!!");
    EXPECT_EQ(where, "dorvaLibrary");
}

TEST(Call, SuccessChangesTheGraphAndFailureReportsTheLibrarysText)
{
    DirectedGraph g;
    dorvaTransformationUnit u("grow");
    // The text splits into library zxcalltest and function addVertex, as the two checks below
    // confirm.
    auto* ok = located(new dorvaCall("zxcalltest.addVertex"), "CALL", 4007);
    EXPECT_STREQ(ok->getLibraryName().cstr(), "zxcalltest");
    EXPECT_STREQ(ok->getFunctionName().cstr(), "addVertex");
    u.setNext(ok);
    append(&u, new dorvaCall("zxcalltest.notify"));
    append(&u, new dorvaCall("zxcalltest.fail"));
    StatementRecorder r;
    int abort = 0;
    std::string where;
    // The calls run in order: addVertex adds one vertex, notify makes the recorder log event 4100
    // after the first call's CALL, and fail throws the library's text naming the unit grow. The
    // vertex added before the failure stays.
    EXPECT_EQ(runtimeWhat(u, &g, &r, &abort, &where), "fail refused in grow");
    EXPECT_EQ(where, "dorvaEvalCall");
    EXPECT_EQ(g.vertexCount(), 1);
    EXPECT_EQ(r.trace, (Trace{"CALL", "4100"}));
}
