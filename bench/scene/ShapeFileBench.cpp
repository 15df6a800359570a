// Shape files and their texture images, without a GL context but for the
// last, which draws on Mesa's surfaceless EGL platform.
//   BM_LoadChain/N/warm:w  OVXscene::load, with a placement, of a .3rd file
//                          whose N objects (a triangle each) form one CHILD
//                          chain, then the scene freed. Counter per_object:
//                          the time per object, flat when loading is linear.
//                          warm:0 as a program meets it: a large chain runs
//                          once and takes most of its memory (about 1.8 KB
//                          per object) fresh from the system, whose first
//                          touch costs much on a virtual machine, while small
//                          ones reuse what the heap kept. warm:1 keeps freed
//                          memory in the heap and loads once before timing,
//                          so every size reads into touched memory: the
//                          reader's own cost.
//   BM_ReadSharedRows/s    an SGI file of 850 KB that declares 32768 x 32768
//                          pixels in three channels, all its rows lying in
//                          one stored row, read for a 2048 x 2048 texture.
//                          s = 0: every row names the same bytes; s = 64:
//                          rows start at 64 places in turn, so no decoded row
//                          can be used again. Counter peak_MiB: how far the
//                          peak resident memory grew while reading (once, in a
//                          child process).
//   BM_LoadTexturedFaces   a .3rd object whose 64 TEXTURE faces name one
//                          99 KB SGI file of that kind (32768 x 4096
//                          declared), cut to the texture pixel budget
//                          (2048 x 2048). Counter peak_MiB as above.
//   BM_LoadSpellings       a .3rd object of 100 TEXTURE faces naming one
//                          50 KB SGI file (2048 x 2048 declared) by 100
//                          spellings (d/x.rgb, d/./x.rgb, ...). Counter
//                          peak_MiB as above.
//   BM_SpelledTextureFrame one frame of a scene (EGL, 256 x 256) that holds 4
//                          shapes from 4 .3rd files of 25 such faces each,
//                          every face naming the file above by a spelling of
//                          its own, as a graph view shows 4 vertices.
//                          Counters load_ms: loading the 4 files, once;
//                          load_peak_MiB: how far the resident set grew at
//                          its peak meanwhile.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "scene/OVXcontext.h"
#include "scene/OVXgeometry.h"
#include "scene/OVXimage.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "support/EglWindow.h"
#include "support/ImageFiles.h"
#include "tests/support/PeakMemory.h"

