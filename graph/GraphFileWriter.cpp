// Writing .dg files: DirectedGraph::write.
//
// Layout, each line ending in a line feed:
//   directed graph
//   {
//   <for each vertex: an empty line, TAB "vertex " n " {", the body, TAB "}">
//   <an empty line>
//   <for each edge: an empty line, TAB "edge " s " -> " t, and only when the
//    edge has a label or any attribute: TAB "{", the body, TAB "}">
//   }
// A body is the label line (TAB TAB "label " label, when there is a label) and
// one line per attribute whose name is not framed by "__".
// Vertices are numbered by their position in the vertex list, from 1.

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>

#include "foundation/MessageStream.h"
#include "graph/DirectedGraph.h"
#include "graph/ReplacingFile.h"
#include "graph/internal/AttributeText.h"
#include "graph/internal/GraphFileFormat.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/Prefetch.h"
#include "graph/internal/SharedText.h"

namespace {

// Refusals name the element by its number in the file (vertices) or its
// position in the edge list (edges); the name is made only for a refusal.
struct Element {
    bool vertex;
    long number;
    String describe() const { return String(vertex ? "vertex " : "edge ") + zx::formatInt(number); }
};

// Names framed by "__" (at least four characters, as "__*__" matches them)
// belong to the system and are not written.
bool isSystemName(const String& name)
{
    const char* s = name.cstr();
    int n = name.length();
    return n >= 4 && s[0] == '_' && s[1] == '_' && s[n - 2] == '_' && s[n - 1] == '_';
}

String shorten(const String& s)
{
    return zx::shortenForMessage(s);
}

// A random-order run leaves the vertex list in no particular memory order, and
// the edges' ends lie anywhere: every list node, its item, the element, its
// label text and (for an edge) the numbers of its ends then miss the cache,
// one after the other. The scout walks ahead of the writer and asks for each
// of them a few elements early, in stages, so that the misses of several
// elements overlap: `distance` nodes ahead it asks for the node's item, half
// as far ahead for the element (Ahead::element), a quarter as far for what
// the element points to (Ahead::contents), an eighth as far for its first
// attributes (Ahead::attributes), each stage reading only what an earlier one
// asked for. It only reads the list.
template <class T, class Ahead>
class ListScout {
public:
    ListScout(const ListNode<T*>* head, Ahead ahead) : m_stages(ahead)
    {
        const ListNode<T*>* n = head;
        for (unsigned i = 0; i < distance; i++) {
            m_ring[i] = n;
            if (n) {
                zx::fetchLine(n->item);
                n = n->next;
            }
        }
        m_ahead = n;
    }

    // The next node to write (null at the end); the nodes after it are asked
    // for on the way.
    const ListNode<T*>* next()
    {
        const ListNode<T*>* current = m_ring[m_at];
        m_ring[m_at] = m_ahead;
        if (m_ahead) {
            zx::fetchLine(m_ahead->item);
            m_ahead = m_ahead->next;
        }
        if (const ListNode<T*>* n = m_ring[(m_at + distance / 2) % distance])
            m_stages.element(*n->item);
        if (const ListNode<T*>* n = m_ring[(m_at + distance / 4) % distance])
            m_stages.contents(*n->item);
        if (const ListNode<T*>* n = m_ring[(m_at + distance / 8) % distance])
            m_stages.attributes(*n->item);
        m_at = (m_at + 1) % distance;
        return current;
    }

private:
    static constexpr unsigned distance = 16;
    Ahead m_stages;
    const ListNode<T*>* m_ring[distance];  // the next nodes, from m_at on
    const ListNode<T*>* m_ahead;           // the node after them
    unsigned m_at = 0;
};

// What an element's line and body read first: its label text and its first
// attribute's node.
void fetchBody(const AttributedObject* x)
{
    zx::fetchLine(x->label().cstr());
    if (const ListNode<Attribute*>* a = x->getAttributes()->headNode())
        zx::fetchLine(a);
}

// The attributes the body writes first (their nodes asked for by
// fetchBody): the attribute objects of the first two, and the node of the
// second. Attributes of one element were mostly made together, so their
// nodes lie near each other.
void fetchAttributes(const AttributedObject* x)
{
    const ListNode<Attribute*>* a = x->getAttributes()->headNode();
    for (int i = 0; a && i < 2; i++, a = a->next) {
        zx::fetchLine(*a->item);
        if (a->next)
            zx::fetchLine(a->next);
    }
}

// A check of names or labels (zx::isReadableName, zx::isReadableLabel) that
// remembers the last few texts it found readable: elements mostly carry the
// names and labels of the ones before them.
class ReadableTexts {
public:
    explicit ReadableTexts(bool (*readable)(const String&, const char* const*)) : m_readable(readable) {}

