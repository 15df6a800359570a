// Scanner::init: reading a token-definition text and compiling it into chains
// of TokenNodes.

#include "foundation/parser/Scanner.h"
#include "foundation/parser/internal/Notation.h"

using namespace zx::notation;

namespace {

// Empty steps of a compiled definition (see Notation.h).
struct TokenProbe : EmptyLiteralsNeverFail<TokenNode> {
    // Reads the matchesEmpty flags that findEmptyMatches sets as it goes; the later uses, in
    // hasEmptyCycle and findFirstCharacters, see the settled flags.
    bool matchesEmpty(const TokenNode* n) const
    {
        return isEmptyLiteral(n) ||
               (n->kind == TokenNode::kindReference && n->definition->matchesEmpty);
    }
};

// The characters n itself can read first (a reference: what its definition
// can read first, as far as known). Character 0 never matches.
std::bitset<256> firstOf(const TokenNode* n,
                         std::unordered_map<const TokenDefinition*, std::bitset<256>>& first)
{
    // A definition not yet worked out gives an empty set through operator[]; findFirstCharacters
    // repeats until no set changes.
    if (n->kind == TokenNode::kindReference)
        return first[n->definition];
    std::bitset<256> set;
    if (n->kind == TokenNode::kindLiteral) {
        if (n->text.length() > 0)
            set.set(static_cast<unsigned char>(n->text.charAt(0)));
        return set;
    }
    // Compared as signed char, as matchOne does: with the range "a-z", c = 200 becomes -56, below
    // 'a', and stays out. Code 0 is left out because no character node accepts it.
    auto a = static_cast<signed char>(n->text.charAt(0));
    auto b = static_cast<signed char>(n->text.charAt(1));
    for (int c = 1; c < 256; c++) {
        auto sc = static_cast<signed char>(c);
        if (n->kind == TokenNode::kindRange)
            set[c] = a <= sc && sc <= b;
        else if (n->kind == TokenNode::kindAnyBut)
            set[c] = sc != a;
        else
            set[c] = c >= 32;
    }
    return set;
}

// True when the calls from d, followed further, come round in a circle.
bool reachesCycle(const TokenDefinition* d,
                  std::unordered_map<const TokenDefinition*, std::vector<const TokenDefinition*>>& calls)
{
    // open marks the path being searched, so meeting an open definition means a circle; any circle
    // reachable from d counts: if A calls B and B calls itself, A gets true.
    enum { fresh, open, done };
    std::unordered_map<const TokenDefinition*, int> state;
    std::vector<std::pair<const TokenDefinition*, std::size_t>> stack{{d, 0}};
    state[d] = open;
    while (!stack.empty()) {
        auto& [at, i] = stack.back();
        const std::vector<const TokenDefinition*>& out = calls[at];
        if (i == out.size()) {
            state[at] = done;
            stack.pop_back();
            continue;
        }
        // i moves on before the push, which may reallocate stack and leave at and i dangling.
        const TokenDefinition* to = out[i++];
        int& s = state[to];
        if (s == open)
            return true;
        if (s == fresh) {
            s = open;
            stack.push_back({to, 0});
        }
    }
    return false;
}

}  // namespace

// The factors special to token definitions: names and quoted texts.
struct Scanner::Builder {
    typedef TokenNode Node;
    Scanner& scanner;

    // A digit starts only the first factor; later it ends the sequence, and the '|', ')' or '.'
    // expected there is missing, failing the read.
    bool startsFactor(char c, bool first) const
    {
        return (c >= 'A' && c <= 'Z') || c == '"' || c == '(' || c == '[' || c == '{' ||
               (first && c >= '0' && c <= '9');
    }

    TokenNode* newEmpty() { return scanner.m_nodes.make(TokenNode::kindLiteral); }

    bool readAtom(NotationReader& r, Fragment<TokenNode>& out)
    {
        if (r.current() == '"')
            return readQuoted(r, out);
        String name;
        if (!r.readName(name))
            return false;
        TokenNode* n = scanner.m_nodes.make(TokenNode::kindReference);
        // Made at its first use with a null expr; checkDefinitions rejects names that never got a
        // definition.
        n->definition = scanner.m_names.lookup(name);
        out = single(n);
        return true;
    }

    // quoted = '"' {char | "\" char | "-" char | "#" char} '"'
    bool readQuoted(NotationReader& r, Fragment<TokenNode>& out)
    {
        r.advance();
        TextBuffer chars;
        bool range = false, anyBut = false;
        for (;;) {
            char c = r.current();
            if (c == 0)
                return false;  // the text ends inside the quotes
            if (c == '"') {
                r.advance();
                break;
            }
            // Each of these takes the next character as it stands; '-' and '#' also mark the whole
            // quoted text, so "a-z" collects "az" with range set.
            if (c == '\\' || c == '-' || c == '#') {
                range = range || c == '-';
                anyBut = anyBut || c == '#';
                r.advance();
                c = r.current();
                if (c == 0)
                    return false;
            }
            if (!chars.append(c))
                return false;
            r.advance();
        }
        TokenNode* n = makeCharacterNode(chars, range, anyBut);
        if (!n)
            return false;
        out = single(n);
        return true;
    }

