// Reading .drl files: DirectedGraphRule::load and the reader's semantic actions.

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/MessageStream.h"
#include "graph/DirectedGraphRule.h"
#include "graph/internal/GraphFileFormat.h"
#include "graph/internal/RuleFileFormat.h"

// The rule being read and the numbers its elements have in the file. The file
// is read into a fresh rule, whose content replaces this rule's only when the
// whole file was read, so a failed load changes nothing.
struct DirectedGraphRule::Reading {
    typedef std::unordered_map<std::int32_t, DirectedGraphVertex*> Vertices;
    typedef std::unordered_map<std::int32_t, DirectedGraphEdge*> Edges;
    // An interface line: kind and numbers, resolved at the end of the
    // right-hand side.
    struct Pair {
        bool vertex;
        std::int32_t left;
        std::int32_t right;
    };
    struct Numbers {
        std::unordered_set<std::int32_t> lefts;
        std::unordered_set<std::int32_t> rights;
    };

    DirectedGraphRule rule;
    bool left = true;
    DirectedGraphVertex* vertex = nullptr;  // the vertex being read
    Vertices leftVertices, rightVertices;
    Edges leftEdges, rightEdges;
    std::vector<Pair> pairs;
    Numbers vertexNumbers, edgeNumbers;
    zx::ReadAttributes attributes;
    zx::SyntaxErrorPlace incomplete;  // where a part broken off was found

    Vertices& vertices() { return left ? leftVertices : rightVertices; }
    Edges& edges() { return left ? leftEdges : rightEdges; }
};

bool DirectedGraphRule::prepareReader()
{
    if (!m_readerReady)
        m_readerReady = init(zx::ruleFileGrammar, zx::ruleFileTokens);
    return m_readerReady;
}

bool DirectedGraphRule::load(const String& fileName)
{
    if (m_reading)
        return false;
    prepareReader();
    Reading reading;
    m_reading = &reading;
    m_currentGraph = nullptr;
    m_currentElement = nullptr;
    m_scanner.forgetKinds();
    char dump[zx::dumpBefore + zx::dumpAfter + 1];
    int errorPos = 0;
    bool ok = parseFile(fileName.cstr(), zx::dumpBefore, zx::dumpAfter, dump, &errorPos);
    if (!ok && reading.incomplete.pos >= 0) {
        errorPos = reading.incomplete.pos;
        std::memcpy(dump, reading.incomplete.dump, sizeof dump);
    }
    m_reading = nullptr;
    m_currentGraph = nullptr;
    m_currentElement = nullptr;
    m_vectorValues.clear();
    m_vectorName = String();
    if (!ok) {
        zx::reportSyntaxError(fileName, errorPos, dump);
        return false;
    }
    takeContentOf(reading.rule);
    return true;
}

namespace {

// The text of the i-th most recent token, never null.
const char* textOr(const char* t)
{
    return t ? t : "";
}

void say(const char* line)
{
    *consoleStream << line << '\n';
}

void reportBadNumber(const char* text)
{
    String shown(text);
    if (shown.length() > 40)
        shown = shown.substring(0, 39) + "...";
    *consoleStream << "Number '" << shown << "' out of range!!!" << '\n';
}

// A number the reader cannot hold (an integer beyond 32 bits, a real beyond a
// double's range) fails the action.
bool readNumber(const char* text, std::int32_t* value)
{
    if (zx::parseInteger(text, value))
        return true;
    reportBadNumber(text);
    return false;
}

bool readReal(const char* text, double* value)
{
    if (zx::parseReal(text, value))
        return true;
    reportBadNumber(text);
    return false;
}

}  // namespace

