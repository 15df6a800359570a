// Draws the program's own pictures and writes them as PNG files:
//   IDB_LOGO.png                 the logo of the main window, 384 x 256
//   mondrian-<n>.png             the program icon, n = 16, 32, 48 and 64
// Usage: ArtGenerator <output directory> <bold TrueType font> <regular font>
//
// Everything is drawn from geometry here: a ground grid and a small directed
// graph of shaded spheres seen in perspective, and the program's name. Edges
// of shapes are anti-aliased by sampling each pixel 4 x 4 times.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- colours, points and the picture ----

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct P2 {
    double x, y;
};

struct P3 {
    double x, y, z;
};

P3 operator-(const P3& a, const P3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(const P3& a, const P3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

P3 normalised(const P3& a)
{
    double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

class Picture {
public:
    Picture(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h), Rgb{0, 0, 0}) {}
    int width() const { return m_w; }
    int height() const { return m_h; }

    void blend(int x, int y, const Rgb& c, double alpha)
    {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h || alpha <= 0)
            return;
        Rgb& p = m_px[static_cast<size_t>(y * m_w + x)];
        p = mix(p, c, std::min(alpha, 1.0));
    }

    bool writePng(const std::string& file) const
    {
        std::vector<unsigned char> bytes;
        bytes.reserve(m_px.size() * 3);
        for (const Rgb& p : m_px)
            for (double v : {p.r, p.g, p.b})
                bytes.push_back(static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(m_w);
        image.height = static_cast<png_uint_32>(m_h);
        image.format = PNG_FORMAT_RGB;
        return png_image_write_to_file(&image, file.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    }

private:
    int m_w, m_h;
    std::vector<Rgb> m_px;
};

// ---- anti-aliased shapes ----

constexpr int kSamples = 4;

// Calls shade(x, y, sx, sy) for each of the 4 x 4 sample points of every pixel
// in the box; shade returns whether the point is inside and sets its colour.
// The pixel gets the mean colour of its inside samples, weighted by coverage.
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

double distanceToSegment(P2 p, P2 a, P2 b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

void drawLine(Picture& pic, P2 a, P2 b, double width, const Rgb& colour, double alpha)
{
    double h = width / 2 + 1;
    fillSampled(pic, std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h,
                std::max(a.y, b.y) + h, alpha, [&](double x, double y, Rgb& c) {
                    c = colour;
                    return distanceToSegment({x, y}, a, b) <= width / 2;
                });
}

double edgeSide(P2 a, P2 b, P2 p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

void drawTriangle(Picture& pic, P2 a, P2 b, P2 c, const Rgb& colour, double alpha)
{
    fillSampled(pic, std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                std::max({a.y, b.y, c.y}), alpha, [&](double x, double y, Rgb& out) {
                    out = colour;
                    double s1 = edgeSide(a, b, {x, y}), s2 = edgeSide(b, c, {x, y}), s3 = edgeSide(c, a, {x, y});
                    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
                });
}

void drawEllipse(Picture& pic, P2 centre, double rx, double ry, const Rgb& colour, double alpha)
{
    fillSampled(pic, centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry, alpha,
                [&](double x, double y, Rgb& c) {
                    c = colour;
                    double u = (x - centre.x) / rx, v = (y - centre.y) / ry;
                    return u * u + v * v <= 1;
                });
}

// A sphere lit from the upper left: ambient, diffuse and a white highlight.
void drawSphere(Picture& pic, P2 centre, double radius, const Rgb& base)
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
                    c = mix({base.r * k, base.g * k, base.b * k}, {1, 1, 1}, 0.75 * specular);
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

// ---- the logo ----

// A pinhole camera above the ground, looking down a little.
struct Camera {
    P3 eye{1.6, 3.4, -7.0};
    double pitch = 0.30;  // radians, downwards
    double focal = 250;
    P2 centre{212, 150};

    // Camera depth of a world point (positive in front of the camera).
    double depth(const P3& p) const
    {
        P3 d = p - eye;
        return -d.y * std::sin(pitch) + d.z * std::cos(pitch);
    }
    P2 project(const P3& p) const
    {
        P3 d = p - eye;
        double up = d.y * std::cos(pitch) + d.z * std::sin(pitch);
        double z = depth(p);
        return {centre.x + focal * d.x / z, centre.y - focal * up / z};
    }
};

void drawBackground(Picture& pic)
{
    const Rgb top{0.035, 0.06, 0.14}, bottom{0.10, 0.20, 0.36};
    for (int y = 0; y < pic.height(); y++)
        for (int x = 0; x < pic.width(); x++)
            pic.blend(x, y, mix(top, bottom, static_cast<double>(y) / (pic.height() - 1)), 1.0);
}

// The ground: a grid of unit cells on y = 0 that fades into the distance.
void drawGround(Picture& pic, const Camera& cam)
{
    const Rgb line{0.45, 0.75, 0.95};
    for (int i = -10; i <= 14; i++)
        for (int k = -2; k < 16; k++) {
            P3 a{static_cast<double>(i), 0, static_cast<double>(k)};
            P3 b{static_cast<double>(i), 0, k + 1.0};
            P3 c{static_cast<double>(k) - 4, 0, static_cast<double>(i) + 4};
            P3 d{k - 3.0, 0, static_cast<double>(i) + 4};
            for (auto [p, q] : {std::pair{a, b}, std::pair{c, d}}) {
                if (cam.depth(p) < 0.5 || cam.depth(q) < 0.5)
                    continue;
                double fade = std::clamp(1.0 - (cam.depth(p) + cam.depth(q)) / 2 / 20.0, 0.0, 1.0);
                drawLine(pic, cam.project(p), cam.project(q), 1.0, line, 0.30 * fade * fade);
            }
        }
}

struct Node {
    P3 at;
    Rgb colour;
};

void drawEdge(Picture& pic, const Camera& cam, const Node& from, const Node& to)
{
    const Rgb colour{0.86, 0.90, 0.96};
    P2 a = cam.project(from.at), b = cam.project(to.at);
    drawLine(pic, a, b, 2.2, colour, 0.9);
    // The arrow head sits in the middle of the edge and points to its target.
    double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    double ux = dx / len, uy = dy / len;
    P2 m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    P2 tip{m.x + ux * 7, m.y + uy * 7};
    P2 l{m.x - ux * 5 - uy * 5, m.y - uy * 5 + ux * 5};
    P2 r{m.x - ux * 5 + uy * 5, m.y - uy * 5 - ux * 5};
    drawTriangle(pic, tip, l, r, colour, 0.95);
}

void drawGraph(Picture& pic, const Camera& cam)
{
    std::vector<Node> nodes = {
        {{0.6, 1.5, 1.4}, {0.88, 0.22, 0.20}}, {{2.7, 2.3, 2.6}, {0.96, 0.76, 0.18}},
        {{4.0, 1.1, 0.6}, {0.25, 0.72, 0.36}}, {{1.9, 0.8, -0.6}, {0.26, 0.52, 0.94}},
        {{5.0, 2.2, 3.6}, {0.66, 0.38, 0.86}},
    };
    const int edges[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 2}};
    const double radius = 0.5;
    for (const Node& n : nodes) {
        P2 s = cam.project({n.at.x, 0, n.at.z});
        double r = cam.focal * radius / cam.depth({n.at.x, 0, n.at.z});
        drawEllipse(pic, s, r * 1.1, r * 0.38, {0, 0, 0}, 0.35);
    }
    for (const auto& e : edges)
        drawEdge(pic, cam, nodes[static_cast<size_t>(e[0])], nodes[static_cast<size_t>(e[1])]);
    std::sort(nodes.begin(), nodes.end(), [&](const Node& a, const Node& b) { return cam.depth(a.at) > cam.depth(b.at); });
    for (const Node& n : nodes)
        drawSphere(pic, cam.project(n.at), cam.focal * radius / cam.depth(n.at), n.colour);
}

void drawTitle(Picture& pic, const Font& bold, const Font& regular)
{
    bold.draw(pic, "Zentabrix", 46, 20, 62, {0, 0, 0}, 0.55);
    bold.draw(pic, "Zentabrix", 46, 18, 60, {0.97, 0.97, 1.0}, 1.0);
    regular.draw(pic, "3D graph transformation with DORVA", 13, 21, 82, {0.70, 0.82, 0.95}, 1.0);
    regular.draw(pic, "v2 r5", 12, 21, 244, {0.70, 0.82, 0.95}, 0.9);
}

Picture drawLogo(const Font& bold, const Font& regular)
{
    Picture pic(384, 256);
    Camera cam;
    drawBackground(pic);
    drawGround(pic, cam);
    drawGraph(pic, cam);
    drawTitle(pic, bold, regular);
    return pic;
}

// ---- the icon ----

// A rounded blue tile with a triangle of three shaded nodes.
Picture drawIcon(int n)
{
    Picture pic(n, n);
    const double s = n, corner = 0.2 * s;
    const Rgb top{0.20, 0.36, 0.68}, bottom{0.06, 0.12, 0.30};
    fillSampled(pic, 0, 0, s, s, 1.0, [&](double x, double y, Rgb& c) {
        double cx = std::clamp(x, corner, s - corner), cy = std::clamp(y, corner, s - corner);
        c = mix(top, bottom, y / s);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= corner * corner;
    });
    P2 a{0.27 * s, 0.70 * s}, b{0.73 * s, 0.70 * s}, t{0.50 * s, 0.28 * s};
    const Rgb edge{0.92, 0.95, 1.0};
    for (auto [p, q] : {std::pair{a, b}, std::pair{b, t}, std::pair{t, a}})
        drawLine(pic, p, q, std::max(1.0, 0.07 * s), edge, 0.95);
    drawSphere(pic, a, 0.15 * s, {0.88, 0.22, 0.20});
    drawSphere(pic, b, 0.15 * s, {0.25, 0.72, 0.36});
    drawSphere(pic, t, 0.15 * s, {0.96, 0.76, 0.18});
    return pic;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <output directory> <bold font> <regular font>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "ArtGenerator: FreeType cannot start\n");
        return 1;
    }
    int rc = 0;
    {
        Font bold(lib, argv[2]), regular(lib, argv[3]);
        if (!bold.ok() || !regular.ok()) {
            std::fprintf(stderr, "ArtGenerator: cannot read the fonts '%s' and '%s'\n", argv[2], argv[3]);
            rc = 1;
        } else if (!drawLogo(bold, regular).writePng(dir + "/IDB_LOGO.png")) {
            rc = 1;
        }
        for (int n : {16, 32, 48, 64})
            if (rc == 0 && !drawIcon(n).writePng(dir + "/mondrian-" + std::to_string(n) + ".png"))
                rc = 1;
        if (rc != 0)
            std::fprintf(stderr, "ArtGenerator: cannot write the pictures into '%s'\n", dir.c_str());
    }
    FT_Done_FreeType(lib);
    return rc;
}