    TokenNode* makeCharacterNode(const TextBuffer& chars, bool range, bool anyBut)
    {
        String collected(chars.cstr());
        if (collected == "$CHAR$")
            return scanner.m_nodes.make(TokenNode::kindAnyChar);
        // Range wins over any-but and uses only the first two characters: "a-z#q" is still a to z.
        if (range) {
            if (chars.length() < 2)
                return nullptr;
            char bounds[3] = {chars[0], chars[1], 0};
            TokenNode* n = scanner.m_nodes.make(TokenNode::kindRange);
            n->text = String(static_cast<const char*>(bounds));
            return n;
        }
        if (anyBut) {
            // Only the first character is excluded: "#x" matches any character but x.
            char excluded[2] = {chars[0], 0};
            TokenNode* n = scanner.m_nodes.make(TokenNode::kindAnyBut);
            n->text = String(static_cast<const char*>(excluded));
            return n;
        }
        TokenNode* n = scanner.m_nodes.make(TokenNode::kindLiteral);
        n->text = collected;
        return n;
    }
};

bool Scanner::init(const char* definitionText)
{
    if (m_initialised || !definitionText)
        return false;
    // Set before the read, so a failed init also refuses every later call.
    m_initialised = true;
    cache = nullptr;
    if (readDefinitions(definitionText) && checkDefinitions())
        return true;
    // Drops whatever nodes, names and token definitions the failed read or check made.
    forget();
    return false;
}

// text       = {definition} "."
// definition = "$" NAME ":" [DIGITS] "=" expression "." | NAME "=" expression "."
bool Scanner::readDefinitions(const char* definitionText)
{
    NotationReader r(definitionText);
    Builder builder{*this};
    for (;;) {
        r.skipSpace();
        // A '.' where a name would begin ends the text; nothing after it is read.
        if (r.take('.'))
            return true;
        bool token = r.take('$');
        std::int32_t number = 0;
        String name;
        if (!r.readName(name))
            return false;
        r.skipSpace();
        if (token) {
            if (!r.take(':'))
                return false;
            r.skipSpace();
            // Missing digits give token number 0; readDefinition skips the blanks before '='.
            if (!r.readNumber(number, true))
                return false;
        }
        TokenDefinition* def = readDefinition(builder, r, m_names, name);
        if (!def)
            return false;
        if (token) {
            def->number = number;
            definitions.append(def);
        }
    }
}

bool Scanner::checkDefinitions()
{
    if (!m_names.allDefined())
        return false;
    TokenProbe probe;
    // Empty flags come first, because the probe that hasEmptyCycle uses reads them.
    findEmptyMatches(m_names, probe);
    if (hasEmptyCycle(m_nodes.all(), probe))
        return false;
    findFirstCharacters();
    return true;
}

// The characters each definition's first read can accept, and which
// definitions may call themselves before reading anything (they must always
// be walked: the walk ends at the depth limit, which stops the scan).
void Scanner::findFirstCharacters()
{
    TokenProbe probe;
    std::unordered_map<const TokenDefinition*, std::bitset<256>> first;
    std::unordered_map<const TokenDefinition*, std::vector<const TokenDefinition*>> calls;
    // Per definition, the references it may make before reading a character; reachesCycle follows
    // these.
    for (TokenDefinition* d = m_names.first(); d; d = d->next) {
        forEachEmptyReachable(d->expr, probe, [&](TokenNode* n) {
            if (n->kind == TokenNode::kindReference)
                calls[d].push_back(n->definition);
        });
    }
    // Each round rebuilds every set from the last round's sets; they only grow, so the rounds end.
    for (bool changed = true; changed;) {
        changed = false;
        for (TokenDefinition* d = m_names.first(); d; d = d->next) {
            std::bitset<256> set;
            forEachEmptyReachable(d->expr, probe, [&](TokenNode* n) { set |= firstOf(n, first); });
            if (set != first[d]) {
                first[d] = set;
                changed = true;
            }
        }
    }
    for (TokenDefinition* d : definitions) {
        // Always walked when it may match empty or call round in a circle before reading: its
        // first set cannot show an empty match, nor the depth limit whose overflow stops the scan.
        m_order.push_back(Candidate{d, first[d], d->matchesEmpty || reachesCycle(d, calls)});
    }
}

void Scanner::forget()
{
    // definitions and m_order point into m_names, so all are emptied together.
    definitions.clear();
    m_order.clear();
    m_nodes.clear();
    m_names.clear();
}
