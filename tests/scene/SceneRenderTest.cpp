// Scenes drawn through registered contexts on surfaceless EGL: the camera's
// projection, controllers around each frame, picking, and display lists that
// stay in the GL context that made them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/OVXcontext.h"
#include "scene/OVXscene.h"
#include "scene/OVXtexture.h"
#include "support/EglWindow.h"
#include "support/GlScene.h"
#include "support/ImageFiles.h"
#include "support/Meshes.h"

namespace {

constexpr int kSize = 64, kMid = 32;

bool isRed(EglContext::Rgba p) { return p.r > 250 && p.g < 5 && p.b < 5; }
bool isBlack(EglContext::Rgba p) { return p.r < 5 && p.g < 5 && p.b < 5; }

class SceneRender : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.gl.error(); }

    void add(OVXobject* node) { w.scene->add(node, nullptr, 0); }
    OVXcamera* camera() { return w.scene->getCamera(); }
    OVXobject* pick(int x, int y) { return OVXpick(w.context, x, y, 4, 4); }

    EglWindow w{kSize, kSize};
};

// Logs its hooks into a shared trace.
struct Tracer : OVXcontroller {
    Tracer(std::string n, std::vector<std::string>& t) : OVXcontroller(relative), name(n), trace(t) {}
    int onAdd() override { return 1; }
    void preRender() override { trace.push_back("pre " + name); }
    void postRender() override { trace.push_back("post " + name); }
    std::string name;
    std::vector<std::string>& trace;
};

struct TraceDraw : OVXbehaviour {
    TraceDraw(OVXobject* t, std::vector<std::string>& tr) : OVXbehaviour(t), trace(tr) {}
    void update() override { trace.push_back("draw"); }
    std::vector<std::string>& trace;
};

}  // namespace

// ---- frames -------------------------------------------------------------------------------

TEST_F(SceneRender, TheCameraPlacesAndTurnsTheWorld)
{
    add(squareShape(OVXcolor::red, 1.0, OVXp3(1.5, 0, 0)));
    w.paint();
    // The world origin lies 5 units ahead: the square is right of the centre.
    EXPECT_TRUE(isBlack(w.pixel(kMid, kMid)));
    EXPECT_TRUE(isRed(w.pixel(kMid + 23, kMid))) << w.pixel(kMid + 23, kMid);
    EXPECT_TRUE(isBlack(w.pixel(kMid, kMid + 23)));
    // The position is the world's offset, not the eye's: (1.5, 0, -5) brings
    // the square to the centre.
    camera()->setPosition(OVXp3(-1.5, 0, -5));
    w.paint();
    EXPECT_TRUE(isRed(w.pixel(kMid, kMid)));
    // A turn by 90 degrees about z turns the offset (1.5, 0) up to (0, 1.5).
    camera()->setPosition(OVXp3(0, 0, -5));
    camera()->setOrientation(OVXp3(0, 0, 90));
    w.paint();
    EXPECT_TRUE(isRed(w.pixel(kMid, kMid + 23))) << w.pixel(kMid, kMid + 23);
    EXPECT_TRUE(isBlack(w.pixel(kMid + 23, kMid)));
    // Everything is in the projection matrix; the model-view stays identity.
    const double* mv = camera()->getModelview();
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(mv[i], i % 5 == 0 ? 1.0 : 0.0) << i;
}

TEST_F(SceneRender, ProjectAndUnprojectMeetOnTheRayThroughThePoint)
{
    w.paint();
    OVXlock(w.context);
    OVXp3 centre = camera()->project(OVXp3(0, 0, 0));
    EXPECT_NEAR(centre.x, kMid, 1e-9);
    EXPECT_NEAR(centre.y, kMid, 1e-9);
    const OVXp3 p(0.5, 0.3, 0.2);
    OVXp3 win = camera()->project(p);
    OVXp3 nearPoint = camera()->unProject(win.x, win.y);
    OVXp3 back = camera()->project(nearPoint);
    OVXunlock();
    EXPECT_NEAR(back.x, win.x, 1e-6);
    EXPECT_NEAR(back.y, win.y, 1e-6);
    EXPECT_NEAR(back.z, 0.0, 1e-6);      // on the near plane
    EXPECT_NEAR(nearPoint.z, 4.9, 1e-6);  // 0.1 in front of the eye at z = 5
}

