#include "plugins/ForceLayout/ForceModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Alone, an edge settles where d^2 / K equals C K^2 / d (C = 0.2), at
// C^(1/3) K (1.4 units); the repulsion of all other vertices stretches it.
constexpr double K = ForceModel::K;
constexpr double repulsion = ForceModel::repulsion;  // C K^2
constexpr double tooClose = 1e-9;      // squared distance of two vertices in one place
// The octree: a cube with no more than leafSize vertices is a leaf, and so is
// one at the deepest level (its vertices count as in one place); two cubes
// whose reaches together are less than openingRatio times their distance act
// on each other as one vertex each (and so does a leaf on a vertex).
constexpr int leafSize = 8;
constexpr int deepest = 24;
constexpr double openingRatio = 0.9;
// The split, in shares of the graph's length scale (see lengthScale): the
// near radius, and the drift after which the split is made anew; and the
// most near pairs per vertex (more count with the far field).
constexpr double nearShare = 0.35;
constexpr double refreshShare = 0.5;
// A step whose temperature is above hotShare of the length scale makes the
// split stale at once: most vertices move by about the temperature, and the
// drift counts what is not the graph's stretch. Its refresh serves that step
// alone (the hot start of a fresh layout, or a continued one whose vertices
// stand close), so it keeps no near pairs.
constexpr double hotShare = 0.4;
constexpr std::size_t driftedMost = 100;  // one vertex in so many may drift further
constexpr std::size_t nearPairsPerVertex = 32;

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

double distance(const Point3& a, const Point3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// C K^2 / d on vertex i from vertex j, along e (from j to i); two vertices in
// one place part by K.
Point3 repulsionBetween(int i, int j, const Point3& e)
{
    const double e2 = e.x * e.x + e.y * e.y + e.z * e.z;
    if (e2 < tooClose) {
        const Point3 d = partingDirection(i, j);
        return {d.x * K, d.y * K, d.z * K};
    }
    const double f = repulsion / e2;
    return {e.x * f, e.y * f, e.z * f};
}

}  // namespace

// Weak enough not to squeeze a large graph: the repulsion on an outer vertex
// grows about with n^(1/3), the pull with the radius, which grows the same
// way.
double ForceModel::gravity(std::size_t vertices)
{
    return 0.05 / std::cbrt(static_cast<double>(std::max<std::size_t>(vertices, 1)));
}

ForceModel::ForceModel(std::vector<Point3> positions, const std::vector<std::pair<int, int>>& edges)
    : m_positions(std::move(positions)), m_moves(m_positions.size()), m_gravity(gravity(m_positions.size()))
{
    const int n = static_cast<int>(m_positions.size());
    for (const auto& [a, b] : edges)
        if (a != b && a >= 0 && b >= 0 && a < n && b < n)
            m_edges.emplace_back(a, b);
}

double ForceModel::step(double temperature)
{
    if (m_refreshes == 0 || m_stale)
        refresh(temperature);
    repelNear();
    attract();
    pullToCentre();
    double largest = 0;
    for (std::size_t i = 0; i < m_positions.size(); i++) {
        const Point3& d = m_moves[i];
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length <= 0 || !std::isfinite(length))
            continue;
        const double scale = std::min(length, temperature) / length;
        Point3& p = m_positions[i];
        p = {p.x + d.x * scale, p.y + d.y * scale, p.z + d.z * scale};
        largest = std::max(largest, length * scale);
    }
    measureDrift();
    return largest;
}

// How the vertices moved since the last refresh, apart from a stretch of the
// whole about its centre: a far field of 1 / d forces shrinks by the stretch
// as it is (so a graph that mainly spreads, as a continued layout does, keeps
// its split longer). The split is stale once more than one vertex in
// driftedMost (any vertex, in a graph of fewer) has moved otherwise by more
// than refreshShare of the stretched length scale: a few vertices that find
// their place after a change do not make the far field of all the others
// wrong.
void ForceModel::measureDrift()
{
    if (m_singleUse) {
        m_stale = true;
        return;
    }
    const Centre now = centreOf(m_positions);
    m_stretch = m_refreshCentre.spread > 0 && now.spread > 0 ? now.spread / m_refreshCentre.spread : 1.0;
    const Point3& c = now.point;
    const Point3& c0 = m_refreshCentre.point;
    const double allowed = refreshShare * m_scale * m_stretch;
    std::size_t drifted = 0;
    for (std::size_t i = 0; i < m_positions.size(); i++) {
        const Point3& p = m_positions[i];
        const Point3& r = m_refreshed[i];
        const Point3 e{p.x - c.x - m_stretch * (r.x - c0.x), p.y - c.y - m_stretch * (r.y - c0.y),
                       p.z - c.z - m_stretch * (r.z - c0.z)};
        drifted += !(e.x * e.x + e.y * e.y + e.z * e.z <= allowed * allowed);
    }
    m_stale = drifted > m_positions.size() / driftedMost;
}

