// What a graph view's world looks like when drawn: vertex colours, labels
// with and without a font, the ground's draw modes, the background colour and
// the screenshot of the picture.

#include <gtest/gtest.h>

#include <cstdlib>

#include "scene/OVXmaterial.h"
#include "support/GlView.h"
#include "views/SceneCommands.h"

namespace {

using namespace zxtest;

// Font file named through the ZentabrixFont variable in LabelsAppearOnlyWithAFont, which expects
// visible label pixels with it, so the file has to exist where the tests run.
const char* const dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Loose band for label pixels: red above 200, green strictly between 90 and 170, blue below 60;
// (230, 130, 20) counts, (230, 200, 20) does not.
bool orange(const EglContext::Rgba& p) { return p.r > 200 && p.g > 90 && p.g < 170 && p.b < 60; }
// Exact black, which the ground tests read where nothing is drawn over the background.
bool isBlack(const EglContext::Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

class GraphViewDraw : public GlViewTest {
protected:
    // The pixel in the middle of a vertex object.
    EglContext::Rgba at(OVXobject* o)
    {
        // The frame is drawn before the object's screen point is taken and read, so the sample
        // shows the scene as it stands now.
        frame();
        wxPoint p = screenOf(o);
        return pixel(p.x, p.y);
    }
};

TEST_F(GraphViewDraw, VerticesShowTheirColours)
{
    load(R"(directed graph G {
        vertex 1 { vector position = (-1 0 0) vector color = (1 0 0) string representation = "cube" }
        vertex 2 { vector position = (1 0 0) }
        edge 1 -> 2 })");
    // v[0] is the red cube; v[1] has no colour, and only a lead of 40 of blue over red is asked of
    // its default colour.
    std::vector<DirectedGraphVertex*> v = vertices(graph());
    EglContext::Rgba red = at(shapeOf(v[0]));
    // Loose bounds leave room for lighting, which darkens the cube's red.
    EXPECT_GT(red.r, 60);
    EXPECT_LT(red.g, 20);
    EXPECT_LT(red.b, 20);
    EglContext::Rgba blue = at(shapeOf(v[1]));
    EXPECT_GT(blue.b, blue.r + 40);
}

// Without a usable font the labels draw nothing and everything else is as
// it was.
TEST_F(GraphViewDraw, LabelsAppearOnlyWithAFont)
{
    const char* const text = R"(directed graph G {
        vertex 1 { label Alpha vector position = (-1 0 0) }
        vertex 2 { label Beta vector position = (1 0 0) }
        edge 1 -> 2 { label gamma } })";
    // The same text is loaded and drawn three times: variable unset, set to the font, set to a
    // path that does not exist; it is unset again at the end for later tests.
    unsetenv("ZentabrixFont");
    load(text);
    frame();
    std::vector<EglContext::Rgba> plain = picture();
    setenv("ZentabrixFont", dejaVu, 1);
    load(text);
    frame();
    std::vector<EglContext::Rgba> labelled = picture();
    setenv("ZentabrixFont", "/no/such/font.ttf", 1);
    load(text);
    frame();
    std::vector<EglContext::Rgba> missing = picture();
    unsetenv("ZentabrixFont");

    int labelPixels = 0, other = 0;
    // Only pixels that differ from the plain picture are sorted: orange ones count as label
    // pixels, and any other difference breaks the second expectation.
    for (std::size_t i = 0; i < plain.size(); i++)
        if (!(labelled[i] == plain[i]))
            (orange(labelled[i]) ? labelPixels : other)++;
    EXPECT_GT(labelPixels, 20);
    EXPECT_EQ(other, 0) << "the labels change nothing but their own pixels";
    // A font path that does not open has to give exactly the picture without labels.
    EXPECT_TRUE(missing == plain);
}

