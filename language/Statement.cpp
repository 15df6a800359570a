#include "language/Statement.h"

#include <pthread.h>

#include <algorithm>

#include "foundation/include/Owned.h"
#include "graph/GraphObserver.h"
#include "graph/internal/SearchAbort.h"
#include "language/Condition.h"
#include "language/DorvaException.h"

dorvaCondition::~dorvaCondition() = default;

// ---- nesting of units ----------------------------------------------------------------

namespace {

// Per thread: units evaluate on the thread that applies them.
thread_local int unitDepth = 0;
thread_local dorvaNestingFailure nestingFailure;
thread_local const char* stackLimit = nullptr;
thread_local bool stackKnown = false;

// The lowest address a unit may be entered at on the calling thread: the
// bottom of its stack plus the reserve (at most half the stack, for threads
// with small stacks such as the main thread). Asked of the system once per
// thread; null when it does not say.
const char* stackLimitOfThisThread()
{
    if (!stackKnown) {
        stackKnown = true;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* low = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attributes, &low, &size) == 0 && low)
                stackLimit = static_cast<const char*>(low) + std::min(dorvaStackReserve, size / 2);
            pthread_attr_destroy(&attributes);
        }
    }
    return stackLimit;
}

// One level of unit nesting while it lives, when entered() says it may.
class UnitLevel {
public:
    UnitLevel() { unitDepth++; }
    ~UnitLevel() { unitDepth--; }
    UnitLevel(const UnitLevel&) = delete;
    UnitLevel& operator=(const UnitLevel&) = delete;

    // False after ending the evaluation (see Statement.h) when unit may not
    // be entered at this level.
    static bool entered(dorvaTransformationUnit* unit, int* abort)
    {
        if (unitDepth <= dorvaMaxUnitDepth && dorvaStackHasReserve())
            return true;
        if (!abort)
            throw dorvaRuntimeException("dorvaEvaluate",
                                        String("Nesting too deep: transformation unit ") + unit->getName()
                                            + " at depth " + zx::formatInt(unitDepth),
                                        unit);
        if (!nestingFailure.unit) {
            nestingFailure.unit = unit;
            nestingFailure.depth = unitDepth;
        }
        std::atomic_ref<int>(*abort).store(1);
        return false;
    }
};

}  // namespace

// The frame address is the real stack's even where a sanitizer moves locals
// elsewhere.
bool dorvaStackHasReserve()
{
    const char* limit = stackLimitOfThisThread();
    return !limit || static_cast<const char*>(__builtin_frame_address(0)) >= limit;
}

dorvaNestingFailure dorvaTakeNestingFailure()
{
    dorvaNestingFailure f = nestingFailure;
    nestingFailure = dorvaNestingFailure();
    return f;
}

// A condition may search the graph (the DirectedGraph handler's rule names):
// the search obeys the worker's flag while the test runs.
int dorvaTestCondition(dorvaCondition* condition, Graph* graph, int* abort)
{
    zx::SearchAbortScope bound(abort);
    return condition->test(graph, abort);
}

// ---- dorvaStatement ---------------------------------------------------------------

dorvaStatement::~dorvaStatement() = default;

void dorvaStatement::evaluate(Graph*, dorvaTransformationUnit* unit, GraphObserver*, int*)
{
    throw dorvaRuntimeException("dorvaEvaluate", "No code given", unit);
}

void dorvaStatement::addLocation(const String& key, int code, int line, int start, int end, const String& file)
{
    dorvaSourceLocation l;
    l.key = key;
    l.code = code;
    l.line = line;
    l.start = start;
    l.end = end;
    l.file = file;
    m_locations.insert(l);
}

void dorvaStatement::notify(const String& key, GraphObserver* observer)
{
    if (!observer)
        return;
    const dorvaSourceLocation* l = m_locations.find(key);
    if (!l)
        return;
    // The observer only reads the record; the interface passes untyped data.
    observer->notify(GraphObserver::StatementReached, const_cast<dorvaSourceLocation*>(l), nullptr, nullptr,
                     nullptr);
}

