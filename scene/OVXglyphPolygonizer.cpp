/*
 * Drives the GLU tessellator over one glyph's contours. tessellate() vectorizes first when the
 * vectorizer is owned, makes the chosen callback object current through OVXtessCurrent and links
 * it back to the polygonizer, registers the forwarding functions, then feeds the contours through
 * feedContours(). GLU calls only the free functions, which reach the callback object through
 * OVXtessCurrent. Crossing vertices made through combine() live in m_combined until the
 * tessellation ends, and both links are undone before tessellate() returns.
 */
#include "scene/OVXglyphPolygonizer.h"

#include <GL/glu.h>

#include <cstdio>
#include <new>

#include "scene/OVXglyph.h"

// constinit makes the default object ready before any dynamic initialisation runs, so a
// tessellate() from another static initialiser finds it built; report 0 keeps GLU errors silent.
constinit OVXtessCallback OVXtessDefault(0);
OVXtessCallback* OVXtessCurrent = nullptr;

// ---- callback object -------------------------------------------------------------------

void OVXtessCallback::begin(GLenum type) { glBegin(type); }

void OVXtessCallback::vertex(void* data)
{
    // GLU hands back whatever pointer went in as vertex data: the OVXpoint records from
    // feedContours, or null from forwardCombine when no memory was left.
    if (!data)
        return;
    const OVXpoint* p = static_cast<const OVXpoint*>(data);
    glVertex2f(static_cast<float>(p->x), static_cast<float>(p->y));
}

void OVXtessCallback::end() { glEnd(); }

void OVXtessCallback::error(GLenum code)
{
    if (!m_report)
        return;
    // The text is checked for null, and an empty text is printed in its place.
    const GLubyte* text = gluErrorString(code);
    std::fprintf(stderr, "GLU error #%d (%s)\n", static_cast<int>(code),
                 text ? reinterpret_cast<const char*>(text) : "");
}

// ---- the functions GLU calls -----------------------------------------------------------