    bool check(const String& s)
    {
        std::string_view text(s.cstr(), static_cast<std::size_t>(s.length()));
        for (int i = 0; i < m_count; i++)
            if (text == m_known[i])
                return true;
        if (!m_readable(s, zx::graphFileKeywords))
            return false;
        m_known[m_next].assign(text);
        m_next = (m_next + 1) % remembered;
        m_count = std::min(m_count + 1, remembered);
        return true;
    }

private:
    static constexpr int remembered = 4;
    bool (*m_readable)(const String&, const char* const*);
    std::string m_known[remembered];
    int m_next = 0;
    int m_count = 0;  // the entries in use
};

// The lines (or their beginnings) that labels and attribute names make, for
// the shared texts (SharedText.h) among them: a shared text never changes, so
// the line made for it once, after its check, is copied whenever the text
// comes again, found by its address. One entry per slot, the last text whose
// address went there.
class SharedLines {
public:
    // The rendering of `line`: its bytes and, after them, room enough that
    // `padded` bytes can be read from its start.
    struct Line {
        const char* text = nullptr;  // the shared text, or null for a free slot
        int type = 0;                // an attribute's type code
        int length = 0;              // of the line
        bool written = true;         // false: the attribute is not written
        std::string bytes;
    };
    static constexpr std::size_t padded = 32;

    // The line made for s (and type), or null (always for the empty text).
    const Line* find(const String& s, int type) const
    {
        const char* text = s;
        const Line& line = m_slots[slotOf(s)];
        return text && line.text == text && line.type == type ? &line : nullptr;
    }
    // A slot for s (a shared text) and type, to fill with its line.
    Line& make(const String& s, int type)
    {
        Line& line = m_slots[slotOf(s)];
        line.text = s;
        line.type = type;
        line.bytes.clear();
        return line;
    }
    static void finish(Line& line)
    {
        line.length = static_cast<int>(line.bytes.size());
        line.bytes.append(padded, '\0');
    }

private:
    static constexpr int slotBits = 6;

