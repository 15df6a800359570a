#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/expression/Expression.h"
#include "foundation/include/List.h"
#include "graph/AttributedObject.h"
#include "graph/internal/ConditionProgram.h"
#include "graph/internal/PointerMap.h"

class DirectedGraph;
class GraphMorphism;

// Where rule expressions and graph elements meet: the images of rule elements
// under a match, and the attribute values a rewriting step gives a host
// element from a right-hand-side element.

// The element's image under match: that of the first vertex pair whose from is
// element, else that of the first such edge pair, else null (also for a null
// match). Moves no cursor.
AttributedObject* imageUnderMatch(GraphMorphism* match, const AttributedObject* element);

// The attributes of a right-hand-side element (source) brought into a host
// element (target): each attribute with an expression text is evaluated against
// context and must give a value of its own kind (integer, real, boolean,
// string); the others are copied. The results are merged into a target that has
// attributes and set into one that has none. False, and target unchanged, when
// a text does not compile, its evaluation fails or gives no value, or the value
// is of another kind. Each text is compiled afresh (library calls load and
// release their libraries); the rewriting step keeps compiled texts per rule
// instead.
bool evaluateRuleAttributes(AttributedObject* target, AttributedObject* source, SymbolTable* context);

// The condition's bindings as the latest full binding of a rule made them
// (GraphRule::bindVariables): which elements it bound, the label and the
// attributes (name, type code) of each, and the symbol each value went to. A
// later binding whose variables, table and elements have the same shape only
// writes the new values into those symbols: no names are built, no value or
// symbol is allocated, and the table ends as a full binding would leave it.
struct ConditionBindings {
    struct Variable {
        const void* node;  // the variable list's node
        const AttributedObject* element;
        String name;
    };
    struct Item {
        String name;              // the attribute's name; empty for the label
        int type;                 // the attribute's type code; -1 for the label
        bool valued;              // whether it gave a value
        Symbol* target;           // where the value went; null when refused or none
        // The name's text when the attribute's was a shared one
        // (SharedText.h), else null: a name with this very text is the same.
        const char* sharedName;
    };
    bool valid = false;
    // A number no other bindings had (given when the bindings are made).
    std::uint64_t serial = 0;
    // The rule's left-hand side then, and it as a DirectedGraph (or null).
    const void* leftSide = nullptr;
    const DirectedGraph* left = nullptr;
    std::vector<Variable> variables;
    std::vector<std::size_t> firstItems;   // per bound element, in binding order
    std::vector<Item> items;
    std::vector<const Symbol*> symbols;    // the table's symbols, newest first
    // How many variables had their element in the left-hand side (the walk
    // stops at the first that has not), and the search whose test made or
    // checked these bindings last (0: none; GraphRule::testConditionInSearch).
    std::size_t leftVariables = 0;
    std::uint64_t search = 0;
    // Where the names of the condition's program are bound (by slot), once
    // looked up in this binding's table.
    bool resolved = false;
    std::vector<const Symbol*> resolvedNames;

    // How a candidate for one left-hand-side vertex, to which every bound
    // variable refers, is tested without binding (GraphRule::failsAt):
    // its label and attributes must have the shape of the image items
    // (imageItems from firstImageItem; a rebinding would succeed then), and
    // each name of the program reads either its symbol (a value that stays
    // during a search) or the candidate's item at a place (0 the label, i + 1
    // attribute i), whose value the rebinding would leave in the symbol.
    // Made from these bindings once their names are resolved; usable is false
    // when the bindings do not have that form.
    struct Shortcut {
        bool made = false;
        bool usable = false;
        const void* vertex = nullptr;
        std::size_t firstImageItem = 0;
        std::size_t imageItems = 0;
        std::vector<int> places;  // by slot; -1: the symbol
        // A program that compares two names, both read from attributes that
        // held integers: their places (the test reads them straight when
        // they still do).
        bool comparesPlaces = false;
        int leftPlace = 0;
        int rightPlace = 0;
        // With comparesPlaces: every attribute item an integer that gave a
        // value, named by a shared text (sharedNames, in list order), so a
        // candidate whose attributes have exactly those kinds and name texts
        // is told by one pass over them.
        bool integersOnly = false;
        std::vector<const char*> sharedNames;
    };
    Shortcut shortcut;
};

