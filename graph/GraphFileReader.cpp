// Reading .dg files: DirectedGraph::load, the reader's semantic actions and
// the quick reader.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "foundation/MessageStream.h"
#include "foundation/RegularFile.h"
#include "foundation/parser/ReadWatch.h"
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
    zx::SyntaxErrorPlace incomplete;  // where action 15 found a part broken off
};

// Files as the writer writes them, and any other without comments, syntax
// errors or values the actions refuse, are read by a reader written by hand
// for the grammar (see the actions below): it takes the same tokens from the
// same scanner and chooses by each token what the walk would choose by trying
// the grammar's alternatives in turn (each alternative begins with a token or
// a character of its own), and it calls the same actions with the same texts
// in the same order. Whatever else it meets (a comment, which the walk skips
// only where it tries a token; a token or character the grammar has no place
// for; a number out of range; an edge to a vertex not read) makes it give up
// before any action could report it: the graph read so far is dropped and
// the walk (parseFile) reads the file from its start, finding and reporting
// what it finds as it always has. When an action stops it (memory ran out),
// the load fails as when an action stops the walk. Only the walk counts its
// steps against the scanner's work limit: a file the quick reader takes
// whole costs the walk a few dozen steps per token, far below that limit.
struct DirectedGraph::QuickReader {
    enum Outcome { read, gaveUp, aborted };

    DirectedGraph& graph;
    GraphScanner& scanner;
    Cache& input;
    std::string_view text;  // the text of the token read last (in the input's block or the scanner's text)
    std::string name;       // a text kept while the tokens after it are read
    std::string copy;       // the text of the token read last, 0-terminated, where an action needs one

    // A token that the buffered block decides is taken from it in place, as
    // readToken() would take it (GraphScanner::peekToken); any other is read
    // by readToken().
    int next()
    {
        int n = 0;
        if (const char* p = scanner.recognisesByHand() ? input.buffered(&n) : nullptr) {
            int blanks = 0, length = 0;
            int token = GraphScanner::peekToken(p, n, &blanks, &length);
            if (token != GraphScanner::undecided) {
                input.setPos(input.getPos() + blanks + length);
                text = std::string_view(p + blanks, static_cast<std::size_t>(length));
                return token;
            }
        }
        const char* read = nullptr;
        int token = scanner.readToken(&read);
        text = read;
        return token;
    }
    const char* textCopy()
    {
        copy.assign(text);
        return copy.c_str();
    }
    // The next token when it is `token` (read); otherwise nothing is read.
    bool nextIs(int token)
    {
        int at = input.getPos();
        if (next() == token)
            return true;
        input.setPos(at);
        return false;
    }
    // The character c after blanks (read); otherwise nothing is read.
    bool literal(char c)
    {
        scanner.skipBlanks();
        int at = input.getPos();
        if (input.getChar() == c)
            return true;
        input.setPos(at);
        return false;
    }
    static Outcome acted(int result) { return result ? read : aborted; }

    Outcome graphFile();
    bool quickVertex(Outcome* outcome);
    Outcome vertex();
    Outcome edge();
    Outcome body();
    Outcome labelValue();
    Outcome closeBody();
    Outcome attributes();
    Outcome attribute(int keyword);
    Outcome vector();
};

