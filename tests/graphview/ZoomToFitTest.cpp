// Zoom to fit on a drawn world: after it, the box of the vertex shapes lies
// inside the view, its centre in the middle, for every viewpoint and for
// graphs of every spread, as the camera's own matrices project them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "scene/OVXfont.h"
#include "scene/OVXtext.h"
#include "support/Fonts.h"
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

// Vertices whose shapes stand at no place GL can draw at (not finite, or
// beyond single precision), or whose extent reaches there, are left out: the
// others are framed as if those were not there, in every view.
TEST_F(ZoomToFit, ShapesAtNoDrawablePlaceAreLeftOut)
{
    const std::vector<OVXp3> good = {OVXp3(0, 0, 0), OVXp3(3, 1, -2)};
    // The fit of the good vertices alone; the bad ones stand there first.
    std::vector<OVXp3> places = good;
    places.insert(places.end(), {OVXp3(0, 0, 0), OVXp3(0, 0, 0)});
    load(placedGraph(places));
    std::vector<OVXp3> fitted;
    for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
        view->setViewpoint(viewpoint);
        ASSERT_TRUE(zoomToFit(view.get()));
        fitted.push_back(world->getCamera()->getPosition(1));
    }
    struct Bad {
        OVXp3 position;
        OVXp3 scale;
    };
    const OVXp3 one(1, 1, 1);
    struct Case {
        const char* what;
        Bad first, second;
    } cases[] = {
        {"no number", {OVXp3(NAN, 0, 0), one}, {OVXp3(0, NAN, 0), one}},
        {"endless", {OVXp3(INFINITY, 0, 0), one}, {OVXp3(0, 0, -INFINITY), one}},
        {"1e308 and -1e308", {OVXp3(1e308, 0, 0), one}, {OVXp3(0, -1e308, 0), one}},
        {"beyond single precision", {OVXp3(1e39, 0, 0), one}, {OVXp3(0, 0, -4e38), one}},
        {"endless extent", {OVXp3(), OVXp3(INFINITY, 1, 1)}, {OVXp3(), OVXp3(1, NAN, 1)}},
        {"extent past the range", {OVXp3(3e38, 0, 0), OVXp3(2e38, 1, 1)}, {OVXp3(1e308, 0, 0), OVXp3(1e308, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(placedGraph(places));
        const std::vector<DirectedGraphVertex*> v = vertices(graph());
        for (const auto& [vertex, bad] : {std::pair{v[2], c.first}, std::pair{v[3], c.second}}) {
            shapeOf(vertex)->setPosition(bad.position);
            shapeOf(vertex)->setScale(bad.scale);
        }
        for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
            view->setViewpoint(viewpoint);
            ASSERT_TRUE(zoomToFit(view.get())) << viewpointNames[viewpoint];
            EXPECT_TRUE(near(world->getCamera()->getPosition(1), fitted[std::size_t(viewpoint)]))
                << viewpointNames[viewpoint];
        }
    }
}

// Where nothing can be framed the camera stays as it was: no vertex at a
// drawable place, or drawable places too far apart for a camera within GL's
// range.
TEST_F(ZoomToFit, NothingToFrameLeavesTheCamera)
{
    for (const auto& places : {std::vector<OVXp3>{OVXp3(1e308, 0, 0), OVXp3(0, -1e308, 0)},
                               std::vector<OVXp3>{OVXp3(-3e38, 0, 0), OVXp3(3e38, 0, 0), OVXp3(0, 0, 0)}}) {
        load(placedGraph(std::vector<OVXp3>(places.size())));
        for (std::size_t i = 0; i < places.size(); i++)
            shapeOf(vertices(graph())[i])->setPosition(places[i]);
        for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
            SCOPED_TRACE(std::string(viewpointNames[viewpoint]) + " view, " + point(places[0]));
            view->setViewpoint(viewpoint);
            OVXcamera* camera = world->getCamera();
            const OVXp3 position = camera->getPosition(1);
            const OVXp3 turn = camera->getOrientation(1).getEuler();
            EXPECT_FALSE(zoomToFit(view.get()));
            EXPECT_TRUE(near(camera->getPosition(1), position));
            EXPECT_TRUE(near(camera->getOrientation(1).getEuler(), turn));
        }
    }
}

// ---- labels ----------------------------------------------------------------------------------

const char* const labelledGraph = R"(directed graph G {
    vertex 1 { label left vector position = (-2 0 0) }
    vertex 2 { label TheRightMostVertexHasALongLabel vector position = (2 0 0) }
    vertex 3 { label up vector position = (0 1.5 -1) }
    edge 1 -> 3 { label AnEdgeLabelThatIsLongAsWell } })";

