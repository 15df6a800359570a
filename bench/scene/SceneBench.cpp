// Frame time of a scene of N shapes (primitives with materials, display lists
// on) drawn by the node traversal, against a bare loop that loads the same
// matrices and calls the same display lists. Both finish the frame with
// glFinish. The "ratio" counter of BM_SceneOverBare is scene / bare.

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <chrono>
#include <memory>
#include <vector>

#include "scene/OVXglCurrent.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXshape.h"
#include "scene/OVXtransparentList.h"
#include "support/EglContext.h"

namespace {

class Bench {
public:
    explicit Bench(int n) : m_gl(256, 256)
    {
        if (!m_gl.ok())
            return;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1.0, 0.1, 1000.0);
        gluLookAt(0, 60, 90, 0, 0, 0, 0, 1, 0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        buildScene(n);
        frameScene();  // compiles the display lists
        collectBare();
    }

    bool ok() const { return m_gl.ok(); }

    void frameScene()
    {
        OVXglFrameScope scope;  // as in OVXscene::render
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_transparent.clear();
        m_stack.reset();
        m_root.render(m_stack, &m_transparent, 1);
        m_transparent.draw();
        glFinish();
    }

    // The traversal's own work: a transform-only pass, no GL.
    void transformPass()
    {
        m_stack.reset();
        m_root.render(m_stack, nullptr, 0);
    }

    void frameBare()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        for (const Call& c : m_calls) {
            glLoadMatrixd(c.matrix);
            glCallList(c.list);
        }
        glFinish();
    }

private:
    struct Call {
        double matrix[16];
        GLuint list;
    };

    void buildScene(int n)
    {
        OVXgeometry* kinds[4] = {
            new OVXsphere(6, 6, 0.5, new OVXmaterial(OVXcolor(0.9, 0.3, 0.2))),
            new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor(0.2, 0.8, 0.3))),
            new OVXcylinder(6, 0.5, 1.0, new OVXmaterial(OVXcolor(0.2, 0.4, 0.9))),
            new OVXcone(6, 0.5, 1.0, new OVXmaterial(OVXcolor(0.9, 0.9, 0.2))),
        };
        for (OVXgeometry* g : kinds)
            g->useDisplayLists();
        int side = 1;
        while (side * side < n)
            side++;
        double spacing = 60.0 / side;
        for (int i = 0; i < n; i++) {
            OVXp3 where((i % side - side / 2) * spacing, 0, (i / side - side / 2) * spacing);
            OVXp3 scale = OVXp3::one * (0.4 * spacing);
            OVXshape* s = new OVXshape(kinds[i % 4], where, OVXquaternion(i * 7.0, i * 11.0, 0), scale);
            m_root.attach(s, 0, 0);
            m_shapes.push_back(s);
        }
    }

    // The world matrix with the shape's scale, as the traversal hands it to
    // GL, and the list it calls.
    void collectBare()
    {
        for (OVXshape* s : m_shapes) {
            OVXmatrixStack m = s->getWorld();
            m.scale(s->getScale());
            Call c;
            m.get(c.matrix);
            c.list = s->getGeometry()->getList(OVX_SOLID);
            m_calls.push_back(c);
        }
    }

    EglContext m_gl;
    OVXobject m_root{OVX_ROOT};
    OVXmatrixStack m_stack;
    OVXtransparentList m_transparent;
    std::vector<OVXshape*> m_shapes;
    std::vector<Call> m_calls;
};

void BM_SceneFrame(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    if (!b.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state)
        b.frameScene();
}

void BM_BareFrame(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    if (!b.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state)
        b.frameBare();
}

void BM_TransformPass(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    if (!b.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state)
        b.transformPass();
}

// Both frames in turn, so that both see the same machine load.
void BM_SceneOverBare(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    if (!b.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double scene = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        b.frameScene();
        auto t1 = Clock::now();
        b.frameBare();
        auto t2 = Clock::now();
        scene += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["scene_ms"] = 1000 * scene / frames;
    state.counters["bare_ms"] = 1000 * bare / frames;
    state.counters["ratio"] = scene / bare;
}

}  // namespace

BENCHMARK(BM_SceneFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneOverBare)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
