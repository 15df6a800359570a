#pragma once

#include <vector>

#include "foundation/String.h"
#include "foundation/expression/Expression.h"
#include "language/Condition.h"

class GraphRule;
class dorvaModuleManager;

// The conditions of the class DirectedGraph: a text of the expression language
// that holds when its value is the boolean true. Before each test these names
// are defined:
//   vertices, edges  integers: the graph's vertex and edge counts;
//   a rule's name    for every other identifier of the text, which must name an
//                    external rule of the class (found through the module
//                    manager as an apply entry's rule is): a boolean, true when
//                    the rule has an acceptable match in the graph (searched
//                    without rewriting; the graph does not change).
// Library calls $(lib.fn)(...) work as everywhere in the expression language.
//
// Owned by the statement that holds it; the rules stay the manager's. Tested
// on the worker thread only.
class DirectedGraphCondition : public dorvaCondition {
public:
    // Null (with nothing printed) when text does not compile or names an
    // identifier that is neither a count nor a rule of the class.
    static DirectedGraphCondition* make(const String& text, dorvaModuleManager* manager);

    int test(Graph* graph, int* abort) override;

private:
    struct RuleName {
        String name;
        GraphRule* rule;
    };

    DirectedGraphCondition() = default;
    bool resolveNames(ExprNode* node, dorvaModuleManager* manager);

    Expression m_expression;
    std::vector<RuleName> m_rules;
};
