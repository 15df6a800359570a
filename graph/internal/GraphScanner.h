#pragma once

#include "foundation/parser/Scanner.h"

// The scanner of graph files (.dg) and rule files (.drl).
//
// Its token hook takes the first and the last character off the text of a
// quoted string (token 1002) and of a bracketed expression (token 23, rule files
// only): the quotes or the brackets. Nothing inside is decoded; a backslash and
// the character after it stay two characters. Every token is accepted.
//
// Initialised with the graph-file token definitions (zx::graphFileTokens) and
// then told so (recogniseGraphFileTokens), it recognises their tokens by hand
// instead of walking the definitions: the same tokens, texts and positions,
// a large file read several times faster.
class GraphScanner : public Scanner {
public:
    // Token numbers whose text loses its frame; they must agree with the token
    // definitions of the graph and rule readers.
    static constexpr int quotedString = 1002;
    static constexpr int bracketedExpression = 23;

    GraphScanner() = default;
    int onToken(int number) override;

    // Recognises tokens by hand from now on when definitionText, the text
    // this scanner was initialised with, is zx::graphFileTokens and the
    // initialisation succeeded; false (nothing changes) otherwise.
    bool recogniseGraphFileTokens(const char* definitionText);
    // Whether it does (peekToken below may then be used).
    bool recognisesByHand() const { return m_graphFileTokens; }

    // For a reader that chooses by the token itself: skips blanks and
    // recognises the next token as nextToken() does (a comment is token 0),
    // its text framed as onToken() leaves it. *tokenText is valid until the
    // next call; the token is not recorded in the history.
    int readToken(const char** tokenText);

    // What readToken() would find at the n characters p (the buffered
    // characters at the read position, see Cache::buffered), for a reader that
    // takes the token's text in place: when those characters decide the token,
    // its number (-1 for none) with the blanks before it (*blanks) and its
    // characters (*length, 0 for none); nothing is read and no text is made.
    // `undecided` when the blanks or the token may go on beyond them, and for
    // comments, strings and internal names (readToken() then reads it). Only
    // for a scanner that recognises the graph-file tokens by hand.
    static constexpr int undecided = -3;
    static int peekToken(const char* p, int n, int* blanks, int* length);
    // How many of the n characters p are blanks (the separators between
    // tokens) before the first that is not.
    static int blanksAt(const char* p, int n)
    {
        int b = 0;
        while (b < n && (p[b] == ' ' || p[b] == '\t' || p[b] == '\n' || p[b] == '\r'))
            b++;
        return b;
    }

protected:
    int recognise() override;

private:
    // recognise() on the n characters buffered at the position p (see
    // Cache::buffered), when the token ends among them: the same result,
    // text and position; `undecided` (nothing read) when it would need
    // characters beyond them, and for comments, strings and internal names,
    // which the character reader below takes.
    static_assert(undecided != notRecognised && undecided < -1, "undecided is no token and no answer of recognise()");
    int recogniseBuffered(const char* p, int n);
    // The choice of recogniseBuffered alone: the token at p and its length.
    static int scanBuffered(const char* p, int n, int* length);
    int fail(int start);
    bool takeLiteral(const char* literal, int length);
    int comment(int start);
    int number(int start);
    int identifier(int start);
    int quoted(int start);
    int internal(int start);

    bool m_graphFileTokens = false;
};
