#pragma once

#include <GL/gl.h>

#include <deque>

#include "scene/OVXglyphVectorizer.h"

class OVXglyphPolygonizer;

// Where the polygons of a tessellation go: GL's immediate mode by default
// (glBegin, glVertex2f, glEnd), anything else in a subclass.
//
// GLU takes plain functions as callbacks, so the library registers four that
// forward to OVXtessCurrent, the callback object of the tessellation under
// way. One tessellation runs at a time: on the thread that renders, under the
// render lock.
class OVXtessCallback {
public:
    // report 1 prints tessellator errors on the standard error stream.
    constexpr explicit OVXtessCallback(int report = 0) : m_report(report) {}
    virtual ~OVXtessCallback() = default;
    OVXtessCallback(const OVXtessCallback&) = delete;
    OVXtessCallback& operator=(const OVXtessCallback&) = delete;

    // glBegin(type).
    virtual void begin(GLenum type);
    // data is the OVXpoint of the vertex: glVertex2f(x, y); nothing for null.
    virtual void vertex(void* data);
    // glEnd().
    virtual void end();
    // With report set: "GLU error #<code> (<GLU's text>)" and a newline on
    // the standard error stream. Tessellation carries on either way.
    virtual void error(GLenum code);

    int getReport() const { return m_report; }
    // The polygonizer whose tessellation runs through this object, else 0.
    OVXglyphPolygonizer* getPolygonizer() const { return m_polygonizer; }

private:
    friend class OVXglyphPolygonizer;
    int m_report;
    OVXglyphPolygonizer* m_polygonizer = nullptr;
};

// The callback object used when none is given (report 0), and the one of the
// tessellation under way (0 otherwise).
extern OVXtessCallback OVXtessDefault;
extern OVXtessCallback* OVXtessCurrent;

// Feeds the contours of one glyph to the GLU polygon tessellator, whose
// triangles go to an OVXtessCallback: every outer contour starts a polygon,
// the holes that follow it are its inner contours. Points are fed last to
// first, which turns TrueType's clockwise outer contours counter-clockwise:
// the filled glyph faces +z. Every vertex lies at z = 0; no normals.
//
// Where contours cross, the tessellator makes new vertices at the crossings
// (its combine callback); they belong to the polygonizer until its
// tessellation ends.
class OVXglyphPolygonizer {
public:
    // Uses v (owned by the caller, who gives it the glyph and vectorizes it
    // before each tessellation), or makes and owns a vectorizer when v is 0.
    explicit OVXglyphPolygonizer(OVXglyphVectorizer* v = nullptr);
    // Deletes an owned vectorizer.
    virtual ~OVXglyphPolygonizer();
    OVXglyphPolygonizer(const OVXglyphPolygonizer&) = delete;
    OVXglyphPolygonizer& operator=(const OVXglyphPolygonizer&) = delete;

    // The vectorizer's precision (OVXglyphVectorizer::setPrecision).
    void setPrecision(double p);
    // glyph := g; with an owned vectorizer, its setGlyph(g), else 1.
    int setGlyph(OVXglyph* g);
    OVXglyph* getGlyph() const { return m_glyph; }
    OVXglyphVectorizer* getVectorizer() const { return m_vectorizer; }

    // Tessellates the glyph's contours into cb (0: OVXtessDefault); an owned
    // vectorizer vectorizes first. Contours before the first outer contour
    // are not used. 0 without a loaded glyph, without a tessellator or when
    // vectorizing fails; else 1.
    int tessellate(OVXtessCallback* cb);

    // The glyph's horizontal bearing and advance in units (26.6 / 64); 0.0
    // when the glyph is not loaded.
    double bearingX() const;
    double advance() const;

    // A new vertex at (x, y) for the tessellator, kept until the tessellation
    // ends; 0 when no memory is left.
    OVXpoint* combine(double x, double y);

private:
    void feedContours(void* tess);

    OVXglyph* m_glyph = nullptr;
    OVXglyphVectorizer* m_vectorizer;
    int m_ownsVectorizer;
    std::deque<OVXpoint> m_combined;
};
