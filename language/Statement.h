#pragma once

#include <atomic>
#include <cstddef>

#include "foundation/String.h"
#include "language/SourceLocation.h"

class Graph;
class GraphObserver;
class dorvaCondition;
class dorvaTransformationUnit;

// Whether the worker's abort flag says stop (read atomically: another thread
// writes it). A null flag never does.
inline bool dorvaAborted(int* abort)
{
    return abort && std::atomic_ref<int>(*abort).load() == 1;
}

// Units nest inside one another on the thread that evaluates them (an apply
// of a unit evaluates it there and then), so a unit that applies itself,
// directly or through others, goes as deep as it recurses. A unit is entered
// at most dorvaMaxUnitDepth levels deep, and only while the thread's stack
// keeps dorvaStackReserve bytes free below it (as much as a thread of its own
// gets by default, for the statements, conditions, libraries and observer
// calls of that deepest level; half the stack on threads with less than twice
// that). The entry past either bound ends the evaluation as an abort does
// (the flag is set to 1, every level returns, the graph stays as the last
// step left it) and leaves a dorvaNestingFailure for whoever runs the unit to
// report. Without an abort flag it throws dorvaRuntimeException
// ("dorvaEvaluate") instead.
//
// The interpreter's worker reserves a stack for the full depth
// (dorvaCPU::stackSize); on a thread with a smaller stack the reserve bound
// comes first.
constexpr int dorvaMaxUnitDepth = 200000;
constexpr std::size_t dorvaStackReserve = 8u << 20;

struct dorvaNestingFailure {
    dorvaTransformationUnit* unit = nullptr;  // the unit that was not entered
    int depth = 0;                            // the level it would have had (1 for the outermost unit)
};

// The calling thread's nesting failure since the last take, and none from
// then on; unit null when there was none.
dorvaNestingFailure dorvaTakeNestingFailure();

// Whether the calling thread's stack keeps dorvaStackReserve bytes free below
// the caller's frame (half the stack on threads with less than twice that);
// true when the system does not say where the stack lies. Whatever nests on
// the calling thread (units, modules compiling the modules they name) goes a
// level deeper only while this holds.
bool dorvaStackHasReserve();

// Tests condition on graph with abort bound as the flag of the match
// searches the test makes (graph/internal/SearchAbort.h). A result of 0 means
// nothing when the flag is 1 afterwards: the search may have given up.
int dorvaTestCondition(dorvaCondition* condition, Graph* graph, int* abort);

// The statement tree of a compiled transformation unit, evaluated recursively
// on the interpreter's worker thread against one graph. Every statement first
// tells the observer which part of the source it reached (event 4000 with its
// dorvaSourceLocation), then acts, and returns as soon as the abort flag is 1.
//
// Ownership: a unit owns its conditions and every statement of its body; an if
// its condition and both parts; a while its condition and body. Rules and
// units named by an apply are not owned. A chain (next pointers) is owned by
// whoever owns its first statement, never by the statement before it.
class dorvaStatement {
public:
    // ORDER: the kinds the compiler and the windows tell statements apart by.
    enum Kind { kindCall = 0, kindApply = 1, kindUnit = 2, kindControl = 3, kindWhileHead = 4 };

    explicit dorvaStatement(int kind) : m_kind(kind) {}
    virtual ~dorvaStatement();
    dorvaStatement(const dorvaStatement&) = delete;
    dorvaStatement& operator=(const dorvaStatement&) = delete;

    // Runs the statement on graph. unit is the unit whose body is running (for
    // error reports), observer may be null, abort points at the worker's flag.
    // The base throws dorvaRuntimeException("dorvaEvaluate", "No code given").
    virtual void evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort);

    void setNext(dorvaStatement* next) { m_next = next; }
    dorvaStatement* getNext() const { return m_next; }
    int getKind() const { return m_kind; }

    // Records a copy of the location under key (during compilation only:
    // evaluation reads the records while the statement runs).
    void addLocation(const String& key, int code, int line, int start, int end, const String& file);
    // The location recorded first under key, or null.
    const dorvaSourceLocation* getLocation(const String& key) const { return m_locations.find(key); }
    const dorvaLocationTree& getLocations() const { return m_locations; }
    // Sends event 4000 with the record of key to observer; nothing without an
    // observer or a record of that key. Runs on the calling (worker) thread.
    void notify(const String& key, GraphObserver* observer);

    // Evaluates first and the statements after it in turn; stops after any of
    // them when the abort flag is 1.
    static void evaluateChain(dorvaStatement* first, Graph* graph, dorvaTransformationUnit* unit,
                              GraphObserver* observer, int* abort);
    // Deletes first and every statement after it (without recursion along the
    // chain).
    static void deleteChain(dorvaStatement* first);

private:
    dorvaStatement* m_next = nullptr;
    int m_kind;
    dorvaLocationTree m_locations;
};

// A transformation unit: its name, its optional initial and terminal
// conditions, and its body, which starts at getNext().
class dorvaTransformationUnit : public dorvaStatement {
public:
    explicit dorvaTransformationUnit(const String& name);
    // Deletes the conditions and the body.
    ~dorvaTransformationUnit() override;

    String getName() const { return m_name; }
    // Takes the condition over (deleting one set before); a null condition is
    // refused with 0 and changes nothing, else 1.
    int setInitial(dorvaCondition* condition);
    int setTerminal(dorvaCondition* condition);
    dorvaCondition* getInitial() const { return m_initial; }
    dorvaCondition* getTerminal() const { return m_terminal; }

    // Initial condition, body, terminal condition, each after its event 4000
    // ("UNIT", "INITIAL", "TERMINAL"). The unit argument is ignored: the unit
    // hands itself to its statements. A condition result of 0 throws
    // dorvaInitialConditionViolated / dorvaTerminalConditionViolated of this
    // unit, unless the abort flag is 1 (then the unit returns quietly); any
    // other result holds.
    void evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort) override;

private:
    String m_name;
    dorvaCondition* m_initial = nullptr;
    dorvaCondition* m_terminal = nullptr;
};

// while (condition) do body end: repeats the body while the condition gives
// exactly 1 and the run is not aborted. Event 4000 "WHILE" once per evaluation.
class dorvaWhile : public dorvaStatement {
public:
    dorvaWhile() : dorvaStatement(kindControl) {}
    ~dorvaWhile() override;

    // Take over the condition / the body chain (a previous one is deleted).
    void setCondition(dorvaCondition* condition);
    void setBody(dorvaStatement* body);
    dorvaCondition* getCondition() const { return m_condition; }
    dorvaStatement* getBody() const { return m_body; }

    void evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort) override;

private:
    dorvaCondition* m_condition = nullptr;
    dorvaStatement* m_body = nullptr;
};

// if (condition) then part [else part] end: the then part when the condition
// gives exactly 1, else the else part. Event 4000 "IF".
// A holding condition without a then part throws dorvaRuntimeException
// ("dorvaEvalIf", "Then part missing!!!").
class dorvaIf : public dorvaStatement {
public:
    dorvaIf() : dorvaStatement(kindControl) {}
    ~dorvaIf() override;

    // Take over the condition / the chains (a previous one is deleted).
    void setCondition(dorvaCondition* condition);
    void setThen(dorvaStatement* part);
    void setElse(dorvaStatement* part);
    dorvaCondition* getCondition() const { return m_condition; }
    dorvaStatement* getThen() const { return m_then; }
    dorvaStatement* getElse() const { return m_else; }

    void evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort) override;

private:
    dorvaCondition* m_condition = nullptr;
    dorvaStatement* m_then = nullptr;
    dorvaStatement* m_else = nullptr;
};
