// A scene frame gathers its opaque drawing into one batch and draws it at the
// end: the picture must be the one the nodes draw one by one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "scene/OVXbatch.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXlight.h"
#include "scene/OVXlink.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXtext.h"
#include "support/EglWindow.h"
#include "support/Fonts.h"
#include "support/Meshes.h"

namespace {

constexpr int kSize = 128;

using Frame = std::vector<EglContext::Rgba>;

class BatchDraw : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.ok()) << w.gl.error();
        OVXlock(w.context);
        const GLfloat dim[4] = {0.2f, 0.2f, 0.2f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
        glEnable(GL_CULL_FACE);
        OVXunlock();
        w.scene->add(new OVXlight(GL_LIGHT0, OVXp3(4, 3, -6), OVXcolor::white), nullptr, 0);
    }

    OVXshape* shape(OVXgeometry* g, const OVXp3& at, const OVXp3& turn, const OVXp3& scale)
    {
        auto* s = new OVXshape(g, at, OVXquaternion(turn), scale);
        w.scene->add(s, nullptr, 0);
        return s;
    }

    // What OVXscene::render draws, read back; batched: through the scene,
    // else node by node as the tree draws without a batch.
    Frame frame(bool batched)
    {
        OVXlock(w.context);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (batched) {
            w.scene->render();
        } else {
            w.scene->getCamera()->applyProjection();
            OVXmatrixStack stack;
            OVXtransparentList& transparent = w.scene->getTransparent();
            transparent.clear();
            w.scene->getRoot()->render(stack, &transparent, 1);
            transparent.draw();
        }
        Frame p = pixels();
        lighting = glIsEnabled(GL_LIGHTING);
        culling = glIsEnabled(GL_CULL_FACE);
        OVXunlock();
        return p;
    }

    // The scene's frame through a batch of its own, with a look at the batch:
    // what it gathered, and what its flush drew from the atlas, left out,
    // drew from coarser copies, left out as coincident, and the pieces and
    // draws of its meshes.
    struct Looked {
        Frame pixels;
        int gathered = 0, tiled = 0, culled = 0, coarse = 0, coincident = 0, pieces = 0, draws = 0;
    };
    Looked lookedAtFrame()
    {
        Looked seen;
        OVXlock(w.context);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        w.scene->getCamera()->applyProjection();
        {
            OVXbatchFrame batch;
            OVXmatrixStack stack;
            w.scene->getTransparent().clear();
            w.scene->getRoot()->render(stack, &w.scene->getTransparent(), 1);
            seen.gathered = OVXbatch::active()->count();
            batch.flush(true);
            seen.tiled = OVXbatch::active()->tiledTexts();
            seen.culled = OVXbatch::active()->culled();
            seen.coarse = OVXbatch::active()->coarseInstances();
            seen.coincident = OVXbatch::active()->coincident();
            seen.pieces = OVXbatch::active()->meshPieces();
            seen.draws = OVXbatch::active()->meshDraws();
            w.scene->getTransparent().draw();
        }
        seen.pixels = pixels();
        OVXunlock();
        return seen;
    }

    // The back buffer, read under the render lock held with the context current.
    Frame pixels()
    {
        Frame p;
        for (int y = 0; y < kSize; y++) {
            std::vector<EglContext::Rgba> row = w.gl.row(y);
            p.insert(p.end(), row.begin(), row.end());
        }
        return p;
    }

    // A scene frame whose batch stops after its first step (its deadline has
    // passed) and leaves the rest.
    std::unique_ptr<OVXbatchRest> splitFrame()
    {
        OVXlock(w.context);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OVXbatchSplit split(std::chrono::steady_clock::now() - std::chrono::seconds(1));
        w.scene->render();
        std::unique_ptr<OVXbatchRest> rest = split.take();
        OVXunlock();
        return rest;
    }

    // Pixels whose channels differ by more than 2 (rounding of the corners'
    // transforms may move an edge pixel).
    static int differing(const Frame& a, const Frame& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); i++)
            n += std::abs(a[i].r - b[i].r) > 2 || std::abs(a[i].g - b[i].g) > 2 || std::abs(a[i].b - b[i].b) > 2;
        return n;
    }

    static int lit(const Frame& p)
    {
        int n = 0;
        for (const EglContext::Rgba& c : p)
            n += c.r + c.g + c.b > 30;
        return n;
    }

    OVXtextLabel* label(const char* text, double size, const OVXcolor& c, const OVXp3& at, const OVXp3& turn)
    {
        auto* l = new OVXtextLabel(kDejaVuSans, text, size, c, at, OVXquaternion(turn));
        w.scene->add(l, nullptr, 0);
        return l;
    }

    EglWindow w{kSize, kSize};
    GLboolean lighting = GL_FALSE, culling = GL_FALSE;
};

