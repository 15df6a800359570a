// Manipulator widgets drawn on a surfaceless EGL context: the target's
// geometry at the widget's scale and the handles of each mode.

#include <gtest/gtest.h>

#include <cstdlib>

#include "scene/OVXprimitives.h"
#include "scene/OVXwidget.h"
#include "support/GlScene.h"

namespace {

bool near(EglContext::Rgba p, int r, int g, int b)
{
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}

// A red unit cube as the target (not in the tree: the widget draws its
// geometry) and a widget on it, seen along -z.
class WidgetDraw : public GlScene {
protected:
    void SetUp() override
    {
        GlScene::SetUp();
        target = new OVXshape(new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor::red)), OVXp3(),
                              OVXquaternion(), OVXp3::one);
    }
    void TearDown() override { delete target; }

    OVXwidget* widget(int mode)
    {
        OVXwidget* w = new OVXwidget(target, mode);
        root.attach(w, 0, 0);
        return w;
    }

    OVXshape* target = nullptr;
};

// Points of the handles in the view (x, y) and their colours.
const double kBoxEdge[2] = {0.53, 0.28};  // just outside the cube's right edge
const double kTick[2] = {0.62, 0.62};     // on the corner tick (0.5,0.5) - (0.75,0.75)
const double kCircle[2] = {0.53, 0.53};   // the xy circle at 45 degrees

}  // namespace

TEST_F(WidgetDraw, TranslateModeDrawsTheBoxAndTheAxes)
{
    widget(OVX_WIDGET_TRANSLATE);
    frame();
    EXPECT_TRUE(near(at(0, 0.25), 255, 0, 0)) << at(0, 0.25);  // the cube
    EXPECT_TRUE(near(at(kBoxEdge[0], kBoxEdge[1]), 204, 204, 255)) << at(kBoxEdge[0], kBoxEdge[1]);
    EXPECT_TRUE(isBackground(at(kTick[0], kTick[1])));
    EXPECT_TRUE(near(at(0.75, 0), 255, 0, 255)) << at(0.75, 0);    // +x
    EXPECT_TRUE(near(at(-0.75, 0), 51, 0, 51)) << at(-0.75, 0);    // -x
    EXPECT_TRUE(near(at(0, 0.75), 0, 255, 0)) << at(0, 0.75);      // +y
    EXPECT_TRUE(near(at(0, -0.75), 0, 51, 0)) << at(0, -0.75);     // -y
    EXPECT_TRUE(isBackground(at(1.1, 0)));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(WidgetDraw, ScaleModeAddsTheCornerTicks)
{
    widget(OVX_WIDGET_SCALE);
    frame();
    EXPECT_TRUE(near(at(kBoxEdge[0], kBoxEdge[1]), 204, 204, 255));
    EXPECT_TRUE(near(at(kTick[0], kTick[1]), 204, 204, 255)) << at(kTick[0], kTick[1]);
    EXPECT_TRUE(near(at(0.75, 0), 255, 0, 255));
}

TEST_F(WidgetDraw, RotateModeDrawsThreeCirclesInsteadOfTheBox)
{
    widget(OVX_WIDGET_ROTATE);
    frame();
    EXPECT_TRUE(near(at(kCircle[0], kCircle[1]), 255, 0, 0)) << at(kCircle[0], kCircle[1]);
    EXPECT_TRUE(near(at(-kCircle[0], -kCircle[1]), 255, 0, 0));
    EXPECT_TRUE(isBackground(at(kBoxEdge[0], kBoxEdge[1])));
    EXPECT_TRUE(isBackground(at(kTick[0], kTick[1])));
    // Seen edge on, the xz circle (magenta) lies along y = 0 and the yz
    // circle (green) along x = 0, both over the cube.
    EXPECT_TRUE(near(at(0.25, 0.03), 255, 0, 255)) << at(0.25, 0.03);
    EXPECT_TRUE(near(at(0.03, 0.25), 0, 255, 0)) << at(0.03, 0.25);
}

TEST_F(WidgetDraw, AnUnknownModeDrawsOnlyTheTarget)
{
    widget(9);
    frame();
    EXPECT_TRUE(near(at(0, 0.25), 255, 0, 0));
    EXPECT_TRUE(isBackground(at(kBoxEdge[0], kBoxEdge[1])));
    EXPECT_TRUE(isBackground(at(0.75, 0)));
    EXPECT_TRUE(isBackground(at(kCircle[0], kCircle[1])));
}

TEST_F(WidgetDraw, TheWidgetsScaleGrowsTheShapeAndItsBoxTogether)
{
    OVXwidget* w = widget(OVX_WIDGET_TRANSLATE);
    w->setScale(OVXp3(2, 2, 2));
    frame();
    EXPECT_TRUE(near(at(0.75, 0.25), 255, 0, 0)) << at(0.75, 0.25);
    EXPECT_TRUE(near(at(1.03, 0.28), 204, 204, 255)) << at(1.03, 0.28);
    EXPECT_TRUE(isBackground(at(1.2, 0.28)));
    // The target's own scale counts as well.
    w->setScale(OVXp3::one);
    target->setScale(OVXp3(2, 1, 1));
    frame();
    EXPECT_TRUE(near(at(0.75, 0.25), 255, 0, 0));
    EXPECT_TRUE(near(at(1.03, 0.28), 204, 204, 255));
}

TEST_F(WidgetDraw, WithoutGeometryTheHandlesCollapse)
{
    target->setGeometry(nullptr);
    widget(OVX_WIDGET_SCALE);
    frame();
    for (double x : {-0.75, -0.3, 0.3, 0.53, 0.75})
        for (double y : {-0.6, 0.0, 0.28, 0.62})
            EXPECT_TRUE(isBackground(at(x, y))) << x << ", " << y;
}

TEST_F(WidgetDraw, TheWidgetDrawsAtItsOwnPlace)
{
    OVXwidget* w = widget(OVX_WIDGET_TRANSLATE);
    w->translate(OVXp3(-1, 0, 0));
    frame();
    EXPECT_TRUE(near(at(-1, 0.25), 255, 0, 0));
    EXPECT_TRUE(isBackground(at(0.25, 0.25)));
    EXPECT_TRUE(near(at(kBoxEdge[0] - 1, kBoxEdge[1]), 204, 204, 255));
}
