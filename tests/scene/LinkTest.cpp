// Links without GL: the head frame, the curve and its head, the control point,
// and the head count, segments and colour settings.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/OVXlink.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"

namespace {

constexpr double kEps = 1e-9;

void expectNear(const OVXp3& got, const OVXp3& want, double eps = kEps)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The world frame of a head at `at` for a link from p0 to p3.
OVXmatrixStack headFrame(const OVXp3& at, const OVXp3& p0, const OVXp3& p3)
{
    OVXmatrixStack m;
    m.translate(at);
    OVXlink::headRotation(m, p0.directionAngles(p3));
    return m;
}

OVXp3 unit(const OVXp3& v)
{
    OVXp3 u = v;
    u.normalize();
    return u;
}

}  // namespace

// ---- the head frame ----------------------------------------------------------------------

TEST(LinkGeometry, AHeadPointsAtTheEndNodeFromTheMiddle)
{
    // The head's apex is (0, 0.25, 0) and its base ring lies at y = -0.25.
    struct {
        OVXp3 p0, p3;
    } cases[] = {
        {{0, 0, 0}, {2, 0, 0}},   {{2, 0, 0}, {0, 0, 0}},  {{0, 0, 0}, {0, 0, 3}},
        {{1, 2, 3}, {4, -2, 5}},  {{0, 0, 0}, {1, 1, 0}},  {{-1, 0.5, 2}, {-3, 4, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p0.x << "," << c.p0.y << "," << c.p0.z << ") -> ("
                                        << c.p3.x << "," << c.p3.y << "," << c.p3.z << ")");
        OVXp3 m = (c.p0 + c.p3) / 2.0;
        OVXp3 dir = unit(c.p3 - c.p0);
        OVXmatrixStack frame = headFrame(m, c.p0, c.p3);
        expectNear(frame.transformPoint(OVXp3(0, 0.25, 0)), m + dir * 0.25);
        expectNear(frame.transformPoint(OVXp3(0, -0.25, 0)), m - dir * 0.25);
        // The frame's x axis is perpendicular to the line and lies in the
        // vertical plane through it.
        OVXp3 x = frame.transformPoint(OVXp3(1, 0, 0)) - m;
        EXPECT_NEAR(x.length(), 1.0, kEps);
        EXPECT_NEAR(x.dot(dir), 0.0, kEps);
        EXPECT_NEAR(x.dot(unit(dir.cross(OVXp3(0, 1, 0)))), 0.0, kEps);
    }
}

TEST(LinkGeometry, AHorizontalLinksHeadFrameHasWorldUpAsItsXAxis)
{
    // Two heads stand 0.175 along the head frame's x axis either side of the
    // middle: above and below a horizontal line.
    for (const OVXp3& end : {OVXp3(2, 0, 0), OVXp3(-2, 0, 0), OVXp3(0, 0, 2), OVXp3(1, 0, -1)}) {
        OVXmatrixStack frame = headFrame(OVXp3(), OVXp3(), end);
        expectNear(frame.transformPoint(OVXp3(0.175, 0, 0)), OVXp3(0, 0.175, 0));
        expectNear(frame.transformPoint(OVXp3(-0.175, 0, 0)), OVXp3(0, -0.175, 0));
    }
}

TEST(LinkGeometry, ALinkBetweenTwoNodesAtOnePointPointsItsHeadAlongMinusX)
{
    const OVXp3 p(1, 2, 3);
    EXPECT_TRUE(p.directionAngles(p) == OVXp3(0, 0, 0));
    OVXmatrixStack frame = headFrame(p, p, p);
    expectNear(frame.transformPoint(OVXp3(0, 0.25, 0)), p + OVXp3(-0.25, 0, 0));
}

// ---- the curve ----------------------------------------------------------------------------

TEST(LinkGeometry, TheCurveIsTheCubicBezierThroughItsControlPoints)
{
    // From (0,0,0) to (4,0,0) with both inner control points at K = (2,1,0):
    // x(t) = 6t - 6t^2 + 4t^3, y(t) = 3t(1 - t).
    const OVXp3 p0(0, 0, 0), k(2, 1, 0), p3(4, 0, 0);
    std::vector<OVXp3> points = OVXlink::curvePoints(p0, k, k, p3, 5);
    const OVXp3 want[6] = {{0, 0, 0},         {0.992, 0.48, 0}, {1.696, 0.72, 0},
                           {2.304, 0.72, 0}, {3.008, 0.48, 0}, {4, 0, 0}};
    ASSERT_EQ(points.size(), 6u);
    for (int i = 0; i < 6; i++)
        expectNear(points[i], want[i], 1e-12);
    // A general curve against the Bernstein form, with many segments.
    const OVXp3 a(1, -2, 0.5), b(3, 4, -1), c(-2, 5, 2), d(6, 0, 1);
    points = OVXlink::curvePoints(a, b, c, d, 64);
    ASSERT_EQ(points.size(), 65u);
    for (int i = 0; i <= 64; i++) {
        double t = i / 64.0, u = 1 - t;
        OVXp3 bern = a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
        expectNear(points[i], bern, 1e-9);
    }
}

TEST(LinkGeometry, TheCurvesHeadSitsOnTheMiddleChord)
{
    const OVXp3 p0(0, 0, 0), k(2, 1, 0), p3(4, 0, 0);
    OVXp3 at, angles;
    // Five segments: the chord from t = 0.4 to t = 0.6.
    OVXlink::curveHead(p0, k, k, p3, 5, at, angles);
    expectNear(at, OVXp3(2.0, 0.72, 0), 1e-12);
    expectNear(angles, OVXp3(1.696, 0.72, 0).directionAngles(OVXp3(2.304, 0.72, 0)));
    // An even count: the chord just past the middle, from t = 2/4 to 3/4.
    std::vector<OVXp3> q = OVXlink::curvePoints(p0, k, k, p3, 4);
    OVXlink::curveHead(p0, k, k, p3, 4, at, angles);
    expectNear(at, (q[2] + q[3]) / 2.0, 1e-12);
    // One segment: the whole chord.
    OVXlink::curveHead(p0, k, k, p3, 1, at, angles);
    expectNear(at, OVXp3(2, 0, 0), 1e-12);
}

TEST(LinkGeometry, TheControlPointTurnsTheOffsetIntoTheLinksFrame)
{
    // A horizontal link along +x: offset x runs from the end towards the
    // start, y is world up, z the horizontal perpendicular.
    const OVXp3 p0(0, 0, 0), p3(4, 0, 0), m(2, 0, 0);
    expectNear(OVXlink::controlPoint(p0, p3, OVXp3(1, 0, 0)), m + OVXp3(-1, 0, 0));
    expectNear(OVXlink::controlPoint(p0, p3, OVXp3(0, 1, 0)), m + OVXp3(0, 1, 0));
    expectNear(OVXlink::controlPoint(p0, p3, OVXp3(0, 0, 1)), m + OVXp3(0, 0, -1));
    // Along +z the offset turns with the line: x towards the start again.
    expectNear(OVXlink::controlPoint(OVXp3(0, 0, 0), OVXp3(0, 0, 4), OVXp3(1, 0, 0)),
               OVXp3(0, 0, 1));
    // The graph views' offsets (0, 0.5 sin a, 0.5 cos a) keep their distance.
    for (double a : {0.0, 1.0, 2.5}) {
        OVXp3 k = OVXlink::controlPoint(OVXp3(1, 1, 1), OVXp3(-2, 1, 3),
                                        OVXp3(0, 0.5 * std::sin(a), 0.5 * std::cos(a)));
        EXPECT_NEAR((k - OVXp3(-0.5, 1, 2)).length(), 0.5, kEps);
    }
    expectNear(OVXlink::controlPoint(p0, p3, OVXp3()), m);
}

// ---- settings --------------------------------------------------------------------------------

TEST(Link, HeadCountsBuildConesOnOneMaterialOfTheColour)
{
    OVXobject a(OVX_SHAPE), b(OVX_SHAPE);
    const OVXcolor orange(1, 0.5, 0);
    struct {
        int heads;
        bool first, second;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, false}, {-1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heads);
        OVXlink link(&a, &b, 2.0f, orange, c.heads);
        EXPECT_EQ(link.getType(), OVX_LINK);
        EXPECT_EQ(link.getArrows(), c.heads);
        EXPECT_EQ(link.getHead(0) != nullptr, c.first);
        EXPECT_EQ(link.getHead(1) != nullptr, c.second);
        EXPECT_EQ(link.getHeadMaterial() != nullptr, c.first);
        if (c.first) {
            OVXcone* h = link.getHead(0);
            EXPECT_EQ(h->getReferenceCount(), 1);
            // Six slices, radius 0.2, height 0.5, centred on its box.
            EXPECT_EQ(h->getVertexCount(), 7);
            expectNear(h->getExtent(), OVXp3(0.4, 0.5, 0.4 * std::sin(M_PI / 3)), 1e-9);
            EXPECT_NEAR(h->getVertex(6)->position.y, 0.25, 1e-12);
            EXPECT_TRUE(link.getHeadMaterial()->getAmbient() == orange);
            EXPECT_TRUE(link.getHeadMaterial()->getDiffuse() == orange);
            EXPECT_EQ(h->getPolygon(0)->getAttribute(), link.getHeadMaterial());
        }
        if (c.second) {
            EXPECT_EQ(link.getHead(1)->getPolygon(0)->getAttribute(), link.getHeadMaterial());
        }
    }
}

