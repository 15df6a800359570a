#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "foundation/expression/Expression.h"
#include "foundation/include/List.h"
#include "graph/AttributedObject.h"

class Graph;
class GraphVertex;
class GraphMorphism;
struct RuleExpressions;
struct ConditionBindings;

// A variable of a rule: a name bound to a vertex or edge of the left-hand side
// (not owned).
struct RuleVariable {
    String name;
    AttributedObject* element;
};

// A left-hand-side vertex whose neighbours a rewriting step reconnects to the
// right-hand-side vertices that refer to it (none owned).
struct ReferenceRecord {
    GraphVertex* vertex;
    List<GraphVertex*> referring;
};

// The abstract base of graph rules: name, class name, variables, references and
// the application condition, a text of the expression language that must be
// true at a match for the rule to apply. Subclasses (DirectedGraphRule) supply
// the left-hand side, the interface morphism and the right-hand side.
//
// Binary layout (shared with graph-class handler plug-ins, which hand rules
// over as GraphRule*; keep the order, add nothing in between): the virtual table
// (destructor, lhs, interface, rhs, isConsistent), references, class name, name,
// condition, condition expression, variables; then private bookkeeping that only
// this library reads.
//
// Invariants: an element bound to a variable carries a StringAttribute
// "__var__" with the variable's name (kept as it was when the element already
// had one). The rule owns none of the elements it points to.
//
// The condition's symbol table (getSymbolTable) holds the bindings of the latest
// condition test: the rewriting step evaluates right-hand-side attribute
// expressions against them, so a step must follow the test at its own match.
//
// Not thread-safe: a rule is tested and rewritten by one thread at a time (the
// interpreter's worker during a run, the GUI thread in the rule editor).
class GraphRule {
public:
    // The class name given; empty name and condition; no variables or references.
    explicit GraphRule(const String& className);
    GraphRule(const GraphRule&) = delete;
    GraphRule& operator=(const GraphRule&) = delete;
    // Frees the rule's own lists; the elements' "__var__" attributes stay.
    virtual ~GraphRule();

    // The sides and the interface, owned by the rule; the base answers null.
    virtual Graph* lhs();
    virtual GraphMorphism* interface();
    virtual Graph* rhs();
    // Whether the rule may be applied; the base answers 0.
    virtual int isConsistent();

    // The names the application windows use for the three above.
    Graph* getLeftHandSide() { return lhs(); }
    GraphMorphism* getInterface() { return interface(); }
    Graph* getRightHandSide() { return rhs(); }

    String getClassName() const { return m_className; }
    bool isA(const String& className) const { return m_className == className; }
    const String& getName() const { return m_name; }
    void setName(const String& name) { m_name = name; }

    // ---- the application condition -----------------------------------------
    String getCondition() const { return m_condition; }
    bool hasCondition() const { return !m_condition.isEmpty(); }
    // An empty text makes the rule always applicable; any other text is compiled
    // (library calls in it load their libraries now). True when it became the
    // condition; false, with the previous condition (text and compiled form)
    // still in force, when it does not compile.
    bool setCondition(const String& text);
    // Binds the variables to match (bindVariables), then evaluates the condition:
    // true for an empty condition and for a boolean value other than 0; false for
    // any other value, no value, or any evaluation failure. The bindings stay.
    bool testCondition(GraphMorphism* match);
    // The same test at a candidate of a match search (search: its serial,
    // newSearchSerial()). While a search runs its pattern does not change, so
    // the rule's own elements, once bound in that search, keep their bindings
    // and only the images are bound again. The bindings end as testCondition's.
    bool testConditionInSearch(GraphMorphism* match, std::uint64_t search);
    // A serial no search had before (for testConditionInSearch).
    static std::uint64_t newSearchSerial();
    // Whether the test at the match that maps the left-hand side's only
    // vertex, vertex, to an image (and has no other pairs) would fail, told
    // from the image's label and attributes without binding anything, in two
    // parts for a search that asks it of many images of one vertex:
    // searchShortcut() does what depends on the rule alone, and is null when
    // nothing can be told so (the test must run); failsAt() then reads an
    // image, and is false when the test would hold or cannot be told so. Only
    // after a test in the same search (testConditionInSearch with search) and
    // only when every variable the binding reaches refers to vertex and the
    // condition has a program; the bindings are left as they are (those of
    // the search's latest test). What searchShortcut() gave holds until the
    // rule is tested, bound or changed again.
    const ConditionBindings* searchShortcut(const AttributedObject* vertex, std::uint64_t search);
    bool failsAt(const ConditionBindings& shortcut, const AttributedObject* image) const;
    // The table of the condition expression, with the bindings of the latest test.
    SymbolTable* getSymbolTable() { return &m_conditionExpression; }