ForceModel::Centre ForceModel::centreOf(const std::vector<Point3>& positions)
{
    Centre centre{{0, 0, 0}, 0};
    const double n = double(positions.size());
    if (positions.empty())
        return centre;
    Point3& c = centre.point;
    for (const Point3& p : positions)
        c = {c.x + p.x / n, c.y + p.y / n, c.z + p.z / n};
    double sum = 0;
    for (const Point3& p : positions)
        sum += (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z);
    centre.spread = std::sqrt(sum / n);
    return centre;
}

// ---- the octree ---------------------------------------------------------------

void ForceModel::refresh(double temperature)
{
    m_refreshes++;
    m_stale = false;
    m_refreshed = m_positions;
    m_refreshCentre = centreOf(m_positions);
    m_stretch = 1;
    buildTree();
    const std::size_t n = m_positions.size();
    m_scale = lengthScale();
    m_singleUse = temperature > hotShare * m_scale;
    m_nearRadius = m_singleUse ? 0 : nearShare * m_scale;
    m_far.assign(n, Point3{0, 0, 0});
    m_nearPairs.clear();
    m_nearPairsMost = nearPairsPerVertex * n;
    m_fields.assign(m_cubes.size(), Field{});
    if (n > 0) {
        cubesMeet(0, 0);
        passDown();
    }
}

