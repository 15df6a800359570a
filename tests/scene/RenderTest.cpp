// Drawing checked by pixels on a surfaceless EGL context: draw modes, the
// selection outline, bounding boxes, materials and the transparent pass,
// display lists, lights, textures, picking names and the GL matrix hand-over.

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene/OVXbounds.h"
#include "scene/OVXlibrary.h"
#include "scene/OVXlight.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtexture.h"
#include "support/GlScene.h"
#include "support/ImageFiles.h"
#include "support/Meshes.h"

namespace {

// Half the side of the test square: its edges fall on pixel centres 15 and 48.
constexpr double kHalf = 1.03125;
// Pixel rows and columns used as probes: kLow and kHigh are the two edge lines of the default
// square, kMid lies well inside, and kHigh - 1 is the last column that a filled square covers.
constexpr int kLow = 15, kHigh = 48, kMid = 32;

// The attribute, a material or a texture, is passed on to the mesh unchanged; half defaults to
// kHalf, so the edges land on kLow and kHigh.
OVXgeometry* square(OVXattribute* a, double half = kHalf) { return squareMesh(a, half); }

// The orientation is always the identity quaternion; by default the shape sits at the origin with
// unit scale.
OVXshape* shapeOf(OVXgeometry* g, const OVXp3& position = OVXp3(), const OVXp3& scale = OVXp3::one)
{
    return new OVXshape(g, position, OVXquaternion(), scale);
}

// The alpha is set after construction, so the colour argument only supplies the RGB part.
OVXmaterial* translucent(const OVXcolor& c, double alpha)
{
    OVXmaterial* m = new OVXmaterial(c);
    m->setAlpha(alpha);
    return m;
}

// Only the colour channels count, so the black background reads as unlit whatever its alpha.
bool lit(EglContext::Rgba p) { return p.r > 0 || p.g > 0 || p.b > 0; }

// Each channel must lie within tolerance of its target, bounds included: 126 against 128 passes
// with tolerance 2, and 125 fails.
bool near(EglContext::Rgba p, int r, int g, int b, int tolerance = 2)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

}  // namespace

// ---- draw modes -------------------------------------------------------------------------

TEST_F(GlScene, DrawModesZeroToThree)
{
    OVXshape* s = shapeOf(square(new OVXmaterial(OVXcolor::red)));
    root.attach(s, 0, 0);
    // The square's edges run through the centres of pixels 15 and 48; a filled
    // square covers 15..47 (the right edge belongs to the next polygon).
    struct {
        // For each draw mode, the expected state of the centre pixel, of the right edge column
        // kHigh, and of the filled interior at kHigh - 1.
        int mode;
        bool centre, edgeLine, inside;
    } cases[] = {{OVX_HIDDEN, false, false, false}, {OVX_OUTLINES, false, true, false},
                 {OVX_WIREFRAME, false, true, false}, {OVX_SOLID, true, false, true}};
    // The same shape is reused, so each case depends only on the mode set just before its frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        s->setDrawMode(c.mode);
        frame();
        EXPECT_EQ(lit(atPixel(kMid, kMid)), c.centre) << atPixel(kMid, kMid);
        EXPECT_EQ(lit(atPixel(kHigh, kMid)), c.edgeLine) << atPixel(kHigh, kMid);
        // The left edge column is lit either by an outline or by the fill, because the fill covers
        // column 15 but not column 48.
        EXPECT_EQ(lit(atPixel(kLow, kMid)), c.edgeLine || c.inside);
        EXPECT_EQ(lit(atPixel(kHigh - 1, kMid)), c.inside);
        // Two columns past the edge stays dark in every mode, so outlines do not spread beyond the
        // edge.
        EXPECT_FALSE(lit(atPixel(kHigh + 2, kMid)));
        if (c.edgeLine) {
            EXPECT_TRUE(near(atPixel(kHigh, kMid), 255, 0, 0)) << atPixel(kHigh, kMid);
        }
        // GL must be back in fill mode after every frame, whichever mode the shape drew in.
        GLint polygonMode[2];
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        EXPECT_EQ(polygonMode[0], GL_FILL);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlScene, CulledBackFacesKeepOnlyTheirOutlines)
{
    glEnable(GL_CULL_FACE);
    OVXshape* s = shapeOf(square(new OVXmaterial(OVXcolor::green)));
    s->setOrientation(OVXp3(0, 180, 0));  // facing away
    root.attach(s, 0, 0);
    // Indexed by draw mode number: only mode 1 shows the edge of a square that faces away while
    // face culling is on.
    const bool edgeSeen[4] = {false, true, false, false};
    for (int mode = 0; mode < 4; mode++) {
        s->setDrawMode(mode);
        frame();
        EXPECT_EQ(lit(atPixel(kHigh, kMid)), edgeSeen[mode]) << mode;
    }
    // With culling switched off for this shape, its back face fills the centre.
    s->setCulling(0);
    frame();
    EXPECT_TRUE(lit(atPixel(kMid, kMid)));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));  // switched back on after the shape
}