// A grid of rows x columns quads in the plane z = 0 facing -z (towards the
// camera), each its own four corners and its own material of the colour
// colourOf(quad) gives.
template <class ColourOf>
OVXgeometry* quadGrid(int rows, int columns, double side, ColourOf colourOf)
{
    auto* g = new OVXgeometry("quads");
    g->beginEdit();
    g->setVertexCount(4 * rows * columns);
    g->setPolygonCount(rows * columns);
    for (int q = 0; q < rows * columns; q++) {
        const double x = (q % columns) * side, y = (q / columns) * side, s = 0.8 * side;
        const OVXp3 corners[4] = {{x, y, 0}, {x, y + s, 0}, {x + s, y + s, 0}, {x + s, y, 0}};
        auto* p = new OVXpolygon(4);
        for (int j = 0; j < 4; j++) {
            g->setVertex(4 * q + j, corners[j], OVXp3(0, 0, -1));
            p->setVertex(j, g->getVertex(4 * q + j));
        }
        p->setAttribute(new OVXmaterial(colourOf(q)));
        p->setNormal(p->computeNormal());
        g->setPolygon(q, p);
    }
    g->endEdit();
    return g;
}

}  // namespace

TEST_F(BatchDraw, AFrameShowsWhatTheNodesDrawOneByOne)
{
    auto* sphere = new OVXsphere(8, 6, 0.5, new OVXmaterial(OVXcolor(0.2, 0.5, 1)));
    sphere->useDisplayLists();
    shape(sphere, OVXp3(-1.2, 0.8, 0), OVXp3(20, 30, 0), OVXp3(1, 1, 1));
    // Stretched unevenly: normals as GL turns them.
    shape(sphere, OVXp3(1.2, 0.8, 0.5), OVXp3(0, 45, 10), OVXp3(1.5, 0.6, 1));
    OVXshape* open = shape(squareMesh(new OVXmaterial(OVXcolor::green), 0.4), OVXp3(0, -1.2, 0),
                           OVXp3(0, 180, 0), OVXp3(1, 1, 1));
    open->setCulling(0);  // seen from behind
    auto* glass = new OVXmaterial(OVXcolor::red);
    glass->setAlpha(0.5);
    shape(squareMesh(glass, 0.5), OVXp3(0.4, 0.2, -1), OVXp3(), OVXp3(1, 1, 1));
    shape(new OVXcube(OVXp3(0.5, 0.5, 0.5), new OVXmaterial(OVXcolor(1, 1, 0))), OVXp3(-1.5, -1, 0.5),
          OVXp3(30, 30, 0), OVXp3(1, 1, 1));
    auto* a = new OVXobject(OVX_SHAPE);
    auto* b = new OVXobject(OVX_SHAPE);
    w.scene->add(a, nullptr, 0);
    w.scene->add(b, nullptr, 0);
    a->setPosition(OVXp3(-1.8, -1.6, 1));
    b->setPosition(OVXp3(1.8, 1.4, 0));
    auto* straight = new OVXlink(a, b, 2.0f, OVXcolor(1, 0.2, 0.2), 2);
    auto* curved = new OVXlink(b, a, 3.0f, OVXcolor(0.3, 1, 0.3), 1);
    curved->setCurved(1);
    curved->setCurveOffset(OVXp3(0, 1, 0));
    auto* thin = new OVXlink(a, b, 0.0f, OVXcolor::white, 1);
    thin->setCurved(1);
    thin->setCurveOffset(OVXp3(0, -1, 0));
    for (OVXlink* l : {straight, curved, thin})
        w.scene->add(l, nullptr, 0);
    w.scene->add(new OVXtextLabel(kDejaVuSans, "Ag 12", 0.6, OVXcolor(1, 0.5, 0), OVXp3(-1.5, -0.4, -0.5),
                                  OVXquaternion(OVXp3(0, 20, 10))),
                 nullptr, 0);
    w.scene->add(new OVXtextLabel(kDejaVuSans, "x", 0.8, OVXcolor::white, OVXp3(0.6, -0.9, 0), OVXquaternion()),
                 nullptr, 0);

    frame(true);  // lists and fonts are made in the first frame
    const Frame one = frame(false);
    const Frame batched = frame(true);
    EXPECT_GT(lit(one), kSize * kSize / 8);
    EXPECT_LE(differing(one, batched), kSize * kSize / 1000);
    // Lighting and culling on afterwards, as after the labels drawn one by one.
    EXPECT_TRUE(lighting);
    EXPECT_TRUE(culling);
    EXPECT_EQ(sphere->getList(OVX_SOLID) != 0u, true) << "the list is still made for drawing outside frames";
}

