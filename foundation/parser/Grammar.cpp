// Parser::init: reading a grammar text and compiling its rules into chains of
// GrammarNodes.

#include "foundation/parser/Notation.h"
#include "foundation/parser/Parser.h"

using namespace zx::notation;

namespace {

bool isEmptyLiteral(const GrammarNode* n)
{
    return n->kind == GrammarNode::kindLiteral && n->text.length() == 0;
}

// Empty steps of a compiled rule (see Notation.h). An action reads nothing
// and may go either way, as it passes on the result before it.
struct GrammarProbe {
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
    bool failsEmpty(const GrammarNode* n) const { return !isEmptyLiteral(n); }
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

    GrammarNode* newEmpty() { return parser.newNode(GrammarNode::kindLiteral); }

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
            if (c == '"') {
                if (r.current() != '"')
                    break;
                r.advance();
            }
            if (!chars.append(c))
                return nullptr;
        }
        GrammarNode* n = parser.newNode(GrammarNode::kindLiteral);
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
        GrammarNode* n = parser.newNode(GrammarNode::kindToken);
        n->text = name;
        return n;
    }

    // action = "<" DIGITS ">"
    GrammarNode* readAction(NotationReader& r)
    {
        r.advance();
        r.skipSpace();
        std::int32_t number = 0;
        if (!r.readNumber(number, false))
            return nullptr;
        r.skipSpace();
        if (!r.take('>'))
            return nullptr;
        GrammarNode* n = parser.newNode(GrammarNode::kindAction);
        n->number = number;
        return n;
    }

    GrammarNode* readRuleReference(NotationReader& r)
    {
        String name;
        if (!r.readName(name))
            return nullptr;
        GrammarNode* n = parser.newNode(GrammarNode::kindRule);
        n->rule = parser.lookupRule(name);
        return n;
    }
};

bool Parser::init(const char* grammar, const char* tokenDefinitions)
{
    if (m_initialised || !scanner || !grammar)
        return false;
    m_initialised = true;
    if (!scanner->init(tokenDefinitions))
        return false;
    if (readRules(grammar) && checkRules())
        return true;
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
            return m_start != nullptr;
        }
        if (r.take('#')) {
            String name;
            if (!r.readName(name))
                return false;
            m_start = lookupRule(name);
            return true;
        }
        String name;
        if (!r.readName(name))
            return false;
        r.skipSpace();
        if (!r.take('='))
            return false;
        GrammarRule* rule = lookupRule(name);
        if (rule->expr)
            return false;  // defined twice
        Fragment<GrammarNode> body;
        if (!readExpression(builder, r, body, 0))
            return false;
        r.skipSpace();
        if (!r.take('.'))
            return false;
        finish(body);
        rule->expr = body.entry;
        lastDefined = rule;
    }
}

bool Parser::checkRules()
{
    for (GrammarRule* rule = m_first; rule; rule = rule->next)
        if (!rule->expr)
            return false;  // referenced, never defined
    for (auto& n : m_nodes)
        if (n->kind == GrammarNode::kindToken)
            n->token = scanner->findDefinition(n->text.cstr());
    GrammarProbe probe;
    for (bool changed = true; changed;) {
        changed = false;
        for (GrammarRule* rule = m_first; rule; rule = rule->next) {
            if (!rule->matchesEmpty && canMatchEmpty(rule->expr, probe)) {
                rule->matchesEmpty = true;
                changed = true;
            }
        }
    }
    return !hasEmptyCycle(m_nodes, probe);
}

void Parser::forget()
{
    m_nodes.clear();
    m_rules.clear();
    m_first = m_last = m_start = nullptr;
}

GrammarNode* Parser::newNode(int kind)
{
    m_nodes.push_back(std::make_unique<GrammarNode>());
    GrammarNode* n = m_nodes.back().get();
    n->next = n->alt = nullptr;
    n->kind = kind;
    n->number = 0;
    n->rule = nullptr;
    n->token = nullptr;
    return n;
}

GrammarRule* Parser::lookupRule(const String& name)
{
    for (GrammarRule* rule = m_first; rule; rule = rule->next)
        if (rule->name == name)
            return rule;
    m_rules.push_back(std::make_unique<GrammarRule>());
    GrammarRule* rule = m_rules.back().get();
    rule->name = name;
    rule->expr = nullptr;
    rule->next = nullptr;
    rule->matchesEmpty = false;
    if (m_last)
        m_last->next = rule;
    else
        m_first = rule;
    m_last = rule;
    return rule;
}