// The same places without labels.
const char* const unlabelledGraph = R"(directed graph G {
    vertex 1 { vector position = (-2 0 0) }
    vertex 2 { vector position = (2 0 0) }
    vertex 3 { vector position = (0 1.5 -1) }
    edge 1 -> 3 })";

// A label's colour on the black background, also where the edges of its
// glyphs are blended with it: orange, and no lit red or blue of the shapes
// and links.
bool labelPixel(const EglContext::Rgba& p)
{
    return p.r >= 40 && 4 * p.g >= p.r && 4 * p.g <= 3 * p.r && 3 * p.b <= p.g;
}

class ZoomToFitLabels : public ZoomToFit {
protected:
    void loadWithFont(const char* text, const char* font)
    {
        setenv("ZentabrixFont", font, 1);
        load(text);
        unsetenv("ZentabrixFont");
        frame();  // the labels find their fonts, the links their middles
    }

    // Every label node of the world, with the box of its glyphs as the last
    // frame drew them: its corners in the world.
    std::vector<std::vector<OVXp3>> labelBoxes()
    {
        std::vector<std::vector<OVXp3>> boxes;
        OVXwalkBelow(world->getRoot(), [&](OVXobject* o, bool) {
            if (o->getType() != OVX_TEXTLABEL)
                return OVXwalk::Enter;
            auto* label = static_cast<OVXtextLabel*>(o);
            OVXfont* font = label->getFont();
            EXPECT_NE(font, nullptr) << label->getText();
            if (!font)
                return OVXwalk::Skip;
            double pen = 0, left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
            const String text = label->getText();
            for (const char* c = text.cstr(); *c; c++) {
                const OVXglyphMesh* glyph = font->glyphMesh(static_cast<unsigned char>(*c));
                left = std::min(left, pen + glyph->left);
                right = std::max(right, pen + glyph->right);
                bottom = std::min(bottom, double(glyph->bottom));
                top = std::max(top, double(glyph->top));
                pen += glyph->advance;
            }
            const double s = label->getSize();
            std::vector<OVXp3> corners;
            for (double x : {left, right})
                for (double y : {bottom, top})
                    corners.push_back(label->getWorld().transformPoint(OVXp3(x * s, y * s, 0)));
            boxes.push_back(corners);
            return OVXwalk::Skip;
        });
        return boxes;
    }
};

// The right-most vertex's long label and the edge's label lie inside the view
// after zoom to fit, in every view: each corner of their glyph boxes projects
// into the canvas, and no label pixel touches the picture's border.
TEST_F(ZoomToFitLabels, ShownLabelsFitEveryView)
{
    loadWithFont(labelledGraph, kDejaVuSans);
    for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
        SCOPED_TRACE(std::string(viewpointNames[viewpoint]) + " view");
        view->setViewpoint(viewpoint);
        ASSERT_TRUE(zoomToFit(view.get()));
        frame();
        {
            RenderLock lock(context);
            const std::vector<std::vector<OVXp3>> boxes = labelBoxes();
            ASSERT_EQ(boxes.size(), 4u);
            for (const std::vector<OVXp3>& box : boxes)
                for (const OVXp3& corner : box) {
                    const OVXp3 s = world->getCamera()->project(corner);
                    EXPECT_TRUE(s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h && s.z > 0 && s.z < 1)
                        << "a label's corner " << point(corner) << " shows at " << point(s);
                }
        }
        const std::vector<EglContext::Rgba> all = picture();
        int shown = 0, border = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (labelPixel(all[static_cast<std::size_t>(y * W + x)])) {
                    shown++;
                    border += x < 2 || x >= W - 2 || y < 2 || y >= H - 2;
                }
        EXPECT_GT(shown, 100) << "the labels show";
        EXPECT_EQ(border, 0) << "label pixels on the border";
    }
}

// Labels that draw nothing (their font cannot be used) count for nothing:
// the camera goes where it goes for the graph without labels.
TEST_F(ZoomToFitLabels, LabelsThatDoNotShowCountForNothing)
{
    loadWithFont(unlabelledGraph, kDejaVuSans);
    std::vector<OVXp3> fitted;
    for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
        view->setViewpoint(viewpoint);
        ASSERT_TRUE(zoomToFit(view.get()));
        fitted.push_back(world->getCamera()->getPosition(1));
    }
    loadWithFont(labelledGraph, "/no/such/font.ttf");
    ASSERT_EQ(countLabels(world->getRoot()), 4);
    for (int viewpoint = 0; viewpoint < 4; viewpoint++) {
        view->setViewpoint(viewpoint);
        ASSERT_TRUE(zoomToFit(view.get()));
        EXPECT_TRUE(near(world->getCamera()->getPosition(1), fitted[std::size_t(viewpoint)]))
            << viewpointNames[viewpoint];
    }
}

}  // namespace
