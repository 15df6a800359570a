// The 3D windows' shared commands without a window: the ground and its
// modes, bounds and zoom to fit, and the screenshot file.

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/RegularFile.h"
#include "graph/ReplacingFile.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "support/ViewFixture.h"
#include "tests/support/Watchdog.h"
#include "views/SceneCommands.h"

namespace {

using namespace zxtest;

// The materials are held for the test's length (grounds share them).
class SceneCommands : public ViewTest {
protected:
    // The extra references keep both materials alive through ViewTest::TearDown; TearDown gives
    // them back afterwards and deletes a material only when its count reaches zero.
    void SetUp() override
    {
        ViewTest::SetUp();
        first->AddRef();
        second->AddRef();
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        for (OVXmaterial* m : {first, second})
            if (m->Release() == 0)
                delete m;
    }
    // Places a vertex of the given representation at p with zero turn and unit scale, and returns
    // its shape; the bounds below show a cube vertex reaching 0.35 from its centre on each axis.
    OVXshape* vertexAt(const OVXp3& p, const char* representation = "cube")
    {
        return shapeOf(view->addVertex(representation, p, OVXp3(), OVXp3(1, 1, 1), GraphView::vertexColor));
    }
    OVXmaterial* first = new OVXmaterial(OVXcolor(0.6, 0.6, 0.6));
    OVXmaterial* second = new OVXmaterial(OVXcolor(0.7, 0.7, 0.7));
};

TEST_F(SceneCommands, GroundIsAnImmovableCheckerboardTheViewLeavesAlone)
{
    OVXshape* ground = makeGround(world, first, second);
    EXPECT_EQ(ground->getName(), "__GRID__");
    EXPECT_EQ(ground->isMovable(), 0);
    EXPECT_EQ(ground->getCulling(), 0);
    EXPECT_EQ(ground->getSubtype(), 0);
    EXPECT_EQ(ground->getDrawMode(), OVX_SOLID);
    EXPECT_TRUE(near(ground->getSize(), OVXp3(32, 0, 32)));
    EXPECT_EQ(ground->getGeometry()->getPolygonCount(), 64);
    EXPECT_EQ(ground->getParent(), world->getRoot());
    // Loading a graph and clearing the view must leave the same ground shape findable by name in
    // the world.
    load("directed graph G { vertex 1 vertex 2 edge 1 -> 2 }");
    view->clear();
    EXPECT_EQ(world->findByName("__GRID__"), ground);
}

TEST_F(SceneCommands, GroundModesSetDrawModeAndAlpha)
{
    // The two grounds in two worlds share both materials, so each mode sets the draw mode of both
    // shapes and one alpha value for both materials.
    OVXshape* left = makeGround(world, first, second);
    OVXscene* other = newWorld();
    OVXshape* right = makeGround(other, first, second);
    struct Step {
        int id;
        int mode;
        double alpha;
    } steps[] = {
        {TransparentGround, OVX_SOLID, 0.5}, {HideGround, OVX_HIDDEN, 0.5},  {WireframeGround, OVX_OUTLINES, 1.0},
        {TransparentGround, OVX_SOLID, 0.5}, {SolidGround, OVX_SOLID, 1.0}, {SolidGround, OVX_SOLID, 1.0},
    };
    for (const Step& s : steps) {
        // Hiding leaves the alpha at 0.5 from the transparent step, and wireframe sets it back to
        // 1.0; repeating SolidGround gives the same result.
        ASSERT_TRUE(setGroundMode(s.id, {left, right}, first, second));
        EXPECT_EQ(left->getDrawMode(), s.mode) << s.id;
        EXPECT_EQ(right->getDrawMode(), s.mode) << s.id;
        EXPECT_DOUBLE_EQ(first->getAlpha(), s.alpha) << s.id;
        EXPECT_DOUBLE_EQ(second->getAlpha(), s.alpha) << s.id;
    }
    // 52 is not a ground mode id, so the call reports false.
    EXPECT_FALSE(setGroundMode(52, {left}, first, second));
    delete other;
}

TEST_F(SceneCommands, BoundsCoverVertexShapesAndNothingElse)
{
    // Worked bounds: the cubes at x = 1 and x = -1 give min x -1.35 and max y 2 + 0.35; the unit
    // cube at (5, 0, 0) gives max x 5.5 and y and z down to -0.5. The 32-unit ground, the edge and
    // the subtype 0 child leave the box unchanged.
    makeGround(world, first, second);
    vertexAt(OVXp3(1, 0, 0));
    OVXshape* top = vertexAt(OVXp3(-1, 2, 0));
    auto* foreign = new OVXshape(new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor())), OVXp3(5, 0, 0),
                                 OVXquaternion(), OVXp3(1, 1, 1));
    world->add(foreign, nullptr, 1);  // a sibling of the root counts whatever its subtype
    auto* child = new OVXshape(new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor())), OVXp3(0, 9, 0),
                               OVXquaternion(), OVXp3(1, 1, 1));
    top->attach(child, 0, 0);  // a child of subtype 0 does not
    child->setPosition(OVXp3(0, 9, 0));
    view->connect(top, shapeOf(vertices()[0]));
    OVXp3 min, max;
    SceneBounds(world->getRoot(), min, max, 1);
    EXPECT_TRUE(near(min, OVXp3(-1.35, -0.5, -0.5), 1e-9));
    EXPECT_TRUE(near(max, OVXp3(5.5, 2.35, 0.5), 1e-9));

    child->setSubtype(-1);
    SceneBounds(world->getRoot(), min, max, 1);
    // Once the child has subtype -1 it counts, placed below top at 2 + 9 and reaching 0.5 higher,
    // which gives 11.5.
    EXPECT_DOUBLE_EQ(max.y, 11.5) << "a vertex shape below a vertex shape counts";

    OVXp3 wider(-100, -100, -100), higher(100, 100, 100);
    // With a last argument of 0, the given min and max come back unchanged.
    SceneBounds(world->getRoot(), wider, higher, 0);
    EXPECT_TRUE(near(wider, OVXp3(-100, -100, -100)));
    EXPECT_TRUE(near(higher, OVXp3(100, 100, 100)));
}