TEST_F(BatchDraw, MaterialChangesReachTheNextFrame)
{
    auto* material = new OVXmaterial(OVXcolor::red);
    OVXshape* s = shape(squareMesh(material, 1.0), OVXp3(), OVXp3(0, 180, 0), OVXp3(1, 1, 1));
    s->setCulling(0);
    auto centre = [&](const Frame& p) { return p[kSize * kSize / 2 + kSize / 2]; };
    EXPECT_GT(centre(frame(true)).r, 40);
    // A new material on the face, then the old one made translucent: the
    // batch follows both (the translucent face waits for the transparent pass).
    s->getGeometry()->setColor(OVXcolor::blue);
    EglContext::Rgba blue = centre(frame(true));
    EXPECT_GT(blue.b, 40);
    EXPECT_LT(blue.r, 5);
    auto* glass = new OVXmaterial(OVXcolor::green);
    glass->setAlpha(0.5);
    s->getGeometry()->setAttribute(glass);
    EXPECT_EQ(differing(frame(false), frame(true)), 0);
}

// Instances of one geometry added between frames, as a run adds vertices: the
// indices kept for the earlier frames serve the larger ones.
TEST_F(BatchDraw, AGrowingSceneKeepsItsPicture)
{
    auto* cube = new OVXcube(OVXp3(0.3, 0.3, 0.3), new OVXmaterial(OVXcolor(0.2, 0.8, 0.4)));
    int placed = 0;
    for (int wanted : {1, 2, 5, 9}) {
        for (; placed < wanted; placed++)
            shape(cube, OVXp3(-1.6 + 0.4 * placed, 0.9 - 0.3 * placed, 0), OVXp3(10.0 * placed, 25, 0),
                  OVXp3(1, 1, 1));
        const Frame one = frame(false);
        const Frame batched = frame(true);
        EXPECT_GT(lit(one), 0) << wanted;
        EXPECT_LE(differing(one, batched), kSize * kSize / 1000) << wanted;
    }
}

// Labels small on screen are drawn from their font's atlas, larger ones as
// triangles, and labels out of view not at all: the picture is the one the
// labels draw one by one, but for a few pixels at the glyphs' corners.
TEST_F(BatchDraw, SmallLabelsComeFromTheAtlasAndLookAsTheirPolygons)
{
    const double sizes[] = {0.03, 0.05, 0.08, 0.12, 0.17, 0.24, 0.33, 0.45};
    for (int i = 2; i < 8; i++)  // the two smallest are tiny (see below)
        for (int k = 0; k < 3; k++)
            w.scene->add(new OVXtextLabel(kDejaVuSans, "Wg8&@e", sizes[i], OVXcolor(1, 0.5, 0),
                                          OVXp3(-1.95 + 1.3 * k, 1.75 - 0.45 * i, 0.3 * k),
                                          OVXquaternion(OVXp3(0, 15.0 * k, 5.0 * i))),
                         nullptr, 0);
    w.scene->add(new OVXtextLabel(kDejaVuSans, "far away", 0.2, OVXcolor::white, OVXp3(40, 0, 0), OVXquaternion()),
                 nullptr, 0);
    frame(true);
    const Frame one = frame(false);

    const Looked seen = lookedAtFrame();
    EXPECT_EQ(seen.gathered, 19);
    EXPECT_GT(seen.tiled, 6);
    EXPECT_LT(seen.tiled, 18) << "the largest labels are drawn as triangles";
    EXPECT_EQ(seen.culled, 1);
    const int labelPixels = lit(one);
    EXPECT_GT(labelPixels, kSize * kSize / 20);
    EXPECT_LE(differing(one, seen.pixels), labelPixels / 200);
}

