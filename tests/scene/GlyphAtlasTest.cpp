// A font's glyph atlas: each glyph's outline as distances at the centres of
// its tile's texels, which bilinear sampling turns back into the glyph's
// straight edges; the tile's place in the texture, the texture in its own GL
// context, and glyphs the atlas leaves to their polygons.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/OVXfont.h"
#include "scene/OVXglyphAtlas.h"
#include "support/EglContext.h"

namespace {

constexpr double kScale = OVXglyphAtlas::texelsPerUnit;

// A glyph mesh of the given triangles (x, y per corner, three corners each),
// with its box as OVXfont::glyphMesh gives it.
OVXglyphMesh meshOf(const std::vector<float>& corners)
{
    OVXglyphMesh m;
    m.xy = corners;
    for (unsigned i = 0; i < corners.size() / 2; i++)
        m.indices.push_back(i);
    for (size_t c = 0; c < corners.size(); c += 2) {
        m.left = c ? std::min(m.left, corners[c]) : corners[c];
        m.right = c ? std::max(m.right, corners[c]) : corners[c];
        m.bottom = c ? std::min(m.bottom, corners[c + 1]) : corners[c + 1];
        m.top = c ? std::max(m.top, corners[c + 1]) : corners[c + 1];
    }
    m.advance = m.right;
    return m;
}

// The atlas's texture as GL holds it, rows from the bottom.
std::vector<unsigned char> texture()
{
    std::vector<unsigned char> t(static_cast<size_t>(OVXglyphAtlas::width) * OVXglyphAtlas::height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, t.data());
    return t;
}

// Where a point (x, y) of the glyph's frame falls in the texture, in texels.
void texelPoint(const OVXglyphAtlas::Tile& tile, double x, double y, double& u, double& v)
{
    u = (tile.s0 + (x - tile.left) / (tile.right - tile.left) * (tile.s1 - tile.s0)) * OVXglyphAtlas::width;
    v = (tile.t0 + (y - tile.bottom) / (tile.top - tile.bottom) * (tile.t1 - tile.t0)) * OVXglyphAtlas::height;
}

unsigned char texel(const std::vector<unsigned char>& t, int i, int j)
{
    return t[static_cast<size_t>(j) * OVXglyphAtlas::width + i];
}

// The texel whose centre is nearest to a point of the glyph's frame.
unsigned char nearest(const std::vector<unsigned char>& t, const OVXglyphAtlas::Tile& tile, double x, double y)
{
    double u, v;
    texelPoint(tile, x, y, u, v);
    return texel(t, static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
}

// The bilinear sample GL takes at a point of the glyph's frame, 0..1.
double bilinear(const std::vector<unsigned char>& t, const OVXglyphAtlas::Tile& tile, double x, double y)
{
    double u, v;
    texelPoint(tile, x, y, u, v);
    const int i = static_cast<int>(std::floor(u - 0.5)), j = static_cast<int>(std::floor(v - 0.5));
    const double a = u - 0.5 - i, b = v - 0.5 - j;
    return ((1 - a) * (1 - b) * texel(t, i, j) + a * (1 - b) * texel(t, i + 1, j) + (1 - a) * b * texel(t, i, j + 1) +
            a * b * texel(t, i + 1, j + 1)) /
           255.0;
}

// The distance of a point to the segment from (ax, ay) to (bx, by).
double toSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

}  // namespace

// A right triangle whose corners lie on texel corners, (12, 12), (36, 12)
// and (12, 36) in texels: each texel holds its centre's distance to the
// outline (up to the band), above 127.5 inside, below outside; a centre on
// the outline counts as inside.
TEST(GlyphAtlas, ATileHoldsTheDistancesOfItsTexelsToTheOutline)
{
    EglContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    const float a = static_cast<float>(12 / kScale), b = static_cast<float>(36 / kScale);
    const OVXglyphMesh mesh = meshOf({a, a, b, a, a, b});
    OVXglyphAtlas atlas;
    const OVXglyphAtlas::Tile* tile = atlas.tile('A', mesh);
    ASSERT_NE(tile, nullptr);
    const int m = OVXglyphAtlas::margin;
    EXPECT_NEAR(tile->left, (12 - m) / kScale, 1e-6);
    EXPECT_NEAR(tile->bottom, (12 - m) / kScale, 1e-6);
    EXPECT_NEAR(tile->right, (36 + m) / kScale, 1e-6);
    EXPECT_NEAR(tile->top, (36 + m) / kScale, 1e-6);
    EXPECT_EQ(atlas.tile('A', mesh), tile) << "made once";

    ASSERT_TRUE(atlas.bind());
    const std::vector<unsigned char> t = texture();
    for (int j = 12 - m; j < 36 + m; j++)
        for (int i = 12 - m; i < 36 + m; i++) {
            const double x = i + 0.5, y = j + 0.5;
            const bool inside = x >= 12 && y >= 12 && x + y <= 48;
            const double d = std::min({toSegment(x, y, 12, 12, 36, 12), toSegment(x, y, 36, 12, 12, 36),
                                       toSegment(x, y, 12, 36, 12, 12), OVXglyphAtlas::band});
            const double want = 127.5 + (inside ? 127.5 : -127.5) * d / OVXglyphAtlas::band;
            const int got = nearest(t, *tile, x / kScale, y / kScale);
            EXPECT_NEAR(got, want, 1.0) << i << "," << j;
            EXPECT_EQ(got > 127, inside) << i << "," << j;
        }
}

// Bilinear samples of the distances find a straight edge again between the
// texels' centres, a small fraction of a texel either side of it.
TEST(GlyphAtlas, SamplesBetweenTexelsFindTheStraightEdges)
{
    EglContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    const float a = static_cast<float>(12 / kScale), b = static_cast<float>(36 / kScale);
    OVXglyphAtlas atlas;
    const OVXglyphAtlas::Tile* tile = atlas.tile('A', meshOf({a, a, b, a, a, b}));
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(atlas.bind());
    const std::vector<unsigned char> t = texture();
    const double step = 0.05;  // texels off the edge
    for (double along = 16.3; along < 32; along += 1.37) {
        // The bottom edge y = 12, the left edge x = 12 and the slanted edge
        // x + y = 48, each a little inside and a little outside.
        EXPECT_GT(bilinear(t, *tile, along / kScale, (12 + step) / kScale), 0.5) << along;
        EXPECT_LT(bilinear(t, *tile, along / kScale, (12 - step) / kScale), 0.5) << along;
        EXPECT_GT(bilinear(t, *tile, (12 + step) / kScale, along / kScale), 0.5) << along;
        EXPECT_LT(bilinear(t, *tile, (12 - step) / kScale, along / kScale), 0.5) << along;
        const double off = step / std::sqrt(2.0);
        EXPECT_GT(bilinear(t, *tile, (along - off) / kScale, (48 - along - off) / kScale), 0.5) << along;
        EXPECT_LT(bilinear(t, *tile, (along + off) / kScale, (48 - along + off) / kScale), 0.5) << along;
    }
}

// Tiles made after the texture was first bound reach it at the next bind,
// each in a place of its own.
TEST(GlyphAtlas, LaterTilesReachTheTextureInPlacesOfTheirOwn)
{
    EglContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    OVXglyphAtlas atlas;
    const OVXglyphMesh square = meshOf({0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0.5f});
    const OVXglyphAtlas::Tile* first = atlas.tile('a', square);
    ASSERT_TRUE(atlas.bind());
    const OVXglyphAtlas::Tile* second = atlas.tile('b', square);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->s1 <= second->s0 || first->t1 <= second->t0) << "the tiles overlap";
    ASSERT_TRUE(atlas.bind());
    const std::vector<unsigned char> t = texture();
    for (const OVXglyphAtlas::Tile* tile : {first, second}) {
        EXPECT_EQ(nearest(t, *tile, 0.25, 0.25), 255);
        EXPECT_LT(nearest(t, *tile, 0.25, 0.5 + 0.5 / kScale), 128);
        EXPECT_EQ(nearest(t, *tile, 0.25, 0.5 + 2.5 / kScale), 0);
    }
}

