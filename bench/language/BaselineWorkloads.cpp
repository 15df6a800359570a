/*
 * Carries out three graph-rewriting workloads directly on a small in-memory graph, counting the
 * steps taken and the elements left, then writing the final graph as .dg text. Graph keeps
 * vertices and edges in vectors and never reuses an index: a removed vertex keeps its entry with
 * slot -1, and a removed edge keeps its entry with alive false. Each vertex heads doubly linked
 * lists of its outgoing and incoming edges. One bucket per vertex label holds that label's live
 * vertices, so Random can pick a random vertex of a label in constant time. The seed fixes every
 * choice, so a seed and size always give the same graph.
 */
#include "bench/language/BaselineWorkloads.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

namespace zxbaseline {

namespace {

// splitmix64, and uniform draws below n.
struct Random {
    // The only state; each next() first advances it by a fixed odd constant.
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Scales the top 32 bits into [0, n) with a multiply and shift instead of a modulo, e.g.
    // 0x80000000 * 6 >> 32 = 3; the product fits in 64 bits for n below 2^32, and n = 0 gives 0,
    // so callers check for an empty bucket first.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>((next() >> 32) * n >> 32); }
};

// The attributes a workload uses; which ones a vertex has says `kind`.
enum class Kind : std::uint8_t { none, point, depth };

// out and in are edge indices heading the vertex's linked lists; -1 ends a list.
struct Vertex {
    std::int32_t label;
    std::int32_t out = -1;   // first outgoing edge
    std::int32_t in = -1;    // first incoming edge
    std::int32_t slot = -1;  // place in its label's bucket; -1: removed
    Kind kind = Kind::none;
    bool placed = false;     // carries a position
    double x = 0, y = 0;     // point
    std::int32_t n = 0, d = 0;  // depth
    double position[3] = {0, 0, 0};
};

// Where the example rules' right-hand sides draw their vertices: a step
// copies every attribute of the right-hand side, the drawing's "position"
// included, so the baseline writes the same.
using Place = std::array<double, 3>;

// Setting placed makes write emit a position line for this vertex.
void place(Vertex& v, const Place& p)
{
    v.placed = true;
    v.position[0] = p[0];
    v.position[1] = p[1];
    v.position[2] = p[2];
}

// The next and prev fields link the edge into its source's outgoing list and its target's incoming
// list.
struct Edge {
    std::int32_t source, target, label;
    std::int32_t nextOut = -1, prevOut = -1, nextIn = -1, prevIn = -1;
    bool alive = true;
};

// A label is an index into the name vectors, and one bucket exists per vertex label.
class Graph {
public:
    Graph(std::vector<const char*> vertexLabels, std::vector<const char*> edgeLabels)
        : m_vertexLabels(std::move(vertexLabels)), m_edgeLabels(std::move(edgeLabels)), m_buckets(m_vertexLabels.size())
    {
    }

    std::vector<Vertex> vertices;
    std::vector<Edge> edges;

    // Appends at the end, so indices stay stable across removals.
    std::int32_t addVertex(std::int32_t label)
    {
        Vertex v;
        v.label = label;
        vertices.push_back(v);
        std::int32_t i = static_cast<std::int32_t>(vertices.size() - 1);
        enter(i);
        return i;
    }

    // Leaves the vertex's edges linked; sierpinski removes them first. The slot is cleared after
    // leave, which still needs the old slot to find the entry.
    void removeVertex(std::int32_t v)
    {
        leave(v);
        vertices[v].slot = -1;
    }

    // leave must run while the old label is set, since it picks the bucket by label.
    void relabel(std::int32_t v, std::int32_t label)
    {
        leave(v);
        vertices[v].label = label;
        enter(v);
    }