// The typical distance of neighbours: the median edge, but no more than the
// spacing the vertices would have if they filled the sphere that holds them
// evenly (a graph without edges, or a fresh start whose edges still cross
// it). Needs the tree.
double ForceModel::lengthScale()
{
    const std::size_t n = m_positions.size();
    if (n == 0)
        return 1;
    double spacing = 2 * m_cubes.front().reach / std::cbrt(double(n));
    if (!m_edges.empty()) {
        m_lengths.clear();
        for (const auto& [a, b] : m_edges) {
            const Point3& p = m_positions[std::size_t(a)];
            const Point3& q = m_positions[std::size_t(b)];
            m_lengths.push_back((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        }
        auto middle = m_lengths.begin() + std::ptrdiff_t(m_lengths.size() / 2);
        std::nth_element(m_lengths.begin(), middle, m_lengths.end());
        spacing = std::min(spacing, std::sqrt(*middle));
    }
    return std::max(spacing, 1e-6);
}

void ForceModel::buildTree()
{
    m_cubes.clear();
    const int n = static_cast<int>(m_positions.size());
    m_order.resize(std::size_t(n));
    for (int i = 0; i < n; i++)
        m_order[std::size_t(i)] = i;
    if (n == 0)
        return;
    Point3 low = m_positions[0], high = m_positions[0];
    for (const Point3& p : m_positions) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const double half = std::max({high.x - low.x, high.y - low.y, high.z - low.z, 1e-6}) / 2 * 1.0001;
    m_scratch.resize(std::size_t(n));
    m_cubes.resize(1);
    buildCube(0, 0, n, {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2}, half, 0);
    m_sorted.resize(std::size_t(n));
    for (std::size_t s = 0; s < std::size_t(n); s++)
        m_sorted[s] = m_positions[std::size_t(m_order[s])];
}

// Cube index, already in m_cubes, around middle with the vertices
// m_order[first, first + count): their centre of mass; unless a leaf, the
// vertices sorted by octant and a child cube per octant that has any (the
// children next to each other); last the sphere around the centre of mass
// that holds them all.
void ForceModel::buildCube(int index, int first, int count, const Point3& middle, double half, int depth)
{
    Point3 mass{0, 0, 0};
    for (int s = first; s < first + count; s++) {
        const Point3& p = m_positions[std::size_t(m_order[std::size_t(s)])];
        mass = {mass.x + p.x, mass.y + p.y, mass.z + p.z};
    }
    mass = {mass.x / count, mass.y / count, mass.z / count};
    m_cubes[std::size_t(index)] = {mass, 0, first, count, 0, 0};
    double reach = 0;
    if (count <= leafSize || depth == deepest) {
        for (int s = first; s < first + count; s++)
            reach = std::max(reach, distance(m_positions[std::size_t(m_order[std::size_t(s)])], mass));
        m_cubes[std::size_t(index)].reach = reach;
        return;
    }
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
    int children = 0;
    for (int o = 0; o < 8; o++)
        children += starts[o + 1] > starts[o] ? 1 : 0;
    const int firstChild = static_cast<int>(m_cubes.size());
    m_cubes.resize(m_cubes.size() + std::size_t(children));
    m_cubes[std::size_t(index)].firstChild = firstChild;
    m_cubes[std::size_t(index)].children = children;
    int child = firstChild;
    for (int o = 0; o < 8; o++) {
        const int size = starts[o + 1] - starts[o];
        if (size == 0)
            continue;
        const double quarter = half / 2;
        const Point3 centre{middle.x + (o & 1 ? quarter : -quarter), middle.y + (o & 2 ? quarter : -quarter),
                            middle.z + (o & 4 ? quarter : -quarter)};
        buildCube(child, first + starts[o], size, centre, quarter, depth + 1);
        const Cube& c = m_cubes[std::size_t(child++)];
        reach = std::max(reach, distance(c.massCentre, mass) + c.reach);
    }
    m_cubes[std::size_t(index)].reach = reach;
}

void ForceModel::Field::inherit(const Field& parent, const Point3& offset)
{
    const Point3 v = parent.at(offset);
    value = {value.x + v.x, value.y + v.y, value.z + v.z};
    const Slope& s = parent.slope;
    slope = {slope.xx + s.xx, slope.yy + s.yy, slope.zz + s.zz, slope.xy + s.xy, slope.yz + s.yz, slope.xz + s.xz};
}

Point3 ForceModel::Field::at(const Point3& d) const
{
    const Slope& s = slope;
    return {value.x + s.xx * d.x + s.xy * d.y + s.xz * d.z, value.y + s.xy * d.x + s.yy * d.y + s.yz * d.z,
            value.z + s.xz * d.x + s.yz * d.y + s.zz * d.z};
}

// The far field and near pairs of the cubes a and b (a == b: of the pairs
// within the cube), each pair of vertices met once. Two cubes whose vertices
// are all further than nearRadius from each other, and that are small for
// their distance (their reaches together against the opening ratio), act on
// each other as their vertices at their centres of mass: each cube's field
// gains the other's repulsion at its centre and how that changes across the
// cube, to be passed down to its vertices (passDown). Otherwise the larger
// cube is opened; two leaves meet vertex by vertex (pairMeet), and so do two
// cubes in one place (the pair parts them).
void ForceModel::cubesMeet(int a, int b)
{
    const Cube& ca = m_cubes[std::size_t(a)];
    const Cube& cb = m_cubes[std::size_t(b)];
    if (a == b) {
        if (ca.children == 0) {
            for (int s = ca.first; s < ca.first + ca.count; s++)
                for (int t = s + 1; t < ca.first + ca.count; t++)
                    pairMeet(s, t);
            return;
        }
        const int first = ca.firstChild, last = ca.firstChild + ca.children;
        for (int c = first; c < last; c++)
            for (int d = c; d < last; d++)
                cubesMeet(c, d);
        return;
    }
    const Point3 r{ca.massCentre.x - cb.massCentre.x, ca.massCentre.y - cb.massCentre.y,
                   ca.massCentre.z - cb.massCentre.z};
    const double r2 = r.x * r.x + r.y * r.y + r.z * r.z;
    const double reach = ca.reach + cb.reach;
    const double gap = m_nearRadius + reach;
    if (r2 >= gap * gap && r2 >= tooClose && reach * reach < openingRatio * openingRatio * r2) {
        // C K^2 r / r^2 per vertex, and its derivative C K^2 (I / r^2 - 2 r r^T / r^4).
        const double inverse = 1 / r2;
        const Point3 u{r.x * inverse, r.y * inverse, r.z * inverse};
        const Slope slope{inverse - 2 * u.x * u.x, inverse - 2 * u.y * u.y, inverse - 2 * u.z * u.z,
                          -2 * u.x * u.y,          -2 * u.y * u.z,          -2 * u.x * u.z};
        const double onA = cb.count * repulsion, onB = ca.count * repulsion;
        m_fields[std::size_t(a)].add(u, slope, onA, onA);
        m_fields[std::size_t(b)].add(u, slope, -onB, onB);
        return;
    }
    if (ca.children == 0 && cb.children == 0) {
        for (int s = ca.first; s < ca.first + ca.count; s++)
            for (int t = cb.first; t < cb.first + cb.count; t++)
                pairMeet(s, t);
        return;
    }
    if (cb.children == 0 || (ca.children > 0 && ca.reach >= cb.reach)) {
        for (int c = ca.firstChild; c < ca.firstChild + ca.children; c++)
            cubesMeet(c, b);
    } else {
        for (int c = cb.firstChild; c < cb.firstChild + cb.children; c++)
            cubesMeet(a, c);
    }
}

// Two vertices, by their places in the tree's order: closer than nearRadius
// they make a near pair (the lower vertex first); past the most near pairs,
// or further apart, their repulsion goes to both far fields as it is now.
void ForceModel::pairMeet(int s, int t)
{
    const int i = m_order[std::size_t(s)], j = m_order[std::size_t(t)];
    const Point3& p = m_sorted[std::size_t(s)];
    const Point3& q = m_sorted[std::size_t(t)];
    const Point3 e{p.x - q.x, p.y - q.y, p.z - q.z};
    if (e.x * e.x + e.y * e.y + e.z * e.z < m_nearRadius * m_nearRadius && m_nearPairs.size() < m_nearPairsMost) {
        m_nearPairs.emplace_back(std::min(i, j), std::max(i, j));
        return;
    }
    const Point3 f = repulsionBetween(i, j, e);
    Point3& fi = m_far[std::size_t(i)];
    Point3& fj = m_far[std::size_t(j)];
    fi = {fi.x + f.x, fi.y + f.y, fi.z + f.z};
    fj = {fj.x - f.x, fj.y - f.y, fj.z - f.z};
}

// Each cube's field passed on to its children (a parent comes before its
// children in m_cubes), moved to the child's centre of mass; a leaf's to its
// vertices, each at its own place.
void ForceModel::passDown()
{
    for (std::size_t c = 0; c < m_cubes.size(); c++) {
        const Cube& cube = m_cubes[c];
        const Field& field = m_fields[c];
        if (cube.children > 0) {
            for (int k = cube.firstChild; k < cube.firstChild + cube.children; k++) {
                const Point3& m = m_cubes[std::size_t(k)].massCentre;
                m_fields[std::size_t(k)].inherit(field, {m.x - cube.massCentre.x, m.y - cube.massCentre.y,
                                                         m.z - cube.massCentre.z});
            }
            continue;
        }
        for (int s = cube.first; s < cube.first + cube.count; s++) {
            const Point3& p = m_sorted[std::size_t(s)];
            const Point3 f = field.at({p.x - cube.massCentre.x, p.y - cube.massCentre.y, p.z - cube.massCentre.z});
            Point3& far = m_far[std::size_t(m_order[std::size_t(s)])];
            far = {far.x + f.x, far.y + f.y, far.z + f.z};
        }
    }
}

void ForceModel::repelNear()
{
    for (std::size_t i = 0; i < m_positions.size(); i++) {
        const Point3& far = m_far[i];
        m_moves[i] = {far.x / m_stretch, far.y / m_stretch, far.z / m_stretch};
    }
    for (const auto& [i, j] : m_nearPairs) {
        const Point3& p = m_positions[std::size_t(i)];
        const Point3& q = m_positions[std::size_t(j)];
        const Point3 f = repulsionBetween(i, j, {p.x - q.x, p.y - q.y, p.z - q.z});
        Point3& mi = m_moves[std::size_t(i)];
        Point3& mj = m_moves[std::size_t(j)];
        mi = {mi.x + f.x, mi.y + f.y, mi.z + f.z};
        mj = {mj.x - f.x, mj.y - f.y, mj.z - f.z};
    }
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
