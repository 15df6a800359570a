#define GL_GLEXT_PROTOTYPES 1
#include "scene/OVXbatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "foundation/Thread.h"
#include "scene/OVXattribute.h"
#include "scene/OVXfont.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXgeometry.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXglLists.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXpolygon.h"

namespace {

thread_local OVXbatch* activeBatch = nullptr;
thread_local OVXbatchSplit* activeSplit = nullptr;

// Every rest of a frame alive, so that drawing into a back buffer can spoil
// the rests of its context. `lock` guards `all` and each rest's m_spoiled
// (held for a few instructions, never while GL is called). Made at first use
// and never destroyed, like the render lock.
struct Rests {
    CriticalSection lock;
    std::vector<OVXbatchRest*> all;
};

Rests& rests()
{
    static Rests* r = new Rests;
    return *r;
}

// Distinct for every frame of every thread.
std::atomic<unsigned> frames{0};

OVXbatch& threadBatch()
{
    thread_local OVXbatch batch;
    return batch;
}

// A hash of a few words: each mixed in after the ones before.
class Hash {
public:
    void add(std::uint64_t w)
    {
        m_h = (m_h ^ w) * 0xbf58476d1ce4e5b9ull;
        m_h ^= m_h >> 31;
    }
    void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    // By their bits: equal hashes for equal bits, so -0 and 0 count as apart.
    void add(const float* f, size_t n)
    {
        for (size_t k = 0; k < n; k++) {
            std::uint32_t bits;
            std::memcpy(&bits, f + k, sizeof bits);
            add(bits);
        }
    }
    void add(const OVXcolor& c)
    {
        for (double v : {c.r, c.g, c.b, c.a}) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            add(bits);
        }
    }
    void add(const char* text)
    {
        std::uint64_t w = 0;
        size_t k = 0;
        for (; text[k]; k++) {
            w = w << 8 | static_cast<unsigned char>(text[k]);
            if (k % 8 == 7) {
                add(w);
                w = 0;
            }
        }
        add(w ^ k << 56);
    }
    std::uint64_t value() const { return m_h; }

private:
    std::uint64_t m_h = 0x9e3779b97f4a7c15ull;
};

// An instance's place: the upper three rows of its model-view matrix, column
// by column (x axis, y axis, z axis, translation), as floats: the corners are
// drawn as floats anyway.
void takePlace(const double* m, float* place)
{
    const int from[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int k = 0; k < 12; k++)
        place[k] = static_cast<float>(m[from[k]]);
}

// The normal matrix GL derives from a model-view matrix whose upper 3 x 3
// has the columns p[0..2], p[3..5], p[6..8]: its inverse transpose (as the
// cofactors over the determinant), rows of n. False for a singular matrix,
// whose objects are flat.
bool normalMatrix(const float* p, double n[9])
{
    const double a = p[0], b = p[3], c = p[6];
    const double d = p[1], e = p[4], f = p[7];
    const double g = p[2], h = p[5], i = p[8];
    const double cof[9] = {e * i - f * h, f * g - d * i, d * h - e * g,
                           c * h - b * i, a * i - c * g, b * g - a * h,
                           b * f - c * e, c * d - a * f, a * e - b * d};
    const double det = a * cof[0] + b * cof[1] + c * cof[2];
    if (det == 0.0)
        return false;
    for (int k = 0; k < 9; k++)
        n[k] = cof[k] / det;
    return true;
}

// The squared length of column c of m's upper 3 x 3 (m's axis c).
double axisSquared(const double* m, int c)
{
    return m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] + m[4 * c + 2] * m[4 * c + 2];
}

// A bound of the factor by which m stretches lengths: the root of the sum of
// the squares of its upper 3 x 3 (never less than the largest stretch, at
// most the square root of 3 times it).
double stretch(const double* m)
{
    return std::sqrt(axisSquared(m, 0) + axisSquared(m, 1) + axisSquared(m, 2));
}

// The length of m's longest axis: a shape's frame (a rigid motion with
// scaling) stretches no length more.
double longestAxis(const double* m)
{
    return std::sqrt(std::max({axisSquared(m, 0), axisSquared(m, 1), axisSquared(m, 2)}));
}

// The indices of one instance (`pattern`, whose corners lie `stride` before
// the next instance's) for instances 0 .. instances - 1, in `repeated`, which
// keeps what earlier calls made. A scene that grows asks for a few more
// instances each frame: the room grows by half at least, so the indices are
// not copied anew every frame.
const GLuint* repeatIndices(std::vector<GLuint>& repeated, std::span<const GLuint> pattern, GLuint stride,
                            size_t instances)
{
    const size_t per = pattern.size();
    size_t have = per ? repeated.size() / per : 0;
    if (have < instances) {
        repeated.reserve(std::max(per * instances, repeated.capacity() * 3 / 2));
        for (; have < instances; have++)
            for (GLuint i : pattern)
                repeated.push_back(i + static_cast<GLuint>(have) * stride);
    }
    return repeated.data();
}

void setEnabled(GLenum what, GLboolean on)
{
    if (on)
        glEnable(what);
    else
        glDisable(what);
}

}  // namespace

// ---- meshes -------------------------------------------------------------------------------

