#include "views/SceneDocument.h"

#include "views/UndoHistory.h"

namespace {

double component(const Vector<double>& v, int i, double missing) { return i < v.size() ? v[i] : missing; }

}  // namespace

SceneDocument::SceneDocument(OVXscene* world_, OVXcontext* context_)
    : world(world_), context(context_), history(new UndoHistory(this, 25))
{
}

SceneDocument::~SceneDocument() { delete history; }

void SceneDocument::update(AttributedObject*) {}

void SceneDocument::storeTransform(OVXobject*) {}

OVXp3 SceneDocument::vectorToPoint(const Vector<double>& v, double missing)
{
    return OVXp3(component(v, 0, missing), component(v, 1, missing), component(v, 2, missing));
}

Vector<double> SceneDocument::pointToVector(const OVXp3& p)
{
    Vector<double> v(3);
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
    return v;
}

Vector<double> SceneDocument::colorToVector(const OVXcolor& c) { return pointToVector(OVXp3(c.r, c.g, c.b)); }

OVXcolor SceneDocument::vectorToColor(const Vector<double>& v)
{
    return OVXcolor(component(v, 0, 0.0), component(v, 1, 0.0), component(v, 2, 0.0), 1.0);
}
