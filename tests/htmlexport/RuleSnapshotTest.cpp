// Rule pictures: the window, the size codes, the numbering of the interface
// on copies of the rule's sides, pictures drawn off screen whatever the
// window's size, place or stacking, the camera's framing, and a worker
// drawing another window meanwhile.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

#include <sys/stat.h>

#include "app/OffscreenPicture.h"
#include "app/RuleSnapshotFrame.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "tests/htmlexport/SnapshotSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"
#include "views/RenderLock.h"

using namespace zxtest;

namespace {

const std::string examples = ZX_SOURCE_DIR "/examples/modules";

// Two interface vertex pairs and an edge pair between them; one vertex is
// deleted and one added.
const char* const pairRule = R"(directed graphrule pair
{
	left-hand side
	{
		vertex 1 { label x }
		vertex 2 { label y }
		vertex 3 { label gone }
		edge 4 : 1 -> 2 { label e }
	}
	interface
	{
		vertex 1 <-> 5
		vertex 2 <-> 6
		edge 4 <-> 7
	}
	right-hand side
	{
		vertex 8 { label new }
		vertex 5 { label x }
		vertex 6 { label y }
		edge 7 : 5 -> 6 { label e }
	}
}
)";

const char* const emptyRightRule = R"(directed graphrule drop
{
	left-hand side
	{
		vertex 1 { label a }
	}
	interface
	{
	}
	right-hand side
	{
	}
}
)";

std::string markOf(AttributedObject* element)
{
    auto* mark = dynamic_cast<StringAttribute*>(element->findAttribute("__mark__"));
    return mark ? mark->value().cstr() : "";
}

// label -> mark of every vertex and edge of the graph.
std::map<std::string, std::string> marksOf(DirectedGraph* g)
{
    std::map<std::string, std::string> marks;
    for (DirectedGraphVertex* v : *g->getVertices())
        marks[v->getLabel().cstr()] = markOf(v);
    for (DirectedGraphEdge* e : *g->getEdges())
        marks[e->getLabel().cstr()] = markOf(e);
    return marks;
}

class RuleSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new RuleSnapshotFrame(nullptr);
        ASSERT_TRUE(pumpUntil([&] { return frame->getCanvas()->IsShownOnScreen(); }));
        ASSERT_TRUE(mark.load((examples + "/relabel/mark.drl").c_str()));
    }
    void TearDown() override { destroyAllWindows(); }

    DirectedGraphRule* ruleOf(const char* text, DirectedGraphRule& rule)
    {
        EXPECT_TRUE(rule.load(dir.write("rule.drl", text).c_str()));
        return &rule;
    }
    RasterImage picture(DirectedGraphRule* rule, int sizeCode = 2)
    {
        return frame->rulePicture(rule, sizeCode, OVXcolor::black, OVXcolor::white);
    }
    static bool same(const RasterImage& a, const RasterImage& b)
    {
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && !a.isEmpty()
            && std::equal(a.getPixels(), a.getPixels() + a.byteCount(), b.getPixels());
    }

    SnapshotEnvironment environment{examples};
    TempDir dir;
    RuleSnapshotFrame* frame = nullptr;
    DirectedGraphRule mark;
};

