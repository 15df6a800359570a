#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "tests/graph/support/GraphTestSupport.h"

namespace zxtest {

// A rule read from a .drl text (null when it does not load).
inline std::unique_ptr<DirectedGraphRule> ruleFrom(const TempDir& dir, const std::string& text)
{
    auto rule = std::make_unique<DirectedGraphRule>();
    if (!rule->load(dir.write("rule.drl", text).c_str()))
        return nullptr;
    return rule;
}

// A graph read from a .dg text (null when it does not load).
inline std::unique_ptr<DirectedGraph> graphFrom(const TempDir& dir, const std::string& text)
{
    auto g = std::make_unique<DirectedGraph>();
    if (!g->load(dir.write("host.dg", text).c_str()))
        return nullptr;
    return g;
}

// The .dg text the graph writer makes of g (vertices numbered by position).
inline std::string dgText(const TempDir& dir, DirectedGraph& g)
{
    std::string path = dir.path("out.dg");
    if (!g.write(path.c_str()))
        return "<not written>";
    return readFile(path);
}

// A symbol table as a text: each symbol, newest first, with its type and
// value.
inline std::string tableText(SymbolTable* t)
{
    std::string s;
    for (auto* n = t->symbols().headNode(); n; n = n->next) {
        ExprValue* v = n->item->value;
        s += std::string(n->item->name.cstr()) + ":" + std::to_string(v->getType()) + "=";
        if (v->isType(ExprValue::typeInteger))
            s += std::to_string(static_cast<ExprInteger*>(v)->getValue());
        else if (v->isType(ExprValue::typeReal))
            s += std::to_string(static_cast<ExprReal*>(v)->getValue());
        else if (v->isType(ExprValue::typeBoolean))
            s += std::to_string(static_cast<ExprBoolean*>(v)->getValue());
        else
            s += static_cast<ExprString*>(v)->text().cstr();
        s += "; ";
    }
    return s;
}

// The events an observer receives, with their first two data pointers.
class Recorder : public GraphObserver {
public:
    struct Event {
        int number;
        void* data1;
        void* data2;
        bool restNull;
    };

    void notify(int event, void* data1, void* data2, void* data3, void* data4) override
    {
        events.push_back({event, data1, data2, !data3 && !data4});
        if (onEvent)
            onEvent(event);
    }

    std::vector<int> numbers() const
    {
        std::vector<int> n;
        for (const Event& e : events)
            n.push_back(e.number);
        return n;
    }

    std::vector<Event> events;
    std::function<void(int)> onEvent;
};

// The vertex at position i of g's list.
inline DirectedGraphVertex* vertexAtPosition(DirectedGraph& g, int i)
{
    auto* n = g.getVertices()->headNode();
    while (n && i-- > 0)
        n = n->next;
    return n ? *n->item : nullptr;
}

inline DirectedGraphEdge* edgeAtPosition(DirectedGraph& g, int i)
{
    auto* n = g.getEdges()->headNode();
    while (n && i-- > 0)
        n = n->next;
    return n ? *n->item : nullptr;
}

// A labelled vertex, for building graphs by hand.
inline DirectedGraphVertex* vertex(DirectedGraph& g, const char* label)
{
    DirectedGraphVertex* v = g.addVertex();
    v->setLabel(label);
    return v;
}

inline DirectedGraphEdge* edge(DirectedGraph& g, DirectedGraphVertex* s, DirectedGraphVertex* t, const char* label = "")
{
    DirectedGraphEdge* e = g.addEdge(s, t);
    e->setLabel(label);
    return e;
}

// The vertices and edges of g in list order.
inline std::vector<DirectedGraphVertex*> vertices(DirectedGraph& g)
{
    std::vector<DirectedGraphVertex*> v;
    for (auto* x : *g.getVertices())
        v.push_back(x);
    return v;
}

inline std::vector<DirectedGraphEdge*> edges(DirectedGraph& g)
{
    std::vector<DirectedGraphEdge*> e;
    for (auto* x : *g.getEdges())
        e.push_back(x);
    return e;
}

// A rule "keep" over a left-hand side (taken over) whose right-hand side is a
// copy of it labelled "*", joined by an interface over everything: applying it
// changes nothing, so it only searches.
inline std::unique_ptr<DirectedGraphRule> keepingRule(DirectedGraph* left)
{
    auto* right = new DirectedGraph();
    auto* interface = new GraphMorphism();
    std::map<DirectedGraphVertex*, DirectedGraphVertex*> copies;
    for (DirectedGraphVertex* v : vertices(*left)) {
        copies[v] = vertex(*right, "*");
        interface->addVertexPair(v, copies[v]);
    }
    for (DirectedGraphEdge* e : edges(*left))
        interface->addEdgePair(e, edge(*right, copies[e->getSource()], copies[e->getTarget()], "*"));
    return std::make_unique<DirectedGraphRule>("keep", left, interface, right);
}

}  // namespace zxtest
