/*
 * Checks DirectedGraph in two ways: a seeded random driver and a set of focused tests. GraphDriver
 * applies random edits both to a real graph and to a Model made of plain integer lists. Every
 * element is labelled with a letter and a shared running number, so the two can be compared. After
 * each edit, RandomEditsKeepEveryInvariant checks the graph's soundness and that the vertex, edge,
 * incoming and outgoing lists match the model in order. The remaining tests each pin one
 * behaviour: loops and parallel edges, removal during a first()/next() walk, lookups, cloning,
 * matrix conversion, Graph pointer conversion and the label index used by matching.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graph/DirectedGraph.h"
#include "tests/graph/support/GraphTestSupport.h"

using zxtest::graphIsSound;
using zxtest::sameGraph;

namespace {

// Elements carry their model number as label: "v3", "e7".
int idOf(const AttributedObject* x)
{
    // Skips the label's leading letter and reads the rest as a number, so "v3" gives 3 and "e7"
    // gives 7.
    return std::atoi(x->label().cstr() + 1);
}

// Returns the model numbers in list order, so comparing two results checks order as well as
// content.
std::vector<int> ids(const List<DirectedGraphVertex*>& l)
{
    std::vector<int> r;
    for (auto* x : l)
        r.push_back(idOf(x));
    return r;
}

std::vector<int> ids(const List<DirectedGraphEdge*>& l)
{
    std::vector<int> r;
    for (auto* x : l)
        r.push_back(idOf(x));
    return r;
}

// What a graph must look like: the lists in order, by model number.
struct Model {
    // An edge as the model sees it: its own number and the numbers of its source and target
    // vertices.
    struct Edge {
        int id, source, target;
    };
    // Kept in the same order as the graph's vertex list.
    std::vector<int> vertices;
    // Kept in the same order as the graph's edge list.
    std::vector<Edge> edges;
    // Map each vertex number to its edge numbers, in the order that vertex's incoming or outgoing
    // list must hold them. operator[] creates an empty entry for a vertex with no edges, and that
    // entry compares equal to an empty list.
    std::map<int, std::vector<int>> in, out;

    // Erases the first occurrence only; x must be present in l.
    static void erase(std::vector<int>& l, int x) { l.erase(std::find(l.begin(), l.end(), x)); }

    // Drops the edge from its source's out list, its target's in list and the edge list. For a
    // loop, source and target are the same vertex, which loses one entry in each list. The id must
    // exist.
    void removeEdge(int id)
    {
        auto it = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) { return e.id == id; });
        erase(out[it->source], id);
        erase(in[it->target], id);
        edges.erase(it);
    }
};

class GraphDriver {
public:
    // The seed fixes the whole edit sequence, so a reported seed and step can be replayed.
    explicit GraphDriver(unsigned seed) : m_rng(seed) {}

    // Gives a uniform value in [0, n-1]. n must be at least 1, which is why each edit returns
    // early when the model list it draws from is empty.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // Finds a vertex by linear search on its label number; returns nullptr when no vertex carries
    // that number.
    DirectedGraphVertex* vertex(int id)
    {
        for (auto* v : *g.getVertices())
            if (idOf(v) == id)
                return v;
        return nullptr;
    }

    DirectedGraphEdge* edge(int id)
    {
        for (auto* e : *g.getEdges())
            if (idOf(e) == id)
                return e;
        return nullptr;
    }

    void addVertex()
    {
        // Vertices and edges draw numbers from one counter, so no two elements ever share a label.
        int id = m_next++;
        g.addVertex()->setLabel(String(("v" + std::to_string(id)).c_str()));
        model.vertices.push_back(id);
    }

    void addEdge()
    {
        if (model.vertices.empty())
            return;
        // Both ends are drawn independently, so loops (s equal to t) and parallel edges both
        // occur.
        int s = model.vertices[pick(model.vertices.size())], t = model.vertices[pick(model.vertices.size())];
        int id = m_next++;
        g.addEdge(vertex(s), vertex(t))->setLabel(String(("e" + std::to_string(id)).c_str()));
        model.edges.push_back({id, s, t});
        // A new edge is expected last in the edge list, last in its source's outgoing list and
        // last in its target's incoming list.
        model.out[s].push_back(id);
        model.in[t].push_back(id);
    }

    void removeEdge()
    {
        if (model.edges.empty())
            return;
        int id = model.edges[pick(model.edges.size())].id;
        // A failing ASSERT here returns only from this helper, leaving the model unchanged, so the
        // next matchesModel reports the mismatch.
        ASSERT_TRUE(g.removeEdge(edge(id)));
        model.removeEdge(id);
    }

    void removeEdgeBetween()
    {
        if (model.vertices.empty())
            return;
        int s = model.vertices[pick(model.vertices.size())], t = model.vertices[pick(model.vertices.size())];
        auto it = std::find_if(model.edges.begin(), model.edges.end(),
                               [&](const Model::Edge& e) { return e.source == s && e.target == t; });
        // Graph and model must agree on whether some s to t edge exists. If one does, findEdge
        // must return the earliest such edge in edge-list order, which is what find_if over
        // model.edges yields.
        ASSERT_EQ(g.findEdge(vertex(s), vertex(t)) != nullptr, it != model.edges.end());
        if (it != model.edges.end()) {
            EXPECT_EQ(idOf(g.findEdge(vertex(s), vertex(t))), it->id);
        }
        // The two-vertex removal must report success exactly when such an edge existed and must
        // remove that same first edge.
        ASSERT_EQ(g.removeEdge(vertex(s), vertex(t)), it != model.edges.end());
        if (it != model.edges.end())
            model.removeEdge(it->id);
    }

    void removeVertex()
    {
        if (model.vertices.empty())
            return;
        int v = model.vertices[pick(model.vertices.size())];
        ASSERT_TRUE(g.removeVertex(vertex(v)));
        // Loops run over copies because model.removeEdge erases from model.in[v] and model.out[v].
        // A loop edge appears in both lists, but the in pass already removes it from out[v] before
        // that copy is taken, so it is removed only once.
        for (int e : std::vector<int>(model.in[v]))
            model.removeEdge(e);
        for (int e : std::vector<int>(model.out[v]))
            model.removeEdge(e);
        Model::erase(model.vertices, v);
    }

    // The rewriting step's way: the vertex goes first, its edges afterwards.
    void removeVertexOnlyThenItsEdges()
    {
        if (model.vertices.empty())
            return;
        int v = model.vertices[pick(model.vertices.size())];
        // removeVertexOnly leaves the vertex's edges in the edge list with a missing end. The walk
        // then removes each edge whose source or target is no longer in the graph, which relies on
        // removing the current edge letting the walk continue.
        ASSERT_TRUE(g.removeVertexOnly(vertex(v)));
        for (DirectedGraphEdge** e = g.getEdges()->first(); e; e = g.getEdges()->next())
            if (!g.containsVertex((*e)->getSource()) || !g.containsVertex((*e)->getTarget())) {
                ASSERT_TRUE(g.removeEdge(*e));  // the walk goes on with the next edge
            }
        // The ids are gathered first because model.removeEdge erases from model.edges, which would
        // disturb a scan over that same vector.
        std::vector<int> gone;
        for (const Model::Edge& e : model.edges)
            if (e.source == v || e.target == v)
                gone.push_back(e.id);
        for (int e : gone)
            model.removeEdge(e);
        Model::erase(model.vertices, v);
    }

    void removeAllEdges()
    {
        g.removeAllEdges();
        model.edges.clear();
        // Clearing the maps is enough: matchesModel recreates empty entries through operator[].
        model.in.clear();
        model.out.clear();
    }

    // The match search reorders vertex lists in place.
    void reorderVertices()
    {
        // Half the time the vertex list is sorted in place by total degree, largest first;
        // otherwise it is shuffled by writing through the walk's element pointers. Either way
        // model.vertices is then re-read from the graph, so afterwards only the other lists and
        // the graph's own invariants are checked.
        if (pick(2)) {
            g.getVertices()->sort([](DirectedGraphVertex** a, DirectedGraphVertex** b) {
                return (*a)->outDegree() + (*a)->inDegree() >= (*b)->outDegree() + (*b)->inDegree();
            });
        } else {
            std::vector<DirectedGraphVertex*> order;
            for (auto* v : *g.getVertices())
                order.push_back(v);
            std::shuffle(order.begin(), order.end(), m_rng);
            int i = 0;
            for (DirectedGraphVertex** v = g.getVertices()->first(); v; v = g.getVertices()->next())
                *v = order[i++];
        }
        model.vertices = ids(*g.getVertices());
    }

    void step()
    {
        // Of 12 outcomes, 2 add a vertex, 3 add an edge and 1 goes to each remaining edit. Case 10
        // clears all edges on only 1 in 20 of its draws, about 1 step in 240. The default case
        // (11) clones the graph and compares the copy.
        switch (pick(12)) {
        case 0:
        case 1:
            addVertex();
            break;
        case 2:
        case 3:
        case 4:
            addEdge();
            break;
        case 5:
            removeEdge();
            break;
        case 6:
            removeEdgeBetween();
            break;
        case 7:
            removeVertex();
            break;
        case 8:
            removeVertexOnlyThenItsEdges();
            break;
        case 9:
            reorderVertices();
            break;
        case 10:
            if (pick(20) == 0)
                removeAllEdges();
            break;
        default: {
            std::unique_ptr<Graph> copy(g.clone());
            ASSERT_NE(copy, nullptr);
            DirectedGraph* c = toDirectedGraph(copy.get());
            ASSERT_TRUE(graphIsSound(*c));
            // The copy must be sound and must be the same graph as g.
            ASSERT_TRUE(sameGraph(g, *c, false));
        }
        }
    }

    ::testing::AssertionResult matchesModel()
    {
        // Compares the whole vertex list, the whole edge list and each vertex's incoming and
        // outgoing lists in order. The failure message names the first part that differs.
        if (ids(*g.getVertices()) != model.vertices)
            return ::testing::AssertionFailure() << "vertex order";
        std::vector<int> edgeIds;
        for (const Model::Edge& e : model.edges)
            edgeIds.push_back(e.id);
        if (ids(*g.getEdges()) != edgeIds)
            return ::testing::AssertionFailure() << "edge order";
        for (int v : model.vertices) {
            DirectedGraphVertex* x = vertex(v);
            if (ids(*x->getIncoming()) != model.in[v] || ids(*x->getOutgoing()) != model.out[v])
                return ::testing::AssertionFailure() << "lists of v" << v;
        }
        return ::testing::AssertionSuccess();
    }

    DirectedGraph g;
    Model model;

private:
    std::mt19937 m_rng;
    // The single counter behind every vertex and edge number.
    int m_next = 0;
};

}  // namespace

TEST(DirectedGraph, RandomEditsKeepEveryInvariant)
{
    // Runs 30 seeds of 300 steps each; the failure message carries the seed and step.
    for (unsigned seed = 1; seed <= 30; seed++) {
        GraphDriver d(seed);
        for (int i = 0; i < 300; i++) {
            d.step();
            ASSERT_TRUE(graphIsSound(d.g)) << "seed " << seed << " step " << i;
            ASSERT_TRUE(d.matchesModel()) << "seed " << seed << " step " << i;
        }
    }
}

TEST(DirectedGraph, NewGraphIsEmpty)
{
    DirectedGraph g;
    // isEmpty returns an int, 1 or 0, and is compared as such.
    EXPECT_EQ(g.isEmpty(), 1);
    EXPECT_EQ(g.getClassName(), String("DirectedGraph"));
    DirectedGraphVertex* v = g.addVertex();
    EXPECT_EQ(g.isEmpty(), 0);
    EXPECT_TRUE(v->isA("DirectedGraphVertex"));
    // A vertex created by the graph itself carries no extension.
    EXPECT_EQ(v->getExtension(), nullptr);
    EXPECT_TRUE(g.addEdge(v, v)->isA("DirectedGraphEdge"));
    g.clear();
    EXPECT_EQ(g.isEmpty(), 1);
    EXPECT_TRUE(graphIsSound(g));
}

TEST(DirectedGraph, LoopsAndParallelEdges)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    DirectedGraphEdge* loop = g.addEdge(a, a);
    EXPECT_EQ(a->inDegree(), 1);
    EXPECT_EQ(a->outDegree(), 1);
    EXPECT_TRUE(g.removeEdge(loop));
    EXPECT_TRUE(a->getIncoming()->isEmpty());
    EXPECT_TRUE(a->getOutgoing()->isEmpty());
    EXPECT_FALSE(g.removeEdge(loop));  // compared, never followed

    g.addEdge(a, a);
    g.addEdge(a, b);
    g.addEdge(a, b);
    g.addEdge(b, a);
    EXPECT_TRUE(a->hasParallelEdgesTo(b));
    EXPECT_FALSE(b->hasParallelEdgesTo(a));
    EXPECT_EQ(a->countEdgesTo(b), 2);
    EXPECT_TRUE(graphIsSound(g));
    EXPECT_TRUE(g.removeVertex(a));  // the loop once, both parallel edges, the edge back
    EXPECT_EQ(g.edgeCount(), 0);
    EXPECT_TRUE(b->getIncoming()->isEmpty() && b->getOutgoing()->isEmpty());
    EXPECT_FALSE(g.removeVertex(a));
    EXPECT_TRUE(graphIsSound(g));
}

TEST(DirectedGraph, RemovingTheCurrentElementContinuesTheWalk)
{
    DirectedGraph g;
    std::vector<DirectedGraphVertex*> v;
    for (int i = 0; i < 5; i++)
        v.push_back(g.addVertex());
    for (int i = 0; i < 5; i++)
        g.addEdge(v[i], v[(i + 1) % 5]);
    // Every other edge removed during a walk over the edges.
    std::vector<DirectedGraphEdge*> seen;
    bool drop = true;
    // drop flips in the loop's increment, so edges 0, 2 and 4 are removed and 2 remain. seen still
    // reaches 5, showing that removing the current edge does not skip the next one.
    for (DirectedGraphEdge** e = g.getEdges()->first(); e; e = g.getEdges()->next(), drop = !drop) {
        seen.push_back(*e);
        if (drop) {
            EXPECT_TRUE(g.removeEdge(*e));
        }
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(g.edgeCount(), 2);
    // Every vertex removed during a walk over the vertices, edges and all.
    int visited = 0;
    for (DirectedGraphVertex** x = g.getVertices()->first(); x; x = g.getVertices()->next()) {
        visited++;
        // Each removal also takes that vertex's remaining edges, yet the walk still visits all
        // five vertices.
        EXPECT_TRUE(g.removeVertex(*x));
        EXPECT_TRUE(graphIsSound(g));
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(g.isEmpty(), 1);
}

TEST(DirectedGraph, RemovingAnEdgeEndsAWalkOverTheVertices)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    g.addVertex();
    DirectedGraphEdge* e = g.addEdge(a, a);
    EXPECT_EQ(*g.getVertices()->first(), a);
    g.removeEdge(e);
    // After first() on the vertex list, removing an edge makes next() return nullptr even though a
    // second vertex exists.
    EXPECT_EQ(g.getVertices()->next(), nullptr);
}

TEST(DirectedGraph, LookupsDoNotDisturbWalks)
{
    DirectedGraph g;
    std::vector<DirectedGraphVertex*> v;
    for (int i = 0; i < 4; i++)
        v.push_back(g.addVertex());
    g.addEdge(v[0], v[1]);
    // The key is a separate attribute object with the same name and value, so the lookup must
    // compare values, not identity.
    IntegerAttribute key("k", 3);
    v[3]->addAttribute(new IntegerAttribute("k", 3));
    int n = 0;
    // The lookups inside the loop must not move the vertex list's cursor; otherwise n would not
    // reach 4.
    for (DirectedGraphVertex** x = g.getVertices()->first(); x; x = g.getVertices()->next(), n++) {
        EXPECT_TRUE(g.containsVertex(*x));
        EXPECT_EQ(g.findVertexByAttribute(&key), v[3]);
        EXPECT_EQ(g.indexOfVertex(v[2]), 2);
        EXPECT_NE(g.findEdge(v[0], v[1]), nullptr);
    }
    EXPECT_EQ(n, 4);
}

TEST(DirectedGraph, FindVertexByAttributeComparesKindAndValue)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    // A real 3.0 and an integer 3 share a name; only b may match the integer key.
    a->addAttribute(new RealAttribute("n", 3.0));
    b->addAttribute(new IntegerAttribute("n", 3));
    IntegerAttribute three("n", 3);
    EXPECT_EQ(g.findVertexByAttribute(&three), b);
    IntegerAttribute four("n", 4);
    EXPECT_EQ(g.findVertexByAttribute(&four), nullptr);
    DirectedGraphEdge* e = g.addEdge(a, b);
    e->addAttribute(new StringAttribute("s", "x"));
    StringAttribute x("s", "x");
    EXPECT_EQ(g.findEdgeByAttribute(&x), e);
}

TEST(DirectedGraph, MembershipAndPositions)
{
    DirectedGraph g, other;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    DirectedGraphVertex* foreign = other.addVertex();
    // Adding a vertex already in the graph is refused, and the count stays at 2.
    EXPECT_FALSE(g.addVertex(a));
    EXPECT_EQ(g.vertexCount(), 2);
    EXPECT_FALSE(g.containsVertex(foreign));
    EXPECT_FALSE(g.removeVertex(foreign));
    EXPECT_FALSE(g.removeVertexOnly(foreign));
    EXPECT_EQ(g.indexOfVertex(foreign), -1);
    EXPECT_EQ(g.indexOfVertex(b), 1);
    EXPECT_EQ(g.vertexAt(1), b);
    // A position past the end gives nullptr, just as a foreign vertex's index is -1.
    EXPECT_EQ(g.vertexAt(2), nullptr);
    DirectedGraphEdge* e = other.addEdge(foreign, foreign);
    EXPECT_FALSE(g.containsEdge(e));
    EXPECT_FALSE(g.removeEdge(e));
    EXPECT_FALSE(g.removeEdge(a, b));
    // An existing vertex handed over becomes the graph's.
    auto* c = new DirectedGraphVertex();
    // The graph takes the vertex over; the test never deletes it.
    EXPECT_TRUE(g.addVertex(c));
    EXPECT_EQ(g.vertexAt(2), c);
    EXPECT_TRUE(graphIsSound(g));
}

TEST(DirectedGraph, FindAndRemoveTheFirstEdgeBetweenTwoVertices)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    DirectedGraphEdge* first = g.addEdge(a, b);
    DirectedGraphEdge* second = g.addEdge(a, b);
    g.addEdge(b, a);
    EXPECT_EQ(g.findEdge(a, b), first);
    EXPECT_EQ(a->findEdgeTo(b), first);
    EXPECT_TRUE(g.removeEdge(a, b));
    // With the first a to b edge gone, the second becomes the one found.
    EXPECT_EQ(g.findEdge(a, b), second);
    // A free edge with the same source and target compares equal to second; a reversed edge does
    // not.
    DirectedGraphEdge probe(a, b);
    EXPECT_TRUE(probe == *second);
    EXPECT_FALSE(probe == *g.findEdge(b, a));
    EXPECT_TRUE(graphIsSound(g));
}

TEST(DirectedGraph, VertexListOperations)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    DirectedGraphEdge* e1 = g.addEdge(a, b);
    DirectedGraphEdge* e2 = g.addEdge(a, a);
    DirectedGraphEdge* e3 = g.addEdge(a, b);
    EXPECT_FALSE(a->addIncoming(e1));  // its target is b
    // Refused because e1's source is a, not b.
    EXPECT_FALSE(b->addOutgoing(e1));
    EXPECT_EQ(a->firstEdgeTo(b), e1);
    // firstEdgeTo and nextEdgeTo walk a's outgoing list and skip the loop e2 because its target is
    // a.
    EXPECT_EQ(a->nextEdgeTo(b), e3);
    EXPECT_EQ(a->nextEdgeTo(b), nullptr);
    EXPECT_EQ(a->firstEdgeTo(g.addVertex()), nullptr);
    EXPECT_TRUE(b->removeIncoming(e1));
    EXPECT_FALSE(b->removeIncoming(e1));
    EXPECT_TRUE(b->addIncoming(e1));  // back, now after e3
    EXPECT_EQ(*b->getIncoming()->last(), e1);
    // Empties only a's outgoing list; the loop e2 stays in a's incoming list, so inDegree stays 1
    // and the edges remain in the graph.
    a->clearOutgoing();
    EXPECT_EQ(a->outDegree(), 0);
    EXPECT_EQ(a->inDegree(), 1);
    EXPECT_TRUE(a->addOutgoing(e2));
    // The outgoing list is rebuilt in a new order: e2, e1, e3.
    EXPECT_TRUE(a->addOutgoing(e1));
    EXPECT_TRUE(a->addOutgoing(e3));
    // Removing through the graph still finds every place after the lists were
    // rebuilt by hand.
    EXPECT_TRUE(g.removeEdge(e2));
    EXPECT_TRUE(g.removeEdge(e3));
    EXPECT_TRUE(g.removeEdge(e1));
    EXPECT_TRUE(a->getOutgoing()->isEmpty() && a->getIncoming()->isEmpty());
    EXPECT_TRUE(b->getIncoming()->isEmpty());
    EXPECT_TRUE(graphIsSound(g));
    a->addAttribute(new IntegerAttribute("n", 1));
    // Clearing a vertex also drops its attributes.
    a->clear();
    EXPECT_TRUE(a->getAttributes()->isEmpty());
}

TEST(DirectedGraph, RemovingAnEdgeWhoseEndIsGoneLeavesNewVerticesAlone)
{
    // A new vertex may take the address of one removed before its edges were.
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    DirectedGraphEdge* e = g.addEdge(a, b);
    DirectedGraphEdge* f = g.addEdge(b, a);
    // a's memory may be reused by the fresh vertices below.
    ASSERT_TRUE(g.removeVertexOnly(a));
    std::vector<DirectedGraphVertex*> fresh;
    for (int i = 0; i < 8; i++) {
        fresh.push_back(g.addVertex());
        g.addEdge(fresh.back(), fresh.back());
    }
    // Both removals must succeed without touching the fresh vertices, so each fresh vertex keeps
    // its loop, counted once in and once out.
    EXPECT_TRUE(g.removeEdge(e));
    EXPECT_TRUE(g.removeEdge(f));
    EXPECT_TRUE(graphIsSound(g));
    for (DirectedGraphVertex* v : fresh)
        EXPECT_EQ(v->inDegree() + v->outDegree(), 2);
}

TEST(DirectedGraph, RemoveAllEdges)
{
    DirectedGraph g;
    zxtest::RandomGraphs r(3);
    r.fill(g, 6, 15);
    g.removeAllEdges();
    EXPECT_EQ(g.edgeCount(), 0);
    EXPECT_EQ(g.vertexCount(), 6);
    EXPECT_TRUE(graphIsSound(g));
    // After every edge has been removed, adding a new edge and removing its vertex must still
    // leave a sound graph.
    DirectedGraphVertex* v = g.vertexAt(0);
    g.addEdge(v, g.vertexAt(1));
    EXPECT_TRUE(g.removeVertex(v));
    EXPECT_TRUE(graphIsSound(g));
}

TEST(DirectedGraph, CloneCopiesStructureLabelsAndAttributes)
{
    DirectedGraph g;
    zxtest::RandomGraphs r(11);
    r.fill(g, 20, 40);
    std::unique_ptr<Graph> copy(g.clone());
    ASSERT_NE(copy, nullptr);
    // clone returns a Graph pointer, which must convert back to a DirectedGraph.
    DirectedGraph* c = toDirectedGraph(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(graphIsSound(*c));
    EXPECT_TRUE(sameGraph(g, *c, false));
    for (auto* v : *c->getVertices())
        EXPECT_EQ(v->findAttribute("__ID__"), nullptr);
    // The copy owns its own elements.
    g.clear();
    // Clearing the original leaves the copy whole, with all 20 vertices.
    EXPECT_TRUE(graphIsSound(*c));
    EXPECT_EQ(c->vertexCount(), 20);
}

TEST(DirectedGraph, CloneCopesWithVerticesThatCarryTheirOwnNumber)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    a->addAttribute(new IntegerAttribute("__ID__", 1));
    // Both vertices carry the same "__ID__" value; the copy's edge must still reach the second
    // vertex.
    b->addAttribute(new IntegerAttribute("__ID__", 1));
    b->addAttribute(new StringAttribute("s", "t"));
    g.addEdge(a, b);
    std::unique_ptr<Graph> copy(g.clone());
    ASSERT_NE(copy, nullptr);
    DirectedGraph* c = toDirectedGraph(copy.get());
    EXPECT_EQ(c->edgeCount(), 1);
    EXPECT_EQ(c->getEdges()->first()[0]->getTarget(), c->vertexAt(1));
    EXPECT_EQ(c->vertexAt(0)->findAttribute("__ID__"), nullptr);
    EXPECT_NE(c->vertexAt(1)->findAttribute("s"), nullptr);
    EXPECT_TRUE(graphIsSound(*c));
}

TEST(DirectedGraph, CloneRefusesAnEdgeWithoutItsEnd)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    g.addEdge(a, g.addVertex());
    // With the edge's source gone, clone returns nullptr rather than a copy.
    g.removeVertexOnly(a);
    EXPECT_EQ(g.clone(), nullptr);
}

TEST(DirectedGraph, MatrixConstructor)
{
    Matrix<short> rect(2, 3);
    // A matrix that is not square gives an empty graph.
    DirectedGraph none(rect);
    EXPECT_EQ(none.isEmpty(), 1);

    Matrix<short> m(2, 2);
    // Entry (i, j) gives the number of edges from vertex i to vertex j: 2 edges from 0 to 1, 1
    // edge from 1 to 0. The negative entry adds no edge, so the total is 3.
    m(0, 1) = 2;
    m(1, 0) = 1;
    m(1, 1) = -3;
    DirectedGraph g(m);
    EXPECT_EQ(g.vertexCount(), 2);
    ASSERT_EQ(g.edgeCount(), 3);
    DirectedGraphVertex* first = g.vertexAt(0);
    DirectedGraphVertex* second = g.vertexAt(1);
    EXPECT_EQ(first->countEdgesTo(second), 2);
    EXPECT_EQ(second->countEdgesTo(first), 1);
    // Row by row: both edges of row 0 come first.
    EXPECT_EQ(g.getEdges()->at(2)[0]->getSource(), second);
    EXPECT_TRUE(graphIsSound(g));
}

TEST(DirectedGraph, AdjacencyMatrix)
{
    DirectedGraph one;
    DirectedGraphVertex* v = one.addVertex();
    one.addEdge(v, v);
    one.addEdge(v, v);
    Matrix<short> m = one.getAdjacencyMatrix();
    EXPECT_EQ(m.getX(), 1);
    // Two loops on one vertex give a 1 by 1 matrix holding 2.
    EXPECT_EQ(m(0, 0), 2);

    // The matrix gives back the graph it came from.
    Matrix<short> in(4, 4);
    std::mt19937 rng(5);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            in(i, j) = static_cast<short>(rng() % 3);
    DirectedGraph g(in);
    Matrix<short> out = g.getAdjacencyMatrix();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(out(i, j), in(i, j));

    DirectedGraph empty;
    Matrix<short> z = empty.getAdjacencyMatrix();
    // An empty graph still yields a 1 by 1 matrix, holding 0.
    EXPECT_EQ(z.getX(), 1);
    EXPECT_EQ(z(0, 0), 0);
}

TEST(DirectedGraph, GraphPointerConversions)
{
    DirectedGraph g;
    Graph* asGraph = &g;
    // The Graph part does not start the object: the conversion must adjust.
    EXPECT_NE(static_cast<void*>(asGraph), static_cast<void*>(&g));
    EXPECT_EQ(toDirectedGraph(asGraph), &g);
    EXPECT_EQ(toDirectedGraph(static_cast<Graph*>(nullptr)), nullptr);
    // A plain Graph does not convert to a DirectedGraph. Each base operation below returns its
    // fixed value without following its null arguments.
    Graph plain("OtherGraph");
    EXPECT_EQ(toDirectedGraph(&plain), nullptr);
    EXPECT_EQ(plain.clone(), nullptr);
    EXPECT_EQ(plain.isEmpty(), 1);
    EXPECT_EQ(plain.apply(nullptr, 0, nullptr), 5);
    EXPECT_EQ(plain.apply(nullptr, static_cast<GraphMorphism*>(nullptr), nullptr), 5);
    EXPECT_EQ(plain.findMatch(nullptr, nullptr, 0), 0);
    EXPECT_EQ(plain.completeMatch(nullptr, nullptr), 0);
    EXPECT_EQ(plain.write("x.dg"), 0);
    // Deleting through the Graph interface deletes the whole graph.
    Graph* owned = new DirectedGraph();
    toDirectedGraph(owned)->addVertex();
    // This relies on Graph's destructor reaching DirectedGraph's, so the vertex added above is
    // freed too.
    delete owned;
}

namespace {

// A plug-in's own vertex and edge kinds.
class PluginVertex : public DirectedGraphVertex {};
// Adds nothing beyond a constructor that passes its ends through.
class PluginEdge : public DirectedGraphEdge {
public:
    PluginEdge(DirectedGraphVertex* s, DirectedGraphVertex* t) : DirectedGraphEdge(s, t) {}
};

// The vertices a search for a one-vertex pattern of that label finds.
std::vector<DirectedGraphVertex*> verticesLabelled(DirectedGraph& g, const char* label)
{
    DirectedGraph pattern;
    // Builds a one-vertex pattern; each match's first vertex pair's 'to' is the matched vertex in
    // g. The result is sorted so that match order does not affect the comparison.
    pattern.addVertex()->setLabel(label);
    std::vector<DirectedGraphVertex*> found;
    for (GraphMorphism& m : g.findAllMatches(&pattern))
        found.push_back(static_cast<DirectedGraphVertex*>(m.getVertexPairs()->first()->to));
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// The graph's label index follows every vertex's label, the library's own
// vertices and a plug-in's alike, whether the new label is a text of its own,
// another element's (shared) label or a long one; edges' labels change too.
TEST(DirectedGraph, LabelIndexFollowsVerticesOfEveryKind)
{
    DirectedGraph g;
    DirectedGraphVertex* own = g.addVertex();
    auto* plugin = new PluginVertex();
    ASSERT_TRUE(g.addVertex(plugin));
    // Lives on the stack and is never added to the graph, so only its label storage is exercised.
    PluginEdge pluginEdge(own, plugin);  // never linked in
    PluginEdge* edge = &pluginEdge;
    DirectedGraphEdge* plain = g.addEdge(plugin, own);
    const String longLabel("a label longer than any shared one");
    for (const String& label : {String("q"), String("fifteen chars!!"), longLabel}) {
        own->setLabel(label);
        plugin->setLabel(own->label());  // the same text, read from the other vertex
        edge->setLabel(own->label());
        // Unlike the lines above, this edge gets a fresh String copy rather than the text read
        // straight from another element.
        plain->setLabel(String(own->label()));
        std::vector<DirectedGraphVertex*> both = {own, plugin};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(both, verticesLabelled(g, label.cstr())) << label.cstr();
        EXPECT_EQ(label, plugin->label());
        EXPECT_EQ(label, edge->label());
        EXPECT_EQ(label, plain->label());
        // Renaming own must move it in the index, so the old label now finds only plugin and
        // "other" finds only own.
        own->setLabel("other");
        EXPECT_EQ(label, plugin->label()) << "a label taken from another element keeps its text";
        EXPECT_EQ(std::vector<DirectedGraphVertex*>{plugin}, verticesLabelled(g, label.cstr())) << label.cstr();
        EXPECT_EQ(std::vector<DirectedGraphVertex*>{own}, verticesLabelled(g, "other"));
    }
}
