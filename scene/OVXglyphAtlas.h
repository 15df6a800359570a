#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "scene/OVXglLists.h"

struct OVXglyphMesh;

// The glyphs of one font as tiles of one alpha texture, for text that is
// small on screen: a glyph drawn as one textured rectangle costs a software
// renderer two triangles instead of the dozens of its polygons.
//
// A tile holds the signed distance of its texels' centres to the outline of
// the glyph's polygons (OVXglyphMesh), texelsPerUnit texels to a unit of the
// glyph's frame, up to `band` texels either way: 0.5 on the outline, above
// inside, below outside (a texel whose centre lies on the outline counts as
// inside, as the polygons' pixels do), with an empty margin all round.
// Sampled bilinearly and drawn where the sample is above 0.5 (an alpha
// test), a rectangle lights the pixels whose centres lie in the polygons:
// interpolating samples of a distance that grows linearly across a straight
// edge gives that edge back exactly, so only pixels within a texel or so of
// a corner (or of two edges closer than the band) may differ, by less than a
// texel: at an em of e pixels, e / 128 of a pixel.
//
// The texture belongs to the GL context in which it was first bound (see
// OVXglLists), which must be the context of the font's display lists.
//
// Thread safety: used by the thread that renders, under the render lock.
class OVXglyphAtlas {
public:
    // Texels to a unit of the glyph's frame: 128 to an em of a font made at 1
    // point and 96 dpi (OVXfont), which is 4/3 of a unit.
    static constexpr double texelsPerUnit = 96.0;
    // How far from the outline distances are told apart, in texels, and the
    // empty texels round a glyph (a bilinear sample reads one texel beyond).
    static constexpr double band = 2.0;
    static constexpr int margin = 3;

    // A glyph's rectangle, relative to the pen (baseline y = 0), and its
    // texture coordinates at the corners (left, bottom) and (right, top).
    struct Tile {
        float left, bottom, right, top;
        float s0, t0, s1, t1;
    };

    OVXglyphAtlas() = default;
    OVXglyphAtlas(const OVXglyphAtlas&) = delete;
    OVXglyphAtlas& operator=(const OVXglyphAtlas&) = delete;

    // The tile of code, whose glyph is mesh, made at its first use; null
    // when the mesh has no triangles, its box is not finite, or the atlas has
    // no room left for it (such a glyph is drawn as polygons). Needs no GL
    // context.
    const Tile* tile(int code, const OVXglyphMesh& mesh);
    // Binds the texture to GL_TEXTURE_2D in the current context, made at the
    // first call and brought up to date with the tiles made since; false
    // (nothing bound) when no context is current, the texture belongs to
    // another context, or GL gives no texture name.
    bool bind();

    // The texture's size in texels.
    static constexpr int width = 2048;
    static constexpr int height = 1024;

private:
    enum : std::uint8_t { unknown, made, none };
    bool place(int w, int h, int& x, int& y);
    void rasterise(const OVXglyphMesh& mesh, int x, int y, int w, int h, int originX, int originY);

    std::array<Tile, 256> m_tiles{};
    std::array<std::uint8_t, 256> m_state{};
    // The texels, a byte each (255 * the distance value), rows from the
    // bottom; allocated with the first tile.
    std::vector<std::uint8_t> m_texels;
    // Shelves: the row the newest shelf starts at, its height so far, and
    // where its next tile goes.
    int m_shelfY = 0, m_shelfHeight = 0, m_shelfX = 0;
    // Rows changed since the texture was last brought up to date (an empty
    // range when from >= to).
    int m_changedFrom = 0, m_changedTo = 0;
    OVXglLists m_texture{1};
};
