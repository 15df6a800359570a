// The navigator's camera navigation: mouse events into button state and
// press and current points, and the rate-controlled camera motion of each
// mode on frame ticks, against exact camera values.

#include <gtest/gtest.h>

#include "support/Mouse.h"
#include "support/ViewFixture.h"

namespace {

using namespace zxtest;

// Every test starts with the world's camera at the origin with the identity orientation, so the
// expected positions and Euler angles are absolute values after the test's own frames.
class Navigation : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        camera = world->getCamera();
        camera->setPosition(OVXp3());
        camera->setOrientation(OVXquaternion());
        navigator = view->getNavigator();
    }
    // Each preRender call is one frame of motion, so expectations scale with n; for example, a Fly
    // drag held 100 pixels to the side for two frames turns 100 × 0.01 × 2 = 2 degrees.
    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            navigator->preRender();
    }
    OVXp3 euler() { return camera->getOrientation(1).getEuler(); }
    OVXp3 position() { return camera->getPosition(1); }

    OVXcamera* camera = nullptr;
    SceneNavigator* navigator = nullptr;
    // The navigator exists only once SetUp has run, so the member starts with nullptr and a test
    // that uses it must assign a driver built on the navigator first, as
    // ButtonsFollowPressesAndReleases does.
    MouseDriver<SceneNavigator> mouse{nullptr};
};

TEST_F(Navigation, ButtonsFollowPressesAndReleases)
{
    mouse = MouseDriver<SceneNavigator>(navigator);
    // The mask gives left 1 and right 2, so both held read 3; the middle button's press and
    // release leave it at 2.
    EXPECT_EQ(navigator->getButtons(), 0);
    mouse.press(LeftButton, 10, 10);
    EXPECT_EQ(navigator->getButtons(), 1);
    mouse.press(RightButton, 10, 10);
    EXPECT_EQ(navigator->getButtons(), 3);
    mouse.release(LeftButton, 10, 10);
    EXPECT_EQ(navigator->getButtons(), 2);
    mouse.press(MiddleButton, 10, 10);
    mouse.release(MiddleButton, 10, 10);
    EXPECT_EQ(navigator->getButtons(), 2);
    mouse.release(RightButton, 10, 10);
    EXPECT_EQ(navigator->getButtons(), 0);
}