// The layout of a rule's rewriting step that follows from its interface and
// right-hand side (Rewriting.cpp), kept with the rule's expressions.
struct StepShape;
struct StepShapeDeleter {
    void operator()(StepShape* shape) const noexcept;
};

// The compiled expression texts of one rule's right-hand side, one tree (and
// program) per distinct text (at most 1024 kept; beyond that the store starts afresh); a
// text that does not compile is tried again next time. Also the condition's
// bindings (above) and its program.
// Used by one thread at a time, like its rule.
struct RuleExpressions {
    // A text's tree, and its program when it has one; the symbols its
    // program's names resolve to in the table of the bindings `resolvedFor`
    // (their serial; 0: none).
    struct Compiled {
        Expression tree;
        ConditionProgram program;
        bool hasProgram = false;
        std::string_view text;  // the store's key
        std::uint64_t resolvedFor = 0;
        std::vector<const Symbol*> resolved;
    };
    // The compiled text, or null when it does not compile.
    Compiled* compiled(const String& text);
    // The same for an attribute's expression text, found by the attribute
    // when its text is still the one compiled for it.
    Compiled* compiledFor(const Attribute* a);

    // Looked up by the text in place (no key is made for a lookup).
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, std::unique_ptr<Compiled>, TextHash, std::equal_to<>> byText;
    PointerMap<const Attribute*, Compiled*> byAttribute;  // emptied with byText
    ConditionBindings bindings;
    // The table the condition's bindings live in, set by the rewriting step
    // (with stampKnown false) before it computes attribute values; see
    // stampFor().
    const SymbolTable* bindingsTable = nullptr;
    bool stampKnown = false;
    std::uint64_t tableStamp = 0;
    // The serial of the bindings when context is their table and holds the
    // symbols they made (values may differ), else 0: names resolved in the
    // table are kept under it. Looked at once until stampKnown is cleared
    // (an evaluation that may have changed the table clears it).
    std::uint64_t stampFor(const SymbolTable* context);
    // The condition's program (ConditionProgram.h), made at the first test
    // after the condition was set; usable when the condition has one.
    bool conditionCompiled = false;
    bool conditionUsable = false;
    ConditionProgram condition;
    // The rule's step shape, made by its first rewriting step.
    std::unique_ptr<StepShape, StepShapeDeleter> stepShape;
};

// The attribute a right-hand-side attribute gives: its expression's value as
// an attribute of a's kind and name, or a copy of a when it has no expression;
// null when the value cannot be computed. The caller owns it. Texts are
// compiled through expressions when it is not null, else afresh. Throws
// std::bad_alloc when memory runs out.
Attribute* computeRuleAttribute(const Attribute* a, SymbolTable* context, RuleExpressions* expressions);
// The first half of evaluateRuleAttributes: the attributes source gives, in
// source's order, appended to out (which the caller owns, attributes included).
// Texts are compiled through expressions when it is not null, else afresh.
// False when a value cannot be computed; out then holds nothing new. Throws
// std::bad_alloc when memory runs out (out then holds nothing new either).
bool computeRuleAttributes(const AttributedObject* source, SymbolTable* context, RuleExpressions* expressions,
                           List<Attribute*>* out);
// The second half: merges computed into target when target has attributes,
// else sets them; then deletes computed's attributes and empties it.
void applyRuleAttributes(AttributedObject* target, List<Attribute*>* computed);
// Deletes every attribute of the list and empties it.
void deleteAttributes(List<Attribute*>* list);

// Whether a and b are attributes of one kind with a value each (what
// assignAttributeValue needs).
bool canExchangeAttributeValues(const Attribute* a, const Attribute* b);
// Exchanges the values of two such attributes without allocating (names and
// expressions stay); false, and nothing changes, for any other pair.
bool exchangeAttributeValues(Attribute* a, Attribute* b);
