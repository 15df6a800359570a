// Reading .dg files: DirectedGraph::load and the reader's semantic actions.

#include <memory>
#include <new>

#include "foundation/MessageStream.h"
#include "graph/DirectedGraph.h"
#include "graph/internal/DirectedGraphIndex.h"
#include "graph/internal/GraphFileFormat.h"
#include "graph/internal/ReadyElements.h"

// The graph being read and the numbers its vertices have in the file. The
// content goes to a fresh graph and replaces this graph's only when the whole
// file was read, so a failed load changes nothing.
struct DirectedGraph::Reading {
    DirectedGraph* graph;
    zx::VertexNumbers vertices;
    zx::ReadAttributes attributes;
    zx::ReadTexts texts;
};

bool DirectedGraph::prepareReader()
{
    if (!m_readerReady) {
        m_readerReady = init(zx::graphFileGrammar, zx::graphFileTokens);
        m_scanner.recogniseGraphFileTokens(zx::graphFileTokens);
    }
    return m_readerReady;
}

bool DirectedGraph::load(const String& fileName)
{
    prepareReader();
    DirectedGraph fresh;
    Reading reading{&fresh, {}, {}, {}};
    m_reading = &reading;
    m_currentElement = nullptr;
    char dump[6 + 16 + 1];
    int errorPos = 0;
    bool ok = parseFile(fileName.cstr(), 6, 16, dump, &errorPos);
    m_reading = nullptr;
    m_currentElement = nullptr;
    m_vectorValues.clear();
    m_vectorName = String();
    // Memory running out while the indexes are made reads as it does in an
    // action: the parse stopped, at no position.
    if (ok && !fresh.indexContent()) {
        ok = false;
        errorPos = -1;
        dump[0] = 0;
    }
    if (!ok) {
        zx::reportSyntaxError(fileName, errorPos, dump);
        return false;
    }
    takeContentOf(fresh);
    return true;
}

