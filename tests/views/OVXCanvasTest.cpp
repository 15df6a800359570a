// The 3D view canvas in a real window under X: its world and what it shows,
// the repaint timer and the notice, mouse forwarding, sizes, GL state set
// before the window is shown, and what its destruction frees where.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <GL/gl.h>

#include <wx/panel.h>

#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXlight.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtext.h"
#include "support/ViewsTestSupport.h"
#include "tests/support/gui/Gtk.h"
#include "tests/support/gui/GuiTest.h"
#include "views/OVXCanvas.h"

#include <X11/Xlib.h>

using namespace viewstest;

namespace {

class CanvasTest : public ::testing::Test {
protected:
    void TearDown() override { zxtest::destroyAllWindows(); }
};

// Runs the event loop for that long.
void pumpFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    zxtest::pumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

bool near(const OVXp3& p, const OVXp3& q, double eps = 1e-6)
{
    return std::abs(p.x - q.x) < eps && std::abs(p.y - q.y) < eps && std::abs(p.z - q.z) < eps;
}

bool sameColour(const OVXcolor& a, const OVXcolor& b)
{
    return std::abs(a.r - b.r) < 1e-9 && std::abs(a.g - b.g) < 1e-9 && std::abs(a.b - b.b) < 1e-9 &&
           std::abs(a.a - b.a) < 1e-9;
}

std::vector<OVXlight*> lightsOf(OVXscene* world)
{
    std::vector<OVXlight*> lights;
    for (auto* n = world->getRoot()->getSiblings().headNode(); n; n = n->next)
        if ((*n->item)->getType() == OVX_LIGHT)
            lights.push_back(static_cast<OVXlight*>(*n->item));
    std::sort(lights.begin(), lights.end(), [](OVXlight* a, OVXlight* b) { return a->getLight() < b->getLight(); });
    return lights;
}

bool reddish(int r, int g, int b)
{
    return r > 40 && r > 2 * g + 10 && r > 2 * b + 10;
}

}  // namespace

// ---- the world and its picture ----------------------------------------------------------

TEST_F(CanvasTest, NewCanvasShowsItsWorldFromTheCameraLitByTwoLights)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 320, 240, 1);
    EXPECT_EQ(canvas->GetName(), "OVXCanvas");
    EXPECT_EQ(canvas->getParentFrame(), frame);
    ASSERT_NE(canvas->getContext(), nullptr);
    EXPECT_EQ(OVXgetUserData(canvas->getContext()), canvas);

    OVXscene* world = canvas->getWorld();
    auto* camera = dynamic_cast<OVXperspectiveCamera*>(world->getCamera());
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(near(camera->getPosition(1), OVXp3(0, -2, -5)));
    EXPECT_TRUE(near(camera->getOrientation(1).getEuler(), OVXp3(10, 0, 0), 1e-4));
    EXPECT_DOUBLE_EQ(camera->getAspect(), 320.0 / 240.0);
    std::vector<OVXlight*> lights = lightsOf(world);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0]->getLight(), static_cast<GLenum>(GL_LIGHT0));
    EXPECT_TRUE(near(lights[0]->getPosition(1), OVXp3(10, 6, 10)));
    EXPECT_TRUE(sameColour(lights[0]->getAmbient(), OVXcolor::black));
    EXPECT_TRUE(sameColour(lights[0]->getDiffuse(), OVXcolor::white));
    EXPECT_TRUE(sameColour(lights[0]->getSpecular(), OVXcolor::black));
    EXPECT_EQ(lights[1]->getLight(), static_cast<GLenum>(GL_LIGHT1));
    EXPECT_TRUE(near(lights[1]->getPosition(1), OVXp3(-12, 7, 6)));
    EXPECT_TRUE(sameColour(lights[1]->getAmbient(), OVXcolor::black));
    EXPECT_TRUE(sameColour(lights[1]->getDiffuse(), OVXcolor(0.5, 0.5, 0.5)));
    EXPECT_TRUE(sameColour(lights[1]->getSpecular(), OVXcolor::black));

    addToWorld(canvas, cubeShape(OVXcolor(1, 0, 0)));
    ASSERT_TRUE(showAndWait(frame, canvas));
    wxImage picture = renderToImage(canvas);
    ASSERT_TRUE(picture.IsOk());
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
        EXPECT_TRUE(pixelIs(picture, x, y, 0, 0, 0, 0)) << "corner " << x << "," << y;
    EXPECT_GT(countPixels(picture, reddish), 500) << zxtest::saveScreenshot(picture, "canvas_world");
    // Lit: the cube's faces face the lights differently.
    int darkest = 255, brightest = 0;
    countPixels(picture, [&](int r, int g, int b) {
        if (reddish(r, g, b))
            darkest = std::min(darkest, r), brightest = std::max(brightest, r);
        return false;
    });
    EXPECT_GT(brightest - darkest, 30);

    // The state the context got at its first make-current.
    OVXlock(canvas->getContext());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 1.0f);
    OVXunlock();

    // What the window shows after the paint's buffer swap.
    wxImage shown = zxtest::captureWindow(canvas);
    EXPECT_GT(countPixels(shown, reddish), 500) << zxtest::saveScreenshot(shown, "canvas_shown");
}

