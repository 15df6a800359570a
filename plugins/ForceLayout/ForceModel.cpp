#include "plugins/ForceLayout/ForceModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Spring-electrical constants: alone, an edge settles where d^2 / K equals
// C K^2 / d, at C^(1/3) K (1.4 units); the repulsion of all other
// vertices stretches it.
constexpr double strength = 0.2;                               // C
constexpr double K = ForceModel::edgeLength * 1.2;
constexpr double repulsion = strength * K * K;                 // C K^2
constexpr double openingRatio = 0.9;   // a cube this small for its distance acts as one vertex
constexpr double tooClose = 1e-9;      // squared distance of two vertices in one place
constexpr int deepest = 24;            // octree depth at which vertices count as in one place

// A fixed direction for two vertices in one place, opposite for the other
// vertex of the pair, so that they part the same way every time.
Point3 partingDirection(int i, int j)
{
    const std::uint64_t a = static_cast<std::uint64_t>(std::min(i, j));
    const std::uint64_t b = static_cast<std::uint64_t>(std::max(i, j));
    std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    const double angle = static_cast<double>(h & 0xFFFF) / 65536.0 * 6.283185307179586;
    const double z = static_cast<double>((h >> 16) & 0xFFFF) / 32768.0 - 1.0;
    const double r = std::sqrt(std::max(0.0, 1 - z * z));
    const double sign = i < j ? 1.0 : -1.0;
    return {sign * r * std::cos(angle), sign * r * std::sin(angle), sign * z};
}

// The pull towards the centre per unit of distance, weak enough not to
// squeeze a large graph: the repulsion on an outer vertex grows about with
// n^(1/3), the pull with the radius, which grows the same way.
double gravityFor(std::size_t n)
{
    return 0.05 / std::cbrt(static_cast<double>(std::max<std::size_t>(n, 1)));
}

}  // namespace

ForceModel::ForceModel(std::vector<Point3> positions, const std::vector<std::pair<int, int>>& edges)
    : m_positions(std::move(positions)), m_moves(m_positions.size()), m_gravity(gravityFor(m_positions.size()))
{
    const int n = static_cast<int>(m_positions.size());
    for (const auto& [a, b] : edges)
        if (a != b && a >= 0 && b >= 0 && a < n && b < n)
            m_edges.emplace_back(a, b);
}

double ForceModel::step(double temperature)
{
    std::fill(m_moves.begin(), m_moves.end(), Point3{0, 0, 0});
    buildTree();
    repel();
    attract();
    pullToCentre();
    double largest = 0;
    for (std::size_t i = 0; i < m_positions.size(); i++) {
        const Point3& d = m_moves[i];
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length <= 0 || !std::isfinite(length))
            continue;
        const double scale = std::min(length, temperature) / length;
        m_positions[i].x += d.x * scale;
        m_positions[i].y += d.y * scale;
        m_positions[i].z += d.z * scale;
        largest = std::max(largest, length * scale);
    }
    return largest;
}

// ---- the octree ---------------------------------------------------------------

void ForceModel::buildTree()
{
    m_cubes.clear();
    const int n = static_cast<int>(m_positions.size());
    if (n == 0)
        return;
    Point3 low = m_positions[0], high = m_positions[0];
    for (const Point3& p : m_positions) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const double half = std::max({high.x - low.x, high.y - low.y, high.z - low.z, 1e-6}) / 2 * 1.0001;
    m_order.resize(std::size_t(n));
    for (int i = 0; i < n; i++)
        m_order[std::size_t(i)] = i;
    m_scratch.resize(std::size_t(n));
    buildCube(0, n, {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2}, half, 0);
}

// The cube around middle with the vertices m_order[first, first + count):
// their centre of mass, then (unless one vertex or the deepest level) the
// vertices sorted by octant and a child cube per octant that has any.
int ForceModel::buildCube(int first, int count, const Point3& middle, double half, int depth)
{
    const int index = static_cast<int>(m_cubes.size());
    Point3 mass{0, 0, 0};
    for (int s = first; s < first + count; s++) {
        const Point3& p = m_positions[std::size_t(m_order[std::size_t(s)])];
        mass = {mass.x + p.x, mass.y + p.y, mass.z + p.z};
    }
    const bool leaf = count == 1 || depth == deepest;
    m_cubes.push_back({{mass.x / count, mass.y / count, mass.z / count}, 2 * half, first, count, leaf,
                       {-1, -1, -1, -1, -1, -1, -1, -1}});
    if (leaf)
        return index;
    const auto octant = [&](int vertex) {
        const Point3& p = m_positions[std::size_t(vertex)];
        return (p.x >= middle.x ? 1 : 0) | (p.y >= middle.y ? 2 : 0) | (p.z >= middle.z ? 4 : 0);
    };
    int starts[9] = {};
    for (int s = first; s < first + count; s++)
        starts[octant(m_order[std::size_t(s)]) + 1]++;
    for (int o = 0; o < 8; o++)
        starts[o + 1] += starts[o];
    int fill[8];
    std::copy(starts, starts + 8, fill);
    for (int s = first; s < first + count; s++) {
        const int v = m_order[std::size_t(s)];
        m_scratch[std::size_t(first + fill[octant(v)]++)] = v;
    }
    std::copy(m_scratch.begin() + first, m_scratch.begin() + first + count, m_order.begin() + first);
    for (int o = 0; o < 8; o++) {
        const int size = starts[o + 1] - starts[o];
        if (size == 0)
            continue;
        const double quarter = half / 2;
        const Point3 centre{middle.x + (o & 1 ? quarter : -quarter), middle.y + (o & 2 ? quarter : -quarter),
                            middle.z + (o & 4 ? quarter : -quarter)};
        const int child = buildCube(first + starts[o], size, centre, quarter, depth + 1);
        m_cubes[std::size_t(index)].children[o] = child;
    }
    return index;
}