TEST_F(GlScene, ScaleStretchesOnlyTheGeometry)
{
    // Half size 0.5 stretched three times along x spans -1.5 to 1.5, so x = 1.4 lies inside and x
    // = 1.6 lies outside.
    OVXshape* s = shapeOf(square(new OVXmaterial(OVXcolor::red), 0.5), OVXp3(), OVXp3(3, 1, 1));
    root.attach(s, 0, 0);
    // If the parent's scale reached this child, its 0.25 half width would become 0.75 and the
    // probe at x = 0.3 would be lit.
    OVXshape* child = shapeOf(square(new OVXmaterial(OVXcolor::blue), 0.25), OVXp3(0, 1.25, 0));
    s->attach(child, 0, 0);
    frame();
    EXPECT_TRUE(near(at(1.4, 0), 255, 0, 0));
    EXPECT_TRUE(isBackground(at(1.6, 0)));
    EXPECT_TRUE(near(at(0, 1.25), 0, 0, 255));
    EXPECT_TRUE(isBackground(at(0.3, 1.25)));  // the child keeps its own size
}

// ---- selection outline and bounding box ------------------------------------------------

TEST_F(GlScene, SelectedShapeHasAMovingDashedOutline)
{
    OVXshape* s = shapeOf(square(new OVXmaterial(OVXcolor::red)));
    root.attach(s, 0, 0);
    s->setSelected(1);
    // Collects the lit flags along the edge line at row kLow, leaving out the two corner pixels.
    auto edge = [this] {
        std::vector<bool> v;
        std::vector<EglContext::Rgba> row = gl.row(kLow);
        for (int x = kLow + 1; x < kHigh; x++)
            v.push_back(lit(row[x]));
        return v;
    };
    frame();
    EXPECT_FALSE(lit(atPixel(kMid, kMid)));  // a wire frame, even in solid mode
    std::vector<bool> first = edge();
    // A dashed line needs both lit and dark pixels along the edge.
    EXPECT_NE(std::count(first.begin(), first.end(), true), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), false), 0);
    // After one drawing the pattern is 0xf0f0, the value seen after the eighth drawing, rotated by
    // one bit.
    EXPECT_EQ(s->getDash(), 0xe1e1);
    frame();
    std::vector<bool> second = edge();
    bool shiftedForward = true, shiftedBack = true;
    // The interior pixels of the second drawing must match the first shifted by one pixel; either
    // direction is accepted.
    for (std::size_t i = 1; i + 1 < first.size(); i++) {
        shiftedForward = shiftedForward && second[i] == first[i - 1];
        shiftedBack = shiftedBack && second[i] == first[i + 1];
    }
    EXPECT_TRUE(shiftedForward || shiftedBack);
    // Together with the two frames above this makes eight drawings, and a pattern rotated one bit
    // per drawing over a period of eight bits returns to its start.
    for (int k = 0; k < 6; k++)
        frame();
    EXPECT_EQ(s->getDash(), 0xf0f0);  // eight drawings bring the pattern back
    // Deselecting stops the rotation and brings back the filled square.
    s->setSelected(0);
    frame();
    EXPECT_EQ(s->getDash(), 0xf0f0);  // it moves only while selected
    EXPECT_TRUE(lit(atPixel(kMid, kMid)));
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

