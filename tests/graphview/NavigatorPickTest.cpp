// The navigator on a drawn world: clicks pick through the scene library's
// pick, select vertices and edges, connect vertices, and wrap vertices in
// handles that drags move, turn and scale; the results reach the graph.

#include <gtest/gtest.h>

#include "support/GlView.h"
#include "support/Mouse.h"
#include "scene/OVXwidget.h"
#include "views/SceneCommands.h"
#include "views/UndoHistory.h"

namespace {

using namespace zxtest;
namespace EA = ElementAttributes;


// Fixture on GlViewTest that loads clickScene, keeps the shapes of its first three vertices and
// the link of its first edge, and drives the navigator through a MouseDriver; each test draws with
// frame() and finds screen points with screenOf.
class NavigatorPick : public GlViewTest {
protected:
    void SetUp() override
    {
        GlViewTest::SetUp();
        load(clickScene);
        std::vector<DirectedGraphVertex*> v = vertices(graph());
        a = shapeOf(v[0]);
        b = shapeOf(v[1]);
        c = shapeOf(v[2]);
        link = linkOf(edges(graph())[0]);
        // The driver is rebuilt after GlViewTest::SetUp so that it holds the fixture's navigator;
        // the member starts out with a null one.
        mouse = MouseDriver<SceneNavigator>(navigator);
        // Picks work on what has been drawn, so one frame is drawn before any test clicks.
        frame();
    }
    void clickOn(OVXobject* o, bool shift = false)
    {
        // An edge is clicked at its midpoint, where the first test shows the pick finds it.
        wxPoint p = o == link ? screenOf(link->getMidpoint()) : screenOf(o);
        mouse.click(p.x, p.y, shift);
    }
    // The point (2, 2) lies outside every drawn object of this scene; the first test checks that
    // the pick there finds nothing.
    void clickEmpty() { mouse.click(2, 2); }
    // A left drag of (dx, dy) pixels held for three frames.
    void drag(int button, int dx, int dy)
    {
        // The drag starts at (80, 60) and calls frame() for each of its 3 held steps, so the
        // handles move on drawn frames.
        mouse.drag(button, 80, 60, 80 + dx, 60 + dy, 3, [&] { frame(); });
    }
    OVXp3 attributePosition(OVXobject* o)
    {
        OVXp3 p;
        // findVertex maps the shape back to its graph vertex; a missing position attribute shows
        // up as a failed expectation.
        EXPECT_TRUE(EA::readPoint(view->findVertex(o), "position", p));
        return p;
    }
    int widgets()
    {
        int n = 0;
        // Handles are widgets among the root's siblings, so counting OVX_WIDGET objects there
        // counts handles.
        for (auto* x = world->getRoot()->getSiblings().headNode(); x; x = x->next)
            n += (*x->item)->getType() == OVX_WIDGET;
        return n;
    }
    // Saving clears the modified flag, so a later isModified() of 1 proves a fresh write-back.
    void unmodify() { ASSERT_TRUE(view->save(dir.path("saved.dg").c_str())); }