// A frame is lit by its own lights, whatever the frame before left: the cube,
// added after the lights (so drawn before them), is lit the same in the first
// frame after the lights were put back to a fresh context's state as in the
// frame after it.
TEST_F(CanvasTest, FirstFrameIsLitLikeTheNext)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 320, 240, 1);
    addToWorld(canvas, cubeShape(OVXcolor(1, 0, 0)));
    ASSERT_TRUE(showAndWait(frame, canvas));

    OVXlock(canvas->getContext());
    ASSERT_TRUE(OVXglContextIsCurrent());
    // GL's initial light state: light 0 white from +z, light 1 dark.
    const GLfloat fromZ[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
        glLightfv(light, GL_POSITION, fromZ);
        glLightfv(light, GL_AMBIENT, black);
        glLightfv(light, GL_DIFFUSE, light == GL_LIGHT0 ? white : black);
        glLightfv(light, GL_SPECULAR, light == GL_LIGHT0 ? white : black);
    }
    OVXunlock();

    wxImage first = renderToImage(canvas);
    wxImage second = renderToImage(canvas);
    ASSERT_TRUE(first.IsOk());
    ASSERT_TRUE(second.IsOk());
    EXPECT_GT(countPixels(second, reddish), 500);
    const std::size_t bytes = static_cast<std::size_t>(first.GetWidth() * first.GetHeight() * 3);
    EXPECT_TRUE(std::equal(first.GetData(), first.GetData() + bytes, second.GetData()))
        << zxtest::saveScreenshot(first, "canvas_first_frame") << " " << zxtest::saveScreenshot(second, "canvas_second_frame");
}

TEST_F(CanvasTest, DefaultSizedCanvasHasAspectOneUntilItsFirstSize)
{
    auto* frame = new RecordingFrame("aspect", wxSize(500, 300));
    auto* canvas = new OVXCanvas(frame, 0, 0, -1, -1, 1);
    auto* camera = dynamic_cast<OVXperspectiveCamera*>(canvas->getWorld()->getCamera());
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->getAspect(), 1.0);

    // The frame gives its only child its whole client area.
    ASSERT_TRUE(showAndWait(frame, canvas));
    wxSize size;
    ASSERT_TRUE(zxtest::pumpUntil([&] {
        size = canvas->GetClientSize();
        return size.x > 100 && camera->getWidth() == size.x && camera->getHeight() == size.y;
    }));
    EXPECT_DOUBLE_EQ(camera->getAspect(), static_cast<double>(size.x) / size.y);
    ASSERT_TRUE(renderToImage(canvas).IsOk());
    OVXlock(canvas->getContext());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    OVXunlock();
    EXPECT_EQ(viewport[2], size.x);
    EXPECT_EQ(viewport[3], size.y);
}

TEST_F(CanvasTest, StateSetWhileHiddenArrivesWhenShownAndStaysWithItsCanvas)
{
    auto* frame = new RecordingFrame("two canvases", wxSize(520, 260));
    auto* grey = new OVXCanvas(frame, 0, 0, 240, 180, 1);
    auto* black = new OVXCanvas(frame, 260, 0, 240, 180, 1);
    FrameCounter* frames = countFrames(grey);
    // No window, no context yet: nothing is painted, the colour waits.
    grey->OnPaint();
    EXPECT_EQ(frames->frames.load(), 0);
    grey->setBackgroundColour(OVXcolor(0.5, 0.5, 0.5));

    ASSERT_TRUE(showAndWait(frame, black));
    wxImage greyPicture = renderToImage(grey), blackPicture = renderToImage(black);
    ASSERT_TRUE(greyPicture.IsOk() && blackPicture.IsOk());
    EXPECT_TRUE(pixelIs(greyPicture, 5, 5, 128, 128, 128, 2)) << zxtest::saveScreenshot(greyPicture, "canvas_grey");
    EXPECT_TRUE(pixelIs(blackPicture, 5, 5, 0, 0, 0, 0));

    // Changed once shown, it changes at once, and only there.
    black->setBackgroundColour(OVXcolor(0, 0, 1));
    EXPECT_TRUE(pixelIs(renderToImage(black), 5, 5, 0, 0, 255, 1));
    EXPECT_TRUE(pixelIs(renderToImage(grey), 5, 5, 128, 128, 128, 2));
}