// Labels whose letters would be specks of a few pixels are left out of the
// frame; a label a little larger is drawn as before.
TEST_F(BatchDraw, TinyLabelsAreLeftOut)
{
    auto label = [this](double size, double y) {
        w.scene->add(new OVXtextLabel(kDejaVuSans, "Wg8&@e", size, OVXcolor(1, 0.5, 0), OVXp3(-1.9, y, 0),
                                      OVXquaternion()),
                     nullptr, 0);
    };
    label(0.03, 1.2);
    label(0.05, 0.6);
    frame(true);
    EXPECT_GT(lit(frame(false)), 0) << "drawn one by one, they light a few pixels";
    EXPECT_EQ(lit(frame(true)), 0);

    label(0.12, -0.6);
    const Frame one = frame(false);
    const Frame batched = frame(true);
    // Rows from the bottom: the readable label lies in the lower half.
    auto half = [](const Frame& f, bool upper) {
        const auto middle = f.begin() + static_cast<std::ptrdiff_t>(f.size() / 2);
        return upper ? Frame(middle, f.end()) : Frame(f.begin(), middle);
    };
    EXPECT_EQ(lit(half(batched, true)), 0);
    EXPECT_GT(lit(half(batched, false)), 15);
    EXPECT_LE(differing(half(one, false), half(batched, false)), 2);
}

// Spheres a few pixels across are drawn from a sphere of fewer stacks: they
// light the pixels the spheres drawn one by one light, a few of them a little
// brighter or darker. A sphere whose corners moved since it was made, or
// whose faces carry more than one material, is drawn as it is at every size.
TEST_F(BatchDraw, SpheresAFewPixelsAcrossAreDrawnCoarser)
{
    auto* sphere = new OVXsphere(6, 6, 0.375, new OVXmaterial(OVXcolor(0.2, 0.5, 1)));
    auto* dented = new OVXsphere(6, 6, 0.375, new OVXmaterial(OVXcolor(1, 0.5, 0.2)));
    dented->getVertex(0)->position.y *= 0.5;
    auto* striped = new OVXsphere(6, 6, 0.375, new OVXmaterial(OVXcolor(0.2, 1, 0.2)));
    striped->getPolygon(0)->setAttribute(new OVXmaterial(OVXcolor::white));
    // At 31 pixels a unit, the spheres are 3 to 5 pixels across, then 12 and
    // 23 (drawn as they are).
    const double scales[] = {0.13, 0.17, 0.21, 0.52, 1.0};
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 4; k++)
            shape(k < 2 ? sphere : k == 2 ? dented : striped, OVXp3(-1.6 + 0.7 * i, 1.4 - 0.9 * k, 0.1 * i),
                  OVXp3(25.0 * k, 40.0 * i, 10), OVXp3(scales[i], scales[i], scales[i]));
    OVXlock(w.context);  // the light turns itself on in the current context
    w.scene->add(new OVXlight(GL_LIGHT1, OVXp3(-2, 2, -8), OVXcolor::white), nullptr, 0);
    OVXunlock();
    frame(true);
    const Frame one = frame(false);
    const Looked seen = lookedAtFrame();
    EXPECT_EQ(seen.coarse, 2 * 3) << "the three smallest of the unchanged sphere";
    EXPECT_EQ(sphere->coarseBatchMesh() != nullptr, true);
    EXPECT_EQ(dented->coarseBatchMesh(), nullptr);
    EXPECT_EQ(striped->coarseBatchMesh(), nullptr);
    const int spherePixels = lit(one);
    EXPECT_GT(spherePixels, 600);
    // Where the highlight falls between other corners: a few pixels a sphere.
    EXPECT_LE(differing(one, seen.pixels), 5 * seen.coarse);
}

