#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/MessageStream.h"
#include "foundation/parser/ErrorDump.h"
#include "graph/DirectedGraph.h"

namespace zxtest {

// Collects the console's lines while it lives (installed as consoleStream).
class ConsoleCapture : public MessageStream {
public:
    ConsoleCapture() : m_previous(consoleStream) { consoleStream = this; }
    ~ConsoleCapture() override { consoleStream = m_previous; }
    void flush() override
    {
        lines.push_back(buffer.cstr());
        buffer = String();
        flushed.fetch_add(1, std::memory_order_release);
    }
    std::vector<std::string> lines;
    // How many lines were written so far: another thread may wait on it while
    // a worker writes (and read lines once the worker is done).
    std::atomic<int> flushed{0};

private:
    MessageStream* m_previous;
};

// A fresh directory under TMPDIR, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        m_path = std::string(base && *base ? base : "/tmp") + "/zxgraphXXXXXX";
        if (!mkdtemp(m_path.data()))
            std::abort();
    }
    ~TempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

    // Writes content to the named file and returns its path.
    std::string write(const std::string& name, const std::string& content) const
    {
        std::string p = path(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f)
            std::abort();
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        return p;
    }

    // The names of the files in the directory, sorted.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        FILE* p = popen(("ls -A '" + m_path + "'").c_str(), "r");
        char line[4096];
        while (p && std::fgets(line, sizeof line, p)) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            names.push_back(s);
        }
        if (p)
            pclose(p);
        return names;
    }

private:
    std::string m_path;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every structural invariant of a graph: each edge of the edge list stands once
// in its source's outgoing and once in its target's incoming list (a loop once in
// each), both ends are vertices of the list, the vertices' lists hold only edges
// of the graph at the right end, in edge-list order, and the counts agree.
inline ::testing::AssertionResult graphIsSound(DirectedGraph& g)
{
    std::map<const DirectedGraphVertex*, int> vertexPos;
    std::map<const DirectedGraphEdge*, int> edgePos;
    int i = 0;
    for (auto* n = g.getVertices()->headNode(); n; n = n->next, i++) {
        if (!vertexPos.emplace(*n->item, i).second)
            return ::testing::AssertionFailure() << "vertex twice in the list at " << i;
        if (!g.containsVertex(*n->item))
            return ::testing::AssertionFailure() << "containsVertex false for vertex " << i;
    }
    i = 0;
    for (auto* n = g.getEdges()->headNode(); n; n = n->next, i++) {
        const DirectedGraphEdge* e = *n->item;
        if (!edgePos.emplace(e, i).second)
            return ::testing::AssertionFailure() << "edge twice in the list at " << i;
        if (!g.containsEdge(e))
            return ::testing::AssertionFailure() << "containsEdge false for edge " << i;
        if (!vertexPos.count(e->getSource()) || !vertexPos.count(e->getTarget()))
            return ::testing::AssertionFailure() << "edge " << i << " has an end outside the graph";
    }
    if (g.vertexCount() != static_cast<int>(vertexPos.size()) || g.edgeCount() != static_cast<int>(edgePos.size()))
        return ::testing::AssertionFailure() << "counts differ from the lists";
    std::map<const DirectedGraphEdge*, int> inSeen, outSeen;
    for (auto& [v, pos] : vertexPos) {
        auto* vv = const_cast<DirectedGraphVertex*>(v);
        for (int side = 0; side < 2; side++) {
            List<DirectedGraphEdge*>* list = side ? vv->getOutgoing() : vv->getIncoming();
            int last = -1;
            for (const DirectedGraphEdge* e : *list) {
                if (!edgePos.count(e))
                    return ::testing::AssertionFailure() << "vertex " << pos << " lists an edge outside the graph";
                if ((side ? e->getSource() : e->getTarget()) != v)
                    return ::testing::AssertionFailure() << "vertex " << pos << " lists an edge of another vertex";
                if (edgePos[e] <= last)
                    return ::testing::AssertionFailure() << "vertex " << pos << "'s list is out of edge-list order";
                last = edgePos[e];
                (side ? outSeen : inSeen)[e]++;
            }
        }
    }
    for (auto& [e, pos] : edgePos)
        if (inSeen[e] != 1 || outSeen[e] != 1)
            return ::testing::AssertionFailure() << "edge " << pos << " is not once in each end's list";
    return ::testing::AssertionSuccess();
}