    // Inserts at the head of both lists in constant time. Neighbours are linked by index after
    // push_back, because the push may reallocate edges.
    std::int32_t addEdge(std::int32_t s, std::int32_t t, std::int32_t label)
    {
        Edge e{s, t, label};
        std::int32_t i = static_cast<std::int32_t>(edges.size());
        e.nextOut = vertices[s].out;
        e.nextIn = vertices[t].in;
        edges.push_back(e);
        if (e.nextOut >= 0)
            edges[e.nextOut].prevOut = i;
        if (e.nextIn >= 0)
            edges[e.nextIn].prevIn = i;
        vertices[s].out = i;
        vertices[t].in = i;
        return i;
    }

    // Unlinks in constant time; when there is no previous edge, the vertex's list head moves to
    // the next edge. The entry itself stays in the vector as dead.
    void removeEdge(std::int32_t i)
    {
        Edge& e = edges[i];
        if (e.prevOut >= 0)
            edges[e.prevOut].nextOut = e.nextOut;
        else
            vertices[e.source].out = e.nextOut;
        if (e.nextOut >= 0)
            edges[e.nextOut].prevOut = e.prevOut;
        if (e.prevIn >= 0)
            edges[e.prevIn].nextIn = e.nextIn;
        else
            vertices[e.target].in = e.nextIn;
        if (e.nextIn >= 0)
            edges[e.nextIn].prevIn = e.prevIn;
        e.alive = false;
    }

    // The reference goes stale on the next enter or leave, so callers fetch the bucket again each
    // time.
    const std::vector<std::int32_t>& bucket(std::int32_t label) const { return m_buckets[static_cast<std::size_t>(label)]; }

    // Live vertices plus live edges, e.g. a single triangle split once gives 6 + 3 = 9 points and
    // 9 edges, so 18.
    long elements() const
    {
        long n = 0;
        for (const Vertex& v : vertices)
            n += v.slot >= 0;
        for (const Edge& e : edges)
            n += e.alive;
        return n;
    }

    // The .dg text of the engine's writer, through one buffer.
    void write(const std::string& file) const
    {
        std::string text = "directed graph\n{\n";
        // Live vertices are numbered from 1 in index order, skipping removed ones; edges are
        // written with these numbers.
        std::vector<std::int32_t> number(vertices.size(), 0);
        std::int32_t k = 0;
        for (std::size_t i = 0; i < vertices.size(); i++) {
            const Vertex& v = vertices[i];
            if (v.slot < 0)
                continue;
            number[i] = ++k;
            text += "\n\tvertex ";
            appendInt(text, k);
            text += " {\n\t\tlabel ";
            text += m_vertexLabels[static_cast<std::size_t>(v.label)];
            text += "\n";
            if (v.kind == Kind::point) {
                text += "\t\treal x = ";
                appendReal(text, v.x);
                text += "\n\t\treal y = ";
                appendReal(text, v.y);
                text += "\n";
            } else if (v.kind == Kind::depth) {
                text += "\t\tinteger n = ";
                appendInt(text, v.n);
                text += "\n\t\tinteger d = ";
                appendInt(text, v.d);
                text += "\n";
            }
            if (v.placed) {
                text += "\t\tvector position = (";
                for (int k = 0; k < 3; k++) {
                    if (k > 0)
                        text += " ";
                    appendReal(text, v.position[k]);
                }
                text += ")\n";
            }
            text += "\t}\n";
        }
        text += "\n";
        for (const Edge& e : edges) {
            if (!e.alive)
                continue;
            text += "\n\tedge ";
            appendInt(text, number[static_cast<std::size_t>(e.source)]);
            text += " -> ";
            appendInt(text, number[static_cast<std::size_t>(e.target)]);
            text += "\n\t{\n\t\tlabel ";
            text += m_edgeLabels[static_cast<std::size_t>(e.label)];
            text += "\n\t}\n";
        }
        text += "}\n";
        // If the file cannot be opened, nothing is written and no error is reported.
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }

private:
    static void appendInt(std::string& text, long n)
    {
        // 24 characters hold any 64-bit long, up to 20 digits plus a sign.
        char buffer[24];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
        text.append(buffer, r.ptr);
    }

    static void appendReal(std::string& text, double d)
    {
        // Fixed notation with shortest round-trip digits can exceed 300 characters; 1e308 alone
        // has 309 digits.
        char buffer[400];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
        text.append(buffer, r.ptr);
    }

