/*
 * Builds a font's glyphs from an outline face at 96 dpi in two forms. One form is GL display
 * lists, one for each byte code in a block of 256 names, compiled on first use and replayed
 * together by glCallLists. The other is indexed triangle meshes gathered from the same
 * tessellation, used for the atlas and for text boxes. create must succeed before any glyph is
 * built: it makes the face instance, the glyph table, the list block and the per-code flags. A
 * glyph is marked before it is built, so one that fails is tried only once.
 */
#include "scene/OVXfont.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "scene/OVXfontFace.h"
#include "scene/OVXglyph.h"
#include "scene/OVXglyphPolygonizer.h"

namespace {

constexpr int kCodes = 256;
// Every font is made at this resolution.
constexpr int kDpi = 96;

// Takes a tessellation's fans, strips and triangles as indexed triangles,
// each distinct point once.
class MeshCollector : public OVXtessCallback {
public:
    explicit MeshCollector(OVXglyphMesh& mesh) : m_mesh(mesh) {}

    void begin(GLenum type) override
    {
        // The primitive type is kept until end, where it decides how the run turns into triangles.
        m_type = type;
        m_run.clear();
    }
    void vertex(void* data) override
    {
        // Null vertex data adds neither a point nor an index.
        if (!data)
            return;
        // Points are merged by the pointer the tessellator passes, not by their coordinates; a new
        // point's index is its pair position in xy, so the third new point gets index 2 at xy[4],
        // xy[5].
        auto known = m_index.find(data);
        if (known == m_index.end()) {
            const OVXpoint* p = static_cast<const OVXpoint*>(data);
            known = m_index.emplace(data, static_cast<unsigned>(m_mesh.xy.size() / 2)).first;
            m_mesh.xy.push_back(static_cast<float>(p->x));
            m_mesh.xy.push_back(static_cast<float>(p->y));
        }
        m_run.push_back(known->second);
    }
    void end() override
    {
        std::vector<unsigned>& out = m_mesh.indices;
        // A fan or strip of n vertices gives n - 2 triangles; for GL_TRIANGLES only every third
        // start counts, giving n / 3 triangles.
        for (size_t j = 0; j + 2 < m_run.size(); j++) {
            if (m_type == GL_TRIANGLE_FAN)
                out.insert(out.end(), {m_run[0], m_run[j + 1], m_run[j + 2]});
            else if (m_type == GL_TRIANGLE_STRIP)
                out.insert(out.end(), {m_run[j + (j & 1)], m_run[j + 1 - (j & 1)], m_run[j + 2]});
            else if (m_type == GL_TRIANGLES && j % 3 == 0)
                out.insert(out.end(), {m_run[j], m_run[j + 1], m_run[j + 2]});
        }
    }

private:
    OVXglyphMesh& m_mesh;
    GLenum m_type = GL_TRIANGLES;
    std::vector<unsigned> m_run;
    // The map lives as long as the collector, so points are merged only within one glyph.
    std::unordered_map<const void*, unsigned> m_index;
};

}  // namespace

OVXfont::OVXfont(OVXfontFace* face) : m_face(face) {}

OVXfont::~OVXfont()
{
    delete[] m_built;
    m_lists.release();
    // The glyph table was made on m_instance, so it is deleted before the instance.
    delete m_glyphs;
    delete m_instance;
}

int OVXfont::create(int points)
{
    // Sizes below one point are raised to 1.
    if (points < 1)
        points = 1;
    // A repeated create reuses what already exists; each step returns 0 on failure and leaves the
    // parts already made to the destructor.
    if (!m_instance)
        m_instance = new (std::nothrow) OVXfaceInstance(m_face);
    if (!m_instance || !m_instance->create() || !m_instance->setResolutions(kDpi, kDpi) ||
        !m_instance->setCharSize(points))
        return 0;
    if (!m_glyphs)
        m_glyphs = new (std::nothrow) OVXglyphTable(m_instance);
    if (!m_glyphs || !m_glyphs->load())
        return 0;
    // The block of 256 list names is made only once; a non-zero base name means it exists.
    if (!m_lists.get(0) && !m_lists.make(0, kCodes))
        return 0;
    if (!m_built)
        m_built = new (std::nothrow) int[kCodes];
    if (!m_built)
        return 0;
    // Every code is marked unbuilt, so each glyph compiles again when it is next used.
    std::memset(m_built, 0, sizeof(int) * kCodes);
    if (!m_meshes)
        m_meshes.reset(new (std::nothrow) OVXglyphMesh[kCodes]);
    if (!m_meshes)
        return 0;
    if (!m_meshBuilt)
        m_meshBuilt.reset(new (std::nothrow) bool[kCodes]);
    if (!m_meshBuilt)
        return 0;
    std::fill(m_meshBuilt.get(), m_meshBuilt.get() + kCodes, false);
    return 1;
}

int OVXfont::isBuilt(int code) const
{
    // Codes outside 0..255, or any code before create, give 0.
    return m_built && code >= 0 && code < kCodes ? m_built[code] : 0;
}

int OVXfont::buildGlyph(int code)
{
    if (code < 0 || code >= kCodes || !m_lists.get(0) || !m_built)
        return 0;
    if (m_built[code])
        return 1;
    // A list name means something only in the context that made it.
    if (!m_lists.usable())
        return 0;
    // Marked first: a glyph that cannot be built is not tried again.
    m_built[code] = 1;
    compileGlyph(code);
    return 1;
}

