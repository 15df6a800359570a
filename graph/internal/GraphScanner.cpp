#include "graph/internal/GraphScanner.h"

#include <array>
#include <cstring>
#include <iterator>

#include "graph/internal/GraphFileFormat.h"

int GraphScanner::onToken(int number)
{
    if ((number == quotedString || number == bracketedExpression) && text.length() >= 2) {
        text.truncate(text.length() - 1);
        text.erase(0, 1);
    }
    return number;
}

// A token that the buffered characters hold whole is read from them directly:
// what nextToken() does (blanks, then recognise()) without its per-character
// reads. The work limit is not counted there: a recognised token costs far
// less than the allowance its characters bring, so the count could never
// stop it. onToken() changes only strings and bracketed expressions, which
// are never read that way.
int GraphScanner::readToken(const char** tokenText)
{
    int n = 0;
    const char* p = m_graphFileTokens && cache ? cache->buffered(&n) : nullptr;
    const int blanks = p ? blanksAt(p, n) : 0;
    if (blanks < n) {
        cache->setPos(cache->getPos() + blanks);
        text.clear();
        if (int token = recogniseBuffered(p + blanks, n - blanks); token != undecided) {
            *tokenText = text.cstr();
            return token;
        }
    }
    int token = nextToken();
    if (token > 0)
        onToken(token);
    *tokenText = text.cstr();
    return token;
}

bool GraphScanner::recogniseGraphFileTokens(const char* definitionText)
{
    if (!definitionText || std::strcmp(definitionText, zx::graphFileTokens) != 0 || definitions.isEmpty())
        return false;
    m_graphFileTokens = true;
    return true;
}

// ---- recognising graph-file tokens by hand -------------------------------------
//
// The walk tries the definitions of zx::graphFileTokens in their order and
// takes the first that matches, with no longest match: "vertexA" is the
// keyword "vertex" followed by the name "A". So a letter tries the keywords
// first, in the order of the definitions, and only then makes a name.
// ORDER: the table follows graphFileTokens; tokens that follow the keywords
// there (number, identifier, string, internal) come after it below.

namespace {

struct Keyword {
    const char* text;
    int length;
    int number;
};

constexpr Keyword keywords[] = {
    {"directed graph", 14, zx::tokGraph}, {"vertex", 6, zx::tokVertex},   {"boolean", 7, zx::tokBoolean},
    {"true", 4, zx::tokTrue},             {"false", 5, zx::tokFalse},     {"integer", 7, zx::tokInteger},
    {"real", 4, zx::tokReal},             {"string", 6, zx::tokString},   {"vector", 6, zx::tokVector},
    {"edge", 4, zx::tokEdge},             {"->", 2, zx::tokArrow},        {"label", 5, zx::tokLabel},
    {"*", 1, zx::tokWildcard},
};

// For each first character, the keywords that begin with it, in the order
// of the table (-1: no more).
struct FirstCharacter {
    signed char keyword[2] = {-1, -1};
};

constexpr auto keywordsByFirstCharacter = [] {
    std::array<FirstCharacter, 256> table{};
    for (int i = 0; i < static_cast<int>(std::size(keywords)); i++) {
        FirstCharacter& f = table[static_cast<unsigned char>(keywords[i].text[0])];
        f.keyword[f.keyword[0] < 0 ? 0 : 1] = static_cast<signed char>(i);
    }
    return table;
}();

constexpr bool everyKeywordHasItsPlace()
{
    for (int i = 0; i < static_cast<int>(std::size(keywords)); i++) {
        const FirstCharacter& f = keywordsByFirstCharacter[static_cast<unsigned char>(keywords[i].text[0])];
        if (f.keyword[0] != i && f.keyword[1] != i)
            return false;
    }
    return true;
}
static_assert(everyKeywordHasItsPlace(), "at most two keywords may begin with the same character");

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "$CHAR$": any character of code 32 to 255; 0 (the end) never.
bool isAnyChar(char c)
{
    return static_cast<unsigned char>(c) >= 32;
}

}  // namespace

int GraphScanner::recognise()
{
    if (!m_graphFileTokens)
        return notRecognised;
    int buffered = 0;
    if (const char* p = cache->buffered(&buffered); buffered > 0)
        if (int token = recogniseBuffered(p, buffered); token != undecided)
            return token;
    int start = cache->getPos();
    char c = cache->getChar();
    cache->setPos(start);
    if (c == '%')
        return comment(start);
    for (const Keyword& k : keywords)
        if (k.text[0] == c && takeLiteral(k.text, k.length))
            return k.number;
    if (c == '-' || isDigit(c))
        return number(start);
    if (isLetter(c))
        return identifier(start);
    if (c == '"')
        return quoted(start);
    if (c == '\\')
        return internal(start);
    return -1;
}

int GraphScanner::recogniseBuffered(const char* p, int n)
{
    int length = 0;
    int token = scanBuffered(p, n, &length);
    if (token < 0)
        return token;
    if (!text.append(p, length))
        return undecided;
    cache->setPos(cache->getPos() + length);
    return token;
}

int GraphScanner::peekToken(const char* p, int n, int* blanks, int* length)
{
    const int b = blanksAt(p, n);
    if (b == n)
        return undecided;
    *blanks = b;
    *length = 0;
    // A token longer than the text buffer holds is no token for readToken().
    int token = scanBuffered(p + b, n - b, length);
    if (token >= 0 && *length > TextBuffer::maxLength)
        return undecided;
    return token;
}

