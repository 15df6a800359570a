#include "foundation/expression/internal/ExprParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/Assert.h"
#include "foundation/expression/ExprCall.h"
#include "foundation/expression/ExprException.h"
#include "foundation/expression/ExprNodes.h"
#include "foundation/expression/Expression.h"

namespace {

// ---- the language's texts -------------------------------------------------
//
// ORDER TOKENS: the token numbers here must agree with ExprScanner::onToken
// (1002, 18, 1003). ORDER ACTIONS: the action numbers in the grammar must
// agree with ExprParser::onAction.

const char* const expressionTokens = R"TXT(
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

// Three changes to the plain expression rules, each keeping every accepted
// text's tree:
//  - TEXT ends with action 30, which notes whether only blanks are left: a
//    text with anything after its expression is refused.
//  - UNARY has an alternative of its own for the operator, so action 21 runs
//    exactly when an operator was read and applies it to the whole PRIMARY
//    that follows (a parenthesised expression, a call with its arguments).
//  - PRIMARY tries LITERAL last: a call whose argument list fails after its
//    "(" then fails the whole text, instead of leaving its half-built node
//    behind while an identifier is tried at the point of failure.
const char* const expressionGrammar = R"TXT(
TEXT = EXPRESSION <30>.
EXPRESSION = CONDITIONAL.
CONDITIONAL = OR [$LXIF <12> EXPRESSION $LXELSE CONDITIONAL <20>].
OR = AND { $LXOR <1> AND <20>}.
AND = EQUAL { $LXAND <2> EQUAL <20>}.
EQUAL = RELATION { ($LXEQU | $LXNEQ) <3> RELATION <20>}.
RELATION = ADD { ($LXLSS | $LXGTR | $LXLEQ | $LXGEQ) <4> ADD <20>}.
ADD = MULT { ($LXADD | $LXSUB) <5> MULT <20>}.
MULT = UNARY { ($LXMLT | $LXDIV) <6> UNARY <20>}.
UNARY = ($LXSUB | $LXNOT) <7> PRIMARY <21> | PRIMARY.
PRIMARY = $IDENTIFIER <8> | "(" EXPRESSION ")" | LITERAL.
LITERAL = $NUMBER <9> | $STRING <10> | BOOLEAN <11> | CALL.
CALL = $DLL <13> ["(" EXPRESSION <14> {"," EXPRESSION <14>} ")"].
BOOLEAN = $LXTRUE | $LXFALSE.
#TEXT..
)TXT";

bool is(const char* token, const char* text)
{
    return token && std::strcmp(token, text) == 0;
}

// ---- the shared pool of readers -------------------------------------------

// Thread safety: m_lock guards m_idle; a reader taken out belongs to the
// taking thread until it is given back.
class ParserPool {
public:
    std::unique_ptr<ExprParser> take()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_idle.empty()) {
                std::unique_ptr<ExprParser> p = std::move(m_idle.back());
                m_idle.pop_back();
                return p;
            }
        }
        return std::make_unique<ExprParser>();
    }

    void give(std::unique_ptr<ExprParser> p)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_idle.size() < maxIdle)
            m_idle.push_back(std::move(p));
    }

private:
    static constexpr std::size_t maxIdle = 16;
    std::mutex m_lock;
    std::vector<std::unique_ptr<ExprParser>> m_idle;
};

// Never destroyed, so that expressions compiled while static objects are
// destroyed at exit still find it.
ParserPool& pool()
{
    static ParserPool* p = new ParserPool;
    return *p;
}

}  // namespace

const char* ExprParser::tokenDefinitions()
{
    return expressionTokens;
}

const char* ExprParser::grammar()
{
    return expressionGrammar;
}

ExprNode* compileExpression(const char* text)
{
    std::unique_ptr<ExprParser> parser = pool().take();
    ExprNode* tree;
    try {
        tree = parser->build(text);
    } catch (const exprException&) {
        pool().give(std::move(parser));
        throw;
    }
    pool().give(std::move(parser));
    return tree;
}

// ---- scanner --------------------------------------------------------------