void OVXfont::compileGlyph(int code)
{
    // The code's list is base + code, which is the name that glListBase plus a byte of text
    // reaches in drawString.
    glNewList(m_lists.get(0) + static_cast<GLuint>(code), GL_COMPILE);
    emitGlyph(code);
    glEndList();
}

// Outline coordinates are relative to the pen position and already hold the
// glyph's left bearing: the glyph is drawn where the pen stands, and the pen
// then moves on by the advance. A code without a usable glyph draws nothing.
void OVXfont::emitGlyph(int code)
{
    OVXglyphPolygonizer polygonizer;
    polygonizer.setPrecision(m_precision);
    OVXglyph* glyph = m_glyphs->getGlyph(code);
    if (!glyph || !polygonizer.setGlyph(glyph))
        return;
    polygonizer.tessellate(nullptr);
    glTranslatef(static_cast<float>(polygonizer.advance()), 0, 0);
}

void OVXfont::buildRange(int first, int last)
{
    // The range is inclusive; buildGlyph rejects codes outside 0..255.
    for (int code = first; code <= last; code++)
        buildGlyph(code);
}

void OVXfont::buildString(const char* text)
{
    if (!text || !m_built)
        return;
    // Bytes are read as unsigned so that codes 128..255 index the flags and not negative places.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        if (!m_built[*p])
            buildGlyph(*p);
}

void OVXfont::drawString(const char* text)
{
    if (!text || !m_built || !m_lists.get(0) || !m_lists.usable())
        return;
    // The push and pop keep the advances of the glyphs out of the caller's matrix.
    glPushMatrix();
    if (OVXglInPickPass()) {
        // No list replay while picking (see OVXglPickPass): each glyph again.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
            emitGlyph(*p);
        glPopMatrix();
        return;
    }
    // Missing glyphs are compiled before the replay, because glCallLists skips names that have no
    // list yet.
    buildString(text);
    size_t n = std::strlen(text);
    // One call replays the whole text: list base + each byte.
    glListBase(m_lists.get(0));
    glCallLists(static_cast<GLsizei>(n), GL_UNSIGNED_BYTE, text);
    // The base goes back to 0 so that later glCallLists elsewhere are not offset.
    glListBase(0);
    glPopMatrix();
}

bool OVXfont::canDraw() const { return m_built && m_lists.get(0) && m_lists.usable(); }

const OVXglyphMesh* OVXfont::makeGlyphMesh(int code)
{
    if (code < 0 || code >= kCodes || !m_meshes || !m_meshBuilt)
        return nullptr;
    OVXglyphMesh& mesh = m_meshes[code];
    // Each code's mesh is built once and then returned from the cache.
    if (m_meshBuilt[code])
        return &mesh;
    // Marked first, as the lists are: a glyph that fails stays empty.
    m_meshBuilt[code] = true;
    OVXglyphPolygonizer polygonizer;
    polygonizer.setPrecision(m_precision);
    OVXglyph* glyph = m_glyphs->getGlyph(code);
    if (!glyph || !polygonizer.setGlyph(glyph))
        return &mesh;
    MeshCollector collector(mesh);
    polygonizer.tessellate(&collector);
    mesh.advance = static_cast<float>(polygonizer.advance());
    // The bounds come from the mesh points, and the first pair (c = 0) seeds all four; a glyph
    // without points leaves them as they were.
    for (size_t c = 0; c < mesh.xy.size(); c += 2) {
        const float x = mesh.xy[c], y = mesh.xy[c + 1];
        mesh.left = c ? std::min(mesh.left, x) : x;
        mesh.right = c ? std::max(mesh.right, x) : x;
        mesh.bottom = c ? std::min(mesh.bottom, y) : y;
        mesh.top = c ? std::max(mesh.top, y) : y;
    }
    return &mesh;
}

const OVXglyphAtlas::Tile* OVXfont::glyphTile(int code)
{
    const OVXglyphMesh* mesh = glyphMesh(code);
    // A code without a mesh gives null; otherwise the atlas gives the code's tile from that mesh.
    return mesh ? m_atlas.tile(code, *mesh) : nullptr;
}

// The atlas is bound only when the font can draw.
bool OVXfont::bindAtlas() { return canDraw() && m_atlas.bind(); }

int OVXfont::pixelSize() const { return m_glyphs ? m_glyphs->pixelSize() : 0; }

int OVXfont::textWidth(const char* text) const { return m_glyphs ? m_glyphs->textWidth(text) : 0; }

bool OVXfont::textBox(const char* text, double& left, double& right, double& bottom, double& top)
{
    // pen is the x of each glyph's origin; boxes shift by it only horizontally, so in "ab" with an
    // advance of 10 for a, b's left counts as 10 + left.
    double pen = 0;
    bool any = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        const OVXglyphMesh* glyph = glyphMesh(*p);
        // A code without a mesh adds nothing and does not move the pen.
        if (!glyph)
            continue;
        // A glyph without points, such as a blank, moves the pen but leaves the box alone.
        if (!glyph->xy.empty()) {
            left = any ? std::min(left, pen + glyph->left) : pen + glyph->left;
            right = any ? std::max(right, pen + glyph->right) : pen + glyph->right;
            bottom = any ? std::min(bottom, double(glyph->bottom)) : glyph->bottom;
            top = any ? std::max(top, double(glyph->top)) : glyph->top;
            any = true;
        }
        pen += glyph->advance;
    }
    // When false is returned, the four outputs are left untouched.
    return any;
}