TEST_F(RuleSnapshot, TheWindow)
{
    EXPECT_EQ(frame->GetTitle(), "Preview v1");
    EXPECT_EQ(frame->GetClientSize(), wxSize(320, 200));
    EXPECT_EQ(frame->getCanvas()->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(frame->getCanvas()->GetSize(), wxSize(320, 200));
    EXPECT_EQ(frame->getCanvas()->GetInterval(), 1000);
    const WindowManagerHints hints = windowManagerHints(frame);
    EXPECT_FALSE(hints.resize);
    EXPECT_FALSE(hints.maximise);
    EXPECT_TRUE(hints.minimise);
}

TEST_F(RuleSnapshot, SizeCodes)
{
    const int sizes[][2] = {{160, 100}, {320, 200}, {251, 200}, {512, 365}, {640, 480}};
    for (int code = 0; code < 5; code++) {
        const std::string file = dir.path("size" + std::to_string(code) + ".png");
        ASSERT_EQ(frame->renderRule(&mark, file.c_str(), code, OVXcolor::black, OVXcolor::white), 1);
        const PngFile png = readPng(file);
        EXPECT_EQ(png.width, 2 * sizes[code][0]) << code;
        EXPECT_EQ(png.height, sizes[code][1]) << code;
        EXPECT_EQ(frame->GetClientSize(), wxSize(sizes[code][0], sizes[code][1])) << code;
    }
    for (int code : {5, -1}) {
        EXPECT_EQ(frame->renderRule(&mark, dir.path("bad.png").c_str(), code, OVXcolor::black, OVXcolor::white), 0);
        EXPECT_EQ(frame->renderSide(&mark, dir.path("bad.png").c_str(), code, OVXcolor::black), 0);
    }
    EXPECT_EQ(frame->renderRule(nullptr, dir.path("bad.png").c_str(), 2, OVXcolor::black, OVXcolor::white), 0);
    EXPECT_EQ(frame->renderSide(nullptr, dir.path("bad.png").c_str(), 2, OVXcolor::black), 0);
    EXPECT_EQ(readPng(dir.path("bad.png")).ok, false);
}

TEST_F(RuleSnapshot, InterfacePairsAreNumberedOnCopiesOnly)
{
    DirectedGraphRule rule;
    ruleOf(pairRule, rule);
    const MarkedSides sides = markedSides(&rule);
    const auto left = marksOf(sides.left.get());
    const auto right = marksOf(sides.right.get());
    // Vertex pairs first, in the order of the file's lines (as the rule
    // editor numbers them), then the edge pair; a pair's two elements share
    // their number.
    EXPECT_EQ(left.at("x"), "1:");
    EXPECT_EQ(left.at("y"), "2:");
    EXPECT_EQ(left.at("e"), "3:");
    EXPECT_EQ(left.at("gone"), "");
    EXPECT_EQ(right.at("x"), left.at("x"));
    EXPECT_EQ(right.at("y"), left.at("y"));
    EXPECT_EQ(right.at("e"), "3:");
    EXPECT_EQ(right.at("new"), "");

    // The rule itself stays unmarked, however often it is drawn; the view
    // shows the marks before the labels.
    ASSERT_EQ(frame->renderRule(&rule, dir.path("pair.png").c_str(), 2, OVXcolor::black, OVXcolor::white), 1);
    ASSERT_EQ(frame->renderRule(&rule, dir.path("pair.png").c_str(), 2, OVXcolor::black, OVXcolor::white), 1);
    for (DirectedGraph* side : {toDirectedGraph(rule.getLeftHandSide()), toDirectedGraph(rule.getRightHandSide())})
        for (const auto& [label, m] : marksOf(side))
            EXPECT_EQ(m, "") << label;
    GraphView* view = frame->getView();
    for (DirectedGraphEdge* e : *view->getGraph()->getEdges())
        EXPECT_EQ(view->labelText(e), "3: e");

    // A mark that an element has already stays.
    DirectedGraphVertex* x = *toDirectedGraph(rule.getLeftHandSide())->getVertices()->first();
    x->addAttribute(new StringAttribute("__mark__", "mine"));
    EXPECT_EQ(marksOf(markedSides(&rule).left.get()).at(x->getLabel().cstr()), "mine");
}

TEST_F(RuleSnapshot, ThePictureDependsOnTheRuleAloneNotOnTheWindow)
{
    const RasterImage first = picture(&mark);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(first.getWidth(), 502);
    expectRulePicture(pixelsOf(first), 251, Black, White);

    // Whatever was drawn before, in this window or in a new one drawing at
    // once, without waiting for the window system.
    DirectedGraphRule other;
    ASSERT_FALSE(picture(ruleOf(pairRule, other)).isEmpty());
    EXPECT_TRUE(same(picture(&mark), first));
    auto* fresh = new RuleSnapshotFrame(nullptr);
    EXPECT_TRUE(same(fresh->rulePicture(&mark, 2, OVXcolor::black, OVXcolor::white), first));
    fresh->Destroy();

    // Covered by another window, moved mostly off the screen, made smaller.
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", frame->GetPosition(), wxSize(600, 500));
    cover->Show();
    cover->Raise();
    frame->Move(1200, 950);
    frame->SetClientSize(40, 30);
    pumpPending();
    EXPECT_TRUE(same(picture(&mark), first));
    frame->Iconize();
    pumpPending();
    EXPECT_TRUE(same(picture(&mark), first));

    // Backgrounds swap with the arguments.
    const RasterImage swapped = frame->rulePicture(&mark, 2, OVXcolor::white, OVXcolor::black);
    expectRulePicture(pixelsOf(swapped), 251, White, Black);
}

TEST_F(RuleSnapshot, AnEmptySideShowsItsBackground)
{
    DirectedGraphRule rule;
    ruleOf(emptyRightRule, rule);
    const RasterImage image = picture(&rule, 0);
    ASSERT_EQ(image.getWidth(), 320);
    const Pixels pixels = pixelsOf(image);
    EXPECT_GT(vertexPixels(pixels, 0, 160), 50);
    int white = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 160; x < 320; x++)
            white += *image.rgb(x, y, 0) == 255 && *image.rgb(x, y, 1) == 255 && *image.rgb(x, y, 2) == 255;
    EXPECT_EQ(white, 160 * 100);
}