OVXbatchMesh::OVXbatchMesh(const OVXgeometry& geometry)
{
    // Corners are shared where GL would send the same position and normal:
    // within a geometry, smooth faces share their vertices.
    std::unordered_map<const OVXvertex*, GLuint> smooth;
    std::vector<GLuint> face;
    for (int k = 0; k < geometry.getPolygonCount(); k++) {
        const OVXpolygon* p = geometry.getPolygon(k);
        if (!p)
            continue;
        const GLuint at = static_cast<GLuint>(m_indices.size());
        if (m_runs.empty() || m_runs.back().attribute != p->getAttribute())
            m_runs.push_back(Run{p->getAttribute(), k, 0, at, at});
        Run& run = m_runs.back();
        run.polygonCount = k - run.firstPolygon + 1;
        face.clear();
        for (int j = 0; j < p->getVertexCount(); j++) {
            const OVXvertex* v = p->getVertex(j);
            if (!v)
                continue;
            auto known = p->hasNormal() ? smooth.end() : smooth.find(v);
            if (known != smooth.end()) {
                face.push_back(known->second);
                continue;
            }
            const GLuint index = static_cast<GLuint>(m_corners.size() / 6);
            const OVXp3 n = p->hasNormal() ? p->getNormal() : v->normal;
            for (double x : {v->position.x, v->position.y, v->position.z, n.x, n.y, n.z})
                m_corners.push_back(static_cast<float>(x));
            if (!p->hasNormal())
                smooth.emplace(v, index);
            face.push_back(index);
        }
        for (size_t j = 1; j + 1 < face.size(); j++)
            m_indices.insert(m_indices.end(), {face[0], face[j], face[j + 1]});
        run.end = static_cast<GLuint>(m_indices.size());
    }
    for (size_t c = 0; c < m_corners.size(); c += 6) {
        const float* p = &m_corners[c];
        m_radius = std::max(m_radius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    }
}

bool OVXbatchMesh::matches(const OVXgeometry& g) const
{
    int polygons = 0;
    for (const Run& run : m_runs)
        for (int k = run.firstPolygon; k < run.firstPolygon + run.polygonCount; k++)
            if (const OVXpolygon* p = g.getPolygon(k)) {
                if (p->getAttribute() != run.attribute)
                    return false;
                polygons++;
            }
    int now = 0;
    for (int k = 0; k < g.getPolygonCount(); k++)
        now += g.getPolygon(k) ? 1 : 0;
    return now == polygons;
}

bool OVXbatchMesh::sameTriangles(const OVXbatchMesh& other) const
{
    if (m_corners != other.m_corners || m_indices != other.m_indices || m_runs.size() != other.m_runs.size())
        return false;
    for (size_t k = 0; k < m_runs.size(); k++) {
        const Run &a = m_runs[k], &b = other.m_runs[k];
        if (a.attribute != b.attribute || a.begin != b.begin || a.end != b.end)
            return false;
    }
    return true;
}

const GLuint* OVXbatchMesh::indicesFor(const std::vector<GLuint>& bounds, size_t instances, size_t& stride)
{
    if (instances <= 1) {
        stride = 1;
        return m_indices.data();
    }
    const bool same = m_repeatedBounds == bounds;
    if (!same || m_repeatedInstances < instances) {
        const size_t made = same ? std::max(instances, m_repeatedInstances * 3 / 2) : instances;
        const GLuint corners = static_cast<GLuint>(cornerCount());
        m_repeated.resize(made * m_indices.size());
        for (size_t k = 0; k + 1 < bounds.size(); k++) {
            GLuint* out = m_repeated.data() + made * bounds[k];
            for (size_t i = 0; i < made; i++)
                for (GLuint j = bounds[k]; j < bounds[k + 1]; j++)
                    *out++ = m_indices[j] + static_cast<GLuint>(i) * corners;
        }
        m_repeatedBounds = bounds;
        m_repeatedInstances = made;
    }
    stride = m_repeatedInstances;
    return m_repeated.data();
}

// ---- gathering ----------------------------------------------------------------------------

namespace {

constexpr std::uint32_t freeSlot = 0xffffffffu;

}  // namespace

template <class Same>
const OVXbatch::Table::Entry* OVXbatch::Table::findOrAdd(std::uint64_t hash, std::uint32_t first,
                                                         std::uint32_t second, Same same)
{
    if (2 * (m_count + 1) > m_slots.size())
        grow();
    const auto h = static_cast<std::uint32_t>(hash ^ hash >> 32);
    const size_t mask = m_slots.size() - 1;
    for (size_t k = h & mask;; k = (k + 1) & mask) {
        Entry& e = m_slots[k];
        if (e.first == freeSlot) {
            e = Entry{h, first, second};
            m_count++;
            return nullptr;
        }
        if (e.hash == h && same(e.first, e.second))
            return &e;
    }
}

void OVXbatch::Table::grow()
{
    std::vector<Entry> old(std::max<size_t>(64, 2 * m_slots.size()), Entry{0, freeSlot, 0});
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Entry& e : old)
        if (e.first != freeSlot) {
            size_t k = e.hash & mask;
            while (m_slots[k].first != freeSlot)
                k = (k + 1) & mask;
            m_slots[k] = e;
        }
}

void OVXbatch::Table::clear()
{
    if (m_count == 0)
        return;
    std::fill(m_slots.begin(), m_slots.end(), Entry{0, freeSlot, 0});
    m_count = 0;
}

// The group used last first (runs of objects of one kind are the rule), then
// the table. Groups made without a look-up enter the table at the next one:
// a scene of many geometries drawn once each makes its groups without
// reaching into a large table for each.
template <class Group, class Same, class Fill>
Group& OVXbatch::findGroup(Groups<Group>& groups, std::uint64_t hash, Same same, Fill fill, std::uint32_t& index,
                           bool absent)
{
    const auto fresh = static_cast<std::uint32_t>(groups.used);
    if (!absent) {
        if (groups.last >= 0 && same(groups[groups.last])) {
            index = static_cast<std::uint32_t>(groups.last);
            return groups[groups.last];
        }
        const auto other = [](std::uint32_t, std::uint32_t) { return false; };
        for (; groups.tabled < groups.used; groups.tabled++)
            groups.table.findOrAdd(groups.keys[groups.tabled], static_cast<std::uint32_t>(groups.tabled), 0, other);
        if (const Table::Entry* e = groups.table.findOrAdd(
                hash, fresh, 0, [&](std::uint32_t k, std::uint32_t) { return same(groups[k]); })) {
            index = e->first;
            groups.last = static_cast<int>(index);
            return groups[index];
        }
        groups.tabled++;  // the new group is entered
    }
    if (groups.used == groups.all.size())
        groups.all.emplace_back();
    Group& g = groups[groups.used];
    fill(g);
    groups.keys.push_back(hash);
    groups.last = static_cast<int>(groups.used++);
    index = fresh;
    return g;
}

