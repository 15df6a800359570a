/*
 * Runs the compiled grammar over a file or a text. parseFile and parseString load the input into
 * the Cache, hand it to the scanner and call run, which walks the start rule; finishParse then
 * turns the result into the error position and dump before the input is released. walk follows
 * each rule's node chain, taking next after a match and alt after a failure. matchElement either
 * walks a nested rule, compares a literal on the raw characters, asks the scanner for a token or
 * calls onAction. All levels share the result and m_stop, so a stop at any depth ends the whole
 * walk.
 */
#include "foundation/parser/Parser.h"

Parser::Parser(Scanner* scanner)
    : cache(blockSize),
      scanner(scanner),
      m_start(nullptr),
      m_initialised(false),
      m_stop(Stop::none)
{
}

Parser::~Parser() = default;

int Parser::onAction(int)
{
    return 1;
}

const char* Parser::tokenText(int i) const
{
    return scanner ? scanner->tokenText(i) : nullptr;
}

// ---- parsing a file or a text ---------------------------------------------

bool Parser::parseFile(const char* fileName, int before, int after, char* dump, int* errorPos)
{
    if (dump)
        dump[0] = 0;
    if (errorPos)
        *errorPos = 0;
    if (!m_start || !cache.open(fileName))
        return false;
    scanner->setCache(&cache);
    bool matched = finishParse(run(), before, after, dump, errorPos);
    // The file is closed only after finishParse, because copy reads the dump from the still-open
    // file.
    cache.close();
    scanner->clearHistory();
    return matched;
}

bool Parser::parseFile(const char* fileName)
{
    return parseFile(fileName, 0, 0, nullptr, nullptr);
}

bool Parser::parseString(const char* text, int before, int after, char* dump, int* errorPos)
{
    if (dump)
        dump[0] = 0;
    if (errorPos)
        *errorPos = 0;
    if (!m_start || !cache.setString(text))
        return false;
    scanner->setCache(&cache);
    bool matched = finishParse(run(), before, after, dump, errorPos);
    cache.clearString();
    return matched;
}

bool Parser::parseString(const char* text)
{
    return parseString(text, 0, 0, nullptr, nullptr);
}

// The error details of a walk that has just ended on the current input.
bool Parser::finishParse(int result, int before, int after, char* dump, int* errorPos)
{
    // An aborting action reports errorPos -1, while a passed limit reports its position like a
    // syntax error.
    if (result != 1 && m_stop != Stop::aborted) {
        int pos = cache.getPos();
        if (errorPos)
            *errorPos = pos;
        if (dump)
            cache.copy(pos - (before > 0 ? before : 0), pos + (after > 0 ? after : 0), dump);
    } else if (errorPos) {
        *errorPos = -1;
    }
    return result == 1;
}

int Parser::run()
{
    m_stop = Stop::none;
    int result = 0;
    walk(m_start, result, 0);
    return result;
}

// ---- the walk -------------------------------------------------------------
//
// One result runs through the whole walk: 1 after a match, 0 after a failure,
// -1 once the walk is stopped (an action said 0, or a limit was passed), which
// ends every level at once.

void Parser::walk(const GrammarRule* rule, int& result, int depth)
{
    if (result == -1)
        return;
    if (depth >= maxDepth) {
        m_stop = Stop::limit;
        result = -1;
        return;
    }
    // The last element's result picks the link, and a null link ends the rule with that result. A
    // failure whose alt is null leaves 0 for the caller.
    for (const GrammarNode* node = rule->expr; node; node = result == 1 ? node->next : node->alt) {
        // Every element tried counts against the scanner's work limit, so even a walk that reads
        // no input cannot run forever.
        if (!scanner->countStep()) {
            m_stop = Stop::limit;
            result = -1;
            return;
        }
        scanner->skipBlanks();
        result = matchElement(node, result, depth);
        if (result == -1)
            return;
    }
}

int Parser::matchElement(const GrammarNode* node, int result, int depth)
{
    switch (node->kind) {
    case GrammarNode::kindRule:
        walk(node->rule, result, depth + 1);
        return result;
    case GrammarNode::kindLiteral:
        return matchLiteral(node->text) ? 1 : 0;
    case GrammarNode::kindToken:
        return scanner->expectDefinition(node->token) ? 1 : 0;
    default:
        // An action passes on the result of the element before it, which lets it follow a match
        // without changing it.
        if (onAction(node->number) != 0)
            return result;  // an action passes on the result before it
        m_stop = Stop::aborted;
        return -1;
    }
}

bool Parser::matchLiteral(const String& literal)
{
    int start = cache.getPos();
    const char* s = literal.cstr();
    for (int i = 0, n = literal.length(); i < n; i++) {
        // At the end getChar gives 0, which no literal character equals, so a literal cut off by
        // the end fails and gives its input back.
        if (cache.getChar() != s[i]) {
            cache.setPos(start);
            return false;
        }
    }
    return true;
}