// A label keeps what its frames found out about its glyphs until its text
// changes: a label whose short text lay out of view, given a text that
// reaches into it, and a small label given a wider text, draw their new
// texts in the next frame as the labels drawn one by one do.
TEST_F(BatchDraw, ALabelsNewTextShowsInTheNextFrame)
{
    auto* edge = new OVXtextLabel(kDejaVuSans, "i", 0.5, OVXcolor::white, OVXp3(-3.2, 0.8, 0), OVXquaternion());
    auto* small = new OVXtextLabel(kDejaVuSans, "..", 0.12, OVXcolor(1, 0.5, 0), OVXp3(-1, -1, 0), OVXquaternion());
    w.scene->add(edge, nullptr, 0);
    w.scene->add(small, nullptr, 0);
    frame(true);
    const int before = lit(frame(true));
    edge->setText("WWWWWWWWWW");
    small->setText("Wg8&@e");
    const Frame batched = frame(true);
    const Frame one = frame(false);
    EXPECT_GT(lit(one), before + kSize * kSize / 50);
    EXPECT_LE(differing(one, batched), lit(one) / 100);
}

TEST_F(BatchDraw, OnlyAFrameOutsideAPickPassGathers)
{
    EXPECT_EQ(OVXbatch::active(), nullptr);
    {
        OVXbatchFrame outer;
        OVXbatch* batch = OVXbatch::active();
        ASSERT_NE(batch, nullptr);
        {
            OVXbatchFrame inner;  // does not own the batch
            EXPECT_EQ(OVXbatch::active(), batch);
        }
        EXPECT_EQ(OVXbatch::active(), batch);
        {
            OVXglPickPass pass;
            OVXbatchFrame picking;
            EXPECT_EQ(OVXbatch::active(), nullptr) << "nothing is gathered while picking";
        }
    }
    EXPECT_EQ(OVXbatch::active(), nullptr);
    OVXglPickPass pass;
    OVXbatchFrame picking;
    EXPECT_EQ(OVXbatch::active(), nullptr);
}