namespace {

// The walk fails at position 0 with an empty dump both for a file that
// cannot be opened and for one whose text is wrong from its first character:
// the system's reason tells them apart. Files that are no regular files are
// left to the syntax error's report, which names them so.
bool reportOpenFailure(const String& fileName)
{
    int error = 0;
    const int fd = zx::openRegularFile(fileName.cstr(), &error);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    if (error == 0 || error == EISDIR || error == zx::notRegularFile)
        return false;
    *consoleStream << "File '" << fileName << "' cannot be opened: " << zx::fileErrorText(error).c_str() << '\n';
    return true;
}

}  // namespace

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
    Reading reading{&fresh, zx::VertexNumbers(fresh.m_vertices), {}, {}, {}};
    m_reading = &reading;
    m_currentElement = nullptr;
    char dump[zx::dumpBefore + zx::dumpAfter + 1] = "";
    int errorPos = -1;
    bool ok;
    switch (zx::quickGraphReading ? readQuickly(fileName.cstr()) : QuickReader::gaveUp) {
    case QuickReader::read:
        ok = true;
        break;
    case QuickReader::aborted:
        ok = false;  // as an action that stops the walk: at no position
        break;
    default:
        // A stopped watch ends every file at once: the walk would only fail.
        ok = !ReadWatch::stopRequested() &&
             parseFile(fileName.cstr(), zx::dumpBefore, zx::dumpAfter, dump, &errorPos);
    }
    if (!ok && reading.incomplete.pos >= 0) {
        errorPos = reading.incomplete.pos;
        std::memcpy(dump, reading.incomplete.dump, sizeof dump);
    }
    // What a stopped watch left of the file may still read as a graph.
    if (ReadWatch::stopRequested())
        ok = false;
    m_reading = nullptr;
    m_currentElement = nullptr;
    m_vectorValues.clear();
    m_vectorName = String();
    // Memory running out while the indexes are made reads as it does in an
    // action: the parse stopped, at no position.
    if (ok && !fresh.reserveIndexes()) {
        ok = false;
        errorPos = -1;
        dump[0] = 0;
    }
    if (!ok) {
        // A load the user stopped is not the file's fault: whoever stopped
        // the watch says so.
        if (!ReadWatch::stopRequested() && !(errorPos <= 0 && !dump[0] && reportOpenFailure(fileName)))
            zx::reportSyntaxError(fileName, errorPos, dump);
        return false;
    }
    // Whatever could fail is done: the content changes hands, and the index
    // tables made above are filled.
    takeContentOf(fresh);
    fillIndexes();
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

bool DirectedGraph::reserveIndexes()
{
    try {
        m_books->vertices.reserve(static_cast<std::size_t>(m_vertices.count()));
        m_books->edges.reserve(static_cast<std::size_t>(m_edges.count()));
    } catch (const std::bad_alloc&) {
        m_books->vertices.clear();
        m_books->edges.clear();
        return false;
    }
    return true;
}

// In list order: the elements of a file were made one after another, so the
// index (which keeps address order within windows) is filled front to back.
void DirectedGraph::fillIndexes()
{
    for (auto* n = m_vertices.headNode(); n; n = n->next)
        m_books->vertices.insertNew(*n->item, const_cast<VertexNode*>(n));
    for (auto* n = m_edges.headNode(); n; n = n->next)
        m_books->edges.insertNew(*n->item, const_cast<EdgeNode*>(n));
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

// ---- the actions ------------------------------------------------------------
//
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
// and <15> where a vertex, edge, label or attribute ends after its keyword
// (graphFileGrammar writes each rest as a rule of its own). T0 is the most
// recent token's text, T1 the one before it; literals such as "=" and "{" are
// not tokens. The quick reader below calls the same actions.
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
    auto t = [this](int i) { return textOr(tokenText(i)); };
    switch (action) {
    case 0:
        return startReading();
    case 1:
        return 1;  // the graph's name is not kept
    case 2:
        return readVertex(t(0));
    case 3:
        return readBoolean(t(1), t(0));
    case 4:
        return readInteger(t(1), t(0));
    case 5:
        return readReal(t(1), t(0));
    case 6:
        return readString(t(1), t(0));
    case 7:
        return startVector(t(0));
    case 8:
        return readVectorComponent(t(0));
    case 9:
        return readVectorEnd();
    case 10:
        return readEdge(t(2), t(0));
    case 11:
        return readLabel(t(0));
    case 15:
        // A syntax error, reported where the walk stands.
        m_reading->incomplete.take(*getCache());
        return 0;
    default:
        *consoleStream << "Unkown callback number !!!" << '\n';
        return 0;
    }
}

int DirectedGraph::startReading()
{
    static_cast<Graph*>(m_reading->graph)->clear();
    // The vertex order and the label index are made once, when the content
    // is taken over.
    m_reading->graph->m_books->order.suspend();
    m_reading->vertices.clear();
    return 1;
}

int DirectedGraph::readVertex(const char* number)
{
    std::int32_t n;
    if (!zx::parseInteger(number, &n)) {
        reportBadNumber(number);
        return 0;
    }
    return addReadVertex(n);
}