// Labels and attributes equal, in order (names framed by "__" left out when
// skipSystem is set).
inline bool sameAttributes(const AttributedObject* a, const AttributedObject* b, bool skipSystem,
                           std::string* why)
{
    if (!(a->label() == b->label())) {
        *why = "labels '" + std::string(a->label().cstr()) + "' and '" + b->label().cstr() + "'";
        return false;
    }
    std::vector<const Attribute*> xs, ys;
    for (const Attribute* x : *a->getAttributes())
        if (!skipSystem || !x->name().matches("__*__"))
            xs.push_back(x);
    for (const Attribute* y : *b->getAttributes())
        if (!skipSystem || !y->name().matches("__*__"))
            ys.push_back(y);
    if (xs.size() != ys.size()) {
        *why = "attribute counts " + std::to_string(xs.size()) + " and " + std::to_string(ys.size());
        return false;
    }
    for (std::size_t i = 0; i < xs.size(); i++)
        if (!xs[i]->equals(ys[i])) {
            *why = "attribute " + std::string(xs[i]->name().cstr());
            return false;
        }
    return true;
}

// The same vertices and edges in the same list order, with equal labels and
// attributes and the same ends (by position).
inline ::testing::AssertionResult sameGraph(DirectedGraph& a, DirectedGraph& b, bool skipSystem = true)
{
    if (a.vertexCount() != b.vertexCount() || a.edgeCount() != b.edgeCount())
        return ::testing::AssertionFailure() << "sizes " << a.vertexCount() << "/" << a.edgeCount() << " and "
                                             << b.vertexCount() << "/" << b.edgeCount();
    std::map<const DirectedGraphVertex*, int> pa, pb;
    std::string why;
    auto* x = a.getVertices()->headNode();
    auto* y = b.getVertices()->headNode();
    for (int i = 0; x; x = x->next, y = y->next, i++) {
        pa[*x->item] = i;
        pb[*y->item] = i;
        if (!sameAttributes(*x->item, *y->item, skipSystem, &why))
            return ::testing::AssertionFailure() << "vertex " << i << ": " << why;
    }
    auto* e = a.getEdges()->headNode();
    auto* f = b.getEdges()->headNode();
    for (int i = 0; e; e = e->next, f = f->next, i++) {
        if (pa[(*e->item)->getSource()] != pb[(*f->item)->getSource()]
            || pa[(*e->item)->getTarget()] != pb[(*f->item)->getTarget()])
            return ::testing::AssertionFailure() << "edge " << i << " has other ends";
        if (!sameAttributes(*e->item, *f->item, skipSystem, &why))
            return ::testing::AssertionFailure() << "edge " << i << ": " << why;
    }
    return ::testing::AssertionSuccess();
}

// Random graphs whose every label, name and value the graph files can hold.
class RandomGraphs {
public:
    explicit RandomGraphs(unsigned seed) : m_rng(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    String identifier()
    {
        static const char* const stems[] = {"a", "x", "Name", "weight", "colour", "v", "next", "E", "r2", "q_"};
        std::string s = stems[pick(10)];
        int extra = pick(4);
        for (int i = 0; i < extra; i++)
            s += "aZ09_"[pick(5)];
        return String(s.c_str());
    }

    String label() { return pick(6) == 0 ? String("*") : identifier(); }

    double real()
    {
        switch (pick(6)) {
        case 0:
            return std::uniform_int_distribution<int>(-5, 5)(m_rng);
        case 1:
            return std::uniform_real_distribution<double>(-1, 1)(m_rng);
        case 2:
            return std::uniform_real_distribution<double>(-1e9, 1e9)(m_rng);
        case 3:
            return std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(m_rng), pick(2000) - 1000);
        case 4:
            return 0.1 * pick(100);
        default:
            return std::ldexp(1.0, -1074 + pick(10));  // subnormals
        }
    }