    OVXshape *a = nullptr, *b = nullptr, *c = nullptr;
    OVXlink* link = nullptr;
    MouseDriver<SceneNavigator> mouse{nullptr};
};

TEST_F(NavigatorPick, ThePickFindsWhatIsDrawnUnderTheCursor)
{
    wxPoint p = screenOf(a);
    // The pick uses a 4×4 area around the point and gives the object drawn there, or nullptr over
    // empty space.
    EXPECT_EQ(OVXpick(context, p.x, p.y, 4, 4), a);
    EXPECT_EQ(OVXpick(context, 2, 2, 4, 4), nullptr);
    wxPoint m = screenOf(link->getMidpoint());
    EXPECT_EQ(OVXpick(context, m.x, m.y, 4, 4), link);
}

TEST_F(NavigatorPick, SelectTakesOneVertexOrEdge)
{
    navigator->setMode(SceneNavigator::Select);
    clickOn(a);
    EXPECT_EQ(navigator->getSelected(), a);
    EXPECT_EQ(a->isSelected(), 1);
    clickOn(b);
    EXPECT_EQ(navigator->getSelected(), b);
    EXPECT_EQ(a->isSelected(), 0);
    clickOn(link);
    EXPECT_EQ(navigator->getSelected(), link);
    EXPECT_EQ(b->isSelected(), 0);
    EXPECT_EQ(link->isSelected(), 1);
    clickEmpty();
    EXPECT_EQ(navigator->getSelected(), nullptr);
    EXPECT_EQ(link->isSelected(), 0);

    // The ground counts as empty space.
    OVXmaterial* m1 = new OVXmaterial(OVXcolor(0.6, 0.6, 0.6));
    OVXmaterial* m2 = new OVXmaterial(OVXcolor(0.7, 0.7, 0.7));
    // makeGround adds a ground that the pick does hit, as the assertion below shows; a click on it
    // must still clear the selection.
    makeGround(world, m1, m2);
    frame();
    clickOn(a);
    // The point (-4, 0, 4) lies on the ground, away from the graph.
    wxPoint ground = screenOf(OVXp3(-4, 0, 4));
    ASSERT_NE(OVXpick(context, ground.x, ground.y, 4, 4), nullptr);
    mouse.click(ground.x, ground.y);
    EXPECT_EQ(navigator->getSelected(), nullptr);
    EXPECT_EQ(a->isSelected(), 0);
}

TEST_F(NavigatorPick, ADragWalksAndSelectsNothing)
{
    navigator->setMode(SceneNavigator::Select);
    // In Select mode a drag walks the camera, so its position is recorded before the drag.
    OVXp3 eye = world->getCamera()->getPosition(1);
    wxPoint p = screenOf(a);
    mouse.press(LeftButton, p.x, p.y);
    mouse.move(p.x, p.y - 30);
    frame();
    mouse.release(LeftButton, p.x, p.y - 30);
    EXPECT_EQ(navigator->getSelected(), nullptr);
    EXPECT_FALSE(near(world->getCamera()->getPosition(1), eye));
    clickOn(b);
    EXPECT_EQ(navigator->getSelected(), b) << "the next click picks again";
}

TEST_F(NavigatorPick, AClickOnALabelChangesNothing)
{
    // The font variable is set only for the update that builds the new label.
    setenv("ZentabrixFont", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1);
    vertices(graph())[2]->setLabel("Wxa");
    view->update(vertices(graph())[2]);
    unsetenv("ZentabrixFont");
    frame();
    // The label's pixels are orange (unlit, the label colour).
    std::vector<EglContext::Rgba> all = picture();
    int at = -1;
    // Scans the picture for an orange label pixel; the picture's rows start at the bottom, so
    // index at = 2W + 5 gives x = 5 and y = H - 3.
    for (int i = 0; i < W * H && at < 0; i++)
        if (all[i].r > 200 && all[i].g > 100 && all[i].g < 160 && all[i].b < 40)
            at = i;
    ASSERT_GE(at, 0) << "no label drawn";
    int x = at % W, y = H - 1 - at / W;
    // A 1×1 pick exactly on that pixel must hit the label itself.
    OVXobject* hit = OVXpick(context, x, y, 1, 1);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getType(), OVX_TEXTLABEL);
    navigator->setMode(SceneNavigator::Select);
    clickOn(a);
    // A click on the label leaves the earlier selection of a as it was.
    mouse.click(x, y);
    EXPECT_EQ(navigator->getSelected(), a);
}

TEST_F(NavigatorPick, ConnectJoinsTwoClickedVertices)
{
    // In Connect mode the first click marks the source vertex as selected, and the second adds an
    // edge from it to the vertex clicked.
    navigator->setMode(SceneNavigator::Connect);
    clickOn(b);
    EXPECT_EQ(b->isSelected(), 1);
    clickOn(a);
    ASSERT_EQ(graph().edgeCount(), 2);
    DirectedGraphEdge* e = edges(graph())[1];
    EXPECT_EQ(view->objectOf(e->getSource()), b);
    EXPECT_EQ(view->objectOf(e->getTarget()), a);
    EXPECT_EQ(b->isSelected(), 0);
    EXPECT_EQ(navigator->getSelected(), nullptr);

    clickOn(a);
    // With a vertex pending, a click on empty space or on an edge cancels without adding an edge.
    clickEmpty();  // cancels
    clickOn(c);
    clickOn(link);  // cancels
    EXPECT_EQ(graph().edgeCount(), 2);
    EXPECT_EQ(c->isSelected(), 0);

    // A pending vertex is drawn as a dashed wire frame; a click inside it
    // still hits it and asks for the loop.
    clickOn(c);
    // This frame draws c as pending, so the second click lands on that drawing and adds a loop
    // from c to c.
    frame();
    clickOn(c);
    ASSERT_EQ(graph().edgeCount(), 3);
    EXPECT_EQ(edges(graph())[2]->getSource(), edges(graph())[2]->getTarget());
    EXPECT_EQ(view->objectOf(edges(graph())[2]->getSource()), c);
}

