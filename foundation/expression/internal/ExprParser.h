#pragma once

#include <vector>

#include "foundation/expression/ExprValue.h"
#include "foundation/parser/Parser.h"

// The reader of expression texts, used by Expression; not for other callers.
//
// Compiling the token and grammar texts costs far more than reading a short
// expression, so compiled readers are kept in one pool shared by all threads
// and lent out for one text at a time (compileExpression); a text read while
// another is being read on the same thread (a function library that compiles
// an expression while it is loaded) simply borrows a second reader.

// The tokens of the expression language; edits the text of three of them.
class ExprScanner : public Scanner {
public:
    int onToken(int number) override;
};

// One compiled reader. Not thread-safe: one text at a time.
class ExprParser : public Parser {
public:
    // Compiles the expression texts; a failure is a programming error.
    ExprParser();
    ~ExprParser() override;

    // Reads text into a new tree, which the caller owns. Raises exprException
    // code 0 when the text as a whole is not an expression, when a call's
    // library cannot be loaded or lacks the function, and when the tree would
    // be deeper than maxDepth. Nothing of a failed read stays behind.
    ExprNode* build(const char* text);

    int onAction(int number) override;

    // The token-definition and grammar texts of the expression language.
    static const char* tokenDefinitions();
    static const char* grammar();

private:
    // A finished subtree and its depth (a single node has depth 1).
    struct Operand {
        ExprNode* node;
        int depth;
    };

    int pushOperand(ExprNode* node);
    int pushOperator(ExprNode* node);
    int pushNumber(const char* text);
    int addArgument();
    int reduce();
    int reduceOperator(ExprNode* top);
    int reduceConditional(ExprNode* top);
    Operand popOperand();
    void discard();

    ExprScanner m_scanner;
    std::vector<Operand> m_operands;   // the top is the back
    std::vector<ExprNode*> m_operators;
    bool m_atEnd;
};

// Reads text with a reader from the shared pool (see ExprParser::build).
// Thread-safe.
ExprNode* compileExpression(const char* text);
