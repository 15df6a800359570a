#include "graph/GraphRule.h"

#include <atomic>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "graph/DirectedGraph.h"
#include "graph/Graph.h"
#include "graph/GraphMorphism.h"
#include "graph/internal/ElementKeys.h"
#include "graph/internal/RuleAttributes.h"
#include "graph/internal/SharedText.h"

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
    if (m_expressions)
        m_expressions->conditionCompiled = false;
    return true;
}

// The condition's program gives the tree's result without building values;
// a condition without one, or a binding it cannot read, is left to the tree.
bool GraphRule::testCondition(GraphMorphism* match)
{
    return test(match, 0);
}

bool GraphRule::testConditionInSearch(GraphMorphism* match, std::uint64_t search)
{
    return test(match, search);
}

std::uint64_t GraphRule::newSearchSerial()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// A search's tests keep the bindings of the rule's own elements only when
// nothing the test runs can change the table: an empty condition, or one the
// program computes (no library calls; the tree it falls back to then has none
// either).
bool GraphRule::test(GraphMorphism* match, std::uint64_t search)
{
    if (!m_expressions)
        m_expressions = std::make_unique<RuleExpressions>();
    RuleExpressions& x = *m_expressions;
    if (!m_condition.isEmpty() && !x.conditionCompiled) {
        x.conditionUsable = x.condition.compile(m_conditionExpression.getTree());
        x.conditionCompiled = true;
        x.bindings.resolved = false;
    }
    bind(match, m_condition.isEmpty() || x.conditionUsable ? search : 0);
    if (m_condition.isEmpty())
        return true;
    if (x.conditionUsable) {
        ConditionBindings& plan = x.bindings;
        if (!plan.resolved) {
            plan.resolvedNames.clear();
            for (const String& name : x.condition.names())
                plan.resolvedNames.push_back(ConditionProgram::resolve(m_conditionExpression, name));
            plan.resolved = true;
            plan.shortcut = ConditionBindings::Shortcut();
        }
        ConditionProgram::Result result = x.condition.run(plan.resolvedNames.data());
        if (result != ConditionProgram::Result::unknown)
            return result == ConditionProgram::Result::holds;
    }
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
// image either: the binding stops there without reading the element. A binding
// of the same shape as the last full one only writes the values (rebind()).
void GraphRule::bindVariables(GraphMorphism* match)
{
    if (!m_expressions)
        m_expressions = std::make_unique<RuleExpressions>();
    bind(match, 0);
}

void GraphRule::bind(GraphMorphism* match, std::uint64_t search)
{
    ConditionBindings& plan = m_expressions->bindings;
    if (plan.valid && rebind(match, plan, search))
        return;
    plan = ConditionBindings();
    m_conditionExpression.clear();
    static const String original(".org");
    static const String none;
    Graph* side = lhs();
    const DirectedGraph* left = toDirectedGraph(side);
    plan.leftSide = side;
    plan.left = left;
    for (auto* n = m_variables.headNode(); n; n = n->next)
        plan.variables.push_back({n, n->item->element, n->item->name});
    for (auto* n = m_variables.headNode(); n; n = n->next) {
        RuleVariable& variable = *n->item;
        if (left && !zx::vertexIn(left, variable.element) && !zx::edgeIn(left, variable.element))
            break;
        plan.leftVariables++;
        bindElement(variable.element, variable.name, original, &plan);
        AttributedObject* image = imageUnderMatch(match, variable.element);
        if (!image)
            break;
        bindElement(image, variable.name, none, &plan);
    }
    for (auto* n = m_conditionExpression.symbols().headNode(); n; n = n->next)
        plan.symbols.push_back(n->item);
    plan.valid = true;
    plan.search = search;
    static std::atomic<std::uint64_t> lastSerial{0};
    plan.serial = ++lastSerial;
}

namespace {

// Names and labels are short: compared in place rather than by a call.
bool sameText(const String& a, const String& b)
{
    int n = a.length();
    if (n != b.length())
        return false;
    const char* x = a.cstr();
    const char* y = b.cstr();
    if (x == y)
        return true;
    for (int i = 0; i < n; i++)
        if (x[i] != y[i])
            return false;
    return true;
}

// The attribute as the class its type code names: a cast when it is exactly
// of that class (every attribute the library makes), else the checked cast.
template <class K>
const K* asKind(const Attribute* a)
{
    return typeid(*a) == typeid(K) ? static_cast<const K*>(a) : dynamic_cast<const K*>(a);
}

// Hands the value an attribute binds to, with a null pointer of its kind of
// ExprValue, to use; false (use not called) for the kinds that bind nothing
// (vectors, and plain attributes that have no value field).
template <class Use>
bool withBindingValue(const Attribute* a, Use use)
{
    switch (a->getType()) {
    case Attribute::BooleanType:
        if (auto* b = asKind<BooleanAttribute>(a))
            return use(static_cast<ExprBoolean*>(nullptr), b->value()), true;
        break;
    case Attribute::IntegerType:
        if (auto* i = asKind<IntegerAttribute>(a))
            return use(static_cast<ExprInteger*>(nullptr), i->value()), true;
        break;
    case Attribute::RealType:
        if (auto* r = asKind<RealAttribute>(a))
            return use(static_cast<ExprReal*>(nullptr), r->value()), true;
        break;
    case Attribute::StringType:
        if (auto* s = asKind<StringAttribute>(a))
            return use(static_cast<ExprString*>(nullptr), s->value()), true;
        break;
    default:
        break;
    }
    return false;
}

// The value an attribute binds to, or null.
ExprValue* bindingValue(const Attribute* a)
{
    ExprValue* value = nullptr;
    withBindingValue(a, [&](auto* kind, const auto& v) { value = new std::remove_pointer_t<decltype(kind)>(v); });
    return value;
}

// That value written into target (a value of the attribute's kind, or null
// for none); false when the attribute gives no value.
bool writeBindingValue(const Attribute* a, ExprValue* target)
{
    return withBindingValue(a, [&](auto* kind, const auto& v) {
        auto* t = static_cast<decltype(kind)>(target);
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(kind)>, ExprString>) {
            if (t && !sameText(t->text(), v))
                t->setValue(v);
        } else if (t) {
            t->setValue(v);
        }
    });
}

// Defines name as value: the symbol that holds value then, or null (a name
// bound to another type keeps its first value; the rejected one is deleted).
Symbol* definedSymbol(SymbolTable& table, const String& name, ExprValue* value)
{
    std::unique_ptr<ExprValue> owned(value);
    if (!owned || !table.define(name, owned.get()))
        return nullptr;
    owned.release();
    for (auto* n = table.symbols().headNode(); n; n = n->next)
        if (n->item->value == value)
            return n->item;
    return nullptr;
}

}  // namespace

