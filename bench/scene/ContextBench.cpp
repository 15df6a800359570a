// The render lock, a frame and a pick through a registered context on Mesa's
// surfaceless EGL platform, and reading .3rd geometry texts.
//   BM_LockUnlock      outermost OVXlock(c)/OVXunlock: make current + release
//   BM_NestedLock      OVXlock(0)/OVXunlock inside a held lock
//   BM_Paint/N         lock, OVXrender of N shapes (display lists), unlock
//   BM_Pick/N          OVXpick of a 4 x 4 rectangle over N shapes
//   BM_Read3rd/N       parsing a grid mesh of N x N vertices and 2 (N-1)^2
//                      triangles (bytes_per_second: the text's size)

#include <benchmark/benchmark.h>

#include <string>

#include "scene/OVX3rdReader.h"
#include "scene/OVXcontext.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "support/EglWindow.h"

namespace {

// Adds n shapes that all share one cube geometry with display lists on, laid out in a square grid
// in front of the camera.
void fill(OVXscene* scene, int n)
{
    OVXgeometry* cube = new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor(0.2, 0.8, 0.3)));
    cube->useDisplayLists();
    int side = 1;
    // The smallest side whose square holds n shapes: n = 100 gives 10, n = 1000 gives 32 (31 x 31
    // = 961 is too few).
    while (side * side < n)
        side++;
    for (int i = 0; i < n; i++) {
        // Column i % side and row i / side, shifted by side / 2 to centre the grid on the origin,
        // 1.5 apart, and pushed back by 1.5 per side so that wider grids stand farther away.
        OVXp3 where((i % side - side / 2) * 1.5, (i / side - side / 2) * 1.5, -side * 1.5);
        scene->add(new OVXshape(cube, where, OVXquaternion(i * 7.0, i * 11.0, 0), OVXp3(1, 1, 1)),
                   nullptr, 0);
    }
}

void BM_LockUnlock(benchmark::State& state)
{
    EglWindow w(64, 64);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state) {
        OVXlock(w.context);
        OVXunlock();
    }
}

void BM_NestedLock(benchmark::State& state)
{
    EglWindow w(64, 64);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    // The outer lock stays held over the whole loop, so each timed OVXlock(nullptr) is a nested
    // one; it is released after the loop.
    OVXlock(w.context);
    for (auto _ : state) {
        OVXlock(nullptr);
        OVXunlock();
    }
    OVXunlock();
}

void BM_Paint(benchmark::State& state)
{
    EglWindow w(256, 256);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    fill(w.scene, static_cast<int>(state.range(0)));
    for (auto _ : state)
        w.paint();
}

void BM_Pick(benchmark::State& state)
{
    EglWindow w(256, 256);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    fill(w.scene, static_cast<int>(state.range(0)));
    // One frame is drawn before the timed picks, so the picks run over a scene that has already
    // been painted.
    w.paint();
    // A 4 x 4 rectangle at the centre of the 256 x 256 window.
    for (auto _ : state)
        benchmark::DoNotOptimize(OVXpick(w.context, 128, 128, 4, 4));
}

std::string gridText(int n)
{
    std::string t = "3rd v1\n* grid\ngrid {\n  VERTICES " + std::to_string(n * n) + "\n";
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            t += "    " + std::to_string(x) + ".25 " + std::to_string(y) + ".5 0 NORMAL 0 0 1\n";
    // Two triangles per grid cell: n = 10 gives 2 * 9 * 9 = 162 faces.
    int faces = 2 * (n - 1) * (n - 1);
    t += "  FACES " + std::to_string(faces) + "\n";
    for (int y = 0; y + 1 < n; y++)
        for (int x = 0; x + 1 < n; x++) {
            // a is the cell's corner, b its right neighbour, c the one a row up, d the diagonal;
            // the cell splits into a-b-d and a-d-c.
            int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            t += "    3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) +
                 " COLOR 0.5 0.5 0.5\n";
            t += "    3 " + std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) +
                 " CW COLOR 0.5 0.5 0.5\n";
        }
    return t + "}\n";
}

void BM_Read3rd(benchmark::State& state)
{
    std::string text = gridText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OVX3rdReader reader;
        if (!reader.parseString(text.c_str())) {
            state.SkipWithError("the grid did not parse");
            return;
        }
        // Deletes the grid's object after each parse, so the parsed objects do not pile up over
        // the iterations.
        delete *reader.getObjects().first();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_LockUnlock);
BENCHMARK(BM_NestedLock);
BENCHMARK(BM_Paint)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pick)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read3rd)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
