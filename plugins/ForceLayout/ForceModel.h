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
// Repulsion is split by distance. Each vertex keeps the list of the vertices
// near it (closer than a third of the graph's length scale, about its median
// edge) and feels them exactly at every step. The rest, its far field, is
// summed with an octree: two groups of vertices that are far apart compared
// to their sizes act on each other as one vertex each, at their centres of
// mass, and what a group gathers this way is passed down to its vertices to
// first order (how the field changes across the group). The far field is then
// held fixed for the next steps: far vertices move little compared to their
// distance, and shrink as the graph spreads. The lists and the far fields are
// made anew (a refresh, about n log n for n vertices, most of it linear) once
// vertices have moved half a length scale from where they were at the last
// one (beyond spreading with the rest); a step in between costs about n plus
// the edges. A graph that changed a little since it was laid out thus needs a
// few refreshes. A step hot enough to move vertices further than that (the
// start of a fresh layout) has a refresh of its own that keeps no near pairs.
//
// Each step moves every vertex by its summed force, cut to the temperature;
// the caller lowers the temperature from step to step. The model is
// deterministic: the same positions and edges give the same steps.
class ForceModel {
public:
    static constexpr double edgeLength = 2.0;
    // Two vertices d apart repel each other with repulsion / d (C K^2 / d);
    // an edge d long pulls with d^2 / K; the pull towards the centre of a
    // graph of n vertices is gravity(n) per unit of distance.
    static constexpr double K = edgeLength * 1.2;
    static constexpr double repulsion = 0.2 * K * K;
    static double gravity(std::size_t vertices);

    // Vertices are the indices into positions; an edge joins two of them
    // (loops and indices outside are ignored).
    ForceModel(std::vector<Point3> positions, const std::vector<std::pair<int, int>>& edges);

    // One step at the temperature; returns the largest distance a vertex moved.
    double step(double temperature);

    const std::vector<Point3>& positions() const { return m_positions; }
    // How many refreshes the steps so far took (the first step always does).
    int refreshes() const { return m_refreshes; }

private:
    // A cube of the octree: its vertices are m_order[first, first + count).
    struct Cube {
        Point3 massCentre;
        double reach;      // no vertex of the cube is further from its centre of mass
        int first, count;
        int firstChild, children;  // the children are m_cubes[firstChild, firstChild + children); none: a leaf
    };

    // The derivative of a field: xx, yy, zz, xy, yz, xz.
    struct Slope {
        double xx, yy, zz, xy, yz, xz;
    };
    // The far field a cube gathers from the cubes it met whole: its value at
    // the cube's centre of mass and how it changes from there (first order).
    struct Field {
        Point3 value{0, 0, 0};
        Slope slope{0, 0, 0, 0, 0, 0};
        // Gains u times strength (u = r / r^2, r from the source) and the
        // slope of r / r^2 times slopeStrength.
        void add(const Point3& u, const Slope& s, double strength, double slopeStrength)
        {
            value = {value.x + u.x * strength, value.y + u.y * strength, value.z + u.z * strength};
            const double k = slopeStrength;
            slope = {slope.xx + s.xx * k, slope.yy + s.yy * k, slope.zz + s.zz * k,
                     slope.xy + s.xy * k, slope.yz + s.yz * k, slope.xz + s.xz * k};
        }
        void inherit(const Field& parent, const Point3& offset);
        Point3 at(const Point3& offset) const;
    };

    // The mean of positions and their root mean square distance from it.
    struct Centre {
        Point3 point;
        double spread;
    };
    static Centre centreOf(const std::vector<Point3>& positions);

    void refresh(double temperature);
    void measureDrift();
    void buildTree();
    void buildCube(int index, int first, int count, const Point3& middle, double half, int depth);
    double lengthScale();
    void cubesMeet(int a, int b);
    void pairMeet(int s, int t);
    void passDown();
    void repelNear();
    void attract();
    void pullToCentre();

    std::vector<Point3> m_positions;
    std::vector<std::pair<int, int>> m_edges;
    std::vector<Point3> m_moves;
    // At the last refresh: where each vertex was, its far field, and the
    // pairs of near vertices (the first of each pair the lower).
    std::vector<Point3> m_refreshed;
    std::vector<Point3> m_far;
    std::vector<std::pair<int, int>> m_nearPairs;
    std::size_t m_nearPairsMost = 0;
    std::vector<Cube> m_cubes;
    std::vector<Field> m_fields;  // per cube, at the last refresh
    std::vector<int> m_order, m_scratch;
    std::vector<Point3> m_sorted;  // m_positions in m_order, so that a cube's vertices are side by side
    std::vector<double> m_lengths;
    double m_gravity;
    int m_refreshes = 0;
    bool m_stale = false;      // the next step makes the split anew
    bool m_singleUse = false;  // the last refresh serves one step only
    double m_scale = 1;        // lengthScale() at the last refresh
    double m_nearRadius = 1;   // nearShare of it
    Centre m_refreshCentre{};  // centreOf() at the last refresh
    double m_stretch = 1;      // how much the graph has spread since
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