void dorvaStatement::evaluateChain(dorvaStatement* first, Graph* graph, dorvaTransformationUnit* unit,
                                   GraphObserver* observer, int* abort)
{
    for (dorvaStatement* s = first; s; s = s->getNext()) {
        s->evaluate(graph, unit, observer, abort);
        if (dorvaAborted(abort))
            return;
    }
}

// Bodies may be long: deleting along the chain by recursion could exhaust the
// stack.
void dorvaStatement::deleteChain(dorvaStatement* first)
{
    while (first) {
        dorvaStatement* next = first->m_next;
        first->m_next = nullptr;
        delete first;
        first = next;
    }
}

// ---- dorvaTransformationUnit --------------------------------------------------------

dorvaTransformationUnit::dorvaTransformationUnit(const String& name) : dorvaStatement(kindUnit), m_name(name) {}

dorvaTransformationUnit::~dorvaTransformationUnit()
{
    delete m_initial;
    delete m_terminal;
    deleteChain(getNext());
    setNext(nullptr);
}

int dorvaTransformationUnit::setInitial(dorvaCondition* condition)
{
    if (!condition)
        return 0;
    zx::replaceOwned(m_initial, condition);
    return 1;
}

int dorvaTransformationUnit::setTerminal(dorvaCondition* condition)
{
    if (!condition)
        return 0;
    zx::replaceOwned(m_terminal, condition);
    return 1;
}

void dorvaTransformationUnit::evaluate(Graph* graph, dorvaTransformationUnit*, GraphObserver* observer, int* abort)
{
    UnitLevel level;
    if (!UnitLevel::entered(this, abort))
        return;
    notify("UNIT", observer);
    if (m_initial) {
        notify("INITIAL", observer);
        if (dorvaTestCondition(m_initial, graph, abort) == 0) {
            if (dorvaAborted(abort))
                return;
            throw dorvaInitialConditionViolated(this);
        }
    }
    for (dorvaStatement* s = getNext(); s; s = s->getNext()) {
        s->evaluate(graph, this, observer, abort);
        if (dorvaAborted(abort))
            return;
    }
    if (m_terminal) {
        notify("TERMINAL", observer);
        if (dorvaTestCondition(m_terminal, graph, abort) == 0 && !dorvaAborted(abort))
            throw dorvaTerminalConditionViolated(this);
    }
}

// ---- dorvaWhile ----------------------------------------------------------------------

dorvaWhile::~dorvaWhile()
{
    delete m_condition;
    deleteChain(m_body);
}

void dorvaWhile::setCondition(dorvaCondition* condition)
{
    zx::replaceOwned(m_condition, condition);
}

void dorvaWhile::setBody(dorvaStatement* body)
{
    zx::replaceOwned(m_body, body, deleteChain);
}

void dorvaWhile::evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort)
{
    notify("WHILE", observer);
    while (m_condition && dorvaTestCondition(m_condition, graph, abort) == 1) {
        if (dorvaAborted(abort))
            return;
        for (dorvaStatement* s = m_body; s; s = s->getNext()) {
            s->evaluate(graph, unit, observer, abort);
            if (dorvaAborted(abort))
                return;
        }
    }
}

// ---- dorvaIf -------------------------------------------------------------------------

dorvaIf::~dorvaIf()
{
    delete m_condition;
    deleteChain(m_then);
    deleteChain(m_else);
}

void dorvaIf::setCondition(dorvaCondition* condition)
{
    zx::replaceOwned(m_condition, condition);
}

void dorvaIf::setThen(dorvaStatement* part)
{
    zx::replaceOwned(m_then, part, deleteChain);
}

void dorvaIf::setElse(dorvaStatement* part)
{
    zx::replaceOwned(m_else, part, deleteChain);
}

void dorvaIf::evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort)
{
    notify("IF", observer);
    int result = m_condition ? dorvaTestCondition(m_condition, graph, abort) : 0;
    if (result == 1) {
        if (dorvaAborted(abort))
            return;
        if (!m_then)
            throw dorvaRuntimeException("dorvaEvalIf", "Then part missing!!!", unit);
        evaluateChain(m_then, graph, unit, observer, abort);
        return;
    }
    if (!m_else || dorvaAborted(abort))
        return;
    evaluateChain(m_else, graph, unit, observer, abort);
}
