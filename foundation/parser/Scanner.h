#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/parser/Cache.h"
#include "foundation/parser/TextBuffer.h"
#include "foundation/parser/internal/NameTable.h"
#include "foundation/parser/internal/TokenHistory.h"

struct TokenNode;

// One name of a token-definition text: a token ("$NAME : number = ...") or a
// helper ("NAME = ..."). Owned by the Scanner that compiled it; read only.
struct TokenDefinition {
    String name;            // the name, without "$"
    std::int32_t number;    // the token number; 0 for a helper
    TokenNode* expr;        // entry node of the compiled expression
    TokenDefinition* next;  // the next name in the order of first appearance
    bool matchesEmpty;      // can match without reading a character
};

// One match node of a compiled token definition. next is taken when the node
// matched (null: the definition matched), alt when it did not (null: the
// definition failed).
struct TokenNode {
    enum Kind : std::int32_t {
        kindReference = 0,  // the whole referenced definition must match here
        kindLiteral = 1,    // these characters in this order; "" matches at once
        kindRange = 2,      // one character from text[0] to text[1] (signed 8-bit)
        kindAnyBut = 3,     // one character other than text[0]
        kindAnyChar = 4,    // one character of code 32 to 255
    };

    TokenNode* next;
    TokenNode* alt;
    std::int32_t kind;
    String text;                  // literal, range and any-but characters
    TokenDefinition* definition;  // kindReference: the referenced definition
};

// A scanner built from a token-definition text.
//
// The definition text names each token, gives it a number and describes its
// characters:
//
//   text       = {definition} "."            (so a text ends in two points)
//   definition = "$" NAME ":" [DIGITS] "=" expression "."   (a token)
//              | NAME "=" expression "."                   (a helper)
//   expression = sequence {"|" sequence}
//   sequence   = factor {factor}
//   factor     = NAME | "(" expression ")" | "[" expression "]"
//              | "{" expression "}" | quoted
//
// Names are capital letters and digits (a digit may begin only the first
// factor of a sequence) and may be used before they are defined. Inside a
// quoted text a backslash takes the next character as it stands; "-" makes a
// range of the first two characters and "#" an any-but of the first character,
// each taking the next character as it stands; exactly "$CHAR$" is any
// character of code 32 or above (codes 128 to 255 included: they are ordinary
// characters, so UTF-8 text reads through comments and strings); everything
// else is a literal. Blanks, tabs and line ends may stand between elements.
//
// Recognising: nextToken() skips blanks and tries the token definitions in the
// order of the text; the first that matches wins (no longest match, no end of
// word). Within a definition an alternative is chosen by its first factor
// alone, and only a failing node gives back its own characters. The end of
// the input (and a 0 byte) matches no character node.
//
// Limits, all reported as "no token here" (-1 from nextToken, 0 from expect):
// a token longer than TextBuffer::maxLength, definitions nested deeper than
// maxDepth, and more than workBase + workPerChar * (furthest position + 1)
// node visits since setCache (a runaway guard no definition text of the
// system comes near; the Parser counts its own steps against the same work).
//
// Subclasses override onToken() to rewrite the text of accepted tokens, and
// may drive skipBlanks() and matchDefinition() themselves, reading cache,
// text and definitions (in the order of the text, each with its name and
// number; read only: nextToken() works from its own copy of that order).
// A subclass that knows its definition text may also override recognise()
// to find tokens without walking the definitions; it must then give exactly
// what the walk would give. Such a token counts one step of work per
// character it spans (the walk would count a few more).
//
// Not thread-safe: one thread at a time per Scanner.
class Scanner {
public:
    static constexpr int maxDepth = 500;
    static constexpr std::int64_t workBase = 1 << 16;
    static constexpr std::int64_t workPerChar = 1024;

