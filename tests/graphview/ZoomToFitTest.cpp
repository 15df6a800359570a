// Zoom to fit on a drawn world: after it, the box of the vertex shapes lies
// inside the view, its centre in the middle, for every viewpoint and for
// graphs of every spread, as the camera's own matrices project them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "support/GlView.h"
#include "views/SceneCommands.h"

namespace {

using namespace zxtest;

const char* const viewpointNames[] = {"perspective", "top", "front", "left"};

// A directed graph text of vertices at the given places.
std::string placedGraph(const std::vector<OVXp3>& places)
{
    std::ostringstream out;
    out << "directed graph G {\n";
    for (std::size_t i = 0; i < places.size(); i++)
        out << "vertex " << i + 1 << " { vector position = (" << places[i].x << " " << places[i].y << " "
            << places[i].z << ") }\n";
    out << "}\n";
    return out.str();
}

class ZoomToFit : public GlViewTest {
protected:
    // The canvas size the camera projects to (the world is resized to it).
    void resizeTo(int width, int height)
    {
        RenderLock lock(context);
        world->resize(width, height);
        w = width;
        h = height;
    }

    // Zooms in every viewpoint and checks, with the matrices of the frame
    // drawn afterwards, that every corner of the box (and so every vertex
    // shape) projects inside the canvas and in front of the eye, that the box
    // centre is in the middle, and that the box fills a fair part of the view.
    void expectFitted(const std::string& what)
    {
        OVXp3 min, max;
        SceneBounds(world->getRoot(), min, max, 1);
        ASSERT_LE(min.x, max.x) << what;
        for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
            SCOPED_TRACE(what + ", " + viewpointNames[viewpoint] + " view");
            view->setViewpoint(viewpoint);
            const OVXp3 turn = world->getCamera()->getOrientation(1).getEuler();
            ASSERT_TRUE(zoomToFit(view.get()));
            if (viewpoint > 0) {
                EXPECT_TRUE(near(world->getCamera()->getOrientation(1).getEuler(), turn, 1e-9))
                    << "the elevation views keep their orientation";
            }
            frame();
            RenderLock lock(context);
            OVXcamera* camera = world->getCamera();
            const OVXp3 middle = camera->project((min + max) / 2.0);
            EXPECT_NEAR(middle.x, w / 2.0, 1.0);
            EXPECT_NEAR(middle.y, h / 2.0, 1.0);
            double left = w, right = 0, bottom = h, top = 0;
            for (int corner = 0; corner < 8; corner++) {
                const OVXp3 p((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y,
                              (corner & 4) ? max.z : min.z);
                const OVXp3 s = camera->project(p);
                EXPECT_TRUE(s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h) << "corner " << corner << " at " << s.x
                                                                           << ", " << s.y;
                EXPECT_TRUE(s.z > 0 && s.z < 1) << "corner " << corner << " at depth " << s.z;
                left = std::min(left, s.x);
                right = std::max(right, s.x);
                bottom = std::min(bottom, s.y);
                top = std::max(top, s.y);
            }
            if (!near(min, max, 1e-12)) {
                EXPECT_TRUE(right - left >= 0.5 * w || top - bottom >= 0.5 * h)
                    << "the box fills only " << right - left << " x " << top - bottom;
            }
            for (OVXobject* o : viewObjects(world)) {
                if (o->getType() != OVX_SHAPE)
                    continue;
                const OVXp3 s = camera->project(o->getPosition(0));
                ASSERT_TRUE(s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h && s.z > 0 && s.z < 1)
                    << "a vertex shape at " << point(o->getPosition(0)) << " shows at " << point(s);
            }
        }
    }