TEST_F(SceneCommands, TurnedShapeStaysInsideItsBox)
{
    OVXshape* s = vertexAt(OVXp3());
    // Turning 45 degrees about y brings the corners out to 0.35 × √2 ≈ 0.495 on x and z.
    s->setOrientation(OVXp3(0, 45, 0));
    OVXp3 min, max;
    SceneBounds(world->getRoot(), min, max, 1);
    EXPECT_NEAR(max.x, 0.35 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(max.z, 0.35 * std::sqrt(2.0), 1e-9);
}

// Where the eye stands (the camera's position is the world's offset from the
// eye): on the line of sight through the box centre, outside the box on the
// side the viewpoint looks from. (That the box fits the view is checked on a
// drawn world, ZoomToFitTest.cpp.)
TEST_F(SceneCommands, ZoomToFitLooksAtTheBoxCentreFromTheViewpointsSide)
{
    makeGround(world, first, second);
    vertexAt(OVXp3(0, 0, 0));
    vertexAt(OVXp3(4, -2, 1));
    vertexAt(OVXp3(2, 2, -3));
    // Box (-0.35 -2.35 -3.35) .. (4.35 2.35 1.35): centre (2, 0, -1).
    const OVXp3 c(2, 0, -1);
    for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
        view->setViewpoint(viewpoint);
        // The orientation is read before zoomToFit so the elevation viewpoints can be checked to
        // keep it.
        const OVXp3 turn = world->getCamera()->getOrientation(1).getEuler();
        ASSERT_TRUE(zoomToFit(view.get()));
        // The camera's position is the world's offset from the eye, so its negation is the eye's
        // place in world coordinates.
        const OVXp3 eye = -world->getCamera()->getPosition(1);
        const OVXp3 d = eye - c;
        switch (viewpoint) {
        case 0:  // from the front, 30 degrees above the centre
            EXPECT_TRUE(near(world->getCamera()->getOrientation(1).getEuler(), OVXp3(30, 0, 0), 1e-9));
            EXPECT_NEAR(d.x, 0.0, 1e-9);
            // Looking down 30 degrees means the eye rises tan 30 units for each unit it stands
            // back along z from the centre.
            EXPECT_NEAR(d.y / d.z, std::tan(30.0 * M_PI / 180.0), 1e-9);
            EXPECT_GT(eye.z, 1.35);
            break;
        case 1:  // above
            EXPECT_TRUE(near(OVXp3(d.x, 0, d.z), OVXp3(), 1e-9));
            EXPECT_GT(eye.y, 2.35);
            break;
        case 2:  // in front
            EXPECT_TRUE(near(OVXp3(d.x, d.y, 0), OVXp3(), 1e-9));
            EXPECT_GT(eye.z, 1.35);
            break;
        default:  // on the left
            EXPECT_TRUE(near(OVXp3(0, d.y, d.z), OVXp3(), 1e-9));
            EXPECT_LT(eye.x, -0.35);
            break;
        }
        if (viewpoint > 0) {
            EXPECT_TRUE(near(world->getCamera()->getOrientation(1).getEuler(), turn, 1e-9))
                << "the elevation cameras keep their orientation";
        }
    }
    // For viewpoint 7, zoomToFit leaves the camera's position unchanged.
    view->setViewpoint(7);
    OVXp3 before = world->getCamera()->getPosition(1);
    zoomToFit(view.get());
    EXPECT_TRUE(near(world->getCamera()->getPosition(1), before));
}

