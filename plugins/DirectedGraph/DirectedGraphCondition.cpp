/*
 * Compiles and tests the conditions of the class DirectedGraph. make compiles the text, then
 * resolveNames walks the tree once and records each rule identifier found through the module
 * manager. test reads that list: it defines the counts and one boolean per recorded rule, then
 * evaluates. So make must succeed before test runs. A compile error, an unknown name, an
 * evaluation error or a non-boolean value gives null or 0.
 */
#include "plugins/DirectedGraph/DirectedGraphCondition.h"

#include <memory>

#include "graph/DirectedGraph.h"
#include "graph/GraphMorphism.h"
#include "language/ModuleManager.h"
#include "language/Statement.h"

namespace {

const char* const handlerClass = "DirectedGraph";

bool isCountName(const String& name)
{
    return name == "vertices" || name == "edges";
}

}  // namespace

DirectedGraphCondition* DirectedGraphCondition::make(const String& text, dorvaModuleManager* manager)
{
    // The unique_ptr deletes the half-built condition on every null return; only success releases
    // it.
    std::unique_ptr<DirectedGraphCondition> c(new DirectedGraphCondition());
    try {
        c->m_expression.setText(text);
    } catch (const exprException&) {
        return nullptr;
    }
    // A text that compiles to no tree is refused like one with an unknown name.
    if (!c->m_expression.getTree() || !c->resolveNames(c->m_expression.getTree(), manager))
        return nullptr;
    return c.release();
}

// Every identifier of the tree must be a count or a rule; each rule is
// recorded once.
bool DirectedGraphCondition::resolveNames(ExprNode* node, dorvaModuleManager* manager)
{
    if (!node)
        return true;
    if (auto* op = dynamic_cast<ExprOperator*>(node))
        return resolveNames(op->getLeft(), manager) && resolveNames(op->getRight(), manager);
    if (auto* c = dynamic_cast<ExprConditional*>(node))
        return resolveNames(c->getCondition(), manager) && resolveNames(c->getThen(), manager)
            && resolveNames(c->getElse(), manager);
    if (auto* call = dynamic_cast<ExprCall*>(node)) {
        for (auto* argument : call->getArguments())
            if (!resolveNames(argument, manager))
                return false;
        return true;
    }
    auto* id = dynamic_cast<ExprIdentifier*>(node);
    // Leaves that are not identifiers, such as literals, pass, and count names need no rule.
    if (!id || isCountName(id->getName()))
        return true;
    // A name already recorded is not looked up again, so each rule appears once.
    for (const RuleName& r : m_rules)
        if (r.name == id->getName())
            return true;
    // Without a manager, any rule name fails.
    GraphRule* rule = manager ? manager->findExternalRule(id->getName(), handlerClass) : nullptr;
    if (!rule)
        return false;
    m_rules.push_back(RuleName{id->getName(), rule});
    return true;
}

// A search that gave up on abort answers "no match"; the test then stops,
// and the statement that asked sees the flag.
int DirectedGraphCondition::test(Graph* graph, int* abort)
{
    DirectedGraph* g = toDirectedGraph(graph);
    if (!g)
        return 0;
    // Clears the previous test's definitions before the fresh counts and matches are defined.
    m_expression.clear();
    m_expression.define("vertices", new ExprInteger(g->vertexCount()));
    m_expression.define("edges", new ExprInteger(g->edgeCount()));
    for (const RuleName& r : m_rules) {
        GraphMorphism match;
        m_expression.define(r.name, new ExprBoolean(g->findMatch(r.rule, &match, 0)));
        // Checked after each search, so an abort skips the remaining rules.
        if (dorvaAborted(abort))
            return 0;
    }
    try {
        std::unique_ptr<ExprValue> v(m_expression.evaluate());
        auto* b = dynamic_cast<ExprBoolean*>(v.get());
        // Only an ExprBoolean that passes the isType check and is nonzero gives 1.
        return b && v->isType(3) && b->getValue() != 0 ? 1 : 0;
    } catch (const exprException&) {
        return 0;
    }
}
