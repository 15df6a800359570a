#include "views/SceneCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "graph/ReplacingFile.h"
#include "scene/OVXbounds.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXeuler.h"
#include "scene/OVXfont.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtext.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"

namespace {

const String groundName("__GRID__");

}  // namespace

// ---- the ground ----------------------------------------------------------------------------------

OVXshape* makeGround(OVXscene* world, OVXmaterial* first, OVXmaterial* second)
{
    auto* ground = new OVXshape(new OVXplane(1, 32.0, 32.0, 8, 8, first, second), OVXp3(0, 0, 0),
                                OVXquaternion(0.0, 0.0, 0.0), OVXp3(1, 1, 1));
    ground->setMovable(0);
    ground->setName(groundName);
    ground->setCulling(0);
    world->add(ground, nullptr, 1);
    return ground;
}

bool setGroundMode(int id, std::initializer_list<OVXshape*> grounds, OVXmaterial* first, OVXmaterial* second)
{
    int mode;
    double alpha;
    switch (id) {
    case HideGround:
        mode = OVX_HIDDEN;
        alpha = -1;
        break;
    case WireframeGround:
        mode = OVX_OUTLINES;
        alpha = 1.0;
        break;
    case SolidGround:
        mode = OVX_SOLID;
        alpha = 1.0;
        break;
    case TransparentGround:
        mode = OVX_SOLID;
        alpha = 0.5;
        break;
    default:
        return false;
    }
    for (OVXshape* ground : grounds)
        if (ground)
            ground->setDrawMode(mode);
    if (alpha >= 0)
        for (OVXmaterial* m : {first, second})
            if (m)
                m->setAlpha(alpha);
    return true;
}

// ---- bounds and zoom to fit -----------------------------------------------------------------------

namespace {

// Whether GL can draw at p: its pipeline runs in single precision, so a
// point beyond that range, like one at no finite place, shows nowhere.
bool drawable(double v) { return std::fabs(v) <= std::numeric_limits<float>::max(); }
bool drawable(const OVXp3& p) { return drawable(p.x) && drawable(p.y) && drawable(p.z); }

// A shape at no finite place, or of no finite extent, counts for nothing:
// one such vertex must not take the box of all the others with it.
void widen(OVXshape* s, OVXp3& min, OVXp3& max)
{
    const OVXp3 p = s->getPosition(0);
    const OVXp3 half = OVXturnedHalfExtent(s->getSize(), s->getOrientation(0));
    const OVXp3 lo = p - half;
    const OVXp3 hi = p + half;
    if (!drawable(lo) || !drawable(hi))
        return;
    for (int i = 0; i < 3; i++) {
        min[i] = std::min({min[i], lo[i], hi[i]});
        max[i] = std::max({max[i], lo[i], hi[i]});
    }
}

bool counts(const OVXobject* node, bool sibling)
{
    return node->getType() == OVX_SHAPE && (sibling || node->getSubtype() == -1) && node->name() != groundName;
}

}  // namespace

void SceneBounds(OVXobject* node, OVXp3& min, OVXp3& max, int reset)
{
    if (reset == 1) {
        min = OVXp3(1e39, 1e39, 1e39);
        max = OVXp3(-1e39, -1e39, -1e39);
    }
    // Without recursion: a vertex's shape may hang over a long chain of
    // siblings read from a geometry file.
    OVXwalkBelow(node, [&](OVXobject* obj, bool asSibling) {
        if (!counts(obj, asSibling))
            return OVXwalk::Skip;
        widen(static_cast<OVXshape*>(obj), min, max);
        return OVXwalk::Enter;
    });
}