TEST_F(RuleSnapshot, TheLeftSideAlone)
{
    const std::string file = dir.path("side.png");
    ASSERT_EQ(frame->renderSide(&mark, file.c_str(), 1, OVXcolor::white), 1);
    const PngFile png = readPng(file);
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.at(0, 0).r, 255);
    EXPECT_GT(vertexPixels(pixelsOf(png), 0, 320), 200);
    for (DirectedGraphVertex* v : *frame->getView()->getGraph()->getVertices())
        EXPECT_EQ(frame->getView()->labelText(v), "a");
}

TEST_F(RuleSnapshot, AFileThatCannotBeWrittenGivesZero)
{
    EXPECT_EQ(frame->renderRule(&mark, dir.path("no/such/dir.png").c_str(), 2, OVXcolor::black, OVXcolor::white), 0);
}

// Image row 0 is the top row of the drawn picture; the picture goes into the
// columns asked for.
TEST_F(RuleSnapshot, OffscreenPicturesAreReadTopRowFirst)
{
    RasterImage image(6, 3, RasterImage::RGB);
    {
        RenderLock lock(frame->getCanvas()->getContext());
        ASSERT_TRUE(OVXglContextIsCurrent());
        OffscreenPicture offscreen(4, 3);
        ASSERT_TRUE(offscreen.isReady());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 2, 4, 1);  // GL's top row
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        EXPECT_TRUE(offscreen.readInto(image, 2));
        RasterImage small(5, 3, RasterImage::RGB);
        EXPECT_FALSE(offscreen.readInto(small, 2));
    }
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 6; x++) {
            const int r = *image.rgb(x, y, 0), b = *image.rgb(x, y, 2);
            if (x < 2)
                EXPECT_TRUE(r == 0 && b == 0) << x << " " << y;
            else if (y == 0)
                EXPECT_TRUE(r == 255 && b == 0) << x << " " << y;
            else
                EXPECT_TRUE(r == 0 && b == 255) << x << " " << y;
        }
}

TEST(SnapshotCamera, FramesTheBoxByItsHeight)
{
    // |max.y| + |min.y| = 2: the first formula. d = sqrt(12).
    const double far = std::sqrt(12.0) / 1.3133049720443244 + 1.5;
    const OVXp3 low = snapshotCameraPosition(OVXp3(-1, -1, -1), OVXp3(1, 1, 1));
    EXPECT_NEAR(low.x, -0.2 * far, 1e-9);
    EXPECT_NEAR(low.y, -1.1 * far, 1e-9);
    EXPECT_NEAR(low.z, -0.5 * far, 1e-9);
    // Exactly 3.0: the second formula, around the centre (1, 0, 2).
    const double distance = std::sqrt(4.0 + 9.0 + 4.0) / 1.3133049720443244;
    const OVXp3 high = snapshotCameraPosition(OVXp3(0, -1.5, 1), OVXp3(2, 1.5, 3));
    EXPECT_NEAR(high.x, -(1 + 0.65 * distance), 1e-9);
    EXPECT_NEAR(high.y, -(0 + 0.25 * distance), 1e-9);
    EXPECT_NEAR(high.z, -(2 + 1.1 * distance), 1e-9);
}

// Another thread drawing its own window takes the render lock between the
// pictures' steps and leaves its context current: the pictures stay the same.
TEST_F(RuleSnapshot, AWorkerDrawingAnotherWindowDoesNotChangeThePicture)
{
    const RasterImage reference = picture(&mark);
    ASSERT_FALSE(reference.isEmpty());

    auto* other = new wxFrame(nullptr, wxID_ANY, "other view", wxPoint(400, 0), wxSize(200, 150));
    auto* canvas = new OVXCanvas(other, 0, 0, 200, 150, 1);
    canvas->Stop();
    {
        RenderLock lock;
        canvas->getWorld()->add(new OVXshape(new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor(1, 0, 0))),
                                             OVXp3(0, 0, 0), OVXquaternion(), OVXp3(1, 1, 1)),
                                nullptr, 0);
    }
    other->Show();
    ASSERT_TRUE(pumpUntil([&] { return canvas->IsShownOnScreen(); }));
    canvas->OnPaint();  // the GUI thread makes the context current first

    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    OVXcontext* context = canvas->getContext();
    std::thread worker([&] {
        while (!done) {
            OVXlock(context);
            if (OVXglContextIsCurrent()) {
                glClearColor(0, 1, 0, 1);
                OVXrender(context);
                frames++;
            }
            OVXunlock();
            std::this_thread::yield();
        }
    });
    // On a busy machine the worker may not get the lock during the first
    // pictures: go on until it has drawn while pictures were taken.
    for (int i = 0; i < 3 || (frames.load() == 0 && i < 200); i++)
        EXPECT_TRUE(same(picture(&mark), reference)) << i;
    done = true;
    worker.join();
    EXPECT_GT(frames.load(), 0);
}

}  // namespace
