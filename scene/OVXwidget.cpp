/*
 * Draws a manipulator node that repeats its target shape's geometry at the widget's own place and
 * overlays handle lines for its mode, then writes the user's manipulation back to the target. The
 * constructor and setMode copy the target's getPosition(0) and getOrientation(0) into the widget.
 * apply() reads the widget's getPosition(1) and getOrientation(1) and its own scale. draw()
 * renders the geometry solid with the target's scale times the widget's scale. It then loads the
 * matrix stack into GL's model-view matrix and draws the handles in immediate mode, stretched by
 * the target's size times the widget's scale.
 */
#include "scene/OVXwidget.h"

#include <GL/gl.h>

#include <cmath>

#include "scene/OVXeuler.h"
#include "scene/OVXshape.h"

namespace {

const char* const kWidgetName = "__OVXwidget__";
// Lower bound for each widget scale component; setScale raises a component of 0.05 or -2 to 0.1,
// so the preview and the handles never collapse or turn inside out.
constexpr double kMinScale = 0.1;

// Unit handle shapes, stretched to the target's size when drawn.
constexpr double kBox = 0.5;      // half the side of the box
constexpr double kTick = 0.75;    // where the corner ticks and circles end
constexpr double kAxisEnd = 1.0;  // outer end of the axis segments
constexpr int kCirclePoints = 16;
constexpr double kCircleStep = 22.5;  // degrees

// Emits 24 vertices, that is 12 line segments of a cube of side 1: four edges at y = +0.5, four at
// y = -0.5, and four verticals. Must be called between glBegin(GL_LINES) and glEnd.
void boxLines()
{
    for (double y : {kBox, -kBox}) {
        // The square at this height, edge by edge.
        const double corners[4][2] = {{-kBox, -kBox}, {kBox, -kBox}, {kBox, kBox}, {-kBox, kBox}};
        for (int i = 0; i < 4; i++) {
            const double* a = corners[i];
            // The modulo wraps corner 3 back to corner 0 so the square closes.
            const double* b = corners[(i + 1) % 4];
            glVertex3d(a[0], y, a[1]);
            glVertex3d(b[0], y, b[1]);
        }
    }
    for (double x : {-kBox, kBox})
        for (double z : {-kBox, kBox}) {
            glVertex3d(x, kBox, z);
            glVertex3d(x, -kBox, z);
        }
}

// Eight segments, each running from a box corner outward along its diagonal; corner (+,+,-) runs
// from (0.5, 0.5, -0.5) to (0.75, 0.75, -0.75). Needs GL_LINES already open.
void cornerTicks()
{
    for (double x : {-1.0, 1.0})
        for (double y : {-1.0, 1.0})
            for (double z : {-1.0, 1.0}) {
                glVertex3d(x * kBox, y * kBox, z * kBox);
                glVertex3d(x * kTick, y * kTick, z * kTick);
            }
}

// The three rotate circles: plane 0 xy (starting at +y), 1 yz, 2 xz.
void circle(int plane)
{
    // Unlike boxLines and cornerTicks, opens and closes its own primitive, so it must not be
    // called inside another glBegin.
    glBegin(GL_LINE_LOOP);
    // 16 steps of 22.5 degrees make 360, so the loop covers the whole circle at radius kTick.
    for (int k = 0; k < kCirclePoints; k++) {
        double a = OVXdegToRad(kCircleStep * k);
        double s = kTick * std::sin(a), c = kTick * std::cos(a);
        // Plane 0 puts sin in x and cos in y, so k = 0 gives (0, 0.75, 0), the +y start.
        if (plane == 0)
            glVertex3d(s, c, 0);
        else if (plane == 1)
            glVertex3d(0, s, c);
        else
            glVertex3d(c, 0, s);
    }
    glEnd();
}

// Six segments from the box face centres out to 1.0 along plus and minus x, y and z. Each negative
// segment uses the same hue as its positive partner, scaled to 0.2. Each segment sets its own
// colour, so the colour chosen by the caller does not reach these lines.
void axisSegments()
{
    struct Segment {
        double dx, dy, dz;
        double r, g, b;
    };
    static const Segment segments[6] = {
        {0, 0, 1, 1, 1, 0},   {0, 0, -1, 0.2, 0.2, 0}, {0, 1, 0, 0, 1, 0},
        {0, -1, 0, 0, 0.2, 0}, {1, 0, 0, 1, 0, 1},      {-1, 0, 0, 0.2, 0, 0.2},
    };
    glBegin(GL_LINES);
    for (const Segment& s : segments) {
        glColor3d(s.r, s.g, s.b);
        glVertex3d(s.dx * kBox, s.dy * kBox, s.dz * kBox);
        glVertex3d(s.dx * kAxisEnd, s.dy * kAxisEnd, s.dz * kAxisEnd);
    }
    glEnd();
}

}  // namespace