TEST_F(GlScene, BoundingBoxOutlineStaysSolid)
{
    OVXshape* s = shapeOf(square(new OVXmaterial(OVXcolor::red)));
    root.attach(s, 0, 0);
    // Called twice, yet the checks that follow find exactly one child, so showing the box again
    // adds no second box.
    s->showBoundingBox(1);
    s->showBoundingBox(1);
    ASSERT_EQ(s->getChildren().count(), 1);
    OVXobject* box = s->findByName("__OVXboundingbox__");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getType(), OVX_BOUNDINGBOX);
    // Selecting the shape adds the dashed outline, but the box's own outline should fill its gaps.
    s->setSelected(1);
    frame();
    std::vector<EglContext::Rgba> row = gl.row(kLow);
    // Every pixel between the corners must be lit, which the dashed outline alone does not do.
    for (int x = kLow + 1; x < kHigh; x++)
        ASSERT_TRUE(lit(row[x])) << x;
    // The box colour (0.8, 0.9, 1.0) is what lies on the edge.
    EXPECT_TRUE(near(row[kMid], 204, 230, 255)) << row[kMid];
    // Hiding the box removes the child and clears the shown flag.
    s->showBoundingBox(0);
    EXPECT_EQ(s->getChildren().count(), 0);
    EXPECT_EQ(s->isBoundingBoxShown(), 0);
}

// ---- materials, transparency and display lists ------------------------------------------

TEST_F(GlScene, TranslucentPolygonsWaitForTheTransparentPass)
{
    // The larger blue square, half size 1.5, covers the centre behind the glass.
    root.attach(shapeOf(square(new OVXmaterial(OVXcolor::blue), 1.5)), 0, 0);
    OVXshape* glass = shapeOf(square(translucent(OVXcolor::red, 0.5)));
    root.attach(glass, 0, 0);  // newest: drawn before the blue square
    glass->setDrawMode(OVX_WIREFRAME);
    // render is called by hand instead of frame(), so the transparent list can be inspected
    // between the opaque pass and the deferred draw.
    glClear(GL_COLOR_BUFFER_BIT);
    transparent.clear();
    OVXmatrixStack stack;
    root.render(stack, &transparent, 1);
    // The glass's polygons were deferred: one entry waits, and only the blue shows at the centre
    // so far.
    EXPECT_EQ(transparent.count(), 1);
    EXPECT_TRUE(near(atPixel(kMid, kMid), 0, 0, 255)) << atPixel(kMid, kMid);
    transparent.draw();
    // Filled, although the shape draws a wire frame; blended over the blue.
    EXPECT_TRUE(near(atPixel(kMid, kMid), 128, 0, 128, 3)) << atPixel(kMid, kMid);
    // Drawing the deferred polygons leaves blending off afterwards.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GlScene, DisplayListsDrawTranslucentPolygonsInPlace)
{
    OVXshape* glass = shapeOf(square(translucent(OVXcolor::red, 0.5)));
    root.attach(glass, 0, 0);
    root.attach(shapeOf(square(new OVXmaterial(OVXcolor::blue), 1.5)), 0, 0);  // drawn first
    // With display lists the translucent polygons are recorded into the list and not deferred.
    glass->getGeometry()->useDisplayLists();
    frame();
    EXPECT_EQ(transparent.count(), 0);
    // The blue square was drawn first, so the glass blends over it at once and gives the same
    // colour as the deferred pass.
    EXPECT_TRUE(near(atPixel(kMid, kMid), 128, 0, 128, 3)) << atPixel(kMid, kMid);
    // A list is built only for the mode that has been drawn; the outline list stays 0 until a
    // frame uses that mode.
    GLuint list = glass->getGeometry()->getList(OVX_SOLID);
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(glass->getGeometry()->getList(OVX_OUTLINES), 0u);
    frame();  // replays the list
    EXPECT_TRUE(near(atPixel(kMid, kMid), 128, 0, 128, 3));
    // Replaying keeps the same list name, so the list is not rebuilt.
    EXPECT_EQ(glass->getGeometry()->getList(OVX_SOLID), list);
    glass->setDrawMode(OVX_OUTLINES);
    frame();
    EXPECT_NE(glass->getGeometry()->getList(OVX_OUTLINES), 0u);
    // Once the shape that held the geometry is deleted, GL no longer knows the list name.
    delete root.detach(glass);
    EXPECT_FALSE(glIsList(list));
}

TEST_F(GlScene, ModeZeroTouchesNothing)
{
    OVXgeometry* g = square(new OVXmaterial(OVXcolor::red));
    // The geometry belongs to no shape here, so the test holds a reference and releases it by hand
    // at the end.
    g->AddRef();
    OVXmatrixStack stack;
    stack.translate(OVXp3(1, 0, 0));
    // Switching to the projection matrix shows whether render changes the matrix mode.
    glMatrixMode(GL_PROJECTION);
    OVXp3 scale(2, 2, 2);
    // The hidden mode leaves both the GL matrix mode and the stack untouched.
    g->render(stack, &transparent, OVX_HIDDEN, &scale);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(stack.depth(), 0);
    // Drawing in solid mode pushes and pops, so the depth returns to 0; element 12, the x
    // translation in the GL-style layout, stays 1, so the scale was not folded into the stack.
    g->render(stack, &transparent, OVX_SOLID, &scale);
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.matrix()[12], 1.0);
    // The geometry is deleted only when this was the last reference.
    if (g->Release() == 0)
        delete g;
}