int ExprScanner::onToken(int number)
{
    const int n = text.length();
    switch (number) {
    case 1002:  // $STRING: the quotes go, escapes stay as written
        text.truncate(n - 1);
        text.erase(0, 1);
        break;
    case 18:  // $DLL: "$(library.function)" becomes "library.function"
        text.truncate(n - 1);
        text.erase(0, 2);
        break;
    case 1003:  // $INTERNAL: takes the character after it along
        if (char c = cache->getChar())
            text.append(c);
        break;
    default:
        break;
    }
    return number;
}

// ---- reader ---------------------------------------------------------------

ExprParser::ExprParser() : Parser(&m_scanner), m_atEnd(false)
{
    bool compiled = init(expressionGrammar, expressionTokens);
    ZX_ASSERT(compiled);
}

ExprParser::~ExprParser()
{
    discard();
}

ExprNode* ExprParser::build(const char* text)
{
    discard();
    m_atEnd = false;
    bool matched = parseString(text);
    m_scanner.clearHistory();
    if (!matched || !m_atEnd || m_operands.size() != 1 || !m_operators.empty()) {
        discard();
        throw exprException(exprException::codeSyntax, nullptr, nullptr);
    }
    ExprNode* tree = m_operands.back().node;
    m_operands.clear();
    return tree;
}

void ExprParser::discard()
{
    for (const Operand& o : m_operands)
        delete o.node;
    for (ExprNode* n : m_operators)
        delete n;
    m_operands.clear();
    m_operators.clear();
}

// The actions and the grammar elements they follow (the last token is
// tokenText(0)):
//   1   OR = AND { $LXOR <1> AND <20> }                      push ||
//   2   AND = EQUAL { $LXAND <2> EQUAL <20> }                push &&
//   3   EQUAL = RELATION { ($LXEQU | $LXNEQ) <3> ... }       push == or !=
//   4   RELATION = ADD { ($LXLSS | ... | $LXGEQ) <4> ... }   push < > <= >=
//   5   ADD = MULT { ($LXADD | $LXSUB) <5> MULT <20> }       push + or -
//   6   MULT = UNARY { ($LXMLT | $LXDIV) <6> UNARY <20> }    push * or /
//   7   UNARY = ($LXSUB | $LXNOT) <7> PRIMARY <21> | ...     push unary - or !
//   8   PRIMARY = $IDENTIFIER <8> | ...                      an identifier
//   9   LITERAL = $NUMBER <9> | ...                          an integer or a real
//   10  LITERAL = ... | $STRING <10> | ...                   a string
//   11  LITERAL = ... | BOOLEAN <11> | ...                   true or false
//   12  CONDITIONAL = OR [$LXIF <12> ... <20>]               push a conditional
//   13  CALL = $DLL <13> [...]                               a call (loads its library)
//   14  CALL = ... ["(" EXPRESSION <14> {"," EXPRESSION <14>} ")"]  an argument
//   20  after the second operand of a binary operator, the else part: reduce
//   21  after the operand of a unary operator: reduce
//   30  TEXT = EXPRESSION <30>                                the end of the text?
int ExprParser::onAction(int number)
{
    const char* last = tokenText(0);
    switch (number) {
    case 1: return pushOperator(new ExprOperator(ExprOperator::opOr, nullptr, nullptr));
    case 2: return pushOperator(new ExprOperator(ExprOperator::opAnd, nullptr, nullptr));
    case 3:
        return pushOperator(new ExprOperator(is(last, "==") ? ExprOperator::opEqual : ExprOperator::opNotEqual,
                                             nullptr, nullptr));
    case 4: {
        int op = is(last, "<=")   ? ExprOperator::opLessEqual
                 : is(last, ">=") ? ExprOperator::opGreaterEqual
                 : is(last, "<")  ? ExprOperator::opLess
                                  : ExprOperator::opGreater;
        return pushOperator(new ExprOperator(op, nullptr, nullptr));
    }
    case 5:
        return pushOperator(
            new ExprOperator(is(last, "+") ? ExprOperator::opAdd : ExprOperator::opSubtract, nullptr, nullptr));
    case 6:
        return pushOperator(
            new ExprOperator(is(last, "*") ? ExprOperator::opMultiply : ExprOperator::opDivide, nullptr, nullptr));
    case 7:
        return pushOperator(
            new ExprOperator(is(last, "-") ? ExprOperator::opNegate : ExprOperator::opNot, nullptr, nullptr));
    case 8: return pushOperand(new ExprIdentifier(String(last)));
    case 9: return pushNumber(last);
    case 10: return pushOperand(new ExprString(String(last)));
    case 11: return pushOperand(new ExprBoolean(is(last, "true") ? 1 : 0));
    case 12: return pushOperator(new ExprConditional(nullptr, nullptr, nullptr));
    case 13:
        try {
            return pushOperand(new ExprCall(String(last)));
        } catch (const exprException&) {
            return 0;  // no library, or no such function in it
        }
    case 14: return addArgument();
    case 20:
    case 21: return reduce();
    case 30:
        // Blanks were skipped before this action.
        m_atEnd = getCache()->eof();
        return 1;
    default: return 1;
    }
}