// The window system may send a motion event between press and release that
// leaves the pointer where it was: the click stays a click.
TEST_F(NavigatorPick, AMotionThatDoesNotMoveIsNoDrag)
{
    // Both modes must treat a press and release with a zero-length motion between them as a click.
    for (int mode : {SceneNavigator::Select, SceneNavigator::Connect}) {
        SCOPED_TRACE(mode);
        navigator->setMode(mode);
        const wxPoint p = screenOf(a);
        mouse.press(LeftButton, p.x, p.y);
        mouse.move(p.x, p.y);
        mouse.release(LeftButton, p.x, p.y);
        EXPECT_EQ(a->isSelected(), 1);
        // Clears the selection so that the next mode starts from nothing selected.
        navigator->deselectAll();
    }
}

TEST_F(NavigatorPick, AClickInsideTheSelectedVertexKeepsIt)
{
    navigator->setMode(SceneNavigator::Select);
    clickOn(a);
    frame();
    // After a frame the selected vertex is drawn as selected; a click there must not drop the
    // selection.
    clickOn(a);
    EXPECT_EQ(navigator->getSelected(), a);
    EXPECT_EQ(a->isSelected(), 1);
}

TEST_F(NavigatorPick, TranslateHandleFollowsTheDragAndReachesTheGraph)
{
    navigator->setMode(SceneNavigator::Select);
    clickOn(a);
    navigator->setMode(SceneNavigator::Translate);
    // Switching to Translate gives an already selected vertex its handle at once.
    EXPECT_EQ(widgets(), 1) << "the selected vertex has its handle at once";
    EXPECT_EQ(navigator->getTargets().count(), 1);
    unmodify();
    OVXp3 start = a->getPosition(1);
    drag(LeftButton, 40, 0);  // 40 pixels: one unit along the camera's horizontal
    EXPECT_TRUE(near(a->getPosition(1), start + OVXp3(1, 0, 0), 1e-9));
    // The scene moves during the drag; the graph is written only after the next frame.
    EXPECT_EQ(view->isModified(), 0) << "the graph learns it after the next frame";
    frame();
    EXPECT_EQ(view->isModified(), 1);
    EXPECT_TRUE(near(attributePosition(a), start + OVXp3(1, 0, 0), 1e-9));

    // A right drag moves along y: 40 pixels up adds one unit.
    drag(RightButton, 0, -40);  // up: along y
    EXPECT_TRUE(near(a->getPosition(1), start + OVXp3(1, 1, 0), 1e-9));

    // With both axes locked, the next two drags must leave the position at (1, 1, 0) above the
    // start.
    navigator->setConstraints(SceneNavigator::LockTranslateX | SceneNavigator::LockTranslateY);
    drag(LeftButton, 40, 0);
    drag(RightButton, 0, -40);
    EXPECT_TRUE(near(a->getPosition(1), start + OVXp3(1, 1, 0), 1e-9));
}

TEST_F(NavigatorPick, RotateAndScaleHandles)
{
    navigator->setMode(SceneNavigator::Rotate);
    clickOn(a);
    ASSERT_EQ(navigator->getSelected(), a);
    // With the z rotation locked, the 50-pixel right drag leaves the orientation unchanged.
    navigator->setConstraints(SceneNavigator::LockRotateZ);
    drag(RightButton, 50, 0);
    EXPECT_TRUE(near(a->getOrientation(1).getEuler(), OVXp3(), 1e-9));
    // Two pixels per degree: 20 pixels up turns by 10 degrees about x.
    drag(LeftButton, 0, -20);  // 20 pixels up: 10 degrees about x
    EXPECT_TRUE(near(a->getOrientation(1).getEuler(), OVXp3(10, 0, 0), 1e-6));

    navigator->setMode(SceneNavigator::Scale);
    EXPECT_EQ(widgets(), 1);
    // The x factor is clamped at 0.1, however far the drag goes.
    drag(LeftButton, -400, 0);  // far to the left: the x factor stops at 0.1
    EXPECT_TRUE(near(a->getScale(), OVXp3(0.1, 1, 1), 1e-9));
    // 20 pixels up raises the y factor from 1 to 2.
    drag(RightButton, 0, -20);
    EXPECT_TRUE(near(a->getScale(), OVXp3(0.1, 2, 1), 1e-9));
}