// ---- the repaint timer and the notice ------------------------------------------------------

namespace {

// A canvas on screen with a red cube and a label in its world, and what a
// test sees of its frames.
struct Shown {
    RecordingFrame* frame;
    OVXCanvas* canvas;
    OVXshape* cube;
    OVXtextLabel* label;
    FrameCounter* counter;

    Shown()
        : frame(new RecordingFrame),
          canvas(new OVXCanvas(frame, 0, 0, 240, 160, 1)),
          cube(cubeShape(OVXcolor(1, 0, 0))),
          label(new OVXtextLabel(labelFont(), "Ag", 0.5, OVXcolor::white, OVXp3(-1, 1, -1), OVXquaternion())),
          counter(countFrames(canvas))
    {
        addToWorld(canvas, cube);
        addToWorld(canvas, label);
    }
    // Waits until the picture shows the world as it is.
    bool settle() { return zxtest::pumpUntil([&] { return canvas->isUpToDate(); }); }
    // The frames drawn while the event loop runs for that long.
    int framesIn(std::chrono::milliseconds time)
    {
        const int before = counter->frames;
        pumpFor(time);
        return counter->frames - before;
    }
};

}  // namespace

// The timer ticks every 100 ms, but a tick draws only when something the
// picture shows changed: each change of the world (under the render lock, as
// any thread makes it) or of the window is drawn by one frame or a few, a
// change to the same value by none, and an untouched view draws nothing.
TEST_F(CanvasTest, AnUntouchedCanvasDrawsNothingAndEveryChangeShowsAtTheNextTick)
{
    Shown shown;
    OVXCanvas* canvas = shown.canvas;
    OVXscene* world = canvas->getWorld();
    EXPECT_EQ(canvas->GetInterval(), OVXCanvas::repaintInterval);
    ASSERT_TRUE(showAndWait(shown.frame, canvas));
    ASSERT_TRUE(shown.settle());
    EXPECT_GT(shown.counter->frames.load(), 0);
    EXPECT_EQ(shown.framesIn(std::chrono::milliseconds(800)), 0) << "untouched";

    OVXshape* added = nullptr;
    OVXmaterial* material = new OVXmaterial(OVXcolor(0, 1, 0));
    const struct {
        const char* change;
        std::function<void()> make;  // under the render lock
        bool drawn;
    } changes[] = {
        {"a node moved", [&] { shown.cube->translate(OVXp3(0.2, 0, 0)); }, true},
        {"a node put where it is", [&] { shown.cube->setPosition(shown.cube->getPosition(1)); }, false},
        {"a node turned", [&] { shown.cube->rotate(OVXp3(0, 20, 0)); }, true},
        {"a node added", [&] { world->add(added = cubeShape(OVXcolor(0, 0, 1), OVXp3(1, 0, 0)), nullptr, 0); }, true},
        {"a shape's scale", [&] { added->setScale(OVXp3(0.5, 0.5, 0.5)); }, true},
        {"a shape's draw mode", [&] { added->setDrawMode(OVX_OUTLINES); }, true},
        {"a shape's new geometry", [&] { added->setGeometry(new OVXcube(OVXp3(1, 1, 1), material)); }, true},
        {"a material's alpha", [&] { material->setAlpha(0.5); }, true},
        {"a node deleted",
         [&] {
             world->remove(added);
             delete added;
         },
         true},
        {"a label's text", [&] { shown.label->setText("Bg"); }, true},
        {"a label's same text", [&] { shown.label->setText("Bg"); }, false},
        {"a label's colour", [&] { shown.label->setColor(OVXcolor(1, 1, 0)); }, true},
        {"the camera moved", [&] { world->getCamera()->translate(OVXp3(0, 0, -0.5)); }, true},
        {"the camera's field of view",
         [&] { static_cast<OVXperspectiveCamera*>(world->getCamera())->setFieldOfView(50); }, true},
        {"the background colour", [&] { canvas->setBackgroundColour(OVXcolor(0.2, 0.2, 0.2)); }, true},
        {"a frame asked for", [&] { canvas->requestFrame(); }, true},
        {"the window exposed", [&] { canvas->Refresh(false); }, true},
        {"the window resized", [&] { canvas->SetSize(200, 150); }, true},
    };
    for (const auto& c : changes) {
        const int before = shown.counter->frames;
        OVXlock(canvas->getContext());
        c.make();
        OVXunlock();
        ASSERT_TRUE(shown.settle()) << c.change;
        const int drawn = shown.counter->frames - before;
        if (c.drawn) {
            EXPECT_GE(drawn, 1) << c.change;
            EXPECT_LE(drawn, 3) << c.change;
        } else {
            EXPECT_EQ(drawn, 0) << c.change;
        }
        EXPECT_EQ(shown.framesIn(std::chrono::milliseconds(300)), 0) << "after " << c.change;
    }
    // The last picture is the world's as it is now.
    const wxImage now = renderToImage(canvas);
    const wxImage onScreen = zxtest::captureWindow(canvas);
    EXPECT_EQ(countPixels(onScreen, reddish), countPixels(now, reddish))
        << zxtest::saveScreenshot(zxtest::sideBySide({onScreen, now}), "canvas_after_changes");

    // Stopped, the timer draws nothing whatever changes.
    canvas->Stop();
    EXPECT_EQ(canvas->GetInterval(), 0);
    OVXlock(canvas->getContext());
    shown.cube->translate(OVXp3(0.2, 0, 0));
    OVXunlock();
    EXPECT_EQ(shown.framesIn(std::chrono::milliseconds(400)), 0) << "stopped";
}

