// One frame of a large graph scene, laid out as a 3D graph view lays out a
// graph: per vertex a sphere (one shared geometry with display lists) and a
// text label beside it, per edge a straight link with one arrow head (links
// of one colour share one head) and a text label at its middle; every label
// is moved beside its target and turned like the camera by a behaviour at
// each frame. The graph has the shape of the Sierpinski triangles of
// generation g: 3^g triangle vertices ("T"), (3^(g+1) + 3) / 2 corners ("P")
// and 3^(g+1) edges ("p1", "p2", "p3") from triangles to corners, at random
// places in a 5-unit cube round the origin (as new vertices are placed).
//
// The window is a 560 x 380 pbuffer (an interpreter window's view) with the
// view's camera, lights and GL state, drawn through OVXrender (which ends
// with glFinish, so the time includes the renderer's threads filling the
// pixels) in Mesa on the surfaceless EGL platform. The CPU time is the
// calling thread's: what a 3D view's timer frame costs the GUI thread, which
// does not wait for the pixels.
//   BM_GraphFrame/g/part    part 0: the whole scene; 1: without the labels;
//                           2: the spheres alone (the links are not made)
//   BM_GraphGather/g/part   the frame's walk over the tree alone, which
//                           gathers its drawing into the batch (behaviours
//                           run, world values and the batch's arrays are
//                           written; nothing is drawn): what a timer tick
//                           does before it draws the frame's first slice
// Counter: objects (scene nodes).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "scene/OVXbatch.h"
#include "scene/OVXcamera.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXlight.h"
#include "scene/OVXlink.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXshape.h"
#include "scene/OVXtext.h"
#include "support/EglWindow.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 560, kHeight = 380;
const OVXcolor kLabelColour(1, 0.5, 0);

OVXquaternion cameraTurn(OVXscene* world)
{
    OVXcamera* c = world->getCamera();
    return c ? c->getOrientation(1) : OVXquaternion();
}

// Beside a vertex: half the shape's depth and 0.4 above its position.
class VertexFollower : public OVXbehaviour {
public:
    VertexFollower(OVXscene* world, OVXshape* target, OVXobject* label)
        : OVXbehaviour(target), m_world(world), m_label(label)
    {
    }
    void update() override
    {
        auto* shape = static_cast<OVXshape*>(getTarget());
        m_label->setPosition(shape->getPosition(1) + OVXp3(0, 0, shape->getSize().z / 2 + 0.4));
        m_label->setOrientation(cameraTurn(m_world));
    }

private:
    OVXscene* m_world;
    OVXobject* m_label;
};

// At the middle of a link, 0.2 along x, turned about the middle.
class EdgeFollower : public OVXbehaviour {
public:
    EdgeFollower(OVXscene* world, OVXlink* link, OVXobject* label)
        : OVXbehaviour(link), m_world(world), m_label(label)
    {
        m_label->setPivot(OVXp3(-0.2, 0, 0));
    }
    void update() override
    {
        m_label->setPosition(static_cast<OVXlink*>(getTarget())->getMidpoint() + OVXp3(0.2, 0, 0));
        m_label->setOrientation(cameraTurn(m_world));
    }

private:
    OVXscene* m_world;
    OVXobject* m_label;
};