TEST_F(NavigatorPick, ARightClickAppliesTheHandlesAndWritesBack)
{
    navigator->setMode(SceneNavigator::Translate);
    clickOn(b);
    unmodify();
    // A right click away from the objects applies the handle unchanged, which writes b's position,
    // 1.5 along x, into the graph after a frame.
    mouse.click(10, 10, false, RightButton);
    frame();
    EXPECT_EQ(view->isModified(), 1);
    EXPECT_TRUE(near(attributePosition(b), OVXp3(1.5, 0, 0), 1e-9));
}

TEST_F(NavigatorPick, ShiftClicksAddAndDropHandles)
{
    navigator->setMode(SceneNavigator::Translate);
    clickOn(a);
    // Shift adds b's handle next to a's.
    clickOn(b, true);
    EXPECT_EQ(widgets(), 2);
    EXPECT_EQ(navigator->getSelected(), nullptr) << "several handles are no single selection";
    List<OVXobject*> handled = navigator->getHandledObjects();
    EXPECT_EQ(handled.count(), 2);

    // Every handled vertex reaches the graph.
    unmodify();
    drag(LeftButton, 40, 0);
    frame();
    // Both vertices move one unit along x: a from -1.5 to -0.5, and b from 1.5 to 2.5.
    EXPECT_TRUE(near(attributePosition(a), OVXp3(-0.5, 0, 0), 1e-9));
    EXPECT_TRUE(near(attributePosition(b), OVXp3(2.5, 0, 0), 1e-9));

    // A shift-click on a handle drops it; the one left is the selection again.
    frame();
    clickOn(b, true);
    EXPECT_EQ(widgets(), 1);
    EXPECT_EQ(navigator->getSelected(), a);
    EXPECT_EQ(b->isSelected(), 0);

    // A plain click on a handle selects its vertex alone.
    clickOn(c, true);
    EXPECT_EQ(widgets(), 2);
    frame();
    // A plain click on a handled vertex keeps only its handle and selects that vertex.
    clickOn(c);
    EXPECT_EQ(widgets(), 1);
    EXPECT_EQ(navigator->getSelected(), c);
    EXPECT_EQ(a->isSelected(), 0);

    // A click on empty space drops every handle and leaves the navigator with no targets.
    clickEmpty();
    EXPECT_EQ(widgets(), 0);
    EXPECT_EQ(navigator->getSelected(), nullptr);
    EXPECT_EQ(navigator->getTargets().count(), 0);
}

TEST_F(NavigatorPick, ModeSwitchesConvertTheSelection)
{
    navigator->setMode(SceneNavigator::Translate);
    clickOn(a);
    clickOn(b, true);
    navigator->setMode(SceneNavigator::Rotate);
    // Switching from Translate to Rotate keeps both handles and turns them into rotate handles.
    EXPECT_EQ(widgets(), 2) << "handles stay and change their kind";
    for (auto* n = world->getRoot()->getSiblings().headNode(); n; n = n->next) {
        if ((*n->item)->getType() == OVX_WIDGET) {
            EXPECT_EQ(static_cast<OVXwidget*>(*n->item)->getMode(), OVX_WIDGET_ROTATE);
        }
    }
    // Fly mode drops every handle and deselects; the camera becomes the only target.
    navigator->setMode(SceneNavigator::Fly);
    EXPECT_EQ(widgets(), 0);
    EXPECT_EQ(a->isSelected() + b->isSelected(), 0);
    EXPECT_EQ(*navigator->getTargets().first(), world->getCamera());

    navigator->setMode(SceneNavigator::Select);
    clickOn(link);
    // An edge gets no handle in Scale mode, and its selection is dropped.
    navigator->setMode(SceneNavigator::Scale);
    EXPECT_EQ(link->isSelected(), 0);
    EXPECT_EQ(widgets(), 0);

    navigator->setMode(SceneNavigator::Select);
    clickOn(a);
    // A vertex selected in Select survives the round trip through Scale and back, without a
    // handle.
    navigator->setMode(SceneNavigator::Scale);
    navigator->setMode(SceneNavigator::Select);
    EXPECT_EQ(widgets(), 0);
    EXPECT_EQ(navigator->getSelected(), a);
    EXPECT_EQ(a->isSelected(), 1);
    navigator->deselectAll();
    EXPECT_EQ(a->isSelected(), 0);
    EXPECT_EQ(navigator->getSelected(), nullptr);
}