OVXbatch* OVXbatch::active() { return OVXglInPickPass() ? nullptr : activeBatch; }

bool OVXbatch::addMesh(OVXgeometry* g, const double m[16])
{
    bool first = false;  // no group of this frame has g yet
    const std::shared_ptr<OVXbatchMesh>& mesh = g->batchMesh(m_frame, &first);
    if (!mesh)
        return false;
    m_count++;
    takeGatheringView();
    const double radius = mesh->radius() * stretch(m);
    if (outside(m + 12, radius)) {
        m_culledGathered++;
        return true;
    }
    // Across the screen: the diameter along m's longest axis, times the
    // pixels a unit covers.
    const std::shared_ptr<OVXbatchMesh>& coarse = g->coarseBatchMesh();
    bool small = false;
    if (coarse) {
        const double per = pixelsPerUnit(m + 12, radius);
        small = per >= 0 && 2 * mesh->radius() * longestAxis(m) * per < coarseBelow;
    }
    const std::shared_ptr<OVXbatchMesh>& drawn = small ? coarse : mesh;
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    Hash key;
    key.add(g);
    key.add(drawn.get());
    key.add(std::uint64_t{lighting} << 1 | culling);
    std::uint32_t index = 0;
    MeshGroup& group = findGroup(
        m_meshes, key.value(),
        [&](const MeshGroup& k) {
            return k.geometry == g && k.mesh == drawn && k.lighting == lighting && k.culling == culling;
        },
        [&](MeshGroup& k) {
            k.geometry = g;
            k.mesh = drawn;
            k.lighting = lighting;
            k.culling = culling;
        },
        index, first);
    float place[12];
    takePlace(m, place);
    // A group's first instance is entered with its second: a scene of many
    // geometries drawn once each does not fill the table.
    if (m_coverOnce && !group.places.empty()) {
        auto same = [&](std::uint32_t k, std::uint32_t i) {
            return k == index && std::memcmp(&group.places[12 * size_t{i}], place, sizeof place) == 0;
        };
        auto hashOf = [index](const float* p) {
            Hash at;
            at.add(index);
            at.add(p, 12);
            return at.value();
        };
        if (!group.entered)
            m_instances.findOrAdd(hashOf(group.places.data()), index, 0, [](std::uint32_t, std::uint32_t) {
                return false;
            });
        group.entered = true;
        const auto instance = static_cast<std::uint32_t>(group.places.size() / 12);
        if (m_instances.findOrAdd(hashOf(place), index, instance, same)) {
            m_coincidentGathered++;
            return true;
        }
    }
    group.places.insert(group.places.end(), place, place + 12);
    m_coarseGathered += small;
    return true;
}

void OVXbatch::addLine(const OVXcolor& c, float width, const OVXp3& a, const OVXp3& b)
{
    // GL refuses widths of 0 and below and keeps the width a link resets to.
    if (!(width > 0.0f))
        width = 1.0f;
    Hash key;
    key.add(c);
    key.add(&width, 1);
    std::uint32_t index = 0;
    std::vector<float>& points =
        findGroup(
            m_lines, key.value(), [&](const LineGroup& k) { return k.width == width && k.colour == c; },
            [&](LineGroup& k) {
                k.colour = c;
                k.width = width;
            },
            index)
            .points;
    for (double x : {a.x, a.y, a.z, b.x, b.y, b.z})
        points.push_back(static_cast<float>(x));
    m_count++;
    if (!glIsEnabled(GL_LIGHTING))
        glEnable(GL_LIGHTING);
}

void OVXbatch::addText(OVXfont* f, const OVXcolor& c, const double m[16], double scale, const char* text,
                       OVXtextRun* known)
{
    OVXtextRun fresh;
    OVXtextRun& run = known ? *known : fresh;
    m_count++;
    if (!glIsEnabled(GL_LIGHTING))
        glEnable(GL_LIGHTING);
    if (!glIsEnabled(GL_CULL_FACE))
        glEnable(GL_CULL_FACE);
    // The text's frame: m with its x and y axes stretched by scale.
    const double place[9] = {m[0] * scale, m[1] * scale, m[2] * scale, m[4] * scale, m[5] * scale,
                             m[6] * scale,  m[12],         m[13],        m[14]};
    const int way = textRunFor(f, text, place, std::abs(scale) * stretch(m), run);
    if (way < 0) {
        m_culledGathered++;
        return;
    }
    Hash key;
    key.add(f);
    key.add(c);
    std::uint32_t index = 0;
    TextGroup& group = findGroup(
        m_texts, key.value(), [&](const TextGroup& k) { return k.font == f && k.colour == c; },
        [&](TextGroup& k) {
            k.font = f;
            k.colour = c;
        },
        index);
    TextRun& texts = group.runs[way];
    float at[9];
    for (int k = 0; k < 9; k++)
        at[k] = static_cast<float>(place[k]);
    if (m_coverOnce) {
        Hash seen;
        seen.add(index);
        seen.add(at, 9);
        seen.add(text);
        const size_t length = std::strlen(text);
        const auto item = static_cast<std::uint32_t>(way) << 31 | static_cast<std::uint32_t>(texts.ends.size());
        if (m_textsSeen.findOrAdd(seen.value(), index, item, [&](std::uint32_t g, std::uint32_t i) {
                if (g != index || i >> 31 != static_cast<std::uint32_t>(way))
                    return false;
                const size_t t = i & 0x7fffffffu;
                const size_t start = t ? texts.ends[t - 1] : 0;
                return std::memcmp(&texts.places[9 * t], at, sizeof at) == 0 && texts.ends[t] - start == length &&
                       texts.chars.compare(start, length, text) == 0;
            })) {
            m_coincidentGathered++;
            return;
        }
    }
    texts.places.insert(texts.places.end(), at, at + 9);
    texts.chars += text;
    texts.ends.push_back(static_cast<std::uint32_t>(texts.chars.size()));
    m_tiledGathered += way == tileRun;
}

