#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/String.h"
#include "foundation/parser/Cache.h"
#include "foundation/parser/internal/NameTable.h"

// The EBNF notation shared by token-definition texts (Scanner::init) and
// grammar texts (Parser::init): reading the text character by character,
// compiling expressions into chains of match nodes, and checking the compiled
// chains. Internal to the engine; readers of file formats never use it.
//
// A compiled expression is a graph of nodes, each with a next link (taken when
// the node matched; null: the whole chain matched) and an alt link (taken when
// it did not; null: the chain failed). While an expression is compiled, each
// part of it is a Fragment: its entry node, its alt hook (the node whose alt
// receives the next alternative) and its open exits (nodes whose next is still
// to be set).
namespace zx::notation {

// Deepest bracket nesting a definition or grammar text may use.
constexpr int maxNesting = 500;

// Reads a definition or grammar text through a Cache with a block size of 1024
// in memory mode. current() is the character under the read position (0 at
// the end of the text).
class NotationReader {
public:
    explicit NotationReader(const char* text);

    char current() const { return m_current; }
    void advance() { m_current = m_source.getChar(); }
    // Skips blanks, tabs, line feeds and carriage returns.
    void skipSpace();
    // True (and moves past it) when the current character is c.
    bool take(char c);

    static bool isNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
    // Reads a name of capital letters and digits; false when there is none or
    // it is longer than TextBuffer::maxLength.
    bool readName(String& name);
    // Reads decimal digits; no digits give 0 when allowEmpty, else false. False
    // when the value does not fit a 32-bit signed number.
    bool readNumber(std::int32_t& value, bool allowEmpty);

private:
    Cache m_source;
    char m_current;
};

template <class Node>
struct Fragment {
    Node* entry = nullptr;
    Node* hook = nullptr;
    std::vector<Node*> exits;
};

// One node is its own entry, hook and only exit.
template <class Node>
Fragment<Node> single(Node* n)
{
    Fragment<Node> f;
    f.entry = f.hook = n;
    f.exits.push_back(n);
    return f;
}

// Sequence: a's exits go on to b; entry and hook stay a's.
template <class Node>
void follow(Fragment<Node>& a, Fragment<Node>& b)
{
    for (Node* n : a.exits)
        n->next = b.entry;
    a.exits.swap(b.exits);
}

// Alternatives: a failure at a's hook tries b; the exits of both are open.
template <class Node>
void alternate(Fragment<Node>& a, Fragment<Node>& b)
{
    a.hook->alt = b.entry;
    a.hook = b.hook;
    a.exits.insert(a.exits.end(), b.exits.begin(), b.exits.end());
}

// [e]: the empty way out becomes the alt of e's hook, an exit and the hook.
template <class Node>
void makeOptional(Fragment<Node>& e, Node* empty)
{
    e.hook->alt = empty;
    e.exits.push_back(empty);
    e.hook = empty;
}

// {e}: e's exits loop back to its entry; the empty way out is the alt of e's
// hook, the new hook and the only exit.
template <class Node>
void makeRepeated(Fragment<Node>& e, Node* empty)
{
    for (Node* n : e.exits)
        n->next = e.entry;
    e.hook->alt = empty;
    e.exits.assign(1, empty);
    e.hook = empty;
}

// End of a definition or rule: every open exit means "matched".
template <class Node>
void finish(Fragment<Node>& e)
{
    for (Node* n : e.exits)
        n->next = nullptr;
    e.exits.clear();
}

// ---- reading expressions -------------------------------------------------
//
// expression = sequence {"|" sequence}
// sequence   = factor {factor}
// factor     = "(" expression ")" | "[" expression "]" | "{" expression "}" | atom
//
// Builder supplies what differs between the two notations:
//   typedef ... Node;
//   bool startsFactor(char c, bool first) const;  // may c begin a factor?
//   bool readAtom(NotationReader&, Fragment<Node>&);  // names, quoted texts, ...
//   Node* newEmpty();                                 // an empty literal node

template <class Builder>
bool readExpression(Builder& b, NotationReader& r, Fragment<typename Builder::Node>& out, int depth);

template <class Builder>
bool readBracketed(Builder& b, NotationReader& r, Fragment<typename Builder::Node>& out, int depth)
{
    char open = r.current();
    char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    if (depth >= maxNesting)
        return false;
    r.advance();
    if (!readExpression(b, r, out, depth + 1))
        return false;
    r.skipSpace();
    if (!r.take(close))
        return false;
    if (open == '[')
        makeOptional(out, b.newEmpty());
    else if (open == '{')
        makeRepeated(out, b.newEmpty());
    return true;
}

template <class Builder>
bool readFactor(Builder& b, NotationReader& r, Fragment<typename Builder::Node>& out, int depth)
{
    char c = r.current();
    if (c == '(' || c == '[' || c == '{')
        return readBracketed(b, r, out, depth);
    return b.readAtom(r, out);
}

template <class Builder>
bool readSequence(Builder& b, NotationReader& r, Fragment<typename Builder::Node>& out, int depth)
{
    r.skipSpace();
    if (!b.startsFactor(r.current(), true) || !readFactor(b, r, out, depth))
        return false;
    for (;;) {
        r.skipSpace();
        if (!b.startsFactor(r.current(), false))
            return true;
        Fragment<typename Builder::Node> more;
        if (!readFactor(b, r, more, depth))
            return false;
        follow(out, more);
    }
}

template <class Builder>
bool readExpression(Builder& b, NotationReader& r, Fragment<typename Builder::Node>& out, int depth)
{
    if (!readSequence(b, r, out, depth))
        return false;
    for (;;) {
        r.skipSpace();
        if (!r.take('|'))
            return true;
        Fragment<typename Builder::Node> more;
        if (!readSequence(b, r, more, depth))
            return false;
        alternate(out, more);
    }
}

// definition = NAME "=" expression "."
//
// Reads the rest of a definition whose name was just read (blanks may come
// before the "=") and compiles its expression into the name's entry. Null on
// a syntax error, or when the name was defined before.
template <class Builder, class Entry>
Entry* readDefinition(Builder& b, NotationReader& r, NameTable<Entry>& names, const String& name)
{
    r.skipSpace();
    if (!r.take('='))
        return nullptr;
    Entry* entry = names.lookup(name);
    if (entry->expr)
        return nullptr;  // defined twice
    Fragment<typename Builder::Node> body;
    if (!readExpression(b, r, body, 0))
        return nullptr;
    r.skipSpace();
    if (!r.take('.'))
        return nullptr;
    finish(body);
    entry->expr = body.entry;
    return entry;
}

// ---- checking compiled chains ----------------------------------------------
//
// A walk that can go round a repetition without reading a character never
// ends. The checks below look at the chains through "empty steps": from a node
// to its next when the node can match without reading (an empty literal, a
// reference to something that can match empty, ...), and to its alt when it can
// fail without reading (every node but an empty literal).
//
// Probe supplies:
//   bool matchesEmpty(const Node*) const;  // can match without reading
//   bool failsEmpty(const Node*) const;    // can fail without reading

// A literal of no characters: it matches at once and never fails.
template <class Node>
bool isEmptyLiteral(const Node* n)
{
    return n->kind == Node::kindLiteral && n->text.length() == 0;
}

// The failing half of every probe: only an empty literal cannot fail.
template <class Node>
struct EmptyLiteralsNeverFail {
    bool failsEmpty(const Node* n) const { return !isEmptyLiteral(n); }
};

// Calls visit(node) once for each node that a run of empty steps from entry
// reaches (entry included): the nodes that may read the first character of
// the chain, or end it without reading.
template <class Node, class Probe, class Visit>
void forEachEmptyReachable(Node* entry, const Probe& probe, Visit visit)
{
    std::vector<Node*> todo{entry};
    std::unordered_map<Node*, bool> seen;
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (!n || seen[n])
            continue;
        seen[n] = true;
        visit(n);
        if (probe.matchesEmpty(n))
            todo.push_back(n->next);
        if (probe.failsEmpty(n))
            todo.push_back(n->alt);
    }
}

