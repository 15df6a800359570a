#pragma once

#include "foundation/include/Vector.h"
#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"

class AttributedObject;
class OVXobject;
class OVXscene;
class UndoHistory;
struct OVXcontext;

// The base of every object whose 3D world the mouse navigator edits and the
// undo history restores: the world (OVXscene), the registration of the GL
// window that shows it (OVXcontext, the argument of the render lock and of
// picking) and an undo history of capacity 25. Its two hooks keep a model and
// the scene in step; GraphView is the form for one directed graph.
//
// Ownership: neither the world nor the context is owned (they belong to the
// window's canvas); the history is made by the constructor and deleted with
// the document.
class SceneDocument {
public:
    // world may be null for a document that only owns other documents.
    SceneDocument(OVXscene* world, OVXcontext* context);
    virtual ~SceneDocument();
    SceneDocument(const SceneDocument&) = delete;
    SceneDocument& operator=(const SceneDocument&) = delete;

    // Model to scene for one vertex or edge; null means every vertex. Empty here.
    virtual void update(AttributedObject* element);
    // Scene to model: a moved object's transform into its vertex. Empty here.
    virtual void storeTransform(OVXobject* node);

    OVXscene* getWorld() const { return world; }
    OVXcontext* getContext() const { return context; }
    UndoHistory* getHistory() const { return history; }

    // (v[0], v[1], v[2]); components the vector lacks read as `missing` (0
    // for points and angles, 1 for scales), components beyond three are
    // ignored.
    static OVXp3 vectorToPoint(const Vector<double>& v, double missing = 0.0)
    {
        // Inline: a synchronisation reads three points for every vertex.
        const int n = v.size();
        return OVXp3(n > 0 ? v[0] : missing, n > 1 ? v[1] : missing, n > 2 ? v[2] : missing);
    }
    static Vector<double> pointToVector(const OVXp3& p);
    // r, g, b; the alpha is dropped.
    static Vector<double> colorToVector(const OVXcolor& c);
    // (v[0], v[1], v[2]) with alpha 1; missing components read as 0.
    static OVXcolor vectorToColor(const Vector<double>& v);

protected:
    OVXscene* world;
    OVXcontext* context;
    UndoHistory* history;
};