OVXwidget::OVXwidget(OVXshape* target, int mode)
    : OVXobject(OVX_WIDGET), m_target(target), m_mode(mode)
{
    setName(kWidgetName);
    snapToTarget();
}

void OVXwidget::snapToTarget()
{
    // Stores the target's world values as the widget's own; they count as local values only while
    // the widget hangs directly below the root.
    setPosition(m_target->getPosition(0));
    setOrientation(m_target->getOrientation(0));
}

void OVXwidget::setMode(int mode)
{
    m_mode = mode;
    // Any position or orientation collected but not yet applied is dropped; m_scale is kept.
    snapToTarget();
    changed();
}

void OVXwidget::setScale(const OVXp3& s)
{
    m_scale = s;
    // Example: (0.05, 2, -1) becomes (0.1, 2, 0.1).
    for (int c = 0; c < 3; c++)
        if (m_scale[c] <= kMinScale)
            m_scale[c] = kMinScale;
    changed();
}

void OVXwidget::apply()
{
    switch (m_mode) {
    case OVX_WIDGET_TRANSLATE:
        m_target->setPosition(getPosition(1));
        break;
    case OVX_WIDGET_ROTATE:
        m_target->setOrientation(getOrientation(1));
        break;
    case OVX_WIDGET_SCALE: {
        OVXp3 t = m_target->getScale();
        // Example: target scale (2, 1, 1) times widget scale (1.5, 1, 0.5) gives (3, 1, 0.5).
        m_target->setScale(OVXp3(t.x * m_scale.x, t.y * m_scale.y, t.z * m_scale.z));
        // Reset so a second apply() does not multiply again, and so draw(), which multiplies by
        // m_scale, does not show the new scale twice.
        m_scale = OVXp3::one;
        changed();
        break;
    }
    default:
        break;
    }
}

void OVXwidget::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    OVXp3 t = m_target->getScale();
    // The same product apply() would write, so the preview matches the result.
    OVXp3 s(t.x * m_scale.x, t.y * m_scale.y, t.z * m_scale.z);
    if (OVXgeometry* g = m_target->getGeometry())
        g->render(stack, transparent, OVX_SOLID, &s);
    // The handles are drawn against GL's model-view matrix, so the stack's current matrix is
    // loaded there first.
    stack.loadGL(GL_MODELVIEW);
    drawHandles();
}

void OVXwidget::drawHandles()
{
    // Modes outside 0..2 draw no handles, just as apply() ignores them.
    if (m_mode < OVX_WIDGET_TRANSLATE || m_mode > OVX_WIDGET_SCALE)
        return;
    OVXp3 size = m_target->getSize();
    // Lighting is off so the handle colours show unshaded; it is switched on again at the end
    // whatever its earlier state.
    glDisable(GL_LIGHTING);
    if (m_mode != OVX_WIDGET_ROTATE)
        glColor3d(0.8, 0.8, 1.0);
    glLineWidth(2.0f);
    glPushMatrix();
    // The unit handle shapes are stretched to size times widget scale; size x 2 and scale x 1.5
    // give a box 3 wide.
    glScaled(m_scale.x * size.x, m_scale.y * size.y, m_scale.z * size.z);
    if (m_mode == OVX_WIDGET_ROTATE) {
        const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 1}};
        for (int plane = 0; plane < 3; plane++) {
            glColor3d(colours[plane][0], colours[plane][1], colours[plane][2]);
            circle(plane);
        }
    } else {
        glBegin(GL_LINES);
        boxLines();
        if (m_mode == OVX_WIDGET_SCALE)
            cornerTicks();
        glEnd();
    }
    // The axis segments appear in every mode, thicker than the mode's own lines.
    glLineWidth(4.0f);
    axisSegments();
    glPopMatrix();
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
}
