#include "graph/internal/GraphFileFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <sys/stat.h>

#include "foundation/MessageStream.h"
#include "foundation/RegularFile.h"
#include "foundation/parser/Cache.h"
#include "foundation/parser/TextBuffer.h"
#include "graph/AttributedObject.h"
#include "graph/internal/SharedText.h"

namespace zx {

// ---- token definitions and grammar --------------------------------------------
//
// ORDER: the numbers below are those of GraphFileToken. The scanner tries the
// definitions in this order; GraphScanner::recognise, which finds the same
// tokens by hand, follows this text (a test compares the two). The label "*" that rewriting creates has its own
// token, so that every label the system makes reads back.

#define ZX_GRAPH_COMMENT \
    "$COMMENT : 0 = \"%\" {\"$CHAR$\"}.\n"

#define ZX_GRAPH_KEYWORD \
    "$LGRAPH : 1 = \"directed graph\".\n"

#define ZX_GRAPH_ATTRIBUTES \
    "$LVERTEX : 2 = \"vertex\".\n" \
    "$LBOOLEAN : 3 = \"boolean\".\n" \
    "$LTRUE : 4 = \"true\".\n" \
    "$LFALSE : 5 = \"false\".\n" \
    "$LINTEGER : 6 = \"integer\".\n" \
    "$LREAL : 7 = \"real\".\n" \
    "$LSTRING : 8 = \"string\".\n" \
    "$LVECTOR : 9 = \"vector\".\n"

#define ZX_GRAPH_EDGES \
    "$LEDGE : 12 = \"edge\".\n" \
    "$LARROW : 13 = \"\\->\".\n" \
    "$LLABEL : 14 = \"label\".\n"

#define ZX_GRAPH_WILDCARD \
    "$WILDCARD : 24 = \"*\".\n"

#define ZX_GRAPH_VALUES \
    "$NUMBER : 1000 = [\"\\-\"] DIGITS09 {DIGITS09} [\".\" DIGITS09 {DIGITS09}].\n" \
    "$IDENTIFIER : 1001 = CHARS.\n" \
    "$LLSTRING : 1002 = \"\\\"\" {(INTERNAL | \"#\"\")} \"\\\"\".\n" \
    "$INTERNAL : 1003 = \"\\\\\" \"$CHAR$\".\n" \
    "CHARS = LETTER {LETTER | DIGITS09 | \"_\"}.\n" \
    "DIGITS09 = \"0-9\".\n" \
    "DIGITS19 = \"1-9\".\n" \
    "LETTER = \"a-z\"|\"A-Z\".\n"

const char* const graphCommentToken = ZX_GRAPH_COMMENT;
const char* const graphAttributeTokens = ZX_GRAPH_ATTRIBUTES;
const char* const graphEdgeTokens = ZX_GRAPH_EDGES;
const char* const graphValueTokens = ZX_GRAPH_VALUES;

const char* const graphFileTokens = ZX_GRAPH_COMMENT ZX_GRAPH_KEYWORD ZX_GRAPH_ATTRIBUTES ZX_GRAPH_EDGES
    ZX_GRAPH_WILDCARD ZX_GRAPH_VALUES ".\n";

// ORDER: the action numbers are those of DirectedGraph::onAction.
//
// The walk keeps what a rule read before it failed and goes on with what
// follows, so a vertex, an edge, a label or an attribute broken off after its
// keyword ("real x = }") would vanish without a word wherever the text after
// it fits on. Once its keyword is read, the rest of such a part must follow:
// the rest is a rule of its own, and when it fails action 15 ends the parse
// as a syntax error at the position reached.
const char* const graphFileGrammar = R"TXT(
GRAPH = $LGRAPH <0> [$IDENTIFIER <1>] "{" VERTICES EDGES "}".
VERTICES = { VERTEX }.
EDGES = { EDGE }.
VERTEX = $LVERTEX (VERTEXREST | <15>).
VERTEXREST = $NUMBER <2> ["{" BODY].
BODY = [LABEL] {ATTRIBUTE} "}".
ATTRIBUTE = BOOLEAN | INTEGER | REAL | STRING | VECTOR.
LABEL = $LLABEL (($IDENTIFIER | $WILDCARD) <11> | <15>).
BOOLEAN = $LBOOLEAN (BOOLEANREST | <15>).
BOOLEANREST = $IDENTIFIER "=" ($LTRUE | $LFALSE) <3>.
INTEGER = $LINTEGER (INTEGERREST | <15>).
INTEGERREST = $IDENTIFIER "=" $NUMBER <4>.
REAL = $LREAL (REALREST | <15>).
REALREST = $IDENTIFIER "=" $NUMBER <5>.
STRING = $LSTRING (STRINGREST | <15>).
STRINGREST = $IDENTIFIER "=" $LLSTRING <6>.
VECTOR = $LVECTOR (VECTORREST | <15>).
VECTORREST = $IDENTIFIER <7> "=" "(" $NUMBER <8> { $NUMBER <8>} ")" <9>.
EDGE = $LEDGE (EDGEREST | <15>).
EDGEREST = $NUMBER $LARROW $NUMBER <10> ["{" BODY].
#GRAPH..
)TXT";