void OVXbatch::takeGatheringView()
{
    if (m_viewTaken)
        return;
    takeViewVolume();
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    const double* P = m_projection;
    for (int i = 0; i < 4; i++)
        m_rowLength[i] = std::sqrt(P[i] * P[i] + P[4 + i] * P[4 + i] + P[8 + i] * P[8 + i]);
    GLint function = 0, bits = 0;
    GLboolean writes = GL_FALSE;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    m_coverOnce = glIsEnabled(GL_DEPTH_TEST) && !glIsEnabled(GL_STENCIL_TEST) && function == GL_LESS && writes &&
                  bits > 0;
    m_viewTaken = true;
}

// At the point of the sphere of radius r round c (eye coordinates) nearest
// to the eye, how far the projection moves a point on the screen for a step
// of unit length: an upper bound for the whole sphere, in pixels along the
// longer screen axis; negative when the sphere reaches the eye's plane.
double OVXbatch::pixelsPerUnit(const double c[3], double r) const
{
    const double* P = m_projection;
    const double w = P[3] * c[0] + P[7] * c[1] + P[11] * c[2] + P[15];
    const double nearest = w - r * m_rowLength[3];
    if (!(nearest > 0))
        return -1;
    const double ndcX = (P[0] * c[0] + P[4] * c[1] + P[8] * c[2] + P[12]) / w;
    const double ndcY = (P[1] * c[0] + P[5] * c[1] + P[9] * c[2] + P[13]) / w;
    const double perX = (m_rowLength[0] + std::min(1.0, std::abs(ndcX)) * m_rowLength[3]) * m_viewport[2] / 2;
    const double perY = (m_rowLength[1] + std::min(1.0, std::abs(ndcY)) * m_rowLength[3]) * m_viewport[3] / 2;
    return std::max(perX, perY) / nearest;
}

// The text's glyph boxes along the pen's way, as a sphere round their box,
// against the view volume; then its em on screen (pixelsPerUnit along the
// text's longer axis).
int OVXbatch::textRunFor(OVXfont* f, const char* text, const double* q, double stretched, OVXtextRun& run)
{
    takeGatheringView();
    if (!run.measured) {
        double left = 0, right = 0, bottom = 0, top = 0;
        const bool any = f->textBox(text, left, right, bottom, top);
        const double w2 = right - left, h2 = top - bottom;
        const double cx = (left + right) / 2, cy = (bottom + top) / 2;
        run.x = static_cast<float>(cx);
        run.y = static_cast<float>(cy);
        // What rounding moved the centre by is added to the radius.
        const double r = std::sqrt(w2 * w2 + h2 * h2) / 2 + std::abs(cx - run.x) + std::abs(cy - run.y);
        run.halfDiagonal = std::nextafter(static_cast<float>(r), std::numeric_limits<float>::infinity());
        run.any = any;
        run.measured = true;
    }
    if (!run.any)
        return -1;
    const double x = run.x, y = run.y;
    const double c[3] = {q[0] * x + q[3] * y + q[6], q[1] * x + q[4] * y + q[7], q[2] * x + q[5] * y + q[8]};
    const double r = run.halfDiagonal * stretched;
    if (outside(c, r))
        return -1;
    const double per = pixelsPerUnit(c, r);
    if (per < 0)
        return triangleRun;
    const double axis =
        std::sqrt(std::max(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], q[3] * q[3] + q[4] * q[4] + q[5] * q[5]));
    // An em is 4/3 of a unit of the glyphs' frame (fonts are made at 1 point, 96 dpi).
    const double em = 4.0 / 3.0 * axis * per;
    if (em < tinyText)
        return -1;
    if (!(em <= smallText))
        return triangleRun;
    if (run.tiled < 0) {
        bool tiled = true;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && tiled; p++) {
            const OVXglyphMesh* glyph = f->glyphMesh(*p);
            tiled = !glyph || glyph->indices.empty() || f->glyphTile(*p);
        }
        run.tiled = tiled ? 1 : 0;
    }
    return run.tiled ? tileRun : triangleRun;
}

void OVXbatch::clear()
{
    // The groups go, their arrays' room stays for the next frame.
    m_meshes.empty();
    m_lines.empty();
    m_texts.empty();
    m_count = 0;
    m_culledGathered = 0;
    m_tiledGathered = 0;
    m_coarseGathered = 0;
    m_coincidentGathered = 0;
    m_instances.clear();
    m_textsSeen.clear();
    m_viewTaken = false;
}

// ---- drawing ------------------------------------------------------------------------------

namespace {

// The size of a step, so that one costs a software renderer a few
// milliseconds at most.
constexpr size_t placePiece = 32768;        // corners turned to world coordinates and drawn
constexpr size_t trianglePiece = 3 * 8192;  // indices of a draw
constexpr size_t linePiece = 2 * 8192;      // points of a draw
constexpr size_t tilePiece = 4 * 8192;      // corners of a draw of glyph tiles

}  // namespace

void OVXbatch::flush(bool last)
{
    if (m_count == 0)
        return;
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    m_culled = m_culledGathered;
    m_tiledTexts = m_tiledGathered;
    m_coarseInstances = m_coarseGathered;
    m_coincident = m_coincidentGathered;
    m_meshPieces = m_meshDraws = 0;
    takeViewVolume();
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    m_fontGeneration = OVXfontCacheGeneration();
    m_stream = &streams();
    takeDraws();
    m_at = Cursor();
    OVXbatchSplit* split = last ? activeSplit : nullptr;
    const bool whole = drawSteps(split != nullptr, split ? split->m_deadline : Clock::time_point());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glLineWidth(1.0f);
    glPopClientAttrib();
    glPopMatrix();
    setEnabled(GL_LIGHTING, lighting);
    setEnabled(GL_CULL_FACE, culling);
    if (!whole)
        split->m_rest = leaveRest();
    m_stream = nullptr;
    clear();
}

