// Draws the program's own pictures and writes them as PNG files:
//   IDB_LOGO.png                 the logo of the main window, 384 x 256
//   mondrian-<n>.png             the program icon, n = 16, 32, 48 and 64
//   bitmap3.png                  the step dialog's picture, 211 x 212, in a
//                                palette of 210 colours
// Usage: ArtGenerator <output directory> <bold TrueType font> <regular font>
//
// Everything is drawn from geometry here: a ground grid and a small directed
// graph of shaded spheres seen in perspective, and the program's name; a
// processor chip rewriting a small graph. Edges of shapes are anti-aliased by
// sampling each pixel 4 x 4 times.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "resources/ArtDrawing.h"

namespace {

using namespace art;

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

// ---- the step dialog's picture ----

// The colours of the step picture; every pixel is one of them or a mix of two
// (paletteWithBlends), a picture of 210 colours.
namespace step {
const Rgb paper{0.86, 0.91, 0.98};
const Rgb trace{0.56, 0.68, 0.88};
const Rgb body{0.16, 0.19, 0.26};
const Rgb face{0.25, 0.29, 0.38};
const Rgb pin{0.78, 0.80, 0.85};
const Rgb pinShade{0.52, 0.55, 0.62};
const Rgb red{0.88, 0.24, 0.21};
const Rgb yellow{0.98, 0.78, 0.20};
const Rgb green{0.27, 0.72, 0.38};
const Rgb blue{0.27, 0.55, 0.95};
const Rgb light{0.93, 0.95, 0.99};
const Rgb lilac{0.66, 0.40, 0.86};
const std::vector<Rgb> colours = {paper, trace, body, face, pin, pinShade, red, yellow, green, blue, light, lilac};
}  // namespace step

void fillRect(Picture& pic, double x0, double y0, double x1, double y1, const Rgb& colour)
{
    fillPolygon(pic, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour, 1.0);
}

void fillRoundedRect(Picture& pic, double x0, double y0, double x1, double y1, double corner, const Rgb& colour)
{
    fillSampled(pic, x0, y0, x1, y1, 1.0, [&](double x, double y, Rgb& c) {
        const double cx = std::clamp(x, x0 + corner, x1 - corner), cy = std::clamp(y, y0 + corner, y1 - corner);
        c = colour;
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= corner * corner;
    });
}

// The chip's pins on all four sides, with the board's traces running from
// them to the edges of the picture, each ending in a round pad.
void drawPinsAndTraces(Picture& pic, double x0, double x1, int pins)
{
    const double spacing = (x1 - x0) / pins, pinLength = 12, pinWidth = 7;
    for (int i = 0; i < pins; i++) {
        const double along = x0 + spacing * (i + 0.5);
        // Each side: where its pins start, the outward direction, the edge.
        for (int side = 0; side < 4; side++) {
            const bool horizontal = side % 2 == 1;
            const double base = side < 2 ? x0 : x1;
            const double out = side < 2 ? -1 : 1;
            const double edge = side < 2 ? 6 : pic.width() - 7;
            auto at = [&](double a, double d) { return horizontal ? P2{d, a} : P2{a, d}; };
            drawLine(pic, at(along, base + out * pinLength), at(along, edge), 2.0, step::trace, 1.0);
            drawEllipse(pic, at(along, edge), 3.5, 3.5, step::trace, 1.0);
            const P2 a = at(along - pinWidth / 2, base), b = at(along + pinWidth / 2, base + out * pinLength);
            fillRect(pic, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), step::pin);
            const P2 c = at(along + pinWidth / 2 - 2, base), d = at(along + pinWidth / 2, base + out * pinLength);
            fillRect(pic, std::min(c.x, d.x), std::min(c.y, d.y), std::max(c.x, d.x), std::max(c.y, d.y),
                     step::pinShade);
        }
    }
}

void drawNode(Picture& pic, P2 at, const Rgb& colour)
{
    drawEllipse(pic, at, 8, 8, colour, 1.0);
    drawEllipse(pic, {at.x - 2.5, at.y - 2.5}, 2.5, 2.5, step::light, 0.8);
}

void drawArc(Picture& pic, P2 from, P2 to)
{
    drawLine(pic, from, to, 2.4, step::light, 1.0);
}

// On the chip: a small graph and, beyond the arrow, the graph one step later.
void drawRewriting(Picture& pic)
{
    const P2 a{72, 80}, b{72, 118};
    drawArc(pic, a, b);
    drawNode(pic, a, step::red);
    drawNode(pic, b, step::blue);

    drawLine(pic, {89, 99}, {106, 99}, 3.0, step::yellow, 1.0);
    drawTriangle(pic, {114, 99}, {104, 91}, {104, 107}, step::yellow, 1.0);

    const P2 top{138, 78}, left{122, 118}, right{154, 118};
    drawArc(pic, top, left);
    drawArc(pic, left, right);
    drawArc(pic, right, top);
    drawNode(pic, top, step::red);
    drawNode(pic, left, step::blue);
    drawNode(pic, right, step::green);
}

// "bitmap3", the picture beside the step dialog's buttons: a processor chip
// on a board, rewriting a graph one step at a time.
Picture drawStepPicture(const Font& bold)
{
    Picture pic(211, 212);
    fillRect(pic, 0, 0, pic.width(), pic.height(), step::paper);
    const double x0 = 46, x1 = 165;
    drawPinsAndTraces(pic, x0, x1, 6);
    fillRoundedRect(pic, x0, x0, x1, x1, 7, step::body);
    fillRoundedRect(pic, x0 + 6, x0 + 6, x1 - 6, x1 - 6, 4, step::face);
    drawEllipse(pic, {x0 + 14, x0 + 14}, 3.5, 3.5, step::lilac, 1.0);
    drawRewriting(pic);
    const std::string name = "DORVA";
    const double width = bold.draw(pic, name, 14, 0, 0, step::light, 0.0);
    bold.draw(pic, name, 14, (x0 + x1 - width) / 2, x1 - 13, step::light, 1.0);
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
    FontLibrary lib;
    if (!lib.ok()) {
        std::fprintf(stderr, "ArtGenerator: FreeType cannot start\n");
        return 1;
    }
    Font bold(lib.get(), argv[2]), regular(lib.get(), argv[3]);
    if (!bold.ok() || !regular.ok()) {
        std::fprintf(stderr, "ArtGenerator: cannot read the fonts '%s' and '%s'\n", argv[2], argv[3]);
        return 1;
    }
    bool written = drawLogo(bold, regular).writePng(dir + "/IDB_LOGO.png");
    for (int n : {16, 32, 48, 64})
        written = written && drawIcon(n).writePng(dir + "/mondrian-" + std::to_string(n) + ".png");
    written = written && drawStepPicture(bold).writeIndexedPng(dir + "/bitmap3.png", paletteWithBlends(step::colours));
    if (!written) {
        std::fprintf(stderr, "ArtGenerator: cannot write the pictures into '%s'\n", dir.c_str());
        return 1;
    }
    return 0;
}
