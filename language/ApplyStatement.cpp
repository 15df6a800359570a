/*
 * Evaluates an apply statement. evaluate runs the attempts, pick chooses the index of an entry
 * that is not set aside, and attemptRule and attemptUnit each report 1 for applied, 0 for set
 * aside or -1 for aborted. The shared free vector holds 1 for an entry that may be chosen and 0
 * for one set aside. The mode decides when the inner loop stops and which kind of exhaustion
 * throws. failure wraps every error as a dorvaRuntimeException with where "dorvaEvalApply".
 */
#include "language/ApplyStatement.h"

#include <algorithm>

#include "foundation/Random.h"
#include "graph/Graph.h"
#include "graph/GraphRule.h"
#include "graph/internal/SearchAbort.h"
#include "language/DorvaException.h"

namespace {

dorvaRuntimeException failure(const String& what, dorvaTransformationUnit* unit)
{
    return dorvaRuntimeException("dorvaEvalApply", what, unit);
}

// The message of a result code of Graph::apply other than 0, 3 and 4.
String applyFailureText(int code, GraphRule* rule)
{
    switch (code) {
    case Graph::NullRule:
        return "Rule was a null pointer";
    case Graph::InconsistentRule:
        return String("Inconsistant rule: ") + rule->getName();
    case Graph::StepFailed:
        return String("Execution error: ") + rule->getName();
    case Graph::UnknownMode:
        return "Unkown apply mode";
    case Graph::WrongRuleClass:
        return String("The type of the rule '") + rule->getName() + "' and the graph are different!!!";
    default:
        // Here rule may be null, so the name part is then empty.
        return String("Unkown error occured: ") + (rule ? rule->getName() : String());
    }
}

}  // namespace

// Outside mode times the count is forced to 1, so evaluate's outer loop makes one pass; for
// example, mode once with count 5 still runs once.
dorvaApply::dorvaApply(int mode, int count, int ordered)
    : dorvaStatement(kindApply), m_mode(mode), m_ordered(ordered), m_count(mode == times ? count : 1)
{
}

void dorvaApply::addRule(GraphRule* rule)
{
    dorvaApplyEntry e;
    e.rule = rule;
    m_entries.push_back(e);
}

void dorvaApply::addUnit(dorvaTransformationUnit* unit)
{
    dorvaApplyEntry e;
    e.unit = unit;
    m_entries.push_back(e);
}

List<dorvaApplyEntry> dorvaApply::getEntries() const
{
    List<dorvaApplyEntry> copy;
    for (const dorvaApplyEntry& e : m_entries)
        copy.append(e);
    return copy;
}

// In random choice the loop keeps drawing until it hits a free slot, so at least one slot must be
// free; evaluate checks this before every further pick.
int dorvaApply::pick(const std::vector<short>& free) const
{
    int n = static_cast<int>(free.size());
    if (m_ordered) {
        for (int k = 0; k < n; k++)
            if (free[k])
                return k;
        return -1;
    }
    for (;;) {
        int k = randomInt(n);
        if (free[k])
            return k;
    }
}

// The search behind the apply obeys the worker's flag; "no match" from a
// search that gave up is no answer at all.
int dorvaApply::attemptRule(GraphRule* rule, Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer,
                            int* abort)
{
    if (rule)
        notify(rule->getName(), observer);
    int code;
    {
        // The abort binding lasts only for the apply call and ends before the result code is
        // inspected.
        zx::SearchAbortScope bound(abort);
        code = graph->apply(rule, Graph::RandomMatch, observer);
    }
    if (code == Graph::Applied)
        return 1;
    // A miss during which the run was aborted returns -1, so the entry is not set aside.
    if (code == Graph::NoMatch || code == Graph::NoAcceptableMatch)
        return dorvaAborted(abort) ? -1 : 0;
    throw failure(applyFailureText(code, rule), unit);
}

int dorvaApply::attemptUnit(dorvaTransformationUnit* entry, Graph* graph, GraphObserver* observer, int* abort)
{
    notify(entry->getName(), observer);
    try {
        entry->evaluate(graph, entry, observer, abort);
    } catch (const dorvaInitialConditionViolated& e) {
        // Only a violation of this entry's own initial condition counts as a miss; a violation
        // raised by a nested unit is rethrown.
        if (e.getUnit() != entry)
            throw;
        return 0;
    }
    return dorvaAborted(abort) ? -1 : 1;
}

// With more entries than randomInt can name (32768), the entries past that
// could never be drawn: they are reached only by ordered choice.
void dorvaApply::evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort)
{
    notify("APPLY", observer);
    if (m_entries.empty())
        throw failure("No rule(s) given!!!", unit);
    std::vector<short> free(std::min<std::size_t>(m_entries.size(), m_ordered ? m_entries.size() : 32768), 1);
    for (int i = 0; i < m_count && !dorvaAborted(abort); i++) {
        bool exhausted = false;
        for (;;) {
            int k = pick(free);
            const dorvaApplyEntry& e = m_entries[static_cast<std::size_t>(k)];
            int applied = e.unit ? attemptUnit(e.unit, graph, observer, abort)
                                 : attemptRule(e.rule, graph, unit, observer, abort);
            // An abort returns at once without throwing.
            if (applied < 0)
                return;
            // A success makes every entry free again, so the next attempt can choose any of them.
            if (applied)
                std::fill(free.begin(), free.end(), 1);
            else
                free[static_cast<std::size_t>(k)] = 0;
            if (m_mode == once && applied)
                break;
            exhausted = std::find(free.begin(), free.end(), 1) == free.end();
            // Mode times counts each attempt, even a miss. With N=3 and entries A and B: in pass 1
            // A misses, leaving [0,1]; in pass 2 B applies, giving [1,1]; pass 3 then starts with
            // both free.
            if (m_mode == times || exhausted || dorvaAborted(abort))
                break;
        }
        if (m_mode == once && exhausted)
            throw failure("Reduced rule set without having applied a rule", unit);
        // Uses i+1 as the pass number, so a failure in the second of 3 passes reads "Finished loop
        // 2 of 3".
        if (m_mode == times && exhausted)
            throw failure(String("Finished loop ") + zx::formatInt(i + 1) + " of " + zx::formatInt(m_count) + "\n"
                              + "But no one of the rules can be applied anymore!!!",
                          unit);
    }
}