TEST(Link, SettingsAndTheirDefaults)
{
    OVXobject a(OVX_SHAPE), b(OVX_SHAPE);
    OVXlink link(&a, &b, 2.0f, OVXcolor::red, 1);
    EXPECT_EQ(link.getFrom(), &a);
    EXPECT_EQ(link.getTo(), &b);
    EXPECT_EQ(link.getWidth(), 2.0f);
    link.getWidth() = 3.0f;
    EXPECT_EQ(link.getWidth(), 3.0f);
    EXPECT_EQ(link.getSegments(), 5);
    EXPECT_EQ(link.isCurved(), 0);
    EXPECT_EQ(link.getDash(), 0xf0f0);
    EXPECT_TRUE(link.getArrowScale() == OVXp3::one);
    EXPECT_TRUE(link.getCurveOffset() == OVXp3::zero);
    EXPECT_TRUE(link.getMidpoint() == OVXp3::zero);
    for (auto [n, want] : {std::pair{8, 8}, {1, 1}, {0, 5}, {-3, 5}}) {
        link.setSegments(n);
        EXPECT_EQ(link.getSegments(), want) << n;
    }
    // The colour reaches the heads' material in place.
    OVXmaterial* m = link.getHeadMaterial();
    link.setColor(OVXcolor::blue);
    EXPECT_EQ(link.getHeadMaterial(), m);
    EXPECT_TRUE(m->getAmbient() == OVXcolor::blue);
    EXPECT_TRUE(m->getDiffuse() == OVXcolor::blue);
    EXPECT_TRUE(link.getColor() == OVXcolor::blue);
    // Rebuilt heads take the current colour; no heads leaves no material.
    link.setArrows(2);
    EXPECT_TRUE(link.getHeadMaterial()->getAmbient() == OVXcolor::blue);
    link.setArrows(0);
    EXPECT_EQ(link.getHead(0), nullptr);
    EXPECT_EQ(link.getHead(1), nullptr);
    EXPECT_EQ(link.getHeadMaterial(), nullptr);
    link.setColor(OVXcolor::green);  // no material to reach
    EXPECT_TRUE(link.getColor() == OVXcolor::green);
}

