#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

class OVXglyph;

// One point of a contour polyline.
struct OVXpoint {
    double x, y;
};

// One glyph contour as a closed polyline (the last point joins the first),
// with its bounding box and signed area.
class OVXcontour {
public:
    OVXcontour() = default;
    ~OVXcontour();
    OVXcontour(const OVXcontour&) = delete;
    OVXcontour& operator=(const OVXcontour&) = delete;

    // Appends (x, y) unless it lies closer than 1e-8 (in x and in y) to the
    // last point; grows the point array from 8 by half its size (8, 12, 18,
    // 27, ...) and adds the point to the bounding box and the area sum. A
    // point that finds no memory is dropped.
    void addPoint(double x, double y);
    // Empties the polyline: no points, area 0, an empty bounding box; the
    // array is kept.
    void reset();
    // Closes the area sum over the edge from the last point back to the first
    // and halves it (when there are two or more points), and sets the
    // orientation: clockwise when the area is negative (y up).
    void finish();

    int isClockwise() const { return m_clockwise; }
    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    // Point i for 0 <= i < count(); the records' addresses stay valid until
    // the contour grows or is destroyed.
    OVXpoint* points() const { return m_points; }
    // Signed area, positive counter-clockwise (valid after finish()).
    double area() const { return m_area; }
    double minX() const { return m_minX; }
    double maxX() const { return m_maxX; }
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }
    // Whether the bounding box of c lies inside this one's (edges included).
    bool boxContains(const OVXcontour& c) const;
    // Whether (px, py) lies inside the polyline, by the parity of the edges
    // that cross the horizontal through it at or left of px.
    bool contains(double px, double py) const;

private:
    bool grow();

    int m_capacity = 0;
    OVXpoint* m_points = nullptr;
    int m_count = 0;
    int m_clockwise = 0;
    double m_area = 0.0;
    double m_minX = 1e20, m_maxX = -1e20, m_minY = 1e20, m_maxY = -1e20;
};

// Turns the outline of one glyph into closed polylines: straight segments
// stay, quadratic arcs are subdivided to the precision; then the contours are
// ordered so that each outer (clockwise) contour is followed by the holes
// (counter-clockwise contours) inside it.
//
// Coordinates: outline values are 26.6 fixed point; the polylines are in
// whole units (the values / 64).
class OVXglyphVectorizer {
public:
    OVXglyphVectorizer() = default;
    // Deletes every contour.
    virtual ~OVXglyphVectorizer();
    OVXglyphVectorizer(const OVXglyphVectorizer&) = delete;
    OVXglyphVectorizer& operator=(const OVXglyphVectorizer&) = delete;

    // Deletes the old contours; reads g's outline and makes one empty contour
    // per outline contour. 1, or 0 for a null or unloaded glyph. The glyph is
    // not owned and must stay unchanged while the vectorizer uses it.
    int setGlyph(OVXglyph* g);
    OVXglyph* getGlyph() const { return m_glyph; }
    // The size (in units) below which an arc is replaced by its chord; at
    // least 0.01 (smaller values are raised). 4.0 until set.
    void setPrecision(double p);
    double getPrecision() const { return m_precision; }

    // vectorizeContour() for every contour in outline order (0 at the first
    // failure), then nestContours(); 1. May be run again (same result).
    int vectorize();
    // Rebuilds the polyline of the outline's contour i (the same contour
    // object whatever the nesting order). 0 when i is out of range or there
    // are no contours, else 1.
    int vectorizeContour(int i);
    // Orders the contours, starting from outline order: the first clockwise
    // contour, the counter-clockwise contours inside it, the next clockwise
    // contour, ...; counter-clockwise contours inside no clockwise one come
    // last.
    void nestContours();

    int contourCount() const { return m_count; }
    // Contour i in the current order (outline order until nestContours()),
    // or 0 when i is outside 0 .. count - 1.
    OVXcontour* getContour(int i) const;

    // At most this many inner points are put on one arc, whatever its size
    // and the precision.
    static constexpr int maxArcPoints = 1024;

private:
    void deleteContours();
    OVXpoint outlinePoint(int k) const;
    bool onCurve(int k) const;
    // Q0, then the inner points of the arc Q0, Q1, Q2.
    void addArc(OVXcontour& c, const OVXpoint& q0, const OVXpoint& q1, const OVXpoint& q2) const;

    OVXglyph* m_glyph = nullptr;
    FT_Outline m_outline{};
    double m_precision = 4.0;
    OVXcontour** m_byOutline = nullptr;  // owned, in outline order
    OVXcontour** m_contours = nullptr;   // the same contours in the current order
    int m_count = 0;
};
