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
    if (min.x > max.x)
        return false;
    OVXp3 c = (min + max) / 2.0;
    OVXp3 p = -c;
    double depth = max.z - min.z;
    switch (view->getViewpoint()) {
    case 0:
        if (std::fabs(min.y) + std::fabs(max.y) >= 3.0)
            p.y = -max.y;
        else
            p.y = -0.75 * std::max(std::fabs(max.x - min.x), std::fabs(max.z - min.z));
        p.z = min.z;
        camera->setPosition(p);
        camera->setOrientation(p.directionAngles(-c));
        camera->rotate(OVXp3(0, 90, 0));
        break;
    case 1:
        p.y = -0.5 * depth;
        camera->setPosition(p);
        break;
    case 2:
        p.z = -0.5 * depth;
        camera->setPosition(p);
        break;
    case 3:
        p.x = 0.5 * depth;
        camera->setPosition(p);
        break;
    default:
        break;
    }
    return true;
}

// ---- screenshots ---------------------------------------------------------------------------------

bool writeScreenshot(const String& file, int width, int height,
                     const std::function<void(int row, unsigned char* rgb)>& readRow)
{
    ReplacingFile out(file.cstr());
    if (out.open() != ReplacingFile::Opened::yes)
        return false;
    char header[64];
    int n = std::snprintf(header, sizeof header, "P6\n%i %i\n255\n", width, height);
    out.write(header, static_cast<std::size_t>(n));
    std::vector<unsigned char> row(static_cast<std::size_t>(std::max(width, 0)) * 3);
    for (int y = height - 1; y >= 0 && out.ok(); y--) {
        readRow(y, row.data());
        out.write(reinterpret_cast<const char*>(row.data()), row.size());
    }
    return out.commit();
}

bool writeSceneScreenshot(OVXcontext* context, int width, int height, const String& file)
{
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
    return writeScreenshot(file, width, height, [&](int y, unsigned char* rgb) {
        std::memcpy(rgb, pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    });
}
