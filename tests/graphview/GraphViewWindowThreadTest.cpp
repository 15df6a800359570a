// The interpreter window's way of keeping a view in step, on a real canvas:
// a worker thread rewrites the graph, notes the steps and synchronises the
// scene under the render lock of the canvas's context, while the canvas's
// repaint timer draws the world on the GUI thread and the navigator takes
// clicks and drags. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/Mouse.h"
#include "support/ViewFixture.h"
#include "support/ViewWindow.h"
#include "support/ViewsTestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace zxtest;

const char* const grow = R"(directed graphrule grow {
    left-hand side { vertex 1 { label a } }
    interface { vertex 1 <-> 2 }
    right-hand side { vertex 2 { label b } vertex 3 { label c } edge 4 : 2 -> 3 { label e } edge 5 : 3 -> 2 } })";
const char* const drop = R"(directed graphrule drop {
    left-hand side { vertex @ 1 { label c } }
    interface { }
    right-hand side { vertex 2 @ 1 { label a } } })";

class CanvasObserver : public GraphObserver {
public:
    CanvasObserver(GraphView* v, OVXcontext* c) : view(v), context(c) {}
    void notify(int event, void* d1, void* d2, void*, void*) override
    {
        view->trackStep(event, d1, d2);
        if (event != RuleApplied)
            return;
        RenderLock lock(context);
        view->syncScene();
    }
    GraphView* view;
    OVXcontext* context;
};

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
    auto growRule = ruleFrom(dir, grow);
    auto dropRule = ruleFrom(dir, drop);
    ASSERT_TRUE(growRule && dropRule);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        CanvasObserver observer(view, window->canvas->getContext());
        for (int i = 0; (i < 60 || frames->frames < 10) && i < 2000; i++)
            view->getGraph()->apply(i % 3 == 2 ? dropRule.get() : growRule.get(), 1, &observer);
        done = true;
    });
    // The GUI thread runs its event loop (the timer's repaints) and feeds the
    // navigator clicks and drags meanwhile.
    MouseDriver<SceneNavigator> mouse(view->getNavigator());
    for (int i = 0; !done; i++) {
        pumpUntil([&] { return done.load(); }, std::chrono::milliseconds(20));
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
    destroyAllWindows();
}

}  // namespace
