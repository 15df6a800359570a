#pragma once

// The drawing kit of the picture generators (ArtGenerator.cpp,
// ToolArtGenerator.cpp): a picture of RGB pixels with coverage, anti-aliased
// shapes, shaded spheres and FreeType text, written as PNG. Build-time code,
// one thread.
//
// Coordinates are pixels, x to the right and y down; a pixel's centre is at
// (x + 0.5, y + 0.5). Edges are anti-aliased by sampling each pixel 4 x 4
// times.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace art {

// ---- colours, points and the picture ----

struct Rgb {
    double r, g, b;
};

inline Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb scaled(const Rgb& c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

struct P2 {
    double x, y;
};

struct P3 {
    double x, y, z;
};

inline P3 operator-(const P3& a, const P3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline double dot(const P3& a, const P3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline P3 normalised(const P3& a)
{
    double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Pixels with a coverage (alpha). An opaque picture starts black and covered;
// a transparent one starts uncovered, and what is drawn on it keeps its own
// coverage (a tool picture on whatever ground the tool bar has).
class Picture {
public:
    Picture(int w, int h, bool transparent = false)
        : m_w(w), m_h(h), m_transparent(transparent), m_px(static_cast<size_t>(w * h), Rgb{0, 0, 0}),
          m_alpha(static_cast<size_t>(w * h), transparent ? 0.0 : 1.0)
    {
    }
    int width() const { return m_w; }
    int height() const { return m_h; }

    // Puts colour c with coverage alpha over the pixel.
    void blend(int x, int y, const Rgb& c, double alpha)
    {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h || alpha <= 0)
            return;
        alpha = std::min(alpha, 1.0);
        const size_t i = static_cast<size_t>(y * m_w + x);
        Rgb& p = m_px[i];
        double& a = m_alpha[i];
        const double covered = alpha + a * (1 - alpha);
        p = mix(p, c, alpha / covered);
        a = covered;
    }

    // RGB for an opaque picture, RGBA for a transparent one.
    bool writePng(const std::string& file) const
    {
        std::vector<unsigned char> bytes;
        bytes.reserve(m_px.size() * 4);
        for (size_t i = 0; i < m_px.size(); i++) {
            for (double v : {m_px[i].r, m_px[i].g, m_px[i].b})
                bytes.push_back(byte(v));
            if (m_transparent)
                bytes.push_back(byte(m_alpha[i]));
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(m_w);
        image.height = static_cast<png_uint_32>(m_h);
        image.format = m_transparent ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        return png_image_write_to_file(&image, file.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    }

    // Every pixel as the nearest colour of the palette (at most 256 colours),
    // written as a colour-mapped PNG: a picture of a limited palette. The
    // coverage is not written.
    bool writeIndexedPng(const std::string& file, const std::vector<Rgb>& palette) const
    {
        if (palette.empty() || palette.size() > 256)
            return false;
        std::vector<unsigned char> colourMap;
        for (const Rgb& c : palette)
            for (double v : {c.r, c.g, c.b})
                colourMap.push_back(byte(v));
        std::vector<unsigned char> indices;
        indices.reserve(m_px.size());
        for (const Rgb& p : m_px)
            indices.push_back(static_cast<unsigned char>(nearest(palette, p)));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(m_w);
        image.height = static_cast<png_uint_32>(m_h);
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = static_cast<png_uint_32>(palette.size());
        return png_image_write_to_file(&image, file.c_str(), 0, indices.data(), 0, colourMap.data()) != 0;
    }

private:
    static unsigned char byte(double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

    static size_t nearest(const std::vector<Rgb>& palette, const Rgb& c)
    {
        size_t best = 0;
        double bestDistance = 1e9;
        for (size_t i = 0; i < palette.size(); i++) {
            const double dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
            const double d = dr * dr + dg * dg + db * db;
            if (d < bestDistance)
                best = i, bestDistance = d;
        }
        return best;
    }

    int m_w, m_h;
    bool m_transparent;
    std::vector<Rgb> m_px;
    std::vector<double> m_alpha;
};

// The colours of `base` and, between every two of them, their mixes at 1/4,
// 1/2 and 3/4: 210 colours for 12, enough to keep the anti-aliased edges of
// shapes drawn in those colours smooth in a picture of one limited palette
// (Picture::writeIndexedPng).
inline std::vector<Rgb> paletteWithBlends(const std::vector<Rgb>& base)
{
    std::vector<Rgb> palette = base;
    for (size_t i = 0; i < base.size(); i++)
        for (size_t j = i + 1; j < base.size(); j++)
            for (double t : {0.25, 0.5, 0.75})
                palette.push_back(mix(base[i], base[j], t));
    return palette;
}

// ---- anti-aliased shapes ----

constexpr int kSamples = 4;

// Calls shade(x, y, c) for each of the 4 x 4 sample points of every pixel in
// the box; shade returns whether the point is inside and sets its colour. The
// pixel gets the mean colour of its inside samples, weighted by coverage.
template <class Shade>
void fillSampled(Picture& pic, double x0, double y0, double x1, double y1, double alpha, Shade shade)
{
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(pic.width() - 1, static_cast<int>(std::ceil(x1)));
    int iy1 = std::min(pic.height() - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; y++)
        for (int x = ix0; x <= ix1; x++) {
            Rgb sum{0, 0, 0};
            int inside = 0;
            for (int j = 0; j < kSamples; j++)
                for (int i = 0; i < kSamples; i++) {
                    Rgb c{};
                    if (shade(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples, c)) {
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                        inside++;
                    }
                }
            if (inside > 0)
                pic.blend(x, y, {sum.r / inside, sum.g / inside, sum.b / inside},
                          alpha * inside / (kSamples * kSamples));
        }
}

inline double distanceToSegment(P2 p, P2 a, P2 b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// A segment with round ends.
inline void drawLine(Picture& pic, P2 a, P2 b, double width, const Rgb& colour, double alpha)
{
    double h = width / 2 + 1;
    fillSampled(pic, std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h,
                std::max(a.y, b.y) + h, alpha, [&](double x, double y, Rgb& c) {
                    c = colour;
                    return distanceToSegment({x, y}, a, b) <= width / 2;
                });
}

// Connected segments through the points, drawn as one shape (no darker joints).
inline void drawPolyline(Picture& pic, const std::vector<P2>& points, double width, const Rgb& colour,
                         double alpha)
{
    if (points.empty())
        return;
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const P2& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const double h = width / 2 + 1;
    fillSampled(pic, x0 - h, y0 - h, x1 + h, y1 + h, alpha, [&](double x, double y, Rgb& c) {
        c = colour;
        for (size_t i = 0; i + 1 < points.size(); i++)
            if (distanceToSegment({x, y}, points[i], points[i + 1]) <= width / 2)
                return true;
        return points.size() == 1 && distanceToSegment({x, y}, points[0], points[0]) <= width / 2;
    });
}

inline double edgeSide(P2 a, P2 b, P2 p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

inline void drawTriangle(Picture& pic, P2 a, P2 b, P2 c, const Rgb& colour, double alpha)
{
    fillSampled(pic, std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                std::max({a.y, b.y, c.y}), alpha, [&](double x, double y, Rgb& out) {
                    out = colour;
                    double s1 = edgeSide(a, b, {x, y}), s2 = edgeSide(b, c, {x, y}), s3 = edgeSide(c, a, {x, y});
                    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
                });
}

// Whether p lies inside the closed polygon (even-odd rule).
inline bool insidePolygon(const std::vector<P2>& poly, P2 p)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2 &a = poly[i], &b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Any simple polygon; the colour may vary over it (shade(x, y) gives it).
template <class Shade>
void fillPolygon(Picture& pic, const std::vector<P2>& poly, double alpha, Shade shade)
{
    if (poly.size() < 3)
        return;
    double x0 = poly[0].x, y0 = poly[0].y, x1 = x0, y1 = y0;
    for (const P2& p : poly) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    fillSampled(pic, x0, y0, x1, y1, alpha, [&](double x, double y, Rgb& c) {
        if (!insidePolygon(poly, {x, y}))
            return false;
        c = shade(x, y);
        return true;
    });
}

inline void fillPolygon(Picture& pic, const std::vector<P2>& poly, const Rgb& colour, double alpha)
{
    fillPolygon(pic, poly, alpha, [&](double, double) { return colour; });
}

inline void drawEllipse(Picture& pic, P2 centre, double rx, double ry, const Rgb& colour, double alpha)
{
    fillSampled(pic, centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry, alpha,
                [&](double x, double y, Rgb& c) {
                    c = colour;
                    double u = (x - centre.x) / rx, v = (y - centre.y) / ry;
                    return u * u + v * v <= 1;
                });
}

// A sphere lit from the upper left: ambient, diffuse and a white highlight.
inline void drawSphere(Picture& pic, P2 centre, double radius, const Rgb& base)
{
    const P3 light = normalised({-0.55, -0.65, 0.55});
    fillSampled(pic, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, 1.0,
                [&](double x, double y, Rgb& c) {
                    double nx = (x - centre.x) / radius, ny = (y - centre.y) / radius;
                    double d2 = nx * nx + ny * ny;
                    if (d2 > 1)
                        return false;
                    P3 n{nx, ny, std::sqrt(1 - d2)};
                    double diffuse = std::max(0.0, dot(n, light));
                    double reflect = 2 * dot(n, light) * n.z - light.z;
                    double specular = std::pow(std::max(0.0, reflect), 36);
                    double k = 0.18 + 0.82 * diffuse;
                    c = mix(scaled(base, k), {1, 1, 1}, 0.75 * specular);
                    return true;
                });
}

// ---- text ----

class Font {
public:
    Font(FT_Library lib, const char* file) { m_ok = FT_New_Face(lib, file, 0, &m_face) == 0; }
    ~Font()
    {
        if (m_ok)
            FT_Done_Face(m_face);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool ok() const { return m_ok; }

    // Draws text with its baseline starting at (x, y); returns the advance.
    double draw(Picture& pic, const std::string& text, int pixels, double x, double y, const Rgb& colour,
                double alpha) const
    {
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixels));
        double pen = x;
        FT_UInt previous = 0;
        for (unsigned char ch : text) {
            FT_UInt glyph = FT_Get_Char_Index(m_face, ch);
            if (previous && FT_HAS_KERNING(m_face)) {
                FT_Vector k;
                FT_Get_Kerning(m_face, previous, glyph, FT_KERNING_DEFAULT, &k);
                pen += k.x / 64.0;
            }
            if (FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER) != 0)
                continue;
            blit(pic, m_face->glyph, static_cast<int>(std::lround(pen)), static_cast<int>(std::lround(y)), colour,
                 alpha);
            pen += m_face->glyph->advance.x / 64.0;
            previous = glyph;
        }
        return pen - x;
    }

private:
    static void blit(Picture& pic, FT_GlyphSlot g, int x, int y, const Rgb& colour, double alpha)
    {
        const FT_Bitmap& b = g->bitmap;
        for (unsigned row = 0; row < b.rows; row++)
            for (unsigned col = 0; col < b.width; col++) {
                double cover = b.buffer[row * static_cast<unsigned>(b.pitch) + col] / 255.0;
                pic.blend(x + g->bitmap_left + static_cast<int>(col), y - g->bitmap_top + static_cast<int>(row),
                          colour, cover * alpha);
            }
    }

    FT_Face m_face{};
    bool m_ok = false;
};

// The FreeType library for the life of the object.
class FontLibrary {
public:
    FontLibrary() { m_ok = FT_Init_FreeType(&m_lib) == 0; }
    ~FontLibrary()
    {
        if (m_ok)
            FT_Done_FreeType(m_lib);
    }
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    bool ok() const { return m_ok; }
    FT_Library get() const { return m_lib; }

private:
    FT_Library m_lib{};
    bool m_ok = false;
};

}  // namespace art
