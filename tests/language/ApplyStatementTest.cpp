/*
 * Exercises dorvaApply, which applies a list of rule and unit entries to a graph in one of three
 * modes: once, as long as possible, or a given number of times. It picks the next entry either in
 * order or at random. Each test builds entries from Rules, scripts per-rule result codes on a
 * ScriptedGraph and evaluates through failureOf. It then compares the order of attempted rules in
 * g.tried, the observer events or the runtime message. The constructor takes mode, count and an
 * ordered flag in that order, as the first test shows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "foundation/Random.h"
#include "graph/GraphRule.h"
#include "language/ApplyStatement.h"
#include "language/DorvaException.h"
#include "tests/language/support/LanguageTestSupport.h"

using namespace zxtest;

namespace {

using Trace = std::vector<std::string>;

// Named rules for a ScriptedGraph, which answers by name.
class Rules {
public:
    // Returns the rule with that name, creating a DirectedGraphRule on first use, so repeated
    // lookups of one name yield the same pointer and tests can compare entries against rules["a"].
    GraphRule* operator[](const char* name)
    {
        for (auto& r : m_rules)
            if (r->getName() == name)
                return r.get();
        m_rules.push_back(std::make_unique<GraphRule>("DirectedGraphRule"));
        m_rules.back()->setName(name);
        return m_rules.back().get();
    }

private:
    // Owns every rule handed out; the pointers stay valid as long as this Rules object, which each
    // test keeps alive across evaluation.
    std::vector<std::unique_ptr<GraphRule>> m_rules;
};

// Evaluates s inside unit u; the runtime failure's what (and where), or "".
std::string failureOf(dorvaApply& s, Graph* g, dorvaTransformationUnit* u, GraphObserver* o = nullptr,
                      std::string* where = nullptr, int* abortFlag = nullptr)
{
    // Used when the caller passes no flag, so evaluate always gets a writable abort flag.
    int abort = 0;
    try {
        s.evaluate(g, u, o, abortFlag ? abortFlag : &abort);
    } catch (const dorvaRuntimeException& e) {
        if (where)
            *where = e.getWhere().cstr();
        // Failures reported through this helper must name the unit passed in; the violations test
        // checks a nested unit by hand instead.
        EXPECT_EQ(e.getUnit(), u);
        return e.getWhat().cstr();
    }
    // An empty string means evaluate returned without throwing.
    return "";
}

}  // namespace

// Once and as-long-as-possible report a count of 1 whatever was passed; only times keeps it.
// Entries come back in the order added, each holding either a rule or a unit.
TEST(Apply, CountIsKeptOnlyInTimesMode)
{
    EXPECT_EQ(dorvaApply(dorvaApply::once, 5, 0).getCount(), 1);
    EXPECT_EQ(dorvaApply(dorvaApply::asLongAsPossible, 5, 0).getCount(), 1);
    EXPECT_EQ(dorvaApply(dorvaApply::times, 5, 1).getCount(), 5);
    Rules rules;
    dorvaTransformationUnit u("u");
    dorvaApply s(dorvaApply::once, 1, 1);
    s.addRule(rules["a"]);
    s.addUnit(&u);
    List<dorvaApplyEntry> e = s.getEntries();
    ASSERT_EQ(e.count(), 2);
    EXPECT_EQ(e.first()->rule, rules["a"]);
    EXPECT_EQ(e.next()->unit, &u);
    EXPECT_EQ(s.isOrdered(), 1);
}

TEST(Apply, OnceWithoutMatchFailsWhereAsLongAsPossibleReturns)
{
    Rules rules;
    dorvaTransformationUnit u("outer");
    ScriptedGraph g;
    dorvaApply once(dorvaApply::once, 1, 0);
    once.addRule(rules["a"]);
    std::string where;
    EXPECT_EQ(failureOf(once, &g, &u, nullptr, &where), "Reduced rule set without having applied a rule");
    EXPECT_EQ(where, "dorvaEvalApply");
    dorvaApply alap(dorvaApply::asLongAsPossible, 1, 0);
    alap.addRule(rules["a"]);
    // An unscripted rule never applies, so as long as possible ends quietly after one attempt;
    // g.tried also holds the attempt of the once statement above, since both ran on g.
    EXPECT_EQ(failureOf(alap, &g, &u), "");
    EXPECT_EQ(g.tried, (Trace{"a", "a"}));
    EXPECT_EQ(g.modes, (std::vector<int>{1, 1}));  // always one random match
}

TEST(Apply, OnceAppliesExactlyOneEntry)
{
    Rules rules;
    dorvaTransformationUnit u("u");
    ScriptedGraph g;
    // With a scripted 4 the ordered statement moves on to b, whose 0 ends it after exactly two
    // attempts.
    g.script("a", {4});
    g.script("b", {0});
    dorvaApply s(dorvaApply::once, 1, 1);
    s.addRule(rules["a"]);
    s.addRule(rules["b"]);
    EXPECT_EQ(failureOf(s, &g, &u), "");
    EXPECT_EQ(g.tried, (Trace{"a", "b"}));
}

TEST(Apply, TimesFailsWhenALoopEndsWithEveryEntrySetAside)
{
    Rules rules;
    dorvaTransformationUnit u("u");
    ScriptedGraph g;
    dorvaApply s(dorvaApply::times, 3, 1);
    s.addRule(rules["a"]);
    s.addRule(rules["b"]);
    // Neither unscripted rule applies, so after one attempt each the whole set is set aside and
    // times mode fails with this message instead of ending quietly.
    EXPECT_EQ(failureOf(s, &g, &u),
              "Finished loop 2 of 3\nBut no one of the rules can be applied anymore!!!");
    EXPECT_EQ(g.tried, (Trace{"a", "b"}));
}

TEST(Apply, TimesCountsAttemptsNotSuccesses)
{
    zx::setRandomizeFrozen(false);
    // Twenty rounds with the random choice unfrozen, so whichever entry is picked first, the count
    // of three bounds the attempts rather than the successes.
    for (int round = 0; round < 20; round++) {
        Rules rules;
        dorvaTransformationUnit u("u");
        ScriptedGraph g;
        g.script("none", {3});
        g.script("some", {0});
        dorvaApply s(dorvaApply::times, 3, 0);
        s.addRule(rules["none"]);
        s.addRule(rules["some"]);
        EXPECT_EQ(failureOf(s, &g, &u), "");
        EXPECT_EQ(g.tried.size(), 3u);
    }
}

TEST(Apply, OrderedChoiceStartsFromTheFirstEntryAfterEverySuccess)
{
    Rules rules;
    dorvaTransformationUnit u("u");
    ScriptedGraph g;
    // Trace: a succeeds twice, its third result 3 sets it aside and b succeeds; that success
    // brings a back first, which succeeds once more, then a and b both return 3 and the statement
    // ends, giving a,a,a,b,a,a,b.
    g.script("a", {0, 0, 3, 0, 3});
    g.script("b", {0, 3});
    dorvaApply s(dorvaApply::asLongAsPossible, 1, 1);
    s.addRule(rules["a"]);
    s.addRule(rules["b"]);
    StatementRecorder r;
    // Registered locations make the recorder see one event for the APPLY keyword and then one per
    // attempted entry, in attempt order.
    s.addLocation("APPLY", 4001, 1, 0, 4, "m.mod");
    s.addLocation("a", 4002, 1, 5, 6, "m.mod");
    s.addLocation("b", 4002, 1, 9, 10, "m.mod");
    EXPECT_EQ(failureOf(s, &g, &u, &r), "");
    EXPECT_EQ(g.tried, (Trace{"a", "a", "a", "b", "a", "a", "b"}));
    Trace events{"APPLY"};
    events.insert(events.end(), g.tried.begin(), g.tried.end());
    EXPECT_EQ(r.trace, events);
}

TEST(Apply, RandomChoiceTriesEveryEntryBeforeGivingUp)
{
    Rules rules;
    dorvaTransformationUnit u("u");
    ScriptedGraph g;
    // Random choice without repetition: with four unscripted rules each is attempted exactly once
    // before the set is empty.
    dorvaApply s(dorvaApply::asLongAsPossible, 1, 0);
    for (const char* n : {"a", "b", "c", "d"})
        s.addRule(rules[n]);
    EXPECT_EQ(failureOf(s, &g, &u), "");
    EXPECT_EQ(std::set<std::string>(g.tried.begin(), g.tried.end()), (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(g.tried.size(), 4u);
}

TEST(Apply, RandomChoiceVariesBetweenEvaluationsWithinOneSecond)
{
    zx::setRandomizeFrozen(false);
    // Forty evaluations in quick succession must not all start with the same entry of the eight,
    // all of which succeed at once.
    randomize();
    Rules rules;
    dorvaTransformationUnit u("u");
    dorvaApply s(dorvaApply::once, 1, 0);
    for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"})
        s.addRule(rules[n]);
    std::set<std::string> firstPicks;
    for (int k = 0; k < 40; k++) {
        ScriptedGraph g;
        for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"})
            g.script(n, {0});
        EXPECT_EQ(failureOf(s, &g, &u), "");
        firstPicks.insert(g.tried.front());
    }
    EXPECT_GT(firstPicks.size(), 1u);
}

TEST(Apply, ResultCodesBecomeTheirMessages)
{
    struct Case {
        int code;
        const char* what;
    } cases[] = {
        {2, "Inconsistant rule: r"},
        {5, "Execution error: r"},
        {6, "Unkown apply mode"},
        {7, "The type of the rule 'r' and the graph are different!!!"},
        {8, "Unkown error occured: r"},
        {-1, "Unkown error occured: r"},
    };
    // Each listed code ends the statement with its message naming the rule; 8 and -1 both fall
    // into the catch-all message.
    for (const Case& c : cases) {
        Rules rules;
        dorvaTransformationUnit u("u");
        ScriptedGraph g;
        g.script("r", {c.code});
        dorvaApply s(dorvaApply::asLongAsPossible, 1, 0);
        s.addRule(rules["r"]);
        std::string where;
        EXPECT_EQ(failureOf(s, &g, &u, nullptr, &where), c.what) << c.code;
        EXPECT_EQ(where, "dorvaEvalApply");
    }
    dorvaTransformationUnit u("u");
    ScriptedGraph g;
    dorvaApply nullRule(dorvaApply::once, 1, 0);
    // A null rule entry and a statement with no entries each fail with their own message.
    nullRule.addRule(nullptr);
    EXPECT_EQ(failureOf(nullRule, &g, &u), "Rule was a null pointer");
    dorvaApply empty(dorvaApply::once, 1, 0);
    EXPECT_EQ(failureOf(empty, &g, &u), "No rule(s) given!!!");
}

TEST(Apply, UnitEntryWithFailingInitialConditionIsSetAside)
{
    Rules rules;
    dorvaTransformationUnit outer("outer");
    dorvaTransformationUnit refused("refused");
    // This initial condition fails each time it is tested here, so the unit entry is set aside
    // instead of failing the statement.
    auto* initial = new ScriptedCondition({0});
    refused.setInitial(initial);
    ScriptedGraph g;
    g.script("r", {0, 0, 3});
    dorvaApply s(dorvaApply::asLongAsPossible, 1, 1);
    s.addUnit(&refused);
    s.addRule(rules["r"]);
    EXPECT_EQ(failureOf(s, &g, &outer), "");
    EXPECT_EQ(initial->tests, 3);  // tried first again after each success of r
    EXPECT_EQ(g.tried, (Trace{"r", "r", "r"}));
}

TEST(Apply, ViolationsOfOtherUnitsAndTerminalConditionsPassOn)
{
    dorvaTransformationUnit outer("outer");
    dorvaTransformationUnit deep("deep");
    deep.setInitial(new ScriptedCondition({0}));
    auto* nested = new dorvaApply(dorvaApply::once, 1, 0);
    nested->addUnit(&deep);
    // middle applies deep once; deep's refusal exhausts middle's set, which
    // fails as a run-time error of middle, not as middle's own refusal.
    dorvaTransformationUnit middle("middle");
    middle.setNext(nested);
    ScriptedGraph g;
    dorvaApply s(dorvaApply::once, 1, 0);
    s.addUnit(&middle);
    int abort = 0;
    try {
        s.evaluate(&g, &outer, nullptr, &abort);
        ADD_FAILURE() << "nothing thrown";
    } catch (const dorvaRuntimeException& e) {
        EXPECT_EQ(e.getUnit(), &middle);
    }
    dorvaTransformationUnit ending("ending");
    ending.setTerminal(new ScriptedCondition({0}));
    dorvaApply t(dorvaApply::asLongAsPossible, 1, 0);
    t.addUnit(&ending);
    // A violated terminal condition of an entry's unit is not absorbed; the exception leaves the
    // apply statement as it is.
    EXPECT_THROW(t.evaluate(&g, &outer, nullptr, &abort), dorvaTerminalConditionViolated);
    // An initial violation of a unit other than the entry itself passes on.
    dorvaTransformationUnit wrapper("wrapper");
    dorvaTransformationUnit guarded("guarded");
    guarded.setInitial(new ScriptedCondition({0}));
    // Throws the violation for guarded, not for wrapper, from inside wrapper's body.
    class Inner : public dorvaStatement {
    public:
        explicit Inner(dorvaTransformationUnit* u) : dorvaStatement(kindCall), m_u(u) {}
        void evaluate(Graph*, dorvaTransformationUnit*, GraphObserver*, int*) override
        {
            throw dorvaInitialConditionViolated(m_u);
        }
        dorvaTransformationUnit* m_u;
    };
    wrapper.setNext(new Inner(&guarded));
    dorvaApply w(dorvaApply::asLongAsPossible, 1, 0);
    w.addUnit(&wrapper);
    EXPECT_THROW(w.evaluate(&g, &outer, nullptr, &abort), dorvaInitialConditionViolated);
}

TEST(Apply, AbortInsideAUnitEntryReturnsAtOnce)
{
    Trace body;
    dorvaTransformationUnit outer("outer");
    dorvaTransformationUnit entry("entry");
    auto* stmt = new TraceStatement(&body, "inside");
    // The hook raises the abort flag while the first pass through entry runs; body holds one line,
    // so none of the remaining four times starts.
    stmt->hook = [](int* abort) { *abort = 1; };
    entry.setNext(stmt);
    ScriptedGraph g;
    dorvaApply s(dorvaApply::times, 5, 1);
    s.addUnit(&entry);
    int abort = 0;
    s.evaluate(&g, &outer, nullptr, &abort);
    EXPECT_EQ(body, Trace{"inside"});
}

TEST(Apply, AbortBetweenRuleAttemptsEndsTheStatement)
{
    Rules rules;
    dorvaTransformationUnit u("u");
    ScriptedGraph g;
    g.script("a", {0});
    dorvaApply s(dorvaApply::asLongAsPossible, 1, 0);
    s.addRule(rules["a"]);
    StatementRecorder r;
    s.addLocation("a", 4002, 1, 0, 1, "m");
    int abort = 0;
    int attempts = 0;
    // The fourth attempt's event raises the flag; that attempt still runs, and no fifth follows,
    // although a keeps succeeding throughout.
    r.onEvent = [&](int, void*) {
        if (++attempts == 4)
            abort = 1;
    };
    s.evaluate(&g, &u, &r, &abort);
    EXPECT_EQ(g.tried.size(), 4u);
}