    String text()
    {
        std::string s;
        int n = pick(12);
        for (int i = 0; i < n; i++) {
            switch (pick(8)) {
            case 0:
                s += "\\\"";  // an escaped quote
                break;
            case 1:
                s += "\\\\";
                break;
            case 2:
                s += "\n\t\r"[pick(3)];
                break;
            case 3:
                s += static_cast<char>(0x80 + pick(128));
                break;
            case 4:
                s += "\\\t";  // a backslash before a control character
                break;
            default:
                s += static_cast<char>(' ' + pick(95));  // printable, quote and backslash included
            }
        }
        // Keep only the quotes that are part of a backslash pair, and pair a
        // final backslash.
        std::string clean;
        for (std::size_t i = 0; i < s.size(); i++) {
            if (s[i] == '\\' && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 32) {
                clean += s[i];
                clean += s[++i];
            } else if (s[i] == '\\' && i + 1 == s.size()) {
                clean += "\\\\";
            } else if (s[i] != '"') {
                clean += s[i];
            }
        }
        return String(clean.c_str());
    }

    Attribute* attribute(const String& name)
    {
        switch (pick(5)) {
        case 0:
            return new BooleanAttribute(name, pick(2));
        case 1:
            return new IntegerAttribute(name, static_cast<int>(std::uniform_int_distribution<long>(INT32_MIN, INT32_MAX)(m_rng)));
        case 2:
            return new RealAttribute(name, real());
        case 3:
            return new StringAttribute(name, text());
        default: {
            Vector<double> v(1 + pick(4));
            for (int i = 0; i < v.size(); i++)
                v[i] = real();
            return new VectorAttribute(name, v);
        }
        }
    }

    void decorate(AttributedObject* x)
    {
        if (pick(2))
            x->setLabel(label());
        int n = pick(4);
        for (int i = 0; i < n; i++) {
            Attribute* a = attribute(identifier());
            if (!x->addAttribute(a))
                delete a;
        }
        if (pick(8) == 0) {
            Attribute* a = new IntegerAttribute("__link__", 7);
            if (!x->addAttribute(a))
                delete a;
        }
    }

    // n vertices and m edges (loops and parallel edges included).
    void fill(DirectedGraph& g, int n, int m)
    {
        std::vector<DirectedGraphVertex*> vs;
        for (int i = 0; i < n; i++) {
            vs.push_back(g.addVertex());
            decorate(vs.back());
        }
        for (int i = 0; i < m && n > 0; i++)
            decorate(g.addEdge(vs[pick(n)], vs[pick(n)]));
    }

    std::mt19937& engine() { return m_rng; }

private:
    std::mt19937 m_rng;
};

// Console lines as the tests compare them; the two lines of a syntax error
// report; lines joined.
typedef std::vector<std::string> Lines;

inline Lines report(const std::string& file, int pos, int line, const std::string& dump)
{
    return {"File '" + file + "' contains errors near position " + std::to_string(pos) + " in line "
                + std::to_string(line),
            "Dump '" + dump + "' !!!"};
}

// The text of a case with the place of its error marked by "^" (the error
// lies at the first non-blank character from there on), and the report a
// load of it gives.
struct MarkedError {
    std::string text;
    int pos;
    int line;
    std::string dump;
};

inline MarkedError markedError(const std::string& marked)
{
    MarkedError e{marked, 0, 1, ""};
    std::size_t at = e.text.find('^');
    e.text.erase(at, 1);
    at = e.text.find_first_not_of(" \t\r\n", at);
    e.pos = static_cast<int>(at);
    e.line = 1 + static_cast<int>(std::count(e.text.begin(), e.text.begin() + e.pos, '\n'));
    const std::size_t from = at >= 6 ? at - 6 : 0;
    e.dump = zx::escapeDump(e.text.substr(from, at + 16 - from).c_str()).cstr();
    return e;
}

inline Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace zxtest