void ForceModel::repel()
{
    for (int i = 0; i < static_cast<int>(m_positions.size()); i++) {
        const Point3 push = repulsionOn(i);
        Point3& m = m_moves[std::size_t(i)];
        m = {m.x + push.x, m.y + push.y, m.z + push.z};
    }
}

// C K^2 / d from every other vertex, along the unit vector away from it; a
// cube seen under less than the opening ratio counts as its vertices in one
// place. Two vertices in one place part by K.
Point3 ForceModel::repulsionOn(int i) const
{
    const Point3 p = m_positions[std::size_t(i)];
    Point3 push{0, 0, 0};
    int stack[8 * deepest + 8];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Cube& cube = m_cubes[std::size_t(stack[--top])];
        const Point3 d{p.x - cube.massCentre.x, p.y - cube.massCentre.y, p.z - cube.massCentre.z};
        const double d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!cube.leaf && cube.size * cube.size < openingRatio * openingRatio * d2) {
            const double f = cube.count * repulsion / d2;
            push = {push.x + d.x * f, push.y + d.y * f, push.z + d.z * f};
        } else if (!cube.leaf) {
            for (int child : cube.children)
                if (child >= 0)
                    stack[top++] = child;
        } else {
            for (int s = cube.first; s < cube.first + cube.count; s++) {
                const int j = m_order[std::size_t(s)];
                if (j == i)
                    continue;
                const Point3& q = m_positions[std::size_t(j)];
                Point3 e{p.x - q.x, p.y - q.y, p.z - q.z};
                const double e2 = e.x * e.x + e.y * e.y + e.z * e.z;
                double f = repulsion / e2;
                if (e2 < tooClose) {
                    e = partingDirection(i, j);
                    f = K;
                }
                push = {push.x + e.x * f, push.y + e.y * f, push.z + e.z * f};
            }
        }
    }
    return push;
}

// ---- springs and centre ------------------------------------------------------------

void ForceModel::attract()
{
    for (const auto& [a, b] : m_edges) {
        const Point3& p = m_positions[std::size_t(a)];
        const Point3& q = m_positions[std::size_t(b)];
        const Point3 d{p.x - q.x, p.y - q.y, p.z - q.z};
        // d^2 / K along the unit vector d / dist.
        const double f = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / K;
        Point3& ma = m_moves[std::size_t(a)];
        Point3& mb = m_moves[std::size_t(b)];
        ma = {ma.x - d.x * f, ma.y - d.y * f, ma.z - d.z * f};
        mb = {mb.x + d.x * f, mb.y + d.y * f, mb.z + d.z * f};
    }
}

void ForceModel::pullToCentre()
{
    const std::size_t n = m_positions.size();
    if (n == 0)
        return;
    Point3 c{0, 0, 0};
    for (const Point3& p : m_positions)
        c = {c.x + p.x, c.y + p.y, c.z + p.z};
    c = {c.x / n, c.y / n, c.z / n};
    for (std::size_t i = 0; i < n; i++) {
        const Point3& p = m_positions[i];
        Point3& m = m_moves[i];
        m = {m.x + (c.x - p.x) * m_gravity, m.y + (c.y - p.y) * m_gravity, m.z + (c.z - p.z) * m_gravity};
    }
}

// ---- start positions ---------------------------------------------------------------

Scatter::Scatter(std::size_t vertices, const Point3& centre)
    : m_side(ForceModel::edgeLength * std::cbrt(static_cast<double>(std::max<std::size_t>(vertices, 1)))),
      m_centre(centre)
{
}

Point3 Scatter::next()
{
    const double x = uniform(), y = uniform(), z = uniform();
    return {m_centre.x + (x - 0.5) * m_side, m_centre.y + (y - 0.5) * m_side, m_centre.z + (z - 0.5) * m_side};
}

// xorshift64*: the same scatter on every run and in every thread.
double Scatter::uniform()
{
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return static_cast<double>((m_state * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
}
