#include "graph/internal/RuleFileFormat.h"

#include <string>

#include "graph/internal/GraphFileFormat.h"

namespace zx {

// ORDER: the numbers are those of GraphFileToken and RuleFileToken; the
// scanner tries the definitions in this order and takes the first that
// matches.
const char* const ruleFileTokens = [] {
    static const std::string text = std::string(graphCommentToken)
        + "$LGRAPHRULE : 16 = \"directed graphrule\".\n"
        + graphAttributeTokens
        + "$LINPUT : 10 = \"input\".\n"
          "$LOUTPUT : 11 = \"output\".\n"
        + graphEdgeTokens
        + "$LARROW1 : 15 = \"<\\->\".\n"
          "$LANCHOR : 17 = \"interface\".\n"
          "$LLEFTSIDE : 20 = \"left\\-hand side\".\n"
          "$LRIGHTSIDE : 21 = \"right\\-hand side\".\n"
          "$LAPPCOND : 22 = \"application condition\".\n"
          "$EXPRESSION : 23 = \"[\" {(INTERNAL | \"#]\")} \"]\".\n"
          "$WILDCARD : 24 = \"*\".\n"
          "$LREF : 25 = \"@\".\n"
        + graphValueTokens + ".\n";
    return text.c_str();
}();

// ORDER: the action numbers are those of DirectedGraphRule::onAction.
const char* const ruleFileGrammar = R"TXT(
GRAPHRULE = $LGRAPHRULE $IDENTIFIER <50> "{" RULE "}".
RULE = <51> <0> $LLEFTSIDE GRAPH ANCHOR <52> <0> $LRIGHTSIDE GRAPH <53> [APPCOND].
ANCHOR = $LANCHOR "{" { ASSIGN } "}".
ASSIGN = ($LVERTEX | $LEDGE) $NUMBER $LARROW1 $NUMBER <54>.
GRAPH = "{" VERTICES EDGES "}".
VERTICES = { VERTEX }.
EDGES = { EDGE }.
VERTEX = $LVERTEX [$LREF] $NUMBER <2> [$LREF $NUMBER <14>] ["=" $IDENTIFIER <12>] ["{" [LABEL] {ATTRIBUTE} "}"].
ATTRIBUTE = BOOLEAN | INTEGER | REAL | STRING | VECTOR.
LABEL = $LLABEL ($IDENTIFIER | $WILDCARD) <11>.
BOOLEAN = $LBOOLEAN $IDENTIFIER "=" ($LTRUE | $LFALSE | $EXPRESSION) <3>.
INTEGER = $LINTEGER $IDENTIFIER "=" ($NUMBER | $EXPRESSION) <4>.
REAL = $LREAL $IDENTIFIER "=" ($NUMBER | $EXPRESSION) <5>.
STRING = $LSTRING $IDENTIFIER "=" ($LLSTRING | $EXPRESSION) <6>.
VECTOR = $LVECTOR $IDENTIFIER <7> "=" "(" $NUMBER <8> { $NUMBER <8>} ")" <9>.
EDGE = $LEDGE $NUMBER ":" $NUMBER $LARROW $NUMBER <10> ["=" $IDENTIFIER <12>] ["{" [LABEL] {ATTRIBUTE} "}"].
APPCOND = $LAPPCOND "=" $EXPRESSION <13>.
#GRAPHRULE..
)TXT";

const char* const ruleFileKeywords[] = {
    "directed graphrule", "vertex", "boolean", "true", "false", "integer", "real", "string", "vector",
    "input", "output", "edge", "label", "interface", "left-hand side", "right-hand side",
    "application condition", nullptr,
};

// A bracket right after a backslash pair stays inside the expression; any
// other closing bracket ends it.
bool isWritableExpression(const String& s)
{
    return isWritableDelimited(s, ']');
}

}  // namespace zx
