// One loaded force layout laying out two graphs at once on two threads (as
// two interpreter windows with the same plug-in do on their workers) gives
// what it gives one after the other.

#include <gtest/gtest.h>

#include <thread>

#include "app/LayoutPlugin.h"
#include "graph/DirectedGraph.h"
#include "tests/imaging/LayoutTestSupport.h"

namespace {

void ladder(DirectedGraph& g, int rungs)
{
    std::vector<DirectedGraphVertex*> v;
    for (int i = 0; i < 2 * rungs; i++)
        v.push_back(g.addVertex());
    for (int i = 0; i < rungs; i++) {
        g.addEdge(v[std::size_t(2 * i)], v[std::size_t(2 * i + 1)]);
        if (i + 1 < rungs) {
            g.addEdge(v[std::size_t(2 * i)], v[std::size_t(2 * i + 2)]);
            g.addEdge(v[std::size_t(2 * i + 1)], v[std::size_t(2 * i + 3)]);
        }
    }
}

TEST(LayoutThreads, TwoGraphsAtOnce)
{
    auto force = LayoutPlugin::open(ZX_PLUGIN_DIR "/ForceDirected.layout");
    ASSERT_NE(force, nullptr);
    // Every graph starts from the same fresh layout, then continues.
    DirectedGraph a, b, aAlone, bAlone;
    for (DirectedGraph* g : {&a, &b, &aAlone, &bAlone}) {
        ladder(*g, g == &a || g == &aAlone ? 40 : 25);
        force->configure();
        force->completeLayout(g, nullptr);
    }
    for (DirectedGraph* g : {&a, &aAlone, &b, &bAlone})
        g->addEdge(vertexList(g)[0], g->addVertex());
    force->completeLayout(&aAlone, nullptr);
    force->completeLayout(&bAlone, nullptr);

    std::thread first([&] { force->completeLayout(&a, nullptr); });
    std::thread second([&] { force->completeLayout(&b, nullptr); });
    first.join();
    second.join();
    EXPECT_EQ(zxtest::positions(a), zxtest::positions(aAlone));
    EXPECT_EQ(zxtest::positions(b), zxtest::positions(bAlone));
}

}  // namespace
