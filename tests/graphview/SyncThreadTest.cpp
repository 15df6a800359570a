// The interpreter's way of keeping a view in step: a worker thread rewrites
// the graph and, under the render lock with the view's context, notes the
// steps and synchronises the scene, while the GUI thread draws the world
// (navigator ticks, label followers), clicks into it and reads the
// selection. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/GlView.h"
#include "support/Mouse.h"
#include "support/WorkerSteps.h"

namespace {

using namespace zxtest;

class SyncThread : public GlViewTest {};

TEST_F(SyncThread, WorkerSynchronisesWhileTheGuiDraws)
{
    setenv("ZentabrixFont", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1);
    load(R"(directed graph G { vertex 1 { label a } vertex 2 { label a vector position = (1 0 0) }
        vertex 3 { label x vector position = (-1 0 0) } edge 1 -> 3 })");
    unsetenv("ZentabrixFont");
    navigator->setMode(SceneNavigator::Select);
    auto grow = ruleFrom(dir, growRule);
    auto drop = ruleFrom(dir, dropRule);
    ASSERT_TRUE(grow && drop);
    std::atomic<bool> done{false};
    std::atomic<int> steps{0};
    std::atomic<int> frames{0};

    // The worker goes on until the GUI thread has drawn a good many frames;
    // after its first 60 steps it leaves the GUI thread two milliseconds per step
    // (on a busy machine a few frames can take longer than 2,000 steps).
    std::thread worker([&] {
        WorkerObserver observer(view.get(), context);
        for (int i = 0; (i < 60 || frames < 12) && i < 2000; i++) {
            graph().apply(i % 3 == 2 ? drop.get() : grow.get(), 1, &observer);
            steps++;
            if (i >= 60)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done = true;
    });
    MouseDriver<SceneNavigator> mouse(navigator);
    while (!done) {
        frame();
        int x = 20 + (frames * 37) % (W - 40), y = 20 + (frames * 23) % (H - 40);
        mouse.click(x, y);
        navigator->getSelected();
        if (frames % 7 == 0)
            navigator->deselectAll();
        EXPECT_GE(view->isModified(), 0);
        frames++;
    }
    worker.join();
    EXPECT_GE(steps.load(), 60);
    EXPECT_GE(frames.load(), 12);

    // Every element has its object and nothing else is left.
    std::size_t expected = static_cast<std::size_t>(graph().vertexCount() + graph().edgeCount());
    EXPECT_EQ(viewObjects(world).size(), expected);
    for (DirectedGraphVertex* v : vertices(graph()))
        EXPECT_NE(view->objectOf(v), nullptr);
    for (DirectedGraphEdge* e : edges(graph()))
        EXPECT_NE(view->objectOf(e), nullptr);
    frame();
}

}  // namespace
