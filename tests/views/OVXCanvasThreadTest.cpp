// A 3D view canvas and another thread: a worker that changes the world under
// the render lock while the GUI thread repaints, the render lock around the
// GL context's destruction, a canvas without context that takes no lock, and
// timer frames and window-system paints that never wait for the lock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtext.h"
#include "support/ViewsTestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "views/OVXCanvas.h"

using namespace viewstest;
using Clock = std::chrono::steady_clock;

namespace {

class CanvasThreadTest : public ::testing::Test {
protected:
    void TearDown() override { zxtest::destroyAllWindows(); }
};

constexpr auto kPatience = std::chrono::seconds(60);

// A sphere with its own geometry, drawn through display lists: deleting it
// deletes lists in the context current at the time.
OVXshape* newSphere(int i)
{
    OVXgeometry* sphere = new OVXsphere(8, 8, 0.4, new OVXmaterial(OVXcolor(0.2, 0.4 + (i % 5) * 0.1, 1)));
    sphere->useDisplayLists();
    return new OVXshape(sphere, OVXp3((i % 7) - 3, 0, (i % 3) - 1), OVXquaternion(), OVXp3(1, 1, 1));
}

int topLevelCount(OVXscene* world)
{
    return world->getRoot()->getSiblings().count();
}

OVXtextLabel* newLabel(int i)
{
    return new OVXtextLabel(labelFont(), "Ag 12", 0.4, i % 2 ? OVXcolor::white : OVXcolor(1, 0.5, 0),
                            OVXp3(0.7 * (i % 9) - 3, 0.4 * (i % 7) - 1.5, -1), OVXquaternion());
}

// A canvas whose timer frames are drawn one step per callback of the event
// loop, in a world of many objects, each with its own geometry and material:
// every timer frame is split.
OVXCanvas* splittingCanvas(wxWindow* frame, int objects)
{
    auto* canvas = new OVXCanvas(frame, 0, 0, 240, 160, 1);
    canvas->setFrameSlice(std::chrono::milliseconds(0));
    for (int i = 0; i < objects; i++) {
        addToWorld(canvas, newSphere(i));
        addToWorld(canvas, newLabel(i));
    }
    return canvas;
}

// Pixels whose channels differ by more than 2.
int differing(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize())
        return a.GetWidth() * a.GetHeight() + 1;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    int n = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); i++, p += 3, q += 3)
        n += std::abs(p[0] - q[0]) > 2 || std::abs(p[1] - q[1]) > 2 || std::abs(p[2] - q[2]) > 2;
    return n;
}

}  // namespace

TEST_F(CanvasThreadTest, WorkerChangesTheWorldWhileTheGuiRepaints)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 240, 160, 1);
    FrameCounter* counter = countFrames(canvas);
    ASSERT_TRUE(showAndWait(frame, canvas));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return counter->frames > 0; }));
    OVXcontext* context = canvas->getContext();
    OVXscene* world = canvas->getWorld();
    const int lightsOnly = topLevelCount(world);

    constexpr int rounds = 500;
    std::atomic<bool> done{false};
    std::atomic<int> withoutContext{0}, leftCurrent{0}, starved{0};
    std::thread worker([&] {
        OVXshape* mine = nullptr;
        int seen = 0;
        for (int i = 0; i < rounds; i++) {
            // Every few rounds, wait for the GUI thread to have drawn.
            if (i % 5 == 0) {
                const auto deadline = Clock::now() + kPatience;
                while (counter->frames <= seen && Clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (counter->frames <= seen)
                    starved++;
                seen = counter->frames;
            }
            OVXlock(context);
            if (!OVXglContextIsCurrent())
                withoutContext++;
            if (mine) {
                world->remove(mine);
                delete mine;
                mine = nullptr;
            } else {
                mine = newSphere(i);
                world->add(mine, nullptr, 0);
            }
            OVXunlock();
            if (OVXglContextIsCurrent())
                leftCurrent++;
        }
        done = true;
    });
    const auto deadline = Clock::now() + kPatience;
    while (!done && Clock::now() < deadline) {
        canvas->OnPaint();
        zxtest::pumpPending();
    }
    worker.join();

    EXPECT_EQ(withoutContext.load(), 0);
    EXPECT_EQ(leftCurrent.load(), 0);
    EXPECT_EQ(starved.load(), 0);
    EXPECT_GE(counter->frames.load(), rounds / 5);
    // An even number of rounds leaves the world as it was, and so the picture.
    EXPECT_EQ(topLevelCount(world), lightsOnly);
    const wxImage picture = renderToImage(canvas);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(countPixels(picture, [](int r, int g, int b) { return r + g + b > 0; }), 0);
}