TEST_F(SceneRender, ControllersRunAroundEachFrameNewestFirst)
{
    std::vector<std::string> trace;
    OVXshape* s = squareShape(OVXcolor::red, 0.5);
    s->setBehaviour(new TraceDraw(s, trace));
    add(s);
    w.scene->addController(new Tracer("a", trace));
    w.scene->addController(new Tracer("b", trace));
    w.paint();
    EXPECT_EQ(trace, (std::vector<std::string>{"pre b", "pre a", "draw", "post b", "post a"}));
}

TEST_F(SceneRender, AnAbsoluteControllerPlacesItsTargetBeforeEachFrame)
{
    struct Placer : OVXcontroller {
        Placer() : OVXcontroller(absolute) { m_translation = OVXp3(1.5, 0, 0); }
        int onAdd() override { return 1; }
    };
    OVXshape* s = squareShape(OVXcolor::red, 0.5);
    add(s);
    Placer* p = new Placer;
    p->addTarget(s);
    w.scene->addController(p);
    for (int frame = 0; frame < 2; frame++) {
        s->setPosition(OVXp3(-1.5, 0, 0));
        w.paint();
        EXPECT_TRUE(s->getPosition(1) == OVXp3(1.5, 0, 0));
        EXPECT_TRUE(isRed(w.pixel(kMid + 23, kMid)));
        EXPECT_TRUE(isBlack(w.pixel(kMid - 23, kMid)));
    }
}

TEST_F(SceneRender, BackgroundColourAndFogActOnTheCurrentContext)
{
    OVXlock(w.context);
    w.scene->setBackgroundColor(OVXcolor(0, 0, 1));
    w.scene->setFog(GL_LINEAR, 2.0f, 8.0f, OVXcolor::red);
    GLint mode;
    glGetIntegerv(GL_FOG_MODE, &mode);
    GLfloat start, end;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_EQ(start, 2.0f);
    EXPECT_EQ(end, 8.0f);
    w.scene->setFog(GL_EXP, 0.25f, 0.0f, OVXcolor::red);
    GLfloat density;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_EQ(density, 0.25f);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    w.scene->disableFog();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    OVXunlock();
    w.paint();
    EglContext::Rgba p = w.pixel(0, 0);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.r, 0);
}

TEST_F(SceneRender, ResizeSetsViewportAndAspect)
{
    OVXlock(w.context);
    w.scene->resize(32, 16);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 32);
    EXPECT_EQ(v[3], 16);
    EXPECT_EQ(static_cast<OVXperspectiveCamera*>(camera())->getAspect(), 2.0);
    w.scene->resize(20, 0);
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[3], 16);
    EXPECT_EQ(static_cast<OVXperspectiveCamera*>(camera())->getAspect(), 2.0);
    OVXunlock();
}

// ---- picking ------------------------------------------------------------------------------

TEST_F(SceneRender, PickReturnsTheNearestNode)
{
    // Near lies 0.15 in front of the eye (window depth about 0.33, below half
    // the range); far at the origin (about 0.98). Signed depths would mix
    // them up.
    struct Case {
        bool nearAddedFirst;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nearAddedFirst);
        w.scene->clear();
        OVXshape* nearSquare = squareShape(OVXcolor::green, 0.01, OVXp3(0, 0, 4.85));
        OVXshape* farSquare = squareShape(OVXcolor::red, 1.0);
        if (c.nearAddedFirst) {
            add(nearSquare);
            add(farSquare);
        } else {
            add(farSquare);
            add(nearSquare);
        }
        EXPECT_EQ(pick(kMid, kMid), nearSquare);
        EXPECT_EQ(pick(kMid + 10, kMid), farSquare);  // beside the near one
        EXPECT_EQ(pick(2, 2), nullptr);               // empty corner
    }
}

