// A font's glyph atlas: each glyph's polygons sampled at the centres of its
// tile's texels, the tile's place in the texture, the texture in its own GL
// context, and glyphs the atlas leaves to their polygons.

#include <gtest/gtest.h>

#include <GL/gl.h>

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

// The texel of the texture under a point (x, y) of the glyph's frame, as
// nearest-texel sampling of the tile's rectangle finds it.
unsigned char sample(const std::vector<unsigned char>& t, const OVXglyphAtlas::Tile& tile, double x, double y)
{
    const double s = tile.s0 + (x - tile.left) / (tile.right - tile.left) * (tile.s1 - tile.s0);
    const double u = tile.t0 + (y - tile.bottom) / (tile.top - tile.bottom) * (tile.t1 - tile.t0);
    const int i = static_cast<int>(std::floor(s * OVXglyphAtlas::width));
    const int j = static_cast<int>(std::floor(u * OVXglyphAtlas::height));
    return t[static_cast<size_t>(j) * OVXglyphAtlas::width + i];
}

}  // namespace

// A right triangle whose corners lie on texel corners: a texel is covered
// exactly when its centre lies in the triangle (its edges included), and the
// rectangle keeps an empty texel all round the glyph.
TEST(GlyphAtlas, ATileHoldsTheTexelsWhoseCentresLieInTheGlyph)
{
    EglContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    const float a = static_cast<float>(12 / kScale), b = static_cast<float>(36 / kScale);
    const OVXglyphMesh mesh = meshOf({a, a, b, a, a, b});
    OVXglyphAtlas atlas;
    const OVXglyphAtlas::Tile* tile = atlas.tile('A', mesh);
    ASSERT_NE(tile, nullptr);
    EXPECT_NEAR(tile->left, 11 / kScale, 1e-6);
    EXPECT_NEAR(tile->bottom, 11 / kScale, 1e-6);
    EXPECT_NEAR(tile->right, 37 / kScale, 1e-6);
    EXPECT_NEAR(tile->top, 37 / kScale, 1e-6);
    EXPECT_EQ(atlas.tile('A', mesh), tile) << "made once";

    ASSERT_TRUE(atlas.bind());
    const std::vector<unsigned char> t = texture();
    int covered = 0;
    for (int j = 11; j < 37; j++)
        for (int i = 11; i < 37; i++) {
            const double x = (i + 0.5) / kScale, y = (j + 0.5) / kScale;
            const bool inside = i >= 12 && j >= 12 && (i + 0.5) + (j + 0.5) <= 48;
            EXPECT_EQ(sample(t, *tile, x, y), inside ? 255 : 0) << i << "," << j;
            covered += inside;
        }
    EXPECT_EQ(covered, 300);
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
        EXPECT_EQ(sample(t, *tile, 0.25, 0.25), 255);
        EXPECT_EQ(sample(t, *tile, 0.25, 0.5 + 0.5 / kScale), 0);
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
    // Tiles of about a third of the texture's height: nine fit, the rest not.
    const float side = static_cast<float>(OVXglyphAtlas::height / 3.0 / kScale - 3 / kScale);
    const OVXglyphMesh big = meshOf({0, 0, side, 0, 0, side});
    int made = 0;
    for (int code = 0; code < 256; code++)
        made += atlas.tile(code, big) != nullptr;
    const int perShelf = OVXglyphAtlas::width / static_cast<int>(std::ceil(side * kScale) + 2);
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