namespace {

// Turns the camera a little before every frame: a world that keeps changing.
class Turner : public OVXcontroller {
public:
    Turner() : OVXcontroller(relative) {}
    int onAdd() override { return 1; }
    void preRender() override
    {
        if (on)
            getScene()->getCamera()->rotate(OVXp3(0, 0.5, 0));
    }
    std::atomic<bool> on{true};
};

// Turns its node a little whenever the node is drawn.
class Spinner : public OVXbehaviour {
public:
    Spinner(OVXobject* target, const std::atomic<bool>& on) : OVXbehaviour(target), m_on(on) {}
    void update() override
    {
        if (m_on)
            getTarget()->rotate(OVXp3(0, 2, 0));
    }

private:
    const std::atomic<bool>& m_on;
};

}  // namespace

// What changes at every frame keeps the frames coming, ten a second: a
// controller that moves the camera, a node's behaviour that turns it, a
// selected shape's moving outline. Once it stops, so do they.
TEST_F(CanvasTest, WhatChangesAtEveryFrameIsDrawnTenTimesASecond)
{
    Shown shown;
    ASSERT_TRUE(showAndWait(shown.frame, shown.canvas));
    ASSERT_TRUE(shown.settle());
    auto* turner = new Turner;
    std::atomic<bool> spinning{false};
    const std::function<void(bool)> animations[] = {
        [&](bool on) {
            turner->on = on;
            if (on && !turner->getScene()) {
                OVXlock(nullptr);
                shown.canvas->getWorld()->addController(turner);
                OVXunlock();
            }
        },
        [&](bool on) {
            spinning = on;
            if (on) {
                OVXlock(nullptr);
                shown.label->setBehaviour(new Spinner(shown.label, spinning));
                OVXunlock();
            }
        },
        [&](bool on) {
            OVXlock(nullptr);
            shown.cube->setSelected(on ? 1 : 0);
            OVXunlock();
        },
    };
    for (int i = 0; i < 3; i++) {
        animations[i](true);
        const std::uint16_t dash = shown.cube->getDash();
        const int inASecond = shown.framesIn(std::chrono::milliseconds(1000));
        // Ten a second; a loaded machine delays ticks, and the window system
        // then fires the late ones in quick succession. Continuous
        // repainting would give hundreds.
        EXPECT_GE(inASecond, 3) << i;
        EXPECT_LE(inASecond, 20) << i;
        if (i == 2) {
            EXPECT_NE(shown.cube->getDash(), dash) << "the outline moves";
        }
        animations[i](false);
        ASSERT_TRUE(shown.settle()) << i;
        EXPECT_EQ(shown.framesIn(std::chrono::milliseconds(300)), 0) << i;
    }
}