TEST_F(SceneRender, PickCountsRowsDownFromTheTop)
{
    // A bar along the top edge of the window.
    OVXshape* bar = squareShape(OVXcolor::red, 0.3, OVXp3(0, 1.9, 0));
    add(bar);
    w.paint();
    ASSERT_TRUE(isRed(w.pixel(kMid, kSize - 2)));
    EXPECT_EQ(pick(kMid, 1), bar);
    EXPECT_EQ(pick(kMid, kSize - 2), nullptr);
}

TEST_F(SceneRender, PickRunsBehavioursButNoControllers)
{
    std::vector<std::string> trace;
    OVXshape* s = squareShape(OVXcolor::red, 0.5);
    s->setBehaviour(new TraceDraw(s, trace));
    add(s);
    w.scene->addController(new Tracer("a", trace));
    EXPECT_EQ(pick(kMid, kMid), s);
    EXPECT_EQ(trace, std::vector<std::string>{"draw"});
    // The frame after a pick is drawn as usual.
    w.paint();
    EXPECT_TRUE(isRed(w.pixel(kMid, kMid)));
}

// On screen a selected shape is its dashed outline; a click inside it still
// hits it, not what lies behind.
TEST_F(SceneRender, PickSeesASelectedShapeFilled)
{
    OVXshape* selected = squareShape(OVXcolor::green, 0.5, OVXp3(0, 0, 1));
    add(selected);
    add(squareShape(OVXcolor::red, 1.0));
    selected->setSelected(1);
    const std::uint16_t dash = selected->getDash();
    EXPECT_EQ(pick(kMid, kMid), selected);
    EXPECT_EQ(selected->getDash(), dash) << "a pick is no frame: the dashes stay";
    w.paint();
    EXPECT_TRUE(isRed(w.pixel(kMid, kMid))) << "the outline shows what lies behind";
    EXPECT_NE(selected->getDash(), dash);
    selected->setSelected(0);
    EXPECT_EQ(pick(kMid, kMid), selected);
}

TEST_F(SceneRender, PickOfATranslucentPolygonNamesItsNode)
{
    OVXmaterial* glass = new OVXmaterial(OVXcolor::red);
    glass->setAlpha(0.5);
    OVXshape* s = new OVXshape(squareMesh(glass, 0.5), OVXp3(0, 0, 1), OVXquaternion(), OVXp3::one);
    OVXshape* wall = squareShape(OVXcolor::blue, 1.0);
    add(s);
    add(wall);  // drawn first: the glass is queued and drawn after it
    EXPECT_EQ(pick(kMid, kMid), s);
}

TEST_F(SceneRender, PickWithoutCameraFindsNothing)
{
    add(squareShape(OVXcolor::red, 1.0));
    OVXcamera* c = camera();
    w.scene->setCamera(nullptr);
    EXPECT_EQ(pick(kMid, kMid), nullptr);
    w.scene->setCamera(c);
    EXPECT_NE(pick(kMid, kMid), nullptr);
}

// ---- display lists and GL contexts --------------------------------------------------------

namespace {

// A list of the context current now that draws nothing.
GLuint emptyList()
{
    GLuint l = glGenLists(1);
    glNewList(l, GL_COMPILE);
    glEndList();
    return l;
}

OVXshape* listedSquare(const OVXcolor& c)
{
    OVXshape* s = squareShape(c, 1.0);
    s->getGeometry()->useDisplayLists();
    return s;
}

}  // namespace