    int w = W, h = H;
};

TEST_F(ZoomToFit, ShippedGraphsFitEveryView)
{
    for (const char* file : {"graphs/family.dg", "graphs/traffic.dg", "modules/sierpinski/start.dg"}) {
        const std::string path = std::string(ZX_EXAMPLES) + "/" + file;
        ASSERT_TRUE(view->load(path.c_str())) << path;
        expectFitted(file);
    }
}

// Boxes away from the origin, deep, tall, flat and long, on a wide and a
// narrow canvas.
TEST_F(ZoomToFit, PlacedGraphsFitEveryView)
{
    struct Case {
        const char* what;
        std::vector<OVXp3> places;
    } cases[] = {
        {"far from the origin", {OVXp3(40, 10, -30), OVXp3(60, 14, -35), OVXp3(50, 12, -20)}},
        {"deep", {OVXp3(0, 0, -40), OVXp3(1, 0, 0), OVXp3(-1, 1, 40)}},
        {"tall", {OVXp3(0, -30, 0), OVXp3(0, 30, 1), OVXp3(2, 0, 0)}},
        {"flat on the ground", {OVXp3(-20, 0, -5), OVXp3(20, 0, 5), OVXp3(0, 0, 0), OVXp3(-20, 0, 5)}},
        {"along x", {OVXp3(-50, 0, 0), OVXp3(50, 0, 0)}},
        {"wider than the far plane", {OVXp3(-2000, 0, 0), OVXp3(2000, 0, 0)}},
        {"one vertex", {OVXp3(3, 2, 1)}},
        {"all at one place", {OVXp3(0, 0, 0), OVXp3(0, 0, 0), OVXp3(0, 0, 0)}},
    };
    for (const auto& [width, height] : {std::pair{W, H}, std::pair{60, 200}}) {
        resizeTo(width, height);
        for (const Case& c : cases) {
            load(placedGraph(c.places));
            expectFitted(std::string(c.what) + " on " + std::to_string(width) + " x " + std::to_string(height));
        }
    }
}

TEST_F(ZoomToFit, OneVertexIsFramedWhole)
{
    load(placedGraph({OVXp3(0, 0, 0)}));
    ASSERT_TRUE(zoomToFit(view.get()));
    frame();
    // The sphere (radius 0.375) covers the middle and a good part of the
    // height, and the view's corners show the background.
    std::vector<EglContext::Rgba> all = picture();
    auto lit = [&](int x, int y) {
        const EglContext::Rgba p = all[static_cast<std::size_t>(y * W + x)];
        return p.r + p.g + p.b > 0;
    };
    EXPECT_TRUE(lit(W / 2, H / 2));
    int rows = 0;
    for (int y = 0; y < H; y++)
        rows += lit(W / 2, y);
    EXPECT_GT(rows, H / 2) << "the sphere is small in the view";
    EXPECT_FALSE(lit(0, 0));
    EXPECT_FALSE(lit(W - 1, H - 1));
}

TEST_F(ZoomToFit, TenThousandVerticesFit)
{
    std::vector<OVXp3> places;
    for (int i = 0; i < 100; i++)
        for (int j = 0; j < 100; j++)
            places.emplace_back(3.0 * i - 100.0, std::sin(i * 0.3) * 20.0 + 5.0, 2.5 * j - 60.0);
    load(placedGraph(places));
    ASSERT_EQ(graph().vertexCount(), 10000);
    expectFitted("a grid of 10000");
}

TEST_F(ZoomToFit, AShapeOfNoSizeIsFramedAsAUnitCube)
{
    load(placedGraph({OVXp3(7, -3, 2)}));
    shapeOf(vertices(graph())[0])->setScale(OVXp3(0, 0, 0));
    expectFitted("a point");
    // Seen from the front, a unit cube fills the height but for the margin.
    view->setViewpoint(2);
    ASSERT_TRUE(zoomToFit(view.get()));
    frame();
    RenderLock lock(context);
    const double top = world->getCamera()->project(OVXp3(7, -2.5, 2.5)).y;
    const double bottom = world->getCamera()->project(OVXp3(7, -3.5, 2.5)).y;
    EXPECT_NEAR((top - bottom) / h, 1.0 / 1.1, 0.01);
}

// A shape at no place counts for nothing; one at an infinite place leaves
// the camera where it is.
TEST_F(ZoomToFit, ShapesAtNoFinitePlace)
{
    load(placedGraph({OVXp3(0, 0, 0), OVXp3(1, 1, 1)}));
    OVXshape* bad = shapeOf(vertices(graph())[1]);
    bad->setPosition(OVXp3(NAN, 0, 0));
    ASSERT_TRUE(zoomToFit(view.get()));
    const OVXp3 fitted = world->getCamera()->getPosition(1);
    EXPECT_TRUE(std::isfinite(fitted.x) && std::isfinite(fitted.y) && std::isfinite(fitted.z));
    bad->setPosition(OVXp3(0, INFINITY, 0));
    EXPECT_FALSE(zoomToFit(view.get()));
    EXPECT_TRUE(near(world->getCamera()->getPosition(1), fitted));
}

}  // namespace