bool quickGraphReading = true;

const char* const graphFileKeywords[] = {
    "directed graph", "vertex", "boolean", "true", "false", "integer",
    "real", "string", "vector", "edge", "label", nullptr,
};

// ---- names and strings ------------------------------------------------------------

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWith(const String& s, const char* prefix)
{
    return std::strncmp(s.cstr(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

bool isIdentifier(const String& s)
{
    if (s.isEmpty() || !isLetter(s.charAt(0)))
        return false;
    const char* t = s.cstr();
    for (int i = 1; i < s.length(); i++)
        if (!isLetter(t[i]) && !isDigit(t[i]) && t[i] != '_')
            return false;
    return true;
}

bool isReadableName(const String& s, const char* const* keywords)
{
    if (s.length() > TextBuffer::maxLength || !isIdentifier(s))
        return false;
    for (const char* const* k = keywords; k && *k; k++)
        if (startsWith(s, *k))
            return false;
    return true;
}

bool isReadableLabel(const String& s, const char* const* keywords)
{
    return s == "*" || isReadableName(s, keywords);
}

// A number joins the table while it stays below four times the count read so
// far (plus some room for a file that starts high), so the table never
// outgrows the vertices by more than that factor.
bool VertexNumbers::addFirst(std::int32_t number, DirectedGraphVertex* v)
{
    if (m_inOrder && static_cast<std::size_t>(number) == m_count + 1 && number > 0) {
        m_count++;
        return true;
    }
    if (m_inOrder && !tabulate())
        return false;
    try {
        std::size_t limit = 4 * m_count + 4096;
        if (number >= 0 && static_cast<std::size_t>(number) < limit) {
            auto at = static_cast<std::size_t>(number);
            if (at >= m_dense.size())
                m_dense.resize(std::max(at + 1, std::min(limit, 2 * m_dense.size())), nullptr);
            if (!m_dense[at] && (m_sparse.empty() || !m_sparse.count(number)))
                m_dense[at] = v;
        } else if (!(number >= 0 && static_cast<std::size_t>(number) < m_dense.size() && m_dense[number])) {
            m_sparse.try_emplace(number, v);
        }
        m_count++;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

DirectedGraphVertex* VertexNumbers::find(std::int32_t number) const
{
    if (number >= 0 && static_cast<std::size_t>(number) < m_dense.size() && m_dense[number])
        return m_dense[number];
    auto it = m_sparse.find(number);
    return it == m_sparse.end() ? nullptr : it->second;
}

// The vertices 1 to m_count are the first m_count of the list (the vertex
// being added may follow them).
bool VertexNumbers::tabulate()
{
    try {
        m_dense.assign(m_count + 1, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_inOrder = false;
    std::size_t number = 1;
    for (auto* n = m_read.headNode(); n && number <= m_count; n = n->next)
        m_dense[number++] = *n->item;
    return true;
}

void VertexNumbers::clear()
{
    m_inOrder = true;
    m_dense.clear();
    m_sparse.clear();
    m_count = 0;
}

// A new element may come with attributes (none in the readers today): they
// count when the set starts for it.
bool ReadAttributes::add(AttributedObject* element, Attribute* a)
{
    std::unique_ptr<Attribute> owned(a);
    if (!element)
        return false;
    auto nameOf = [](const Attribute* x) {
        return std::string_view(x->name().cstr(), static_cast<std::size_t>(x->name().length()));
    };
    if (element != m_element) {
        m_few.clear();
        m_many.clear();
        m_element = element;
        for (const Attribute* x : *element->getAttributes())
            if (!known(nameOf(x)))
                remember(nameOf(x));
    }
    if (known(nameOf(a)))
        return true;
    remember(nameOf(a));
    if (!element->getAttributes()->append(a)) {
        forgetLast(nameOf(a));
        return false;
    }
    owned.release();
    return true;
}

void ReadAttributes::forget()
{
    m_element = nullptr;
    m_few.clear();
    m_many.clear();
}

bool ReadAttributes::known(std::string_view name) const
{
    if (!m_many.empty())
        return m_many.count(name) != 0;
    return std::find(m_few.begin(), m_few.end(), name) != m_few.end();
}

void ReadAttributes::remember(std::string_view name)
{
    if (m_many.empty() && m_few.size() < fewNames) {
        m_few.push_back(name);
        return;
    }
    if (m_many.empty()) {
        m_many.insert(m_few.begin(), m_few.end());
        m_few.clear();
    }
    m_many.insert(name);
}

void ReadAttributes::forgetLast(std::string_view name)
{
    if (!m_many.empty())
        m_many.erase(name);
    else if (!m_few.empty())
        m_few.pop_back();
}

ReadTexts::~ReadTexts()
{
    for (String& l : m_labels)
        sharedText::forget(l);
}

const String& ReadTexts::label(std::string_view text)
{
    for (const String& l : m_labels)
        if (!l.isEmpty() && text == std::string_view(l.cstr(), static_cast<std::size_t>(l.length())))
            return l;
    m_text.assign(text);
    String& l = m_labels[m_nextLabel];
    sharedText::assignLabel(l, String(m_text.c_str()));
    m_nextLabel = (m_nextLabel + 1) % remembered;
    return l;
}

void ReadTexts::name(Attribute* a, const char* text)
{
    for (const auto& n : m_names)
        if (n && !n->name().isEmpty() && std::strcmp(n->name().cstr(), text) == 0) {
            a->takeNameOf(*n);
            return;
        }
    auto& n = m_names[m_nextName];
    n = std::make_unique<Attribute>(String(text), Attribute::BooleanType);
    m_nextName = (m_nextName + 1) % remembered;
    a->takeNameOf(*n);
}

Vector<double> takeVectorValue(List<double>& values)
{
    Vector<double> value(values.count());
    int i = 0;
    for (double x : values)
        value[i++] = x;
    values.clear();
    return value;
}

bool isWritableDelimited(const String& s, char closing)
{
    if (s.length() > TextBuffer::maxLength - 2)
        return false;
    // The reader takes a backslash and a following character of code 32 or above
    // as one pair (so an escaped closing character stays inside); any other
    // backslash is an ordinary character. A closing character outside a pair
    // ends the text; a final backslash would swallow the real end.
    const unsigned char* t = reinterpret_cast<const unsigned char*>(s.cstr());
    int n = s.length();
    for (int i = 0; i < n; i++) {
        if (t[i] == '\\') {
            if (i + 1 == n)
                return false;
            if (t[i + 1] >= 32)
                i++;
        } else if (t[i] == static_cast<unsigned char>(closing)) {
            return false;
        }
    }
    return true;
}

bool isWritableString(const String& s)
{
    return isWritableDelimited(s, '"');
}

// ---- numbers ---------------------------------------------------------------------

bool appendReal(double d, std::string* out)
{
    if (!(d - d == 0.0))  // infinities and not-a-number
        return false;
    // The longest fixed form of a double is below 330 characters.
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    if (r.ec != std::errc())
        return false;
    out->append(buffer, r.ptr);
    return true;
}

bool formatReal(double d, String* s)
{
    std::string text;
    if (!appendReal(d, &text))
        return false;
    *s = String(text.c_str());
    return true;
}

bool parseInteger(const char* text, std::int32_t* value)
{
    return text && parseInteger(std::string_view(text), value);
}

bool parseInteger(std::string_view digits, std::int32_t* value)
{
    const char* text = digits.data();
    const char* end = text + digits.size();
    std::int32_t v = 0;
    auto r = std::from_chars(text, end, v);
    if (r.ec != std::errc())
        return false;
    // What follows the integer part may only be a fraction.
    const char* p = r.ptr;
    if (p != end) {
        if (*p != '.' || p + 1 == end)
            return false;
        for (p++; p != end; p++)
            if (!isDigit(*p))
                return false;
    }
    *value = v;
    return true;
}

bool parseReal(const char* text, double* value)
{
    return text && parseReal(std::string_view(text), value);
}

bool parseReal(std::string_view digits, double* value)
{
    if (digits.empty())
        return false;
    const char* text = digits.data();
    const char* end = text + digits.size();
    for (const char* p = text; p != end; p++)
        if (!isDigit(*p) && *p != '.' && !(*p == '-' && p == text))
            return false;
    double v = 0;
    auto r = std::from_chars(text, end, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    *value = v;
    return true;
}

// ---- error reports -----------------------------------------------------------------

void SyntaxErrorPlace::take(Cache& input)
{
    pos = input.getPos();
    input.copy(pos - dumpBefore, pos + dumpAfter, dump);
}

int lineOfPosition(const char* fileName, int pos)
{
    if (pos <= 0 || !fileName)
        return 1;
    Cache cache(1024);
    if (!cache.open(fileName))
        return 1;
    cache.setPos(pos);
    int line = cache.getLineNumber();
    cache.close();
    return line;
}

void reportSyntaxError(const String& fileName, int errorPos, const char* dump)
{
    // The readers refuse what is not a regular file (see Cache::open): that,
    // not an error at position 0, is what the user needs to hear.
    struct stat info;
    if (errorPos <= 0 && (!dump || !*dump) && stat(fileName.cstr(), &info) == 0 && refusalOf(info.st_mode)) {
        *consoleStream << "File '" << fileName << "' is not a regular file!!!" << '\n';
        return;
    }
    int line = lineOfPosition(fileName.cstr(), errorPos);
    *consoleStream << "File '" << fileName << "' contains errors near position " << errorPos << " in line " << line
                   << '\n';
    *consoleStream << "Dump '" << escapeDump(dump) << "' !!!" << '\n';
}

}  // namespace zx