TEST(GlObjects, ListsAreDeletedInTheirOwnContext)
{
    EglWindow a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    OVXshape* s = listedSquare(OVXcolor::red);
    a.scene->add(s, nullptr, 0);
    a.paint();
    GLuint listOfA = s->getGeometry()->getList(OVX_SOLID);
    ASSERT_NE(listOfA, 0u);
    OVXlock(b.context);
    GLuint listOfB = emptyList();  // both contexts count from 1: the same number
    EXPECT_EQ(listOfB, listOfA);
    // Deleted while b is current: a's list goes, b's stays, b stays current.
    delete a.scene->getRoot()->detach(s);
    EXPECT_EQ(eglGetCurrentContext(), b.gl.context());
    EXPECT_EQ(OVXcurrentContext(), b.context);
    EXPECT_TRUE(glIsList(listOfB));
    OVXunlock();
    OVXlock(a.context);
    EXPECT_FALSE(glIsList(listOfA));
    OVXunlock();
}

TEST(GlObjects, UnregisteringDeletesTheWindowsListsWithItsContextCurrent)
{
    EglWindow a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    OVXshape* s = listedSquare(OVXcolor::red);
    a.scene->add(s, nullptr, 0);
    a.paint();
    GLuint listOfA = s->getGeometry()->getList(OVX_SOLID);
    OVXlock(b.context);
    GLuint listOfB = emptyList();
    EXPECT_EQ(listOfB, listOfA);
    OVXunlock();
    EXPECT_EQ(OVXunregisterContext(a.context), 1);
    a.context = nullptr;
    EXPECT_EQ(s->getGeometry()->getList(OVX_SOLID), 0u);  // forgotten by its owner
    ASSERT_TRUE(a.gl.makeCurrent());
    EXPECT_FALSE(glIsList(listOfA));
    a.gl.release();
    // The scene is deleted afterwards, with b current: only memory is freed.
    OVXlock(b.context);
    delete a.scene;
    a.scene = nullptr;
    EXPECT_TRUE(glIsList(listOfB));
    OVXunlock();
}

TEST(GlObjects, AGeometryDrawsInASecondContextWithoutItsLists)
{
    EglWindow a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    OVXshape* inA = listedSquare(OVXcolor::red);
    OVXshape* inB = new OVXshape(inA->getGeometry(), OVXp3(), OVXquaternion(), OVXp3::one);
    a.scene->add(inA, nullptr, 0);
    b.scene->add(inB, nullptr, 0);
    a.paint();
    OVXlock(b.context);
    emptyList();  // b's list 1 draws nothing
    OVXunlock();
    b.paint();
    EXPECT_TRUE(isRed(b.pixel(kMid, kMid)));
    a.paint();
    EXPECT_TRUE(isRed(a.pixel(kMid, kMid)));
    EXPECT_NE(inA->getGeometry()->getList(OVX_SOLID), 0u);
}

TEST(GlObjects, ListsOfAContextThatIsGoneAreOnlyForgotten)
{
    OVXshape* s = listedSquare(OVXcolor::red);
    {
        EglContext gone(16, 16);
        ASSERT_TRUE(gone.ok());
        OVXmatrixStack stack;
        s->render(stack, nullptr, 1);
        EXPECT_NE(s->getGeometry()->getList(OVX_SOLID), 0u);
    }
    EglContext other(16, 16);
    ASSERT_TRUE(other.ok());
    GLuint mine = emptyList();
    delete s;  // its owner is gone and was never registered: no GL call
    EXPECT_TRUE(glIsList(mine));
}

// ---- geometry files in a window -------------------------------------------------------------

