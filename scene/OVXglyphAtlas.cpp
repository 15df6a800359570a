/*
 * Rasterises glyph meshes into one shared alpha texture as distance-coded tiles, one tile per
 * character code at most, and uploads that texture to GL. tile() remembers each code's outcome,
 * boxes the mesh in texels with a margin, reserves room with place() and fills it with
 * rasterise(). place() also widens the range of rows changed since the last upload. bind() creates
 * the texture on first use in a usable context and afterwards uploads only the changed rows. A
 * tile therefore appears on the GPU only after the next bind().
 */
#include "scene/OVXglyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "scene/OVXfont.h"

const OVXglyphAtlas::Tile* OVXglyphAtlas::tile(int code, const OVXglyphMesh& mesh)
{
    if (code < 0 || code >= 256)
        return nullptr;
    // Each code is tried once: a failure is remembered as none, so an oversized mesh or a full
    // atlas is not retried later, even with another mesh.
    if (m_state[code] != unknown)
        return m_state[code] == made ? &m_tiles[code] : nullptr;
    // Marked none before any check, so every early return below is remembered.
    m_state[code] = none;
    if (mesh.indices.empty())
        return nullptr;
    const double s = texelsPerUnit;
    // The box in texels, grown by the margin. Example with s = 10 and margin 2: left -0.05 and
    // right 0.6 give floor(-0.5) - 2 = -3 and ceil(6) + 2 = 8, so the tile is 11 texels wide.
    const double box[4] = {std::floor(mesh.left * s) - margin, std::floor(mesh.bottom * s) - margin,
                           std::ceil(mesh.right * s) + margin, std::ceil(mesh.top * s) + margin};
    // A glyph is an em or two across; anything larger (or not a number) is
    // left to its polygons.
    for (double v : box)
        if (!(std::abs(v) < 4 * s))
            return nullptr;
    // The box values are whole numbers after floor and ceil, so these casts are exact; w and h
    // include both margins.
    const int originX = static_cast<int>(box[0]), originY = static_cast<int>(box[1]);
    const int w = static_cast<int>(box[2]) - originX, h = static_cast<int>(box[3]) - originY;
    int x, y;
    if (!place(w, h, x, y))
        return nullptr;
    rasterise(mesh, x, y, w, h, originX, originY);
    // The first four values map the box back to mesh units (texels over s) and the last four give
    // the tile's place as texture coordinates in 0..1. A quad over the first rectangle thus
    // samples exactly this tile.
    m_tiles[code] = Tile{static_cast<float>(originX / s),
                         static_cast<float>(originY / s),
                         static_cast<float>((originX + w) / s),
                         static_cast<float>((originY + h) / s),
                         static_cast<float>(static_cast<double>(x) / width),
                         static_cast<float>(static_cast<double>(y) / height),
                         static_cast<float>(static_cast<double>(x + w) / width),
                         static_cast<float>(static_cast<double>(y + h) / height)};
    // Set only after place and rasterise have both run.
    m_state[code] = made;
    return &m_tiles[code];
}

// Shelf packing: tiles side by side along a shelf as high as its highest
// tile, a new shelf above when one does not fit.
bool OVXglyphAtlas::place(int w, int h, int& x, int& y)
{
    // A tile larger than the atlas can never fit; refusing it here also keeps it from opening a
    // new shelf.
    if (w > width || h > height)
        return false;
    // The shelf is full, so the next shelf starts above this shelf's tallest tile; room left at
    // the end of the old shelf is not used again.
    if (m_shelfX + w > width) {
        m_shelfY += m_shelfHeight;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + h > height)
        return false;
    // Texels are allocated at the first placement (or by bind) as width * height zero bytes, all
    // of them outside.
    if (m_texels.empty())
        m_texels.assign(static_cast<size_t>(width) * height, 0);
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += w;
    m_shelfHeight = std::max(m_shelfHeight, h);
    // Changed rows are kept as [from, to). An empty range, as left by an upload, is replaced;
    // otherwise it is widened. Example: rows 0..12 pending and a new tile at rows 10..30 give
    // 0..30.
    if (m_changedFrom >= m_changedTo) {
        m_changedFrom = y;
        m_changedTo = y + h;
    } else {
        m_changedFrom = std::min(m_changedFrom, y);
        m_changedTo = std::max(m_changedTo, y + h);
    }
    return true;
}