void OVXbatch::takeViewVolume()
{
    double* p = m_projection;
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    // Row i of the matrix is p[i], p[4 + i], p[8 + i], p[12 + i]; a point is
    // inside when w +- x, w +- y and w +- z are all at least 0.
    for (int k = 0; k < 6; k++) {
        const int row = k / 2;
        const double sign = k % 2 ? -1.0 : 1.0;
        double* plane = m_planes[k];
        for (int c = 0; c < 4; c++)
            plane[c] = p[4 * c + 3] + sign * p[4 * c + row];
        const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int c = 0; c < 4 && length > 0; c++)
            plane[c] /= length;
    }
}

bool OVXbatch::outside(const double c[3], double r) const
{
    for (const double* plane : m_planes)
        if (plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3] < -r)
            return true;
    return false;
}

OVXbatch::Streams& OVXbatch::streams()
{
    void* context = OVXglCurrentHandle();
    Streams* found = nullptr;
    for (Streams& k : m_streams)
        if (k.context == context)
            found = &k;
    if (!found) {
        m_streams.push_back(Streams());
        found = &m_streams.back();
    }
    if (found->context != context || !glIsBuffer(found->array) || !glIsBuffer(found->elements)) {
        *found = Streams();
        found->context = context;
        glGenBuffers(1, &found->array);
        glGenBuffers(1, &found->elements);
        // A name becomes a buffer when first bound (glIsBuffer tells then).
        glBindBuffer(GL_ARRAY_BUFFER, found->array);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, found->elements);
    }
    return *found;
}

void OVXbatch::reserve(GLenum target, GLuint name, size_t& size, size_t bytes)
{
    glBindBuffer(target, name);
    if (bytes <= size && size > 0)
        return;
    size = std::max(bytes, size + size / 2);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
}

// Batched meshes carry opaque materials only (OVXgeometry::batchMesh), whose
// apply() sets the four colours and the shininess. Runs next to each other
// whose materials set the same values draw as one: a mesh read with a colour
// per face has a material per face, most often of a few colours.
void OVXbatch::takeDraws()
{
    for (size_t k = 0; k < m_meshes.size(); k++) {
        MeshGroup& g = m_meshes[k];
        g.draws.clear();
        g.bounds.clear();
        for (const OVXbatchMesh::Run& run : g.mesh->runs()) {
            Material m;
            if (run.attribute && run.attribute->getKind() == OVX_MATERIAL) {
                auto* a = static_cast<OVXmaterial*>(run.attribute);
                m.present = true;
                const OVXcolor* colours[4] = {&a->getAmbient(), &a->getDiffuse(), &a->getSpecular(),
                                              &a->getEmission()};
                for (int c = 0; c < 4; c++) {
                    const OVXcolor& from = *colours[c];
                    const double values[4] = {from.r, from.g, from.b, from.a};
                    for (int i = 0; i < 4; i++)
                        m.colours[c][i] = static_cast<float>(values[i]);
                }
                m.shininess = static_cast<float>(a->getShininess());
            }
            if (!g.draws.empty() && g.draws.back().material == m)
                g.draws.back().end = run.end;
            else
                g.draws.push_back(Draw{m, run.begin, run.end});
        }
        for (const Draw& d : g.draws)
            g.bounds.push_back(d.begin);
        if (!g.draws.empty())
            g.bounds.push_back(g.draws.back().end);
    }
}

void OVXbatch::send(const float* floats, size_t floatCount, const GLuint* indices, size_t indexCount)
{
    reserve(GL_ARRAY_BUFFER, m_stream->array, m_stream->arraySize, floatCount * sizeof(float));
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floatCount * sizeof(float)), floats);
    if (indexCount == 0)
        return;
    reserve(GL_ELEMENT_ARRAY_BUFFER, m_stream->elements, m_stream->elementSize, indexCount * sizeof(GLuint));
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexCount * sizeof(GLuint)), indices);
}

bool OVXbatch::drawSteps(bool timed, Clock::time_point deadline)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    bool stepped = false;
    while (m_at.stage != finished) {
        if (timed && stepped && Clock::now() >= deadline)
            return false;
        step();
        stepped = true;
    }
    return true;
}

// Per mesh group, piece by piece: the piece's instances placed (a piece
// takes the groups of one instance that follow it), then its draws; then the
// lines; then the texts. A step draws whole triangles and segments in the
// order of the groups, their instances and runs, so the pixels are those of
// one draw per group and run.
void OVXbatch::step()
{
    Cursor& at = m_at;
    switch (at.stage) {
    case placing:
        if (at.group == m_meshes.size())
            at = Cursor{lines, 0, 0, 0};
        else
            placeStep();
        return;
    case meshes:
        meshStep();
        return;
    case lines:
        if (at.group == m_lines.size())
            at = Cursor{texts, 0, 0, 0};
        else
            lineStep(m_lines[at.group]);
        return;
    case texts:
        if (at.group == m_texts.size())
            at = Cursor{finished, 0, 0, 0};
        else
            textStep(m_texts[at.group]);
        return;
    case finished:
        return;
    }
}

