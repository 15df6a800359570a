// A scene frame gathers its opaque drawing into one batch and draws it at the
// end: the picture must be the one the nodes draw one by one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "scene/OVXbatch.h"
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
        Frame p;
        for (int y = 0; y < kSize; y++) {
            std::vector<EglContext::Rgba> row = w.gl.row(y);
            p.insert(p.end(), row.begin(), row.end());
        }
        lighting = glIsEnabled(GL_LIGHTING);
        culling = glIsEnabled(GL_CULL_FACE);
        OVXunlock();
        return p;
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

    EglWindow w{kSize, kSize};
    GLboolean lighting = GL_FALSE, culling = GL_FALSE;
};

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