namespace {

std::string chainText(int n)
{
    std::string t = "3rd v1\n";
    t.reserve(std::size_t(n) * 90);
    for (int k = 0; k < n; k++) {
        t += 'o';
        t += std::to_string(k);
        if (k > 0) {
            t += " CHILD o";
            t += std::to_string(k - 1);
        }
        t += " { POSITION 0 0.1 0 VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 COLOR 1 0 0 }\n";
    }
    return t;
}

void BM_LoadChain(benchmark::State& state)
{
    ScratchDir dir;
    int n = static_cast<int>(state.range(0));
    std::string file = dir.write("chain.3rd", text(chainText(n)));
    if (state.range(1)) {
        // Keeps what is freed in the heap, and fills it with one load and
        // freeing, so that every size reads into memory it has touched.
        ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
        ::mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
        OVXscene scene(nullptr);
        scene.load(String(file.c_str()), OVXp3(1, 2, 3), OVXquaternion(0, 0, 30), OVXp3(1, 1, 1), nullptr, 0);
    }
    for (auto _ : state) {
        OVXscene scene(nullptr);
        OVXshape* top = scene.load(String(file.c_str()), OVXp3(1, 2, 3), OVXquaternion(0, 0, 30), OVXp3(1, 1, 1),
                                   nullptr, 0);
        if (!top) {
            state.SkipWithError("the chain did not load");
            return;
        }
    }
    state.counters["per_object"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadSharedRows(benchmark::State& state)
{
    ScratchDir dir;
    std::string file = dir.write("rows.rgb", sgiSharedRows(32768, 32768, static_cast<std::uint32_t>(state.range(0))));
    auto read = [&] { return OVXimage(file.c_str(), 2048).getWidth() == 2048; };
    long long peak = zxtest::peakMemoryGrowth(read);
    if (peak < 0) {
        state.SkipWithError("no 2048 x 2048 texture");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(read());
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
}

// Loads the shape file into a fresh scene at every iteration; peak_MiB is
// the memory one load takes at its peak.
void loadEachIteration(benchmark::State& state, const std::string& file)
{
    auto load = [&] {
        OVXscene scene(nullptr);
        return scene.load(String(file.c_str()), nullptr, 0) != nullptr;
    };
    long long peak = zxtest::peakMemoryGrowth(load);
    if (peak < 0) {
        state.SkipWithError("the object did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
}

void BM_LoadTexturedFaces(benchmark::State& state)
{
    ScratchDir dir;
    std::string image = dir.write("rows.rgb", sgiSharedRows(32768, 4096));
    std::string t = "3rd v1 t { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 64";
    for (int k = 0; k < 64; k++)
        t += " 3 0 1 2 TEXTURE \"" + image + "\"";
    std::string file = dir.write("faces.3rd", text(t + " }\n"));
    loadEachIteration(state, file);
}

// Textured faces k = first .. first + n - 1 of a square, face k naming
// dir/x.rgb with k "./" before x.rgb (dir ends in a slash).
std::string spelledFaces(const std::string& dir, int first, int n)
{
    std::string t = "3rd v1 t { VERTICES 4 -1 -1 0 1 -1 0 1 1 0 -1 1 0 FACES " + std::to_string(n);
    for (int k = first; k < first + n; k++) {
        std::string spelling = dir;
        for (int j = 0; j < k; j++)
            spelling += "./";
        t += "\n4 0 1 2 3 TEXTURE \"" + spelling + "x.rgb\"";
    }
    return t + " }\n";
}

void BM_LoadSpellings(benchmark::State& state)
{
    ScratchDir dir;
    ::mkdir(dir.path("d").c_str(), 0700);
    dir.write("d/x.rgb", sgiSharedRows(2048, 2048));
    std::string file = dir.write("spelled.3rd", text(spelledFaces(dir.path("d/"), 0, 100)));
    loadEachIteration(state, file);
}

// Resident-set growth at its peak while work runs in this process (which holds
// a GL context, so no child is forked).
template <class Work>
long long peakGrowthHere(Work work)
{
    ::malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    long long before = zxtest::statusKiB("VmRSS");
    work();
    long long peak = zxtest::statusKiB("VmHWM");
    return before >= 0 && peak >= 0 ? (peak - before) * 1024 : -1;
}

void BM_SpelledTextureFrame(benchmark::State& state)
{
    ScratchDir dir;
    ::mkdir(dir.path("d").c_str(), 0700);
    dir.write("d/x.rgb", sgiSharedRows(2048, 2048));
    std::vector<std::string> files;
    for (int k = 0; k < 4; k++)
        files.push_back(dir.write("v" + std::to_string(k) + ".3rd", text(spelledFaces(dir.path("d/"), 25 * k, 25))));
    EglWindow w(256, 256);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    bool loaded = true;
    auto start = std::chrono::steady_clock::now();
    long long peak = peakGrowthHere([&] {
        // What a graph view does for each vertex of a .3rd representation.
        OVXlock(w.context);
        for (int k = 0; k < 4; k++) {
            OVXshape* s = w.scene->load(String(files[k].c_str()), OVXp3(2.5 * k - 3.75, 0, 0),
                                        OVXquaternion(0, 0, 0), OVXp3(1, 1, 1), nullptr, 1);
            if (s && s->getGeometry())
                s->getGeometry()->useDisplayLists();
            loaded = loaded && s;
        }
        OVXunlock();
        w.paint();  // compiles the geometries' lists
    });
    double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!loaded) {
        state.SkipWithError("the shapes did not load");
        return;
    }
    for (auto _ : state)
        w.paint();
    state.counters["load_ms"] = loadMs;
    state.counters["load_peak_MiB"] = double(peak) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_LoadChain)
    ->ArgsProduct({{10000, 40000, 300000}, {0, 1}})
    ->ArgNames({"", "warm"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSharedRows)->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTexturedFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSpellings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpelledTextureFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