namespace {

bool drawable(const std::vector<float>& places, const OVXbatchMesh& mesh, size_t draws)
{
    return !places.empty() && !mesh.corners().empty() && !mesh.indices().empty() && draws > 0;
}

// Turns the corners of mesh into world coordinates by place (an instance's
// place, takePlace) at out, with their normals; false, with nothing written,
// for a singular place (its instance is flat and GL would not light it).
bool placeCorners(const std::vector<float>& corners, const float* m, float* out)
{
    double n[9];
    if (!normalMatrix(m, n))
        return false;
    const double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5];
    const double m6 = m[6], m7 = m[7], m8 = m[8], m9 = m[9], m10 = m[10], m11 = m[11];
    for (size_t c = 0; c < corners.size(); c += 6, out += 6) {
        const float* p = &corners[c];
        out[0] = static_cast<float>(m0 * p[0] + m3 * p[1] + m6 * p[2] + m9);
        out[1] = static_cast<float>(m1 * p[0] + m4 * p[1] + m7 * p[2] + m10);
        out[2] = static_cast<float>(m2 * p[0] + m5 * p[1] + m8 * p[2] + m11);
        out[3] = static_cast<float>(n[0] * p[3] + n[1] * p[4] + n[2] * p[5]);
        out[4] = static_cast<float>(n[3] * p[3] + n[4] * p[4] + n[5] * p[5]);
        out[5] = static_cast<float>(n[6] * p[3] + n[7] * p[4] + n[8] * p[5]);
    }
    return true;
}

}  // namespace

// The cursor's group and item say where the next piece begins.
void OVXbatch::placeStep()
{
    MeshGroup& g = m_meshes[m_at.group];
    if (m_at.item >= g.places.size() / 12 || !drawable(g.places, *g.mesh, g.draws.size()))
        m_at = Cursor{placing, m_at.group + 1, 0, 0};
    else if (g.places.size() == 12)
        placeSingles();
    else
        placeInstances(g);
}

// As many of the group's instances as make a step of its draws: the indices
// are the mesh's, repeated for them (kept between frames).
void OVXbatch::placeInstances(MeshGroup& g)
{
    const std::vector<float>& corners = g.mesh->corners();
    const size_t total = g.places.size() / 12;
    const size_t indices = g.mesh->indices().size();
    const size_t piece = std::max<size_t>(1, std::min(placePiece * 6 / corners.size(), trianglePiece / indices));
    const size_t end = std::min(total, m_at.item + piece);
    m_placed.resize(corners.size() * (end - m_at.item));
    size_t at = 0, placed = 0;
    for (size_t k = 12 * m_at.item; k < 12 * end; k += 12)
        if (placeCorners(corners, &g.places[k], m_placed.data() + at)) {
            at += corners.size();
            placed++;
        }
    m_placed.resize(at);
    m_pieceDraws.clear();
    if (placed > 0) {
        // The corners once, with the indices of every draw (the last draw's
        // for the piece's instances only).
        size_t stride = 1;
        const GLuint* repeated = g.mesh->indicesFor(g.bounds, placed, stride);
        const size_t last = g.bounds[g.bounds.size() - 2];
        send(m_placed.data(), m_placed.size(), repeated, stride * last + placed * (indices - last));
        m_meshPieces++;
        for (const Draw& d : g.draws)
            if (d.end > d.begin)
                m_pieceDraws.push_back(
                    PieceDraw{d.material, g.lighting, g.culling, stride * d.begin, placed * (d.end - d.begin)});
    }
    m_at = Cursor{meshes, m_at.group, 0, end};
}

// The group at the cursor and the groups of one instance after it that are
// drawn with the same lighting and culling, as many as make a step: a scene
// of many objects, each its own geometry (a long chain of a shape file),
// draws in few pieces, and draws of one material next to each other, in one
// object or in the next, as one.
void OVXbatch::placeSingles()
{
    const MeshGroup& first = m_meshes[m_at.group];
    size_t end = m_at.group, corners = 0, indices = 0;
    for (; end < m_meshes.size(); end++) {
        const MeshGroup& h = m_meshes[end];
        if (end > m_at.group) {
            if (h.places.size() != 12 || h.lighting != first.lighting || h.culling != first.culling)
                break;
            if (!drawable(h.places, *h.mesh, h.draws.size()))
                continue;
            if (corners + h.mesh->cornerCount() > placePiece || indices + h.mesh->indices().size() > trianglePiece)
                break;
        }
        corners += static_cast<size_t>(h.mesh->cornerCount());
        indices += h.mesh->indices().size();
    }
    // One object alone sends the mesh's own indices.
    const bool alone = end == m_at.group + 1;
    m_placed.resize(6 * corners);
    m_pieceIndices.clear();
    m_pieceDraws.clear();
    size_t at = 0;
    for (size_t k = m_at.group; k < end; k++) {
        const MeshGroup& h = m_meshes[k];
        if (!drawable(h.places, *h.mesh, h.draws.size()) || !placeCorners(h.mesh->corners(), h.places.data(),
                                                                            m_placed.data() + at))
            continue;
        const auto base = static_cast<GLuint>(at / 6);
        const std::vector<GLuint>& from = h.mesh->indices();
        for (const Draw& d : h.draws) {
            if (d.end == d.begin)
                continue;
            const size_t offset = alone ? d.begin : m_pieceIndices.size();
            if (!alone)
                for (GLuint i = d.begin; i < d.end; i++)
                    m_pieceIndices.push_back(from[i] + base);
            PieceDraw* last = m_pieceDraws.empty() ? nullptr : &m_pieceDraws.back();
            if (last && last->material == d.material && last->first + last->count == offset)
                last->count += d.end - d.begin;
            else
                m_pieceDraws.push_back(PieceDraw{d.material, h.lighting, h.culling, offset, d.end - d.begin});
        }
        at += h.mesh->corners().size();
    }
    m_placed.resize(at);
    if (!m_pieceDraws.empty()) {
        const std::vector<GLuint>& sent = alone ? first.mesh->indices() : m_pieceIndices;
        send(m_placed.data(), m_placed.size(), sent.data(), sent.size());
        m_meshPieces++;
    }
    m_at = Cursor{meshes, end, 0, 0};
}

