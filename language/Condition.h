#pragma once

#include "foundation/String.h"

class Graph;
class GraphRule;
class dorvaCompiler;
class dorvaModuleManager;

// A condition made by a graph-class handler from a condition text (the initial
// or terminal condition of a unit, or the condition of an if or while). Owned
// by the statement that holds it, deleted through the virtual destructor while
// the handler library is still loaded.
//
// Binary layout (shared with handler plug-ins): the virtual table (destructor,
// test), no fields in the base.
class dorvaCondition {
public:
    dorvaCondition() = default;
    dorvaCondition(const dorvaCondition&) = delete;
    dorvaCondition& operator=(const dorvaCondition&) = delete;
    virtual ~dorvaCondition();
    // 1 when the condition holds on graph, 0 when it does not. abort points at
    // the worker's abort flag (read it atomically, e.g. with dorvaAborted());
    // 1 there means the user asked to stop. Units accept any non-zero result;
    // if and while only 1. Called on the worker thread.
    virtual int test(Graph* graph, int* abort) = 0;
};

// The exports of a graph-class handler "<Class>.gc", looked up by these names
// (extern "C", the platform's C calling convention):
//   gcLoadGraph: a new graph read from path (the caller owns it), or null.
using gcLoadGraphFunction = Graph* (*)(String* path);
//   gcLoadGraphRule: a new rule read from path (kept by the module manager until
//   exit), or null.
using gcLoadGraphRuleFunction = GraphRule* (*)(String* path);
//   gcCloneGraphRule (optional): a new rule that is a copy of rule, one of the
//   handler's own (the caller owns it), or null. The module manager reads a
//   rule file once per compilation and gives each transformation unit such a
//   copy of the reading, shared by the unit's references to the file; a
//   handler without this export has its rule files read for each unit.
using gcCloneGraphRuleFunction = GraphRule* (*)(GraphRule* rule);
//   gcSaveGraph: writes graph to the file; non-zero when written.
using gcSaveGraphFunction = int (*)(Graph* graph, String* file);
//   gcGraphClassExpression: a new condition for text (without its parentheses)
//   of the module being compiled, whose rules are found through manager; null
//   when the text has errors.
using gcGraphClassExpressionFunction = dorvaCondition* (*)(dorvaCompiler* module, String* text,
                                                           dorvaModuleManager* manager);
