// One repaint of an OVXCanvas showing a graph-sized world (paint handler
// through the buffer swap, GLX on the X display), next to the scene library
// alone drawing the same world into an off-screen EGL context of the same
// size, in the same run:
//   BM_CanvasRepaint/V      OVXCanvas::OnPaint: render lock, make current,
//                           clear, render, glFinish, swap, unlock
//   BM_SceneLibraryOnly/V   OVXlock, OVXrender (clear, render, glFinish),
//                           OVXunlock into an EGL pbuffer
//   BM_CanvasOverhead/V     both, one after the other in every iteration (so
//                           that a busy machine slows both alike): counters
//                           canvas_ms, library_ms and overhead_pct, the time
//                           the canvas adds in percent of the library's
// V vertex shapes (spheres of their own, display lists, as the graph views
// make them) and 2 V links with arrow heads (line width 2). The counter
// "shapes" is V, "links" 2 V.
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/views_canvas_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXlight.h"
#include "scene/OVXlink.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "support/EglContext.h"
#include "views/OVXCanvas.h"

#include <X11/Xlib.h>

namespace {

constexpr int kWidth = 640, kHeight = 480;

OVXCanvas* theCanvas = nullptr;

// ---- the world ----

// A square grid of V spheres in the x-y plane, each linked to its right and
// lower neighbour, plus links to a vertex further on until there are 2 V.
// Returns the nodes in the order they were added.
std::vector<OVXobject*> fillWorld(OVXscene* world, int vertices)
{
    int side = 1;
    while (side * side < vertices)
        side++;
    std::vector<OVXobject*> shapes, links;
    for (int i = 0; i < vertices; i++) {
        OVXgeometry* sphere = new OVXsphere(6, 6, 0.375, new OVXmaterial(OVXcolor(0, 0.5, 1)));
        sphere->useDisplayLists();
        OVXp3 at(i % side - side / 2.0, i / side - side / 2.0, (i % 7) * 0.2);
        OVXshape* shape = new OVXshape(sphere, at, OVXquaternion(), OVXp3(1, 1, 1));
        shape->setSubtype(-1);
        world->add(shape, nullptr, 1);
        shapes.push_back(shape);
    }
    auto link = [&](int a, int b) {
        OVXlink* l = new OVXlink(shapes[a], shapes[b], 2.0f, OVXcolor(0.5, 0.5, 0.5), 1);
        l->setSubtype(-1);
        world->add(l, nullptr, 1);
        links.push_back(l);
    };
    for (int i = 0; i < vertices; i++) {
        if (i % side + 1 < side && i + 1 < vertices)
            link(i, i + 1);
        if (i + side < vertices)
            link(i, i + side);
    }
    for (int i = 0; static_cast<int>(links.size()) < 2 * vertices; i++)
        link(i % vertices, (i * 7 + 3) % vertices);
    shapes.insert(shapes.end(), links.begin(), links.end());
    return shapes;
}

// The camera far enough back to see the whole grid.
void placeCamera(OVXscene* world, int vertices)
{
    int side = 1;
    while (side * side < vertices)
        side++;
    world->getCamera()->setPosition(OVXp3(0, 0, -1.25 * side));
    world->getCamera()->setOrientation(OVXquaternion());
}

// The graph of V vertices in a world for the life of the object: filled
// under the render lock, the camera placed to see it all, then emptied with
// the world's GL context current (its lists die there). Newest first: links
// before the shapes they join, and each node is then at the head of the
// top-level list.
class Graph {
public:
    Graph(OVXscene* world, OVXcontext* context, int vertices) : m_world(world), m_context(context)
    {
        OVXlock(nullptr);
        m_nodes = fillWorld(world, vertices);
        placeCamera(world, vertices);
        OVXunlock();
    }
    ~Graph()
    {
        OVXlock(m_context);
        for (auto n = m_nodes.rbegin(); n != m_nodes.rend(); ++n) {
            m_world->remove(*n);
            delete *n;
        }
        OVXunlock();
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

private:
    OVXscene* m_world;
    OVXcontext* m_context;
    std::vector<OVXobject*> m_nodes;
};

void countElements(benchmark::State& state, int vertices)
{
    state.counters["shapes"] = vertices;
    state.counters["links"] = 2 * vertices;
}

// ---- the canvas ----

void BM_CanvasRepaint(benchmark::State& state)
{
    const int vertices = static_cast<int>(state.range(0));
    Graph graph(theCanvas->getWorld(), theCanvas->getContext(), vertices);
    theCanvas->OnPaint();  // compiles the display lists
    for (auto _ : state)
        theCanvas->OnPaint();
    countElements(state, vertices);
}

// ---- the scene library alone ----

// A registered off-screen window with the world and GL state a canvas has.
struct OffscreenView {
    EglContext gl{kWidth, kHeight};
    OVXscene* world = nullptr;
    OVXcontext* context = nullptr;