// When two vertices carry the same number, edges that name it attach to the
// first of them.
int DirectedGraph::addReadVertex(std::int32_t number)
{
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

int DirectedGraph::readEdge(const char* sourceText, const char* targetText)
{
    std::int32_t source, target;
    if (!zx::parseInteger(sourceText, &source)) {
        reportBadNumber(sourceText);
        return 0;
    }
    if (!zx::parseInteger(targetText, &target)) {
        reportBadNumber(targetText);
        return 0;
    }
    if (!m_reading->vertices.prepareFind())
        return 0;
    DirectedGraphVertex* s = m_reading->vertices.find(source);
    DirectedGraphVertex* t = m_reading->vertices.find(target);
    if (!s)
        reportMissingVertex(source);
    if (!t)
        reportMissingVertex(target);
    if (!s || !t)
        return 0;
    return addReadEdge(s, t);
}

int DirectedGraph::addReadEdge(DirectedGraphVertex* source, DirectedGraphVertex* target)
{
    DirectedGraphEdge* e = m_reading->graph->appendReadEdge(source, target);
    if (!e)
        return 0;
    m_currentElement = e;
    return 1;
}

int DirectedGraph::addReadAttribute(Attribute* a)
{
    return m_reading->attributes.add(m_currentElement, a) ? 1 : 0;
}

int DirectedGraph::addNamedAttribute(Attribute* a, const char* name)
{
    std::unique_ptr<Attribute> owned(a);
    m_reading->texts.name(a, name);
    return addReadAttribute(owned.release());
}

int DirectedGraph::readBoolean(const char* name, const char* value)
{
    int truth;
    if (std::strcmp(value, "true") == 0)
        truth = 1;
    else if (std::strcmp(value, "false") == 0)
        truth = 0;
    else
        return 0;
    return addNamedAttribute(new BooleanAttribute(String(), truth), name);
}

int DirectedGraph::readInteger(const char* name, const char* text)
{
    std::int32_t value;
    if (!zx::parseInteger(text, &value)) {
        reportBadNumber(text);
        return 0;
    }
    return addNamedAttribute(new IntegerAttribute(String(), value), name);
}

int DirectedGraph::readReal(const char* name, const char* text)
{
    double value;
    if (!zx::parseReal(text, &value)) {
        reportBadNumber(text);
        return 0;
    }
    return addNamedAttribute(new RealAttribute(String(), value), name);
}

int DirectedGraph::readString(const char* name, const char* value)
{
    return addNamedAttribute(new StringAttribute(String(), String(value)), name);
}

int DirectedGraph::startVector(const char* name)
{
    m_vectorName = String(name);
    m_vectorValues.clear();
    return 1;
}

int DirectedGraph::readVectorComponent(const char* text)
{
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
    return addNamedAttribute(new VectorAttribute(String(), zx::takeVectorValue(m_vectorValues)), m_vectorName.cstr());
}

int DirectedGraph::readLabel(std::string_view label)
{
    if (!m_currentElement)
        return 0;
    m_currentElement->setLabel(m_reading->texts.label(label));
    return 1;
}

// ---- the quick reader ------------------------------------------------------------

// GRAPH = $LGRAPH <0> [$IDENTIFIER <1>] "{" VERTICES EDGES "}"
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::graphFile()
{
    if (next() != zx::tokGraph)
        return gaveUp;
    if (!graph.startReading())
        return aborted;
    nextIs(zx::tokIdentifier);
    if (!literal('{'))
        return gaveUp;
    for (;;) {
        Outcome o;
        if (!quickVertex(&o)) {
            if (!nextIs(zx::tokVertex))
                break;
            o = vertex();
        }
        if (o != read)
            return o;
    }
    while (nextIs(zx::tokEdge))
        if (Outcome o = edge(); o != read)
            return o;
    return literal('}') ? read : gaveUp;
}

// VERTEX = $LVERTEX $NUMBER <2> ["{" [LABEL] {ATTRIBUTE} "}"], after $LVERTEX
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::vertex()
{
    std::int32_t number;
    if (next() != zx::tokNumber || !zx::parseInteger(text, &number))
        return gaveUp;
    if (!graph.addReadVertex(number))
        return aborted;
    return literal('{') ? body() : read;
}

// EDGE = $LEDGE $NUMBER $LARROW $NUMBER <10> ["{" [LABEL] {ATTRIBUTE} "}"],
// after $LEDGE
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::edge()
{
    std::int32_t source, target;
    if (next() != zx::tokNumber || !zx::parseInteger(text, &source) || next() != zx::tokArrow ||
        next() != zx::tokNumber || !zx::parseInteger(text, &target))
        return gaveUp;
    if (!graph.m_reading->vertices.prepareFind())
        return aborted;
    DirectedGraphVertex* s = graph.m_reading->vertices.find(source);
    DirectedGraphVertex* t = graph.m_reading->vertices.find(target);
    if (!s || !t)
        return gaveUp;
    if (!graph.addReadEdge(s, t))
        return aborted;
    return literal('{') ? body() : read;
}

namespace {

const char* afterBlanks(const char* p, const char* end)
{
    return p + GraphScanner::blanksAt(p, static_cast<int>(end - p));
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// A vertex in its most common form, "vertex N" or "vertex N { label L }" with
// any blanks (N at most nine digits), read straight from the buffered block:
// the choices, actions and position of the token by token reading above,
// which the text read then equals. True when the vertex was read, whole or
// (from the point where the block does not decide, or the vertex takes
// another form) by the token by token reading; false when nothing was read.
bool DirectedGraph::QuickReader::quickVertex(Outcome* outcome)
{
    int n = 0;
    const char* start = scanner.recognisesByHand() ? input.buffered(&n) : nullptr;
    if (!start)
        return false;
    const char* const end = start + n;
    const int base = input.getPos();
    auto moveTo = [&](const char* p) { input.setPos(base + static_cast<int>(p - start)); };
    // "vertex": the first keyword of its first character.
    const char* p = afterBlanks(start, end);
    if (end - p < 7 || std::memcmp(p, "vertex", 6) != 0)
        return false;
    // $NUMBER: digits, then something other than a digit or a point, with one
    // more character buffered after it.
    p = afterBlanks(p + 6, end);
    const char* digits = p;
    std::int32_t number = 0;
    while (p < end && isDecimalDigit(*p) && p - digits < 9)
        number = number * 10 + (*p++ - '0');
    if (p == digits || end - p < 2 || isDecimalDigit(*p) || *p == '.')
        return false;
    moveTo(p);
    if (!graph.addReadVertex(number)) {
        *outcome = aborted;
        return true;
    }
    // "{" or the end of the vertex.
    p = afterBlanks(p, end);
    if (p == end) {
        *outcome = literal('{') ? body() : read;
        return true;
    }
    moveTo(p);
    if (*p != '{') {
        *outcome = read;
        return true;
    }
    // "label", the first keyword of its first character, and the label.
    p = afterBlanks(p + 1, end);
    if (end - p < 6 || std::memcmp(p, "label", 5) != 0) {
        moveTo(p);
        *outcome = body();
        return true;
    }
    // The label token, decided by the block as next() would decide it.
    p += 5;
    int blanks = 0, length = 0;
    const int token = GraphScanner::peekToken(p, static_cast<int>(end - p), &blanks, &length);
    if (token == GraphScanner::undecided) {
        moveTo(p);
        *outcome = labelValue();
        if (*outcome == read)
            *outcome = closeBody();
        return true;
    }
    moveTo(p += blanks + length);
    if (token != zx::tokIdentifier && token != zx::tokWildcard) {
        *outcome = gaveUp;
        return true;
    }
    if (!graph.readLabel(std::string_view(p - length, static_cast<std::size_t>(length)))) {
        *outcome = aborted;
        return true;
    }
    // "}" at once, as closeBody() finds it.
    if (const char* rest = afterBlanks(p, end); rest < end && *rest == '}') {
        moveTo(rest + 1);
        *outcome = read;
    } else {
        *outcome = attributes();
    }
    return true;
}

// {ATTRIBUTE} "}" after the label, with a "}" at once (no attribute keyword,
// no token at all there) found in the buffered block.
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::closeBody()
{
    int n = 0;
    const char* q = input.buffered(&n);
    const char* rest = q ? afterBlanks(q, q + n) : nullptr;
    if (rest && rest < q + n && *rest == '}') {
        input.setPos(input.getPos() + static_cast<int>(rest + 1 - q));
        return read;
    }
    return attributes();
}

// [LABEL] {ATTRIBUTE} "}", after "{"; LABEL = $LLABEL ($IDENTIFIER | $WILDCARD) <11>
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::body()
{
    if (nextIs(zx::tokLabel))
        if (Outcome o = labelValue(); o != read)
            return o;
    return attributes();
}

// ($IDENTIFIER | $WILDCARD) <11>, after $LLABEL
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::labelValue()
{
    int token = next();
    if (token != zx::tokIdentifier && token != zx::tokWildcard)
        return gaveUp;
    return graph.readLabel(text) ? read : aborted;
}

// {ATTRIBUTE} "}"
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::attributes()
{
    for (;;) {
        int at = input.getPos();
        int keyword = next();
        if (keyword < zx::tokBoolean || keyword > zx::tokVector || keyword == zx::tokTrue || keyword == zx::tokFalse) {
            input.setPos(at);
            break;
        }
        if (Outcome o = attribute(keyword); o != read)
            return o;
    }
    return literal('}') ? read : gaveUp;
}

// BOOLEAN, INTEGER, REAL, STRING and VECTOR, after their keyword.
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::attribute(int keyword)
{
    if (next() != zx::tokIdentifier)
        return gaveUp;
    name.assign(text);
    if (keyword == zx::tokVector)
        return vector();
    if (!literal('='))
        return gaveUp;
    int token = next();
    std::int32_t integer;
    double real;
    switch (keyword) {
    case zx::tokBoolean:
        if (token != zx::tokTrue && token != zx::tokFalse)
            return gaveUp;
        return acted(graph.addNamedAttribute(new BooleanAttribute(String(), token == zx::tokTrue), name.c_str()));
    case zx::tokInteger:
        if (token != zx::tokNumber || !zx::parseInteger(text, &integer))
            return gaveUp;
        return acted(graph.addNamedAttribute(new IntegerAttribute(String(), integer), name.c_str()));
    case zx::tokReal:
        if (token != zx::tokNumber || !zx::parseReal(text, &real))
            return gaveUp;
        return acted(graph.addNamedAttribute(new RealAttribute(String(), real), name.c_str()));
    default:
        if (token != zx::tokQuotedString)
            return gaveUp;
        return acted(graph.readString(name.c_str(), textCopy()));
    }
}

// VECTOR = $LVECTOR $IDENTIFIER <7> "=" "(" $NUMBER <8> {$NUMBER <8>} ")" <9>,
// after the name
DirectedGraph::QuickReader::Outcome DirectedGraph::QuickReader::vector()
{
    graph.startVector(name.c_str());
    if (!literal('=') || !literal('('))
        return gaveUp;
    int count = 0;
    for (;;) {
        int at = input.getPos();
        double value;
        if (next() != zx::tokNumber) {
            input.setPos(at);
            break;
        }
        if (!zx::parseReal(text, &value))
            return gaveUp;
        if (!graph.m_vectorValues.append(value))
            return aborted;
        count++;
    }
    if (count == 0 || !literal(')'))
        return gaveUp;
    return acted(graph.readVectorEnd());
}

// The file in the parser's input, as parseFile reads it; after a give-up the
// graph being read is as before the first action.
int DirectedGraph::readQuickly(const char* fileName)
{
    if (!m_readerReady || !getCache()->open(fileName))
        return QuickReader::gaveUp;
    m_scanner.setCache(getCache());
    QuickReader reader{*this, m_scanner, *getCache(), {}, {}, {}};
    QuickReader::Outcome outcome = reader.graphFile();
    getCache()->close();
    m_scanner.clearHistory();
    if (outcome == QuickReader::gaveUp)
        forgetReading();
    return outcome;
}

// Back to the state before the first action, for the walk to start over.
void DirectedGraph::forgetReading()
{
    static_cast<Graph*>(m_reading->graph)->clear();
    m_reading->vertices.clear();
    m_reading->attributes.forget();
    m_currentElement = nullptr;
    m_vectorValues.clear();
    m_vectorName = String();
}
