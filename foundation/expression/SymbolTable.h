#pragma once

#include "foundation/String.h"
#include "foundation/expression/ExprValue.h"
#include "foundation/include/List.h"

// One named value of a symbol table. The table owns the value.
struct Symbol {
    String name;         // compared exactly, case-sensitive
    ExprValue* value;
};

// The named values an expression is evaluated against: a list of symbols from
// the newest to the oldest, each name at most once.
//
// Binary layout (function libraries receive a SymbolTable*): a List<Symbol>
// and nothing else, no virtual operations.
//
// Not thread-safe: a table and its values are used by one thread at a time.
// Neither copied nor assigned (it owns its values).
class SymbolTable {
public:
    SymbolTable() = default;
    // clear().
    ~SymbolTable();

    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // Binds name to value. When the name is bound to a value of the same type
    // code, that value is deleted and value takes its place (the symbol keeps
    // its position); when it is bound to a value of another type, nothing
    // changes and the result is false. An unbound name becomes the newest
    // symbol. On true the table owns value; on false the caller keeps it. A
    // null value is refused (false); defining the stored value itself again
    // changes nothing (true). Throws std::bad_alloc when memory runs out for a
    // new symbol (the caller keeps value, the table is unchanged): a binding
    // must not go missing unnoticed.
    bool define(const String& name, ExprValue* value);

    // The stored value itself (still the table's), or null when the name is
    // not bound. Moves no list cursor.
    ExprValue* lookup(const String& name) const;

    // Deletes every value and every symbol.
    void clear();

    // The number of symbols.
    int count() const { return m_symbols.count(); }
    // The symbols, newest first, for reading: for (auto* n = symbols().headNode();
    // n; n = n->next) ... Defining or clearing invalidates such a walk.
    const List<Symbol>& symbols() const { return m_symbols; }

private:
    Symbol* find(const String& name) const;

    List<Symbol> m_symbols;
};