TEST_F(SceneRender, LoadedShapesDrawTheirTexturesAndPickTheirChildren)
{
    ScratchDir dir;
    // A 2 x 2 picture of one colour, so every texel is (40, 160, 220).
    Picture plain{2, 2, Bytes(12)};
    for (int k = 0; k < 12; k += 3) {
        plain.rgb[k] = 40;
        plain.rgb[k + 1] = 160;
        plain.rgb[k + 2] = 220;
    }
    std::string image = dir.write("plain.ppm", pnm(plain, false, true));
    std::string file = dir.write(
        "board.3rd",
        text("3rd v1\n"
             "board { VERTICES 4 -1 -1 0 1 -1 0 1 1 0 -1 1 0 FACES 1 4 0 1 2 3 TEXTURE \"" + image +
             "\" }\n"
             "knob CHILD board { POSITION 0.6 0.6 1 VERTICES 4 -0.2 -0.2 0 0.2 -0.2 0 0.2 0.2 0 "
             "-0.2 0.2 0 FACES 1 4 0 1 2 3 COLOR 1 0 0 }\n"));
    // Loaded with the window's context current: the texture image is read
    // against that context's limits.
    OVXlock(w.context);
    OVXshape* board = w.scene->load(String(file.c_str()), nullptr, 0);
    OVXunlock();
    ASSERT_NE(board, nullptr);
    w.paint();
    EglContext::Rgba t = w.pixel(kMid - 5, kMid - 5);
    EXPECT_EQ(t.r, 40);
    EXPECT_EQ(t.g, 160);
    EXPECT_EQ(t.b, 220);
    // The knob sits at (0.6, 0.6) in front of the board: about 11 pixels
    // right of and above the centre at 5 units, a little more at 4.
    EXPECT_TRUE(isRed(w.pixel(kMid + 12, kMid + 12))) << w.pixel(kMid + 12, kMid + 12);
    OVXobject* knob = w.scene->findByName("knob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(pick(kMid + 12, kSize - 1 - (kMid + 12)), knob);
    EXPECT_EQ(pick(kMid - 5, kSize - 1 - (kMid - 5)), board);
}

// Shape files of one scene share one texture and its display list, made in
// the scene's context; a second window's scene makes its own in its own.
TEST(GlObjects, ShapeFilesOfAWindowShareATextureMadeInItsContext)
{
    EglWindow a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    ScratchDir dir;
    // 8 x 8 of one colour: linear filtering blends the clamped border into
    // half a texel along the edges only.
    Picture plain{8, 8, Bytes(192)};
    for (int k = 0; k < 192; k += 3) {
        plain.rgb[k] = 40;
        plain.rgb[k + 1] = 160;
        plain.rgb[k + 2] = 220;
    }
    std::string image = dir.write("plain.ppm", pnm(plain, false, true));
    auto board = [&](const std::string& name, double x, const std::string& imageName) {
        return dir.write(name, text("3rd v1 board { POSITION " + std::to_string(x) +
                                    " 0 0 VERTICES 4 -0.5 -0.5 0 0.5 -0.5 0 0.5 0.5 0 -0.5 0.5 0 "
                                    "FACES 1 4 0 1 2 3 TEXTURE \"" + imageName + "\" }\n"));
    };
    std::string left = board("left.3rd", -1.2, image), right = board("right.3rd", 1.2, dir.path("./plain.ppm"));
    auto textureOf = [](OVXshape* s) {
        return s ? static_cast<OVXtexture*>(s->getGeometry()->getPolygon(0)->getAttribute()) : nullptr;
    };
    OVXlock(a.context);
    OVXtexture* inA = textureOf(a.scene->load(String(left.c_str()), nullptr, 0));
    OVXtexture* alsoInA = textureOf(a.scene->load(String(right.c_str()), nullptr, 0));
    OVXunlock();
    ASSERT_NE(inA, nullptr);
    EXPECT_EQ(alsoInA, inA);
    a.paint();
    for (int x : {kMid - 22, kMid + 22}) {
        EglContext::Rgba p = a.pixel(x, kMid);
        EXPECT_TRUE(p.r == 40 && p.g == 160 && p.b == 220) << x << ": " << p;
    }
    OVXlock(b.context);
    OVXtexture* inB = textureOf(b.scene->load(String(left.c_str()), nullptr, 0));
    OVXunlock();
    ASSERT_NE(inB, nullptr);
    EXPECT_NE(inB, inA);
    b.paint();
    EglContext::Rgba p = b.pixel(kMid - 22, kMid);
    EXPECT_TRUE(p.r == 40 && p.g == 160 && p.b == 220) << p;
    OVXlock(a.context);
    EXPECT_TRUE(glIsList(inA->getListName()));
    OVXunlock();
}
