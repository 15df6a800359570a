#pragma once

#include <vector>

#include "foundation/include/List.h"
#include "graph/GraphObserver.h"
#include "language/Statement.h"

class GraphRule;

// One entry of an apply statement: exactly one of rule and unit is set. Neither
// is owned (rules belong to the module manager, units to their modules).
struct dorvaApplyEntry {
    GraphRule* rule = nullptr;
    dorvaTransformationUnit* unit = nullptr;
};

// apply once | as long as possible | N times  e1 (| or <) e2 ...
// The one statement that changes the graph. Each attempt picks an entry that
// is not set aside (random choice "|": drawn with randomInt until one is free;
// ordered choice "<": the first free one in source order) and applies it: a
// rule through the graph's apply in mode 1 (one random match), a unit by
// evaluating it. An entry that does not apply is set aside; a success brings
// every entry back. The random sequence is not restarted here, so choices vary
// from one evaluation to the next. The graph's match search obeys the abort
// flag (graph/internal/SearchAbort.h): an attempt during which the run was
// aborted ends the statement at once and sets nothing aside.
//
// Modes: 0 once (one success, else "Reduced rule set without having applied a
// rule"), 1 as long as possible (until every entry is set aside; never fails
// for that), 2 N times (N attempts; fails as soon as a loop ends with every
// entry set aside). Other failures: dorvaRuntimeException with where
// "dorvaEvalApply" (see evaluate()).
//
// The statement does not change while it runs, so it may run recursively (a
// unit that applies itself). Its GraphObserver part does nothing.
class dorvaApply : public dorvaStatement, public GraphObserver {
public:
    enum Mode { once = 0, asLongAsPossible = 1, times = 2 };

    // count is kept only in mode 2, otherwise it is 1.
    dorvaApply(int mode, int count, int ordered);

    void addRule(GraphRule* rule);
    void addUnit(dorvaTransformationUnit* unit);
    void setOrdered(int ordered) { m_ordered = ordered; }
    int isOrdered() const { return m_ordered; }
    int getMode() const { return m_mode; }
    int getCount() const { return m_count; }
    // A copy of the entries in source order.
    List<dorvaApplyEntry> getEntries() const;

    // Event 4000 "APPLY", then the attempts, each after the event of the
    // entry's name. Throws (where "dorvaEvalApply") "No rule(s) given!!!"
    // without entries, and for the graph's apply results 1 "Rule was a null
    // pointer", 2 "Inconsistant rule: <name>", 5 "Execution error: <name>", 6
    // "Unkown apply mode", 7 "The type of the rule '<name>' and the graph are
    // different!!!", others "Unkown error occured: <name>". A unit entry whose
    // own initial condition fails is set aside; every other exception of a
    // unit passes on.
    void evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort) override;

    // Both notify operations: the statement's event 4000 by key, and the
    // observer part's (which ignores every event).
    using dorvaStatement::notify;
    using GraphObserver::notify;

private:
    int pick(const std::vector<short>& free) const;
    // Each attempt: 1 applied, 0 set aside, -1 the run was aborted inside it.
    int attemptRule(GraphRule* rule, Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer,
                    int* abort);
    int attemptUnit(dorvaTransformationUnit* entry, Graph* graph, GraphObserver* observer, int* abort);

    std::vector<dorvaApplyEntry> m_entries;
    int m_mode;
    int m_ordered;
    int m_count;
};
