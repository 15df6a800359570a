#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "plugins/LayoutSupport/VertexPositions.h"

// The force-directed model of the ForceDirected layout, a spring-electrical
// model in three dimensions: every two vertices repel each other with
// C K^2 / d, edges pull their ends together with d^2 / K, and a weak pull
// towards the centre keeps separate parts of the graph together. The model
// settles at a scale that grows with the graph; the plug-in scales the result
// so that its edges are about edgeLength long.
//
// Repulsion is summed with a Barnes-Hut octree: a group of vertices that is
// far away compared to its size acts as one vertex at its centre of mass, so
// one step costs about n log n for n vertices (plus the edges).
//
// Each step moves every vertex by its summed force, cut to the temperature;
// the caller lowers the temperature from step to step.
class ForceModel {
public:
    static constexpr double edgeLength = 2.0;

    // Vertices are the indices into positions; an edge joins two of them
    // (loops and indices outside are ignored).
    ForceModel(std::vector<Point3> positions, const std::vector<std::pair<int, int>>& edges);

    // One step at the temperature; returns the largest distance a vertex moved.
    double step(double temperature);

    const std::vector<Point3>& positions() const { return m_positions; }

private:
    // A cube of the octree: its vertices are m_order[first, first + count).
    struct Cube {
        Point3 massCentre;
        double size;       // edge length of the cube
        int first, count;
        bool leaf;         // one vertex, or vertices in one place
        int children[8];   // -1 where empty
    };

    void buildTree();
    int buildCube(int first, int count, const Point3& middle, double half, int depth);
    void repel();
    Point3 repulsionOn(int i) const;
    void attract();
    void pullToCentre();

    std::vector<Point3> m_positions;
    std::vector<std::pair<int, int>> m_edges;
    std::vector<Point3> m_moves;
    std::vector<Cube> m_cubes;
    std::vector<int> m_order, m_scratch;
    double m_gravity;
};

// Start positions for vertices that have none: a deterministic scatter in a
// cube whose side grows with the cube root of the vertex count, centred on
// centre.
class Scatter {
public:
    Scatter(std::size_t vertices, const Point3& centre);
    Point3 next();

private:
    double uniform();

    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
    double m_side;
    Point3 m_centre;
};
