// Long loads of a graph view: the reports of reading and building, the new
// scene as a plain load makes it, and a load stopped at any report leaving
// graph, scene, index and modified flag as they were; also through the
// graph-class handler, whose reading reports from inside the plug-in.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ViewFixture.h"
#include "views/UndoHistory.h"

namespace {

using namespace zxtest;
using Stage = GraphView::LoadStage;

const char* const oldGraph = R"(directed graph G {
    vertex 1 { label a vector position = (1 0 0) }
    vertex 2 { label b string representation = "cube" }
    edge 1 -> 2 { label e }
    edge 2 -> 1
})";

// A ring of n labelled vertices with two edges (parallel, opposite ways)
// between neighbours: several read blocks, and reports while the vertices and
// while the edges are built.
std::string ring(int n)
{
    std::string text = "directed graph Ring {\n";
    for (int i = 1; i <= n; i++)
        text += "vertex " + std::to_string(i) + " { label r" + std::to_string(i) + " vector position = (" +
                std::to_string(i % 50) + " 0 " + std::to_string(i / 50) + ") }\n";
    for (int i = 1; i <= n; i++) {
        const int next = i % n + 1;
        text += "edge " + std::to_string(i) + " -> " + std::to_string(next) + "\n";
        text += "edge " + std::to_string(next) + " -> " + std::to_string(i) + " { label back }\n";
    }
    return text + "}\n";
}

struct Heard {
    Stage stage;
    std::int64_t done;
    std::int64_t total;
};

// Records the reports; answers false from report `stopAt` on (1-based; 0
// never), and to every report while replacing when told.
struct Recorder {
    GraphView::LoadReport report()
    {
        return [this](Stage stage, std::int64_t done, std::int64_t total) {
            heard.push_back({stage, done, total});
            if (refuseReplacing && stage == Stage::replacing)
                return false;
            return stopAt == 0 || static_cast<int>(heard.size()) < stopAt;
        };
    }
    int first(Stage stage) const
    {
        for (std::size_t i = 0; i < heard.size(); i++)
            if (heard[i].stage == stage)
                return static_cast<int>(i) + 1;
        return 0;
    }
    std::vector<Heard> heard;
    int stopAt = 0;
    bool refuseReplacing = false;
};

class GraphViewLoad : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // A top-level object of the window's own (its ground) stays whatever happens.
        ground = new OVXshape(nullptr, OVXp3(), OVXquaternion(), OVXp3(1, 1, 1));
        world->add(ground, nullptr, 1);
        load(oldGraph);
        view->save(dir.path("old.dg").c_str());
        big = dir.write("ring.dg", ring(3000));
    }
    bool topLevel(const OVXobject* o)
    {
        for (auto* n = world->getRoot()->getSiblings().headNode(); n; n = n->next)
            if (*n->item == o)
                return true;
        return false;
    }

    OVXshape* ground = nullptr;
    std::string big;
};

TEST_F(GraphViewLoad, ReportsReadingThenBuildingAndShowsWhatAPlainLoadShows)
{
    Recorder recorder;
    const std::vector<OVXobject*> before = objects();
    ConsoleCapture console;
    ASSERT_TRUE(view->load(big.c_str(), recorder.report()));
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(graph().vertexCount(), 3000);
    EXPECT_EQ(view->isModified(), 1);
    for (OVXobject* o : before)
        EXPECT_FALSE(contains(objects(), o)) << "the old objects are gone";
    EXPECT_TRUE(topLevel(ground));

    // Reading by bytes (a block at a time), building by elements, in order.
    const std::int64_t size = static_cast<std::int64_t>(readFile(big).size());
    const std::int64_t elements = 3000 + 2 * 3000;
    ASSERT_FALSE(recorder.heard.empty());
    Stage last = Stage::reading;
    std::int64_t lastDone = -1;
    int reading = 0, building = 0;
    for (const Heard& h : recorder.heard) {
        EXPECT_GE(static_cast<int>(h.stage), static_cast<int>(last)) << "stages come in order";
        if (h.stage != last)
            lastDone = -1;
        last = h.stage;
        if (h.stage == Stage::reading) {
            reading++;
            EXPECT_EQ(h.total, size);
        } else if (h.stage == Stage::building) {
            building++;
            EXPECT_EQ(h.total, elements);
            EXPECT_GE(h.done, lastDone);
        }
        lastDone = h.done;
    }
    EXPECT_GE(reading, 2);
    EXPECT_GE(building, static_cast<int>(elements / GraphView::reportEvery));
    ASSERT_NE(recorder.first(Stage::building), 0);
    EXPECT_EQ(recorder.heard[recorder.first(Stage::building) - 1].done, 0);

    // The same scene as a load without reports.
    GraphView plain(new DirectedGraph, newWorld(), nullptr);
    ASSERT_TRUE(plain.load(big.c_str()));
    EXPECT_TRUE(describeScene(*view, dir) == describeScene(plain, dir));
    delete plain.getWorld();

    // Once the new scene is complete the old one goes whatever the answers.
    Recorder late;
    late.refuseReplacing = true;
    ASSERT_TRUE(view->load(dir.write("small.dg", oldGraph).c_str(), late.report()));
    EXPECT_EQ(objects().size(), 4u);
    ASSERT_NE(late.first(Stage::replacing), 0);
    EXPECT_EQ(late.heard.back().stage, Stage::replacing);
    EXPECT_EQ(late.heard.back().total, 9001) << "the old objects and the ground";
}