namespace {

// The perspective view looks at the graph from the front (+z), this many
// degrees down.
constexpr double fitPitch = 30.0;
// The box fills at most 1 / fitMargin of the view's width and height.
constexpr double fitMargin = 1.1;
// A box of one point is framed as a box of this size.
constexpr double smallestBox = 1.0;

// What the camera sees: the tangents of half its horizontal and vertical
// field of view, and its near and far planes.
struct Lens {
    double tanX;
    double tanY;
    double nearPlane;
    double farPlane;
};

Lens lensOf(const OVXcamera* camera)
{
    auto* perspective = dynamic_cast<const OVXperspectiveCamera*>(camera);
    const double fovy = perspective ? perspective->getFieldOfView() : 45.0;
    double aspect = perspective ? perspective->getAspect() : 1.0;
    if (!perspective && camera->getHeight() > 0)
        aspect = static_cast<double>(camera->getWidth()) / camera->getHeight();
    if (!(aspect > 0.0))
        aspect = 1.0;
    const double tanY = std::tan(OVXdegToRad(fovy) / 2.0);
    return Lens{tanY * aspect, tanY, perspective ? perspective->getNear() : 0.1,
                perspective ? perspective->getFar() : 1000.0};
}

// The camera applies its Euler angles (ax, ay, az) as GL turns about x, then
// y, then z (counterclockwise); OVXp3's turns go the other way round.
OVXp3 towardsEye(const OVXp3& v, const OVXp3& turn) { return v.rotate(-turn.x, -turn.y, -turn.z); }
OVXp3 towardsWorld(const OVXp3& v, const OVXp3& turn)
{
    return v.rotateAxis(0, turn.x).rotateAxis(1, turn.y).rotateAxis(2, turn.z);
}

// Where the framed points end along the line of sight: how far the eye must
// stand from the centre for every point to lie inside the view with the
// margin, and how far behind the centre the farthest point lies.
struct Fit {
    double distance;
    double behind;
};

// The points to frame, gathered one at a time: their world box (whose centre
// the view centres on) and, in the eye's axes, the largest values of what
// each bound of the view asks of the eye's distance. In the eye's frame the
// view looks along -z: a point at offset v from the centre lies inside the
// view's width when the eye stands at least v.z + fitMargin * |v.x| / tanX
// from the centre. Split into the two signs of v.x, each bound is a maximum
// over the points that the centre shifts afterwards, so no point is kept.
class Framing {
public:
    Framing(const OVXp3& turn, const Lens& lens)
        : m_turn(turn),
          m_nearPlane(lens.nearPlane),
          m_kx(fitMargin / lens.tanX),
          m_ky(fitMargin / lens.tanY),
          // The turn as the images of the three axes: labels add points by
          // the hundred thousand.
          m_axes{towardsEye(OVXp3(1, 0, 0), turn), towardsEye(OVXp3(0, 1, 0), turn), towardsEye(OVXp3(0, 0, 1), turn)}
    {
    }