// A window that is hidden or minimised draws nothing, however the world
// changes; shown again, it draws the world as it is once, not each change it
// missed, besides what the window system asks for as the window comes back
// (a paint or a size each; how many depends on the load of the X server).
TEST_F(CanvasTest, AHiddenOrMinimisedCanvasDrawsOnceItIsShownAgain)
{
    // The handlers keep their count alive: they stay bound where an
    // assertion ends the test early.
    auto asked = std::make_shared<int>(0);
    auto count = [asked](wxEvent& event) {
        ++*asked;
        event.Skip();
    };
    Shown shown;
    ASSERT_TRUE(showAndWait(shown.frame, shown.canvas));
    ASSERT_TRUE(shown.settle());
    shown.canvas->Bind(wxEVT_PAINT, count);
    shown.canvas->Bind(wxEVT_SIZE, count);
    Display* display = wxGetX11Display();
    const unsigned long xWindow = zxtest::gtk::xWindow(shown.frame);
    ASSERT_NE(xWindow, 0u);
    const struct {
        const char* how;
        std::function<void()> hide, show;
        std::function<bool()> hidden;
    } ways[] = {
        {"hidden", [&] { shown.frame->Hide(); }, [&] { shown.frame->Show(); },
         [&] { return !shown.canvas->IsShownOnScreen(); }},
        // A window manager minimises a window by unmapping it.
        {"minimised", [&] { XUnmapWindow(display, xWindow); }, [&] { XMapWindow(display, xWindow); },
         [&] { return shown.frame->IsIconized(); }},
    };
    for (const auto& way : ways) {
        way.hide();
        ASSERT_TRUE(zxtest::pumpUntil(way.hidden)) << way.how;
        EXPECT_FALSE(shown.canvas->isOnScreen()) << way.how;
        const int before = shown.counter->frames;
        const int missed = 8;
        for (int i = 0; i < missed; i++) {
            OVXlock(nullptr);
            shown.cube->translate(OVXp3(0.1, 0, 0));
            shown.cube->setSelected((i + 1) % 2);
            OVXunlock();
            pumpFor(std::chrono::milliseconds(150));
        }
        EXPECT_EQ(shown.counter->frames, before) << way.how;
        *asked = 0;
        way.show();
        ASSERT_TRUE(zxtest::pumpUntil([&] { return shown.canvas->isOnScreen(); })) << way.how;
        ASSERT_TRUE(shown.settle()) << way.how;
        pumpFor(std::chrono::milliseconds(300));
        const int drawn = shown.counter->frames - before;
        EXPECT_GE(drawn, 1) << way.how;
        EXPECT_LE(drawn, 1 + *asked) << way.how << ": " << *asked << " paints and sizes asked for";
        EXPECT_LT(drawn, missed) << way.how;
        EXPECT_EQ(shown.framesIn(std::chrono::milliseconds(300)), 0) << way.how << ": at rest again";
    }
    EXPECT_TRUE(shown.canvas->Unbind(wxEVT_PAINT, count));
    EXPECT_TRUE(shown.canvas->Unbind(wxEVT_SIZE, count));
}

TEST_F(CanvasTest, AHeldCanvasDrawsNothingAndPaintsWhatItMissedOnceLetGo)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 200, 150, 1);
    FrameCounter* counter = countFrames(canvas);
    ASSERT_TRUE(showAndWait(frame, canvas));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return counter->frames > 0 && !canvas->isFrameOnItsWay(); }));
    int held;
    {
        OVXCanvas::Hold hold(canvas);
        {
            OVXCanvas::Hold inner(canvas);
        }
        EXPECT_TRUE(canvas->isHeld()) << "holds nest";
        held = counter->frames;
        pumpFor(std::chrono::milliseconds(400));
        EXPECT_EQ(counter->frames, held) << "no tick draws";
        canvas->OnPaint();
        canvas->Refresh();
        pumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(counter->frames, held) << "no paint draws";
        // Without the timer only the missed paint can draw once the hold goes.
        canvas->Stop();
    }
    EXPECT_FALSE(canvas->isHeld());
    EXPECT_TRUE(zxtest::pumpUntil([&] { return counter->frames > held; }));
}

