// The scene navigator's mouse translation, frame tick, camera navigation,
// picking and write-back (its selection, handles and connecting are in
// SceneNavigatorEdit.cpp).

#include "views/SceneNavigator.h"

#include <wx/event.h>

#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXscene.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"
#include "views/UndoHistory.h"

SceneNavigator::SceneNavigator(GraphView* owner, int, int) : OVXcontroller(relative), m_owner(owner) {}

SceneNavigator::~SceneNavigator()
{
    if (m_link)
        m_link->navigatorGone();
}

// ---- mouse events and ticks --------------------------------------------------------------------

void SceneNavigator::handleMouse(wxMouseEvent& event)
{
    int code;
    if (event.LeftDown()) {
        code = LeftDown;
        m_buttons |= 1;
    } else if (event.LeftUp()) {
        code = LeftUp;
        m_buttons &= 0xFE;
    } else if (event.RightDown()) {
        code = RightDown;
        m_buttons |= 2;
    } else if (event.RightUp()) {
        code = RightUp;
        m_buttons &= 0xFD;
    } else if (event.Dragging()) {
        code = Drag;
    } else {
        return;
    }
    RenderLock lock;
    wxPoint at = event.GetPosition();
    m_shift = event.ShiftDown() ? 1 : 0;
    dispatch(code, at.x, at.y);
}

void SceneNavigator::releaseButtons()
{
    RenderLock lock;
    if (m_buttons & 1) {
        m_buttons &= 0xFE;
        // A drag cut short counts as ended; a click that was not finished picks nothing.
        if (m_dragged)
            dispatch(LeftUp, m_currentX, m_currentY);
    }
    if (m_buttons & 2) {
        m_buttons &= 0xFD;
        if (m_dragged)
            dispatch(RightUp, m_currentX, m_currentY);
    }
    m_dragged = 0;
}

void SceneNavigator::preRender() { dispatch(Tick, 0, 0); }

// In Select and Connect the camera walks first; the select and connect
// handlers compare a drag with where the cursor was before this event.
void SceneNavigator::dispatch(int code, double x, double y)
{
    switch (m_mode) {
    case Fly:
    case Walk:
    case Ortho:
        navigate(m_mode, code, x, y);
        break;
    case Rotate:
    case Translate:
    case Scale:
        manipulationHandler(code, x, y);
        break;
    case Select: {
        double previousX = m_currentX, previousY = m_currentY;
        navigate(Walk, code, x, y);
        selectHandler(code, x, y, previousX, previousY);
        break;
    }
    case Connect: {
        double previousX = m_currentX, previousY = m_currentY;
        navigate(Walk, code, x, y);
        connectHandler(code, x, y, previousX, previousY);
        break;
    }
    default:
        break;
    }
}

// ---- navigation -------------------------------------------------------------------------------

void SceneNavigator::navigate(int mode, int code, double x, double y)
{
    switch (code) {
    case Tick:
        navigationTick(mode);
        break;
    case LeftDown:
    case RightDown:
        m_pressX = m_currentX = x;
        m_pressY = m_currentY = y;
        break;
    default:
        m_currentX = x;
        m_currentY = y;
        break;
    }
}

// Rate control: the camera moves by the cursor's offset from the press point
// on every frame while a button is held. dy grows upwards.
void SceneNavigator::navigationTick(int mode)
{
    if (!m_buttons)
        return;
    double dx = m_currentX - m_pressX;
    double dy = m_pressY - m_currentY;
    double t = m_translationSpeed;
    double r = m_rotationSpeed;
    int buttons = m_buttons & 3;
    for (auto* n = m_targets.headNode(); n; n = n->next) {
        OVXobject* target = *n->item;
        OVXp3 e = target->getOrientation(1).getEuler();
        switch (mode * 4 + buttons) {
        case Fly * 4 + 1:
            target->rotate(OVXquaternion(0, r * dx, 0));
            target->translate(OVXp3(0, 0, t * dy).rotate(target->getOrientation(1)));
            break;
        case Fly * 4 + 2:
            target->translate(OVXp3(-t * dx, -t * dy, 0).rotate(e.x, e.y, e.z));
            break;
        case Fly * 4 + 3:
            target->rotate(OVXquaternion(-r * dy, 0, -r * dx));
            break;
        case Walk * 4 + 1:
            target->rotate(OVXquaternion(0, r * dx, 0));
            target->translate(OVXp3(0, 0, t * dy).rotate(0, target->getOrientation(1).getEuler().y, 0));
            break;
        case Walk * 4 + 2:
            target->translate(OVXp3(-t * dx, -t * dy, 0).rotate(0, e.y, 0));
            break;
        case Walk * 4 + 3:
            target->rotate(OVXquaternion(-r * dy, 0, 0));
            break;
        case Ortho * 4 + 1:
            target->translate(OVXp3(0, 0, t * dy).rotate(e.x, e.y, e.z));
            break;
        case Ortho * 4 + 2:
            target->translate(OVXp3(-t * dx, -t * dy, 0).rotate(e.x, e.y, e.z));
            break;
        default:
            break;
        }
    }
}

OVXobject* SceneNavigator::camera() const { return m_scene ? m_scene->getCamera() : nullptr; }

void SceneNavigator::targetCamera()
{
    if (OVXobject* c = camera())
        addTarget(c);
}

// The object under the cursor (a 4 x 4 pixel window); the ground counts as
// nothing.
OVXobject* SceneNavigator::pick() const
{
    if (!m_owner)
        return nullptr;
    OVXobject* hit =
        OVXpick(m_owner->getContext(), static_cast<int>(m_currentX), static_cast<int>(m_currentY), 4, 4);
    return hit && hit->name() == "__GRID__" ? nullptr : hit;
}

// ---- writing back -------------------------------------------------------------------------------

void SceneNavigator::postRender()
{
    if (!m_changed)
        return;
    m_changed = 0;
    storeHandled();
}

// Every vertex object whose handle was applied goes into the graph; with
// nothing applied, the selected vertex does.
void SceneNavigator::storeHandled()
{
    std::vector<OVXobject*> applied;
    applied.swap(m_applied);
    if (!m_owner)
        return;
    if (applied.empty() && m_selectedVertex)
        applied.push_back(m_selectedVertex);
    for (OVXobject* node : applied)
        m_owner->storeTransform(node);
}