namespace {

// A triangle's edge with its ends in order, for finding the outline.
struct Edge {
    float x0, y0, x1, y1;
    bool operator<(const Edge& o) const
    {
        // Lexicographic order, so sorting brings equal edges next to each other.
        return std::tie(x0, y0, x1, y1) < std::tie(o.x0, o.y0, o.x1, o.y1);
    }
    bool operator==(const Edge& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

// The edges of the mesh's triangles that lie on the outline of what they
// cover: those of an odd number of triangles (an edge between two triangles
// is met twice, whatever the corners' numbers).
std::vector<Edge> outline(const OVXglyphMesh& mesh)
{
    std::vector<Edge> edges;
    const size_t corners = mesh.xy.size() / 2;
    for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3)
        for (int e = 0; e < 3; e++) {
            const unsigned a = mesh.indices[k + e], b = mesh.indices[k + (e + 1) % 3];
            // Triangles with out-of-range corners are skipped here, as rasterise skips them.
            if (a >= corners || b >= corners)
                continue;
            Edge edge{mesh.xy[2 * a], mesh.xy[2 * a + 1], mesh.xy[2 * b], mesh.xy[2 * b + 1]};
            // Both ends are put in one order, so an edge that two triangles walk in opposite
            // directions compares equal.
            if (std::tie(edge.x1, edge.y1) < std::tie(edge.x0, edge.y0)) {
                std::swap(edge.x0, edge.x1);
                std::swap(edge.y0, edge.y1);
            }
            edges.push_back(edge);
        }
    std::sort(edges.begin(), edges.end());
    std::vector<Edge> kept;
    for (size_t k = 0; k < edges.size();) {
        size_t same = k;
        while (same < edges.size() && edges[same] == edges[k])
            same++;
        // Only an odd count is kept. Example: an edge shared by two triangles appears twice and is
        // dropped, while an edge of one triangle is kept. Ends must match exactly as floats to
        // pair up.
        if ((same - k) % 2)
            kept.push_back(edges[k]);
        k = same;
    }
    return kept;
}

}  // namespace

// Coverage first: a texel is covered when its centre lies in one of the
// triangles (edges included), the sampling GL does for a pixel of a polygon.
// Then the distance of each texel centre near the outline to the outline,
// up to `band` texels: a texel holds 0.5 plus (covered) or minus that
// distance over twice the band, and never 0.5 itself.
void OVXglyphAtlas::rasterise(const OVXglyphMesh& mesh, int x, int y, int w, int h, int originX, int originY)
{
    const double s = texelsPerUnit;
    // Coverage of this tile only, indexed j * w + i.
    std::vector<std::uint8_t> covered(static_cast<size_t>(w) * h, 0);
    auto corner = [&](unsigned i, double& cx, double& cy) {
        // The corner in tile texels: mesh units times s, shifted so that the box's origin is texel
        // 0.
        cx = mesh.xy[2 * i] * s - originX;
        cy = mesh.xy[2 * i + 1] * s - originY;
    };
    const size_t corners = mesh.xy.size() / 2;
    for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        if (mesh.indices[k] >= corners || mesh.indices[k + 1] >= corners || mesh.indices[k + 2] >= corners)
            continue;
        double ax, ay, bx, by, cx, cy;
        corner(mesh.indices[k], ax, ay);
        corner(mesh.indices[k + 1], bx, by);
        corner(mesh.indices[k + 2], cx, cy);
        // Twice the signed area. Degenerate triangles are skipped, and the sign lets the edge
        // tests work for either winding.
        const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (area == 0.0)
            continue;
        const double sign = area > 0 ? 1.0 : -1.0;
        // The triangle's box in texel indices, widened by half a texel because texel i has its
        // centre at i + 0.5, and clamped to the tile.
        const int i0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}) - 0.5)));
        const int i1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}) - 0.5)));
        const int j0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}) - 0.5)));
        const int j1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}) - 0.5)));
        for (int j = j0; j <= j1; j++) {
            const double py = j + 0.5;
            for (int i = i0; i <= i1; i++) {
                const double px = i + 0.5;
                // Edge functions made non-negative on the inner side by sign; when all three are
                // >= 0 the centre is inside the triangle or on an edge.
                const double e0 = sign * ((bx - ax) * (py - ay) - (by - ay) * (px - ax));
                const double e1 = sign * ((cx - bx) * (py - by) - (cy - by) * (px - bx));
                const double e2 = sign * ((ax - cx) * (py - cy) - (ay - cy) * (px - cx));
                if (e0 >= 0 && e1 >= 0 && e2 >= 0)
                    covered[static_cast<size_t>(j) * w + i] = 1;
            }
        }
    }
    // Distances start at band, so a texel farther than band from every outline edge ends at 0 or
    // 255.
    std::vector<float> distance(static_cast<size_t>(w) * h, static_cast<float>(band));
    for (const Edge& e : outline(mesh)) {
        const double ax = e.x0 * s - originX, ay = e.y0 * s - originY;
        const double dx = e.x1 * s - originX - ax, dy = e.y1 * s - originY - ay;
        const double length2 = dx * dx + dy * dy;
        // The same kind of box as above, grown by band so that every texel centre within band of
        // the segment is visited.
        const int i0 = std::max(0, static_cast<int>(std::floor(std::min(ax, ax + dx) - band - 0.5)));
        const int i1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(ax, ax + dx) + band - 0.5)));
        const int j0 = std::max(0, static_cast<int>(std::floor(std::min(ay, ay + dy) - band - 0.5)));
        const int j1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(ay, ay + dy) + band - 0.5)));
        for (int j = j0; j <= j1; j++)
            for (int i = i0; i <= i1; i++) {
                const double px = i + 0.5 - ax, py = j + 0.5 - ay;
                // t projects the centre onto the segment, clamped to its ends; a zero-length edge
                // uses its start point.
                const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
                const double d = std::hypot(px - t * dx, py - t * dy);
                float& kept = distance[static_cast<size_t>(j) * w + i];
                kept = std::min(kept, static_cast<float>(d));
            }
    }
    for (int j = 0; j < h; j++) {
        // The tile's row j lands in atlas row y + j, starting at column x.
        std::uint8_t* row = &m_texels[static_cast<size_t>(y + j) * width + x];
        for (int i = 0; i < w; i++) {
            const size_t k = static_cast<size_t>(j) * w + i;
            // Example with band 4: a covered texel 1 texel from the outline gives 127.5 + 31.875 =
            // 159.375, stored as 159; the same texel outside gives 95.625, stored as 96. The
            // clamps to 128..255 and 0..127 keep the two sides apart even at distance 0.
            const double value = 127.5 + (covered[k] ? 1 : -1) * 127.5 * distance[k] / band;
            const long level = std::lround(value);
            row[i] = static_cast<std::uint8_t>(covered[k] ? std::clamp(level, 128L, 255L) : std::clamp(level, 0L, 127L));
        }
    }
}

