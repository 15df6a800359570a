#include "scene/OVXbounds.h"

#include <algorithm>
#include <cmath>

#include "scene/OVXshape.h"

OVXp3 OVXturnedHalfExtent(const OVXp3& s, const OVXquaternion& q)
{
    // Turning only the size vector can cancel components (a square turned
    // by 45 degrees would get no depth); the absolute matrix covers every corner.
    double m[16];
    q.toMatrix(m);
    OVXp3 h = s / 2.0;
    OVXp3 r;
    for (int i = 0; i < 3; i++)
        r[i] = std::fabs(m[i]) * std::fabs(h.x) + std::fabs(m[4 + i]) * std::fabs(h.y) +
               std::fabs(m[8 + i]) * std::fabs(h.z);
    return r;
}

void OVXgetBounds(OVXobject* node, OVXp3& min, OVXp3& max, int reset)
{
    if (reset == 1) {
        min = OVXp3(1e39, 1e39, 1e39);
        max = OVXp3(-1e39, -1e39, -1e39);
    }
    if (!node)
        return;
    OVXwalkBelow(node, [&](OVXobject* obj, bool) {
        if (obj->getType() != OVX_SHAPE)
            return OVXwalk::Skip;
        OVXshape* shape = static_cast<OVXshape*>(obj);
        OVXp3 p = shape->getPosition(0);
        OVXp3 half = OVXturnedHalfExtent(shape->getSize(), shape->getOrientation(0));
        for (int c = 0; c < 3; c++) {
            min[c] = std::min(min[c], p[c] - half[c]);
            max[c] = std::max(max[c], p[c] + half[c]);
        }
        return OVXwalk::Enter;
    });
}
