/*
 * Per-frame behaviours that keep a text label beside a vertex shape or at a link's midpoint,
 * turned like the world's camera. Each update reads the target's current position and the camera's
 * orientation, and falls back to a default quaternion when there is no world or no camera.
 */
#include "views/LabelFollowers.h"

#include "scene/OVXlink.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"

namespace {

// Where an edge's label begins, from the link's midpoint along the label's
// own x axis; the label turns about the midpoint.
const OVXp3 edgeLabelOffset(0.2, 0, 0);

OVXquaternion cameraOrientation(OVXscene* world)
{
    OVXcamera* c = world ? world->getCamera() : nullptr;
    return c ? c->getOrientation(1) : OVXquaternion();
}

}  // namespace

VertexLabelFollower::VertexLabelFollower(OVXscene* world_, OVXobject* vertexObject, OVXobject* label_)
    : OVXbehaviour(vertexObject), label(label_), world(world_)
{
}

void VertexLabelFollower::update()
{
    OVXobject* target = getTarget();
    // A target that is not a shape counts as size zero, so its label sits 0.4 above its position.
    OVXp3 size = target->getType() == OVX_SHAPE ? static_cast<OVXshape*>(target)->getSize() : OVXp3();
    label->setPosition(target->getPosition(1) + OVXp3(0, 0, size.z / 2 + 0.4));
    label->setOrientation(cameraOrientation(world));
}

EdgeLabelFollower::EdgeLabelFollower(OVXscene* world_, OVXobject* link, OVXobject* label_, const OVXp3& at)
    : OVXbehaviour(link), label(label_), world(world_)
{
    label->setPlacement(&at, nullptr, -edgeLabelOffset);
}

void EdgeLabelFollower::update()
{
    auto* link = static_cast<OVXlink*>(getTarget());
    label->setPosition(link->getMidpoint() + edgeLabelOffset);
    label->setOrientation(cameraOrientation(world));
}