TEST_F(GraphViewDraw, GroundModesShowAsDrawn)
{
    // Two greys, so each drawn cell has red and green within 2 of each other.
    OVXmaterial* m1 = new OVXmaterial(OVXcolor(0.6, 0.6, 0.6));
    OVXmaterial* m2 = new OVXmaterial(OVXcolor(0.7, 0.7, 0.7));
    OVXshape* ground = makeGround(world, m1, m2);
    frame();
    // The middle of a ground cell in front of the camera, away from its edges.
    wxPoint cell = screenOf(OVXp3(2, 0, -2));
    // The cell's screen point has to lie in the W by H picture, or the pixel reads below would
    // fall outside it.
    ASSERT_TRUE(cell.x >= 0 && cell.x < W && cell.y >= 0 && cell.y < H) << cell.x << " " << cell.y;
    EglContext::Rgba solid = pixel(cell.x, cell.y);
    EXPECT_FALSE(isBlack(solid));
    EXPECT_NEAR(solid.r, solid.g, 2);

    // Each mode is read at the same cell; being away from the cell's edges, it stays black in
    // wireframe, and back in solid mode it must match the first reading exactly.
    setGroundMode(TransparentGround, {ground}, m1, m2);
    EglContext::Rgba seeThrough = pixel(cell.x, cell.y);
    EXPECT_LT(seeThrough.r, solid.r) << "half the ground over a black background";
    EXPECT_FALSE(isBlack(seeThrough));
    setGroundMode(WireframeGround, {ground}, m1, m2);
    EXPECT_TRUE(isBlack(pixel(cell.x, cell.y))) << "outlines only";
    setGroundMode(HideGround, {ground}, m1, m2);
    EXPECT_TRUE(isBlack(pixel(cell.x, cell.y)));
    setGroundMode(SolidGround, {ground}, m1, m2);
    EXPECT_TRUE(pixel(cell.x, cell.y) == solid);
}

TEST_F(GraphViewDraw, BackgroundColourFillsTheEmptyView)
{
    {
        // The lock is held only while the colour is set; the block ends it before the pixel is
        // read.
        RenderLock lock(context);
        world->setBackgroundColor(OVXcolor(1, 0, 0));
    }
    // A corner pixel of the empty view; full red reads 255, 0, 0.
    EglContext::Rgba p = pixel(2, 2);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
}

TEST_F(GraphViewDraw, ScreenshotHoldsThePictureTopRowFirst)
{
    load(R"(directed graph G { vertex 1 { vector position = (0 1 0) vector color = (0 1 0) } vertex 2 })");
    {
        RenderLock lock(context);
        world->setBackgroundColor(OVXcolor(0, 0, 1));
    }
    frame();  // the display lists are made in the first frame
    std::vector<EglContext::Rgba> shown = picture();
    // The screenshot goes to a file in the test's own directory.
    std::string path = dir.path("shot.ppm");
    ASSERT_TRUE(writeSceneScreenshot(context, W, H, path.c_str()));
    std::string file = readFile(path);
    // Binary PPM: magic, width and height, maximum 255, then 3 bytes per pixel; with W = 4 and H =
    // 3 that is 36 bytes after the header.
    std::string header = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    ASSERT_EQ(file.size(), header.size() + 3u * W * H);
    EXPECT_EQ(file.substr(0, header.size()), header);
    int mismatches = 0;
    for (int row = 0; row < H; row++)
        for (int x = 0; x < W; x++) {
            // The picture holds its bottom row first, the file its top row first, so file row r is
            // picture row H - 1 - r; with H = 3, file row 0 is picture row 2.
            const EglContext::Rgba& p = shown[static_cast<std::size_t>((H - 1 - row) * W + x)];
            std::size_t at = header.size() + 3u * static_cast<std::size_t>(row * W + x);
            mismatches += static_cast<unsigned char>(file[at]) != p.r ||
                          static_cast<unsigned char>(file[at + 1]) != p.g ||
                          static_cast<unsigned char>(file[at + 2]) != p.b;
        }
    EXPECT_EQ(mismatches, 0);
    // A null context and a path inside a directory that does not exist both make the write report
    // false.
    EXPECT_FALSE(writeSceneScreenshot(nullptr, W, H, path.c_str()));
    EXPECT_FALSE(writeSceneScreenshot(context, W, H, dir.path("missing/shot.ppm").c_str()));
}

}  // namespace