// Glyphs without triangles, glyphs too large for a tile and glyphs beyond
// the texture's room have no tile: their texts are drawn as polygons.
TEST(GlyphAtlas, GlyphsWithoutAPlaceHaveNoTile)
{
    OVXglyphAtlas atlas;
    EXPECT_EQ(atlas.tile(' ', OVXglyphMesh()), nullptr);
    EXPECT_EQ(atlas.tile('W', meshOf({0, 0, 100, 0, 0, 100})), nullptr);
    EXPECT_EQ(atlas.tile(300, meshOf({0, 0, 1, 0, 0, 1})), nullptr);
    EXPECT_EQ(atlas.tile(-1, meshOf({0, 0, 1, 0, 0, 1})), nullptr);
    // Tiles of about a third of the texture's height: three shelves fill it.
    const int m = OVXglyphAtlas::margin;
    const float side = static_cast<float>((OVXglyphAtlas::height / 3.0 - 2 * m - 1) / kScale);
    const OVXglyphMesh big = meshOf({0, 0, side, 0, 0, side});
    int made = 0;
    for (int code = 0; code < 256; code++)
        made += atlas.tile(code, big) != nullptr;
    const int perShelf = OVXglyphAtlas::width / static_cast<int>(std::ceil(side * kScale) + 2 * m);
    EXPECT_EQ(made, 3 * perShelf);
}

// The texture belongs to the context in which it was first bound: another
// context cannot bind it.
TEST(GlyphAtlas, TheTextureBindsOnlyInItsOwnContext)
{
    EglContext first(8, 8), second(8, 8);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    OVXglyphAtlas atlas;
    ASSERT_NE(atlas.tile('x', meshOf({0, 0, 0.5f, 0, 0, 0.5f})), nullptr);
    ASSERT_TRUE(second.makeCurrent());
    ASSERT_TRUE(atlas.bind());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0);
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(bound)));
    ASSERT_TRUE(first.makeCurrent());
    EXPECT_FALSE(atlas.bind());
    ASSERT_TRUE(second.makeCurrent());
}
