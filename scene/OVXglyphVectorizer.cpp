/*
 * Turns a FreeType outline into closed polylines and orders them so each outer contour is followed
 * by its holes. setGlyph() reads the outline and makes one OVXcontour per outline contour, held
 * twice: m_byOutline owns them in outline order, and m_contours lists the same objects in the
 * current order. vectorize() rebuilds each polyline from the on- and off-curve points, subdividing
 * quadratic arcs by size, then nestContours() rewrites m_contours. Each contour gathers its
 * bounding box and shoelace sum as points arrive, and finish() turns that sum into the orientation
 * nesting relies on.
 */
#include "scene/OVXglyphVectorizer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "scene/OVXglyph.h"

// ---- contour ---------------------------------------------------------------------------

OVXcontour::~OVXcontour() { delete[] m_points; }

bool OVXcontour::grow()
{
    // Capacity runs 8, 12, 18, 27, ...; on failure the old array and count are left as they were.
    int capacity = m_points ? m_capacity + m_capacity / 2 : 8;
    OVXpoint* points = new (std::nothrow) OVXpoint[capacity];
    if (!points)
        return false;
    std::copy(m_points, m_points + m_count, points);
    delete[] m_points;
    m_points = points;
    m_capacity = capacity;
    return true;
}

void OVXcontour::addPoint(double x, double y)
{
    // The first call allocates, since m_points starts null.
    if ((!m_points || m_count >= m_capacity) && !grow())
        return;
    if (m_count >= 1) {
        const OVXpoint& last = m_points[m_count - 1];
        // Near-duplicates would only give the tessellator degenerate edges.
        if (std::fabs(x - last.x) < 1e-8 && std::fabs(y - last.y) < 1e-8)
            return;
        // Shoelace term of the edge from the last point to this one; finish() adds the closing
        // edge and halves the sum.
        m_area += last.x * y - last.y * x;
    }
    m_points[m_count++] = {x, y};
    m_minX = std::min(m_minX, x);
    m_maxX = std::max(m_maxX, x);
    m_minY = std::min(m_minY, y);
    m_maxY = std::max(m_maxY, y);
}

void OVXcontour::reset()
{
    m_count = 0;
    m_area = 0.0;
    m_clockwise = 0;
    // An inverted box, so the first point added sets every bound.
    m_minX = m_minY = 1e20;
    m_maxX = m_maxY = -1e20;
}

void OVXcontour::finish()
{
    if (m_count > 1) {
        const OVXpoint& first = m_points[0];
        const OVXpoint& last = m_points[m_count - 1];
        // For (0,0), (1,0), (1,1), (0,1) the terms are 0, 1 and 1 and the closing one 0, so the
        // area is 1 and the square is counter-clockwise.
        m_area = (m_area + last.x * first.y - last.y * first.x) * 0.5;
    }
    // A contour with fewer than two points has area 0 and counts as counter-clockwise.
    m_clockwise = m_area < 0 ? 1 : 0;
}

bool OVXcontour::boxContains(const OVXcontour& c) const
{
    return m_minX <= c.m_minX && c.m_maxX <= m_maxX && m_minY <= c.m_minY && c.m_maxY <= m_maxY;
}

bool OVXcontour::contains(double px, double py) const
{
    int crossings = 0;
    for (int k = 0; k < m_count; k++) {
        const OVXpoint& a = m_points[k];
        const OVXpoint& b = m_points[(k + 1) % m_count];
        // An edge whose y span misses py cannot cross the horizontal through the point.
        if (py < std::min(a.y, b.y) || py > std::max(a.y, b.y))
            continue;
        if (a.y != b.y) {
            // This is the edge's x at height py, and crossings at or left of px count. In the unit
            // square, (0.5, 0.5) meets only the left edge at x = 0, one crossing, so it is inside.
            if (a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y) <= px)
                crossings++;
        } else if (a.y == py && (a.x < px || b.x < px)) {
            crossings++;
        }
    }
    return crossings % 2 == 1;
}

// ---- vectorizer ------------------------------------------------------------------------

