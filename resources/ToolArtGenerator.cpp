// Draws the tool pictures of the 3D windows' tool bars and writes them as PNG
// files of 24 x 24 pixels with a transparent ground:
//   IDB_<name>.png     a tool in its up state
//   IDB_<down>.png     a toggle tool in its down state: the same drawing on a
//                      sunken panel, one pixel right and down
// and then tools.stamp, which tells the build that all of them are there.
// Usage: ToolArtGenerator <output directory> <bold TrueType font>
//
// The names are the tool bars' picture names ("IDB_" + name, the down form
// with "D" put before the last part of the name). The tool bars of the graph
// editor, the rule editor and the interpreter window use all of them except
// FISHEYEVIEW and GBD.

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "resources/ArtDrawing.h"

namespace {

using namespace art;

constexpr int kSize = 24;
constexpr double kPi = 3.14159265358979;

const Rgb ink{0.13, 0.16, 0.24};
const Rgb blue{0.18, 0.45, 0.86};
const Rgb lightBlue{0.80, 0.89, 1.0};
const Rgb vertexBlue{0.0, 0.5, 1.0};
const Rgb red{0.86, 0.20, 0.18};
const Rgb darkRed{0.50, 0.08, 0.08};
const Rgb green{0.16, 0.62, 0.26};
const Rgb orange{0.98, 0.58, 0.10};
const Rgb grey{0.80, 0.82, 0.86};
const Rgb white{1, 1, 1};

// ---- drawing in a tool's frame ----

// A tool picture being drawn: coordinates are those of the 24 x 24 picture,
// moved by an offset (the down form draws one pixel right and down).
class Icon {
public:
    Icon(Picture& pic, double offset, const Font& font) : m_pic(pic), m_offset(offset), m_font(font) {}

    P2 at(P2 p) const { return {p.x + m_offset, p.y + m_offset}; }

    void line(P2 a, P2 b, double width, const Rgb& c) { drawLine(m_pic, at(a), at(b), width, c, 1.0); }
    void polyline(const std::vector<P2>& points, double width, const Rgb& c)
    {
        drawPolyline(m_pic, moved(points), width, c, 1.0);
    }
    void polygon(const std::vector<P2>& points, const Rgb& fill)
    {
        fillPolygon(m_pic, moved(points), fill, 1.0);
    }
    // A filled polygon with an ink outline.
    void outlined(const std::vector<P2>& points, const Rgb& fill, double width = 1.0)
    {
        polygon(points, fill);
        std::vector<P2> closed = points;
        closed.push_back(points.front());
        polyline(closed, width, ink);
    }
    // A polygon shaded from left (light) to right (dark) between x0 and x1.
    void shaded(const std::vector<P2>& points, const Rgb& base, double x0, double x1)
    {
        fillPolygon(m_pic, moved(points), 1.0, [&](double x, double) {
            double t = std::clamp((x - m_offset - x0) / (x1 - x0), 0.0, 1.0);
            return scaled(base, 1.05 - 0.6 * t);
        });
    }
    void ellipse(P2 c, double rx, double ry, const Rgb& colour) { drawEllipse(m_pic, at(c), rx, ry, colour, 1.0); }
    void sphere(P2 c, double r, const Rgb& colour) { drawSphere(m_pic, at(c), r, colour); }
    void text(const std::string& s, int pixels, P2 baseline, const Rgb& c)
    {
        m_font.draw(m_pic, s, pixels, baseline.x + m_offset, baseline.y + m_offset, c, 1.0);
    }
    // An arrow head with its tip at `tip`, pointing away from `from`.
    void head(P2 tip, P2 from, double length, double halfWidth, const Rgb& c)
    {
        double dx = tip.x - from.x, dy = tip.y - from.y, l = std::hypot(dx, dy);
        double ux = dx / l, uy = dy / l;
        P2 back{tip.x - ux * length, tip.y - uy * length};
        drawTriangle(m_pic, at(tip), at({back.x - uy * halfWidth, back.y + ux * halfWidth}),
                     at({back.x + uy * halfWidth, back.y - ux * halfWidth}), c, 1.0);
    }
    // A shaft from a to b with a head at b (and at a when both).
    void arrow(P2 a, P2 b, double width, const Rgb& c, bool both = false)
    {
        const double len = 4.2, half = 3.4;
        double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        double ux = dx / l, uy = dy / l;
        P2 from = both ? P2{a.x + ux * (len - 0.5), a.y + uy * (len - 0.5)} : a;
        line(from, {b.x - ux * (len - 0.5), b.y - uy * (len - 0.5)}, width, c);
        head(b, a, len, half, c);
        if (both)
            head(a, b, len, half, c);
    }
    // An arc of the ellipse around c from angle a0 to a1 (degrees,
    // counter-clockwise as seen), with a head at the a1 end.
    void arcArrow(P2 c, double rx, double ry, double a0, double a1, double width, const Rgb& colour)
    {
        std::vector<P2> points;
        const int steps = 40;
        const double end = a1 - (a1 > a0 ? 1 : -1) * 4.0 / std::max(rx, ry) * 180 / kPi;
        for (int i = 0; i <= steps; i++) {
            double a = (a0 + (end - a0) * i / steps) * kPi / 180;
            points.push_back({c.x + rx * std::cos(a), c.y - ry * std::sin(a)});
        }
        polyline(points, width, colour);
        double a = a1 * kPi / 180;
        head({c.x + rx * std::cos(a), c.y - ry * std::sin(a)}, points.back(), 4.4, 3.4, colour);
    }
    // A dashed straight line.
    void dashed(P2 a, P2 b, double width, const Rgb& c, double dash = 2.0)
    {
        double l = std::hypot(b.x - a.x, b.y - a.y);
        for (double s = 0; s < l; s += 2 * dash) {
            double e = std::min(l, s + dash);
            line({a.x + (b.x - a.x) * s / l, a.y + (b.y - a.y) * s / l},
                 {a.x + (b.x - a.x) * e / l, a.y + (b.y - a.y) * e / l}, width, c);
        }
    }

private:
    std::vector<P2> moved(const std::vector<P2>& points) const
    {
        std::vector<P2> out;
        for (const P2& p : points)
            out.push_back(at(p));
        return out;
    }

