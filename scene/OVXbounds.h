#pragma once

#include "scene/OVXobject.h"
#include "scene/OVXp3.h"

// Widens min and max to the world boxes of the shapes below node: the shapes
// of node's children and siblings lists, and below each shape the same again
// (nodes of other types are skipped with everything below them). Each shape
// counts with the box of its size turned by its world orientation, centred on
// its world position, so a turned shape stays inside. reset 1 first sets min
// to (1e39, 1e39, 1e39) and max to (-1e39, -1e39, -1e39). World values are
// those of the last render pass or world refresh.
void OVXgetBounds(OVXobject* node, OVXp3& min, OVXp3& max, int reset);

// Half the size of the world box of a box of size s turned by q: for every
// axis the sum of the absolute turned components.
OVXp3 OVXturnedHalfExtent(const OVXp3& s, const OVXquaternion& q);