// Without backing store, the X server leaves in a window what was on the
// screen where another window went away. While held, the canvas puts its
// last picture there again, not the world as it is now (half changed); after
// a resize, what fits of it at the top left and the background around it;
// without a picture yet, the background.
TEST_F(CanvasTest, AHeldCanvasShowsItsLastPictureWhereAnotherWindowWas)
{
    const wxColour coverColour(0, 255, 0);
    const wxColour grey(128, 128, 128);
    // The screen where the canvas is, once it shows `expected`.
    auto shownAfterUncovering = [&](OVXCanvas* canvas, const wxImage& expected) {
        EXPECT_TRUE(coverAndUncover(canvas, coverColour));
        wxImage screen;
        zxtest::pumpUntil(
            [&] {
                screen = zxtest::screenAsIs(canvas);
                return screen.GetSize() == expected.GetSize() && differingPixels(screen, expected) == 0;
            },
            std::chrono::milliseconds(3000));
        return screen;
    };

    Shown shown;
    OVXCanvas* canvas = shown.canvas;
    canvas->setBackgroundColour(OVXcolor(0.5, 0.5, 0.5));
    ASSERT_TRUE(showAndWait(shown.frame, canvas));
    // Smaller than the frame (whose only child it is), so that it can grow.
    // The frame laid it out over its whole client area when it was shown:
    // the camera takes the new size only when the size event comes, after
    // the X window has it.
    canvas->SetSize(240, 160);
    auto* camera = dynamic_cast<OVXperspectiveCamera*>(canvas->getWorld()->getCamera());
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(zxtest::pumpUntil([&] {
        return zxtest::screenAsIs(canvas).GetSize() == wxSize(240, 160) && camera->getAspect() == 240.0 / 160.0;
    }));
    ASSERT_TRUE(shown.settle());
    const wxImage before = zxtest::screenAsIs(canvas);
    ASSERT_GT(countPixels(before, reddish), 500);
    {
        OVXCanvas::Hold hold(canvas);
        const int frames = shown.counter->frames;
        OVXlock(canvas->getContext());
        shown.cube->translate(OVXp3(2, 0, 0));
        OVXunlock();
        auto onGrey = [&](const wxSize& size) {
            wxImage image(size);
            image.SetRGB(wxRect(size), grey.Red(), grey.Green(), grey.Blue());
            image.Paste(before, 0, 0);
            return image;
        };
        const struct {
            const char* size;
            wxSize resized;  // none: as it is
            wxImage expected;
        } cases[] = {
            {"as it was", wxDefaultSize, before},
            {"grown", wxSize(320, 200), onGrey(wxSize(320, 200))},
            {"shrunk", wxSize(160, 100), before.GetSubImage(wxRect(0, 0, 160, 100))},
        };
        for (const auto& c : cases) {
            if (c.resized != wxDefaultSize) {
                canvas->SetSize(c.resized);
                ASSERT_TRUE(zxtest::pumpUntil([&] { return zxtest::screenAsIs(canvas).GetSize() == c.resized; }))
                    << c.size;
            }
            const wxImage screen = shownAfterUncovering(canvas, c.expected);
            EXPECT_EQ(differingPixels(screen, c.expected), 0)
                << c.size << " " << zxtest::saveScreenshot(zxtest::sideBySide({screen, c.expected}),
                                                          wxString("canvas_held_") + c.size);
        }
        EXPECT_EQ(shown.counter->frames, frames) << "the held world was drawn";
    }
    // Let go, the canvas shows the world as it is now, drawn in the window's
    // own buffers.
    ASSERT_TRUE(shown.settle());
    const wxImage after = zxtest::screenAsIs(canvas);
    const wxImage now = renderToImage(canvas);
    EXPECT_EQ(differingPixels(after, now), 0) << zxtest::saveScreenshot(zxtest::sideBySide({after, now}),
                                                                        "canvas_after_hold");

    // A canvas held before it has shown anything.
    auto* frame = new RecordingFrame("held from the start");
    auto* fresh = new OVXCanvas(frame, 0, 0, 200, 150, 1);
    fresh->setBackgroundColour(OVXcolor(0.5, 0.5, 0.5));
    addToWorld(fresh, cubeShape(OVXcolor(1, 0, 0)));
    OVXCanvas::Hold hold(fresh);
    ASSERT_TRUE(showAndWait(frame, fresh));
    // The frame's only child: the canvas fills the frame.
    wxImage background(fresh->GetClientSize());
    background.SetRGB(wxRect(fresh->GetClientSize()), grey.Red(), grey.Green(), grey.Blue());
    const wxImage screen = shownAfterUncovering(fresh, background);
    EXPECT_EQ(differingPixels(screen, background), 0)
        << zxtest::saveScreenshot(zxtest::sideBySide({screen, background}), "canvas_held_without_picture");
}

