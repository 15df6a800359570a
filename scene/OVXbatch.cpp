#define GL_GLEXT_PROTOTYPES 1
#include "scene/OVXbatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
        if (m_runs.empty() || m_runs.back().attribute != p->getAttribute())
            m_runs.push_back(Run{p->getAttribute(), k, 0, {}, {}});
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
            run.indices.insert(run.indices.end(), {face[0], face[j], face[j + 1]});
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
    if (m_corners != other.m_corners || m_runs.size() != other.m_runs.size())
        return false;
    for (size_t k = 0; k < m_runs.size(); k++)
        if (m_runs[k].attribute != other.m_runs[k].attribute || m_runs[k].indices != other.m_runs[k].indices)
            return false;
    return true;
}

const GLuint* OVXbatchMesh::indicesFor(Run& run, int instances) const
{
    return repeatIndices(run.repeated, run.indices, static_cast<GLuint>(cornerCount()),
                         static_cast<size_t>(std::max(instances, 0)));
}

// ---- gathering ----------------------------------------------------------------------------

// The group used last first (runs of objects of one kind are the rule), then
// a search.
template <class Group, class Same, class Fill>
Group& OVXbatch::findGroup(Groups<Group>& groups, Same same, Fill fill)
{
    if (groups.last >= 0 && same(groups[groups.last]))
        return groups[groups.last];
    for (size_t k = 0; k < groups.used; k++)
        if (same(groups[k])) {
            groups.last = static_cast<int>(k);
            return groups[k];
        }
    if (groups.used == groups.all.size())
        groups.all.emplace_back();
    Group& g = groups[groups.used];
    fill(g);
    groups.last = static_cast<int>(groups.used++);
    return g;
}

OVXbatch* OVXbatch::active() { return OVXglInPickPass() ? nullptr : activeBatch; }

bool OVXbatch::addMesh(OVXgeometry* g, const double m[16])
{
    const std::shared_ptr<OVXbatchMesh>& mesh = g->batchMesh(m_frame);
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
    m_coarseGathered += small;
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    MeshGroup& group = findGroup(
        m_meshes,
        [&](const MeshGroup& k) {
            return k.geometry == g && k.mesh == drawn && k.lighting == lighting && k.culling == culling;
        },
        [&](MeshGroup& k) {
            k.geometry = g;
            k.mesh = drawn;
            k.lighting = lighting;
            k.culling = culling;
        });
    const size_t at = group.places.size();
    group.places.resize(at + 12);
    takePlace(m, &group.places[at]);
    return true;
}

void OVXbatch::addLine(const OVXcolor& c, float width, const OVXp3& a, const OVXp3& b)
{
    // GL refuses widths of 0 and below and keeps the width a link resets to.
    if (!(width > 0.0f))
        width = 1.0f;
    std::vector<float>& points =
        findGroup(
            m_lines, [&](const LineGroup& k) { return k.width == width && k.colour == c; },
            [&](LineGroup& k) {
                k.colour = c;
                k.width = width;
            })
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
    TextGroup& group = findGroup(
        m_texts, [&](const TextGroup& k) { return k.font == f && k.colour == c; },
        [&](TextGroup& k) {
            k.font = f;
            k.colour = c;
        });
    TextRun& texts = group.runs[way];
    for (double v : place)
        texts.places.push_back(static_cast<float>(v));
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
        double pen = 0, left = 0, right = 0, bottom = 0, top = 0;
        bool any = false;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
            const OVXglyphMesh* glyph = f->glyphMesh(*p);
            if (!glyph)
                continue;
            if (!glyph->xy.empty()) {
                left = any ? std::min(left, pen + glyph->left) : pen + glyph->left;
                right = any ? std::max(right, pen + glyph->right) : pen + glyph->right;
                bottom = any ? std::min(bottom, double(glyph->bottom)) : glyph->bottom;
                top = any ? std::max(top, double(glyph->top)) : glyph->top;
                any = true;
            }
            pen += glyph->advance;
        }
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
    takeViewVolume();
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    m_fontGeneration = OVXfontCacheGeneration();
    m_stream = &streams();
    copyMaterials();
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
// apply() sets the four colours and the shininess.
void OVXbatch::copyMaterials()
{
    for (size_t k = 0; k < m_meshes.size(); k++) {
        MeshGroup& g = m_meshes[k];
        g.materials.clear();
        for (const OVXbatchMesh::Run& run : g.mesh->runs()) {
            Material m;
            if (run.attribute && run.attribute->getKind() == OVX_MATERIAL) {
                auto* a = static_cast<OVXmaterial*>(run.attribute);
                m = Material{true, a->getAmbient(), a->getDiffuse(), a->getSpecular(), a->getEmission(),
                             a->getShininess()};
            }
            g.materials.push_back(m);
        }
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

// Per mesh group, piece by piece: the piece's instances placed, then per
// run its triangles; then the lines; then the texts. A step draws whole
// triangles and segments, so the pixels are those of one draw per group and
// run.
void OVXbatch::step()
{
    Cursor& at = m_at;
    switch (at.stage) {
    case placing:
        if (at.group == m_meshes.size())
            at = Cursor{lines, 0, 0, 0};
        else
            placeStep(m_meshes[at.group]);
        return;
    case meshes:
        meshStep(m_meshes[at.group]);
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

void OVXbatch::placeStep(MeshGroup& g)
{
    const std::vector<float>& corners = g.mesh->corners();
    const size_t total = g.places.size() / 12;
    if (m_at.item >= total || corners.empty()) {
        m_at = Cursor{placing, m_at.group + 1, 0, 0};
        return;
    }
    // As many instances as make a step of each run's draw.
    size_t indices = 1;
    for (const OVXbatchMesh::Run& run : g.mesh->runs())
        indices = std::max(indices, run.indices.size());
    const size_t piece = std::max<size_t>(1, std::min(placePiece * 6 / corners.size(), trianglePiece / indices));
    const size_t end = std::min(total, m_at.item + piece);
    m_placed.resize(corners.size() * (end - m_at.item));
    size_t at = 0;
    g.placed = 0;
    for (size_t k = 12 * m_at.item; k < 12 * end; k += 12) {
        const float* m = &g.places[k];
        double n[9];
        if (!normalMatrix(m, n))
            continue;
        float* out = m_placed.data() + at;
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
        at += corners.size();
        g.placed++;
    }
    m_placed.resize(at);
    m_at = Cursor{meshes, m_at.group, 0, end};
}

// The placed piece's triangles of the run at the cursor: its corners and the
// run's indices for as many instances go to the start of the streams.
void OVXbatch::meshStep(MeshGroup& g)
{
    std::vector<OVXbatchMesh::Run>& runs = g.mesh->runs();
    if (m_at.run >= runs.size()) {
        m_at = Cursor{placing, m_at.group, 0, m_at.item};
        return;
    }
    OVXbatchMesh::Run& run = runs[m_at.run];
    const size_t per = run.indices.size();
    if (per > 0 && g.placed > 0) {
        const size_t floats = g.mesh->corners().size();
        send(m_placed.data(), g.placed * floats, g.mesh->indicesFor(run, static_cast<int>(g.placed)),
             g.placed * per);
        setEnabled(GL_LIGHTING, g.lighting);
        setEnabled(GL_CULL_FACE, g.culling);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        const Material& m = g.materials[m_at.run];
        if (m.present) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient.data());
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse.data());
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular.data());
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission.data());
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<float>(m.shininess));
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.placed * per), GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_NORMAL_ARRAY);
    }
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
