#include "views/StepRecord.h"

#include "graph/DirectedGraphRule.h"
#include "scene/OVXobject.h"
#include "views/SceneIndex.h"

void StepRecord::inStep(int vertices, int edges)
{
    m_valid = true;
    m_changes = false;
    m_vertices = vertices;
    m_edges = edges;
    if (!m_open)
        m_touched.clear();
}

void StepRecord::forget()
{
    m_valid = false;
    m_changes = false;
    m_open = false;
    m_touched.clear();
}

// A left-hand-side vertex outside the interface is deleted, and with it every
// edge still at its image; images of kept elements may change. Without the
// rule every matched vertex counts as deleted.
//
// A kept element stays in the graph until a later step deletes it (and notes
// it then, with its object): it is noted without one, and its object is
// looked up when the view synchronises, which reads its "__link__" anyway.
//
// The images are live elements while the event is sent; whether they are
// elements of this graph is asked when the view synchronises (which asks it
// anyway): an element of another graph has no object of this view, so it is
// noted without a serial and passed over then, and changes nothing here.
void StepRecord::noteMatch(void* rule, void* match, DirectedGraph* graph, SceneIndex& index)
{
    auto* m = static_cast<GraphMorphism*>(match);
    if (!m || !graph) {
        m_valid = false;
        return;
    }
    GraphMorphism* interface = rule ? static_cast<DirectedGraphRule*>(rule)->interface() : nullptr;
    for (auto* n = m->getVertexPairs()->headNode(); n; n = n->next) {
        auto* v = static_cast<DirectedGraphVertex*>(n->item->to);
        if (interface && interface->findVertexPairFrom(n->item->from)) {
            keep(v, nullptr);
            continue;
        }
        touch(v, nullptr, index);
        m_vertexDeletions++;
        for (List<DirectedGraphEdge*>* edges : {v->getIncoming(), v->getOutgoing()})
            for (auto* e = edges->headNode(); e; e = e->next)
                touch(nullptr, *e->item, index);
    }
    for (auto* n = m->getEdgePairs()->headNode(); n; n = n->next) {
        auto* e = static_cast<DirectedGraphEdge*>(n->item->to);
        if (interface && interface->findEdgePairFrom(n->item->from))
            keep(nullptr, e);
        else
            touch(nullptr, e, index);
    }
    m_open = true;
    m_changes = true;
}

void StepRecord::touch(DirectedGraphVertex* vertex, DirectedGraphEdge* edge, SceneIndex& index)
{
    const SceneIndex::Entry* e = index.entryOf(vertex ? static_cast<AttributedObject*>(vertex) : edge);
    m_touched.push_back({vertex, edge, e ? e->node->getSerial() : 0u});
}