    // No definitions, no input.
    Scanner();
    // Frees every node and definition.
    virtual ~Scanner();

    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Compiles the token-definition text (not kept). False (and no
    // definitions) for a null text, a syntax error (also a text that ends
    // inside a quoted text), a name referenced but never defined, a name
    // defined twice, a token number above 2147483647, a name or quoted text
    // over TextBuffer::maxLength, brackets nested deeper than 500, a range
    // with fewer than two characters, or a repetition whose body can match
    // without reading a character. Once per scanner: a second call gives
    // false and changes nothing. No input until setCache().
    bool init(const char* definitions);

    // Empties the history and reads from input from now on (not owned; null:
    // no input).
    void setCache(Cache* input);

    // Skips blanks and recognises one token: its number, or -1 when no
    // definition matches (or a limit was hit), the position then being just
    // after the blanks. The token's characters are in text.
    int nextToken();

    // Recognises the next token, skipping comments (token number 0, which
    // stay consumed), and accepts it only when it is the named token: then the
    // result of onToken(), the token being recorded and consumed even when
    // that is 0. Otherwise the position goes back to where the search for it
    // began (after any skipped comments) and the result is 0. A name with no
    // token definition never matches.
    int expect(const char* tokenName);

    // Called for every token that expect() accepts, before it is recorded;
    // may rewrite text. Non-zero accepts. The base version returns number.
    virtual int onToken(int number);

    // The text of the i-th most recently accepted token (0 = the last); null
    // when fewer than i + 1 tokens were accepted since the input was set or
    // the history cleared. Valid until then.
    const char* tokenText(int i) const;
    // Forgets the accepted tokens.
    void clearHistory();

    // Moves the input past blanks, tabs, line feeds and carriage returns.
    // (Inline: the parser calls it before every element it tries.)
    void skipBlanks()
    {
        if (!cache)
            return;
        for (;;) {
            int p = cache->getPos();
            char c = cache->getChar();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                cache->setPos(p);
                return;
            }
        }
    }

    // Walks def at the current input position, appending the matched
    // characters to text; *matched := 1 when the definition matched, else 0.
    // On a mismatch the input may stay moved past characters the walk kept:
    // the caller puts the position back.
    void matchDefinition(TokenDefinition* def, int* matched);

protected:
    // What recognise() gives when the definitions are to decide.
    static constexpr int notRecognised = -2;
    // Called by nextToken() after the blanks, with text empty: either
    // notRecognised (the input position unchanged), or what walking the
    // definitions would give there: the token's number with its characters in
    // text and the input after them, or -1 (the position then back where it
    // was; text is emptied). The base version gives notRecognised.
    virtual int recognise();

    Cache* cache;                          // the input; not owned
    List<TokenDefinition*> definitions;    // the token definitions, in text order
    TextBuffer text;                       // the token being recognised

private:
    friend class Parser;
    struct Builder;

    // The token definition of that name, or null.
    TokenDefinition* findDefinition(const char* name) const;
    int expectDefinition(const TokenDefinition* def);
    // Counts one step of work; false (and overflow set) once the limit is spent.
    bool countStep()
    {
        if (++m_steps <= m_stepLimit)
            return true;
        return countStepSlow();
    }
    bool countStepSlow();
    // Counts n steps at once (a recognised token); false as countStep.
    bool countSteps(std::int64_t n)
    {
        m_steps += n;
        if (m_steps <= m_stepLimit)
            return true;
        return countStepSlow();
    }

    bool walk(const TokenDefinition* def, int depth);
    bool matchNode(const TokenNode* node, int depth);
    bool matchLiteral(const String& literal);
    bool matchOne(const TokenNode* node);

    bool readDefinitions(const char* definitionText);
    bool checkDefinitions();
    void findFirstCharacters();
    void forget();

    // A token definition as nextToken() tries it: a definition that can
    // neither match without reading nor recurse without reading cannot match
    // where the next character is not one of its first characters, and is
    // not walked there.
    struct Candidate {
        TokenDefinition* def;
        std::bitset<256> first;  // the characters its first read can accept
        bool always;             // walk it whatever the next character is
    };

    std::vector<Candidate> m_order;      // the token definitions in text order
    TokenHistory m_history;
    zx::notation::NodePool<TokenNode> m_nodes;
    zx::notation::NameTable<TokenDefinition> m_names;  // every name, in the order of first appearance
    bool m_initialised;
    bool m_overflow;
    std::int64_t m_steps;
    std::int64_t m_stepLimit;
    std::int32_t m_furthest;
};
