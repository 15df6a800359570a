#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "foundation/parser/Cache.h"
#include "foundation/parser/Scanner.h"
#include "foundation/parser/internal/NameTable.h"

struct GrammarNode;

// One rule of a grammar text. Owned by the Parser that compiled it.
struct GrammarRule {
    String name;
    GrammarNode* expr;   // entry node of the compiled expression
    GrammarRule* next;   // the next rule in the order of first appearance
    bool matchesEmpty;   // can match without reading a character
};

// One element of a compiled grammar rule. next is taken when the element
// matched (null: the rule matched), alt when it did not (null: the rule
// failed).
struct GrammarNode {
    enum Kind : std::int32_t {
        kindRule = 0,     // the referenced rule
        kindLiteral = 1,  // these input characters; "" matches at once
        kindAction = 2,   // calls onAction(number)
        kindToken = 3,    // the scanner's token of that name, by Scanner::expect
    };

    GrammarNode* next;
    GrammarNode* alt;
    std::int32_t kind;
    String text;                // kindLiteral: the characters; kindToken: the name
    std::int32_t number;        // kindAction: the action number
    GrammarRule* rule;          // kindRule: the referenced rule
    TokenDefinition* token;     // kindToken: its definition, null if none (never matches)
};

// A recursive-descent parser built from a grammar text, over the tokens of a
// Scanner.
//
// The grammar text:
//
//   text       = {rule} ("." | "#" STARTNAME ...)
//   rule       = NAME "=" expression "."
//   expression, sequence as in token-definition texts (see Scanner.h)
//   factor     = NAME | "$" TOKENNAME | quoted | "<" DIGITS ">"
//              | "(" expression ")" | "[" expression "]" | "{" expression "}"
//
// Rule names are capital letters and digits and may be used before they are
// defined. "$NAME" is the scanner's token of that name; a quoted text is
// matched directly on the input characters (no escapes; "" inside stands for
// one quotation mark); "<n>" is semantic action n. The text ends either with
// "#" and directly the start rule's name (anything after it is ignored) or
// with a "." where the next rule would begin (the last rule is the start
// rule).
//
// The walk: before every element blanks, tabs and line ends are skipped; a
// literal or token that fails gives back its input, a rule that fails after
// some of its elements matched keeps their input consumed and their actions
// done; a failed element leads along its alt link (the next alternative or
// the way out of an optional or repeated part for a first element, failure of
// the rule for any later one). Each alternative must thus be recognisable by
// its first element. An action passes on the result of the element before it
// (0 at the very start of the parse), so actions belong after a matched
// element. Comments (token number 0) are skipped only where a token is tried. The
// start rule need not consume the whole input: what follows is not read.
//
// Limits, each failing the parse like a syntax error at the position reached:
// rule references nested deeper than maxDepth, and the scanner's work limit
// (see Scanner.h), which the walk's steps count against too.
//
// A reader subclasses Parser with its own Scanner subclass as a member: it
// passes the member's address to the constructor and calls init() in its own
// constructor's body; it overrides onAction() to build its data, reading
// the tokens just accepted with tokenText().
//
// Not thread-safe: one thread at a time per Parser, one parse at a time
// (onAction must not start another parse on the same Parser).
class Parser {
public:
    static constexpr int maxDepth = 2000;

    // An empty grammar over scanner (not owned; it must outlive the Parser).
    explicit Parser(Scanner* scanner);
    // Frees every node and rule.
    virtual ~Parser();

    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Initialises the scanner with the token-definition text (Scanner::init),
    // then compiles the grammar. False when the scanner's init fails (also
    // when it was initialised before), on a syntax error in the grammar, a
    // rule referenced but never defined or defined twice, a name or literal
    // over TextBuffer::maxLength, an action number above 2147483647, brackets
    // nested deeper than 500, or a repetition whose body can match without
    // reading. Once per parser: a second call gives false. Token names are not
    // checked: a token the scanner does not define never matches.
    bool init(const char* grammar, const char* tokenDefinitions);

    // Parses the file with the start rule; true when it matched.
    // On a mismatch: *errorPos := the input position at which the walk stopped
    // (after the last character consumed and the blanks the failing element
    // skipped; the error lies at or before it), dump := the input characters
    // from *errorPos - before to *errorPos + after - 1 (clipped to the file,
    // 0-terminated; dump must hold before + after + 1 characters; negative
    // counts are taken as 0). The line of errorPos is for the caller to count:
    // open a Cache on the file, setPos(errorPos), getLineNumber(). On success or when an action aborted:
    // *errorPos := -1, dump := "". When the file cannot be opened (or init
    // did not succeed): *errorPos := 0, dump := "", false. dump and errorPos
    // may be null. Afterwards the file is closed (getCache()->getLineNumber()
    // gives 1) and the scanner's history is empty.
    bool parseFile(const char* fileName, int before, int after, char* dump, int* errorPos);
    // The same without error details.
    bool parseFile(const char* fileName);
    // Parses a 0-terminated text in memory (read in place; false for null),
    // with the error details of parseFile (offsets in the text; errorPos 0
    // and an empty dump for a null text). The scanner's history is kept:
    // tokenText() still gives the last tokens.
    bool parseString(const char* text, int before, int after, char* dump, int* errorPos);
    // The same without error details.
    bool parseString(const char* text);

    // Called for each action the walk reaches: non-zero goes on, 0 aborts the
    // parse (false, errorPos -1). The base version returns 1.
    virtual int onAction(int number);

    // The scanner's tokenText(i): the i-th most recently accepted token's text.
    const char* tokenText(int i) const;

    // The parser's input, for getPos() and getLineNumber() inside actions
    // (the line of the next non-blank character: blanks are skipped before an
    // action too).
    Cache* getCache() { return &cache; }

protected:
    // The block size of the input: large enough that reading a big file costs
    // few system calls.
    static constexpr int blockSize = 1 << 16;

    Cache cache;        // the input of each parse; block size blockSize
    Scanner* scanner;   // not owned

private:
    struct Builder;
    enum class Stop { none, aborted, limit };

    bool readRules(const char* grammar);
    bool checkRules();
    void forget();

    // Runs the walk over the current input; 1 matched, 0 failed, -1 stopped.
    int run();
    bool finishParse(int result, int before, int after, char* dump, int* errorPos);
    void walk(const GrammarRule* rule, int& result, int depth);
    int matchElement(const GrammarNode* node, int result, int depth);
    bool matchLiteral(const String& literal);

    zx::notation::NodePool<GrammarNode> m_nodes;
    zx::notation::NameTable<GrammarRule> m_rules;  // every rule, in the order of first appearance
    GrammarRule* m_start;
    bool m_initialised;
    Stop m_stop;
};