TEST_F(CanvasTest, StoppedTimerShowsTheNoticeInCyanOverBlue)
{
    auto* frame = new RecordingFrame("notice", wxSize(420, 320));
    auto* canvas = new OVXCanvas(frame, 0, 0, 400, 240, 1);
    FrameCounter* counter = countFrames(canvas);
    ASSERT_TRUE(showAndWait(frame, canvas));
    canvas->Stop();
    canvas->OnPaint();

    auto cyan = [](int r, int g, int b) { return r < 40 && g > 215 && b > 215; };
    auto blue = [](int r, int g, int b) { return r < 40 && g < 40 && b > 215; };
    // The capture repaints the window, as the window system does: while
    // stopped every paint shows the notice.
    wxImage shot = zxtest::captureWindow(canvas);
    ASSERT_TRUE(shot.IsOk());
    const wxString file = zxtest::saveScreenshot(shot, "canvas_notice");
    int minX = shot.GetWidth(), minY = shot.GetHeight(), maxX = 0, maxY = 0, shadowed = 0;
    for (int y = 0; y + 1 < shot.GetHeight(); y++)
        for (int x = 0; x + 1 < shot.GetWidth(); x++) {
            if (!cyan(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)))
                continue;
            minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
            if (blue(shot.GetRed(x + 1, y + 1), shot.GetGreen(x + 1, y + 1), shot.GetBlue(x + 1, y + 1)))
                shadowed++;
        }
    EXPECT_GT(countPixels(shot, cyan), 40) << file;
    EXPECT_GT(countPixels(shot, blue), 10) << file;
    EXPECT_GT(shadowed, 5) << file;
    // The text starts at (10, 10) and is one line of a 12-point font.
    EXPECT_GE(minX, 10);
    EXPECT_LE(minX, 14);
    EXPECT_GE(minY, 10);
    EXPECT_LE(minY, 18);
    EXPECT_LT(maxY, 10 + 30);
    EXPECT_GT(maxX, 150);

    // Running again, the next tick draws without it.
    canvas->Start(OVXCanvas::repaintInterval);
    const int ticks = counter->frames;
    ASSERT_TRUE(zxtest::pumpUntil([&] { return counter->frames > ticks; }));
    EXPECT_EQ(countPixels(zxtest::captureWindow(canvas), cyan), 0);
}

// ---- mouse events ---------------------------------------------------------------------------

TEST_F(CanvasTest, MouseEventsReachTheOwningFrameWithCanvasPositions)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 300, 200, 1);
    ASSERT_TRUE(showAndWait(frame, canvas));
    ASSERT_TRUE(zxtest::clickWindow(canvas, wxMOUSE_BTN_LEFT, wxPoint(30, 40)));
    ASSERT_TRUE(zxtest::clickWindow(canvas, wxMOUSE_BTN_RIGHT, wxPoint(100, 50)));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return frame->buttons().size() >= 4; }));

    const std::vector<RecordingFrame::Mouse> buttons = frame->buttons();
    ASSERT_EQ(buttons.size(), 4u);
    const wxEventType types[4] = {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP};
    const wxPoint at[4] = {{30, 40}, {30, 40}, {100, 50}, {100, 50}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(buttons[i].type, types[i]) << i;
        EXPECT_EQ(buttons[i].at, at[i]) << i;
        EXPECT_EQ(buttons[i].source, canvas) << i;
    }
    // The pointer's way there arrives as well.
    EXPECT_GT(frame->mouse.size(), buttons.size());
}

TEST_F(CanvasTest, CanvasInAnotherWindowSendsToTheFrameItIsGiven)
{
    auto* frame = new RecordingFrame;
    auto* splitter = new wxPanel(frame);
    auto* canvas = new OVXCanvas(splitter, 10, 10, 200, 150, 1);
    EXPECT_EQ(canvas->getParentFrame(), splitter);
    ASSERT_TRUE(showAndWait(frame, canvas));

    // The panel is no receiver: the click goes nowhere.
    ASSERT_TRUE(zxtest::clickWindow(canvas, wxMOUSE_BTN_LEFT, wxPoint(20, 20)));
    canvas->setParentFrame(frame);
    EXPECT_EQ(canvas->getParentFrame(), frame);
    ASSERT_TRUE(zxtest::clickWindow(canvas, wxMOUSE_BTN_LEFT, wxPoint(60, 70)));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return frame->buttons().size() >= 2; }));
    const std::vector<RecordingFrame::Mouse> buttons = frame->buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].type, wxEVT_LEFT_DOWN);
    EXPECT_EQ(buttons[0].at, wxPoint(60, 70));

    canvas->setParentFrame(nullptr);
    EXPECT_EQ(canvas->getParentFrame(), splitter);
}

TEST_F(CanvasTest, LostMouseCaptureIsForwarded)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 200, 150, 1);
    ASSERT_TRUE(showAndWait(frame, canvas));
    canvas->CaptureMouse();
    // A window that disappears loses its pointer grab.
    canvas->Hide();
    ASSERT_TRUE(zxtest::pumpUntil([&] { return frame->captureLost > 0; }));
    EXPECT_EQ(frame->captureLost, 1);
    EXPECT_FALSE(canvas->HasCapture());
}

