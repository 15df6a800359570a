/*
 * Keeps named values in a list, newest first, and finds a name by a linear, exact byte comparison.
 * The table owns each stored value and frees them all in clear(), which the destructor calls.
 */
#include "foundation/expression/SymbolTable.h"

#include <cstring>
#include <new>

SymbolTable::~SymbolTable()
{
    clear();
}

Symbol* SymbolTable::find(const String& name) const
{
    // A walk over the nodes, not the cursor: lookups run inside evaluations
    // that may be walking the same table (a function library's context).
    const int length = name.length();
    const char* text = name.cstr();
    for (auto* n = m_symbols.headNode(); n; n = n->next) {
        const String& s = n->item->name;
        // Lengths are compared first, so memcmp runs only on names of equal length.
        if (s.length() == length && std::memcmp(s.cstr(), text, static_cast<std::size_t>(length)) == 0)
            return n->item;
    }
    return nullptr;
}

bool SymbolTable::define(const String& name, ExprValue* value)
{
    if (!value)
        return false;
    Symbol* s = find(name);
    if (!s) {
        if (!m_symbols.prepend(Symbol{name, value}))
            throw std::bad_alloc();
        return true;
    }
    // This is checked before the type test, so the stored value is never deleted and then stored
    // again.
    if (s->value == value)
        return true;
    if (s->value->getType() != value->getType())
        return false;
    delete s->value;
    s->value = value;
    return true;
}

ExprValue* SymbolTable::lookup(const String& name) const
{
    Symbol* s = find(name);
    return s ? s->value : nullptr;
}

void SymbolTable::clear()
{
    for (auto& symbol : m_symbols)
        delete symbol.value;
    m_symbols.clear();
}
