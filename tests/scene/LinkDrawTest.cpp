// Links drawn on a surfaceless EGL context: straight and curved lines, arrow
// heads and their direction, the crawling dashes of a selected link, and
// picking a link.

#include <gtest/gtest.h>

#include "scene/OVXlink.h"
#include "support/EglWindow.h"
#include "support/GlScene.h"

namespace {

bool isRed(EglContext::Rgba p) { return p.r > 250 && p.g < 5 && p.b < 5; }

// Ends at (-1.5, 0) and (1.5, 0) in the fixture's view of -2..2.
class LinkDraw : public GlScene {
protected:
    void SetUp() override
    {
        GlScene::SetUp();
        a = node(OVXp3(-1.5, 0, 0));
        b = node(OVXp3(1.5, 0, 0));
    }

    OVXobject* node(const OVXp3& at)
    {
        OVXobject* n = new OVXobject(OVX_SHAPE);
        root.attach(n, 0, 0);
        n->setPosition(at);
        return n;
    }

    OVXlink* link(int heads) { return link(heads, a, b); }
    OVXlink* link(int heads, OVXobject* from, OVXobject* to)
    {
        OVXlink* l = new OVXlink(from, to, 2.0f, OVXcolor::red, heads);
        root.attach(l, 0, 0);
        return l;
    }

    // Lit pixels in the rectangle of columns c0..c1 and rows r0..r1.
    int litIn(int c0, int c1, int r0, int r1)
    {
        int n = 0;
        for (int r = r0; r <= r1; r++) {
            std::vector<EglContext::Rgba> row = gl.row(r);
            for (int c = c0; c <= c1; c++)
                n += isBackground(row[c]) ? 0 : 1;
        }
        return n;
    }

    OVXobject* a = nullptr;
    OVXobject* b = nullptr;
};

}  // namespace