TEST_F(CanvasThreadTest, ContextIsDestroyedUnderTheRenderLock)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new GLCanvas(frame, 0, 0, 120, 80, 0, "plain", nullptr, nullptr);
    ASSERT_TRUE(showAndWait(frame, canvas));
    OVXlock(nullptr);
    ASSERT_TRUE(canvas->setCurrent());
    OVXunlock();

    std::atomic<bool> holding{false}, released{false};
    std::thread holder([&] {
        OVXlock(nullptr);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = true;
        OVXunlock();
    });
    while (!holding)
        std::this_thread::yield();
    canvas->Destroy();
    EXPECT_TRUE(released.load());
    holder.join();
}

TEST_F(CanvasThreadTest, CanvasWithoutContextTakesNoRenderLock)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new NoContextCanvas(frame);
    ASSERT_TRUE(showAndWait(frame, canvas));

    std::atomic<bool> holding{false}, paintDone{false}, waitedInVain{false};
    std::thread holder([&] {
        OVXlock(nullptr);
        holding = true;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!paintDone && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waitedInVain = !paintDone;
        OVXunlock();
    });
    while (!holding)
        std::this_thread::yield();
    canvas->Stop();
    canvas->OnPaint();
    paintDone = true;
    holder.join();
    EXPECT_FALSE(waitedInVain.load());
}

// A timer frame is drawn, handed to the renderer and shown when its fence is
// signalled; while another thread holds the render lock (changing the world)
// the ticks start no frame and the event loop keeps running; the frame comes
// once the lock is free.
TEST_F(CanvasThreadTest, TimerFramesNeverWaitOnTheGuiThread)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 240, 160, 1);
    OVXshape* cube = cubeShape(OVXcolor(1, 0, 0));
    addToWorld(canvas, cube);
    FrameCounter* counter = countFrames(canvas);
    ASSERT_TRUE(showAndWait(frame, canvas));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return counter->frames >= 2 && !canvas->isFrameOnItsWay(); }));
    wxImage shown = zxtest::captureWindow(canvas);
    EXPECT_GT(countPixels(shown, [](int r, int g, int b) { return r > 100 && g < 20 && b < 20; }), 500)
        << zxtest::saveScreenshot(shown, "canvas_timer_frame");

    std::atomic<bool> held{false}, release{false};
    std::thread worker([&] {
        OVXlock(nullptr);
        cube->translate(OVXp3(0.1, 0, 0));
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        OVXunlock();
    });
    while (!held)
        std::this_thread::yield();
    const int before = counter->frames;
    const auto begin = Clock::now();
    int rounds = 0;
    ASSERT_TRUE(zxtest::pumpUntil([&] { return ++rounds && Clock::now() - begin > std::chrono::milliseconds(400); }));
    EXPECT_EQ(counter->frames, before);
    EXPECT_GT(rounds, 10) << "the event loop ran while the lock was held";
    release = true;
    worker.join();
    EXPECT_TRUE(zxtest::pumpUntil([&] { return counter->frames > before && !canvas->isFrameOnItsWay(); }));
}

// A paint the window system asks for while another thread holds the render
// lock does not wait for it; the picture comes once the lock is free, with
// the timer running and stopped.
TEST_F(CanvasThreadTest, PaintRequestsNeverWaitForTheRenderLock)
{
    auto* frame = new RecordingFrame;
    auto* canvas = new OVXCanvas(frame, 0, 0, 240, 160, 1);
    addToWorld(canvas, cubeShape(OVXcolor(1, 0, 0)));
    FrameCounter* counter = countFrames(canvas);
    ASSERT_TRUE(showAndWait(frame, canvas));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return counter->frames >= 1 && !canvas->isFrameOnItsWay(); }));

    for (bool running : {true, false}) {
        if (!running)
            canvas->Stop();
        std::atomic<bool> held{false}, painted{false}, waitedInVain{false};
        std::thread holder([&] {
            OVXlock(nullptr);
            held = true;
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (!painted && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waitedInVain = !painted;
            OVXunlock();
        });
        while (!held)
            std::this_thread::yield();
        const int before = counter->frames;
        canvas->Refresh();
        canvas->Update();
        painted = true;
        holder.join();
        EXPECT_FALSE(waitedInVain.load()) << running;
        EXPECT_EQ(counter->frames, before) << running;
        EXPECT_TRUE(zxtest::pumpUntil([&] { return counter->frames > before && !canvas->isFrameOnItsWay(); }))
            << running;
    }
}