// Stopped while reading (first and a later block) or building (at its start,
// among the vertices, among the edges): nothing of the view changed, and it
// goes on working (its index knows the old objects, new objects share the old
// geometries).
TEST_F(GraphViewLoad, AStoppedLoadLeavesTheViewAsItWas)
{
    Recorder all;
    ASSERT_TRUE(GraphView(new DirectedGraph, newWorld(), nullptr).load(big.c_str(), all.report()));
    const int building = all.first(Stage::building);
    ASSERT_GT(building, 3);
    // Reading: first and a later block; building: its start, among the
    // vertices, counting parallels, among the edges.
    const int stops[] = {1, 2, building, building + 1, building + 4, building + 9};
    ASSERT_GT(static_cast<int>(all.heard.size()), building + 9);
    ASSERT_EQ(all.heard[building + 8].stage, Stage::building);
    ASSERT_GT(all.heard[building + 8].done, 3000) << "among the edges";

    view->clearModified();
    view->getHistory()->add(new UndoState(1));
    for (int stopAt : stops) {
        SCOPED_TRACE(stopAt);
        const std::string scene = describeScene(*view, dir);
        const std::vector<OVXobject*> before = objects();
        DirectedGraph* oldGraphObject = view->getGraph();
        Recorder recorder;
        recorder.stopAt = stopAt;
        ConsoleCapture console;
        EXPECT_FALSE(view->load(big.c_str(), recorder.report()));
        EXPECT_EQ(static_cast<int>(recorder.heard.size()), stopAt) << "no report after the stop";
        EXPECT_TRUE(console.lines.empty());
        EXPECT_EQ(view->getGraph(), oldGraphObject);
        EXPECT_EQ(objects(), before);
        EXPECT_EQ(describeScene(*view, dir), scene);
        EXPECT_EQ(view->isModified(), 0);
        EXPECT_EQ(view->getHistory()->count(), 1) << "the undo history stays";
        EXPECT_TRUE(topLevel(ground));
        for (DirectedGraphVertex* v : vertices())
            EXPECT_EQ(view->findVertex(view->objectOf(v)), v);
    }
    // Still the view it was: edits, a synchronisation and a load work on.
    DirectedGraphVertex* added = view->addVertex("sphere", OVXp3(), OVXp3(), OVXp3(1, 1, 1), GraphView::vertexColor);
    EXPECT_EQ(shapeOf(added)->getGeometry(), shapeOf(vertices()[0])->getGeometry());
    view->deleteVertex(view->objectOf(vertices()[1]));
    view->syncScene();
    EXPECT_EQ(objects().size(), 2u);
    view->getHistory()->add(new UndoState(2));
    ASSERT_TRUE(view->load(big.c_str(), Recorder().report()));
    EXPECT_EQ(objects().size(), 9000u);
    EXPECT_EQ(view->getHistory()->count(), 0) << "a new graph has no history";
}

TEST_F(GraphViewLoad, LoadThroughTheHandlerReportsTheReadingFromInsideIt)
{
    setenv("DirectedGraphEXTGRAPH", "dg", 1);
    const std::string scene = describeScene(*view, dir);
    DirectedGraph* oldGraphObject = view->getGraph();
    Recorder stopped;
    stopped.stopAt = 2;
    ConsoleCapture console;
    EXPECT_EQ(view->loadByClass(big.c_str(), stopped.report()), 0);
    EXPECT_TRUE(console.lines.empty());
    ASSERT_EQ(stopped.heard.size(), 2u);
    EXPECT_EQ(stopped.heard[1].stage, Stage::reading);
    EXPECT_EQ(stopped.heard[1].done, 1 << 16) << "the handler's reader reported its second block";
    EXPECT_EQ(view->getGraph(), oldGraphObject);
    EXPECT_EQ(describeScene(*view, dir), scene);

    Recorder recorder;
    ASSERT_EQ(view->loadByClass(big.c_str(), recorder.report()), 1);
    EXPECT_GT(recorder.first(Stage::building), 2);
    EXPECT_EQ(graph().vertexCount(), 3000);
    EXPECT_EQ(view->isModified(), 1);

    // A file that does not load is reported as always, and changes nothing.
    const std::string loaded = describeScene(*view, dir);
    const std::string bad = dir.write("bad.dg", "directed graph { vertex 1 edge 1 -> 2 }");
    EXPECT_EQ(view->loadByClass(bad.c_str(), Recorder().report()), 0);
    EXPECT_FALSE(console.lines.empty());
    EXPECT_TRUE(describeScene(*view, dir) == loaded);
}

}  // namespace