    Picture& m_pic;
    double m_offset;
    const Font& m_font;
};

// ---- cubes ----

// A cube seen from a camera turned by yaw about the vertical axis and pitched
// down, projected with a perspective strength (0: parallel projection).
// Faces: 0 right, 1 left, 2 top, 3 bottom, 4 back, 5 front. colours[i] is
// face i's colour; visible faces are lit from the upper left and outlined.
struct CubeView {
    double yawDeg, pitchDeg, perspective;
};

void cube(Icon& icon, P2 centre, double half, CubeView view, const Rgb (&colours)[6])
{
    const double yaw = view.yawDeg * kPi / 180, pitch = -view.pitchDeg * kPi / 180;
    auto turn = [&](P3 p) {
        P3 q{p.x * std::cos(yaw) + p.z * std::sin(yaw), p.y, -p.x * std::sin(yaw) + p.z * std::cos(yaw)};
        return P3{q.x, q.y * std::cos(pitch) - q.z * std::sin(pitch), q.y * std::sin(pitch) + q.z * std::cos(pitch)};
    };
    auto project = [&](P3 p) {
        P3 q = turn(p);
        double f = 1.0 / (1.0 + view.perspective * q.z);
        return P2{centre.x + half * q.x * f, centre.y - half * q.y * f};
    };
    // Corners of each face, counter-clockwise seen from outside.
    const P3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const P3 light = normalised({-0.5, 0.8, -0.6});
    for (int f = 0; f < 6; f++) {
        P3 n = normals[f];
        P3 tn = turn(n);
        if (tn.z >= -1e-9)
            continue;
        // Two axes spanning the face.
        P3 u = std::abs(n.x) > 0 ? P3{0, 1, 0} : P3{1, 0, 0};
        P3 v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
        std::vector<P2> face;
        for (auto [su, sv] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
            face.push_back(project({n.x + su * u.x + sv * v.x, n.y + su * u.y + sv * v.y, n.z + su * u.z + sv * v.z}));
        double k = 0.62 + 0.38 * std::max(0.0, dot(tn, light));
        icon.outlined(face, scaled(colours[f], k), 0.9);
    }
}

void allFaces(Rgb (&faces)[6], const Rgb& c)
{
    for (Rgb& f : faces)
        f = c;
}

// The three elevation views: a grey cube whose viewed face is orange.
void elevation(Icon& icon, int face, double yaw)
{
    Rgb faces[6];
    allFaces(faces, grey);
    faces[face] = orange;
    cube(icon, {12, 12.5}, 6.2, {yaw, 28, 0}, faces);
}

// ---- the pictures ----

void viewPerspective(Icon& icon)
{
    Rgb faces[6];
    allFaces(faces, blue);
    cube(icon, {12, 12.2}, 6.0, {34, 24, 0.16}, faces);
}

void viewTop(Icon& icon) { elevation(icon, 2, 35); }
void viewFront(Icon& icon) { elevation(icon, 5, 35); }
void viewSide(Icon& icon) { elevation(icon, 1, -35); }

// A footprint: sole, heel and three toes, centred on the sole.
void foot(Icon& icon, P2 c)
{
    const Rgb sole{0.36, 0.26, 0.18};
    icon.ellipse(c, 3.0, 4.0, sole);
    icon.ellipse({c.x + 0.3, c.y + 5.8}, 2.4, 2.0, sole);
    for (double dx : {-2.0, 0.0, 2.0})
        icon.ellipse({c.x + dx, c.y - 5.4 - (dx == 0 ? 0.6 : 0)}, 1.1, 1.1, sole);
}

void viewWalk(Icon& icon)
{
    foot(icon, {6.5, 14.2});
    foot(icon, {17.0, 9.0});
}

void viewFly(Icon& icon)
{
    icon.outlined({{21.5, 3.5}, {2.5, 11.5}, {9.5, 14.0}}, white);
    icon.outlined({{21.5, 3.5}, {9.5, 14.0}, {12.5, 20.5}}, grey);
    icon.outlined({{9.5, 14.0}, {12.5, 20.5}, {8.0, 17.5}}, scaled(grey, 0.75));
}

void selectTool(Icon& icon)
{
    icon.outlined({{7, 3}, {7, 19.5}, {10.8, 15.8}, {13.6, 21.6}, {16.2, 20.4}, {13.4, 14.8}, {18.6, 14.8}}, white,
                  1.2);
}

void objectMove(Icon& icon)
{
    icon.arrow({12, 12}, {12, 2.5}, 2.0, blue);
    icon.arrow({12, 12}, {12, 21.5}, 2.0, blue);
    icon.arrow({12, 12}, {2.5, 12}, 2.0, blue);
    icon.arrow({12, 12}, {21.5, 12}, 2.0, blue);
    icon.ellipse({12, 12}, 2.2, 2.2, ink);
}

void objectRotate(Icon& icon)
{
    icon.sphere({12, 12}, 3.6, orange);
    icon.arcArrow({12, 12}, 8, 8, 200, 470, 2.2, blue);
}

void objectScale(Icon& icon)
{
    for (auto [a, b] : {std::pair<P2, P2>{{3, 3}, {21, 3}}, {{21, 3}, {21, 21}}, {{3, 3}, {3, 21}}, {{3, 21}, {21, 21}}})
        icon.dashed(a, b, 1.0, ink);
    icon.outlined({{3.5, 12}, {12, 12}, {12, 20.5}, {3.5, 20.5}}, blue);
    icon.arrow({10, 14}, {19.5, 4.5}, 1.8, ink);
}

void deleteTool(Icon& icon)
{
    for (auto [w, c] : {std::pair{5.2, darkRed}, std::pair{3.2, red}}) {
        icon.line({6, 6}, {18, 18}, w, c);
        icon.line({18, 6}, {6, 18}, w, c);
    }
}

// A half-turn arrow over the top, ending on the left (mirrored: on the right).
void turnArrow(Icon& icon, bool mirrored)
{
    if (mirrored)
        icon.arcArrow({11, 14}, 7, 7, 220, 0, 2.4, blue);
    else
        icon.arcArrow({13, 14}, 7, 7, -40, 180, 2.4, blue);
}

void undo(Icon& icon) { turnArrow(icon, false); }
void redo(Icon& icon) { turnArrow(icon, true); }

void zoom(Icon& icon)
{
    icon.line({14.5, 14.5}, {20.5, 20.5}, 3.4, ink);
    icon.ellipse({10, 10}, 7.2, 7.2, ink);
    icon.ellipse({10, 10}, 5.6, 5.6, lightBlue);
    icon.line({7, 10}, {13, 10}, 1.8, ink);
}

// The "new" badge of the new-vertex tools.
void plusBadge(Icon& icon)
{
    icon.ellipse({18.5, 5.5}, 4.6, 4.6, white);
    icon.ellipse({18.5, 5.5}, 3.9, 3.9, green);
    icon.line({16.4, 5.5}, {20.6, 5.5}, 1.4, white);
    icon.line({18.5, 3.4}, {18.5, 7.6}, 1.4, white);
}

void vertexSphere(Icon& icon)
{
    icon.sphere({10.5, 13.5}, 8.2, vertexBlue);
    plusBadge(icon);
}

void vertexCube(Icon& icon)
{
    Rgb faces[6];
    allFaces(faces, vertexBlue);
    cube(icon, {10.5, 13.5}, 5.6, {35, 28, 0}, faces);
    plusBadge(icon);
}

void vertexCone(Icon& icon)
{
    icon.ellipse({10.5, 19.5}, 7.4, 2.4, scaled(vertexBlue, 0.55));
    icon.shaded({{10.5, 3.5}, {3.1, 19.5}, {17.9, 19.5}}, vertexBlue, 3, 18);
    plusBadge(icon);
}

void vertexCylinder(Icon& icon)
{
    icon.ellipse({10.5, 19.0}, 6.6, 2.4, scaled(vertexBlue, 0.5));
    icon.shaded({{3.9, 7.5}, {17.1, 7.5}, {17.1, 19.0}, {3.9, 19.0}}, vertexBlue, 4, 17);
    icon.ellipse({10.5, 7.5}, 6.6, 2.4, scaled(vertexBlue, 0.45));
    icon.ellipse({10.5, 7.5}, 6.0, 1.9, lightBlue);
    plusBadge(icon);
}

void vertexUser(Icon& icon)
{
    icon.outlined({{3.5, 3.5}, {13.5, 3.5}, {17.5, 7.5}, {17.5, 21.5}, {3.5, 21.5}}, white);
    icon.outlined({{13.5, 3.5}, {13.5, 7.5}, {17.5, 7.5}}, grey);
    std::vector<P2> star;
    for (int i = 0; i < 10; i++) {
        double a = (90 + i * 36) * kPi / 180, r = i % 2 ? 2.2 : 5.0;
        star.push_back({10.5 + r * std::cos(a), 14.5 - r * std::sin(a)});
    }
    icon.outlined(star, orange, 0.8);
    plusBadge(icon);
}

void connection(Icon& icon)
{
    icon.line({5.5, 18.5}, {18.5, 5.5}, 1.8, ink);
    icon.head({13.6, 10.4}, {5.5, 18.5}, 4.6, 3.4, ink);
    icon.sphere({5.5, 18.5}, 4.0, vertexBlue);
    icon.sphere({18.5, 5.5}, 4.0, orange);
}

// The constraint tools: the axis letter in the axis's colour and a straight
// double arrow along the axis (translation) or a turning arrow about it
// (rotation).
const Rgb axisColours[3] = {red, green, blue};
const char* const axisLetters[3] = {"X", "Y", "Z"};

void axisLetter(Icon& icon, int axis)
{
    icon.text(axisLetters[axis], 10, {2, 10}, axisColours[axis]);
}

void constrainTranslation(Icon& icon, int axis)
{
    axisLetter(icon, axis);
    const P2 ends[3][2] = {{{3, 16.5}, {21.5, 16.5}}, {{16.5, 21.5}, {16.5, 3}}, {{6, 21}, {21, 6}}};
    icon.arrow(ends[axis][0], ends[axis][1], 2.0, axisColours[axis], true);
}

void constrainRotation(Icon& icon, int axis)
{
    axisLetter(icon, axis);
    const Rgb c = axisColours[axis];
    if (axis == 0) {
        icon.line({8, 14}, {22, 14}, 1.0, ink);
        icon.arcArrow({15, 14}, 3.4, 7.4, 120, 420, 2.0, c);
    } else if (axis == 1) {
        icon.line({14, 6}, {14, 23}, 1.0, ink);
        icon.arcArrow({14, 15}, 8, 3.6, 150, 450, 2.0, c);
    } else {
        icon.ellipse({14.5, 14.5}, 1.6, 1.6, ink);
        icon.arcArrow({14.5, 14.5}, 6.8, 6.8, 120, 420, 2.0, c);
    }
}

void constrainPX(Icon& icon) { constrainTranslation(icon, 0); }
void constrainPY(Icon& icon) { constrainTranslation(icon, 1); }
void constrainPZ(Icon& icon) { constrainTranslation(icon, 2); }
void constrainOX(Icon& icon) { constrainRotation(icon, 0); }
void constrainOY(Icon& icon) { constrainRotation(icon, 1); }
void constrainOZ(Icon& icon) { constrainRotation(icon, 2); }

// The rule's two sides as two boxes with a node each; `side` 0 marks the
// left-hand side, 2 the right-hand side, 1 the interface between them.
void ruleSides(Icon& icon, int side)
{
    const double boxes[2] = {2, 14};
    for (int i = 0; i < 2; i++) {
        double x = boxes[i];
        bool marked = side == 2 * i;
        icon.outlined({{x, 6}, {x + 8, 6}, {x + 8, 18}, {x, 18}}, marked ? blue : grey);
        icon.ellipse({x + 4, 12}, 2.0, 2.0, marked ? white : side == 1 ? orange : scaled(grey, 0.6));
    }
    if (side == 1)
        icon.dashed({6, 12}, {18, 12}, 1.4, orange, 1.6);
    else
        icon.head({13.4, 12}, {10.5, 12}, 3.0, 2.6, ink);
}

void ruleLhs(Icon& icon) { ruleSides(icon, 0); }
void ruleInterface(Icon& icon) { ruleSides(icon, 1); }
void ruleRhs(Icon& icon) { ruleSides(icon, 2); }

void fisheyeView(Icon& icon)
{
    std::vector<P2> eye;
    for (int i = 0; i <= 20; i++)
        eye.push_back({2.0 + i, 12 - 7.5 * std::sin(kPi * i / 20)});
    for (int i = 19; i > 0; i--)
        eye.push_back({2.0 + i, 12 + 7.5 * std::sin(kPi * i / 20)});
    icon.outlined(eye, white, 1.2);
    icon.sphere({12, 12}, 5.2, blue);
    icon.ellipse({12, 12}, 2.1, 2.1, ink);
    icon.ellipse({10.4, 10.2}, 0.9, 0.9, white);
}

void graphBounds(Icon& icon)
{
    for (auto [a, b] : {std::pair<P2, P2>{{2.5, 2.5}, {21.5, 2.5}}, {{21.5, 2.5}, {21.5, 21.5}},
                        {{2.5, 2.5}, {2.5, 21.5}}, {{2.5, 21.5}, {21.5, 21.5}}})
        icon.dashed(a, b, 1.0, ink);
    const P2 nodes[3] = {{7, 16.5}, {16.5, 17}, {12, 7}};
    for (int i = 0; i < 3; i++)
        icon.line(nodes[i], nodes[(i + 1) % 3], 1.4, ink);
    for (const P2& n : nodes)
        icon.sphere(n, 3.0, vertexBlue);
}

// ---- the table and the two forms ----

// name: the up picture "IDB_" + name; down: the down picture of a toggle
// tool, empty for a tool without one.
struct ToolPicture {
    const char* name;
    const char* down;
    void (*draw)(Icon&);
};

const ToolPicture pictures[] = {
    {"VIEW_PERSPECTIVE", "VIEW_DPERSPECTIVE", viewPerspective},
    {"VIEW_TOP", "VIEW_DTOP", viewTop},
    {"VIEW_FRONT", "VIEW_DFRONT", viewFront},
    {"VIEW_SIDE", "VIEW_DSIDE", viewSide},
    {"VIEW_WALK", "VIEW_DWALK", viewWalk},
    {"VIEW_FLY", "VIEW_DFLY", viewFly},
    {"SELECT", "DSELECT", selectTool},
    {"OBJECT_MOVE", "OBJECT_DMOVE", objectMove},
    {"OBJECT_ROTATE", "OBJECT_DROTATE", objectRotate},
    {"OBJECT_SCALE", "OBJECT_DSCALE", objectScale},
    {"DELETE", "", deleteTool},
    {"UNDO", "", undo},
    {"REDO", "", redo},
    {"ZOOM", "", zoom},
    {"VERTEX_SPHERE", "", vertexSphere},
    {"VERTEX_CONE", "", vertexCone},
    {"VERTEX_CYLINDER", "", vertexCylinder},
    {"VERTEX_CUBE", "", vertexCube},
    {"VERTEX_USER", "", vertexUser},
    {"CONNECTION", "DCONNECTION", connection},
    {"CONSTRAIN_PX", "CONSTRAIN_DPX", constrainPX},
    {"CONSTRAIN_PY", "CONSTRAIN_DPY", constrainPY},
    {"CONSTRAIN_PZ", "CONSTRAIN_DPZ", constrainPZ},
    {"CONSTRAIN_OX", "CONSTRAIN_DOX", constrainOX},
    {"CONSTRAIN_OY", "CONSTRAIN_DOY", constrainOY},
    {"CONSTRAIN_OZ", "CONSTRAIN_DOZ", constrainOZ},
    {"LHS", "DLHS", ruleLhs},
    {"INT", "DINT", ruleInterface},
    {"RHS", "DRHS", ruleRhs},
    {"FISHEYEVIEW", "DFISHEYEVIEW", fisheyeView},
    {"GBD", "DGBD", graphBounds},
};

Picture upForm(const ToolPicture& tool, const Font& font)
{
    Picture pic(kSize, kSize, true);
    Icon icon(pic, 0, font);
    tool.draw(icon);
    return pic;
}

// A sunken panel: darker ground, shadow along the top and left edges, light
// along the bottom and right; the drawing sits one pixel lower and further right.
Picture downForm(const ToolPicture& tool, const Font& font)
{
    Picture pic(kSize, kSize, true);
    const double e = kSize - 0.5;
    fillPolygon(pic, {{0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}}, Rgb{0.66, 0.72, 0.82}, 1.0);
    drawPolyline(pic, {{0.5, e}, {0.5, 0.5}, {e, 0.5}}, 1.6, Rgb{0.30, 0.33, 0.42}, 1.0);
    drawPolyline(pic, {{1.5, e}, {e, e}, {e, 1.5}}, 1.0, Rgb{0.97, 0.98, 1.0}, 1.0);
    Icon icon(pic, 1, font);
    tool.draw(icon);
    return pic;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output directory> <bold font>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    FontLibrary lib;
    if (!lib.ok()) {
        std::fprintf(stderr, "ToolArtGenerator: FreeType cannot start\n");
        return 1;
    }
    Font font(lib.get(), argv[2]);
    if (!font.ok()) {
        std::fprintf(stderr, "ToolArtGenerator: cannot read the font '%s'\n", argv[2]);
        return 1;
    }
    for (const ToolPicture& tool : pictures) {
        const std::string up = dir + "/IDB_" + tool.name + ".png";
        bool written = upForm(tool, font).writePng(up);
        if (written && *tool.down)
            written = downForm(tool, font).writePng(dir + "/IDB_" + tool.down + ".png");
        if (!written) {
            std::fprintf(stderr, "ToolArtGenerator: cannot write '%s'\n", up.c_str());
            return 1;
        }
    }
    std::FILE* stamp = std::fopen((dir + "/tools.stamp").c_str(), "w");
    if (!stamp || std::fclose(stamp) != 0) {
        std::fprintf(stderr, "ToolArtGenerator: cannot write '%s/tools.stamp'\n", dir.c_str());
        return 1;
    }
    return 0;
}
