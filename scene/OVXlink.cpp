#include "scene/OVXlink.h"

#include <GL/gl.h>

#include <initializer_list>
#include <new>
#include <utility>

#include "foundation/include/Matrix.h"
#include "scene/OVXprimitives.h"

namespace {

// Every head is the same small cone; like every geometry it is centred on its
// bounding box, so its apex is (0, 0.25, 0) and its base ring lies at y = -0.25.
constexpr int kHeadSlices = 6;
constexpr double kHeadRadius = 0.2;
constexpr double kHeadHeight = 0.5;
// Two heads stand this far either side of the line.
constexpr double kHeadSpacing = 0.175;

OVXcone* newHead(OVXmaterial* m)
{
    OVXcone* c = new (std::nothrow) OVXcone(kHeadSlices, kHeadRadius, kHeadHeight, m);
    if (c)
        c->AddRef();
    return c;
}

void releaseHead(OVXcone*& head)
{
    if (head && head->Release() == 0)
        delete head;
    head = nullptr;
}

// The walk along a cubic Bezier curve by forward differences: after the fixed
// 4 x 4 setup each further point costs three vector additions.
struct ForwardDifferences {
    ForwardDifferences(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2, const OVXp3& p3,
                       int segments)
        : q(p0)
    {
        double h = 1.0 / segments, h2 = h * h, h3 = h2 * h;
        const double basis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
        const double steps[4][4] = {
            {0, 0, 0, 1}, {h3, h2, h, 0}, {6 * h3, 2 * h2, 0, 0}, {6 * h3, 0, 0, 0}};
        Matrix<double> b(4, 4), e(4, 4);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                b(i, j) = basis[i][j];
                e(i, j) = steps[i][j];
            }
        Matrix<double> d = e * b;
        const OVXp3* p[4] = {&p0, &p1, &p2, &p3};
        // Row 0 of d would give the curve's start again; rows 1 to 3 are the
        // first, second and third differences.
        OVXp3* out[3] = {&d1, &d2, &d3};
        for (int r = 1; r <= 3; r++)
            for (int c = 0; c < 3; c++) {
                double sum = 0;
                for (int k = 0; k < 4; k++)
                    sum += d(r, k) * (*p[k])[c];
                (*out[r - 1])[c] = sum;
            }
    }

    void step()
    {
        q += d1;
        d1 += d2;
        d2 += d3;
    }

    OVXp3 q, d1, d2, d3;
};

// Visits the curve points from t = 0 to 1: visit(i, previous, point) for
// the pieces i = 0 .. segments - 1, after the start point alone (i = -1).
template <class Visit>
void walkCurve(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2, const OVXp3& p3, int segments,
               Visit visit)
{
    ForwardDifferences walk(p0, p1, p2, p3, segments);
    visit(-1, walk.q, walk.q);
    for (int i = 0; i < segments; i++) {
        OVXp3 previous = walk.q;
        walk.step();
        visit(i, previous, walk.q);
    }
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

OVXlink::OVXlink(OVXobject* from, OVXobject* to, float width, const OVXcolor& colour, int heads)
    : OVXobject(OVX_LINK), m_from(from), m_to(to), m_colour(colour), m_width(width)
{
    setArrows(heads);
}

OVXlink::~OVXlink() { deleteHeads(); }

void OVXlink::deleteHeads()
{
    // The faces of the heads hold the material: it goes with the last head.
    releaseHead(m_head1);
    releaseHead(m_head2);
    m_headMaterial = nullptr;
}

void OVXlink::setArrows(int heads)
{
    m_headCount = heads;
    deleteHeads();
    if (heads != 1 && heads != 2)
        return;
    m_headMaterial = new (std::nothrow) OVXmaterial(m_colour);
    if (!m_headMaterial)
        return;
    // Held while the cones take it, so that it is freed if neither could be made.
    m_headMaterial->AddRef();
    m_head1 = newHead(m_headMaterial);
    if (heads == 2)
        m_head2 = newHead(m_headMaterial);
    if (m_headMaterial->Release() == 0) {
        delete m_headMaterial;
        m_headMaterial = nullptr;
    }
}

void OVXlink::setColor(const OVXcolor& colour)
{
    m_colour = colour;
    if (m_headMaterial) {
        m_headMaterial->getAmbient() = colour;
        m_headMaterial->getDiffuse() = colour;
    }
}

// ---- geometry ----------------------------------------------------------------------------------

void OVXlink::headRotation(OVXmatrixStack& stack, const OVXp3& angles)
{
    double elevation = angles.x, heading = angles.y;
    stack.rotate(OVXquaternion(OVXp3(0, 0, -90)));
    stack.rotate(OVXquaternion(OVXp3(heading, 0, 0)));
    stack.rotate(OVXquaternion(OVXp3(0, 0, elevation)));
}

std::vector<OVXp3> OVXlink::curvePoints(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2,
                                        const OVXp3& p3, int segments)
{
    std::vector<OVXp3> points;
    if (segments >= 1)
        walkCurve(p0, p1, p2, p3, segments,
                  [&](int, const OVXp3&, const OVXp3& q) { points.push_back(q); });
    return points;
}

void OVXlink::curveHead(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2, const OVXp3& p3,
                        int segments, OVXp3& at, OVXp3& angles)
{
    at = angles = OVXp3();
    if (segments < 1)
        return;
    const int middle = segments >> 1;
    walkCurve(p0, p1, p2, p3, segments, [&](int i, const OVXp3& previous, const OVXp3& q) {
        if (i == middle) {
            at = (previous + q) / 2.0;
            angles = previous.directionAngles(q);
        }
    });
}

OVXp3 OVXlink::controlPoint(const OVXp3& p0, const OVXp3& p3, const OVXp3& offset)
{
    OVXp3 angles = p0.directionAngles(p3);
    return (p0 + p3) / 2.0 + offset.rotate(angles.x, angles.y, 0);
}

// ---- drawing ---------------------------------------------------------------------------------------

void OVXlink::render(OVXmatrixStack& stack, OVXtransparentList* transparent, int drawing)
{
    if (drawing == 1) {
        stack.push();
        stack.setIdentity();
        loadSelectionName(transparent);
        draw(stack, transparent);
        stack.pop();
    }
    for (auto* n = getSiblings().headNode(); n; n = n->next)
        (*n->item)->render(stack, transparent, drawing);
}

void OVXlink::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    if (!m_from || !m_to)
        return;
    const OVXp3 p0 = m_from->getPosition(0);
    const OVXp3 p3 = m_to->getPosition(0);
    const OVXp3 angles = p0.directionAngles(p3);
    if (!m_curved) {
        drawStraight(stack, transparent, p0, p3, angles);
        return;
    }
    const OVXp3 k = controlPoint(p0, p3, m_curveOffset);
    m_midpoint = k;
    drawCurve(stack, p0, k, k, p3, m_segments);
}