// True when a run of empty steps from entry ends with an empty match whose
// next is null: the chain can match without reading anything.
template <class Node, class Probe>
bool canMatchEmpty(Node* entry, const Probe& probe)
{
    bool found = false;
    forEachEmptyReachable(entry, probe, [&](Node* n) {
        if (!n->next && probe.matchesEmpty(n))
            found = true;
    });
    return found;
}

// Sets matchesEmpty on every entry whose expression can match without
// reading. An entry's answer may depend on entries that come after it, so the
// entries are gone through until nothing changes.
template <class Entry, class Probe>
void findEmptyMatches(const NameTable<Entry>& names, const Probe& probe)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (Entry* e = names.first(); e; e = e->next) {
            if (!e->matchesEmpty && canMatchEmpty(e->expr, probe)) {
                e->matchesEmpty = true;
                changed = true;
            }
        }
    }
}

// True when the empty steps between the nodes contain a cycle: some
// repetition could turn without reading.
template <class Node, class Probe>
bool hasEmptyCycle(const std::vector<std::unique_ptr<Node>>& nodes, const Probe& probe)
{
    enum { fresh, open, done };
    std::unordered_map<const Node*, int> state;
    // Iterative depth-first search; each frame is a node and how many of its
    // (at most two) empty steps were looked at.
    std::vector<std::pair<const Node*, int>> stack;
    auto visit = [&](const Node* n) {
        if (!n)
            return false;
        int& s = state[n];
        if (s == open)
            return true;
        if (s == fresh) {
            s = open;
            stack.push_back({n, 0});
        }
        return false;
    };
    for (const auto& start : nodes) {
        if (visit(start.get()))
            return true;
        while (!stack.empty()) {
            auto& [n, step] = stack.back();
            if (step >= 2) {
                state[n] = done;
                stack.pop_back();
                continue;
            }
            const Node* to = nullptr;
            if (step == 0 && probe.matchesEmpty(n))
                to = n->next;
            else if (step == 1 && probe.failsEmpty(n))
                to = n->alt;
            step++;
            if (visit(to))
                return true;
        }
    }
    return false;
}

}  // namespace zx::notation
