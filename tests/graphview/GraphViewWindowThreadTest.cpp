// The interpreter window's way of keeping a view in step, on a real canvas:
// a worker thread rewrites the graph, notes the steps and synchronises the
// scene under the render lock of the canvas's context, while the canvas's
// repaint timer draws the world on the GUI thread and the navigator takes
// clicks and drags. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/Mouse.h"
#include "support/WorkerSteps.h"
#include "support/ViewFixture.h"
#include "support/ViewWindow.h"
#include "support/ViewsTestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace zxtest;

TEST(GraphViewWindowThread, WorkerSynchronisesWhileTheCanvasRepaints)
{
    setenv("ZentabrixFont", viewstest::labelFont(), 1);
    TempDir dir;
    auto* window = new ViewWindow;
    ASSERT_TRUE(viewstest::showAndWait(window, window->canvas));
    viewstest::FrameCounter* frames = viewstest::countFrames(window->canvas);
    GraphView* view = window->view;
    ASSERT_TRUE(view->load(dir.write("g.dg", R"(directed graph G { vertex 1 { label a }
        vertex 2 { label a vector position = (1 0 0) } vertex 3 { label x } edge 1 -> 3 })").c_str()));
    unsetenv("ZentabrixFont");
    view->getNavigator()->setMode(SceneNavigator::Select);
    auto grow = ruleFrom(dir, growRule);
    auto drop = ruleFrom(dir, dropRule);
    ASSERT_TRUE(grow && drop);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        WorkerObserver observer(view, window->canvas->getContext());
        // At least 60 steps and 10 repaints meanwhile. The graph grows with
        // every few steps, and so does each repaint, so after 200 steps the
        // worker only waits for the repaints (a slow machine or a sanitizer
        // build would otherwise paint an ever larger scene).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int i = 0; i < 60 || frames->frames < 10; i++) {
            if (i < 200)
                view->getGraph()->apply(i % 3 == 2 ? drop.get() : grow.get(), 1, &observer);
            else if (std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else
                break;
        }
        done = true;
    });
    // The GUI thread runs its event loop (the timer's repaints) and feeds the
    // navigator clicks and drags meanwhile.
    MouseDriver<SceneNavigator> mouse(view->getNavigator());
    for (int i = 0; !done; i++) {
        // Room for the worker between the GUI thread's picks and paints,
        // which hold the render lock it needs for every step.
        pumpUntil([&] { return done.load(); }, std::chrono::milliseconds(100));
        mouse.click(40 + (i * 37) % 300, 40 + (i * 23) % 200);
        if (i % 5 == 0) {
            mouse.press(LeftButton, 100, 100);
            mouse.move(120, 90);
            window->canvas->OnPaint();
            mouse.release(LeftButton, 120, 90);
        }
        view->getNavigator()->getSelected();
    }
    worker.join();
    EXPECT_GE(frames->frames.load(), 10);
    std::size_t expected =
        static_cast<std::size_t>(view->getGraph()->vertexCount() + view->getGraph()->edgeCount());
    EXPECT_EQ(viewObjects(window->canvas->getWorld()).size(), expected);

    // Once the run is over and nothing is selected (a selection's outline
    // moves), the view rests.
    {
        RenderLock lock(window->canvas->getContext());
        view->getNavigator()->deselectAll();
    }
    ASSERT_TRUE(pumpUntil([&] { return window->canvas->isUpToDate(); }));
    const int rested = frames->frames;
    pumpUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_EQ(frames->frames, rested);
    destroyAllWindows();
}

}  // namespace
