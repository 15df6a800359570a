// The force-directed model's sums (plugins/ForceLayout/ForceModel) against
// the exact ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plugins/ForceLayout/ForceModel.h"

namespace {

// A thin cloud of vertices in a cube of side 1000 and a dense cluster of
// them inside it: groups far apart, groups far from single vertices, and
// close pairs. Far enough apart that no force reaches 40 units.
std::vector<Point3> cloud()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point3> p;
    for (int i = 0; i < 1500; i++)
        p.push_back({1000 * unit(random), 1000 * unit(random), 1000 * unit(random)});
    for (int i = 0; i < 400; i++)
        p.push_back({300 + 40 * unit(random), 300 + 40 * unit(random), 300 + 40 * unit(random)});
    return p;
}

// Every other vertex's repulsion and the pull towards the centre, summed
// pair by pair.
std::vector<Point3> exactForces(const std::vector<Point3>& p)
{
    const double n = double(p.size());
    Point3 c{0, 0, 0};
    for (const Point3& q : p)
        c = {c.x + q.x / n, c.y + q.y / n, c.z + q.z / n};
    const double gravity = ForceModel::gravity(p.size());
    std::vector<Point3> f;
    for (const Point3& a : p) {
        Point3 sum{(c.x - a.x) * gravity, (c.y - a.y) * gravity, (c.z - a.z) * gravity};
        for (const Point3& b : p) {
            const Point3 e{a.x - b.x, a.y - b.y, a.z - b.z};
            const double e2 = e.x * e.x + e.y * e.y + e.z * e.z;
            if (e2 > 0)
                sum = {sum.x + e.x * ForceModel::repulsion / e2, sum.y + e.y * ForceModel::repulsion / e2,
                       sum.z + e.z * ForceModel::repulsion / e2};
        }
        f.push_back(sum);
    }
    return f;
}

double length(const Point3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// The first step at a temperature above every force moves each vertex by its
// whole force: the octree's sums, near pairs and far fields, must be close to
// the exact ones everywhere, in the root mean square and at the worst vertex
// (against its own force or the typical one, whichever is larger). A cool
// step keeps its near pairs for later steps; a hot one refreshes for itself
// alone and sums more of the pairs by the tree.
TEST(ForceModel, FirstStepMovesEachVertexByCloseToItsExactForce)
{
    const std::vector<Point3> start = cloud();
    const std::vector<Point3> exact = exactForces(start);
    double largest = 0, meanSquare = 0;
    for (const Point3& f : exact) {
        largest = std::max(largest, length(f));
        meanSquare += length(f) * length(f) / double(exact.size());
    }
    const double typical = std::sqrt(meanSquare);
    ASSERT_LT(largest, 40.0) << "the cloud's forces must stay below the temperature";
    const struct {
        double temperature, rootMeanSquare, worst;
    } cases[] = {{40, 0.03, 0.25}, {1e9, 0.08, 0.4}};
    for (const auto& c : cases) {
        ForceModel model(start, {});
        model.step(c.temperature);
        double worst = 0, errorSquare = 0;
        for (std::size_t i = 0; i < start.size(); i++) {
            const Point3& p = model.positions()[i];
            const Point3 moved{p.x - start[i].x, p.y - start[i].y, p.z - start[i].z};
            const double error = length({moved.x - exact[i].x, moved.y - exact[i].y, moved.z - exact[i].z});
            worst = std::max(worst, error / std::max(length(exact[i]), typical));
            errorSquare += error * error / double(start.size());
        }
        EXPECT_LT(std::sqrt(errorSquare) / typical, c.rootMeanSquare) << "temperature " << c.temperature;
        EXPECT_LT(worst, c.worst) << "temperature " << c.temperature;
    }
}

// Vertices stacked in two places a hair apart, deeper than the octree
// divides: every pair parts, hot step or cool, and no force runs off to
// infinity.
TEST(ForceModel, VerticesStackedInOnePlacePart)
{
    std::vector<Point3> start;
    for (int i = 0; i < 40; i++)
        start.push_back({i < 20 ? 0.0 : 1e-7, 5, 5});
    ForceModel model(start, {{0, 20}});
    double temperature = 2;
    for (int step = 0; step < 60; step++, temperature *= 0.95)
        model.step(temperature);
    const std::vector<Point3>& p = model.positions();
    double closest = INFINITY;
    for (std::size_t i = 0; i < p.size(); i++) {
        ASSERT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z)) << i;
        for (std::size_t j = i + 1; j < p.size(); j++)
            closest = std::min(closest, length({p[i].x - p[j].x, p[i].y - p[j].y, p[i].z - p[j].z}));
    }
    EXPECT_GT(closest, 0.1);
}

}  // namespace