// One case per mode and button mask: the cursor held (dx, dy) pixels away
// from the press point (dy counts upwards) for two frames.
TEST_F(Navigation, EachModeMovesTheCameraByTheCursorOffset)
{
    // A worked case: Walk with the left button and a 60 degree start moves 100 × 0.003 × 2 = 0.6
    // units, split into -0.6 × sin 60 = -0.5196152 along x and 0.6 × cos 60 = 0.3 along z, with no
    // height change.
    struct Case {
        int mode;
        int buttons;
        int dx, dy;
        OVXquaternion start;
        OVXp3 position;
        OVXp3 euler;
    } cases[] = {
        // Fly: turn 0.01 degrees and advance 0.003 units per pixel and frame.
        {SceneNavigator::Fly, LeftButton, 100, 0, OVXquaternion(), OVXp3(), OVXp3(0, 2, 0)},
        {SceneNavigator::Fly, LeftButton, 0, 100, OVXquaternion(), OVXp3(0, 0, 0.6), OVXp3()},
        {SceneNavigator::Fly, RightButton, 100, -50, OVXquaternion(), OVXp3(-0.6, 0.3, 0), OVXp3()},
        {SceneNavigator::Fly, LeftButton | RightButton, 0, 50, OVXquaternion(), OVXp3(), OVXp3(-1, 0, 0)},
        {SceneNavigator::Fly, LeftButton | RightButton, 100, 0, OVXquaternion(), OVXp3(), OVXp3(0, 0, -2)},
        // Fly advances along its view direction, Walk keeps its height. (The
        // scene library turns a vector by the transposed matrix of the turn.)
        {SceneNavigator::Fly, LeftButton, 0, 100, OVXquaternion(90.0, 0.0, 0.0), OVXp3(0, 0.6, 0), OVXp3(90, 0, 0)},
        {SceneNavigator::Walk, LeftButton, 0, 100, OVXquaternion(30.0, 0.0, 0.0), OVXp3(0, 0, 0.6), OVXp3(30, 0, 0)},
        {SceneNavigator::Walk, LeftButton, 0, 100, OVXquaternion(0.0, 60.0, 0.0), OVXp3(-0.5196152, 0, 0.3),
         OVXp3(0, 60, 0)},
        {SceneNavigator::Walk, RightButton, 100, 0, OVXquaternion(0.0, 60.0, 0.0), OVXp3(-0.3, 0, -0.5196152),
         OVXp3(0, 60, 0)},
        {SceneNavigator::Walk, LeftButton | RightButton, 100, 50, OVXquaternion(), OVXp3(), OVXp3(-1, 0, 0)},
        // Ortho slides along and across its view axis and never turns.
        {SceneNavigator::Ortho, LeftButton, 50, 100, OVXquaternion(), OVXp3(0, 0, 0.6), OVXp3()},
        {SceneNavigator::Ortho, RightButton, 100, 100, OVXquaternion(), OVXp3(-0.6, -0.6, 0), OVXp3()},
        {SceneNavigator::Ortho, LeftButton | RightButton, 100, 100, OVXquaternion(), OVXp3(), OVXp3()},
        // Select walks.
        {SceneNavigator::Select, LeftButton, 0, 100, OVXquaternion(30.0, 0.0, 0.0), OVXp3(0, 0, 0.6), OVXp3(30, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", buttons " << c.buttons << ", offset " << c.dx
                                        << " " << c.dy);
        // The cases share one navigator and camera, so each one resets the mode, position and
        // start orientation before its drag.
        navigator->setMode(c.mode);
        camera->setPosition(OVXp3());
        camera->setOrientation(c.start);
        MouseDriver<SceneNavigator> m(navigator);
        if (c.buttons & LeftButton)
            m.press(LeftButton, 200, 200);
        if (c.buttons & RightButton)
            m.press(RightButton, 200, 200);
        // Screen y grows downwards, so subtracting dy puts the cursor dy pixels above the press
        // point, which is the upward dy the cases use.
        m.move(200 + c.dx, 200 - c.dy);
        ticks(2);
        EXPECT_TRUE(near(position(), c.position, 1e-6));
        EXPECT_TRUE(near(euler(), c.euler, 1e-6));
        // Releasing the buttons and running two more frames must leave the two-frame position, so
        // motion lasts only while a button is held.
        if (c.buttons & LeftButton)
            m.release(LeftButton, 200 + c.dx, 200 - c.dy);
        if (c.buttons & RightButton)
            m.release(RightButton, 200 + c.dx, 200 - c.dy);
        ticks(2);
        EXPECT_TRUE(near(position(), c.position, 1e-6)) << "released buttons stop the camera";
    }
}

// A press with no motion keeps a zero offset, so even five frames neither move nor turn the
// camera.
TEST_F(Navigation, AClickWithoutMotionMovesNothing)
{
    MouseDriver<SceneNavigator> m(navigator);
    m.press(LeftButton, 50, 60);
    ticks(5);
    m.release(LeftButton, 50, 60);
    EXPECT_TRUE(near(position(), OVXp3()));
    EXPECT_TRUE(near(euler(), OVXp3()));
}

TEST_F(Navigation, ASecondPressResetsThePressPoint)
{
    MouseDriver<SceneNavigator> m(navigator);
    m.press(LeftButton, 100, 100);
    m.move(100, 0);
    // The right press makes (100, 0) the press point for both buttons, so the offset is zero and
    // three frames move nothing.
    m.press(RightButton, 100, 0);  // dx = dy = 0 again
    ticks(3);
    EXPECT_TRUE(near(position(), OVXp3()));
    m.release(RightButton, 100, 0);
    m.move(100, -100);  // left alone: 100 pixels above the second press
    ticks(1);
    // One frame at 100 pixels gives 100 × 0.003 = 0.3 along z; the left button is measured from
    // the second press point, not from (100, 100).
    EXPECT_TRUE(near(position(), OVXp3(0, 0, 0.3), 1e-9));
}

TEST_F(Navigation, OtherEventsChangeNothing)
{
    MouseDriver<SceneNavigator> m(navigator);
    m.move(300, 300);
    m.press(MiddleButton, 10, 10);
    // Only left and right drive the camera, so a motion event with just the middle button held, a
    // double click and an enter event all leave it where it was.
    m.send(wxEVT_MOTION, 100, 100);  // a drag with only the middle button
    m.send(wxEVT_LEFT_DCLICK, 100, 100);
    m.send(wxEVT_ENTER_WINDOW, 100, 100);
    ticks(3);
    m.release(MiddleButton, 100, 100);
    EXPECT_EQ(navigator->getButtons(), 0);
    EXPECT_TRUE(near(position(), OVXp3()));

    // With mode 9, which is none of the named modes, the left press still enters the mask as 1,
    // but a 100 pixel drag over three frames does not turn the camera.
    navigator->setMode(9);
    m.press(LeftButton, 0, 0);
    m.move(100, 0);
    ticks(3);
    EXPECT_EQ(navigator->getButtons(), 1);
    EXPECT_TRUE(near(euler(), OVXp3()));
}

TEST_F(Navigation, LosingTheCaptureReleasesTheButtons)
{
    MouseDriver<SceneNavigator> m(navigator);
    m.press(LeftButton, 100, 100);
    m.move(200, 100);
    ticks(1);
    // One frame at 100 pixels has already turned 1 degree; after releaseButtons clears the mask,
    // three more frames add nothing.
    navigator->releaseButtons();
    EXPECT_EQ(navigator->getButtons(), 0);
    ticks(3);
    EXPECT_TRUE(near(euler(), OVXp3(0, 1, 0), 1e-6));
}

// After the selection is cleared the camera is still what a drag moves.
TEST_F(Navigation, ClearingTheSelectionKeepsTheCameraMoving)
{
    // In each of these four modes, clearing the targets and the selection still leaves exactly one
    // target, and a 100 pixel drag for one frame turns the camera 1 degree.
    for (int mode : {SceneNavigator::Fly, SceneNavigator::Walk, SceneNavigator::Select, SceneNavigator::Connect}) {
        navigator->setMode(mode);
        camera->setOrientation(OVXquaternion());
        navigator->clearTargets();
        navigator->deselectAll();
        MouseDriver<SceneNavigator> m(navigator);
        m.press(LeftButton, 100, 100);
        m.move(200, 100);
        ticks(1);
        m.release(LeftButton, 200, 100);
        EXPECT_TRUE(near(euler(), OVXp3(0, 1, 0), 1e-6)) << "mode " << mode;
        EXPECT_EQ(navigator->getTargets().count(), 1);
    }
    // Switching to viewpoint 2 makes that viewpoint's camera the single target; in Translate mode,
    // clearing the targets leaves none.
    view->setViewpoint(2);
    EXPECT_EQ(*navigator->getTargets().first(), view->getCamera(2));
    navigator->setMode(SceneNavigator::Translate);
    navigator->clearTargets();
    EXPECT_EQ(navigator->getTargets().count(), 0) << "nothing navigates in the manipulation modes";
}

}  // namespace