    static std::size_t slotOf(const String& s)
    {
        auto a = reinterpret_cast<std::uintptr_t>(static_cast<const char*>(s));
        return static_cast<std::size_t>((std::uint64_t(a) * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
    }

    Line m_slots[std::size_t(1) << slotBits];
};

// The text being written: one block, written to the file whenever it holds
// flushAt bytes or more. Writers ask for room, write into it and say where
// they ended (no allocation once the block is made; it grows only for a
// single text longer than its room).
class TextOut {
public:
    static constexpr std::size_t flushAt = std::size_t(1) << 16;

    TextOut() : m_data(std::make_unique<char[]>(flushAt + 4096)), m_at(m_data.get()), m_end(m_at + flushAt + 4096) {}

    // Room for n bytes at the end, valid until the next call; end() then
    // takes the end of what was written there.
    char* room(std::size_t n)
    {
        if (n > static_cast<std::size_t>(m_end - m_at))
            grow(n);
        return m_at;
    }
    void end(char* at) { m_at = at; }

    // A text literal, its length known here.
    template <std::size_t N>
    void put(const char (&s)[N])
    {
        std::memcpy(room(N - 1), s, N - 1);
        m_at += N - 1;
    }
    void put(const char* s, std::size_t n)
    {
        std::memcpy(room(n), s, n);
        m_at += n;
    }

    bool full() const { return static_cast<std::size_t>(m_at - m_data.get()) >= flushAt; }
    // Writes what it holds to file and empties; false when writing failed.
    bool writeTo(ReplacingFile& file)
    {
        bool ok = file.write(m_data.get(), static_cast<std::size_t>(m_at - m_data.get()));
        m_at = m_data.get();
        return ok;
    }

private:
    void grow(std::size_t n)
    {
        const std::size_t used = static_cast<std::size_t>(m_at - m_data.get());
        const std::size_t size = std::max(2 * static_cast<std::size_t>(m_end - m_data.get()), used + n);
        auto data = std::make_unique<char[]>(size);
        std::memcpy(data.get(), m_data.get(), used);
        m_data = std::move(data);
        m_at = m_data.get() + used;
        m_end = m_data.get() + size;
    }

    std::unique_ptr<char[]> m_data;
    char* m_at;   // the end of the text
    char* m_end;  // of the block
};

// Copies n bytes of a literal to at; returns the end.
template <std::size_t N>
char* copy(char* at, const char (&s)[N])
{
    std::memcpy(at, s, N - 1);
    return at + N - 1;
}

char* copy(char* at, const char* s, std::size_t n)
{
    std::memcpy(at, s, n);
    return at + n;
}

// A line of SharedLines: short ones as one fixed-size copy (the room asked
// for covers the padding).
char* copy(char* at, const SharedLines::Line& line)
{
    if (line.length <= static_cast<int>(SharedLines::padded))
        std::memcpy(at, line.bytes.data(), SharedLines::padded);
    else
        std::memcpy(at, line.bytes.data(), static_cast<std::size_t>(line.length));
    return at + line.length;
}

// n as std::to_chars writes it (room for 21).
char* putNumber(char* at, long n)
{
    if (static_cast<unsigned long>(n) < 10) {
        *at = static_cast<char>('0' + n);
        return at + 1;
    }
    constexpr long below = 1000000000000000;  // what putDecimalDigits takes
    if (n > 0 && n < below)
        return at + zx::putDecimalDigits(at, static_cast<std::uint64_t>(n));
    if (n < 0 && n > -below) {
        *at = '-';
        return at + 1 + zx::putDecimalDigits(at + 1, static_cast<std::uint64_t>(-n));
    }
    return std::to_chars(at, at + 21, n).ptr;
}

// The line that opens vertex n, for n = 1, 2, 3, ... in turn: the next one
// is this one with its number counted up in place.
class VertexLines {
public:
    VertexLines() { make(1); }

    const char* text() const { return m_text; }
    int length() const { return m_length; }
    // The line of the next number.
    void next(long number)
    {
        char* p = m_text + m_length - 4;  // the last digit
        while (*p == '9')
            *p-- = '0';
        if (*p == ' ')
            make(number);
        else
            ++*p;
    }

    // The room text() may be read from.
    static constexpr std::size_t size = 40;

private:
    void make(long number)
    {
        char* at = copy(m_text, "\n\tvertex ");
        at = copy(putNumber(at, number), " {\n");
        m_length = static_cast<int>(at - m_text);
    }

    char m_text[size] = {};
    int m_length = 0;
};

class GraphFileWriter {
public:
    GraphFileWriter(const String& fileName, ReplacingFile& file) : m_fileName(fileName), m_file(file)
    {
        // Vertices made one after another get neighbouring slots, and so do
        // the ends of edges made one after another.
        m_numbers.orderByAddress();
    }

    bool writeGraph(const List<DirectedGraphVertex*>& vertices, const List<DirectedGraphEdge*>& edges);
    // The refusal, already on the console, or the write error still to report.
    bool refused() const { return m_refused; }

private:
    struct VertexAhead;
    struct EdgeAhead;

    // The room a line asks for beyond its texts: keywords, a number, blanks.
    static constexpr std::size_t lineRoom = 64;

    bool writeVertex(const DirectedGraphVertex* v, long number);
    bool writeEdge(const DirectedGraphEdge* e, long position);
    bool plainBody(const AttributedObject* x, const SharedLines::Line** label) const;
    bool writeBody(const AttributedObject* x, const Element& what);
    bool writeLabel(const String& label, const Element& what);
    bool writeAttribute(const Attribute* a, const Element& what);
    const SharedLines::Line* attributeLine(const Attribute* a, const Element& what);
    bool writeVector(const Vector<double>& value, const Attribute* a, const Element& what);
    bool writeValueSlowly(const Attribute* a, const Element& what);
    bool knownKind(const Attribute* a);
    bool refuse(const String& reason);
    bool flushIfFull();
    const String& m_fileName;
    ReplacingFile& m_file;
    TextOut m_out;
    std::string m_value;  // an attribute's value text
    PointerMap<const DirectedGraphVertex*, long> m_numbers;  // filled when there are edges
    const DirectedGraphVertex* m_lastSource = nullptr;        // of the edge written last
    long m_lastSourceNumber = 0;
    bool m_numbering = false;
    bool m_refused = false;
    ReadableTexts m_labels{zx::isReadableLabel};
    ReadableTexts m_names{zx::isReadableName};
    SharedLines m_labelLines;
    SharedLines m_nameLines;
    SharedLines::Line m_line;  // the line of a text that is not shared
    VertexLines m_vertexLines;
    // By type code, the class of an attribute found to hold the value its
    // code names (hasValueOfKnownKind): objects of that class hold it too.
    const std::type_info* m_kinds[Attribute::VectorType + 1] = {};
};

bool GraphFileWriter::refuse(const String& reason)
{
    *consoleStream << "Graph not written to '" << m_fileName << "': " << reason << "!!!" << '\n';
    m_refused = true;
    return false;
}

bool GraphFileWriter::flushIfFull()
{
    return !m_out.full() || m_out.writeTo(m_file);
}

// The stages of the scouts (see ListScout).
struct GraphFileWriter::VertexAhead {
    const GraphFileWriter* writer;
    void element(const DirectedGraphVertex* v) const { zx::fetchLine(v); }
    void contents(const DirectedGraphVertex* v) const
    {
        fetchBody(v);
        if (writer->m_numbering)
            writer->m_numbers.prefetch(v);
    }
    void attributes(const DirectedGraphVertex* v) const { fetchAttributes(v); }
};

struct GraphFileWriter::EdgeAhead {
    const GraphFileWriter* writer;
    void element(const DirectedGraphEdge* e) const { zx::fetchObject(e, sizeof(DirectedGraphEdge), false); }
    void contents(const DirectedGraphEdge* e) const
    {
        writer->m_numbers.prefetch(e->getSource());
        writer->m_numbers.prefetch(e->getTarget());
        fetchBody(e);
    }
    void attributes(const DirectedGraphEdge* e) const { fetchAttributes(e); }
};

bool GraphFileWriter::writeGraph(const List<DirectedGraphVertex*>& vertices, const List<DirectedGraphEdge*>& edges)
{
    // Only edges look vertex numbers up.
    m_numbering = !edges.isEmpty();
    if (m_numbering)
        m_numbers.reserve(static_cast<std::size_t>(vertices.count()));
    m_out.put("directed graph\n{\n");
    long number = 1;
    ListScout<DirectedGraphVertex, VertexAhead> vertexScout(vertices.headNode(), VertexAhead{this});
    for (auto* n = vertexScout.next(); n; n = vertexScout.next(), number++)
        if (!writeVertex(*n->item, number) || !flushIfFull())
            return false;
    m_out.put("\n");
    long position = 1;
    ListScout<DirectedGraphEdge, EdgeAhead> edgeScout(edges.headNode(), EdgeAhead{this});
    for (auto* n = edgeScout.next(); n; n = edgeScout.next(), position++)
        if (!writeEdge(*n->item, position) || !flushIfFull())
            return false;
    m_out.put("}\n");
    return m_out.writeTo(m_file);
}

bool GraphFileWriter::writeVertex(const DirectedGraphVertex* v, long number)
{
    if (m_numbering) {
        // (Spreads the numbers anew should address order have crowded them.)
        m_numbers.reserve(m_numbers.size() + 1);
        m_numbers.insertNew(v, number);
    }
    if (number > 1)
        m_vertexLines.next(number);
    const SharedLines::Line* label;
    const bool plain = plainBody(v, &label);
    char* at = m_out.room(VertexLines::size + (plain && label ? label->length + SharedLines::padded + 3 : 3));
    std::memcpy(at, m_vertexLines.text(), VertexLines::size);
    at += m_vertexLines.length();
    if (plain) {
        if (label)
            at = copy(at, *label);
        m_out.end(copy(at, "\t}\n"));
        return true;
    }
    m_out.end(at);
    if (!writeBody(v, Element{true, number}))
        return false;
    m_out.put("\t}\n");
    return true;
}

bool GraphFileWriter::writeEdge(const DirectedGraphEdge* e, long position)
{
    // Edges of one source mostly come one after another.
    const DirectedGraphVertex* s = e->getSource();
    const long* source = s && s == m_lastSource ? &m_lastSourceNumber : m_numbers.find(s);
    const long* target = m_numbers.find(e->getTarget());
    if (!source || !target)
        return refuse(Element{false, position}.describe() + " has an end that is not a vertex of the graph");
    m_lastSource = s;
    m_lastSourceNumber = *source;
    const SharedLines::Line* label;
    const bool plain = plainBody(e, &label);
    char* at = m_out.room(lineRoom + (plain && label ? label->length + SharedLines::padded : 0));
    at = copy(at, "\n\tedge ");
    at = putNumber(at, *source);
    at = copy(at, " -> ");
    at = putNumber(at, *target);
    at = copy(at, "\n");
    if (plain) {
        if (label) {
            at = copy(at, "\t{\n");
            at = copy(at, *label);
            at = copy(at, "\t}\n");
        }
        m_out.end(at);
        return true;
    }
    m_out.end(copy(at, "\t{\n"));
    if (!writeBody(e, Element{false, position}))
        return false;
    m_out.put("\t}\n");
    return true;
}

// Whether x's body is a line written before or none: no attributes, and a
// label that is empty (*label null) or a shared text whose line is kept
// (*label that line).
bool GraphFileWriter::plainBody(const AttributedObject* x, const SharedLines::Line** label) const
{
    if (!x->getAttributes()->isEmpty())
        return false;
    *label = nullptr;
    return x->label().isEmpty() || (*label = m_labelLines.find(x->label(), 0)) != nullptr;
}

bool GraphFileWriter::writeBody(const AttributedObject* x, const Element& what)
{
    if (!x->label().isEmpty() && !writeLabel(x->label(), what))
        return false;
    for (auto* a : *x->getAttributes())
        if (!writeAttribute(a, what))
            return false;
    return true;
}

// TAB TAB "label " label
bool GraphFileWriter::writeLabel(const String& label, const Element& what)
{
    if (const SharedLines::Line* line = m_labelLines.find(label, 0)) {
        m_out.end(copy(m_out.room(static_cast<std::size_t>(line->length) + SharedLines::padded), *line));
        return true;
    }
    if (!m_labels.check(label))
        return refuse(String("the label '") + shorten(label) + "' of " + what.describe() + " cannot be read back");
    const std::size_t n = static_cast<std::size_t>(label.length());
    if (zx::sharedText::isShared(label)) {
        SharedLines::Line& line = m_labelLines.make(label, 0);
        line.bytes.append("\t\tlabel ").append(label.cstr(), n).append("\n");
        SharedLines::finish(line);
    }
    char* at = m_out.room(n + lineRoom);
    at = copy(at, "\t\tlabel ");
    at = copy(at, label.cstr(), n);
    m_out.end(copy(at, "\n"));
    return true;
}

// TAB TAB keyword name " = " value, unless the name is framed by "__"
bool GraphFileWriter::writeAttribute(const Attribute* a, const Element& what)
{
    const SharedLines::Line* line = m_nameLines.find(a->name(), a->getType());
    if (!line && !(line = attributeLine(a, what)))
        return false;
    if (!line->written)
        return true;
    const std::size_t begin = static_cast<std::size_t>(line->length) + SharedLines::padded;
    if (!knownKind(a)) {
        m_out.end(copy(m_out.room(begin), *line));
        return writeValueSlowly(a, what);
    }
    // The value as zx::appendAttributeValue writes it, without its detour
    // through a text of its own; values it would refuse go to it for the
    // refusal.
    char* at;
    switch (a->getType()) {
    case Attribute::BooleanType:
        at = copy(m_out.room(begin + lineRoom), *line);
        at = static_cast<const BooleanAttribute*>(a)->value() == 1 ? copy(at, "true\n") : copy(at, "false\n");
        break;
    case Attribute::IntegerType:
        at = copy(m_out.room(begin + lineRoom), *line);
        at = putNumber(at, static_cast<const IntegerAttribute*>(a)->value());
        *at++ = '\n';
        break;
    case Attribute::RealType:
        at = copy(m_out.room(begin + zx::realTextRoom + 1), *line);
        at = zx::putReal(static_cast<const RealAttribute*>(a)->value(), at);
        if (!at)
            return writeValueSlowly(a, what);
        *at++ = '\n';
        break;
    case Attribute::StringType: {
        const String& value = static_cast<const StringAttribute*>(a)->value();
        if (!zx::isWritableString(value))
            return writeValueSlowly(a, what);
        const std::size_t n = static_cast<std::size_t>(value.length());
        at = copy(m_out.room(begin + n + 3), *line);
        *at++ = '"';
        at = copy(at, value.cstr(), n);
        at = copy(at, "\"\n");
        break;
    }
    default:
        m_out.end(copy(m_out.room(begin), *line));
        return writeVector(static_cast<const VectorAttribute*>(a)->value(), a, what);
    }
    m_out.end(at);
    return true;
}

// The beginning of a's line, checked, kept when the name is a shared text;
// null when refused.
const SharedLines::Line* GraphFileWriter::attributeLine(const Attribute* a, const Element& what)
{
    const String& name = a->name();
    const bool shared = zx::sharedText::isShared(name);
    SharedLines::Line& line = shared ? m_nameLines.make(name, a->getType()) : m_line;
    if (!shared)
        line.bytes.clear();
    line.written = !isSystemName(name);
    if (line.written) {
        if (!m_names.check(name)) {
            line.text = nullptr;
            refuse(String("the attribute name '") + shorten(name) + "' of " + what.describe() + " cannot be read back");
            return nullptr;
        }
        // A type code without a keyword has no value of a known kind either:
        // its value is refused.
        const char* keyword = zx::attributeKeyword(a->getType());
        line.bytes.append("\t\t").append(keyword ? keyword : "").append(name.cstr(), static_cast<std::size_t>(name.length()));
        line.bytes.append(" = ");
    }
    SharedLines::finish(line);
    return &line;
}

bool GraphFileWriter::knownKind(const Attribute* a)
{
    const int type = a->getType();
    if (type < Attribute::BooleanType || type > Attribute::VectorType)
        return false;
    const std::type_info* kind = &typeid(*a);
    if (kind == m_kinds[type])
        return true;
    if (!zx::hasValueOfKnownKind(a))
        return false;
    m_kinds[type] = kind;
    return true;
}

// "(x y z)" and the line's end
bool GraphFileWriter::writeVector(const Vector<double>& value, const Attribute* a, const Element& what)
{
    m_out.put("(");
    for (int i = 0; i < value.size(); i++) {
        char* at = m_out.room(zx::realTextRoom + 1);
        if (i > 0)
            *at++ = ' ';
        char* end = zx::putReal(value[i], at);
        if (!end)
            return writeValueSlowly(a, what);
        m_out.end(end);
    }
    m_out.put(")\n");
    return true;
}

bool GraphFileWriter::writeValueSlowly(const Attribute* a, const Element& what)
{
    String whyNot;
    m_value.clear();
    if (!zx::appendAttributeValue(a, [&what] { return what.describe(); }, &m_value, &whyNot))
        return refuse(whyNot);
    m_out.put(m_value.data(), m_value.size());
    m_out.put("\n");
    return true;
}

}  // namespace

// errno is set last, after the messages: the caller reads it.
int DirectedGraph::write(const String& fileName)
{
    try {
        ReplacingFile file(fileName.cstr());
        if (!zx::openForSaving(file, "Graph", fileName))
            return 0;
        GraphFileWriter writer(fileName, file);
        settleOrder();
        bool written = writer.writeGraph(m_vertices, m_edges) && file.commit();
        if (!written && !writer.refused())
            *consoleStream << "Graph not written to '" << fileName << "': writing the file failed!!!" << '\n';
        errno = written || writer.refused() ? 0 : file.error();
        return written ? 1 : 0;
    } catch (const std::bad_alloc&) {
        // Saying so would need memory too: the caller learns it from errno.
        errno = ENOMEM;
        return 0;
    }
}
