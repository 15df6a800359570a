#include "graph/GraphRule.h"

#include <memory>

#include "graph/DirectedGraph.h"
#include "graph/Graph.h"
#include "graph/GraphMorphism.h"
#include "graph/internal/ElementKeys.h"
#include "graph/internal/RuleAttributes.h"

namespace {

const String variableMarker("__var__");

}  // namespace

GraphRule::GraphRule(const String& className) : m_className(className) {}

// Out of line: RuleExpressions is complete only here.
GraphRule::~GraphRule() = default;

Graph* GraphRule::lhs()
{
    return nullptr;
}

GraphMorphism* GraphRule::interface()
{
    return nullptr;
}

Graph* GraphRule::rhs()
{
    return nullptr;
}

int GraphRule::isConsistent()
{
    return 0;
}

// ---- the application condition ------------------------------------------------------

// The new text is compiled apart and swapped in only when it compiled, so a bad
// text leaves the old condition working.
bool GraphRule::setCondition(const String& text)
{
    Expression fresh;
    if (!text.isEmpty()) {
        try {
            fresh.setText(text);
        } catch (exprException&) {
            return false;
        }
    }
    m_conditionExpression.swapTree(fresh);
    m_condition = text;
    return true;
}

bool GraphRule::testCondition(GraphMorphism* match)
{
    bindVariables(match);
    if (m_condition.isEmpty())
        return true;
    try {
        ExprValue* value = m_conditionExpression.evaluate();
        bool holds = value && value->isType(ExprValue::typeBoolean) && static_cast<ExprBoolean*>(value)->getValue() != 0;
        delete value;
        return holds;
    } catch (exprException&) {
        return false;
    }
}

// A variable whose element an editor took out of the left-hand side has no
// image either: the binding stops there without reading the element.
void GraphRule::bindVariables(GraphMorphism* match)
{
    m_conditionExpression.clear();
    static const String original(".org");
    static const String none;
    const DirectedGraph* left = toDirectedGraph(lhs());
    for (auto& variable : m_variables) {
        if (left && !zx::vertexIn(left, variable.element) && !zx::edgeIn(left, variable.element))
            return;
        bindElement(variable.element, variable.name, original);
        AttributedObject* image = imageUnderMatch(match, variable.element);
        if (!image)
            return;
        bindElement(image, variable.name, none);
    }
}

namespace {

// The value an attribute binds to, or null for the kinds that bind nothing
// (vectors, and plain attributes that have no value field).
ExprValue* bindingValue(const Attribute* a)
{
    switch (a->getType()) {
    case Attribute::BooleanType:
        if (auto* b = dynamic_cast<const BooleanAttribute*>(a))
            return new ExprBoolean(b->value());
        break;
    case Attribute::IntegerType:
        if (auto* i = dynamic_cast<const IntegerAttribute*>(a))
            return new ExprInteger(i->value());
        break;
    case Attribute::RealType:
        if (auto* r = dynamic_cast<const RealAttribute*>(a))
            return new ExprReal(r->value());
        break;
    case Attribute::StringType:
        if (auto* s = dynamic_cast<const StringAttribute*>(a))
            return new ExprString(s->value());
        break;
    default:
        break;
    }
    return nullptr;
}

void define(SymbolTable& table, const String& name, ExprValue* value)
{
    // A name bound to another type keeps its first value; the rejected one is ours.
    std::unique_ptr<ExprValue> owned(value);
    if (owned && table.define(name, owned.get()))
        owned.release();
}

}  // namespace

void GraphRule::bindElement(AttributedObject* element, const String& variableName, const String& suffix)
{
    if (!element)
        return;
    define(m_conditionExpression, variableName + ".label" + suffix, new ExprString(element->label()));
    String prefix = variableName + ".";
    for (auto* a : *element->getAttributes())
        define(m_conditionExpression, prefix + a->name() + suffix, bindingValue(a));
}

// ---- variables ----------------------------------------------------------------------

bool GraphRule::addVariable(const String& name, AttributedObject* element)
{
    if (!element || name.isEmpty())
        return false;
    for (auto& variable : m_variables)
        if (variable.name == name)
            return false;
    if (!element->findAttribute(variableMarker))
        element->addAttribute(new StringAttribute(variableMarker, name));
    return m_variables.prepend(RuleVariable{name, element}) != 0;
}

bool GraphRule::removeVariable(AttributedObject* element)
{
    if (!element)
        return false;
    for (RuleVariable* v = m_variables.first(); v; v = m_variables.next())
        if (v->element == element) {
            m_variables.removeCurrent();
            element->removeAttribute(variableMarker);
            return true;
        }
    return false;
}

bool GraphRule::getVariable(AttributedObject* element, String* name) const
{
    if (!element)
        return false;
    for (auto& variable : m_variables)
        if (variable.element == element) {
            if (name)
                *name = variable.name;
            return true;
        }
    return false;
}

// ---- references ---------------------------------------------------------------------

namespace {

ReferenceRecord* findRecord(const List<ReferenceRecord>& records, const GraphVertex* vertex)
{
    for (auto* n = records.headNode(); n; n = n->next)
        if (n->item->vertex == vertex)
            return n->item;
    return nullptr;
}

}  // namespace

bool GraphRule::addReference(GraphVertex* vertex)
{
    if (!vertex || findRecord(m_references, vertex))
        return false;
    ReferenceRecord record{vertex, {}};
    return m_references.append(record) != 0;
}

bool GraphRule::addReferring(GraphVertex* vertex, GraphVertex* referring)
{
    ReferenceRecord* record = vertex && referring ? findRecord(m_references, vertex) : nullptr;
    if (!record)
        return false;
    for (auto* w : record->referring)
        if (w == referring)
            return false;
    return record->referring.append(referring) != 0;
}

bool GraphRule::isReferenced(const GraphVertex* vertex) const
{
    return vertex && findRecord(m_references, vertex);
}

// ---- replacing the content --------------------------------------------------------

void GraphRule::takeRuleContentOf(GraphRule& other)
{
    m_name = other.m_name;
    m_variables = other.m_variables;
    m_references = other.m_references;
    m_condition = other.m_condition;
    m_conditionExpression.swapTree(other.m_conditionExpression);
    m_conditionExpression.clear();
    other.m_variables.clear();
    other.m_references.clear();
    other.m_condition = String();
    other.m_conditionExpression.clear();
    Expression none;
    other.m_conditionExpression.swapTree(none);
    m_expressions.reset();
}