    void enter(std::int32_t v)
    {
        auto& b = m_buckets[static_cast<std::size_t>(vertices[v].label)];
        vertices[v].slot = static_cast<std::int32_t>(b.size());
        b.push_back(v);
    }

    // Swap-with-last removal: for the bucket [4, 7, 9], leaving 4 (slot 0) moves 9 into slot 0 and
    // pops, giving [9, 7]. When v is last, it is written onto itself and then popped.
    void leave(std::int32_t v)
    {
        auto& b = m_buckets[static_cast<std::size_t>(vertices[v].label)];
        std::int32_t slot = vertices[v].slot;
        b[static_cast<std::size_t>(slot)] = b.back();
        vertices[b.back()].slot = slot;
        b.pop_back();
    }

    std::vector<const char*> m_vertexLabels;
    std::vector<const char*> m_edgeLabels;
    std::vector<std::vector<std::int32_t>> m_buckets;
};

}  // namespace

// Each generation splits every T triangle into three N triangles, then relabels every N to T; each
// split and each relabel counts as one step. The T count goes 1, 3, 9, and so on, and with 0
// generations only the start triangle is written.
Outcome sierpinski(int generations, std::uint64_t seed, const std::string& outFile)
{
    enum { T, P, N };
    Graph g({"T", "P", "N"}, {"p1", "p2", "p3"});
    Random random{seed};
    auto point = [&](std::int32_t label, double x, double y, const Place& p) {
        std::int32_t v = g.addVertex(label);
        g.vertices[v].kind = Kind::point;
        g.vertices[v].x = x;
        g.vertices[v].y = y;
        place(g.vertices[v], p);
        return v;
    };
    // examples/modules/sierpinski/start.dg and split.drl's drawing.
    std::int32_t t = point(T, 0.0, -0.577333, {0, 1, 2.30933});
    g.addEdge(t, point(P, -2.0, -1.732, {-8, 1, 6.928}), 0);
    g.addEdge(t, point(P, 2.0, -1.732, {8, 1, 6.928}), 1);
    g.addEdge(t, point(P, 0.0, 1.732, {0, 1, -6.928}), 2);
    const Place cornerPlace[3] = {{-2.5, 0.5, -2}, {1.7, 0.5, -2}, {-0.4, 3, -3.25}};
    const Place sidePlace[3] = {{-0.4, 0.5, -2}, {0.65, 1.75, -2.62}, {-1.45, 1.75, -2.62}};
    const Place markerPlace[3] = {{-1.45, 0.92, -2.21}, {0.65, 0.92, -2.21}, {-0.4, 2.17, -2.83}};
    Outcome o;
    for (int generation = 0; generation < generations; generation++) {
        while (!g.bucket(T).empty()) {
            // A random remaining triangle; each edge label k gives corner[k] and the edge to
            // remove.
            std::int32_t m = g.bucket(T)[random.below(g.bucket(T).size())];
            std::int32_t corner[3] = {-1, -1, -1}, side[3] = {-1, -1, -1};
            for (std::int32_t e = g.vertices[m].out; e >= 0; e = g.edges[e].nextOut) {
                corner[g.edges[e].label] = g.edges[e].target;
                side[g.edges[e].label] = e;
            }
            for (std::int32_t e : side)
                g.removeEdge(e);
            g.removeVertex(m);
            const double ax = g.vertices[corner[0]].x, ay = g.vertices[corner[0]].y;
            const double bx = g.vertices[corner[1]].x, by = g.vertices[corner[1]].y;
            const double cx = g.vertices[corner[2]].x, cy = g.vertices[corner[2]].y;
            for (int k = 0; k < 3; k++)
                place(g.vertices[corner[k]], cornerPlace[k]);
            // New P vertices at the midpoints of the three sides.
            std::int32_t mab = point(P, (ax + bx) / 2.0, (ay + by) / 2.0, sidePlace[0]);
            std::int32_t mbc = point(P, (bx + cx) / 2.0, (by + cy) / 2.0, sidePlace[1]);
            std::int32_t mca = point(P, (cx + ax) / 2.0, (cy + ay) / 2.0, sidePlace[2]);
            std::int32_t triangles[3][3] = {{corner[0], mab, mca}, {mab, corner[1], mbc}, {mca, mbc, corner[2]}};
            // Each marker sits toward its own corner at a (4, 1, 1)/6 weighting; with a = (0, 0),
            // b = (6, 0) and c = (0, 6), the first marker is at (1, 1).
            const double weight[3][3] = {{4, 1, 1}, {1, 4, 1}, {1, 1, 4}};
            for (int i = 0; i < 3; i++) {
                const double* w = weight[i];
                // New triangles are labelled N, not T, so the split loop only empties the T bucket
                // it started with.
                std::int32_t n = point(N, (w[0] * ax + w[1] * bx + w[2] * cx) / 6.0,
                                       (w[0] * ay + w[1] * by + w[2] * cy) / 6.0, markerPlace[i]);
                for (int k = 0; k < 3; k++)
                    g.addEdge(n, triangles[i][k], k);
            }
            o.steps++;
        }
        // The N triangles become this generation's result and the next generation's input.
        while (!g.bucket(N).empty()) {
            g.relabel(g.bucket(N)[random.below(g.bucket(N).size())], T);
            o.steps++;
        }
    }
    o.elements = g.elements();
    g.write(outFile);
    return o;
}

// Grows a binary tree by turning a random leaf with n below d into a node with two leaves at n +
// 1, one step each.
Outcome tree(int depth, std::uint64_t seed, const std::string& outFile)
{
    enum { leaf, node };
    Graph g({"leaf", "node"}, {"left", "right"});
    Random random{seed};
    // tree/grow.drl's drawing: the grown vertex and its two children.
    const Place parentPlace = {-0.4, 1.4, -3}, leftPlace = {-2, 0.5, -0.5}, rightPlace = {1.2, 0.5, -0.5};
    auto grown = [&](std::int32_t n, const Place* p) {
        std::int32_t v = g.addVertex(leaf);
        g.vertices[v].kind = Kind::depth;
        g.vertices[v].n = n;
        g.vertices[v].d = depth;
        if (p)
            place(g.vertices[v], *p);
        return v;
    };
    grown(0, nullptr);
    // For depth 2, the count goes 1, then 1 + 2 - 1 = 2, then 1, then 0, which gives 3 steps; in
    // general there are 2^depth - 1 steps.
    long growing = depth > 0 ? 1 : 0;  // leaves whose n is below d
    Outcome o;
    while (growing > 0) {
        std::int32_t v;
        // Rejection sampling: redraws until the leaf can still grow. This terminates because
        // growing > 0 means at least one such leaf exists.
        do
            v = g.bucket(leaf)[random.below(g.bucket(leaf).size())];
        while (!(g.vertices[v].n < g.vertices[v].d));
        std::int32_t n = g.vertices[v].n + 1;
        g.relabel(v, node);
        place(g.vertices[v], parentPlace);
        std::int32_t left = grown(n, &leftPlace);
        std::int32_t right = grown(n, &rightPlace);
        g.addEdge(v, left, 0);
        g.addEdge(v, right, 1);
        growing += (n < depth ? 2 : 0) - 1;
        o.steps++;
    }
    o.elements = g.elements();
    g.write(outFile);
    return o;
}

// n isolated vertices labelled a, each relabelled to b in random order, so there are exactly n
// steps; the graph has no edges and no edge labels.
Outcome relabel(int n, std::uint64_t seed, const std::string& outFile)
{
    enum { a, b };
    Graph g({"a", "b"}, {});
    Random random{seed};
    for (int i = 0; i < n; i++)
        g.addVertex(a);
    Outcome o;
    while (!g.bucket(a).empty()) {
        g.relabel(g.bucket(a)[random.below(g.bucket(a).size())], b);
        o.steps++;
    }
    o.elements = g.elements();
    g.write(outFile);
    return o;
}

}  // namespace zxbaseline