OVXglyphVectorizer::~OVXglyphVectorizer() { deleteContours(); }

void OVXglyphVectorizer::deleteContours()
{
    // Only m_byOutline owns the contours; m_contours holds the same pointers, so only its array is
    // freed.
    for (int i = 0; i < m_count; i++)
        delete m_byOutline[i];
    delete[] m_byOutline;
    delete[] m_contours;
    m_byOutline = m_contours = nullptr;
    m_count = 0;
}

int OVXglyphVectorizer::setGlyph(OVXglyph* g)
{
    deleteContours();
    m_glyph = g;
    // Cleared first, so an outline from the previous glyph is not kept when reading fails.
    m_outline = FT_Outline();
    if (!g || !g->getOutline(m_outline))
        return 0;
    int n = m_outline.n_contours;
    if (n == 0)
        return 1;
    // The () sets every entry of the owning array to null, so deleteContours() after a partial
    // fill deletes only the contours that were made.
    m_byOutline = new (std::nothrow) OVXcontour*[n]();
    m_contours = new (std::nothrow) OVXcontour*[n];
    m_count = n;
    if (!m_byOutline || !m_contours) {
        m_count = 0;
        deleteContours();
        return 0;
    }
    for (int i = 0; i < n; i++) {
        // The same contour goes into both arrays, so until nesting the current order is outline
        // order.
        m_byOutline[i] = m_contours[i] = new (std::nothrow) OVXcontour;
        if (!m_byOutline[i]) {
            deleteContours();
            return 0;
        }
    }
    return 1;
}

// The floor keeps addArc's division by the precision finite.
void OVXglyphVectorizer::setPrecision(double p) { m_precision = std::max(p, 0.01); }

OVXcontour* OVXglyphVectorizer::getContour(int i) const
{
    if (!m_contours || i < 0 || i >= m_count)
        return nullptr;
    return m_contours[i];
}

int OVXglyphVectorizer::vectorize()
{
    for (int i = 0; i < m_count; i++)
        if (!vectorizeContour(i))
            return 0;
    // Nesting reorders only m_contours, and vectorizeContour reads m_byOutline, so running
    // vectorize() again rebuilds the same objects.
    nestContours();
    return 1;
}

OVXpoint OVXglyphVectorizer::outlinePoint(int k) const
{
    // 26.6 fixed point to units, since 0.015625 is 1/64.
    return {m_outline.points[k].x * 0.015625, m_outline.points[k].y * 0.015625};
}

// Only bit 0 is read (set means on the curve), so every off-curve point is taken as a quadratic
// control point.
bool OVXglyphVectorizer::onCurve(int k) const { return (m_outline.tags[k] & 1) != 0; }