class GraphScene {
public:
    // part: see the top of the file.
    GraphScene(int generation, int part) : m_window(kWidth, kHeight)
    {
        if (!m_window.ok())
            return;
        OVXscene* world = m_window.scene;
        OVXcamera* old = world->getCamera();
        world->setCamera(new OVXperspectiveCamera(OVXp3(0, -2, -5), OVXquaternion(10, 0, 0), kWidth, kHeight));
        delete old;
        world->add(new OVXlight(GL_LIGHT0, OVXp3(10, 6, 10), OVXcolor::black, OVXcolor::white, OVXcolor::black),
                   nullptr, 0);
        world->add(new OVXlight(GL_LIGHT1, OVXp3(-12, 7, 6), OVXcolor(0.5, 0.5, 0.5)), nullptr, 0);
        OVXlock(m_window.context);
        glClearColor(0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        OVXunlock();

        const bool links = part < 2;
        const bool labels = part == 0;
        auto* material = new OVXmaterial(OVXcolor(0, 0.5, 1));
        material->getSpecular() = OVXcolor(0, 0.55, 1, 1);
        m_sphere = new OVXsphere(6, 6, 0.375, material);
        m_sphere->useDisplayLists();
        m_sphere->AddRef();

        std::mt19937 random(7);
        std::uniform_real_distribution<double> place(-2.5, 2.5);
        int triangles = 1;
        for (int i = 0; i < generation; i++)
            triangles *= 3;
        const int corners = (3 * triangles + 3) / 2;
        std::vector<OVXshape*> vertices;
        for (int i = 0; i < triangles + corners; i++) {
            OVXp3 at(place(random), place(random), place(random));
            auto* v = new OVXshape(m_sphere, at, OVXquaternion(), OVXp3::one);
            world->add(v, nullptr, 1);
            if (labels)
                addLabel(v, i < triangles ? "T" : "P", 0.5);
            vertices.push_back(v);
            m_objects += labels ? 2 : 1;
        }
        // Each triangle's three corners: neighbouring triangles share corners.
        for (int t = 0; t < triangles && links; t++)
            for (int k = 0; k < 3; k++) {
                OVXshape* corner = vertices[triangles + (t * 3 / 2 + k) % corners];
                auto* link = new OVXlink(vertices[t], corner, 2.0f, OVXcolor(1, 0, 0), 1);
                if (labels)
                    addLabel(link, k == 0 ? "p1" : (k == 1 ? "p2" : "p3"), 0.4);
                world->add(link, nullptr, 1);
                m_objects += labels ? 2 : 1;
            }
        m_window.paint();  // lists and fonts are made in the first frame
    }

    ~GraphScene()
    {
        if (m_sphere && m_sphere->Release() == 0)
            delete m_sphere;
    }

    bool ok() const { return m_window.ok(); }
    int objects() const { return m_objects; }
    void frame() { m_window.paint(); }
    // What OVXscene::render does up to the batch's flush; the batch is
    // dropped undrawn.
    void gather()
    {
        OVXscene* world = m_window.scene;
        OVXlock(m_window.context);
        {
            OVXglFrameScope scope;
            world->getCamera()->applyProjection();
            OVXbatchFrame batch;
            OVXmatrixStack stack;
            world->getTransparent().clear();
            world->getRoot()->render(stack, &world->getTransparent(), 1);
        }
        OVXunlock();
    }

private:
    // A label hanging beside its target (a vertex's or a link's sibling) with
    // its follower.
    void addLabel(OVXobject* target, const char* text, double size)
    {
        auto* label = new OVXtextLabel(kFont, text, size, kLabelColour, OVXp3(0, 0, 0), OVXquaternion());
        target->attach(label, 1, 0);
        if (target->getType() == OVX_LINK)
            label->setBehaviour(new EdgeFollower(m_window.scene, static_cast<OVXlink*>(target), label));
        else
            label->setBehaviour(new VertexFollower(m_window.scene, static_cast<OVXshape*>(target), label));
    }

    EglWindow m_window;
    OVXgeometry* m_sphere = nullptr;
    int m_objects = 0;
};

void BM_GraphFrame(benchmark::State& state)
{
    GraphScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!scene.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state)
        scene.frame();
    state.counters["objects"] = scene.objects();
}

void BM_GraphGather(benchmark::State& state)
{
    GraphScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!scene.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state)
        scene.gather();
    state.counters["objects"] = scene.objects();
}

}  // namespace

BENCHMARK(BM_GraphFrame)
    ->ArgsProduct({{5, 7}, {0, 1, 2}})
    ->ArgNames({"g", "part"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphGather)
    ->ArgsProduct({{7, 8}, {0, 1}})
    ->ArgNames({"g", "part"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