void OVXlink::beginLines(int stippleFactor)
{
    glDisable(GL_LIGHTING);
    glColor4d(m_colour.r, m_colour.g, m_colour.b, m_colour.a);
    glLineWidth(m_width);
    if (isSelected()) {
        glEnable(GL_LINE_STIPPLE);
        m_dash = static_cast<std::uint16_t>(m_dash << 1 | m_dash >> 15);
        glLineStipple(stippleFactor, m_dash);
    }
}

void OVXlink::endLines()
{
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_LIGHTING);
}

void OVXlink::drawStraight(OVXmatrixStack& stack, OVXtransparentList* transparent, const OVXp3& p0,
                           const OVXp3& p3, const OVXp3& angles)
{
    const OVXp3 m = (p0 + p3) / 2.0;
    stack.loadGL(GL_MODELVIEW);
    m_midpoint = m;
    beginLines(3);
    glBegin(GL_LINES);
    glVertex3d(p0.x, p0.y, p0.z);
    glVertex3d(p3.x, p3.y, p3.z);
    glEnd();
    endLines();
    stack.push();
    stack.translate(m);
    drawHeads(stack, transparent, angles);
    stack.pop();
}

void OVXlink::drawCurve(OVXmatrixStack& stack, const OVXp3& p0, const OVXp3& p1, const OVXp3& p2,
                        const OVXp3& p3, int segments)
{
    beginLines(1);
    stack.loadGL(GL_MODELVIEW);
    const int middle = segments >> 1;
    OVXp3 headPoint, headAngles;
    glBegin(GL_LINE_STRIP);
    walkCurve(p0, p1, p2, p3, segments, [&](int i, const OVXp3& previous, const OVXp3& q) {
        glVertex3d(q.x, q.y, q.z);
        if (i == middle) {
            headPoint = (previous + q) / 2.0;
            headAngles = previous.directionAngles(q);
        }
    });
    glEnd();
    endLines();
    stack.push();
    stack.translate(headPoint);
    // Heads are opaque: the pass's transparent list is not needed.
    drawHeads(stack, nullptr, headAngles);
    stack.pop();
}

// One head at the frame's origin, or two side by side across the line; both
// point at the end node.
void OVXlink::drawHeads(OVXmatrixStack& stack, OVXtransparentList* transparent, const OVXp3& angles)
{
    if (m_headCount != 1 && m_headCount != 2)
        return;
    headRotation(stack, angles);
    if (m_headCount == 1) {
        drawHead(m_head1, stack, transparent);
        return;
    }
    for (auto [head, side] : {std::pair{m_head1, kHeadSpacing}, std::pair{m_head2, -kHeadSpacing}}) {
        stack.push();
        stack.translate(OVXp3(side, 0, 0));
        drawHead(head, stack, transparent);
        stack.pop();
    }
}

void OVXlink::drawHead(OVXcone* head, OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    if (head)
        head->render(stack, transparent, isSelected() ? OVX_WIREFRAME : OVX_SOLID, &m_headScale);
}
