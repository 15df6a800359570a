#include "views/SceneCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graph/ReplacingFile.h"
#include "scene/OVXbounds.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXeuler.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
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

void widen(OVXshape* s, OVXp3& min, OVXp3& max)
{
    OVXp3 p = s->getPosition(0);
    OVXp3 half = OVXturnedHalfExtent(s->getSize(), s->getOrientation(0));
    OVXp3 lo = p - half;
    OVXp3 hi = p + half;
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

bool finite(const OVXp3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The camera applies its Euler angles (ax, ay, az) as GL turns about x, then
// y, then z (counterclockwise); OVXp3's turns go the other way round.
OVXp3 towardsEye(const OVXp3& v, const OVXp3& turn) { return v.rotate(-turn.x, -turn.y, -turn.z); }
OVXp3 towardsWorld(const OVXp3& v, const OVXp3& turn)
{
    return v.rotateAxis(0, turn.x).rotateAxis(1, turn.y).rotateAxis(2, turn.z);
}

// Where the box ends along the line of sight: how far the eye must stand from
// the box centre for every corner to lie inside the view with the margin, and
// how far behind the centre the farthest corner lies.
struct Fit {
    double distance;
    double behind;
};

Fit fitBox(const OVXp3& min, const OVXp3& max, const OVXp3& turn, const Lens& lens)
{
    const OVXp3 half = (max - min) / 2.0;
    Fit fit{0.0, 0.0};
    for (int corner = 0; corner < 8; corner++) {
        const OVXp3 offset((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                           (corner & 4) ? half.z : -half.z);
        // In the eye's frame the view looks along -z: a corner at v stands
        // distance - v.z in front of the eye.
        const OVXp3 v = towardsEye(offset, turn);
        fit.distance = std::max({fit.distance, v.z + fitMargin * std::fabs(v.x) / lens.tanX,
                                 v.z + fitMargin * std::fabs(v.y) / lens.tanY, v.z + 2.0 * lens.nearPlane});
        fit.behind = std::max(fit.behind, -v.z);
    }
    return fit;
}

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

}  // namespace

// Under the render lock: the interpreter's worker may change the same world
// meanwhile.
bool zoomToFit(GraphView* view)
{
    RenderLock lock(view->getContext());
    OVXscene* world = view->getWorld();
    OVXcamera* camera = world ? world->getCamera() : nullptr;
    if (!camera)
        return false;
    OVXp3 min, max;
    SceneBounds(world->getRoot(), min, max, 1);
    if (min.x > max.x || !finite(min) || !finite(max))
        return false;
    const int viewpoint = view->getViewpoint();
    if (viewpoint < 0 || viewpoint > 3)
        return true;
    widenPoint(min, max);
    // The top, front and left cameras keep the way they look; the
    // perspective camera looks at the centre from the front and above.
    if (viewpoint == 0)
        camera->setOrientation(OVXp3(fitPitch, 0, 0));
    const OVXp3 turn = camera->getOrientation(1).getEuler();
    const Lens lens = lensOf(camera);
    const Fit fit = fitBox(min, max, turn, lens);
    const OVXp3 centre = (min + max) / 2.0;
    const OVXp3 forward = towardsWorld(OVXp3(0, 0, -1), turn);
    // The camera's position is the world's offset from the eye.
    camera->setPosition(forward * fit.distance - centre);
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