TEST_F(SceneCommands, ZoomToFitWithoutVerticesLeavesTheCamera)
{
    // The ground alone gives no vertex bounds, so zoomToFit returns false and keeps both the
    // position and the orientation.
    makeGround(world, first, second);
    OVXp3 before = world->getCamera()->getPosition(1);
    OVXp3 turn = world->getCamera()->getOrientation(1).getEuler();
    EXPECT_FALSE(zoomToFit(view.get()));
    EXPECT_TRUE(near(world->getCamera()->getPosition(1), before));
    EXPECT_TRUE(near(world->getCamera()->getOrientation(1).getEuler(), turn));
}

// ---- screenshot files --------------------------------------------------------------------------------

TEST(Screenshot, RowsTopFirstAfterTheHeader)
{
    // The rows callback fills row y with RGB bytes. The file holds the 11-byte header "P6\n2
    // 1\n255\n" and then the rows from the top; a 2 by 1 picture is 11 + 6 = 17 bytes, and a 0 by
    // 0 picture is the header alone.
    TempDir dir;
    std::string path = dir.path("shot.ppm");
    // GL row 0 is the bottom: the bottom row is red-blue, the top row green-white.
    auto rows = [](int y, unsigned char* rgb) {
        const unsigned char bottom[6] = {255, 0, 0, 0, 0, 255};
        const unsigned char top[6] = {0, 255, 0, 255, 255, 255};
        std::copy(y == 0 ? bottom : top, (y == 0 ? bottom : top) + 6, rgb);
    };
    ASSERT_TRUE(writeScreenshot(path.c_str(), 2, 1, rows));
    EXPECT_EQ(readFile(path), std::string("P6\n2 1\n255\n\xff\x00\x00\x00\x00\xff", 17));
    ASSERT_TRUE(writeScreenshot(path.c_str(), 2, 2, rows));
    EXPECT_EQ(readFile(path).substr(11), std::string("\x00\xff\x00\xff\xff\xff\xff\x00\x00\x00\x00\xff", 12));
    ASSERT_TRUE(writeScreenshot(path.c_str(), 0, 0, rows));
    EXPECT_EQ(readFile(path), "P6\n0 0\n255\n");
}

// Each failure says why; an old file stays as it was, nothing is left beside
// it, and a FIFO or a device is not opened.
TEST(Screenshot, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    TempDir dir;
    // One row of a 100 pixel wide picture is 100 × 3 = 300 bytes.
    auto grey = [](int, unsigned char* rgb) { std::fill(rgb, rgb + 300, 128); };
    int reason = 0;
    // The missing directory makes the write fail with ENOENT reported through reason.
    EXPECT_FALSE(writeScreenshot(dir.path("missing/shot.ppm").c_str(), 100, 10, grey, &reason));
    EXPECT_EQ(reason, ENOENT);
    std::string path = dir.write("shot.ppm", "old picture");
    // With writes forced to fail, the call reports ENOSPC and shot.ppm keeps its old content; the
    // setting is reset to -1 before the checks.
    ReplacingFile::failWritesAfterForTesting(500);
    EXPECT_FALSE(writeScreenshot(path.c_str(), 100, 10, grey, &reason));
    ReplacingFile::failWritesAfterForTesting(-1);
    EXPECT_EQ(reason, ENOSPC);
    EXPECT_EQ(readFile(path), "old picture");
    ASSERT_EQ(mkfifo(dir.path("fifo.ppm").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.path("folder.ppm").c_str(), 0700), 0);
    // A FIFO and /dev/null are refused with zx::notRegularFile, and a directory with EISDIR.
    const std::pair<std::string, int> refused[] = {
        {dir.path("fifo.ppm"), zx::notRegularFile}, {dir.path("folder.ppm"), EISDIR}, {"/dev/null", zx::notRegularFile}};
    for (const auto& [target, why] : refused) {
        Watchdog watchdog("a screenshot to " + target);
        EXPECT_FALSE(writeScreenshot(target.c_str(), 100, 10, grey, &reason)) << target;
        EXPECT_EQ(reason, why) << target;
    }
    // Only the three entries created here remain, so no failed attempt left a file behind.
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"fifo.ppm", "folder.ppm", "shot.ppm"}));
}

// A link where the picture goes is replaced; the file it named is untouched.
TEST(Screenshot, ALinkAtTheTargetIsReplaced)
{
    TempDir dir;
    const std::string secret = dir.write("secret.txt", "secret");
    const std::string link = dir.path("shot.ppm");
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_TRUE(writeScreenshot(link.c_str(), 0, 0, [](int, unsigned char*) {}));
    EXPECT_EQ(readFile(link), "P6\n0 0\n255\n");
    EXPECT_EQ(readFile(secret), "secret");
    struct stat st;
    // lstat looks at the link's own path, which now holds a regular file instead of the symlink,
    // while secret.txt keeps its content.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