// The interpreter's worker may delete what the user has selected or handled:
// the navigator lets go of it, and nothing reaches freed objects.
TEST_F(NavigatorPick, ObjectsDeletedByASynchronisationAreLetGo)
{
    navigator->setMode(SceneNavigator::Translate);
    clickOn(a);
    clickOn(b, true);
    drag(LeftButton, 40, 0);  // applied; written back after the next frame
    // The rule matches the vertex labelled a, the one labelled b and the edge between them; only
    // the vertex kept by the interface survives, so one of the two handles has to go.
    auto rule = ruleFrom(dir, R"(directed graphrule del {
        left-hand side { vertex 1 { label a } vertex 2 { label b } edge 3 : 1 -> 2 }
        interface { vertex 2 <-> 4 }
        right-hand side { vertex 4 { label * } } })");
    StepTracker tracker(view.get());
    ASSERT_EQ(graph().apply(rule.get(), 0, &tracker), 0);
    {
        RenderLock lock(context);
        // Synchronising under the render lock removes the deleted objects from the scene, and the
        // navigator lets go of them.
        view->syncScene();
    }
    EXPECT_EQ(widgets(), 1);
    frame();
    EXPECT_EQ(navigator->getHandledObjects().count(), 1);
    clickEmpty();
    navigator->setMode(SceneNavigator::Select);
    clickOn(b);
    EXPECT_EQ(navigator->getSelected(), b);
    // Clearing the view removes every object, and the selection becomes nullptr.
    view->clear();
    EXPECT_EQ(navigator->getSelected(), nullptr);
    // A frame after the clear must not reach any freed object.
    frame();
}

TEST_F(NavigatorPick, SnapshotsOfTheSelectedVertexUndo)
{
    navigator->setMode(SceneNavigator::Select);
    clickOn(a);
    // The first snapshot gives the vertex its __NR__ attribute; the check below shows the second
    // does not add another.
    navigator->recordSelectedVertex();
    a->setPosition(OVXp3(0, 2, 0));
    // storeTransform writes the new position into the graph before the second snapshot is taken.
    view->storeTransform(a);
    navigator->recordSelectedVertex();
    EXPECT_EQ(view->getHistory()->count(), 2);
    int numbers = 0;
    for (auto* n = view->findVertex(a)->getAttributes()->headNode(); n; n = n->next)
        numbers += (*n->item)->getName() == "__NR__";
    EXPECT_EQ(numbers, 1) << "numbered once, on the first snapshot";
    EXPECT_EQ(view->getHistory()->undo(), 0);
    // Undo goes back to the first snapshot, at (-1.5, 0, 0), in both the scene and the graph.
    EXPECT_TRUE(near(a->getPosition(1), OVXp3(-1.5, 0, 0), 1e-9));
    EXPECT_TRUE(near(attributePosition(a), OVXp3(-1.5, 0, 0), 1e-9));
    view->getHistory()->redo();
    EXPECT_TRUE(near(a->getPosition(1), OVXp3(0, 2, 0), 1e-9));
}

