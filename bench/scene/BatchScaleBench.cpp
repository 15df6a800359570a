// Frames of large scenes whose cost once grew faster than their size, drawn
// through OVXrender (which ends with glFinish, so the time includes the
// renderer's threads filling the pixels) on Mesa's surfaceless EGL platform,
// 640 x 480, with a 3D window's camera, light, depth test and culling.
//
//   BM_OneSpot/n/spot/edges  a graph view of n vertices as a graph editor
//                            builds it: a sphere and a label per vertex (five
//                            texts in turn), with edges:1 also two edges per
//                            vertex between random ends, each with a label.
//                            spot:1 the graph has no positions, so that every
//                            vertex stands at the origin; spot:0 the same
//                            graph with random positions in a box of 20
//                            units in front of the camera. The frame at one
//                            spot should cost at most a few times the frame
//                            spread out.
//   BM_Chain/n               a .3rd file of n objects, one triangle each, in
//                            one CHILD chain, placed in view in rows (every
//                            object its own geometry and material).
//   BM_FaceColours/n/colours one object of n vertices, four to a quad, each
//                            quad with a COLOR of its own: colours:0 all the
//                            same colour, colours:1 a different colour each.
// Counters: per_object (per_face, per_vertex) is the frame's time divided by
// the objects (faces, vertices): flat when a frame is linear in them; lit
// the pixels the last frame drew (the scene is in view).

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/QuietConsole.h"
#include "graph/DirectedGraphRule.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "support/ImageFiles.h"
#include "support/Worlds.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The world drawn and timed frame by frame.
double frameSeconds(zxtest::OffscreenWorld& w)
{
    RenderLock lock(w.context);
    const auto start = std::chrono::steady_clock::now();
    OVXrender(w.context);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The frames of the world, each timed; the first (lists, fonts and glyphs
// are made in it) outside the timing. Counter (in microseconds) per item.
void timeFrames(benchmark::State& state, zxtest::OffscreenWorld& w, double items, const char* counter)
{
    frameSeconds(w);
    double total = 0;
    for (auto _ : state) {
        const double s = frameSeconds(w);
        total += s;
        state.SetIterationTime(s);
    }
    if (state.iterations() > 0)
        state.counters[counter] = benchmark::Counter(total / static_cast<double>(state.iterations()) / items * 1e6);
    RenderLock lock(w.context);
    std::vector<unsigned char> rgba(4 * kWidth * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 30;
    state.counters["lit"] = lit;
}

// ---- one spot -------------------------------------------------------------------------------------

DirectedGraph* spotGraph(int n, bool spread, bool edges)
{
    const char* const texts[] = {"a", "b", "node", "x1", "T"};
    auto* g = new DirectedGraph;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(-10, 10);
    std::vector<DirectedGraphVertex*> vs;
    for (int i = 0; i < n; i++) {
        DirectedGraphVertex* v = g->addVertex();
        v->setLabel(texts[i % 5]);
        if (spread) {
            Vector<double> p(3);
            p[0] = at(rng);
            p[1] = at(rng) * 0.5;
            p[2] = at(rng) + 10;
            v->addAttribute(new VectorAttribute("position", p));
        }
        vs.push_back(v);
    }
    for (int i = 0; i < 2 * n && edges; i++)
        g->addEdge(vs[rng() % vs.size()], vs[rng() % vs.size()])->setLabel("e");
    return g;
}

void BM_OneSpot(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QuietConsole quiet;
    setenv("ZentabrixFont", kFont, 1);
    zxtest::OffscreenWorld w(kWidth, kHeight);
    if (!w.gl.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    auto* view = new GraphView(spotGraph(n, state.range(1) == 0, state.range(2) != 0), w.world, w.context);
    view->buildScene();
    timeFrames(state, w, n, "per_vertex");
    delete view;
    unsetenv("ZentabrixFont");
}
BENCHMARK(BM_OneSpot)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"n", "spot", "edges"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- shapes ---------------------------------------------------------------------------------------

// n objects of one triangle each, object k the CHILD of object k - 1, each
// placed from its parent so that the chain runs in rows to and fro over a
// square of 4 units.
std::string chainText(int n)
{
    const int row = static_cast<int>(std::ceil(std::sqrt(double(n))));
    const double step = 4.0 / row, size = 0.8 * step;
    std::string t = "3rd v1\n";
    char buffer[256];
    for (int k = 0; k < n; k++) {
        t += 'o' + std::to_string(k);
        if (k > 0)
            t += " CHILD o" + std::to_string(k - 1);
        double dx = 0, dy = 0;
        if (k > 0 && k % row == 0)
            dy = step;
        else if (k > 0)
            dx = (k / row) % 2 ? -step : step;
        std::snprintf(buffer, sizeof buffer,
                      " { POSITION %g %g 0 VERTICES 3 0 0 0 %g 0 0 0 %g 0 FACES 1 3 0 1 2 COLOR 1 0.5 0 }\n", dx,
                      dy, size, size);
        t += buffer;
    }
    return t;
}

void BM_Chain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ScratchDir dir;
    const std::string file = dir.write("chain.3rd", text(chainText(n)));
    zxtest::OffscreenWorld w(kWidth, kHeight);
    if (!w.gl.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    if (!w.world->load(String(file.c_str()), OVXp3(-2, -2.2, 0), OVXquaternion(), OVXp3(1, 1, 1), nullptr, 1)) {
        state.SkipWithError("the chain did not load");
        return;
    }
    timeFrames(state, w, n, "per_object");
}
BENCHMARK(BM_Chain)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One object of n vertices: a grid of quads over a square of 4 units, each
// quad its own four corners and its own COLOR.
std::string quadsText(int n, bool coloured)
{
    const int quads = n / 4;
    const int row = static_cast<int>(std::ceil(std::sqrt(double(quads))));
    const double step = 4.0 / row, size = 0.8 * step;
    std::string t = "3rd v1\nquads { VERTICES " + std::to_string(4 * quads) + "\n";
    char buffer[256];
    for (int q = 0; q < quads; q++) {
        const double x = (q % row) * step, y = (q / row) * step;
        std::snprintf(buffer, sizeof buffer, "%g %g 0 %g %g 0 %g %g 0 %g %g 0\n", x, y, x + size, y, x + size,
                      y + size, x, y + size);
        t += buffer;
    }
    t += "FACES " + std::to_string(quads) + "\n";
    for (int q = 0; q < quads; q++) {
        const double r = coloured ? (q % 97) / 96.0 : 1.0, g = coloured ? (q / 97 % 89) / 88.0 : 0.5;
        std::snprintf(buffer, sizeof buffer, "4 %d %d %d %d COLOR %g %g 0.2\n", 4 * q, 4 * q + 1, 4 * q + 2,
                      4 * q + 3, r, g);
        t += buffer;
    }
    return t + "}\n";
}

void BM_FaceColours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ScratchDir dir;
    const std::string file = dir.write("quads.3rd", text(quadsText(n, state.range(1) != 0)));
    zxtest::OffscreenWorld w(kWidth, kHeight);
    if (!w.gl.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    if (!w.world->load(String(file.c_str()), OVXp3(0, -0.2, 0), OVXquaternion(), OVXp3(1, 1, 1), nullptr, 1)) {
        state.SkipWithError("the object did not load");
        return;
    }
    timeFrames(state, w, n / 4.0, "per_face");
}
BENCHMARK(BM_FaceColours)
    ->ArgsProduct({{20000, 200000}, {0, 1}})
    ->ArgNames({"n", "colours"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
