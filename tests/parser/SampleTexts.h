/*
 * Four raw-string constants in two pairs: a token table and the grammar that uses its $ names.
 * Each token table lists $NAME : number = rule. entries and helper rules without $, and a lone
 * point closes it. Each grammar ends with #START and a double point.
 */
#pragma once

// Token-definition and grammar texts of two of the system's formats, written
// out here as test fixtures for the engine: the graph files (.dg) and the
// expression language. Action numbers are those of the graph reader.

namespace sample {

// In $NUMBER a minus may lead and a point needs a digit after it; "#"" takes any character but a
// quote, so a quote escaped through $INTERNAL does not end $LLSTRING.
inline const char* const graphTokens = R"TXT(
$COMMENT : 0 = "%" {"$CHAR$"}.
$LGRAPH : 1 = "directed graph".
$LVERTEX : 2 = "vertex".
$LBOOLEAN : 3 = "boolean".
$LTRUE : 4 = "true".
$LFALSE : 5 = "false".
$LINTEGER : 6 = "integer".
$LREAL : 7 = "real".
$LSTRING : 8 = "string".
$LVECTOR : 9 = "vector".
$LEDGE : 12 = "edge".
$LARROW : 13 = "\->".
$LLABEL : 14 = "label".
$NUMBER : 1000 = ["\-"] DIGITS09 {DIGITS09} ["." DIGITS09 {DIGITS09}].
$IDENTIFIER : 1001 = CHARS.
$LLSTRING : 1002 = "\"" {(INTERNAL | "#"")} "\"".
$INTERNAL : 1003 = "\\" "$CHAR$".
CHARS = LETTER {LETTER | DIGITS09 | "_"}.
DIGITS09 = "0-9".
DIGITS19 = "1-9".
LETTER = "a-z"|"A-Z".
.
)TXT";

// Each <n> marks action n at that place: VECTOR fires 7 after its name, 8 for every number and 9
// after ")".
inline const char* const graphGrammar = R"TXT(
GRAPH = $LGRAPH <0> [$IDENTIFIER <1>] "{" VERTICES EDGES "}".
VERTICES = { VERTEX }.
EDGES = { EDGE }.
VERTEX = $LVERTEX $NUMBER <2> ["{" [LABEL] {ATTRIBUTE} "}"].
ATTRIBUTE = BOOLEAN | INTEGER | REAL | STRING | VECTOR.
LABEL = $LLABEL $IDENTIFIER <11>.
BOOLEAN = $LBOOLEAN $IDENTIFIER "=" ($LTRUE | $LFALSE) <3>.
INTEGER = $LINTEGER $IDENTIFIER "=" $NUMBER <4>.
REAL = $LREAL $IDENTIFIER "=" $NUMBER <5>.
STRING = $LSTRING $IDENTIFIER "=" $LLSTRING <6>.
VECTOR = $LVECTOR $IDENTIFIER <7> "=" "(" $NUMBER <8> { $NUMBER <8>} ")" <9>.
EDGE = $LEDGE $NUMBER $LARROW $NUMBER <10> ["{" [LABEL] {ATTRIBUTE} "}" ].
#GRAPH..
)TXT";

// "<=" (7) stands before "<" (9), so "a<=b" gives one token 7; $IDENTIFIER takes dotted names like
// x.label.org whole.
inline const char* const expressionTokens = R"TXT(
$LXIF : 1 = "?".
$LXELSE : 2 = ":".
$LXOR : 3 = "||".
$LXAND : 4 = "&&".
$LXEQU : 5 = "==".
$LXNEQ : 6 = "!=".
$LXLEQ : 7 = "<=".
$LXGEQ : 8 = ">=".
$LXLSS : 9 = "<".
$LXGTR : 10 = ">".
$LXADD : 11 = "+".
$LXSUB : 12 = "\-".
$LXMLT : 13 = "*".
$LXDIV : 14 = "/".
$LXNOT : 15 = "!".
$LXTRUE : 16 = "true".
$LXFALSE : 17 = "false".
$DLL : 18 = "$(" CHARS "." CHARS ")".
$NUMBER : 1000 = DIGITS09 {DIGITS09} ["." DIGITS09 {DIGITS09}].
$IDENTIFIER : 1001 = CHARS {"." CHARS}.
$STRING : 1002 = "\"" {(INTERNAL | "#"")} "\"".
$INTERNAL : 1003 = "\\" "$CHAR$".
CHARS = LETTER {LETTER | DIGITS09 | "_"}.
DIGITS09 = "0-9".
DIGITS19 = "1-9".
LETTER = "a-z"|"A-Z".
.
)TXT";

// Precedence rises one rule per level from CONDITIONAL to UNARY; <20> follows every right operand,
// <21> every PRIMARY, signed or not.
inline const char* const expressionGrammar = R"TXT(
EXPRESSION = CONDITIONAL.
CONDITIONAL = OR [$LXIF <12> EXPRESSION $LXELSE CONDITIONAL <20>].
OR = AND { $LXOR <1> AND <20>}.
AND = EQUAL { $LXAND <2> EQUAL <20>}.
EQUAL = RELATION { ($LXEQU | $LXNEQ) <3> RELATION <20>}.
RELATION = ADD { ($LXLSS | $LXGTR | $LXLEQ | $LXGEQ) <4> ADD <20>}.
ADD = MULT { ($LXADD | $LXSUB) <5> MULT <20>}.
MULT = UNARY { ($LXMLT | $LXDIV) <6> UNARY <20>}.
UNARY = [($LXSUB | $LXNOT) <7>] PRIMARY <21>.
PRIMARY = LITERAL | $IDENTIFIER <8> | "(" EXPRESSION ")".
LITERAL = $NUMBER <9> | $STRING <10> | BOOLEAN <11> | CALL.
CALL = $DLL <13> ["(" EXPRESSION <14> {"," EXPRESSION <14>} ")"].
BOOLEAN = $LXTRUE | $LXFALSE.
#EXPRESSION..
)TXT";

}  // namespace sample
