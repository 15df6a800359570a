#pragma once

#include "scene/OVXobject.h"

class OVXscene;

// Per-frame behaviours of the graph views' labels (run by the label node at
// the start of each of its drawing passes, on the rendering thread under the
// render lock). Each keeps its label beside its target and turned like the
// world's current camera. The label node owns its follower.

// Beside a vertex object: at its local position plus (0, 0, size.z / 2 + 0.4).
class VertexLabelFollower : public OVXbehaviour {
public:
    VertexLabelFollower(OVXscene* world, OVXobject* vertexObject, OVXobject* label);
    void update() override;

private:
    OVXobject* label;
    OVXscene* world;
};

// At the midpoint of a link (as of its last drawing, which comes before its
// siblings' in the same frame) plus (0.2, 0, 0); the label turns about the
// midpoint. The constructor sets the label's pivot and puts it at `at` until
// its first drawing (one world refresh for both).
class EdgeLabelFollower : public OVXbehaviour {
public:
    EdgeLabelFollower(OVXscene* world, OVXobject* link, OVXobject* label, const OVXp3& at);
    void update() override;

private:
    OVXobject* label;
    OVXscene* world;
};
