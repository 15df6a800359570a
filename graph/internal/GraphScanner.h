#pragma once

#include "foundation/parser/Scanner.h"

// The scanner of graph files (.dg) and rule files (.drl).
//
// Its token hook takes the first and the last character off the text of a
// quoted string (token 1002) and of a bracketed expression (token 23, rule files
// only): the quotes or the brackets. Nothing inside is decoded; a backslash and
// the character after it stay two characters. Every token is accepted.
class GraphScanner : public Scanner {
public:
    // Token numbers whose text loses its frame; they must agree with the token
    // definitions of the graph and rule readers.
    static constexpr int quotedString = 1002;
    static constexpr int bracketedExpression = 23;

    GraphScanner() = default;
    int onToken(int number) override;
};
