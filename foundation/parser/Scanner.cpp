#include "foundation/parser/Scanner.h"

#include <cstring>

Scanner::Scanner()
    : cache(nullptr),
      m_initialised(false),
      m_overflow(false),
      m_steps(0),
      m_stepLimit(workBase),
      m_furthest(0)
{
}

Scanner::~Scanner() = default;

void Scanner::setCache(Cache* input)
{
    m_history.clear();
    cache = input;
    m_steps = 0;
    m_furthest = 0;
    m_stepLimit = workBase + workPerChar;
}

int Scanner::onToken(int number)
{
    return number;
}

int Scanner::recognise()
{
    return notRecognised;
}

const char* Scanner::tokenText(int i) const
{
    const TokenRecord* r = m_history.recent(i);
    return r ? r->text : nullptr;
}

void Scanner::clearHistory()
{
    m_history.clear();
}

// ---- recognising tokens ---------------------------------------------------

int Scanner::nextToken()
{
    if (!cache)
        return -1;
    skipBlanks();
    int start = cache->getPos();
    text.clear();
    int known = recognise();
    if (known != notRecognised) {
        if (known < 0 || countSteps(cache->getPos() - start + 1))
            return known;
        // Past the work limit, as a walk that hit it.
        cache->setPos(start);
        text.clear();
        return -1;
    }
    auto next = static_cast<unsigned char>(cache->getChar());
    cache->setPos(start);
    for (const Candidate& c : m_order) {
        if (!c.always && !c.first.test(next))
            continue;
        text.clear();
        int matched = 0;
        matchDefinition(c.def, &matched);
        if (matched)
            return c.def->number;
        cache->setPos(start);
        // Past a limit no later definition may take the place: that could
        // read a cut-off stretch of the overlong token as a token of its own.
        if (m_overflow)
            break;
    }
    text.clear();
    return -1;
}

int Scanner::expect(const char* tokenName)
{
    return expectDefinition(tokenName ? findDefinition(tokenName) : nullptr);
}

int Scanner::expectDefinition(const TokenDefinition* def)
{
    if (!cache)
        return 0;
    int start = cache->getPos();
    for (;;) {
        int n = nextToken();
        if (n == 0) {
            // A comment stays consumed and the search starts again after it;
            // one that read nothing would be found again forever.
            if (cache->getPos() == start)
                break;
            start = cache->getPos();
            continue;
        }
        if (!def || n < 0 || n != def->number)
            break;
        int result = onToken(n);
        m_history.add(text.cstr(), text.length(), n);
        return result;
    }
    cache->setPos(start);
    return 0;
}

TokenDefinition* Scanner::findDefinition(const char* name) const
{
    for (auto* d : definitions)
        if (d->name == name)
            return d;
    return nullptr;
}

// ---- walking a definition -------------------------------------------------

void Scanner::matchDefinition(TokenDefinition* def, int* matched)
{
    m_overflow = false;
    bool ok = def && cache && walk(def, 0);
    if (matched)
        *matched = ok && !m_overflow ? 1 : 0;
}

bool Scanner::walk(const TokenDefinition* def, int depth)
{
    if (depth >= maxDepth) {
        m_overflow = true;
        return false;
    }
    bool matched = false;
    for (const TokenNode* node = def->expr; node; node = matched ? node->next : node->alt) {
        if (!countStep())
            return false;
        matched = matchNode(node, depth);
        if (m_overflow)
            return false;
    }
    return matched;
}

bool Scanner::matchNode(const TokenNode* node, int depth)
{
    switch (node->kind) {
    case TokenNode::kindReference:
        // Whatever the referenced definition consumed stays consumed, also
        // when it failed: the next alternative goes on from there.
        return walk(node->definition, depth + 1);
    case TokenNode::kindLiteral:
        return matchLiteral(node->text);
    default:
        return matchOne(node);
    }
}

bool Scanner::matchLiteral(const String& literal)
{
    int start = cache->getPos();
    const char* s = literal.cstr();
    int n = literal.length();
    for (int i = 0; i < n; i++) {
        if (cache->getChar() != s[i]) {
            cache->setPos(start);
            return false;
        }
    }
    if (!text.append(s, n)) {
        cache->setPos(start);
        m_overflow = true;
        return false;
    }
    return true;
}

bool Scanner::matchOne(const TokenNode* node)
{
    int start = cache->getPos();
    char c = cache->getChar();
    bool ok = false;
    if (c != 0) {
        switch (node->kind) {
        case TokenNode::kindRange: {
            auto value = static_cast<signed char>(c);
            ok = static_cast<signed char>(node->text.charAt(0)) <= value &&
                 value <= static_cast<signed char>(node->text.charAt(1));
            break;
        }
        case TokenNode::kindAnyBut:
            ok = c != node->text.charAt(0);
            break;
        case TokenNode::kindAnyChar:
            // Codes 128 to 255 are ordinary characters, so UTF-8 text reads
            // through comments and strings as it is written.
            ok = static_cast<unsigned char>(c) >= 32;
            break;
        }
    }
    if (!ok) {
        // Back to the saved position, not one before the current one: at the
        // end of the input the read did not move.
        cache->setPos(start);
        return false;
    }
    if (!text.append(c)) {
        cache->setPos(start);
        m_overflow = true;
        return false;
    }
    return true;
}

// ---- the work limit -------------------------------------------------------

bool Scanner::countStepSlow()
{
    // The allowance grows with the input read so far; it is brought up to
    // date only when the steps reach it.
    if (cache && cache->getPos() > m_furthest)
        m_furthest = cache->getPos();
    m_stepLimit = workBase + workPerChar * (static_cast<std::int64_t>(m_furthest) + 1);
    if (m_steps <= m_stepLimit)
        return true;
    m_overflow = true;
    return false;
}