// A large frame drawn step by step, one step per call, while the scene
// changes and loses its objects between the steps (as a worker changes it
// between two callbacks of the event loop): the picture is the frame's
// whole picture of the scene as it was when the frame began.
TEST_F(BatchDraw, ASplitFrameDrawsItsWholePictureWhileTheSceneChanges)
{
    // Several steps of each kind: instances of a mesh of two materials,
    // links of many segments, labels of two colours.
    auto* blue = new OVXmaterial(OVXcolor(0.2, 0.5, 1));
    auto* ball = new OVXsphere(12, 8, 0.08, blue);
    ball->getPolygon(5)->setAttribute(new OVXmaterial(OVXcolor(1, 0.8, 0.2)));
    std::vector<OVXobject*> nodes;
    for (int i = 0; i < 600; i++)
        nodes.push_back(shape(ball, OVXp3(-1.9 + 0.13 * (i % 30), -1.5 + 0.15 * (i / 30), 0.2 * (i % 3)),
                              OVXp3(7.0 * i, 11.0 * i, 0), OVXp3(1, 1, 1)));
    auto* a = new OVXobject(OVX_SHAPE);
    auto* b = new OVXobject(OVX_SHAPE);
    a->setPosition(OVXp3(-1.8, -1.6, 1));
    b->setPosition(OVXp3(1.8, 1.4, 0));
    w.scene->add(a, nullptr, 0);
    w.scene->add(b, nullptr, 0);
    for (int i = 0; i < 1000; i++) {
        auto* l = new OVXlink(a, b, 1.0f + i % 2, OVXcolor(1, 0.01 * (i % 100), 0.2), 1);
        l->setCurved(1);
        l->setCurveOffset(OVXp3(0.003 * i - 1.5, 0.0015 * i, 0));
        nodes.push_back(l);
        w.scene->add(l, nullptr, 0);
    }
    for (int i = 0; i < 120; i++) {
        auto* t = new OVXtextLabel(kDejaVuSans, "Ag 12", 0.25, i % 2 ? OVXcolor::white : OVXcolor(1, 0.5, 0),
                                   OVXp3(-1.8 + 0.3 * (i % 12), -1.4 + 0.3 * (i / 12), -0.5), OVXquaternion());
        nodes.push_back(t);
        w.scene->add(t, nullptr, 0);
    }
    // The links before their ends.
    nodes.insert(nodes.end(), {a, b});
    frame(true);  // lists, fonts and glyph meshes are made in the first frame
    const Frame whole = frame(true);
    ASSERT_GT(lit(whole), kSize * kSize / 4);

    std::unique_ptr<OVXbatchRest> rest = splitFrame();
    ASSERT_NE(rest, nullptr);
    int steps = 1;
    for (bool done = false; !done; steps++) {
        OVXlock(nullptr);
        switch (steps) {
        case 1:
            blue->getAmbient() = blue->getDiffuse() = OVXcolor::red;
            break;
        case 3:
            shape(new OVXcube(OVXp3(3, 3, 0.1), new OVXmaterial(OVXcolor::green)), OVXp3(0, 0, -2), OVXp3(),
                  OVXp3(1, 1, 1));
            break;
        case 5:
            // Every shape, link and label goes, and the ball's mesh with them.
            for (OVXobject* node : nodes) {
                w.scene->remove(node);
                delete node;
            }
            break;
        }
        OVXunlock();
        OVXlock(w.context);
        ASSERT_FALSE(rest->spoiled()) << steps;
        done = rest->draw(std::chrono::steady_clock::now() - std::chrono::seconds(1));
        if (done) {
            EXPECT_EQ(differing(pixels(), whole), 0);
        }
        OVXunlock();
    }
    EXPECT_GT(steps, 8) << "meshes, lines and texts each take more than one step";
}

// What draws into the back buffer between the steps spoils the rest: the
// caller then starts the frame again.
TEST_F(BatchDraw, APickPassAnotherFrameOrAReleasedFontSpoilsTheRest)
{
    for (int i = 0; i < 300; i++)
        shape(new OVXcube(OVXp3(0.1, 0.1, 0.1), new OVXmaterial(OVXcolor::white)),
              OVXp3(-1.5 + 0.1 * (i % 30), -1 + 0.2 * (i / 30), 0), OVXp3(), OVXp3(1, 1, 1));
    w.scene->add(new OVXtextLabel(kDejaVuSans, "A", 0.5, OVXcolor::white, OVXp3(), OVXquaternion()), nullptr, 0);
    const std::vector<std::pair<const char*, std::function<void()>>> spoilers = {
        {"pick", [&] { OVXpick(w.context, kSize / 2, kSize / 2, 4, 4); }},
        {"frame", [&] { w.paint(); }},
        {"fonts", [&] {
             OVXlock(w.context);
             OVXreleaseFonts(w.context);
             OVXunlock();
         }},
    };
    for (const auto& [name, spoil] : spoilers) {
        std::unique_ptr<OVXbatchRest> rest = splitFrame();
        ASSERT_NE(rest, nullptr) << name;
        OVXlock(w.context);
        EXPECT_FALSE(rest->spoiled()) << name;
        OVXunlock();
        spoil();
        OVXlock(w.context);
        EXPECT_TRUE(rest->spoiled()) << name;
        OVXunlock();
    }
}

