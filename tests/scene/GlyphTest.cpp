// Glyph outlines without a font and without GL: hand-built outlines through
// the vectorizer (contour walk, arcs, orientation, nesting) and the GLU
// tessellator, whose output a recording callback collects.

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <set>
#include <vector>

#include "scene/OVXglyph.h"
#include "scene/OVXglyphPolygonizer.h"

namespace {

// One outline point in whole units (stored as 26.6) and its on-curve bit.
struct Pt {
    double x, y;
    bool on = true;
};

// A glyph made from contours of points, with advance and bearing in units.
struct HandGlyph {
    explicit HandGlyph(std::vector<std::vector<Pt>> contours, double bearing = 0, double advance = 0)
    {
        for (const auto& c : contours) {
            for (const Pt& p : c) {
                points.push_back({static_cast<FT_Pos>(std::lround(p.x * 64)),
                                  static_cast<FT_Pos>(std::lround(p.y * 64))});
                tags.push_back(p.on ? 1 : 0);
            }
            ends.push_back(static_cast<short>(points.size() - 1));
        }
        FT_Outline o{};
        o.n_points = static_cast<decltype(o.n_points)>(points.size());
        o.n_contours = static_cast<decltype(o.n_contours)>(ends.size());
        o.points = points.data();
        o.tags = reinterpret_cast<decltype(o.tags)>(tags.data());
        o.contours = reinterpret_cast<decltype(o.contours)>(ends.data());
        FT_Glyph_Metrics m{};
        m.horiBearingX = std::lround(bearing * 64);
        m.horiAdvance = std::lround(advance * 64);
        loaded = glyph.setOutline('x', o, m);
    }
    std::vector<FT_Vector> points;
    std::vector<unsigned char> tags;
    std::vector<short> ends;
    OVXglyph glyph{nullptr};
    int loaded;
};

// Squares: TrueType draws outer contours clockwise (y up), holes the other way.
std::vector<Pt> clockwise(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}
std::vector<Pt> counterClockwise(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

void expectPoints(const OVXcontour* c, const std::vector<OVXpoint>& want, double eps = 1e-9)
{
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->count(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_NEAR(c->points()[i].x, want[i].x, eps) << i;
        EXPECT_NEAR(c->points()[i].y, want[i].y, eps) << i;
    }
}

// Collects the tessellator's output as triangles, and its errors.
struct Recorder : OVXtessCallback {
    void begin(GLenum t) override
    {
        type = t;
        strip.clear();
        begins++;
    }
    void vertex(void* data) override
    {
        ASSERT_NE(data, nullptr);
        strip.push_back(*static_cast<OVXpoint*>(data));
        pointers.insert(data);
    }
    void end() override
    {
        size_t n = strip.size();
        for (size_t i = 2; i < n; i++) {
            if (type == GL_TRIANGLES && i % 3 == 2)
                add(strip[i - 2], strip[i - 1], strip[i]);
            else if (type == GL_TRIANGLE_FAN)
                add(strip[0], strip[i - 1], strip[i]);
            else if (type == GL_TRIANGLE_STRIP && i % 2 == 0)
                add(strip[i - 2], strip[i - 1], strip[i]);
            else if (type == GL_TRIANGLE_STRIP)  // every other one turns the other way
                add(strip[i - 1], strip[i - 2], strip[i]);
        }
        ends++;
    }
    void error(GLenum code) override { errors.push_back(code); }

    void add(const OVXpoint& a, const OVXpoint& b, const OVXpoint& c)
    {
        double signedArea = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        area += std::fabs(signedArea);
        if (signedArea < -1e-12)
            clockwiseTriangles++;
        triangles++;
    }

    GLenum type = 0;
    std::vector<OVXpoint> strip;
    std::set<void*> pointers;
    std::vector<GLenum> errors;
    double area = 0;
    int begins = 0, ends = 0, triangles = 0, clockwiseTriangles = 0;
};

// Vectorizes and tessellates g into r.
void tessellate(HandGlyph& g, Recorder& r, double precision = 4.0)
{
    OVXglyphPolygonizer p;
    p.setPrecision(precision);
    EXPECT_EQ(p.setGlyph(&g.glyph), 1);
    EXPECT_EQ(p.tessellate(&r), 1);
    EXPECT_EQ(OVXtessCurrent, nullptr);
    EXPECT_EQ(r.getPolygonizer(), nullptr);
}

}  // namespace

// ---- contours ----------------------------------------------------------------------------

TEST(Contour, PointsGrowTheArrayByHalfAndDropNearDuplicates)
{
    OVXcontour c;
    EXPECT_EQ(c.capacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 41; i++) {
        c.addPoint(i, i % 2);
        if (capacities.empty() || capacities.back() != c.capacity())
            capacities.push_back(c.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{8, 12, 18, 27, 40, 60}));
    EXPECT_EQ(c.count(), 41);
    EXPECT_EQ(c.minX(), 0);
    EXPECT_EQ(c.maxX(), 40);
    EXPECT_EQ(c.minY(), 0);
    EXPECT_EQ(c.maxY(), 1);

    OVXcontour d;
    d.addPoint(1, 1);
    d.addPoint(1 + 5e-9, 1 - 5e-9);  // closer than 1e-8: dropped
    d.addPoint(1 + 2e-8, 1);
    EXPECT_EQ(d.count(), 2);
}

TEST(Contour, TheSignedAreaGivesTheOrientation)
{
    OVXcontour cw, ccw, single;
    for (const Pt& p : clockwise(0, 0, 3, 2))
        cw.addPoint(p.x, p.y);
    for (const Pt& p : counterClockwise(0, 0, 3, 2))
        ccw.addPoint(p.x, p.y);
    single.addPoint(5, 5);
    for (OVXcontour* c : {&cw, &ccw, &single})
        c->finish();
    EXPECT_DOUBLE_EQ(cw.area(), -6.0);
    EXPECT_EQ(cw.isClockwise(), 1);
    EXPECT_DOUBLE_EQ(ccw.area(), 6.0);
    EXPECT_EQ(ccw.isClockwise(), 0);
    EXPECT_EQ(single.area(), 0.0);
    EXPECT_EQ(single.isClockwise(), 0);
}

// ---- the contour walk --------------------------------------------------------------------

TEST(GlyphVectorizer, ASquareOfOnCurvePointsStaysAsItIs)
{
    HandGlyph g({clockwise(0, 0, 10, 10)});
    ASSERT_EQ(g.loaded, 1);
    OVXglyphVectorizer v;
    ASSERT_EQ(v.setGlyph(&g.glyph), 1);
    ASSERT_EQ(v.contourCount(), 1);
    EXPECT_EQ(v.getContour(0)->count(), 0);  // empty until vectorized
    ASSERT_EQ(v.vectorize(), 1);
    expectPoints(v.getContour(0), {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_DOUBLE_EQ(v.getContour(0)->area(), -100.0);
    EXPECT_EQ(v.getContour(0)->isClockwise(), 1);
    EXPECT_EQ(v.getContour(1), nullptr);
    EXPECT_EQ(v.getContour(-1), nullptr);
    EXPECT_EQ(v.vectorizeContour(1), 0);
}

TEST(GlyphVectorizer, ArcsAreSubdividedToThePrecision)
{
    // An arc from (0,0) over the control point (10,10) to (20,0):
    // x = 20t, y = 20t(1 - t). Its control triangle spans 20 units, so at
    // precision 4 it gets n = 5 pieces: 4 inner points.
    HandGlyph big({{{0, 0}, {10, 10, false}, {20, 0}}});
    OVXglyphVectorizer v;
    v.setPrecision(4.0);
    ASSERT_EQ(v.setGlyph(&big.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    expectPoints(v.getContour(0), {{0, 0}, {4, 3.2}, {8, 4.8}, {12, 4.8}, {16, 3.2}, {20, 0}});
    // Spanning less than 1.5 x precision (n <= 1): the arc is its chord.
    HandGlyph small({{{0, 0}, {2.5, 2.5, false}, {5, 0}}});
    ASSERT_EQ(v.setGlyph(&small.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    expectPoints(v.getContour(0), {{0, 0}, {5, 0}});
    // A finer precision subdivides the small arc too: n = int(5/1 + 0.5) = 5.
    v.setPrecision(1.0);
    ASSERT_EQ(v.vectorize(), 1);
    EXPECT_EQ(v.getContour(0)->count(), 6);
}

TEST(GlyphVectorizer, ArcsBetweenControlPointsStartAtTheMidpoints)
{
    // Every bit clear: arcs run from midpoint to midpoint around each control
    // point; the arc around the first point is not generated.
    HandGlyph g({{{0, 0, false}, {0, 10, false}, {10, 10, false}, {10, 0, false}}});
    OVXglyphVectorizer v;
    ASSERT_EQ(v.setGlyph(&g.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);  // precision 4: each 5-unit arc is one chord
    expectPoints(v.getContour(0), {{0, 5}, {5, 10}, {10, 5}});
    v.setPrecision(1.0);
    ASSERT_EQ(v.vectorize(), 1);
    const OVXcontour* c = v.getContour(0);
    ASSERT_EQ(c->count(), 15);  // three arcs, each its start and 4 inner points
    // The first arc: from (0,5) over (0,10) to (5,10), at t = 0.2.
    EXPECT_NEAR(c->points()[1].x, 0.2, 1e-12);
    EXPECT_NEAR(c->points()[1].y, 0.64 * 5 + 0.32 * 10 + 0.04 * 10, 1e-12);
}

TEST(GlyphVectorizer, MixedContoursAddEveryOnCurvePointOnce)
{
    // on, off, on, on: the arc's end point is added by the next on-on step.
    HandGlyph g({{{0, 0}, {0, 2, false}, {2, 2}, {2, 0}}});
    OVXglyphVectorizer v;
    ASSERT_EQ(v.setGlyph(&g.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    expectPoints(v.getContour(0), {{0, 0}, {2, 2}, {2, 0}});
    // Two equal points in a row are stored once.
    HandGlyph dup({{{0, 0}, {0, 0}, {4, 0}, {4, 4}}});
    ASSERT_EQ(v.setGlyph(&dup.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    expectPoints(v.getContour(0), {{0, 0}, {4, 0}, {4, 4}});
    // A contour of one point yields none.
    HandGlyph dot({{{3, 3}}, clockwise(0, 0, 1, 1)});
    ASSERT_EQ(v.setGlyph(&dot.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    EXPECT_EQ(v.contourCount(), 2);
}

TEST(GlyphVectorizer, PrecisionHasAFloorAndBadOutlinesAreRefused)
{
    OVXglyphVectorizer v;
    EXPECT_EQ(v.getPrecision(), 4.0);
    v.setPrecision(0.001);
    EXPECT_EQ(v.getPrecision(), 0.01);
    v.setPrecision(-5);
    EXPECT_EQ(v.getPrecision(), 0.01);
    EXPECT_EQ(v.setGlyph(nullptr), 0);
    OVXglyph unloaded(nullptr);
    EXPECT_EQ(v.setGlyph(&unloaded), 0);
    EXPECT_EQ(v.contourCount(), 0);
    // Contour ends that fall back or run past the points.
    FT_Vector pts[3] = {{0, 0}, {64, 0}, {64, 64}};
    unsigned char tags[3] = {1, 1, 1};
    for (std::vector<short> ends : {std::vector<short>{2, 1}, {3}, {1, 1}, {-1}}) {
        FT_Outline o{};
        o.n_points = 3;
        o.n_contours = static_cast<decltype(o.n_contours)>(ends.size());
        o.points = pts;
        o.tags = reinterpret_cast<decltype(o.tags)>(tags);
        o.contours = reinterpret_cast<decltype(o.contours)>(ends.data());
        OVXglyph g(nullptr);
        EXPECT_EQ(g.setOutline('x', o, FT_Glyph_Metrics{}), 0);
        EXPECT_EQ(g.isLoaded(), 0);
    }
}

TEST(GlyphVectorizer, HugeArcsAreCappedAtAFixedNumberOfPoints)
{
    HandGlyph g({{{0, 0}, {20000, 20000, false}, {40000, 0}}});
    OVXglyphVectorizer v;
    v.setPrecision(0.01);
    ASSERT_EQ(v.setGlyph(&g.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    EXPECT_EQ(v.getContour(0)->count(), OVXglyphVectorizer::maxArcPoints + 2);
}

// ---- nesting -----------------------------------------------------------------------------

TEST(GlyphVectorizer, HolesFollowTheOuterContourThatContainsThem)
{
    // Outline order: outer A, outer B, hole of B, hole of A, a stray
    // counter-clockwise contour inside neither.
    HandGlyph g({clockwise(0, 0, 10, 10), clockwise(20, 0, 30, 10), counterClockwise(22, 2, 28, 8),
                 counterClockwise(2, 2, 8, 8), counterClockwise(40, 0, 45, 5)});
    OVXglyphVectorizer v;
    ASSERT_EQ(v.setGlyph(&g.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    ASSERT_EQ(v.contourCount(), 5);
    const double firstX[5] = {0, 2, 20, 22, 40};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(v.getContour(i)->points()[0].x, firstX[i]) << i;
}

TEST(GlyphVectorizer, AHoleMustLieInsideTheOutlineNotJustItsBox)
{
    // An L-shaped outer contour; the square in its notch lies inside its box
    // but outside the L, so it stays at the end.
    std::vector<Pt> ell = {{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}};
    HandGlyph g({counterClockwise(6, 6, 9, 9), ell, counterClockwise(1, 1, 3, 3)});
    OVXglyphVectorizer v;
    ASSERT_EQ(v.setGlyph(&g.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    ASSERT_EQ(v.getContour(0)->count(), 6);  // the L first
    EXPECT_EQ(v.getContour(1)->points()[0].x, 1);
    EXPECT_EQ(v.getContour(2)->points()[0].x, 6);
}

// ---- tessellation --------------------------------------------------------------------------

TEST(GlyphPolygonizer, AnOuterContourWithAHoleFillsTheRing)
{
    HandGlyph g({clockwise(0, 0, 10, 10), counterClockwise(2, 2, 8, 8)}, 1.5, 12);
    Recorder r;
    tessellate(g, r);
    EXPECT_NEAR(r.area, 100 - 36, 1e-9);
    EXPECT_EQ(r.begins, r.ends);
    EXPECT_TRUE(r.errors.empty());
    // Fed backwards, the clockwise outline comes out facing +z.
    EXPECT_EQ(r.clockwiseTriangles, 0);
    // Every vertex is a point record of the contours.
    EXPECT_EQ(r.pointers.size(), 8u);
}

TEST(GlyphPolygonizer, SeparateOuterContoursAreSeparatePolygons)
{
    HandGlyph g({clockwise(0, 0, 10, 10), clockwise(20, 0, 25, 4)});
    Recorder r;
    tessellate(g, r);
    EXPECT_NEAR(r.area, 100 + 20, 1e-9);
    EXPECT_EQ(r.clockwiseTriangles, 0);
}

TEST(GlyphPolygonizer, StrayInnerContoursJoinTheLastPolygon)
{
    // Counter-clockwise contours inside no clockwise one are nested last and
    // fed as inner contours of the last polygon; the odd winding rule fills
    // them where they lie outside it.
    HandGlyph g({counterClockwise(50, 50, 60, 60), clockwise(0, 0, 10, 10),
                 counterClockwise(20, 0, 22, 5)});
    Recorder r;
    tessellate(g, r);
    EXPECT_NEAR(r.area, 100 + 100 + 10, 1e-9);
    // No clockwise contour at all: nothing is drawn, and that is no failure.
    HandGlyph none({counterClockwise(0, 0, 10, 10)});
    Recorder empty;
    tessellate(none, empty);
    EXPECT_EQ(empty.begins, 0);
    EXPECT_EQ(empty.area, 0);
}

TEST(GlyphPolygonizer, CrossingContoursAreCombinedNotDropped)
{
    // A counter-clockwise square that crosses the outer square's right edge:
    // the tessellator needs new vertices at the two crossings.
    HandGlyph g({clockwise(0, 0, 10, 10), counterClockwise(5, 2, 15, 8)});
    Recorder r;
    tessellate(g, r);
    EXPECT_TRUE(r.errors.empty());
    // Odd winding: both squares less twice their 5 x 6 overlap.
    // GLU computes the crossings in floats.
    EXPECT_NEAR(r.area, 100 + 60 - 2 * 30, 1e-5);
    EXPECT_GT(r.pointers.size(), 8u);  // the crossings are new records
}

TEST(GlyphPolygonizer, AGlyphWithoutContoursDrawsNothing)
{
    HandGlyph space({}, 0, 5);
    Recorder r;
    tessellate(space, r);
    EXPECT_EQ(r.begins, 0);
}

TEST(GlyphPolygonizer, FailuresAndTheGlyphsMetrics)
{
    OVXglyphPolygonizer p;
    Recorder r;
    EXPECT_EQ(p.tessellate(&r), 0);  // no glyph
    EXPECT_EQ(p.bearingX(), 0.0);
    EXPECT_EQ(p.advance(), 0.0);
    OVXglyph unloaded(nullptr);
    EXPECT_EQ(p.setGlyph(&unloaded), 0);
    EXPECT_EQ(p.tessellate(&r), 0);  // no outline
    HandGlyph g({clockwise(0, 0, 1, 1)}, 0.25, 1.5);
    EXPECT_EQ(p.setGlyph(&g.glyph), 1);
    EXPECT_EQ(p.bearingX(), 0.25);
    EXPECT_EQ(p.advance(), 1.5);
}

TEST(GlyphPolygonizer, ASharedVectorizerIsPreparedByItsOwner)
{
    HandGlyph g({clockwise(0, 0, 4, 4)});
    OVXglyphVectorizer v;
    OVXglyphPolygonizer p(&v);
    EXPECT_EQ(p.getVectorizer(), &v);
    // setGlyph does not touch a vectorizer it does not own.
    EXPECT_EQ(p.setGlyph(&g.glyph), 1);
    EXPECT_EQ(v.contourCount(), 0);
    ASSERT_EQ(v.setGlyph(&g.glyph), 1);
    ASSERT_EQ(v.vectorize(), 1);
    Recorder r;
    EXPECT_EQ(p.tessellate(&r), 1);
    EXPECT_NEAR(r.area, 16, 1e-9);
}

TEST(TessCallback, ErrorsArePrintedOnlyWhenReported)
{
    OVXtessCallback quiet(0), loud(1);
    testing::internal::CaptureStderr();
    quiet.error(GLU_TESS_NEED_COMBINE_CALLBACK);
    loud.error(GLU_TESS_NEED_COMBINE_CALLBACK);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "GLU error #100156 (need combine callback)\n");
    EXPECT_EQ(OVXtessDefault.getReport(), 0);
}