TEST_F(GlScene, MaterialColoursReachGl)
{
    // Judging by the checks below, the colours are ambient, diffuse, specular and emission,
    // followed by the shininess.
    OVXmaterial m(OVXcolor(0.1, 0.2, 0.3), OVXcolor(0.4, 0.5, 0.6), OVXcolor(0.7, 0.8, 0.9),
                  OVXcolor(0.25, 0.5, 0.75), 12.0);
    m.apply();
    GLfloat v[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    // The back face gets the material too, not just the front.
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[0], 0.7f);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, v);
    EXPECT_FLOAT_EQ(v[2], 0.75f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_FLOAT_EQ(v[0], 12.0f);
    // An opaque material does not turn blending on.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    m.unapply();
    // Setting alpha 0.5 makes apply enable blending with a source-alpha factor; unapply turns it
    // off again.
    m.setAlpha(0.5);
    m.apply();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src;
    glGetIntegerv(GL_BLEND_SRC, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    m.unapply();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// ---- lights ---------------------------------------------------------------------------------

TEST_F(GlScene, LightsArePositionalAndColoured)
{
    // No global ambient light, no light 0 and no lighting, so any colour must come from light 1,
    // which the constructor switches on.
    setAmbient(0.0f);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    OVXlight* light = new OVXlight(GL_LIGHT1, OVXp3(0, 0, 5), OVXcolor::red);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(light->getType(), OVX_LIGHT);
    EXPECT_TRUE(light->getAmbient() == OVXcolor::black);
    EXPECT_TRUE(light->getSpecular() == OVXcolor::black);
    root.attach(light, 0, 0);  // the oldest node: drawn after the squares
    // Two white squares: one at x = -1 faces the light; the one at x = 1 is turned away and should
    // stay almost black.
    OVXshape* facing = shapeOf(square(new OVXmaterial(OVXcolor::white), 0.5), OVXp3(-1, 0, 0));
    OVXshape* away = shapeOf(square(new OVXmaterial(OVXcolor::white), 0.5), OVXp3(1, 0, 0));
    away->setOrientation(OVXp3(0, 180, 0));
    root.attach(facing, 0, 0);
    root.attach(away, 0, 0);
    frame();
    EXPECT_TRUE(isBackground(at(-1, 0)));  // lit by the light's state of the frame before
    // The second frame draws the squares with the position and colour that the light set during
    // the first.
    frame();
    GLfloat v[4];
    // w = 1 makes the light positional; z is the 5 given to the constructor.
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[2], 5.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    glGetLightfv(GL_LIGHT1, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    // A cutoff of 180 degrees means GL treats it as a point light, not a spotlight.
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, v);
    EXPECT_FLOAT_EQ(v[0], 180.0f);
    // These locals hide the helper lit for the rest of the test.
    EglContext::Rgba lit = at(-1, 0), dark = at(1, 0);
    EXPECT_GT(lit.r, 200) << lit;
    EXPECT_EQ(lit.g, 0);
    EXPECT_LT(dark.r, 10) << dark;
    // A new colour, like the position, reaches the squares only on the frame after it is set,
    // hence two frames.
    light->setColor(OVXcolor::green);
    frame();
    frame();
    EXPECT_GT(at(-1, 0).g, 200);
    EXPECT_EQ(at(-1, 0).r, 0);
    delete root.detach(light);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));  // left on
}

