// 3D text through a registered window on Mesa's surfaceless EGL platform, in
// DejaVu Sans.
//   BM_LabelFrame/N      lock, OVXrender of N labels of 10 characters, unlock
//                        (a 256 x 256 frame; every label in view). Counters:
//                        fonts (cache entries), built (glyph lists compiled),
//                        builds_per_frame (lists compiled during the timed
//                        frames: 0, since lists are made once per font and
//                        window).
//   BM_FirstFrame        the same frame with 1,000 labels in a new window:
//                        opening the face, loading 256 glyphs and tessellating
//                        the characters used
//   BM_LinkFrame/N       N straight links with one head, between N + 1 nodes
//   BM_BuildAllGlyphs    tessellating and compiling all 256 codes of a new font

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "scene/OVXcontext.h"
#include "scene/OVXfont.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXfontFace.h"
#include "scene/OVXlink.h"
#include "scene/OVXscene.h"
#include "scene/OVXtext.h"
#include "support/EglWindow.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// n labels of 10 characters in a grid that fills the camera's view at 5 units.
void addLabels(OVXscene* scene, int n)
{
    int side = 1;
    while (side * side < n)
        side++;
    double step = 3.6 / side;
    for (int i = 0; i < n; i++) {
        std::string text = "Vertex " + std::to_string(1000 + i % 1000).substr(1);  // 10 bytes
        OVXp3 at(-1.8 + (i % side) * step, -1.8 + (i / side) * step, 0);
        scene->add(new OVXtextLabel(kFont, text.c_str(), step / 6, OVXcolor(1, 0.5, 0), at,
                                    OVXquaternion()),
                   nullptr, 0);
    }
}

int builtCodes(OVXcontext* c)
{
    int n = 0;
    for (auto* e = OVXfontCacheEntries().headNode(); e; e = e->next)
        if (e->item->context == c && e->item->font)
            for (int code = 0; code < 256; code++)
                n += e->item->font->isBuilt(code);
    return n;
}

int entries()
{
    int n = 0;
    for (auto* e = OVXfontCacheEntries().headNode(); e; e = e->next)
        n++;
    return n;
}

void BM_LabelFrame(benchmark::State& state)
{
    EglWindow w(256, 256);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    addLabels(w.scene, static_cast<int>(state.range(0)));
    w.paint();  // the font and the glyph lists are made here, once
    int before = builtCodes(w.context);
    for (auto _ : state)
        w.paint();
    state.counters["fonts"] = entries();
    state.counters["built"] = builtCodes(w.context);
    state.counters["builds_per_frame"] =
        benchmark::Counter(builtCodes(w.context) - before, benchmark::Counter::kAvgIterations);
}

void BM_FirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* w = new EglWindow(256, 256);
        addLabels(w->scene, 1000);
        state.ResumeTiming();
        w->paint();
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}

void BM_LinkFrame(benchmark::State& state)
{
    EglWindow w(256, 256);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    int n = static_cast<int>(state.range(0));
    std::vector<OVXobject*> nodes;
    for (int i = 0; i <= n; i++) {
        OVXobject* node = new OVXobject(OVX_SHAPE);
        w.scene->add(node, nullptr, 0);
        node->setPosition(OVXp3(-1.8 + 3.6 * (i % 37) / 37, -1.8 + 3.6 * (i % 41) / 41, 0));
        nodes.push_back(node);
    }
    for (int i = 0; i < n; i++)
        w.scene->add(new OVXlink(nodes[i], nodes[i + 1], 2.0f, OVXcolor(0.8, 0.8, 0.8), 1), nullptr, 0);
    for (auto _ : state)
        w.paint();
}

void BM_BuildAllGlyphs(benchmark::State& state)
{
    EglWindow w(64, 64);
    if (!w.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    OVXfontFace face;
    if (!face.open(kFont)) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    OVXlock(w.context);
    for (auto _ : state) {
        OVXfont font(&face);
        font.create(1);
        font.buildRange(0, 255);
    }
    OVXunlock();
}

}  // namespace

BENCHMARK(BM_LabelFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LinkFrame)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAllGlyphs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