// A timer frame split over many callbacks: the event loop runs queued calls
// between its steps, and the window only ever shows whole pictures, the same
// as the frame drawn in one go, also while another thread keeps taking the
// canvas's context between the steps (as a worker does).
TEST_F(CanvasThreadTest, SplitTimerFramesLetQueuedCallsRunAndShowOnlyWholePictures)
{
    auto* frame = new RecordingFrame;
    OVXCanvas* canvas = splittingCanvas(frame, 40);
    ASSERT_TRUE(showAndWait(frame, canvas));
    const wxImage whole = renderToImage(canvas);
    ASSERT_TRUE(whole.IsOk());
    ASSERT_GT(countPixels(whole, [](int r, int g, int b) { return r + g + b > 60; }), 2000);
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::thread worker([&] {
        while (!stop) {
            OVXlock(canvas->getContext());
            taken++;
            OVXunlock();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& worker;
        ~Join()
        {
            stop = true;
            worker.join();
        }
    } join{stop, worker};
    for (int round = 0; round < 3; round++) {
        canvas->requestFrame();
        ASSERT_TRUE(zxtest::pumpUntil([&] { return canvas->isFrameSplit(); })) << round;
        bool ran = false, duringFrame = false;
        wxTheApp->CallAfter([&] {
            ran = true;
            duringFrame = canvas->isFrameSplit();
        });
        ASSERT_TRUE(zxtest::pumpUntil([&] { return ran; })) << round;
        EXPECT_TRUE(duringFrame) << round;
        const wxImage shown = zxtest::captureWindow(canvas);
        EXPECT_LE(differing(shown, whole), 20) << round << zxtest::saveScreenshot(shown, "canvas_split_frame");
        ASSERT_TRUE(zxtest::pumpUntil([&] { return !canvas->isFrameOnItsWay(); })) << round;
        EXPECT_LE(differing(zxtest::captureWindow(canvas), whole), 20) << round;
    }
    EXPECT_GT(taken.load(), 0);
}

// The window system repeats a size now and then (a frame whose client size
// was set before it was shown hears it again as it appears): a split frame
// goes on. A new size starts the frame anew.
TEST_F(CanvasThreadTest, ASplitFrameGoesOnThroughARepeatedSize)
{
    auto* frame = new RecordingFrame;
    OVXCanvas* canvas = splittingCanvas(frame, 40);
    ASSERT_TRUE(showAndWait(frame, canvas));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return !canvas->isFrameOnItsWay(); }));
    const wxSize size = canvas->GetClientSize();
    canvas->requestFrame();
    ASSERT_TRUE(zxtest::pumpUntil([&] { return canvas->isFrameSplit(); }));
    canvas->OnSize(size.x, size.y);
    EXPECT_TRUE(canvas->isFrameSplit()) << "the same size";
    canvas->OnSize(size.x - 10, size.y);
    EXPECT_FALSE(canvas->isFrameSplit()) << "a new size";
    canvas->OnSize(size.x, size.y);
    EXPECT_TRUE(zxtest::pumpUntil([&] { return canvas->isUpToDate(); }));
}

// A worker deletes and makes objects (geometries, materials, labels) between
// the steps of split frames; the frames still end, and once the worker is
// done the window shows the world's whole picture.
TEST_F(CanvasThreadTest, WorkerReplacesObjectsBetweenTheStepsOfSplitFrames)
{
    auto* frame = new RecordingFrame;
    OVXCanvas* canvas = splittingCanvas(frame, 0);
    OVXcontext* context = canvas->getContext();
    OVXscene* world = canvas->getWorld();
    ASSERT_TRUE(showAndWait(frame, canvas));

    constexpr int kept = 30, rounds = 400;
    // The worker goes on past its rounds until a frame has been shown (a
    // loaded machine may give the GUI thread no whole frame in them).
    std::atomic<bool> done{false}, anyShown{false};
    const auto deadline = Clock::now() + kPatience;
    std::thread worker([&] {
        std::deque<OVXobject*> objects;
        for (int i = 0; i < rounds || (!anyShown && Clock::now() < deadline); i++) {
            OVXlock(context);
            if (objects.size() >= 2 * kept) {
                for (int k = 0; k < 2; k++) {
                    world->remove(objects.front());
                    delete objects.front();
                    objects.pop_front();
                }
            }
            objects.push_back(newSphere(i));
            objects.push_back(newLabel(i));
            world->add(objects.end()[-2], nullptr, 0);
            world->add(objects.back(), nullptr, 0);
            OVXunlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    int splitSeen = 0, shown = 0;
    bool wasOnItsWay = false;
    while (!done && Clock::now() < deadline) {
        zxtest::pumpPending();
        splitSeen += canvas->isFrameSplit();
        shown += wasOnItsWay && !canvas->isFrameOnItsWay();
        wasOnItsWay = canvas->isFrameOnItsWay();
        anyShown = shown > 0;
    }
    worker.join();
    EXPECT_GT(splitSeen, 0);
    EXPECT_GT(shown, 0);

    ASSERT_TRUE(zxtest::pumpUntil([&] { return canvas->isUpToDate(); }));
    const wxImage whole = renderToImage(canvas);
    ASSERT_GT(countPixels(whole, [](int r, int g, int b) { return r + g + b > 60; }), 2000);
    EXPECT_LE(differing(zxtest::captureWindow(canvas), whole), 20);
}