// A graph without positions puts all its vertices on one spot: shapes of one
// geometry, scale and turn there, and labels of one text, font, size and
// colour, are drawn once, and the picture is that of one of each. A
// translucent shape is left to the frame's transparent pass.
TEST_F(BatchDraw, ObjectsAtOneSpotAreDrawnOnce)
{
    constexpr int copies = 40;
    auto* ball = new OVXsphere(8, 6, 0.5, new OVXmaterial(OVXcolor(0.2, 0.5, 1)));
    auto* glass = new OVXmaterial(OVXcolor::red);
    glass->setAlpha(0.5);
    auto atTheSpot = [&](int n) {
        for (int i = 0; i < n; i++) {
            shape(ball, OVXp3(-0.4, 0.4, 0), OVXp3(20, 30, 0), OVXp3(1, 1.3, 1));
            label("Ag", 0.9, OVXcolor(1, 0.5, 0), OVXp3(-1.9, -1.9, -0.5), OVXp3(0, 20, 0));  // as triangles
            label("Wg8", 0.15, OVXcolor::white, OVXp3(0.3, 1.2, -0.5), OVXp3());  // from the atlas
        }
    };
    atTheSpot(1);
    shape(squareMesh(glass, 0.6), OVXp3(0.2, 0.2, -1), OVXp3(), OVXp3(1, 1, 1));
    frame(true);
    const Frame once = frame(true);

    atTheSpot(copies - 1);
    const Looked seen = lookedAtFrame();
    EXPECT_EQ(seen.gathered, 3 * copies);
    EXPECT_EQ(seen.coincident, 3 * (copies - 1)) << "one ball and one of each label drawn";
    EXPECT_EQ(seen.tiled, 1);
    EXPECT_GT(lit(once), kSize * kSize / 20);
    EXPECT_EQ(differing(once, seen.pixels), 0);
    EXPECT_EQ(differing(once, frame(true)), 0);
    EXPECT_LE(differing(frame(false), seen.pixels), kSize * kSize / 1000);
}

// Objects at one spot that differ from each other in any one respect are all
// drawn.
TEST_F(BatchDraw, ObjectsThatDifferAtOneSpotAreAllDrawn)
{
    auto* ball = new OVXsphere(8, 6, 0.25, new OVXmaterial(OVXcolor(0.2, 0.5, 1)));
    auto* twin = new OVXsphere(8, 6, 0.25, new OVXmaterial(OVXcolor(0.2, 0.5, 1)));
    const OVXp3 turn(20, 30, 0), unit(1, 1, 1);
    shape(ball, OVXp3(-1.5, 1.4, 0), turn, unit);
    shape(ball, OVXp3(-1.5, 1.4, 0), OVXp3(20, 31, 0), unit);  // turned
    shape(ball, OVXp3(-0.5, 1.4, 0), turn, unit);
    shape(ball, OVXp3(-0.5, 1.4, 0), turn, OVXp3(1, 1.2, 1));  // scaled
    shape(ball, OVXp3(0.5, 1.4, 0), turn, unit);
    shape(twin, OVXp3(0.5, 1.4, 0), turn, unit);  // another geometry of the same triangles
    shape(ball, OVXp3(1.5, 1.4, 0), turn, unit);
    shape(ball, OVXp3(1.5, 1.4, 0), turn, unit)->setCulling(0);
    const OVXcolor orange(1, 0.5, 0);
    label("Ag", 0.3, orange, OVXp3(-1.8, 0.2, 0), OVXp3());
    label("Ah", 0.3, orange, OVXp3(-1.8, 0.2, 0), OVXp3());  // another text
    label("Ag", 0.3, orange, OVXp3(0.2, 0.2, 0), OVXp3());
    label("Ag", 0.3, OVXcolor::white, OVXp3(0.2, 0.2, 0), OVXp3());  // another colour
    label("Ag", 0.3, orange, OVXp3(-1.8, -1, 0), OVXp3());
    label("Ag", 0.32, orange, OVXp3(-1.8, -1, 0), OVXp3());  // larger
    label("Ag", 0.3, orange, OVXp3(0.2, -1, 0), OVXp3());
    label("Ag", 0.3, orange, OVXp3(0.2, -1, 0), OVXp3(0, 0, 5));  // turned
    frame(true);
    const Looked seen = lookedAtFrame();
    EXPECT_EQ(seen.gathered, 16);
    EXPECT_EQ(seen.culled, 0);
    EXPECT_EQ(seen.coincident, 0);
}