DirectedGraphVertex* DirectedGraph::appendReadVertex()
{
    try {
        ReadyVertex ready;
        DirectedGraphVertex* v = ready.vertex.release();
        m_vertices.appendDetached(ready.node.take());
        return v;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

DirectedGraphEdge* DirectedGraph::appendReadEdge(DirectedGraphVertex* source, DirectedGraphVertex* target)
{
    try {
        ReadyEdge ready(source, target);
        DirectedGraphEdge* e = ready.edge.release();
        m_edges.appendDetached(ready.node.take());
        source->linkOutgoing(e, ready.outgoing.take());
        target->linkIncoming(e, ready.incoming.take());
        return e;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// In list order: the elements of a file were made one after another, so the
// index (which keeps address order within windows) is filled front to back.
bool DirectedGraph::indexContent()
{
    try {
        m_books->vertices.reserve(static_cast<std::size_t>(m_vertices.count()));
        m_books->edges.reserve(static_cast<std::size_t>(m_edges.count()));
    } catch (const std::bad_alloc&) {
        m_books->vertices.clear();
        m_books->edges.clear();
        return false;
    }
    for (auto* n = m_vertices.headNode(); n; n = n->next)
        m_books->vertices.insertNew(*n->item, const_cast<VertexNode*>(n));
    for (auto* n = m_edges.headNode(); n; n = n->next)
        m_books->edges.insertNew(*n->item, const_cast<EdgeNode*>(n));
    return true;
}

namespace {

// The text of the i-th most recent token, never null.
const char* textOr(const char* t)
{
    return t ? t : "";
}

void reportBadNumber(const char* text)
{
    String shown(text);
    if (shown.length() > 40)
        shown = shown.substring(0, 39) + "...";
    *consoleStream << "Number '" << shown << "' out of range!!!" << '\n';
}

}  // namespace

// The actions, by the grammar rule each belongs to (ORDER: the numbers are
// those of graphFileGrammar):
//   GRAPH   = $LGRAPH <0> [$IDENTIFIER <1>] "{" VERTICES EDGES "}"
//   VERTEX  = $LVERTEX $NUMBER <2> ["{" [LABEL] {ATTRIBUTE} "}"]
//   LABEL   = $LLABEL ($IDENTIFIER | $WILDCARD) <11>
//   BOOLEAN = $LBOOLEAN $IDENTIFIER "=" ($LTRUE | $LFALSE) <3>
//   INTEGER = $LINTEGER $IDENTIFIER "=" $NUMBER <4>
//   REAL    = $LREAL $IDENTIFIER "=" $NUMBER <5>
//   STRING  = $LSTRING $IDENTIFIER "=" $LLSTRING <6>
//   VECTOR  = $LVECTOR $IDENTIFIER <7> "=" "(" $NUMBER <8> { $NUMBER <8>} ")" <9>
//   EDGE    = $LEDGE $NUMBER $LARROW $NUMBER <10> ["{" [LABEL] {ATTRIBUTE} "}" ]
// T0 is the most recent token's text, T1 the one before it; literals such as
// "=" and "{" are not tokens.
int DirectedGraph::onAction(int action)
{
    if (!m_reading)
        return 0;
    int result = readAction(action);
    // Every action reads only the tokens accepted since the one before it, so
    // the history never holds more than a few of them, however long the file.
    m_scanner.clearHistory();
    return result;
}

int DirectedGraph::readAction(int action)
{
    switch (action) {
    case 0:
        static_cast<Graph*>(m_reading->graph)->clear();
        // The vertex order and the label index are made once, when the
        // content is taken over.
        m_reading->graph->m_books->order.suspend();
        m_reading->vertices.clear();
        return 1;
    case 1:
        return 1;  // the graph's name is not kept
    case 2:
        return readVertex();
    case 3:
        return readBoolean();
    case 4:
        return readInteger();
    case 5:
        return readReal();
    case 6:
        return readString();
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
    case 11:
        return readLabel();
    default:
        *consoleStream << "Unkown callback number !!!" << '\n';
        return 0;
    }
}

// When two vertices carry the same number, edges that name it attach to the
// first of them.
int DirectedGraph::readVertex()
{
    const char* text = textOr(tokenText(0));
    std::int32_t number;
    if (!zx::parseInteger(text, &number)) {
        reportBadNumber(text);
        return 0;
    }
    DirectedGraphVertex* v = m_reading->graph->appendReadVertex();
    if (!v)
        return 0;
    if (!m_reading->vertices.addFirst(number, v))
        return 0;
    m_currentElement = v;
    return 1;
}

void DirectedGraph::reportMissingVertex(int number)
{
    *consoleStream << "Vertex with number '" << number << "' not found!!!" << '\n';
}

int DirectedGraph::readEdge()
{
    const char* sourceText = textOr(tokenText(2));
    const char* targetText = textOr(tokenText(0));
    std::int32_t source, target;
    if (!zx::parseInteger(sourceText, &source)) {
        reportBadNumber(sourceText);
        return 0;
    }
    if (!zx::parseInteger(targetText, &target)) {
        reportBadNumber(targetText);
        return 0;
    }
    DirectedGraphVertex* s = m_reading->vertices.find(source);
    DirectedGraphVertex* t = m_reading->vertices.find(target);
    if (!s)
        reportMissingVertex(source);
    if (!t)
        reportMissingVertex(target);
    if (!s || !t)
        return 0;
    DirectedGraphEdge* e = m_reading->graph->appendReadEdge(s, t);
    if (!e)
        return 0;
    m_currentElement = e;
    return 1;
}

int DirectedGraph::addReadAttribute(Attribute* a)
{
    return m_reading->attributes.add(m_currentElement, a) ? 1 : 0;
}

// The attribute of an action that read "<keyword> <name> = <value>" gets the
// name, the token before the value.
int DirectedGraph::addNamedAttribute(Attribute* a)
{
    std::unique_ptr<Attribute> owned(a);
    m_reading->texts.name(a, textOr(tokenText(1)));
    return addReadAttribute(owned.release());
}

int DirectedGraph::readBoolean()
{
    String value(textOr(tokenText(0)));
    int truth;
    if (value == "true")
        truth = 1;
    else if (value == "false")
        truth = 0;
    else
        return 0;
    return addNamedAttribute(new BooleanAttribute(String(), truth));
}

int DirectedGraph::readInteger()
{
    const char* text = textOr(tokenText(0));
    std::int32_t value;
    if (!zx::parseInteger(text, &value)) {
        reportBadNumber(text);
        return 0;
    }
    return addNamedAttribute(new IntegerAttribute(String(), value));
}

int DirectedGraph::readReal()
{
    const char* text = textOr(tokenText(0));
    double value;
    if (!zx::parseReal(text, &value)) {
        reportBadNumber(text);
        return 0;
    }
    return addNamedAttribute(new RealAttribute(String(), value));
}

int DirectedGraph::readString()
{
    return addNamedAttribute(new StringAttribute(String(), String(textOr(tokenText(0)))));
}

int DirectedGraph::readVectorComponent()
{
    const char* text = textOr(tokenText(0));
    double value;
    if (!zx::parseReal(text, &value)) {
        reportBadNumber(text);
        return 0;
    }
    return m_vectorValues.append(value);
}

int DirectedGraph::readVectorEnd()
{
    if (m_vectorValues.isEmpty())
        return 0;
    return addReadAttribute(new VectorAttribute(m_vectorName, zx::takeVectorValue(m_vectorValues)));
}

int DirectedGraph::readLabel()
{
    if (!m_currentElement)
        return 0;
    m_currentElement->setLabel(m_reading->texts.label(textOr(tokenText(0))));
    return 1;
}