    OffscreenView()
    {
        world = new OVXscene(new OVXperspectiveCamera(OVXp3(0, -2, -5), OVXquaternion(10, 0, 0), kWidth, kHeight));
        world->add(new OVXlight(GL_LIGHT0, OVXp3(10, 6, 10), OVXcolor::black, OVXcolor::white, OVXcolor::black),
                   nullptr, 0);
        world->add(new OVXlight(GL_LIGHT1, OVXp3(-12, 7, 6), OVXcolor(0.5, 0.5, 0.5)), nullptr, 0);
        glClearColor(0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        context = OVXregisterContext(world, &OffscreenView::makeCurrent, this);
        gl.release();
    }
    ~OffscreenView()
    {
        OVXunregisterContext(context);
        delete world;
    }
    static int makeCurrent(OVXcontext* c)
    {
        static_cast<OffscreenView*>(OVXgetUserData(c))->gl.makeCurrent();
        return 1;
    }
    // One frame, as a canvas paints it but for the swap.
    void paint()
    {
        OVXlock(context);
        OVXrender(context);
        OVXunlock();
    }
};

void BM_SceneLibraryOnly(benchmark::State& state)
{
    OffscreenView view;
    if (!view.gl.ok()) {
        state.SkipWithError(view.gl.error().c_str());
        return;
    }
    const int vertices = static_cast<int>(state.range(0));
    Graph graph(view.world, view.context, vertices);
    for (auto _ : state)
        view.paint();
    countElements(state, vertices);
}

void BM_CanvasOverhead(benchmark::State& state)
{
    OffscreenView view;
    if (!view.gl.ok()) {
        state.SkipWithError(view.gl.error().c_str());
        return;
    }
    const int vertices = static_cast<int>(state.range(0));
    Graph shown(theCanvas->getWorld(), theCanvas->getContext(), vertices);
    Graph offscreen(view.world, view.context, vertices);
    theCanvas->OnPaint();
    using Clock = std::chrono::steady_clock;
    Clock::duration canvasTime{}, libraryTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        theCanvas->OnPaint();
        const auto t1 = Clock::now();
        view.paint();
        const auto t2 = Clock::now();
        canvasTime += t1 - t0;
        libraryTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double canvasMs = std::chrono::duration<double, std::milli>(canvasTime).count() / n;
    const double libraryMs = std::chrono::duration<double, std::milli>(libraryTime).count() / n;
    state.counters["canvas_ms"] = canvasMs;
    state.counters["library_ms"] = libraryMs;
    state.counters["overhead_pct"] = 100.0 * (canvasMs - libraryMs) / libraryMs;
    countElements(state, vertices);
}

void pumpUntilShown(wxEventLoopBase& loop, wxWindow* window)
{
    for (int i = 0; i < 2000 && !window->IsShownOnScreen(); i++) {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        loop.DispatchTimeout(5);
    }
    // The first paints and size events.
    for (int i = 0; i < 40; i++) {
        while (loop.Pending())
            loop.Dispatch();
        loop.DispatchTimeout(5);
    }
}

}  // namespace

BENCHMARK(BM_CanvasRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLibraryOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasOverhead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    XInitThreads();
    setenv("GDK_BACKEND", "x11", 0);
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "views_canvas_bench needs an X display (xvfb-run)\n");
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "canvas bench");
        frame->SetClientSize(kWidth, kHeight);
        theCanvas = new OVXCanvas(frame, 0, 0, kWidth, kHeight, 1);
        frame->Show();
        pumpUntilShown(loop, theCanvas);
        const wxSize size = theCanvas->GetClientSize();
        if (size != wxSize(kWidth, kHeight))
            std::fprintf(stderr, "canvas is %d x %d, not %d x %d\n", size.x, size.y, kWidth, kHeight);
        benchmark::RunSpecifiedBenchmarks();
        frame->Destroy();
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessIdle();
    }
    wxEntryCleanup();
    benchmark::Shutdown();
    return 0;
}