// Every release that moves handled vertices is one step of the history:
// undo takes the steps back one by one, whichever vertex each moved, and
// redo makes them again; a release that moves nothing is no step.
TEST_F(NavigatorPick, HandleReleasesAreUndoneAndRedoneStepByStep)
{
    // Records what the scene shows after each history step: the three positions and b's
    // orientation.
    struct Shown {
        OVXp3 a, b, bTurn, c;
    };
    auto shown = [&] { return Shown{a->getPosition(1), b->getPosition(1), b->getOrientation(1).getEuler(),
                                    c->getPosition(1)}; };
    std::vector<Shown> states{shown()};
    navigator->setMode(SceneNavigator::Translate);
    clickOn(a);
    drag(LeftButton, 40, 0);
    states.push_back(shown());
    clickOn(b);
    drag(RightButton, 0, -40);
    states.push_back(shown());
    navigator->setMode(SceneNavigator::Rotate);
    drag(LeftButton, 0, -20);
    states.push_back(shown());
    // Applying an unchanged handle moves nothing, so it adds no step and no state is recorded.
    mouse.click(10, 10, false, RightButton);  // applies the handle unchanged
    frame();
    navigator->setMode(SceneNavigator::Translate);
    clickOn(a, true);
    clickOn(c, true);
    // One drag of three handles is one step.
    drag(LeftButton, 0, 40);  // three handles, one step
    states.push_back(shown());
    frame();

    UndoHistory* history = view->getHistory();
    auto expectShown = [&](const Shown& want, const char* when) {
        EXPECT_TRUE(near(a->getPosition(1), want.a, 1e-9)) << when;
        EXPECT_TRUE(near(b->getPosition(1), want.b, 1e-9)) << when;
        EXPECT_TRUE(near(b->getOrientation(1).getEuler(), want.bTurn, 1e-6)) << when;
        EXPECT_TRUE(near(c->getPosition(1), want.c, 1e-9)) << when;
        EXPECT_TRUE(near(attributePosition(a), want.a, 1e-9)) << when << ": the graph follows";
        EXPECT_TRUE(near(attributePosition(c), want.c, 1e-9)) << when << ": the graph follows";
    };
    // Undoes from the second-to-last state down to the first, one step at a time.
    for (int i = static_cast<int>(states.size()) - 2; i >= 0; i--) {
        ASSERT_TRUE(history->canUndo()) << i;
        history->undo();
        expectShown(states[i], "undo");
    }
    EXPECT_FALSE(history->canUndo());
    // An undo with nothing left to undo changes nothing.
    EXPECT_EQ(history->undo(), 0);
    expectShown(states[0], "an undo too many");
    for (std::size_t i = 1; i < states.size(); i++) {
        ASSERT_TRUE(history->canRedo()) << i;
        history->redo();
        expectShown(states[i], "redo");
    }
    EXPECT_FALSE(history->canRedo());

    // A new step after two undos replaces the two undone ones.
    history->undo();
    history->undo();
    navigator->setMode(SceneNavigator::Select);
    navigator->setMode(SceneNavigator::Translate);
    clickOn(c);
    drag(RightButton, 0, -40);
    const Shown last = shown();
    EXPECT_FALSE(history->canRedo());
    history->undo();
    expectShown(states[2], "undo after the new step");
    history->undo();
    expectShown(states[1], "and before it");
    history->redo();
    history->redo();
    expectShown(last, "redo of the new step");
}

TEST_F(NavigatorPick, ViewpointsKeepTheWindowSize)
{
    view->setViewpoint(1);
    // Setting a viewpoint must keep the camera at the window's W×H size.
    EXPECT_EQ(world->getCamera()->getWidth(), W);
    EXPECT_EQ(world->getCamera()->getHeight(), H);
    frame();
    wxPoint p = screenOf(c);
    // Picks count rows from the top of the whole window, so c must be found where screenOf puts
    // it.
    EXPECT_EQ(OVXpick(context, p.x, p.y, 4, 4), c) << "picks count rows from the top of the whole window";
}

}  // namespace

namespace {

using namespace zxtest;

// Uses GlViewTest as it is, with no helpers of its own.
class CrowdedPick : public GlViewTest {};

// Hundreds of objects under the cursor (more hit records than the pick's
// first buffer held) still give the nearest one: 400 spheres in one place,
// one of them twice as large, so that its front is nearest.
TEST_F(CrowdedPick, TheNearestOfManyIsFound)
{
    std::string text = "directed graph G {\n";
    // 401 vertices in one place; the one at index 200 has scale 2, so its front is nearest to the
    // camera.
    for (int i = 0; i < 401; i++)
        text += "vertex " + std::to_string(i + 1) + (i == 200 ? " { vector scale = (2 2 2) }\n" : "\n");
    load(text + "}");
    frame();
    OVXobject* large = view->objectOf(vertices(graph())[200]);
    wxPoint p = screenOf(large);
    // Among all the hits under the cursor, the pick must return the largest vertex.
    EXPECT_EQ(OVXpick(context, p.x, p.y, 4, 4), large);
}

}  // namespace