TEST_F(LinkDraw, AStraightLinkJoinsTheWorldPositionsOfItsEnds)
{
    OVXlink* l = link(0);
    frame();
    // Width 2 around y = 0: rows 31 and 32.
    for (double x : {-1.4, -0.7, 0.0, 0.7, 1.4})
        EXPECT_TRUE(isRed(at(x, 0))) << x;
    EXPECT_TRUE(isRed(atPixel(32, 31)));
    EXPECT_TRUE(isBackground(atPixel(32, 34)));
    EXPECT_TRUE(isBackground(atPixel(32, 29)));
    EXPECT_TRUE(isBackground(at(1.8, 0)));
    EXPECT_TRUE(l->getMidpoint() == OVXp3(0, 0, 0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLfloat width;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    // The ends' world positions count, wherever the link hangs.
    b->setPosition(OVXp3(1.5, 1.5, 0));
    OVXobject* holder = node(OVXp3(5, 5, 0));
    root.detach(l);
    holder->attach(l, 0, 0);
    frame();
    EXPECT_TRUE(isRed(at(0, 0.75))) << at(0, 0.75);
    EXPECT_TRUE(isBackground(at(0.75, 0)));
    EXPECT_TRUE(l->getMidpoint() == OVXp3(0, 0.75, 0));
}

TEST_F(LinkDraw, OneHeadSitsAtTheMiddlePointingAtTheEnd)
{
    // The head: apex 0.25 towards the end, base ring 0.25 behind, radius 0.2.
    // Just above the line, its wide end is lit and its tip is not.
    link(1);
    frame();
    EXPECT_TRUE(isRed(at(-0.15, 0.1))) << at(-0.15, 0.1);
    EXPECT_TRUE(isBackground(at(0.15, 0.1)));
    EXPECT_TRUE(isBackground(at(-0.15, 0.28)));
    root.deleteAllOfType(OVX_LINK);
    link(1, b, a);  // the other way round
    frame();
    EXPECT_TRUE(isRed(at(0.15, 0.1))) << at(0.15, 0.1);
    EXPECT_TRUE(isBackground(at(-0.15, 0.1)));
}

TEST_F(LinkDraw, TwoHeadsStandAboveAndBelowTheMiddle)
{
    link(2);
    frame();
    EXPECT_TRUE(isRed(at(-0.15, 0.28))) << at(-0.15, 0.28);
    EXPECT_TRUE(isRed(at(-0.15, -0.28))) << at(-0.15, -0.28);
    EXPECT_TRUE(isBackground(at(0.15, 0.28)));
}

TEST_F(LinkDraw, TheArrowScaleStretchesTheHeads)
{
    OVXlink* l = link(1);
    l->setArrowScale(OVXp3(2, 2, 2));
    frame();
    EXPECT_TRUE(isRed(at(-0.3, 0.25))) << at(-0.3, 0.25);
    l->setArrowScale(OVXp3::one);
    frame();
    EXPECT_TRUE(isBackground(at(-0.3, 0.25)));
}

TEST_F(LinkDraw, ACurvedLinkBendsTowardsItsOffset)
{
    OVXlink* l = link(0);
    l->setCurved(1);
    l->setCurveOffset(OVXp3(0, 1, 0));  // up, for a horizontal link
    frame();
    // Five segments: the middle chord runs at y = 0.72 from x = -0.228 to 0.228.
    EXPECT_TRUE(isRed(at(0, 0.72))) << at(0, 0.72);
    EXPECT_TRUE(isBackground(at(0, 0)));
    EXPECT_TRUE(isRed(at(-1.5, 0)));
    // The midpoint is the control point, not the curve's middle.
    EXPECT_TRUE(l->getMidpoint().nearlyEquals(OVXp3(0, 1, 0), 1e-12));
    // A zero offset runs straight; the midpoint is the middle again.
    l->setCurveOffset(OVXp3());
    frame();
    EXPECT_TRUE(isRed(at(0, 0)));
    EXPECT_TRUE(l->getMidpoint() == OVXp3(0, 0, 0));
}

TEST_F(LinkDraw, ACurvedLinksHeadSitsOnTheMiddleChord)
{
    OVXlink* l = link(1);
    l->setCurved(1);
    l->setCurveOffset(OVXp3(0, 1, 0));
    l->setArrowScale(OVXp3(2, 2, 2));
    frame();
    // Scaled twice: radius 0.4 over a length of 1, around (0, 0.72), tip at +x.
    EXPECT_TRUE(isRed(at(-0.2, 0.95))) << at(-0.2, 0.95);
    EXPECT_TRUE(isBackground(at(0.4, 0.95)));
    l->setArrows(0);
    frame();
    EXPECT_TRUE(isBackground(at(-0.2, 0.95)));
    // Two heads on a curve stand side by side on the same chord.
    l->setArrows(2);
    l->setArrowScale(OVXp3::one);
    frame();
    EXPECT_TRUE(isRed(at(-0.15, 0.72 + 0.28))) << at(-0.15, 1.0);
    EXPECT_TRUE(isRed(at(-0.15, 0.72 - 0.28))) << at(-0.15, 0.44);
}

TEST_F(LinkDraw, ASelectedLinkCrawlsInDashesWithWireframeHeads)
{
    OVXlink* l = link(1);
    l->setArrowScale(OVXp3(3, 3, 3));
    frame();
    int solidHead = litIn(20, 44, 34, 45);
    std::vector<EglContext::Rgba> solidLine = gl.row(32);
    l->setSelected(1);
    frame();
    EXPECT_EQ(l->getDash(), 0xe1e1);  // 0xf0f0 turned left by one bit
    std::vector<EglContext::Rgba> first = gl.row(32);
    frame();
    EXPECT_EQ(l->getDash(), 0xc3c3);
    std::vector<EglContext::Rgba> second = gl.row(32);
    // Straight lines dash in runs of 3 pixels per bit: 12 on, 12 off.
    int lit = 0, moved = 0;
    for (int c = 9; c < 24; c++) {  // from the start to the head
        lit += isRed(first[c]) ? 1 : 0;
        moved += isRed(first[c]) != isRed(second[c]) ? 1 : 0;
        EXPECT_TRUE(isRed(solidLine[c]));
    }
    EXPECT_GE(lit, 3);
    EXPECT_LE(lit, 12);
    EXPECT_GE(moved, 2);
    // The heads are drawn as wire frames.
    int wireHead = litIn(20, 44, 34, 45);
    EXPECT_GT(wireHead, 0);
    EXPECT_LT(wireHead, solidHead / 2);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

TEST_F(LinkDraw, ALinkWithoutAnEndDrawsNothing)
{
    link(1, a, nullptr)->setSelected(1);
    frame();
    for (int r = 0; r < kSize; r += 4)
        for (int c = 0; c < kSize; c += 4)
            EXPECT_TRUE(isBackground(atPixel(c, r)));
}

// ---- in a window ---------------------------------------------------------------------------

TEST(LinkPick, ALinkIsPickedByItsLine)
{
    EglWindow w(64, 64);
    ASSERT_TRUE(w.ok());
    OVXobject* a = new OVXobject(OVX_SHAPE);
    OVXobject* b = new OVXobject(OVX_SHAPE);
    w.scene->add(a, nullptr, 0);
    w.scene->add(b, nullptr, 0);
    a->setPosition(OVXp3(-1, 0.5, 0));
    b->setPosition(OVXp3(1, 0.5, 0));
    OVXlink* l = new OVXlink(a, b, 3.0f, OVXcolor::red, 0);
    w.scene->add(l, nullptr, 0);
    w.paint();
    // y = 0.5 at 5 units with a 45 degree view: 0.5 / (5 tan 22.5) * 32 =
    // 7.7 pixels above the centre, so row 24 counted from the top.
    EXPECT_EQ(OVXpick(w.context, 32, 24, 3, 3), l);
    EXPECT_EQ(OVXpick(w.context, 32, 45, 3, 3), nullptr);
}