// ---- textures -------------------------------------------------------------------------------

class TextureTest : public GlScene {
protected:
    // Unlit white fragments, so that a modulated texture shows its own colours.
    void SetUp() override
    {
        GlScene::SetUp();
        glDisable(GL_LIGHTING);
        glColor3f(1, 1, 1);
    }

    // 2 x 2: red, green on the first row of the file; blue, white on the second.
    static Picture corners()
    {
        // Twelve bytes: two rows of two RGB pixels, row by row.
        Picture p{2, 2, Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
        return p;
    }

    // Draws a square with the texture; returns the colours at the bottom-left,
    // bottom-right, top-left and top-right quarters.
    std::vector<EglContext::Rgba> drawWith(OVXtexture* t)
    {
        // Clearing the root makes each call draw only the one new square.
        root.deleteChildren();
        // The square has the default half size kHalf, so the probes at ±0.5 fall in its four
        // quarters.
        root.attach(shapeOf(square(t)), 0, 0);
        frame();
        return {at(-0.5, -0.5), at(0.5, -0.5), at(-0.5, 0.5), at(0.5, 0.5)};
    }

    ScratchDir dir;
};

TEST_F(TextureTest, ImagesOfAllThreeFormats)
{
    // The third format, grey PGM, is tested after the loop.
    const char* files[] = {"corners.ppm", "corners.rgb"};
    Bytes contents[] = {pnm(corners(), false, true), sgi(corners(), true, true)};
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(files[k]);
        // Modulate multiplies the texel by the white, unlit fragment colour, so each quarter shows
        // the texel itself.
        OVXtexture* t = new OVXtexture(dir.write(files[k], contents[k]).c_str(), OVX_TEXTURE_MODULATE);
        ASSERT_EQ(t->getImage()->getWidth(), 2);
        // Corners 0..3 get (1,1), (0,1), (0,0), (1,0): the file's first row lies at t = 0.
        std::vector<EglContext::Rgba> q = drawWith(t);
        // Red at the bottom left puts the file's first row at the bottom of the square.
        EXPECT_TRUE(near(q[0], 255, 0, 0)) << q[0];
        EXPECT_TRUE(near(q[1], 0, 255, 0)) << q[1];
        EXPECT_TRUE(near(q[2], 0, 0, 255)) << q[2];
        EXPECT_TRUE(near(q[3], 255, 255, 255)) << q[3];
    }
    // A binary PGM header for a 2 x 2 image with maximum 255; the first row is 10, 80 and the
    // second 160, 240, so the bottom left reads 10 and the top right 240.
    Bytes grey = text("P5 2 2 255\n") + Bytes{10, 80, 160, 240};
    OVXtexture* g = new OVXtexture(dir.write("corners.pgm", grey).c_str(), OVX_TEXTURE_MODULATE);
    EXPECT_EQ(g->getImage()->isGrey(), 1);
    std::vector<EglContext::Rgba> q = drawWith(g);
    EXPECT_TRUE(near(q[0], 10, 10, 10)) << q[0];
    EXPECT_TRUE(near(q[3], 240, 240, 240)) << q[3];
    // Texturing is switched off once the square has been drawn.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureTest, ListNamesComeFromGl)
{
    std::string file = dir.write("c.ppm", pnm(corners(), false, true));
    OVXtexture* a = new OVXtexture(file.c_str(), 5);
    OVXtexture* b = new OVXtexture(file.c_str(), 5);
    // Each texture gets its own non-zero list name, and GL knows it as a list.
    EXPECT_NE(a->getListName(), 0u);
    EXPECT_NE(a->getListName(), b->getListName());
    EXPECT_TRUE(glIsList(a->getListName()));
    EXPECT_EQ(a->getFileName(), String(file.c_str()));
    // Flags 5: clamped, linear, decal, fastest.
    a->apply();
    GLint v;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
    EXPECT_EQ(v, GL_CLAMP);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_DECAL);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &v);
    EXPECT_EQ(v, GL_FASTEST);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &v);
    EXPECT_EQ(v, 2);
    a->unapply();
    // The NICEST flag alone gives repeated wrapping and the nicest perspective hint.
    b->setFlags(OVX_TEXTURE_NICEST);
    b->apply();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(v, GL_REPEAT);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &v);
    EXPECT_EQ(v, GL_NICEST);
    b->unapply();
    // The name is read before deletion so the test can check that GL has freed it.
    GLuint name = a->getListName();
    delete a;
    EXPECT_FALSE(glIsList(name));
    delete b;
    // An unreadable file gives an empty texture that still applies.
    OVXtexture missing(dir.path("none.ppm").c_str(), 5);
    EXPECT_EQ(missing.getImage()->getWidth(), 0);
    missing.apply();
    missing.unapply();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, ImagesAreCutToTheContextsMaximum)
{
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ASSERT_GT(max, 0);
    // A 300 x 3 picture: here the width becomes 256 (or the context maximum, if that is smaller)
    // and the height becomes 2.
    OVXimage im(dir.write("wide.ppm", pnm(coordinatePicture(300, 3), false, true)).c_str());
    EXPECT_EQ(im.getWidth(), std::min(256, int(max)));
    EXPECT_EQ(im.getHeight(), 2);
}