    void add(const OVXp3& p)
    {
        m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
        m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
        const double qx = p.x * m_axes[0].x + p.y * m_axes[1].x + p.z * m_axes[2].x;
        const double qy = p.x * m_axes[0].y + p.y * m_axes[1].y + p.z * m_axes[2].y;
        const double qz = p.x * m_axes[0].z + p.y * m_axes[1].z + p.z * m_axes[2].z;
        m_right = std::max(m_right, qz + m_kx * qx);
        m_left = std::max(m_left, qz - m_kx * qx);
        m_up = std::max(m_up, qz + m_ky * qy);
        m_down = std::max(m_down, qz - m_ky * qy);
        m_front = std::max(m_front, qz);
        m_back = std::min(m_back, qz);
    }
    // The eight corners of the box min..max.
    void addBox(const OVXp3& min, const OVXp3& max)
    {
        for (int corner = 0; corner < 8; corner++)
            add(OVXp3((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z));
    }

    OVXp3 centre() const { return (m_min + m_max) / 2.0; }
    Fit fit() const
    {
        const OVXp3 c = towardsEye(centre(), m_turn);
        const double distance = std::max({m_right - m_kx * c.x, m_left + m_kx * c.x, m_up - m_ky * c.y,
                                          m_down + m_ky * c.y, m_front + 2.0 * m_nearPlane}) - c.z;
        return Fit{std::max(distance, 0.0), std::max(c.z - m_back, 0.0)};
    }

private:
    static constexpr double none = std::numeric_limits<double>::infinity();

    OVXp3 m_turn;
    double m_nearPlane;
    double m_kx, m_ky;
    OVXp3 m_axes[3];
    OVXp3 m_min{none, none, none};
    OVXp3 m_max{-none, -none, -none};
    double m_right = -none, m_left = -none, m_up = -none, m_down = -none, m_front = -none, m_back = none;
};

// A box of one point is widened to a small cube around it.
void widenPoint(OVXp3& min, OVXp3& max)
{
    const OVXp3 size = max - min;
    if (std::max({size.x, size.y, size.z}) > 0.0)
        return;
    const OVXp3 half(smallestBox / 2.0, smallestBox / 2.0, smallestBox / 2.0);
    min = min - half;
    max = max + half;
}

// The fonts of the labels in the window whose GL context is current, looked
// up as the labels look them up when they draw; labels mostly share one.
class LabelFonts {
public:
    OVXfont* fontOf(const OVXtextLabel* label)
    {
        const String file = label->getFontFile();
        if (!m_known || !(file == m_file)) {
            m_file = file;
            m_font = OVXgetFont(file);
            m_known = true;
        }
        return m_font;
    }

private:
    String m_file;
    OVXfont* m_font = nullptr;
    bool m_known = false;
};

// The four corners of every label that shows (one whose font can be used in
// the current GL context and whose text has a glyph), where the next frame
// shows it: the label's behaviour (which keeps it beside its object, turned
// like the camera) runs first, as a frame runs it, so that the labels stand
// as they will for the camera just placed. A corner of a label at no finite
// place GL can draw at is left out. The ground is passed over.
template <class Corner>
void labelCorners(OVXobject* root, Corner corner)
{
    LabelFonts fonts;
    OVXwalkBelow(root, [&](OVXobject* obj, bool) {
        if (obj->getType() != OVX_TEXTLABEL)
            return obj->name() == groundName ? OVXwalk::Skip : OVXwalk::Enter;
        auto* label = static_cast<OVXtextLabel*>(obj);
        OVXfont* font = fonts.fontOf(label);
        double left = 0, right = 0, bottom = 0, top = 0;
        const String text = label->getText();
        if (!font || !font->textBox(text.cstr(), left, right, bottom, top))
            return OVXwalk::Enter;
        if (OVXbehaviour* follower = label->getBehaviour())
            follower->update();
        const OVXmatrixStack frame = label->getWorld();
        const double size = label->getSize();
        for (const double x : {left, right})
            for (const double y : {bottom, top}) {
                const OVXp3 p = frame.transformPoint(OVXp3(x * size, y * size, 0));
                if (drawable(p))
                    corner(p);
            }
        return OVXwalk::Enter;
    });
}

}  // namespace

// Under the render lock: the interpreter's worker may change the same world
// meanwhile, and the labels' fonts belong to the view's GL context.
bool zoomToFit(GraphView* view)
{
    RenderLock lock(view->getContext());
    OVXscene* world = view->getWorld();
    OVXcamera* camera = world ? world->getCamera() : nullptr;
    if (!camera)
        return false;
    OVXp3 min, max;
    SceneBounds(world->getRoot(), min, max, 1);
    if (min.x > max.x)
        return false;
    const int viewpoint = view->getViewpoint();
    if (viewpoint < 0 || viewpoint > 3)
        return true;
    widenPoint(min, max);
    // The top, front and left cameras keep the way they look; the
    // perspective camera looks at the centre from the front and above.
    const OVXquaternion before = camera->getOrientation(1);
    if (viewpoint == 0)
        camera->setOrientation(OVXp3(fitPitch, 0, 0));
    const OVXp3 turn = camera->getOrientation(1).getEuler();
    const Lens lens = lensOf(camera);
    Framing framing(turn, lens);
    framing.addBox(min, max);
    labelCorners(world->getRoot(), [&](const OVXp3& p) { framing.add(p); });
    const Fit fit = framing.fit();
    const OVXp3 forward = towardsWorld(OVXp3(0, 0, -1), turn);
    // The camera's position is the world's offset from the eye.
    const OVXp3 position = forward * fit.distance - framing.centre();
    // A box too large to frame within GL's range leaves the camera as it was.
    if (!drawable(position) || !drawable(fitMargin * (fit.distance + fit.behind))) {
        camera->setOrientation(before);
        return false;
    }
    camera->setPosition(position);
    auto* perspective = dynamic_cast<OVXperspectiveCamera*>(camera);
    if (perspective && fit.distance + fit.behind > lens.farPlane)
        perspective->setFar(fitMargin * (fit.distance + fit.behind));
    return true;
}

// ---- screenshots ---------------------------------------------------------------------------------

bool writeScreenshot(const String& file, int width, int height,
                     const std::function<void(int row, unsigned char* rgb)>& readRow, int* reason)
{
    ReplacingFile out(file.cstr(), ReplacingFile::Links::replace);
    auto failed = [&] {
        if (reason)
            *reason = out.reason();
        return false;
    };
    if (out.open() != ReplacingFile::Opened::yes)
        return failed();
    char header[64];
    int n = std::snprintf(header, sizeof header, "P6\n%i %i\n255\n", width, height);
    out.write(header, static_cast<std::size_t>(n));
    std::vector<unsigned char> row(static_cast<std::size_t>(std::max(width, 0)) * 3);
    for (int y = height - 1; y >= 0 && out.ok(); y--) {
        readRow(y, row.data());
        out.write(reinterpret_cast<const char*>(row.data()), row.size());
    }
    return out.commit() || failed();
}

bool writeSceneScreenshot(OVXcontext* context, int width, int height, const String& file, int* reason)
{
    if (reason)
        *reason = 0;
    if (!context)
        return false;
    std::size_t rowBytes = static_cast<std::size_t>(std::max(width, 0)) * 3;
    std::vector<unsigned char> pixels(rowBytes * static_cast<std::size_t>(std::max(height, 0)));
    {
        RenderLock lock(context);
        OVXrender(context);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int y = 0; y < height; y++)
            glReadPixels(0, y, width, 1, GL_RGB, GL_UNSIGNED_BYTE, pixels.data() + rowBytes * y);
    }
    return writeScreenshot(
        file, width, height,
        [&](int y, unsigned char* rgb) {
            std::memcpy(rgb, pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
        },
        reason);
}
