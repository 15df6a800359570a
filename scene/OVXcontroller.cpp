/*
 * Implements the base controller's per-frame move of its targets and the edits of its target list.
 * preRender applies the stored translation and rotation to every target, either as new values
 * (absolute mode) or added on (relative mode). addTarget refuses duplicates and marks the scene
 * changed, so that the move is drawn.
 */
#include "scene/OVXcontroller.h"

#include "scene/OVXscene.h"

OVXcontroller::OVXcontroller(int mode) : m_mode(mode) {}

void OVXcontroller::preRender()
{
    for (auto* n = m_targets.headNode(); n; n = n->next) {
        OVXobject* t = *n->item;
        // Relative mode adds up over frames: a translation of (0, 0, 1) moves a target 60 units
        // after 60 frames.
        if (m_mode == absolute) {
            t->setPosition(m_translation);
            t->setOrientation(m_rotation);
        } else {
            t->translate(m_translation);
            t->rotate(m_rotation);
        }
    }
}

int OVXcontroller::addTarget(OVXobject* obj)
{
    // Duplicates are found by pointer, not by name.
    for (auto* n = m_targets.headNode(); n; n = n->next)
        if (*n->item == obj)
            return 0;
    // A controller that moves its targets every frame moves this one from
    // the next frame on.
    if (m_scene)
        m_scene->changed();
    return m_targets.prepend(obj);
}

int OVXcontroller::removeTarget(OVXobject* obj)
{
    // Only the first match is removed, through the list's cursor.
    for (OVXobject** t = m_targets.first(); t; t = m_targets.next())
        if (*t == obj) {
            m_targets.removeCurrent();
            return 1;
        }
    return 0;
}

int OVXcontroller::removeTargetByName(const String& name)
{
    for (OVXobject** t = m_targets.first(); t; t = m_targets.next())
        if ((*t)->name() == name) {
            m_targets.removeCurrent();
            return 1;
        }
    return 0;
}