namespace {

void GLAPIENTRY forwardBegin(GLenum type)
{
    // GLU's plain function pointers carry no object, so each forwarder drops the call when no
    // callback object is current.
    if (OVXtessCurrent)
        OVXtessCurrent->begin(type);
}

void GLAPIENTRY forwardVertex(void* data)
{
    if (OVXtessCurrent)
        OVXtessCurrent->vertex(data);
}

void GLAPIENTRY forwardEnd()
{
    if (OVXtessCurrent)
        OVXtessCurrent->end();
}

void GLAPIENTRY forwardError(GLenum code)
{
    if (OVXtessCurrent)
        OVXtessCurrent->error(code);
}

// Crossing contours need a vertex where they cross; without one GLU drops
// the whole polygon.
void GLAPIENTRY forwardCombine(GLdouble coords[3], void* data[4], GLfloat weight[4], void** out)
{
    (void)data;
    (void)weight;
    // The position is all a new vertex keeps, since points carry nothing to blend by weight; with
    // no polygonizer or no memory *out is null and vertex() skips it.
    OVXglyphPolygonizer* p = OVXtessCurrent ? OVXtessCurrent->getPolygonizer() : nullptr;
    *out = p ? p->combine(coords[0], coords[1]) : nullptr;
}

// Casts each forwarder to GLU's generic callback pointer type; GLU calls it back with the
// signature that belongs to the callback kind it was registered for.
template <class F>
_GLUfuncptr callback(F f)
{
    return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

// ---- polygonizer ---------------------------------------------------------------------------

OVXglyphPolygonizer::OVXglyphPolygonizer(OVXglyphVectorizer* v)
    : m_vectorizer(v ? v : new OVXglyphVectorizer), m_ownsVectorizer(v ? 0 : 1)
{
}

OVXglyphPolygonizer::~OVXglyphPolygonizer()
{
    if (m_ownsVectorizer)
        delete m_vectorizer;
}

void OVXglyphPolygonizer::setPrecision(double p) { m_vectorizer->setPrecision(p); }

int OVXglyphPolygonizer::setGlyph(OVXglyph* g)
{
    m_glyph = g;
    // A caller-owned vectorizer gets its glyph from the caller, so only an owned one is set here,
    // and 1 stands for success otherwise.
    return m_ownsVectorizer ? m_vectorizer->setGlyph(g) : 1;
}

// 26.6 fixed point to units: 640 becomes 10.0.
double OVXglyphPolygonizer::bearingX() const { return m_glyph ? m_glyph->bearingX() / 64.0 : 0.0; }

double OVXglyphPolygonizer::advance() const { return m_glyph ? m_glyph->advance() / 64.0 : 0.0; }

OVXpoint* OVXglyphPolygonizer::combine(double x, double y)
{
    try {
        // A deque keeps the addresses of earlier elements when it grows at the end, so pointers
        // already handed to GLU stay valid for the whole tessellation.
        m_combined.push_back({x, y});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_combined.back();
}

int OVXglyphPolygonizer::tessellate(OVXtessCallback* cb)
{
    if (!m_glyph || !m_glyph->isLoaded())
        return 0;
    if (!cb)
        cb = &OVXtessDefault;
    // The tessellator is made per call and deleted on every path once it exists.
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return 0;
    // A caller-owned vectorizer is expected to be vectorized already, so it is not run here.
    if (m_ownsVectorizer && !m_vectorizer->vectorize()) {
        gluDeleteTess(tess);
        return 0;
    }
    // The previous current object is saved and restored, so whatever was current before the call
    // is current again after it.
    OVXtessCallback* outer = OVXtessCurrent;
    OVXtessCurrent = cb;
    cb->m_polygonizer = this;
    gluTessCallback(tess, GLU_BEGIN, callback(forwardBegin));
    gluTessCallback(tess, GLU_VERTEX, callback(forwardVertex));
    gluTessCallback(tess, GLU_END, callback(forwardEnd));
    gluTessCallback(tess, GLU_ERROR, callback(forwardError));
    gluTessCallback(tess, GLU_TESS_COMBINE, callback(forwardCombine));
    feedContours(tess);
    gluDeleteTess(tess);
    cb->m_polygonizer = nullptr;
    OVXtessCurrent = outer;
    // Cleared only after gluDeleteTess, when GLU can no longer use the combined vertices.
    m_combined.clear();
    return 1;
}

// Each outer (clockwise) contour opens a polygon; the counter-clockwise
// contours after it are its holes.
void OVXglyphPolygonizer::feedContours(void* t)
{
    GLUtesselator* tess = static_cast<GLUtesselator*>(t);
    // open: a polygon has begun and still needs gluEndPolygon; first: the next contour is the
    // first of that polygon and is marked exterior.
    bool open = false, first = false;
    for (int i = 0; i < m_vectorizer->contourCount(); i++) {
        OVXcontour* c = m_vectorizer->getContour(i);
        if (!c)
            continue;
        if (c->isClockwise()) {
            if (open)
                gluEndPolygon(tess);
            gluBeginPolygon(tess);
            open = true;
            first = true;
        }
        // Counter-clockwise contours met before any clockwise one have no polygon to join and are
        // skipped.
        if (!open)
            continue;
        gluNextContour(tess, first ? GLU_EXTERIOR : GLU_INTERIOR);
        first = false;
        // Feeding the points in reverse hands a clockwise stored contour to GLU counter-clockwise;
        // each OVXpoint goes along as the vertex data that forwardVertex reads.
        for (int k = c->count() - 1; k >= 0; k--) {
            OVXpoint* p = &c->points()[k];
            GLdouble coords[3] = {p->x, p->y, 0.0};
            gluTessVertex(tess, coords, p);
        }
    }
    if (open)
        gluEndPolygon(tess);
}
