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
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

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
        for (int i = 0; i < distance; i++) {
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
    static constexpr int distance = 16;
    Ahead m_stages;
    const ListNode<T*>* m_ring[distance];  // the next nodes, from m_at on
    const ListNode<T*>* m_ahead;           // the node after them
    int m_at = 0;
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
        // A shared text (SharedText.h) never changes: one found readable is
        // known by its address.
        const bool shared = zx::sharedText::isShared(s);
        if (shared)
            for (const char* known : m_knownShared)
                if (known == s.cstr())
                    return true;
        std::string_view text(s.cstr(), static_cast<std::size_t>(s.length()));
        bool known = false;
        for (int i = 0; i < m_count && !known; i++)
            known = text == m_known[i];
        if (!known && !m_readable(s, zx::graphFileKeywords))
            return false;
        if (shared) {
            m_knownShared[m_nextShared] = s.cstr();
            m_nextShared = (m_nextShared + 1) % remembered;
        }
        if (known)
            return true;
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
    const char* m_knownShared[remembered] = {};
    int m_nextShared = 0;
};

// The text being written: one block, written to the file whenever it holds
// flushAt bytes or more, that appends write straight into (no allocation once
// it is made; it grows only for a single text longer than its room).
class TextOut {
public:
    static constexpr std::size_t flushAt = std::size_t(1) << 16;

    TextOut() : m_size(flushAt + 4096), m_data(std::make_unique<char[]>(m_size)) {}

    // A text literal, its length known here.
    template <std::size_t N>
    void put(const char (&s)[N])
    {
        std::memcpy(room(N - 1), s, N - 1);
        m_used += N - 1;
    }
    void put(const char* s, std::size_t n)
    {
        std::memcpy(room(n), s, n);
        m_used += n;
    }
    void put(const String& s) { put(s.cstr(), static_cast<std::size_t>(s.length())); }
    void putText(const char* s) { put(s, std::strlen(s)); }
    void putNumber(long n)
    {
        char* at = room(24);
        m_used = static_cast<std::size_t>(std::to_chars(at, at + 24, n).ptr - m_data.get());
    }

    bool full() const { return m_used >= flushAt; }
    // Writes what it holds to file and empties; false when writing failed.
    bool writeTo(ReplacingFile& file)
    {
        bool ok = file.write(m_data.get(), m_used);
        m_used = 0;
        return ok;
    }

private:
    char* room(std::size_t n)
    {
        if (n > m_size - m_used)
            grow(n);
        return m_data.get() + m_used;
    }
    void grow(std::size_t n)
    {
        std::size_t size = std::max(2 * m_size, m_used + n);
        auto data = std::make_unique<char[]>(size);
        std::memcpy(data.get(), m_data.get(), m_used);
        m_data = std::move(data);
        m_size = size;
    }

    std::size_t m_size;
    std::unique_ptr<char[]> m_data;
    std::size_t m_used = 0;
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

    bool writeVertex(const DirectedGraphVertex* v, long number);
    bool writeEdge(const DirectedGraphEdge* e, long position);
    bool writeBody(const AttributedObject* x, const Element& what);
    bool writeAttribute(const Attribute* a, const Element& what);
    bool refuse(const String& reason);
    template <std::size_t N>
    void put(const char (&s)[N])
    {
        m_out.put(s);
    }
    void put(const String& s) { m_out.put(s); }
    void putNumber(long n) { m_out.putNumber(n); }
    bool flushIfFull();
    const String& m_fileName;
    ReplacingFile& m_file;
    TextOut m_out;
    std::string m_value;  // an attribute's value text
    PointerMap<const DirectedGraphVertex*, long> m_numbers;  // filled when there are edges
    bool m_numbering = false;
    bool m_refused = false;
    ReadableTexts m_labels{zx::isReadableLabel};
    ReadableTexts m_names{zx::isReadableName};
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
    put("directed graph\n{\n");
    long number = 1;
    ListScout<DirectedGraphVertex, VertexAhead> vertexScout(vertices.headNode(), VertexAhead{this});
    for (auto* n = vertexScout.next(); n; n = vertexScout.next(), number++)
        if (!writeVertex(*n->item, number) || !flushIfFull())
            return false;
    put("\n");
    long position = 1;
    ListScout<DirectedGraphEdge, EdgeAhead> edgeScout(edges.headNode(), EdgeAhead{this});
    for (auto* n = edgeScout.next(); n; n = edgeScout.next(), position++)
        if (!writeEdge(*n->item, position) || !flushIfFull())
            return false;
    put("}\n");
    return m_out.writeTo(m_file);
}

bool GraphFileWriter::writeVertex(const DirectedGraphVertex* v, long number)
{
    if (m_numbering) {
        // (Spreads the numbers anew should address order have crowded them.)
        m_numbers.reserve(m_numbers.size() + 1);
        m_numbers.insert(v, number);
    }
    put("\n\tvertex ");
    putNumber(number);
    put(" {\n");
    if (!writeBody(v, Element{true, number}))
        return false;
    put("\t}\n");
    return true;
}

bool GraphFileWriter::writeEdge(const DirectedGraphEdge* e, long position)
{
    const long* source = m_numbers.find(e->getSource());
    const long* target = m_numbers.find(e->getTarget());
    if (!source || !target)
        return refuse(Element{false, position}.describe() + " has an end that is not a vertex of the graph");
    put("\n\tedge ");
    putNumber(*source);
    put(" -> ");
    putNumber(*target);
    put("\n");
    if (e->label().isEmpty() && e->getAttributes()->isEmpty())
        return true;
    put("\t{\n");
    if (!writeBody(e, Element{false, position}))
        return false;
    put("\t}\n");
    return true;
}

bool GraphFileWriter::writeBody(const AttributedObject* x, const Element& what)
{
    if (!x->label().isEmpty()) {
        if (!m_labels.check(x->label()))
            return refuse(String("the label '") + shorten(x->label()) + "' of " + what.describe() + " cannot be read back");
        put("\t\tlabel ");
        put(x->label());
        put("\n");
    }
    for (auto* a : *x->getAttributes())
        if (!isSystemName(a->name()) && !writeAttribute(a, what))
            return false;
    return true;
}

bool GraphFileWriter::writeAttribute(const Attribute* a, const Element& what)
{
    if (!m_names.check(a->name()))
        return refuse(String("the attribute name '") + shorten(a->name()) + "' of " + what.describe()
                      + " cannot be read back");
    put("\t\t");
    m_out.putText(zx::attributeKeyword(a->getType()));
    put(a->name());
    put(" = ");
    String whyNot;
    m_value.clear();
    if (!zx::appendAttributeValue(a, [&what] { return what.describe(); }, &m_value, &whyNot))
        return refuse(whyNot);
    m_out.put(m_value.data(), m_value.size());
    put("\n");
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