// The placed piece's draw at the cursor, from the arrays its placing sent to
// the streams (nothing else writes them meanwhile: a frame's rest that
// another drawing came between is spoiled).
void OVXbatch::meshStep()
{
    if (m_at.run >= m_pieceDraws.size()) {
        m_at = Cursor{placing, m_at.group, 0, m_at.item};
        return;
    }
    const PieceDraw& d = m_pieceDraws[m_at.run];
    glBindBuffer(GL_ARRAY_BUFFER, m_stream->array);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_stream->elements);
    setEnabled(GL_LIGHTING, d.lighting);
    setEnabled(GL_CULL_FACE, d.culling);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    const Material& m = d.material;
    if (m.present) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.colours[0]);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.colours[1]);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.colours[2]);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.colours[3]);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(d.first * sizeof(GLuint)));
    glDisableClientState(GL_NORMAL_ARRAY);
    m_meshDraws++;
    m_at.run++;
}

void OVXbatch::lineStep(LineGroup& g)
{
    if (m_at.item == 0)
        keepVisibleLines(g.points);
    const size_t points = g.points.size() / 3;
    const size_t n = std::min(linePiece, points - std::min(points, m_at.item));
    if (n > 0) {
        send(g.points.data() + 3 * m_at.item, 3 * n, nullptr, 0);
        glDisable(GL_LIGHTING);
        glColor4d(g.colour.r, g.colour.g, g.colour.b, g.colour.a);
        glLineWidth(g.width);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(n));
    }
    m_at.item += n;
    if (m_at.item >= points)
        m_at = Cursor{lines, m_at.group + 1, 0, 0};
}

// Drops the segments whose ends both lie outside one plane of the view.
void OVXbatch::keepVisibleLines(std::vector<float>& points)
{
    size_t kept = 0;
    for (size_t k = 0; k + 6 <= points.size(); k += 6) {
        const float* e = &points[k];
        bool gone = false;
        for (const double* plane : m_planes)
            gone = gone || (plane[0] * e[0] + plane[1] * e[1] + plane[2] * e[2] + plane[3] < 0 &&
                            plane[0] * e[3] + plane[1] * e[4] + plane[2] * e[5] + plane[3] < 0);
        if (gone) {
            m_culled++;
            continue;
        }
        std::copy(e, e + 6, points.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += 6;
    }
    points.resize(kept);
}

// A group's texts as triangles, then from the atlas; within each run a
// piece of texts per step.
void OVXbatch::textStep(TextGroup& g)
{
    while (m_at.run <= tileRun && m_at.item >= g.runs[m_at.run].ends.size()) {
        m_at.run++;
        m_at.item = 0;
    }
    if (m_at.run > tileRun)
        m_at = Cursor{texts, m_at.group + 1, 0, 0};
    else if (m_at.run == tileRun)
        tileTexts(g, g.runs[tileRun]);
    else
        triangleTexts(g, g.runs[triangleRun]);
}

// Texts item.. of the run, as many as make a piece: each text's glyphs along
// its baseline, the pen moving on by each glyph's advance in the text's own
// frame, as the glyph lists move it.
void OVXbatch::triangleTexts(TextGroup& g, TextRun& run)
{
    m_floats.clear();
    m_indices.clear();
    size_t t = m_at.item;
    for (; t < run.ends.size() && m_indices.size() < trianglePiece; t++) {
        const std::uint32_t start = t ? run.ends[t - 1] : 0;
        const float* f = &run.places[9 * t];
        const double q[9] = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
        double pen = 0;
        for (std::uint32_t k = start; k < run.ends[t]; k++) {
            const OVXglyphMesh* glyph = g.font->glyphMesh(static_cast<unsigned char>(run.chars[k]));
            if (!glyph)
                continue;
            const GLuint base = static_cast<GLuint>(m_floats.size() / 3);
            for (size_t c = 0; c < glyph->xy.size(); c += 2) {
                const double x = glyph->xy[c] + pen, y = glyph->xy[c + 1];
                m_floats.push_back(static_cast<float>(q[0] * x + q[3] * y + q[6]));
                m_floats.push_back(static_cast<float>(q[1] * x + q[4] * y + q[7]));
                m_floats.push_back(static_cast<float>(q[2] * x + q[5] * y + q[8]));
            }
            for (GLuint i : glyph->indices)
                m_indices.push_back(base + i);
            pen += glyph->advance;
        }
    }
    if (!m_indices.empty()) {
        send(m_floats.data(), m_floats.size(), m_indices.data(), m_indices.size());
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glColor3d(g.colour.r, g.colour.g, g.colour.b);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_INT, nullptr);
    }
    m_at.item = t;
}