// Leaving out a coincident object needs the depth test to discard its
// fragments: with another depth set-up every copy is drawn, and the picture
// stays the one the nodes draw one by one (without the depth test, the last
// copy of the square lies over the turned square between the copies).
TEST_F(BatchDraw, CopiesAreDrawnWhereTheDepthTestWouldNotDiscardThem)
{
    OVXgeometry* square = squareMesh(new OVXmaterial(OVXcolor(0.9, 0.9, 0.2)), 0.8);
    for (const OVXp3& turn : {OVXp3(0, 180, 0), OVXp3(0, 130, 0), OVXp3(0, 180, 0)})
        shape(square, OVXp3(), turn, OVXp3(1, 1, 1))->setCulling(0);
    OVXlock(w.context);  // the light turns itself on in the current context: the squares' shades differ
    w.scene->add(new OVXlight(GL_LIGHT1, OVXp3(-2, 1, -8), OVXcolor::white), nullptr, 0);
    OVXunlock();
    const std::vector<std::pair<const char*, std::function<void(bool)>>> setUps = {
        {"no depth test", [](bool on) { on ? glDisable(GL_DEPTH_TEST) : glEnable(GL_DEPTH_TEST); }},
        {"less or equal", [](bool on) { glDepthFunc(on ? GL_LEQUAL : GL_LESS); }},
        // Clearing leaves the depth buffer alone without depth writes.
        {"no depth writes",
         [](bool on) {
             glClear(GL_DEPTH_BUFFER_BIT);
             glDepthMask(on ? GL_FALSE : GL_TRUE);
         }},
        {"stencil test", [](bool on) { on ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST); }},
    };
    frame(true);
    EXPECT_EQ(lookedAtFrame().coincident, 1) << "with the windows' depth test";
    for (const auto& [name, set] : setUps) {
        OVXlock(w.context);
        set(true);
        OVXunlock();
        const Frame one = frame(false);
        const Looked seen = lookedAtFrame();
        EXPECT_EQ(seen.coincident, 0) << name;
        EXPECT_GT(lit(one), kSize * kSize / 10) << name;
        EXPECT_LE(differing(one, seen.pixels), kSize * kSize / 1000) << name;
        OVXlock(w.context);
        set(false);
        OVXunlock();
    }
}

// A mesh's corners go to GL once for each piece of instances, and its runs
// of faces whose materials have the same colours are drawn as one, also
// across objects drawn once each (a shape file's chain); geometries drawn
// many times in turn keep a piece each.
TEST_F(BatchDraw, RunsOfOneColourAreDrawnAsOne)
{
    // Materials of their own per face: 10 red, 10 red, 10 blue, 10 red.
    shape(quadGrid(5, 8, 0.2, [](int q) { return q >= 20 && q < 30 ? OVXcolor::blue : OVXcolor::red; }),
          OVXp3(-1, 1, 0), OVXp3(), OVXp3(1, 1, 1));
    // Red squares of their own, the seventh green.
    for (int i = 0; i < 12; i++)
        shape(squareMesh(new OVXmaterial(i == 6 ? OVXcolor::green : OVXcolor::red), 0.1),
              OVXp3(-1.7 + 0.3 * i, -0.3, 0), OVXp3(0, 180, 0), OVXp3(1, 1, 1));
    frame(true);
    const Frame one = frame(false);
    Looked seen = lookedAtFrame();
    EXPECT_EQ(seen.pieces, 1);
    EXPECT_EQ(seen.draws, 5) << "red, blue, red with the squares before the green, green, red";
    EXPECT_LE(differing(one, seen.pixels), kSize * kSize / 1000);

    // Two geometries, each drawn in turn with the other.
    OVXgeometry* cube = new OVXcube(OVXp3(0.2, 0.2, 0.2), new OVXmaterial(OVXcolor(0.2, 0.8, 0.4)));
    OVXgeometry* ball = new OVXsphere(8, 6, 0.12, new OVXmaterial(OVXcolor(0.8, 0.3, 0.3)));
    for (int i = 0; i < 6; i++)
        shape(i % 2 ? ball : cube, OVXp3(-1.5 + 0.6 * i, -1.3, 0), OVXp3(10.0 * i, 25, 0), OVXp3(1, 1, 1));
    frame(true);
    const Frame more = frame(false);
    seen = lookedAtFrame();
    EXPECT_EQ(seen.pieces, 3);
    EXPECT_EQ(seen.draws, 7);
    EXPECT_LE(differing(more, seen.pixels), kSize * kSize / 1000);
}
