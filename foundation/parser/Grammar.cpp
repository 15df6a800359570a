// Parser::init: reading a grammar text and compiling its rules into chains of
// GrammarNodes.

#include "foundation/parser/Parser.h"
#include "foundation/parser/internal/Notation.h"

using namespace zx::notation;

namespace {

// Empty steps of a compiled rule (see Notation.h). An action reads nothing
// and may go either way, as it passes on the result before it.
struct GrammarProbe : EmptyLiteralsNeverFail<GrammarNode> {
    // Rule nodes use the flag that findEmptyMatches computed. An unresolved token is null, never
    // matches, and so is not empty. Actions fall to the default and count as empty.
    bool matchesEmpty(const GrammarNode* n) const
    {
        switch (n->kind) {
        case GrammarNode::kindRule:
            return n->rule->matchesEmpty;
        case GrammarNode::kindLiteral:
            return n->text.length() == 0;
        case GrammarNode::kindToken:
            return n->token && n->token->matchesEmpty;
        default:
            return true;
        }
    }
};

}  // namespace

// The factors special to grammars: rule names, tokens, literals and actions.
struct Parser::Builder {
    typedef GrammarNode Node;
    Parser& parser;

    bool startsFactor(char c, bool first) const
    {
        return (c >= 'A' && c <= 'Z') || c == '"' || c == '(' || c == '[' || c == '{' ||
               c == '<' || c == '$' || (first && c >= '0' && c <= '9');
    }

    // An empty literal matches at once without reading, so it serves as an empty step.
    GrammarNode* newEmpty() { return parser.m_nodes.make(GrammarNode::kindLiteral); }

    // Any character other than a quotation mark, "$" or "<" is read as a rule name. A failed read
    // of any kind gives false.
    bool readAtom(NotationReader& r, Fragment<GrammarNode>& out)
    {
        GrammarNode* n = nullptr;
        switch (r.current()) {
        case '"':
            n = readLiteral(r);
            break;
        case '$':
            n = readToken(r);
            break;
        case '<':
            n = readAction(r);
            break;
        default:
            n = readRuleReference(r);
            break;
        }
        if (!n)
            return false;
        out = single(n);
        return true;
    }

    // literal = '"' {char | '""'} '"'
    GrammarNode* readLiteral(NotationReader& r)
    {
        r.advance();
        TextBuffer chars;
        for (;;) {
            char c = r.current();
            if (c == 0)
                return nullptr;  // the text ends inside the quotes
            r.advance();
            // A doubled quotation mark stands for one inside the literal, so "a""b" gives a"b. A
            // single one ends the literal.
            if (c == '"') {
                if (r.current() != '"')
                    break;
                r.advance();
            }
            // If append fails, the whole literal fails instead of being cut short.
            if (!chars.append(c))
                return nullptr;
        }
        GrammarNode* n = parser.m_nodes.make(GrammarNode::kindLiteral);
        n->text = String(chars.cstr());
        return n;
    }

    // token = "$" NAME
    GrammarNode* readToken(NotationReader& r)
    {
        r.advance();
        String name;
        if (!r.readName(name))
            return nullptr;
        GrammarNode* n = parser.m_nodes.make(GrammarNode::kindToken);
        n->text = name;
        return n;
    }

    // action = "<" DIGITS ">"
    GrammarNode* readAction(NotationReader& r)
    {
        r.advance();
        // Spaces are allowed around the digits, so "< 3 >" is action 3.
        r.skipSpace();
        std::int32_t number = 0;
        if (!r.readNumber(number, false))
            return nullptr;
        r.skipSpace();
        if (!r.take('>'))
            return nullptr;
        GrammarNode* n = parser.m_nodes.make(GrammarNode::kindAction);
        n->number = number;
        return n;
    }

    GrammarNode* readRuleReference(NotationReader& r)
    {
        String name;
        if (!r.readName(name))
            return nullptr;
        GrammarNode* n = parser.m_nodes.make(GrammarNode::kindRule);
        // A lookup by name gives the rule's table entry even before its definition is read, so
        // rules may be used ahead of their definition.
        n->rule = parser.m_rules.lookup(name);
        return n;
    }
};

bool Parser::init(const char* grammar, const char* tokenDefinitions)
{
    // m_initialised is set before the scanner's init, so a failed init still makes every later
    // call give false.
    if (m_initialised || !scanner || !grammar)
        return false;
    m_initialised = true;
    if (!scanner->init(tokenDefinitions))
        return false;
    if (readRules(grammar) && checkRules())
        return true;
    // Failure drops the rules and nodes read so far and clears m_start, so a later parse gives
    // false at once.
    forget();
    return false;
}

// text = {NAME "=" expression "."} ("." | "#" NAME)
bool Parser::readRules(const char* grammar)
{
    NotationReader r(grammar);
    Builder builder{*this};
    GrammarRule* lastDefined = nullptr;
    for (;;) {
        r.skipSpace();
        if (r.take('.')) {
            m_start = lastDefined;
            // A "." where a rule would begin makes the last defined rule the start rule, and fails
            // when no rule was defined.
            return m_start != nullptr;
        }
        if (r.take('#')) {
            String name;
            if (!r.readName(name))
                return false;
            // Whether this name is defined is checked afterwards by allDefined in checkRules.
            m_start = m_rules.lookup(name);
            return true;
        }
        String name;
        if (!r.readName(name))
            return false;
        lastDefined = readDefinition(builder, r, m_rules, name);
        if (!lastDefined)
            return false;
    }
}

bool Parser::checkRules()
{
    // Every name that was referenced must also have been defined.
    if (!m_rules.allDefined())
        return false;
    for (auto& n : m_nodes.all())
        if (n->kind == GrammarNode::kindToken)
            n->token = scanner->findDefinition(n->text.cstr());
    GrammarProbe probe;
    // findEmptyMatches sets each rule's matchesEmpty, which the probe reads, so it must run before
    // hasEmptyCycle.
    findEmptyMatches(m_rules, probe);
    return !hasEmptyCycle(m_nodes.all(), probe);
}

void Parser::forget()
{
    m_nodes.clear();
    m_rules.clear();
    m_start = nullptr;
}
