#include "views/LabelFollowers.h"

#include "scene/OVXlink.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"

namespace {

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
    OVXp3 size = target->getType() == OVX_SHAPE ? static_cast<OVXshape*>(target)->getSize() : OVXp3();
    label->setPosition(target->getPosition(1) + OVXp3(0, 0, size.z / 2 + 0.4));
    label->setOrientation(cameraOrientation(world));
}

EdgeLabelFollower::EdgeLabelFollower(OVXscene* world_, OVXobject* link, OVXobject* label_, const OVXp3& at)
    : OVXbehaviour(link), label(label_), world(world_), offset(0.2, 0, 0)
{
    label->setPlacement(&at, nullptr, -offset);
}

void EdgeLabelFollower::update()
{
    auto* link = static_cast<OVXlink*>(getTarget());
    label->setPosition(link->getMidpoint() + offset);
    label->setOrientation(cameraOrientation(world));
}
