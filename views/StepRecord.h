#pragma once

#include <cstdint>
#include <vector>

#include "graph/GraphObserver.h"

class AttributedObject;
class DirectedGraph;
class DirectedGraphEdge;
class DirectedGraphVertex;
class SceneIndex;

// What the rewriting steps since a graph view was last in step with its graph
// may have changed, read from the steps' observer events (GraphObserver):
//
//  - 2000 (rule, match): the images of the match may be deleted, relabelled
//    or given new attribute values, and a deleted vertex takes the edges left
//    at it along; all of these are noted, those the step deletes with their
//    scene objects' serials (the images the rule keeps are still there when
//    the view synchronises, or a later step noted their deletion);
//  - between 2000 and 2001 the step appends the elements it creates at the
//    ends of the vertex and edge lists (a rule with an empty left-hand side
//    sends 2001 alone);
//  - nothing else in the graph changes.
//
// So the view brings its scene up to date by deleting the objects of noted
// elements that vanished, updating the noted ones that stayed and making
// objects for the unlinked elements at the ends of the lists. The record is
// usable only when it covers every change since the view was last in step;
// anything it cannot vouch for (an event without a match, no starting point)
// makes the view walk everything. Noted elements of another graph have no
// objects of the view and are passed over (see Touched).
//
// Thread safety: none; the thread that changes the graph (the interpreter's
// worker) notes the events and synchronises.
class StepRecord {
public:
    // A noted vertex or edge (one of the two set). It may be gone by now:
    // the pointer is compared with the graph's elements before anything
    // else is done with it.
    struct Touched {
        DirectedGraphVertex* vertex;
        DirectedGraphEdge* edge;
        // Its scene object when it had one and the step deletes it; else 0
        // (the element's "__link__" tells its object while it is in the graph).
        std::uint32_t serial;
    };

    // The scene is in step with the graph, which has these counts now. What a
    // step still under way noted stays (its creations and changes follow).
    void inStep(int vertices, int edges);
    // Nothing is known: the next synchronisation walks everything.
    void forget();
    // One observer event of a step on graph (whose objects index holds): a
    // found match and an applied rule are noted; any other event changes
    // nothing and costs a comparison.
    void note(int event, void* data1, void* data2, DirectedGraph* graph, SceneIndex& index)
    {
        if (event == GraphObserver::MatchFound) {
            noteMatch(data1, data2, graph, index);
        } else if (event == GraphObserver::RuleApplied) {
            m_open = false;
            m_changes = true;
        }
    }

    // Whether the record covers all changes since the counts were taken.
    bool usable() const { return m_valid && m_changes; }
    const std::vector<Touched>& touched() const { return m_touched; }
    int vertices() const { return m_vertices; }
    int edges() const { return m_edges; }
    // How many vertices the noted steps deleted (or may have deleted), over
    // the record's whole life: while it stays and the vertex count too, no
    // noted step appended a vertex.
    std::uint64_t vertexDeletions() const { return m_vertexDeletions; }

private:
    void noteMatch(void* rule, void* match, DirectedGraph* graph, SceneIndex& index);
    void touch(DirectedGraphVertex* vertex, DirectedGraphEdge* edge, SceneIndex& index);
    void keep(DirectedGraphVertex* vertex, DirectedGraphEdge* edge) { m_touched.push_back({vertex, edge, 0u}); }

    std::vector<Touched> m_touched;
    bool m_valid = false;
    bool m_changes = false;
    bool m_open = false;  // a 2000 whose 2001 has not come yet
    int m_vertices = 0;
    int m_edges = 0;
    std::uint64_t m_vertexDeletions = 0;
};