// The same walk as the full binding, over the recorded shape: false as soon
// as something differs (the full binding then starts over from an empty table).
// Within the search that bound them last, the rule's own elements are taken
// as bound: the pattern has not changed since, and neither has the table.
bool GraphRule::rebind(GraphMorphism* match, ConditionBindings& plan, std::uint64_t search)
{
    std::size_t k = 0;
    for (auto* n = m_conditionExpression.symbols().headNode(); n; n = n->next, k++)
        if (k >= plan.symbols.size() || n->item != plan.symbols[k])
            return false;
    if (k != plan.symbols.size())
        return false;
    k = 0;
    for (auto* n = m_variables.headNode(); n; n = n->next, k++)
        if (k >= plan.variables.size() || plan.variables[k].node != n || plan.variables[k].element != n->item->element
            || !sameText(plan.variables[k].name, n->item->name))
            return false;
    if (k != plan.variables.size())
        return false;
    if (k == 0) {
        // Without variables no element is bound: the walks below would find
        // nothing to read.
        if (search != 0 && plan.search == search)
            return plan.firstItems.empty();
        if (!plan.firstItems.empty() || plan.leftVariables != 0)
            return false;
        plan.search = search;
        return true;
    }
    std::size_t element = 0;
    if (search != 0 && plan.search == search) {
        k = 0;
        for (auto* n = m_variables.headNode(); n && k < plan.leftVariables; n = n->next, k++) {
            element++;
            AttributedObject* image = imageUnderMatch(match, n->item->element);
            if (!image)
                break;
            if (!rebindElement(image, plan, element++))
                return false;
        }
        return element == plan.firstItems.size();
    }
    Graph* side = lhs();
    const DirectedGraph* left = side == plan.leftSide ? plan.left : toDirectedGraph(side);
    std::size_t leftVariables = 0;
    for (auto* n = m_variables.headNode(); n; n = n->next) {
        AttributedObject* x = n->item->element;
        if (left && !zx::vertexIn(left, x) && !zx::edgeIn(left, x))
            break;
        leftVariables++;
        if (!rebindElement(x, plan, element++))
            return false;
        AttributedObject* image = imageUnderMatch(match, x);
        if (!image)
            break;
        if (!rebindElement(image, plan, element++))
            return false;
    }
    if (element != plan.firstItems.size() || leftVariables != plan.leftVariables)
        return false;
    plan.search = search;
    return true;
}

