/*
 * Implements the document base: the constructor makes the undo history that the destructor
 * deletes, the two hooks do nothing, and colours convert through OVXp3, so they follow the point
 * rules.
 */
#include "views/SceneDocument.h"

#include "views/UndoHistory.h"

SceneDocument::SceneDocument(OVXscene* world_, OVXcontext* context_)
    : world(world_), context(context_), history(new UndoHistory(this, 25))
{
}

SceneDocument::~SceneDocument() { delete history; }

void SceneDocument::update(AttributedObject*) {}

void SceneDocument::storeTransform(OVXobject*) {}

Vector<double> SceneDocument::pointToVector(const OVXp3& p)
{
    Vector<double> v(3);
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
    return v;
}

Vector<double> SceneDocument::colorToVector(const OVXcolor& c) { return pointToVector(OVXp3(c.r, c.g, c.b)); }

// Example: (0.2, 0.4) gives r 0.2, g 0.4, b 0, since vectorToPoint fills a missing component with
// 0.
OVXcolor SceneDocument::vectorToColor(const Vector<double>& v)
{
    const OVXp3 p = vectorToPoint(v);
    return OVXcolor(p.x, p.y, p.z, 1.0);
}