// ---- destruction ----------------------------------------------------------------------------

namespace {

// Watches the make-current calls of a registration: the GL context current
// on the thread after each.
struct MakeCurrentWatch {
    static std::vector<void*>& seen()
    {
        static std::vector<void*> handles;
        return handles;
    }
    static int call(OVXcontext* c)
    {
        int result = OVXCanvas::makeCurrent(c);
        seen().push_back(OVXglCurrentHandle());
        return result;
    }
};

int fontEntriesOf(std::uintptr_t context)
{
    int n = 0;
    OVXlock(nullptr);
    for (auto* e = OVXfontCacheEntries().headNode(); e; e = e->next)
        if (reinterpret_cast<std::uintptr_t>(e->item->context) == context)
            n++;
    OVXunlock();
    return n;
}

OVXshape* cubeWithLabel(OVXCanvas* canvas, const OVXcolor& colour)
{
    OVXshape* cube = cubeShape(colour);
    addToWorld(canvas, cube);
    addToWorld(canvas, new OVXtextLabel(labelFont(), "Wg", 0.6, OVXcolor(1, 1, 0), OVXp3(-1, 0.8, -1),
                                        OVXquaternion()));
    return cube;
}

}  // namespace

TEST_F(CanvasTest, DestroyedCanvasFreesItsListsAndFontsInItsOwnContext)
{
    auto* frame = new RecordingFrame("two views", wxSize(520, 260));
    auto* gone = new OVXCanvas(frame, 0, 0, 240, 180, 1);
    auto* kept = new OVXCanvas(frame, 260, 0, 240, 180, 1);
    OVXshape* goneCube = cubeWithLabel(gone, OVXcolor(1, 0, 0));
    OVXshape* keptCube = cubeWithLabel(kept, OVXcolor(0, 1, 0));
    OVXcontext* goneContext = gone->getContext();
    goneContext->makeCurrent = &MakeCurrentWatch::call;
    ASSERT_TRUE(showAndWait(frame, kept));
    ASSERT_TRUE(renderToImage(gone).IsOk());
    wxImage before = renderToImage(kept);

    // Both windows compiled lists and fonts of their own, with the same names.
    const GLuint keptList = keptCube->getGeometry()->getList(3);
    ASSERT_NE(keptList, 0u);
    EXPECT_EQ(goneCube->getGeometry()->getList(3), keptList);
    const auto goneKey = reinterpret_cast<std::uintptr_t>(goneContext);
    ASSERT_EQ(fontEntriesOf(goneKey), 1);
    void* goneGL = MakeCurrentWatch::seen().back();
    ASSERT_NE(goneGL, nullptr);

    MakeCurrentWatch::seen().clear();
    // A child window is deleted at once.
    gone->Destroy();
    // Its registration went while its own context still existed and was current.
    ASSERT_FALSE(MakeCurrentWatch::seen().empty());
    EXPECT_EQ(MakeCurrentWatch::seen().front(), goneGL);
    EXPECT_EQ(fontEntriesOf(goneKey), 0);

    // The other window's lists and fonts are untouched: it shows the same picture.
    OVXlock(kept->getContext());
    EXPECT_TRUE(glIsList(keptList));
    OVXunlock();
    wxImage after = renderToImage(kept);
    EXPECT_EQ(countPixels(after, [](int r, int g, int b) { return g > 40 && g > 2 * r && g > 2 * b; }),
              countPixels(before, [](int r, int g, int b) { return g > 40 && g > 2 * r && g > 2 * b; }));
    EXPECT_EQ(countPixels(after, [](int r, int g, int b) { return r > 150 && g > 150 && b < 60; }),
              countPixels(before, [](int r, int g, int b) { return r > 150 && g > 150 && b < 60; }))
        << zxtest::saveScreenshot(zxtest::sideBySide({before, after}), "canvas_kept");
    EXPECT_GT(countPixels(after, [](int r, int g, int b) { return r > 150 && g > 150 && b < 60; }), 20);
}

TEST_F(CanvasTest, CanvasWithoutContextPaintsNothing)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new NoContextCanvas(frame);
    EXPECT_EQ(canvas->getGLContext(), nullptr);
    FrameCounter* counter = countFrames(canvas);
    ASSERT_TRUE(showAndWait(frame, canvas));
    canvas->OnPaint();
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(counter->frames.load(), 0);
    EXPECT_FALSE(canvas->setCurrent());
    canvas->swapBuffers();
    EXPECT_FALSE(OVXglContextIsCurrent());
}