// The same choices as the character reader below (a keyword first, in the
// order of the table; then a number, a name), on text in memory: the token
// must end before p + n, so that what follows it is known.
int GraphScanner::scanBuffered(const char* p, int n, int* tokenLength)
{
    const char c = p[0];
    int length = 0;
    int token = -1;
    for (signed char i : keywordsByFirstCharacter[static_cast<unsigned char>(c)].keyword) {
        if (i < 0)
            break;
        const Keyword& k = keywords[i];
        if (k.length > n)
            return undecided;
        int at = 1;
        while (at < k.length && p[at] == k.text[at])
            at++;
        if (at == k.length) {
            length = k.length;
            token = k.number;
            break;
        }
    }
    if (token < 0 && (c == '-' || isDigit(c))) {
        // $NUMBER = ["-"] DIGITS09 {DIGITS09} ["." DIGITS09 {DIGITS09}]
        int i = c == '-' ? 1 : 0;
        if (i >= n)
            return undecided;
        if (!isDigit(p[i]))
            return -1;
        while (i < n && isDigit(p[i]))
            i++;
        if (i + 1 < n && p[i] == '.') {
            if (!isDigit(p[i + 1]))
                return -1;  // a point no digit follows fails the whole token
            i++;
            while (i < n && isDigit(p[i]))
                i++;
        }
        if (i + 1 >= n)
            return undecided;  // the digits or the point may go on
        length = i;
        token = zx::tokNumber;
    } else if (token < 0 && isLetter(c)) {
        // $IDENTIFIER = LETTER {LETTER | DIGITS09 | "_"}
        int i = 1;
        while (i < n && (isLetter(p[i]) || isDigit(p[i]) || p[i] == '_'))
            i++;
        if (i >= n)
            return undecided;
        length = i;
        token = zx::tokIdentifier;
    } else if (token < 0 && (c == '%' || c == '"' || c == '\\')) {
        return undecided;
    }
    if (token < 0)
        return -1;
    *tokenLength = length;
    return token;
}

// No token here; also for one longer than the text buffer holds, after which
// the walk tries no other definition either.
int GraphScanner::fail(int start)
{
    cache->setPos(start);
    text.clear();
    return -1;
}

bool GraphScanner::takeLiteral(const char* literal, int length)
{
    int start = cache->getPos();
    for (int i = 0; i < length; i++) {
        if (cache->getChar() != literal[i]) {
            cache->setPos(start);
            return false;
        }
    }
    return text.append(literal, length);
}

// $COMMENT = "%" {"$CHAR$"}
int GraphScanner::comment(int start)
{
    char c = cache->getChar();
    for (;;) {
        if (!text.append(c))
            return fail(start);
        int at = cache->getPos();
        c = cache->getChar();
        if (!isAnyChar(c)) {
            cache->setPos(at);
            return zx::tokComment;
        }
    }
}

// $NUMBER = ["-"] DIGITS09 {DIGITS09} ["." DIGITS09 {DIGITS09}]
// A point that no digit follows fails the whole token (a later element of a
// group that failed).
int GraphScanner::number(int start)
{
    char c = cache->getChar();
    if (c == '-') {
        if (!text.append(c))
            return fail(start);
        c = cache->getChar();
    }
    if (!isDigit(c))
        return fail(start);
    bool point = false;
    for (;;) {
        if (!text.append(c))
            return fail(start);
        int at = cache->getPos();
        c = cache->getChar();
        if (isDigit(c))
            continue;
        if (c == '.' && !point) {
            char d = cache->getChar();
            if (!isDigit(d))
                return fail(start);
            if (!text.append(c))
                return fail(start);
            point = true;
            c = d;
            continue;
        }
        cache->setPos(at);
        return zx::tokNumber;
    }
}

// $IDENTIFIER = LETTER {LETTER | DIGITS09 | "_"}
int GraphScanner::identifier(int start)
{
    for (char c = cache->getChar();;) {
        if (!text.append(c))
            return fail(start);
        int at = cache->getPos();
        c = cache->getChar();
        if (!isLetter(c) && !isDigit(c) && c != '_') {
            cache->setPos(at);
            return zx::tokIdentifier;
        }
    }
}

// $LLSTRING = "\"" {(INTERNAL | "#"")} "\"" with INTERNAL = "\\" "$CHAR$".
// A backslash takes the next character whatever it is: the walk that finds no
// "$CHAR$" there keeps the backslash and takes the character as one that is
// not a quote. Only the end (0) fails the string.
int GraphScanner::quoted(int start)
{
    for (char c = cache->getChar();; c = cache->getChar()) {
        if (c == 0 || !text.append(c))
            return fail(start);
        if (c == '\\') {
            char next = cache->getChar();
            if (next == 0 || !text.append(next))
                return fail(start);
        } else if (c == '"' && text.length() > 1) {
            return zx::tokQuotedString;
        }
    }
}

// $INTERNAL = "\\" "$CHAR$"
int GraphScanner::internal(int start)
{
    char backslash = cache->getChar();
    char c = cache->getChar();
    if (!isAnyChar(c) || !text.append(backslash) || !text.append(c))
        return fail(start);
    return zx::tokInternal;
}