TEST(Link, LinksOfOneColourShareOneHeadUntilOneIsRecoloured)
{
    OVXobject a(OVX_SHAPE), b(OVX_SHAPE);
    const OVXcolor teal(0, 0.5, 0.5), plum(0.5, 0, 0.5);
    auto* first = new OVXlink(&a, &b, 2.0f, teal, 1);
    OVXlink second(&a, &b, 2.0f, teal, 2);
    OVXcone* cone = first->getHead(0);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(second.getHead(0), cone);
    EXPECT_EQ(second.getHead(1), cone);
    EXPECT_EQ(second.getHeadMaterial(), first->getHeadMaterial());
    EXPECT_EQ(cone->getReferenceCount(), 2);
    // A shared head keeps its colour: the recoloured link takes another.
    second.setColor(plum);
    EXPECT_NE(second.getHead(0), cone);
    EXPECT_EQ(second.getHead(1), second.getHead(0));
    EXPECT_TRUE(second.getHeadMaterial()->getDiffuse() == plum);
    EXPECT_TRUE(first->getHeadMaterial()->getDiffuse() == teal);
    EXPECT_EQ(cone->getReferenceCount(), 1);
    // The last holder gone, a new link of that colour makes a fresh head
    // that the plum one does not share.
    delete first;
    OVXlink third(&a, &b, 2.0f, teal, 1);
    EXPECT_EQ(third.getHead(0)->getReferenceCount(), 1);
    EXPECT_TRUE(third.getHeadMaterial()->getDiffuse() == teal);
    OVXlink fourth(&a, &b, 2.0f, plum, 1);
    EXPECT_EQ(fourth.getHead(0), second.getHead(0));
}

