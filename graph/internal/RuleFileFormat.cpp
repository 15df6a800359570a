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
//
// As in graph files (see graphFileGrammar), a part whose keyword has been
// read must be complete: its rest is a rule of its own, and when the rest
// fails action 15 ends the parse as a syntax error at the position reached.
const char* const ruleFileGrammar = R"TXT(
GRAPHRULE = $LGRAPHRULE $IDENTIFIER <50> "{" RULE "}".
RULE = <51> <0> $LLEFTSIDE GRAPH ANCHOR <52> <0> $LRIGHTSIDE GRAPH <53> [APPCOND].
ANCHOR = $LANCHOR "{" { ASSIGN } "}".
ASSIGN = ($LVERTEX | $LEDGE) (ASSIGNREST | <15>).
ASSIGNREST = $NUMBER $LARROW1 $NUMBER <54>.
GRAPH = "{" VERTICES EDGES "}".
VERTICES = { VERTEX }.
EDGES = { EDGE }.
VERTEX = $LVERTEX (VERTEXREST | <15>).
VERTEXREST = [$LREF] $NUMBER <2> [$LREF $NUMBER <14>] ["=" $IDENTIFIER <12>] ["{" BODY].
BODY = [LABEL] {ATTRIBUTE} "}".
ATTRIBUTE = BOOLEAN | INTEGER | REAL | STRING | VECTOR.
LABEL = $LLABEL (($IDENTIFIER | $WILDCARD) <11> | <15>).
BOOLEAN = $LBOOLEAN (BOOLEANREST | <15>).
BOOLEANREST = $IDENTIFIER "=" ($LTRUE | $LFALSE | $EXPRESSION) <3>.
INTEGER = $LINTEGER (INTEGERREST | <15>).
INTEGERREST = $IDENTIFIER "=" ($NUMBER | $EXPRESSION) <4>.
REAL = $LREAL (REALREST | <15>).
REALREST = $IDENTIFIER "=" ($NUMBER | $EXPRESSION) <5>.
STRING = $LSTRING (STRINGREST | <15>).
STRINGREST = $IDENTIFIER "=" ($LLSTRING | $EXPRESSION) <6>.
VECTOR = $LVECTOR (VECTORREST | <15>).
VECTORREST = $IDENTIFIER <7> "=" "(" $NUMBER <8> { $NUMBER <8>} ")" <9>.
EDGE = $LEDGE (EDGEREST | <15>).
EDGEREST = $NUMBER ":" $NUMBER $LARROW $NUMBER <10> ["=" $IDENTIFIER <12>] ["{" BODY].
APPCOND = $LAPPCOND (APPCONDREST | <15>).
APPCONDREST = "=" $EXPRESSION <13>.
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