bool OVXglyphAtlas::bind()
{
    // Not usable when no context is current or another context owns the texture; nothing is bound
    // then.
    if (!m_texture.usable())
        return false;
    GLuint name = m_texture.get(0);
    const bool fresh = name == 0;
    // A new texture name is made in the current context, which becomes its owner.
    if (fresh && !(name = m_texture.makeTexture(0)))
        return false;
    glBindTexture(GL_TEXTURE_2D, name);
    // Nothing has changed since the last upload, so binding is enough.
    if (!fresh && m_changedFrom >= m_changedTo)
        return true;
    // Pixel-store state is saved and restored around the upload. Alignment is set to 1 because
    // each row is width single bytes, which need not be a multiple of 4.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Only level 0 exists; with linear minification no mipmaps are needed for the texture to
        // be complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // A bind before any tile was placed uploads a blank atlas.
        if (m_texels.empty())
            m_texels.assign(static_cast<size_t>(width) * height, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, m_texels.data());
    } else {
        // Only rows [from, to) are sent, at full width, read from the same rows of the stored
        // texels.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, m_changedFrom, width, m_changedTo - m_changedFrom, GL_ALPHA,
                        GL_UNSIGNED_BYTE, &m_texels[static_cast<size_t>(m_changedFrom) * width]);
    }
    glPopClientAttrib();
    // An empty change range marks every row as uploaded.
    m_changedFrom = m_changedTo = 0;
    return true;
}