// The head a link of one colour found serves the next link of that colour
// only while it still has that colour: a head that went, or that a lone
// holder recoloured, is not handed out again.
TEST(Link, ANewLinkNeverTakesAHeadThatLeftItsColour)
{
    OVXobject a(OVX_SHAPE), b(OVX_SHAPE);
    const OVXcolor olive(0.5, 0.5, 0), navy(0, 0, 0.5);
    auto* alone = new OVXlink(&a, &b, 2.0f, olive, 1);
    OVXcone* recoloured = alone->getHead(0);
    alone->setColor(navy);
    ASSERT_EQ(alone->getHead(0), recoloured);
    OVXlink after(&a, &b, 2.0f, olive, 1);
    EXPECT_NE(after.getHead(0), recoloured);
    EXPECT_TRUE(after.getHeadMaterial()->getDiffuse() == olive);
    EXPECT_TRUE(alone->getHeadMaterial()->getDiffuse() == navy);
    delete alone;
    OVXlink navyAgain(&a, &b, 2.0f, navy, 2);
    EXPECT_EQ(navyAgain.getHead(0)->getReferenceCount(), 1);
    EXPECT_TRUE(navyAgain.getHeadMaterial()->getDiffuse() == navy);
    // The last link made goes, and its head with it.
    const OVXcolor rust(0.7, 0.3, 0.1);
    delete new OVXlink(&a, &b, 2.0f, rust, 1);
    OVXlink rustAgain(&a, &b, 2.0f, rust, 1);
    EXPECT_EQ(rustAgain.getHead(0)->getReferenceCount(), 1);
    EXPECT_TRUE(rustAgain.getHeadMaterial()->getDiffuse() == rust);
}

TEST(Link, ATransformPassRendersTheSiblingsButNotTheLink)
{
    OVXobject root(OVX_ROOT);
    OVXobject* a = new OVXobject(OVX_SHAPE);
    OVXobject* b = new OVXobject(OVX_SHAPE);
    root.attach(a, 0, 0);
    root.attach(b, 0, 0);
    OVXlink* link = new OVXlink(a, b, 1.0f, OVXcolor::red, 0);
    root.attach(link, 0, 0);
    OVXobject* label = new OVXobject(OVX_TEXTLABEL);
    link->attach(label, 1, 0);
    label->setPosition(OVXp3(1, 2, 3));
    // The label's world values come from the frame the link was given.
    expectNear(label->getPosition(0), OVXp3(1, 2, 3));
    OVXmatrixStack stack;
    stack.translate(OVXp3(10, 0, 0));
    link->render(stack, nullptr, 0);
    expectNear(label->getPosition(0), OVXp3(11, 2, 3));
    EXPECT_EQ(stack.depth(), 0);
}
