#pragma once

#include "foundation/include/List.h"
#include "scene/OVXobject.h"

class OVXscene;

// The base of per-frame actors of a scene: the scene calls preRender() before
// and postRender() after every frame it draws (not when it picks), on the
// thread that renders, under the render lock. The base moves its targets by
// its translation and rotation each frame; subclasses (the views' mouse
// navigator) write those two members themselves.
//
// A scene takes a controller only when its onAdd() returns non-zero (the base
// refuses), owns it from then on, and calls onRemove() before it deletes it at
// the scene's destruction. Targets are not owned: a target deleted elsewhere
// must be removed first.
class OVXcontroller {
public:
    enum { relative = 0, absolute = 1 };

    // mode 0 (relative) or 1 (absolute); constraints 0, translation (0, 0, 0),
    // rotation the identity, both speeds 1, no targets, no scene.
    explicit OVXcontroller(int mode);
    virtual ~OVXcontroller() = default;
    OVXcontroller(const OVXcontroller&) = delete;
    OVXcontroller& operator=(const OVXcontroller&) = delete;

    // Asked by OVXscene::addController: non-zero to be added. The base: 0.
    virtual int onAdd() { return 0; }
    // Called by the scene just before it deletes the controller. The base: 0.
    virtual int onRemove() { return 0; }
    // Before each frame. The base walks the targets, newest first: mode 0
    // translate(translation) and rotate(rotation) on each, mode 1
    // setPosition(translation) and setOrientation(rotation).
    virtual void preRender();
    // After each frame. Empty in the base.
    virtual void postRender() {}

    OVXp3 getTranslation() const { return m_translation; }
    OVXquaternion getRotation() const { return m_rotation; }
    int getMode() const { return m_mode; }

    // 0 when obj is a target already, else it becomes the newest target and 1.
    int addTarget(OVXobject* obj);
    // 1 when obj was a target and is no longer one, else 0.
    int removeTarget(OVXobject* obj);
    // Removes the first target (newest first) named name; 1 when there was one.
    int removeTargetByName(const String& name);
    // The targets, newest first.
    List<OVXobject*>& getTargets() { return m_targets; }

    // A bit mask the library only keeps (the views store their axis locks).
    void setConstraints(int c) { m_constraints = c; }
    int getConstraints() const { return m_constraints; }
    // Kept for subclasses; the base does not use the speeds.
    void setTranslationSpeed(double s) { m_translationSpeed = s; }
    double getTranslationSpeed() const { return m_translationSpeed; }
    void setRotationSpeed(double s) { m_rotationSpeed = s; }
    double getRotationSpeed() const { return m_rotationSpeed; }

    // The scene that accepted the controller (0 before).
    void setScene(OVXscene* s) { m_scene = s; }
    OVXscene* getScene() const { return m_scene; }

protected:
    int m_constraints = 0;
    OVXp3 m_translation;
    OVXquaternion m_rotation;
    double m_translationSpeed = 1.0;
    double m_rotationSpeed = 1.0;
    List<OVXobject*> m_targets;
    int m_mode;
    OVXscene* m_scene = nullptr;
};