    // Empties the condition's table and binds, for each variable from the newest
    // to the oldest, its element with the suffix ".org" and the element's image
    // under match with no suffix; at the first variable without an image the
    // binding stops (that one and the older ones get no host bindings), and so
    // it does, before binding anything of it, at a variable whose element is no
    // longer in a DirectedGraph left-hand side. match may be null (no images).
    void bindVariables(GraphMorphism* match);
    // Defines V + ".label" + suffix as the element's label and V + "." + A +
    // suffix for every attribute A of a scalar kind (vectors give no binding). A
    // name already bound to another type keeps its first value.
    void bindElement(AttributedObject* element, const String& variableName, const String& suffix);

    // ---- variables ---------------------------------------------------------------
    // False for a null element, an empty name or a name already bound; otherwise
    // the element gets "__var__" (unless it has one) and the variable goes to the
    // front of the list. Whether the element is bound already is not checked.
    bool addVariable(const String& name, AttributedObject* element);
    // Removes the first variable bound to element and the element's "__var__";
    // false when there is none.
    bool removeVariable(AttributedObject* element);
    // Whether a variable is bound to element; its name is copied into name unless
    // name is null. False for null.
    bool getVariable(AttributedObject* element, String* name) const;
    // The variables, newest first (the rule's own list; change it only through
    // the operations above).
    const List<RuleVariable>& getVariables() const { return m_variables; }

    // ---- references --------------------------------------------------------------
    // A new record for vertex; false when it has one (or is null).
    bool addReference(GraphVertex* vertex);
    // Appends referring to vertex's record; false when there is no record, the
    // vertex is already in its list, or either is null.
    bool addReferring(GraphVertex* vertex, GraphVertex* referring);
    bool isReferenced(const GraphVertex* vertex) const;
    // The records in the order added (the rule's own list, for iteration).
    List<ReferenceRecord>* getReferences() { return &m_references; }

protected:
    // Replaces name, variables, references and condition (text and compiled
    // form) by other's, which is left without them. The rule loader moves a
    // completely read rule in with it.
    void takeRuleContentOf(GraphRule& other);

private:
    friend class DirectedGraph;

    // The binding of a test at a match of the same shape as the one before;
    // false when the full binding must be made.
    bool rebind(GraphMorphism* match, ConditionBindings& plan, std::uint64_t search);
    bool test(GraphMorphism* match, std::uint64_t search);
    void bind(GraphMorphism* match, std::uint64_t search);
    bool rebindElement(AttributedObject* element, ConditionBindings& plan, std::size_t index);
    void makeShortcut(ConditionBindings& plan, const AttributedObject* vertex);
    // failsAt() by the image items, one by one (kept out of failsAt()'s
    // pass for the usual shape).
    [[gnu::noinline]] bool failsByItems(const ConditionBindings& plan, const AttributedObject* image) const;
    // failsAt() where the condition is not two integers compared: seen holds
    // the image's attributes.
    bool failsWith(const ConditionBindings& plan, const AttributedObject* image, const Attribute* const* seen) const;
    // bindElement, recording what it bound into plan when that is not null.
    void bindElement(AttributedObject* element, const String& variableName, const String& suffix,
                     ConditionBindings* plan);

    List<ReferenceRecord> m_references;
    String m_className;
    String m_name;
    String m_condition;
    Expression m_conditionExpression;
    List<RuleVariable> m_variables;

    // The compiled right-hand-side attribute expressions (RuleAttributes.h),
    // made on the first rewriting step, dropped when the content is replaced.
    std::unique_ptr<RuleExpressions> m_expressions;
};