// The actions, by the grammar rule each belongs to (ORDER: the numbers are
// those of ruleFileGrammar):
//   GRAPHRULE = $LGRAPHRULE $IDENTIFIER <50> "{" RULE "}"
//   RULE      = <51> <0> $LLEFTSIDE GRAPH ANCHOR <52> <0> $LRIGHTSIDE GRAPH <53> [APPCOND]
//   ASSIGN    = ($LVERTEX | $LEDGE) $NUMBER $LARROW1 $NUMBER <54>
//   VERTEX    = $LVERTEX [$LREF] $NUMBER <2> [$LREF $NUMBER <14>] ["=" $IDENTIFIER <12>]
//               ["{" [LABEL] {ATTRIBUTE} "}"]
//   LABEL     = $LLABEL ($IDENTIFIER | $WILDCARD) <11>
//   BOOLEAN   = $LBOOLEAN $IDENTIFIER "=" ($LTRUE | $LFALSE | $EXPRESSION) <3>
//   INTEGER   = $LINTEGER $IDENTIFIER "=" ($NUMBER | $EXPRESSION) <4>
//   REAL      = $LREAL $IDENTIFIER "=" ($NUMBER | $EXPRESSION) <5>
//   STRING    = $LSTRING $IDENTIFIER "=" ($LLSTRING | $EXPRESSION) <6>
//   VECTOR    = $LVECTOR $IDENTIFIER <7> "=" "(" $NUMBER <8> { $NUMBER <8>} ")" <9>
//   EDGE      = $LEDGE $NUMBER ":" $NUMBER $LARROW $NUMBER <10> ["=" $IDENTIFIER <12>]
//               ["{" [LABEL] {ATTRIBUTE} "}"]
//   APPCOND   = $LAPPCOND "=" $EXPRESSION <13>
// and <15> where an interface line, a vertex, an edge, a label, an attribute
// or the condition ends after its keyword (ruleFileGrammar writes each rest as
// a rule of its own). T0 is the most recent token's text, T1 the one before it
// and so on; literals such as "=", ":" and braces are not tokens.
int DirectedGraphRule::onAction(int action)
{
    if (!m_reading)
        return 0;
    DirectedGraphRule& rule = m_reading->rule;
    switch (action) {
    case 50:
        rule.setName(String(textOr(tokenText(0))));
        return 1;
    case 51:
        if (!rule.m_lhs)
            rule.m_lhs = new DirectedGraph();
        if (!rule.m_interface)
            rule.m_interface = new GraphMorphism();
        rule.m_interface->clear();
        m_reading->pairs.clear();
        m_reading->left = true;
        m_currentGraph = rule.m_lhs;
        return 1;
    case 0:
        static_cast<Graph*>(m_currentGraph)->clear();
        m_reading->vertices().clear();
        m_reading->edges().clear();
        return 1;
    case 52:
        if (!rule.m_rhs)
            rule.m_rhs = new DirectedGraph();
        m_reading->left = false;
        m_currentGraph = rule.m_rhs;
        return 1;
    case 2:
        return readVertex();
    case 14:
        return readReferring();
    case 12:
        return readVariable();
    case 11:
        return readLabel();
    case 3:
    case 4:
    case 5:
    case 6:
        return readAttribute(action);
    case 7:
        m_vectorName = String(textOr(tokenText(0)));
        m_vectorValues.clear();
        return 1;
    case 8:
        return readVectorComponent();
    case 9:
        return readVectorEnd();
    case 10:
        return readEdge();
    case 54:
        return readInterfacePair();
    case 53:
        return resolveInterface();
    case 13:
        return rule.setCondition(String(textOr(tokenText(0)))) ? 1 : 0;
    case 15:
        return syntaxErrorHere();
    case 1:
        return 1;
    default:
        return 0;
    }
}

bool DirectedGraphRule::onLeftSide() const
{
    return m_reading->left;
}

int DirectedGraphRule::readVertex()
{
    std::int32_t number;
    if (!readNumber(textOr(tokenText(0)), &number))
        return 0;
    DirectedGraphVertex* v = m_currentGraph->addVertex();
    if (!v)
        return 0;
    m_reading->vertices().try_emplace(number, v);
    m_reading->vertex = v;
    m_currentElement = v;
    if (m_scanner.kind(1) != zx::tokReference)
        return 1;
    if (onLeftSide())
        return m_reading->rule.addReference(v) ? 1 : 0;
    say("WARNING!!!");
    say("You can't force a reference to a node on the right hand side of the rule!");
    say("Ignoring this time...");
    return 1;
}

int DirectedGraphRule::readReferring()
{
    if (onLeftSide()) {
        say("You can't reference a node in the left hand side of the rule!!!");
        return 0;
    }
    const char* text = textOr(tokenText(0));
    std::int32_t number;
    if (!readNumber(text, &number))
        return 0;
    auto found = m_reading->leftVertices.find(number);
    if (found == m_reading->leftVertices.end()) {
        *consoleStream << "Could not resolve the reference to vertex with the number '" << text << "' !!!" << '\n';
        return 0;
    }
    return m_reading->rule.addReferring(found->second, m_reading->vertex) ? 1 : 0;
}

int DirectedGraphRule::readVariable()
{
    if (!onLeftSide()) {
        say("Variables are only allowed on the left hand side of the rule!!!");
        return 0;
    }
    return m_reading->rule.addVariable(String(textOr(tokenText(0))), m_currentElement) ? 1 : 0;
}

int DirectedGraphRule::readLabel()
{
    if (!m_currentElement)
        return 0;
    m_currentElement->setLabel(String(textOr(tokenText(0))));
    return 1;
}

int DirectedGraphRule::addReadAttribute(Attribute* a)
{
    return m_reading->attributes.add(m_currentElement, a) ? 1 : 0;
}