int ExprParser::pushOperand(ExprNode* node)
{
    m_operands.push_back(Operand{node, 1});
    return 1;
}

int ExprParser::pushOperator(ExprNode* node)
{
    m_operators.push_back(node);
    return 1;
}

// Digits with a full stop make a real, digits alone an integer; neither
// depends on the process locale. An integer beyond 2147483647 is refused; a
// real too large for a double is an infinity, one too small 0.
int ExprParser::pushNumber(const char* text)
{
    const char* end = text + std::strlen(text);
    if (std::strchr(text, '.')) {
        double d = 0;
        auto r = std::from_chars(text, end, d);
        if (r.ec == std::errc::result_out_of_range)
            d = std::strspn(text, "0") == static_cast<std::size_t>(std::strchr(text, '.') - text) ? 0.0 : HUGE_VAL;
        else if (r.ec != std::errc() || r.ptr != end)
            return 0;
        return pushOperand(new ExprReal(d));
    }
    std::int32_t i = 0;
    auto r = std::from_chars(text, end, i);
    if (r.ec != std::errc() || r.ptr != end)
        return 0;
    return pushOperand(new ExprInteger(i));
}

int ExprParser::addArgument()
{
    if (m_operands.size() < 2)
        return 0;
    auto* call = dynamic_cast<ExprCall*>(m_operands[m_operands.size() - 2].node);
    if (!call)
        return 0;
    Operand argument = popOperand();
    call->addArgument(argument.node);
    Operand& c = m_operands.back();
    if (argument.depth + 1 > c.depth)
        c.depth = argument.depth + 1;
    return c.depth <= Expression::maxDepth ? 1 : 0;
}

ExprParser::Operand ExprParser::popOperand()
{
    Operand o = m_operands.back();
    m_operands.pop_back();
    return o;
}

// Completes the top operator from the operand stack and pushes it as an
// operand; 0 when the stacks do not hold what it needs, or when the tree would
// grow deeper than evaluation may recurse.
int ExprParser::reduce()
{
    if (m_operators.empty())
        return 0;
    ExprNode* top = m_operators.back();
    if (top->isKind(ExprNode::kindOperator))
        return reduceOperator(top);
    if (top->isKind(ExprNode::kindConditional))
        return reduceConditional(top);
    return 0;
}

int ExprParser::reduceOperator(ExprNode* top)
{
    auto* op = static_cast<ExprOperator*>(top);
    const bool unary = ExprOperator::isUnary(op->getOperator());
    if (m_operands.size() < (unary ? 1u : 2u))
        return 0;
    m_operators.pop_back();
    int depth = 0;
    if (!unary) {
        Operand right = popOperand();
        op->setRight(right.node);
        depth = right.depth;
    }
    Operand left = popOperand();
    op->setLeft(left.node);
    if (left.depth > depth)
        depth = left.depth;
    m_operands.push_back(Operand{op, depth + 1});
    return depth + 1 <= Expression::maxDepth ? 1 : 0;
}

int ExprParser::reduceConditional(ExprNode* top)
{
    auto* c = static_cast<ExprConditional*>(top);
    if (m_operands.size() < 3)
        return 0;
    m_operators.pop_back();
    Operand elsePart = popOperand();
    Operand thenPart = popOperand();
    Operand condition = popOperand();
    c->setElse(elsePart.node);
    c->setThen(thenPart.node);
    c->setCondition(condition.node);
    int depth = std::max(condition.depth, std::max(thenPart.depth, elsePart.depth)) + 1;
    m_operands.push_back(Operand{c, depth});
    return depth <= Expression::maxDepth ? 1 : 0;
}