namespace {

OVXpoint mid(const OVXpoint& a, const OVXpoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

}  // namespace

void OVXglyphVectorizer::addArc(OVXcontour& c, const OVXpoint& q0, const OVXpoint& q1,
                                const OVXpoint& q2) const
{
    c.addPoint(q0.x, q0.y);
    double dx = std::max({q0.x, q1.x, q2.x}) - std::min({q0.x, q1.x, q2.x});
    double dy = std::max({q0.y, q1.y, q2.y}) - std::min({q0.y, q1.y, q2.y});
    // The number of pieces comes from the larger side of the control points' box, rounded: sides
    // 10 and 6 at precision 4 give 2.5 + 0.5 = 3 pieces, with inner points at t = 1/3 and 2/3. A
    // larger side below 1.5 times the precision gives 0 or 1 piece and leaves a chord, and the cap
    // of maxArcPoints + 1 pieces allows at most maxArcPoints inner points.
    double pieces = std::max(dx, dy) / m_precision + 0.5;
    int n = static_cast<int>(std::min(pieces, static_cast<double>(maxArcPoints + 1)));
    if (n <= 0)
        return;
    double step = 1.0 / n, t = step;
    // Q2 is left out because the next piece starts with it, or the polygon's closure reaches it.
    for (int k = 1; k < n; k++) {
        double u = 1 - t;
        c.addPoint(u * u * q0.x + 2 * t * u * q1.x + t * t * q2.x,
                   u * u * q0.y + 2 * t * u * q1.y + t * t * q2.y);
        t += step;
    }
}

// Walks the contour with three points, prev, cur and next (next wraps round
// to the first point at the end). Each step adds the start of the piece that
// begins at prev, or at the midpoint before an off-curve cur; the closing
// edge back to the first point is left to the polygon's closure.
//
//   prev cur next | arc Q0, Q1, Q2          | points added
//   off  off off  | m(cur,prev), cur, m(cur,next) | Q0 + inner
//   off  off on   | m(cur,prev), cur, next  | Q0 + inner (+ next when c = e-1)
//   off  on  any  |                         | none
//   on   off off  | prev, cur, m(cur,next)  | Q0 + inner
//   on   off on   | prev, cur, next         | Q0 + inner (+ next when c = e-1)
//   on   on  any  |                         | prev (+ cur when c = e)
int OVXglyphVectorizer::vectorizeContour(int i)
{
    if (!m_contours || i < 0 || i >= m_count)
        return 0;
    OVXcontour& contour = *m_byOutline[i];
    contour.reset();
    // contours[i] is the index of contour i's last point, so the contour spans s .. e inclusive; a
    // single-point contour adds nothing.
    int s = i == 0 ? 0 : m_outline.contours[i - 1] + 1;
    int e = m_outline.contours[i];
    if (e >= s + 1) {
        OVXpoint prev = outlinePoint(s), cur = outlinePoint(s + 1);
        bool prevOn = onCurve(s), curOn = onCurve(s + 1);
        for (int c = s + 1; c <= e; c++) {
            int ni = c == e ? s : c + 1;
            OVXpoint next = outlinePoint(ni);
            bool nextOn = onCurve(ni);
            if (!curOn) {
                OVXpoint q0 = prevOn ? prev : mid(cur, prev);
                OVXpoint q2 = nextOn ? next : mid(cur, next);
                addArc(contour, q0, cur, q2);
                // When next is the last point and lies on the curve, the step for it sees an
                // off-curve prev and adds nothing, so it is added here.
                if (nextOn && c == e - 1)
                    contour.addPoint(next.x, next.y);
            } else if (prevOn) {
                contour.addPoint(prev.x, prev.y);
                // This is the final step, so an on-curve last point must be added now; it will
                // never be a later prev.
                if (c == e)
                    contour.addPoint(cur.x, cur.y);
            }
            prev = cur;
            prevOn = curOn;
            cur = next;
            curOn = nextOn;
        }
    }
    contour.finish();
    return 1;
}

void OVXglyphVectorizer::nestContours()
{
    if (m_count == 0)
        return;
    // A working list in outline order; each round takes the first clockwise contour still in it.
    std::vector<OVXcontour*> remaining(m_byOutline, m_byOutline + m_count);
    int filled = 0;
    while (!remaining.empty()) {
        auto outer = std::find_if(remaining.begin(), remaining.end(),
                                  [](const OVXcontour* c) { return c->isClockwise(); });
        // With no clockwise contour left, the counter-clockwise contours that lie inside none go
        // last, in outline order.
        if (outer == remaining.end()) {
            for (OVXcontour* c : remaining)
                m_contours[filled++] = c;
            break;
        }
        OVXcontour* o = *outer;
        remaining.erase(outer);
        m_contours[filled++] = o;
        for (auto h = remaining.begin(); h != remaining.end();) {
            OVXcontour* c = *h;
            // A hole must be counter-clockwise, have points, fit within o's box and have its first
            // point inside o. Each contour is placed exactly once, so filled ends at m_count.
            bool hole = !c->isClockwise() && c->count() > 0 && o->boxContains(*c) &&
                        o->contains(c->points()[0].x, c->points()[0].y);
            if (hole) {
                m_contours[filled++] = c;
                h = remaining.erase(h);
            } else {
                ++h;
            }
        }
    }
}