// A syntax error, reported where the walk stands; 0 ends the parse.
int DirectedGraphRule::syntaxErrorHere()
{
    m_reading->incomplete.take(*getCache());
    return 0;
}

// Actions 3 to 6: the value is T0 (a constant, or an expression text on the
// right-hand side), the name T1. An empty expression "[]" is no value.
int DirectedGraphRule::readAttribute(int action)
{
    String name(textOr(tokenText(1)));
    const char* text = textOr(tokenText(0));
    if (m_scanner.kind(0) == zx::tokExpression) {
        if (!*text)
            return syntaxErrorHere();
        if (onLeftSide()) {
            say("Expressions are only allowed on the right hand side of the rule!!!");
            return 0;
        }
        if (m_reading->rule.getVariables().isEmpty()) {
            say("No variables defined!!!");
            return 0;
        }
        Attribute* a = action == 3 ? static_cast<Attribute*>(new BooleanAttribute(name, 0))
            : action == 4          ? static_cast<Attribute*>(new IntegerAttribute(name, 0))
            : action == 5          ? static_cast<Attribute*>(new RealAttribute(name, 0.0))
                                   : static_cast<Attribute*>(new StringAttribute(name, String()));
        a->setExpression(String(text));
        return addReadAttribute(a);
    }
    switch (action) {
    case 3:
        return addReadAttribute(new BooleanAttribute(name, m_scanner.kind(0) == zx::tokTrue ? 1 : 0));
    case 4: {
        std::int32_t value;
        if (!readNumber(text, &value))
            return 0;
        return addReadAttribute(new IntegerAttribute(name, value));
    }
    case 5: {
        double value;
        if (!readReal(text, &value))
            return 0;
        return addReadAttribute(new RealAttribute(name, value));
    }
    default:
        return addReadAttribute(new StringAttribute(name, String(text)));
    }
}

int DirectedGraphRule::readVectorComponent()
{
    double value;
    if (!readReal(textOr(tokenText(0)), &value))
        return 0;
    return m_vectorValues.append(value);
}

int DirectedGraphRule::readVectorEnd()
{
    if (m_vectorValues.isEmpty())
        return 0;
    return addReadAttribute(new VectorAttribute(m_vectorName, zx::takeVectorValue(m_vectorValues)));
}

// An edge whose end names no vertex of its side fails without a message.
int DirectedGraphRule::readEdge()
{
    std::int32_t own, source, target;
    if (!readNumber(textOr(tokenText(3)), &own) || !readNumber(textOr(tokenText(2)), &source)
        || !readNumber(textOr(tokenText(0)), &target))
        return 0;
    Reading::Vertices& vertices = m_reading->vertices();
    auto s = vertices.find(source);
    auto t = vertices.find(target);
    if (s == vertices.end() || t == vertices.end())
        return 0;
    DirectedGraphEdge* e = m_currentGraph->addEdge(s->second, t->second);
    if (!e)
        return 0;
    m_reading->edges().try_emplace(own, e);
    m_currentElement = e;
    return 1;
}

// A pair that would map a number twice on one side is dropped silently.
int DirectedGraphRule::readInterfacePair()
{
    std::int32_t right, left;
    if (!readNumber(textOr(tokenText(0)), &right) || !readNumber(textOr(tokenText(2)), &left))
        return 0;
    bool vertex = m_scanner.kind(3) == zx::tokVertex;
    Reading::Numbers& numbers = vertex ? m_reading->vertexNumbers : m_reading->edgeNumbers;
    if (numbers.lefts.count(left) || numbers.rights.count(right))
        return 1;
    numbers.lefts.insert(left);
    numbers.rights.insert(right);
    m_reading->pairs.push_back({vertex, left, right});
    return 1;
}

// Each pair goes to the front, as the lines were added: the interface lists
// them from the last line to the first. A number that names no element of its
// side leaves a null end.
int DirectedGraphRule::resolveInterface()
{
    GraphMorphism* interface = m_reading->rule.m_interface;
    for (const Reading::Pair& p : m_reading->pairs) {
        if (p.vertex) {
            auto l = m_reading->leftVertices.find(p.left);
            auto r = m_reading->rightVertices.find(p.right);
            interface->addVertexPairUnchecked(l == m_reading->leftVertices.end() ? nullptr : l->second,
                                              r == m_reading->rightVertices.end() ? nullptr : r->second);
        } else {
            auto l = m_reading->leftEdges.find(p.left);
            auto r = m_reading->rightEdges.find(p.right);
            interface->addEdgePairUnchecked(l == m_reading->leftEdges.end() ? nullptr : l->second,
                                            r == m_reading->rightEdges.end() ? nullptr : r->second);
        }
    }
    return 1;
}