bool GraphRule::rebindElement(AttributedObject* element, ConditionBindings& plan, std::size_t index)
{
    if (index >= plan.firstItems.size())
        return false;
    std::size_t i = plan.firstItems[index];
    std::size_t end = index + 1 < plan.firstItems.size() ? plan.firstItems[index + 1] : plan.items.size();
    if (static_cast<std::size_t>(element->getAttributes()->count()) + 1 != end - i)
        return false;
    if (Symbol* s = plan.items[i].target) {
        auto* label = static_cast<ExprString*>(s->value);
        if (!sameText(label->text(), element->label()))
            label->setValue(element->label());
    }
    for (auto* n = element->getAttributes()->headNode(); n; n = n->next) {
        const ConditionBindings::Item& item = plan.items[++i];
        const Attribute* a = *n->item;
        if (a->getType() != item.type || !sameText(a->name(), item.name))
            return false;
        if (writeBindingValue(a, item.target ? item.target->value : nullptr) != item.valued)
            return false;
    }
    return true;
}

// ---- telling a failing candidate without binding ------------------------------------

namespace {

// The most attributes of a candidate, and names of a condition, the shortcut
// handles; bindings with more take the full test.
constexpr std::size_t shortcutAttributes = 16;
constexpr std::size_t shortcutNames = 16;

// Whether value is of the class a binding of that item type code (-1: the
// label) makes, which the rebinding writes in place.
bool holdsBindingClass(const ExprValue* value, int type)
{
    if (!value)
        return false;
    const std::type_info& t = typeid(*value);
    switch (type) {
    case -1:
    case Attribute::StringType:
        return t == typeid(ExprString);
    case Attribute::IntegerType:
        return t == typeid(ExprInteger);
    case Attribute::RealType:
        return t == typeid(ExprReal);
    case Attribute::BooleanType:
        return t == typeid(ExprBoolean);
    default:
        return false;
    }
}

// Whether a rebinding writes a value for a (not an integer): kept out of the
// test's loop, whose attributes are mostly integers.
[[gnu::noinline]] bool bindsValue(const Attribute* a)
{
    return withBindingValue(a, [](auto*, const auto&) {});
}

bool sameShape(const ConditionBindings::Item& a, const ConditionBindings::Item& b)
{
    return a.type == b.type && a.valued == b.valued && sameText(a.name, b.name);
}

// The value a rebinding writes for a (of a kind that binds one) in place; a
// string is borrowed from the attribute.
void inputOf(const Attribute* a, ConditionProgram::Input& out)
{
    withBindingValue(a, [&](auto* kind, const auto& v) {
        using Kind = std::remove_pointer_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, ExprString>) {
            out.type = ExprValue::typeString;
            out.text = &v;
        } else if constexpr (std::is_same_v<Kind, ExprReal>) {
            out.type = ExprValue::typeReal;
            out.real = v;
        } else {
            out.type = std::is_same_v<Kind, ExprInteger> ? ExprValue::typeInteger : ExprValue::typeBoolean;
            out.number = v;
        }
    });
}

}  // namespace