// The same with a rectangle per glyph, textured from the font's atlas: a
// fragment is kept where the sampled distance lies inside the glyph's
// outline (above 0.5). Without the atlas's texture the texts are drawn as
// triangles.
void OVXbatch::tileTexts(TextGroup& g, TextRun& run)
{
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
    if (!g.font->bindAtlas()) {
        glPopAttrib();
        triangleTexts(g, run);
        return;
    }
    m_floats.clear();
    // The tiles of the codes met so far in this step (a font's texts use a
    // few dozen codes).
    const OVXglyphAtlas::Tile* tiles[256];
    bool looked[256] = {};
    size_t t = m_at.item;
    for (; t < run.ends.size() && m_floats.size() < 5 * tilePiece; t++) {
        const std::uint32_t start = t ? run.ends[t - 1] : 0;
        const float* f = &run.places[9 * t];
        const double q[9] = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
        double pen = 0;
        for (std::uint32_t k = start; k < run.ends[t]; k++) {
            const unsigned char code = static_cast<unsigned char>(run.chars[k]);
            const OVXglyphMesh* glyph = g.font->glyphMesh(code);
            if (!glyph)
                continue;
            if (!looked[code]) {
                tiles[code] = g.font->glyphTile(code);
                looked[code] = true;
            }
            if (const OVXglyphAtlas::Tile* tile = tiles[code]) {
                const double corners[4][4] = {{tile->left, tile->bottom, tile->s0, tile->t0},
                                              {tile->right, tile->bottom, tile->s1, tile->t0},
                                              {tile->right, tile->top, tile->s1, tile->t1},
                                              {tile->left, tile->top, tile->s0, tile->t1}};
                for (const double* c : corners) {
                    const double x = c[0] + pen, y = c[1];
                    m_floats.push_back(static_cast<float>(q[0] * x + q[3] * y + q[6]));
                    m_floats.push_back(static_cast<float>(q[1] * x + q[4] * y + q[7]));
                    m_floats.push_back(static_cast<float>(q[2] * x + q[5] * y + q[8]));
                    m_floats.push_back(static_cast<float>(c[2]));
                    m_floats.push_back(static_cast<float>(c[3]));
                }
            }
            pen += glyph->advance;
        }
    }
    if (!m_floats.empty()) {
        // Two triangles per rectangle: a software renderer takes rectangles
        // apart on every draw, at a cost of its own.
        static constexpr GLuint twoTriangles[] = {0, 1, 2, 0, 2, 3};
        const size_t tiles = m_floats.size() / 20;
        send(m_floats.data(), m_floats.size(), repeatIndices(m_tileCorners, twoTriangles, 4, tiles), 6 * tiles);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        glColor3d(g.colour.r, g.colour.g, g.colour.b);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), nullptr);
        glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * tiles), GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glPopAttrib();
    m_at.item = t;
}

// ---- rests of frames ----------------------------------------------------------------------

std::unique_ptr<OVXbatchRest> OVXbatch::leaveRest()
{
    std::unique_ptr<OVXbatchRest> rest(new OVXbatchRest);
    auto b = std::make_unique<OVXbatch>();
    std::swap(b->m_meshes, m_meshes);
    std::swap(b->m_lines, m_lines);
    std::swap(b->m_texts, m_texts);
    b->m_placed.swap(m_placed);
    b->m_pieceDraws.swap(m_pieceDraws);
    b->m_count = m_count;
    b->m_culled = m_culled;
    std::copy(&m_planes[0][0], &m_planes[0][0] + 24, &b->m_planes[0][0]);
    std::copy(m_projection, m_projection + 16, b->m_projection);
    std::copy(m_viewport, m_viewport + 4, b->m_viewport);
    b->m_fontGeneration = m_fontGeneration;
    b->m_at = m_at;
    b->m_streams.push_back(*m_stream);
    rest->m_context = m_stream->context;
    rest->m_batch = std::move(b);
    return rest;
}

void OVXbatch::takeRoom(OVXbatch& rest)
{
    auto take = [](auto& mine, auto& theirs) {
        if (mine.used == 0 && theirs.all.size() >= mine.all.size()) {
            theirs.empty();
            std::swap(mine, theirs);
        }
    };
    take(m_meshes, rest.m_meshes);
    take(m_lines, rest.m_lines);
    take(m_texts, rest.m_texts);
    if (rest.m_placed.capacity() > m_placed.capacity())
        m_placed.swap(rest.m_placed);
}

OVXbatchRest::OVXbatchRest()
{
    CriticalSectionGuard hold(rests().lock);
    rests().all.push_back(this);
}

OVXbatchRest::~OVXbatchRest()
{
    // A frame of a large scene is mostly split: the next one takes this
    // one's room rather than memory afresh.
    if (m_batch && !activeBatch)
        threadBatch().takeRoom(*m_batch);
    Rests& r = rests();
    CriticalSectionGuard hold(r.lock);
    r.all.erase(std::find(r.all.begin(), r.all.end(), this));
}

bool OVXbatchRest::spoiled() const
{
    {
        CriticalSectionGuard hold(rests().lock);
        if (m_spoiled)
            return true;
    }
    const OVXbatch::Streams& s = m_batch->m_streams.front();
    return !OVXglContextIsCurrent() || OVXglCurrentHandle() != m_context ||
           OVXfontCacheGeneration() != m_batch->m_fontGeneration || !glIsBuffer(s.array) ||
           !glIsBuffer(s.elements);
}

void OVXbatchRest::spoilCurrent()
{
    void* context = OVXglCurrentHandle();
    Rests& r = rests();
    CriticalSectionGuard hold(r.lock);
    for (OVXbatchRest* rest : r.all)
        if (rest->m_context == context)
            rest->m_spoiled = true;
}

bool OVXbatchRest::draw(std::chrono::steady_clock::time_point deadline)
{
    // The frame's matrices and viewport, whatever happened in the context
    // since; every step sets the rest of the state it draws with.
    OVXbatch& b = *m_batch;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(b.m_projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(b.m_viewport[0], b.m_viewport[1], b.m_viewport[2], b.m_viewport[3]);
    b.m_stream = &b.m_streams.front();
    const bool whole = b.drawSteps(true, deadline);
    b.m_stream = nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
    return whole;
}

// ---- scopes -------------------------------------------------------------------------------

OVXbatchSplit::OVXbatchSplit(std::chrono::steady_clock::time_point deadline) : m_deadline(deadline)
{
    activeSplit = this;
}

OVXbatchSplit::~OVXbatchSplit() { activeSplit = nullptr; }


OVXbatchFrame::OVXbatchFrame()
{
    if (activeBatch || OVXglInPickPass())
        return;
    m_batch = &threadBatch();
    m_batch->clear();
    m_batch->m_frame = ++frames;
    activeBatch = m_batch;
}

OVXbatchFrame::~OVXbatchFrame()
{
    if (!m_batch)
        return;
    m_batch->clear();
    activeBatch = nullptr;
}

void OVXbatchFrame::flush(bool last)
{
    if (m_batch)
        m_batch->flush(last);
}