// ---- picking names --------------------------------------------------------------------------

class PickTest : public GlScene {
protected:
    // The names of the hits in a 4 x 4 rectangle around window pixel (x, y).
    std::vector<GLuint> pick(int x, int y)
    {
        // Room for 512 entries of hit records; the tests here expect only one or two short hits.
        GLuint buffer[512];
        glSelectBuffer(512, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        // A base entry on the name stack lets the drawing replace the top name for each node.
        glPushName(OVX_NO_NAME);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The projection is narrowed to a 4 x 4 pixel box around (x, y) and then given the -2..2
        // view volume, so only geometry near that point makes hits.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPickMatrix(x, y, 4, 4, viewport);
        glOrtho(-2, 2, -2, 2, -10, 10);
        frame();
        // Leaving selection mode returns the hit count; a negative count, on overflow, skips the
        // loop.
        GLint hits = glRenderMode(GL_RENDER);
        std::vector<GLuint> names;
        // Each record holds its name count, the minimum and maximum depth, then the names, so k
        // moves on by 3 + count.
        for (GLint h = 0, k = 0; h < hits; h++) {
            GLuint count = buffer[k];
            for (GLuint n = 0; n < count; n++)
                names.push_back(buffer[k + 3 + n]);
            k += 3 + count;
        }
        return names;
    }
};

TEST_F(PickTest, TranslucentPolygonsCarryTheirNodesName)
{
    OVXshape* glass = shapeOf(square(translucent(OVXcolor::red, 0.5), 0.5), OVXp3(-1, 0, 0));
    OVXshape* wall = shapeOf(square(new OVXmaterial(OVXcolor::blue), 0.5), OVXp3(1, 0, 0));
    root.attach(wall, 0, 0);
    root.attach(glass, 0, 0);  // the wall is drawn last in the tree
    std::vector<GLuint> names = pick(px(-1), px(0));
    // The glass yields exactly one hit, carrying the serial of its own node even though its
    // polygons are translucent.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], glass->getSerial());
    EXPECT_EQ(OVXobject::findBySerial(names[0]), glass);
    names = pick(px(1), px(0));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(OVXobject::findBySerial(names[0]), wall);
    // A point above both squares hits nothing.
    EXPECT_TRUE(pick(px(0), px(1.5)).empty());
}

// A CHILD chain of a million objects, each a step further right, whose last
// object is a red square: it loads, is drawn and picked through a million
// frames and is deleted, all on the test's own call stack (a walk that
// recursed per level would overflow it some ten thousand levels down). The
// frame is the tree's own drawing, without a frame batch.
TEST_F(PickTest, AChainOfAMillionObjectsLoadsDrawsAndGoes)
{
    const int depth = 1000000;
    // The first object, o0, has no POSITION and no vertices, so it stays at the origin.
    std::string t = "3rd v1\no0 { VERTICES 0 FACES 0 }\n";
    // About 60 bytes per line, so the string grows only once.
    t.reserve(std::size_t(depth) * 60);
    // o1 to o999998 each sit 0.000001 to the right of their parent; with last that makes 999999
    // steps from o0, 0.999999, within the 1e-6 tolerance of 1.0.
    for (int k = 1; k < depth - 1; k++)
        t += "o" + std::to_string(k) + " CHILD o" + std::to_string(k - 1) +
             " { POSITION 0.000001 0 0 VERTICES 0 FACES 0 }\n";
    t += "last CHILD o" + std::to_string(depth - 2) +
         " { POSITION 0.000001 0 0 VERTICES 4 -0.25 -0.25 0 0.25 -0.25 0 0.25 0.25 0 -0.25 0.25 0 "
         "FACES 1 4 0 1 2 3 COLOR 1 0 0 }\n";
    ScratchDir dir;
    std::string file = dir.write("chain.3rd", text(t));
    // The text is no longer needed once it is written, so its memory is released before loading.
    t = std::string();

    OVXscene scene(nullptr);
    OVXshape* top = scene.load(String(file.c_str()), nullptr, 0);
    ASSERT_NE(top, nullptr);
    // The top object is taken out of the scene before it is attached to the fixture's root.
    ASSERT_EQ(scene.remove(top), 1);
    root.attach(top, 0, 0);
    // The search has to walk the whole million-deep chain.
    OVXobject* last = root.findByName("last");
    ASSERT_NE(last, nullptr);
    frame();
    EXPECT_NEAR(last->getPosition(0).x, 1.0, 1e-6);  // a million steps of 0.000001
    // An exact match: pure red at full alpha where the last square sits.
    EXPECT_EQ(at(1, 0), (EglContext::Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(isBackground(at(0, 0)));
    std::vector<GLuint> names = pick(px(1), px(0));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(OVXobject::findBySerial(names[0]), last);
    // Deleting the top removes the whole chain; the root is left with no children and no siblings.
    delete top;
    EXPECT_TRUE(root.getChildren().isEmpty());
    EXPECT_TRUE(root.getSiblings().isEmpty());
}

// ---- behaviours and the GL matrix hand-over ---------------------------------------------

TEST_F(GlScene, DrawingPassesRunBehaviours)
{
    struct Follow : OVXbehaviour {
        using OVXbehaviour::OVXbehaviour;
        void update() override
        {
            // Counts the runs and moves the target to x = runs, so the first run puts the square
            // at x = 1.
            runs++;
            getTarget()->setPosition(OVXp3(runs, 0, 0));
        }
        int runs = 0;
    };
    OVXshape* s = shapeOf(square(new OVXmaterial(OVXcolor::red), 0.25));
    root.attach(s, 0, 0);
    Follow* f = new Follow(s);
    s->setBehaviour(f);
    frame();
    EXPECT_EQ(f->runs, 1);
    EXPECT_TRUE(near(at(1, 0), 255, 0, 0));  // moved before it was drawn
    OVXmatrixStack stack;
    // This direct render call, with no transparent list and a last argument of 0, leaves the
    // behaviour alone: the count stays at 1.
    root.render(stack, nullptr, 0);
    EXPECT_EQ(f->runs, 1);
}

// What the views' label followers do: a label hung as a sibling of its vertex
// object is put next to the vertex at the start of each of its drawing passes.
TEST_F(GlScene, LabelFollowerDoubleTracksItsVertex)
{
    struct LabelFollower : OVXbehaviour {
        LabelFollower(OVXobject* vertex, OVXobject* label) : OVXbehaviour(vertex), m_label(label) {}
        // The label is placed one unit above the vertex, taken from the vertex's current position
        // on each run.
        void update() override { m_label->setPosition(getTarget()->getPosition(0) + OVXp3(0, 1, 0)); }
        OVXobject* m_label;
    };
    OVXshape* vertex = shapeOf(square(new OVXmaterial(OVXcolor::red), 0.25), OVXp3(-1, -1, 0));
    root.attach(vertex, 0, 0);
    OVXshape* label = shapeOf(square(new OVXmaterial(OVXcolor::green), 0.25));
    // The second argument of 1 hangs the label as a sibling of the vertex, not as a child.
    vertex->attach(label, 1, 0);
    label->setBehaviour(new LabelFollower(vertex, label));
    // The vertex at (-1, -1) puts the green label at (-1, 0).
    frame();
    EXPECT_TRUE(near(at(-1, 0), 0, 255, 0)) << at(-1, 0);
    // After the move, the next frame draws the label at (1, 0) and leaves its old spot empty.
    vertex->setPosition(OVXp3(1, -1, 0));
    frame();
    EXPECT_TRUE(near(at(1, 0), 0, 255, 0)) << at(1, 0);
    EXPECT_TRUE(isBackground(at(-1, 0)));
    delete root.detach(vertex);  // takes its label along
    frame();
    EXPECT_TRUE(isBackground(at(1, 0)));
}

TEST_F(GlScene, InitSetsTheDefaultStateOfTheCurrentContext)
{
    // Non-default clear colour and depth function make the reset done by OVXinit visible.
    glClearColor(1, 1, 1, 1);
    glDepthFunc(GL_ALWAYS);
    OVXinit();
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    GLint func;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // Without a current context it issues nothing (and does not fail).
    gl.release();
    OVXinit();
    ASSERT_TRUE(gl.makeCurrent());
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
}

TEST_F(GlScene, MatrixStackHandsGlTheSameProduct)
{
    // Two stacks built from a translation and a rotation; b is also scaled, so the product is not
    // a pure rotation.
    OVXmatrixStack a(OVXp3(1, 2, 3), OVXquaternion(10, 20, 30));
    OVXmatrixStack b(OVXp3(-4, 0, 1), OVXquaternion(-60, 5, 0));
    b.scale(OVXp3(2, 3, 4));
    // GL gets a's matrix and then multiplies by b's; a.multiply(b) must give the same product in
    // double precision.
    a.loadGL(GL_MODELVIEW);
    b.multGL(GL_MODELVIEW);
    a.multiply(b);
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(m[k], a.matrix()[k], 1e-5) << k;  // GL keeps floats
}

TEST_F(GlScene, BoundsCoverTurnedShapes)
{
    // A 2 x 2 x 2 cube at x = 5, turned 45 degrees about y and halved along y: x spans 5 ± √2, z
    // spans ±√2 and y spans ±0.5.
    OVXshape* s = new OVXshape(new OVXcube(OVXp3(2, 2, 2), new OVXmaterial(OVXcolor::red)),
                               OVXp3(5, 0, 0), OVXquaternion(0, 45, 0), OVXp3(1, 0.5, 1));
    root.attach(s, 0, 0);
    // The child sphere sits 3 above the cube; the parent's scale does not reach it.
    OVXshape* inner = new OVXshape(new OVXsphere(6, 6, 1, new OVXmaterial(OVXcolor::red)),
                                   OVXp3(0, 3, 0), OVXquaternion(), OVXp3(1, 1, 1));
    s->attach(inner, 0, 0);
    // The light at the origin and its square at x = 100 stay out of the bounds, since the low x is
    // 5 - √2.
    OVXlight* light = new OVXlight(GL_LIGHT2, OVXp3(0, 0, 0), OVXcolor::white);
    root.attach(light, 0, 0);
    light->attach(shapeOf(square(new OVXmaterial(OVXcolor::red)), OVXp3(100, 0, 0)), 0, 0);
    frame();
    OVXp3 lo, hi;
    OVXgetBounds(&root, lo, hi, 1);
    double r = std::sqrt(2.0);  // the 2 x 2 square section turned by 45 degrees
    EXPECT_NEAR(lo.x, 5 - r, 1e-9);
    EXPECT_NEAR(hi.x, 5 + r, 1e-9);
    EXPECT_NEAR(lo.z, -r, 1e-9);
    EXPECT_NEAR(hi.z, r, 1e-9);
    EXPECT_NEAR(lo.y, -0.5, 1e-9);
    EXPECT_NEAR(hi.y, 3 + 0.5 * inner->getSize().y, 1e-9);  // the child shape counts
    // A root with nothing under it gives inverted bounds, with lo at 1e39 and hi at -1e39, so lo
    // lies above hi.
    OVXobject empty(OVX_ROOT);
    OVXgetBounds(&empty, lo, hi, 1);
    EXPECT_TRUE(lo == OVXp3(1e39, 1e39, 1e39));
    EXPECT_TRUE(hi == OVXp3(-1e39, -1e39, -1e39));
}