// The binding a search's test makes only writes the images' items (rebind()),
// so a symbol that an image item targets ends with the value of the last such
// item; every other symbol keeps its value through the search.
void GraphRule::makeShortcut(ConditionBindings& plan, const AttributedObject* vertex)
{
    ConditionBindings::Shortcut& s = plan.shortcut;
    s = ConditionBindings::Shortcut();
    s.made = true;
    s.vertex = vertex;
    const std::size_t elements = plan.firstItems.size();
    if (elements != 2 * plan.leftVariables || plan.resolvedNames.size() > shortcutNames)
        return;
    auto end = [&](std::size_t e) { return e + 1 < elements ? plan.firstItems[e + 1] : plan.items.size(); };
    for (std::size_t k = 0; k < plan.leftVariables; k++) {
        if (plan.variables[k].element != vertex)
            return;
        std::size_t first = plan.firstItems[2 * k + 1];
        std::size_t count = end(2 * k + 1) - first;
        if (k == 0) {
            s.firstImageItem = first;
            s.imageItems = count;
            if (count == 0 || count > shortcutAttributes + 1)
                return;
        } else if (count != s.imageItems) {
            return;
        }
        for (std::size_t p = 0; p < count; p++)
            if (!sameShape(plan.items[first + p], plan.items[s.firstImageItem + p]))
                return;
    }
    s.places.assign(plan.resolvedNames.size(), -1);
    for (std::size_t slot = 0; slot < plan.resolvedNames.size(); slot++) {
        const Symbol* target = plan.resolvedNames[slot];
        if (!target)
            continue;
        int place = -1;
        for (std::size_t k = 0; k < plan.leftVariables; k++)
            for (std::size_t p = 0; p < s.imageItems; p++)
                if (plan.items[plan.firstItems[2 * k + 1] + p].target == target)
                    place = static_cast<int>(p);
        if (place >= 0 && !holdsBindingClass(target->value, plan.items[s.firstImageItem + static_cast<std::size_t>(place)].type))
            return;
        s.places[slot] = place;
    }
    int left, right;
    if (m_expressions->condition.comparesTwoNames(&left, &right)) {
        auto integerAt = [&](int slot) {
            const int place = s.places[static_cast<std::size_t>(slot)];
            return place > 0 && plan.items[s.firstImageItem + static_cast<std::size_t>(place)].type == Attribute::IntegerType;
        };
        s.comparesPlaces = integerAt(left) && integerAt(right);
        s.leftPlace = s.places[static_cast<std::size_t>(left)];
        s.rightPlace = s.places[static_cast<std::size_t>(right)];
    }
    if (s.comparesPlaces) {
        s.integersOnly = true;
        for (std::size_t p = 1; p < s.imageItems && s.integersOnly; p++) {
            const ConditionBindings::Item& item = plan.items[s.firstImageItem + p];
            s.integersOnly = item.type == Attribute::IntegerType && item.valued && item.sharedName;
            s.sharedNames.push_back(item.sharedName);
        }
        if (!s.integersOnly)
            s.sharedNames.clear();
    }
    s.usable = true;
}

const ConditionBindings* GraphRule::searchShortcut(const AttributedObject* vertex, std::uint64_t search)
{
    RuleExpressions* x = m_expressions.get();
    if (!x || search == 0 || m_condition.isEmpty() || !x->conditionCompiled || !x->conditionUsable)
        return nullptr;
    ConditionBindings& plan = x->bindings;
    if (!plan.valid || plan.search != search || !plan.resolved)
        return nullptr;
    if (!plan.shortcut.made || plan.shortcut.vertex != vertex)
        makeShortcut(plan, vertex);
    return plan.shortcut.usable ? &plan : nullptr;
}

namespace {

// failsAt()'s pass for a shortcut with integersOnly: true when image's
// attributes are exactly integers of the shortcut's names (one list node per
// name), with the numbers at the compared places then in numbers. A node
// missing or left over, an attribute of another class or type code, or a
// name of another text leaves the decision to the walk over the items, which
// also tells a shape the rebinding refuses. The class is known by its type
// information's address (the library's attributes share it; any other goes
// the long way, which compares the names).
inline bool integersCompared(const ConditionBindings::Shortcut& s, const AttributedObject* image, std::int32_t* numbers)
{
    const char* const* names = s.sharedNames.data();
    const char* const* const end = names + s.sharedNames.size();
    const std::type_info* const integer = &typeid(IntegerAttribute);
    std::int32_t values[shortcutAttributes];
    std::int32_t* value = values;
    const ListNode<Attribute*>* n = image->getAttributes()->headNode();
    for (; names != end; names++, value++, n = n->next) {
        if (!n)
            return false;
        const Attribute* a = *n->item;
        if (a->getType() != Attribute::IntegerType || static_cast<const char*>(a->name()) != *names
            || &typeid(*a) != integer)
            return false;
        *value = static_cast<const IntegerAttribute*>(a)->value();
    }
    numbers[0] = values[s.leftPlace - 1];
    numbers[1] = values[s.rightPlace - 1];
    return !n;
}

}  // namespace

// rebindElement's checks, without its writes: the shape decides whether the
// rebinding succeeds, and the items the names read give their values.
bool GraphRule::failsAt(const ConditionBindings& plan, const AttributedObject* image) const
{
    const ConditionBindings::Shortcut& s = plan.shortcut;
    if (s.integersOnly) {
        // Two integers compared, every attribute an integer with a shared
        // name: the usual candidate is told in one pass, without the item
        // records. Anything else the pass meets is left to the walk over them.
        std::int32_t numbers[2] = {0, 0};
        if (integersCompared(s, image, numbers))
            return !m_expressions->condition.holds(numbers[0], numbers[1]);
    }
    return failsByItems(plan, image);
}

bool GraphRule::failsByItems(const ConditionBindings& plan, const AttributedObject* image) const
{
    const RuleExpressions* x = m_expressions.get();
    const ConditionBindings::Shortcut& s = plan.shortcut;
    const Attribute* seen[shortcutAttributes];
    // The usual condition, two integers compared: their numbers, read on the
    // way (both places are integer items).
    std::int32_t numbers[2] = {0, 0};
    int numbersRead = 0;
    if (plan.leftVariables > 0) {
        const List<Attribute*>* attributes = image->getAttributes();
        if (static_cast<std::size_t>(attributes->count()) + 1 != s.imageItems)
            return false;
        const ConditionBindings::Item* item = &plan.items[s.firstImageItem + 1];
        int place = 1;
        for (auto* n = attributes->headNode(); n; n = n->next, place++, item++) {
            const Attribute* a = *n->item;
            const String& name = a->name();
            const char* text = name;
            if (a->getType() != item->type || ((!text || text != item->sharedName) && !sameText(name, item->name)))
                return false;
            if (item->type == Attribute::IntegerType) {
                const IntegerAttribute* i = asKind<IntegerAttribute>(a);
                if ((i != nullptr) != item->valued)
                    return false;
                if (i && s.comparesPlaces) {
                    if (place == s.leftPlace) {
                        numbers[0] = i->value();
                        numbersRead |= 1;
                    }
                    if (place == s.rightPlace) {
                        numbers[1] = i->value();
                        numbersRead |= 2;
                    }
                }
            } else if (bindsValue(a) != item->valued) {
                return false;
            }
            seen[place - 1] = a;
        }
    }
    if (s.comparesPlaces && numbersRead == 3)
        return !x->condition.holds(numbers[0], numbers[1]);
    return failsWith(plan, image, seen);
}

// The general test: the names' values as the rebinding would write them.
bool GraphRule::failsWith(const ConditionBindings& plan, const AttributedObject* image, const Attribute* const* seen) const
{
    const RuleExpressions* x = m_expressions.get();
    const ConditionBindings::Shortcut& s = plan.shortcut;
    const std::size_t names = s.places.size();
    ConditionProgram::Input inputs[shortcutNames];
    for (std::size_t slot = 0; slot < names; slot++) {
        const int place = s.places[slot];
        inputs[slot] = ConditionProgram::Input{};
        if (place < 0) {
            inputs[slot].symbol = plan.resolvedNames[slot];
        } else if (place == 0) {
            inputs[slot].type = ExprValue::typeString;
            inputs[slot].text = &image->label();
        } else {
            inputOf(seen[place - 1], inputs[slot]);
        }
    }
    return x->condition.runWith(inputs) == ConditionProgram::Result::fails;
}

void GraphRule::bindElement(AttributedObject* element, const String& variableName, const String& suffix)
{
    bindElement(element, variableName, suffix, nullptr);
}

void GraphRule::bindElement(AttributedObject* element, const String& variableName, const String& suffix,
                            ConditionBindings* plan)
{
    if (!element)
        return;
    Symbol* label = definedSymbol(m_conditionExpression, variableName + ".label" + suffix, new ExprString(element->label()));
    if (plan) {
        plan->firstItems.push_back(plan->items.size());
        plan->items.push_back({String(), -1, true, label, nullptr});
    }
    String prefix = variableName + ".";
    for (auto* a : *element->getAttributes()) {
        ExprValue* value = bindingValue(a);
        Symbol* s = definedSymbol(m_conditionExpression, prefix + a->name() + suffix, value);
        if (plan)
            plan->items.push_back({a->name(), a->getType(), value != nullptr, s,
                                   zx::sharedText::isShared(a->name()) ? a->name().cstr() : nullptr});
    }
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
