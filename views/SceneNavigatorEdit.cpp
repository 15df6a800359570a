// The editing half of the scene navigator: modes and the forms the selection
// takes in them, the select, connect and manipulation handlers, handles and
// their drag steps, and the selection operations the windows call.

#include <algorithm>

#include "graph/DirectedGraph.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXwidget.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"
#include "views/SceneNavigator.h"
#include "views/UndoHistory.h"

namespace {

bool navigating(int mode)
{
    return mode == SceneNavigator::Fly || mode == SceneNavigator::Walk || mode == SceneNavigator::Ortho ||
           mode == SceneNavigator::Select || mode == SceneNavigator::Connect;
}

int handleKindOf(int mode)
{
    return mode == SceneNavigator::Rotate ? OVX_WIDGET_ROTATE
                                          : (mode == SceneNavigator::Scale ? OVX_WIDGET_SCALE : OVX_WIDGET_TRANSLATE);
}

}  // namespace

// ---- modes ---------------------------------------------------------------------------------------

// Select keeps one vertex or edge, the manipulation modes keep handles,
// Connect at most one pending vertex, the navigation modes nothing.
void SceneNavigator::setMode(int mode)
{
    // On leaving Select, an edge selection is dropped and a selected vertex is turned into a
    // handle. wrap runs before m_handleKind is updated below, so the new widget gets the old kind
    // until the loop at the Rotate, Translate and Scale case sets every widget to the new one.
    // Switching to a navigation mode or Connect then drops that handle again through clearTargets.
    RenderLock lock;
    if (m_mode == Select && m_hasSelection) {
        if (m_selectedEdge) {
            unselect(m_selectedEdge);
            m_hasSelection = 0;
        } else if (m_selectedVertex) {
            m_targets.clear();
            wrap(m_selectedVertex);
        }
    }
    m_mode = mode;
    switch (mode) {
    case Fly:
    case Walk:
    case Ortho:
    case Connect:
        clearTargets();
        break;
    case Rotate:
    case Translate:
    case Scale:
        // Rotate gives rotate handles, Scale scale handles, and every other mode translate
        // handles.
        m_handleKind = handleKindOf(mode);
        for (auto* n = m_handles.headNode(); n; n = n->next)
            n->item->m_widget->setMode(m_handleKind);
        break;
    case Select:
        // unwrapAll unmarks the wrapped vertex and leaves the targets alone, because m_mode is
        // already Select. The camera becomes a target and the selected vertex is marked again.
        if (!m_handles.isEmpty())
            unwrapAll();
        targetCamera();
        if (m_hasSelection && m_selectedVertex)
            m_selectedVertex->setSelected(1);
        break;
    default:
        break;
    }
}

// ---- the selection ----------------------------------------------------------------------------------

OVXobject* SceneNavigator::getSelected()
{
    RenderLock lock;
    // With m_hasSelection 0 this is null even if a slot still holds an object, as after a shift
    // click that leaves several handles.
    if (!m_hasSelection)
        return nullptr;
    return m_selectedVertex ? m_selectedVertex : m_selectedEdge;
}

void SceneNavigator::deselectAll()
{
    RenderLock lock;
    // The edge is removed as a target before unwrapAll. In manipulation modes unwrapAll's
    // releaseTargets empties the targets and no camera is added back.
    m_hasSelection = 0;
    if (m_selectedEdge) {
        removeTarget(m_selectedEdge);
        unselect(m_selectedEdge);
    }
    unwrapAll();
    unselect(m_selectedVertex);
    // Navigation goes on after a deselection.
    if (navigating(m_mode))
        targetCamera();
}

void SceneNavigator::clearTargets()
{
    RenderLock lock;
    // deselectAll may already have targeted the camera; the clear and re-add keep it in the
    // targets once.
    deselectAll();
    m_targets.clear();
    if (navigating(m_mode))
        targetCamera();
}

List<OVXobject*> SceneNavigator::getHandledObjects()
{
    RenderLock lock;
    List<OVXobject*> objects;
    for (auto* n = m_handles.headNode(); n; n = n->next)
        objects.append(n->item->m_target);
    return objects;
}

void SceneNavigator::recordSelectedVertex()
{
    RenderLock lock;
    // A non-null snapshot implies m_owner is set, since snapshotOf returns null without an owner.
    if (VertexState* state = snapshotOf(m_selectedVertex, VertexState::PositionPart | VertexState::OrientationPart |
                                                               VertexState::ScalePart))
        m_owner->getHistory()->add(state);
}

void SceneNavigator::recordSelectedVertex(Moment moment, int parts)
{
    RenderLock lock;
    // A new BeforeChange discards any pending one. m_before and m_beforeObjects stay parallel:
    // index i of each is the same vertex, and vertices without a snapshot are left out of both.
    if (moment == BeforeChange) {
        m_before.clear();
        m_beforeObjects.clear();
        for (OVXobject* node : editedVertices())
            if (VertexState* state = snapshotOf(node, parts)) {
                m_before.emplace_back(state);
                m_beforeObjects.push_back(node);
            }
        return;
    }
    // Swapping empties the pending members at once, so a second AfterChange finds no objects and
    // records nothing, as does one with no BeforeChange.
    std::vector<std::unique_ptr<VertexState>> before, after;
    before.swap(m_before);
    std::vector<OVXobject*> objects;
    objects.swap(m_beforeObjects);
    bool changed = false;
    for (std::size_t i = 0; i < objects.size(); i++) {
        // The change may have replaced the vertex's attributes, its number among them.
        after.emplace_back(snapshotOf(objects[i], parts, before[i]->getId()));
        if (!after.back())
            return;  // the vertex went: a structural edit, which empties the history
        // Once one difference is found, sameAs is skipped, but the loop still takes every
        // after-snapshot so both sides have the same vertices.
        changed = changed || !after.back()->sameAs(*before[i]);
    }
    if (!changed || !m_owner)
        return;
    // One snapshot, or a group of them, for each side of the change.
    auto pack = [](std::vector<std::unique_ptr<VertexState>>& states) -> UndoState* {
        if (states.size() == 1)
            return states.front().release();
        auto* group = new UndoGroup;
        for (auto& state : states)
            group->append(state.release());
        return group;
    };
    m_owner->getHistory()->addChange(pack(before), pack(after));
}

void SceneNavigator::snapHandles()
{
    RenderLock lock;
    // Each widget is given the current handle kind again, the same call setMode makes.
    for (auto* n = m_handles.headNode(); n; n = n->next)
        n->item->m_widget->setMode(m_handleKind);
}

// A drag edits every handled vertex; otherwise the selection is edited.
std::vector<OVXobject*> SceneNavigator::editedVertices() const
{
    std::vector<OVXobject*> objects;
    // Handles come in handle order; the selection is used only with no handles and exactly one
    // vertex selected.
    for (auto* n = m_handles.headNode(); n; n = n->next)
        objects.push_back(n->item->m_target);
    if (objects.empty() && m_hasSelection && m_selectedVertex)
        objects.push_back(m_selectedVertex);
    return objects;
}

VertexState* SceneNavigator::snapshotOf(OVXobject* node, int parts, int number)
{
    namespace EA = ElementAttributes;
    DirectedGraphVertex* v = m_owner && node ? m_owner->findVertex(node) : nullptr;
    if (!v)
        return nullptr;
    int id;
    // An existing number is kept. Otherwise one is assigned and stored on the vertex: with number
    // -1 and m_nextNumber 4, the id is 4 and the counter becomes 5. If addAttribute fails the
    // counter stays advanced and no snapshot is made.
    if (auto* nr = static_cast<IntegerAttribute*>(EA::find(v, EA::number, Attribute::IntegerType))) {
        id = nr->value();
    } else {
        id = number >= 0 ? number : m_nextNumber++;
        if (!v->addAttribute(new IntegerAttribute(EA::number, id)))
            return nullptr;
    }
    auto* state = new VertexState(id);
    if (parts & VertexState::PositionPart)
        state->setPosition(SceneDocument::pointToVector(node->getPosition(1)));
    if (parts & VertexState::OrientationPart)
        state->setOrientation(SceneDocument::pointToVector(node->getOrientation(1).getEuler()));
    // Only shapes have a scale; for any other object the scale part is left unset.
    if ((parts & VertexState::ScalePart) && node->getType() == OVX_SHAPE)
        state->setScale(SceneDocument::pointToVector(static_cast<OVXshape*>(node)->getScale()));
    if (parts & VertexState::ColorPart) {
        // A vertex without a colour is drawn in the default one.
        OVXcolor colour = GraphView::vertexColor;
        EA::readColor(v, EA::color, colour);
        state->setColor(SceneDocument::colorToVector(colour));
    }
    String representation;
    // The representation is set only when the vertex has that string.
    if ((parts & VertexState::RepresentationPart) && EA::readString(v, EA::representation, representation))
        state->setRepresentation(representation);
    if (parts & VertexState::AttributesPart)
        state->setAttributes(*v->getAttributes());
    if (parts & VertexState::LabelPart)
        state->setLabel(v->label());
    return state;
}

// A release that applies the handles is one change of the handled vertices.
void SceneNavigator::recordHandles(Moment moment)
{
    // The same three parts recordSelectedVertex() snapshots.
    recordSelectedVertex(moment, VertexState::PositionPart | VertexState::OrientationPart | VertexState::ScalePart);
}

void SceneNavigator::forgetObject(OVXobject* node)
{
    // No render lock is taken here; the caller holds it.
    if (!node)
        return;
    if (node == m_selectedVertex || node == m_selectedEdge) {
        (node == m_selectedVertex ? m_selectedVertex : m_selectedEdge) = nullptr;
        m_hasSelection = 0;
    }
    // Every record wrapping node goes, not only the first; the List cursor lets removeCurrent drop
    // the record while walking.
    for (NavigatorTransform* r = m_handles.first(); r; r = m_handles.next())
        if (r->m_target == node) {
            dropTarget(r->m_widget);
            m_scene->remove(r->m_widget);
            delete r->m_widget;
            m_handles.removeCurrent();
        }
    removeTarget(node);
    m_applied.erase(std::remove(m_applied.begin(), m_applied.end(), node), m_applied.end());
    // Any pending snapshot of node voids the whole pending change, so the following AfterChange
    // records nothing.
    if (std::find(m_beforeObjects.begin(), m_beforeObjects.end(), node) != m_beforeObjects.end()) {
        m_before.clear();
        m_beforeObjects.clear();
    }
}

void SceneNavigator::forgetAll()
{
    // deselectAll takes the render lock itself.
    deselectAll();
    m_applied.clear();
    m_changed = 0;
    m_before.clear();
    m_beforeObjects.clear();
}

void SceneNavigator::ownerGone()
{
    // With m_applied empty and no owner, storeHandled writes nothing back.
    m_owner = nullptr;
    m_applied.clear();
}

void SceneNavigator::unselect(OVXobject*& node)
{
    // The slot is taken by reference, so the caller's pointer is cleared as well as the mark.
    if (node)
        node->setSelected(0);
    node = nullptr;
}

// ---- select and connect -------------------------------------------------------------------------------

// The walk handler has run for the same event; a drag is a move away from
// where the cursor was before it.
void SceneNavigator::selectHandler(int code, double x, double y, double previousX, double previousY)
{
    // navigate has already handled the tick and stored the position.
    if (code == Tick)
        return;
    // A drag counts only with a button held and a real move; an unchanged position would otherwise
    // turn the next release into a non-click.
    if (code == Drag && m_buttons && (x != previousX || y != previousY))
        m_dragged = 1;
    m_currentX = x;
    m_currentY = y;
    if (!clickEnds(code))
        return;
    // pick reads m_currentX and m_currentY set just above. Shapes select a vertex, links an edge,
    // and any other type leaves the selection as it is.
    OVXobject* hit = pick();
    if (!hit)
        dropSelection();
    else if (hit->getType() == OVX_SHAPE)
        selectOnly(m_selectedVertex, hit);
    else if (hit->getType() == OVX_LINK)
        selectOnly(m_selectedEdge, hit);
}

// As in Select, a motion event that leaves the pointer where it was (the
// window system sends some) is no drag: it must not swallow the click.
void SceneNavigator::connectHandler(int code, double x, double y, double previousX, double previousY)
{
    if (code == Tick)
        return;
    m_currentX = x;
    m_currentY = y;
    if (code == Drag && m_buttons && (x != previousX || y != previousY))
        m_dragged = 1;
    if (!clickEnds(code))
        return;
    OVXobject* hit = pick();
    // Only vertices take part; a click on nothing, an edge or a widget clears the pending vertex.
    if (!hit || hit->getType() != OVX_SHAPE) {
        dropSelection();
    } else if (m_hasSelection && m_selectedVertex) {
        // The pending vertex is cleared before connect. The second vertex is never marked, and
        // clicking the same vertex again passes it as both ends.
        OVXobject* first = m_selectedVertex;
        first->setSelected(0);
        m_hasSelection = 0;
        m_selectedVertex = nullptr;
        if (m_owner)
            m_owner->connect(first, hit);
    } else {
        selectOnly(m_selectedVertex, hit);
    }
}

// A left release that ends no drag is a click; the release of a drag only
// ends it.
bool SceneNavigator::clickEnds(int code)
{
    // Every left release resets m_dragged, so a drag's release never carries over to the next
    // click.
    if (code != LeftUp)
        return false;
    bool click = !m_dragged;
    m_dragged = 0;
    return click;
}

void SceneNavigator::dropSelection()
{
    unselect(m_selectedVertex);
    unselect(m_selectedEdge);
    m_hasSelection = 0;
}

// The previous vertex or edge is unmarked; `hit` is the one selection, marked.
void SceneNavigator::selectOnly(OVXobject*& slot, OVXobject* hit)
{
    // dropSelection unmarks both slots first, so a vertex and an edge are never selected together.
    dropSelection();
    slot = hit;
    hit->setSelected(1);
    m_hasSelection = 1;
}

// ---- handles ------------------------------------------------------------------------------------------

// Handles move wherever a drag starts: nothing is picked on a press.
void SceneNavigator::manipulationHandler(int code, double x, double y)
{
    switch (code) {
    case LeftDown:
    case RightDown:
        // The widgets' state at the press is the base dragStep recomputes from on every frame.
        m_pressX = m_currentX = x;
        m_pressY = m_currentY = y;
        m_dragged = 0;
        for (auto* n = m_handles.headNode(); n; n = n->next) {
            NavigatorTransform& r = *n->item;
            r.m_startPosition = r.m_widget->getPosition(1);
            r.m_startOrientation = r.m_widget->getOrientation(1);
            r.m_startScale = r.m_widget->getScale();
        }
        break;
    case Drag:
        m_currentX = x;
        m_currentY = y;
        if (m_buttons)
            m_dragged = m_handles.isEmpty() ? 0 : 1;
        break;
    case Tick:
        if (m_buttons && !m_handles.isEmpty())
            dragStep();
        break;
    case RightUp:
        m_currentX = x;
        m_currentY = y;
        m_dragged = 0;
        if (!m_handles.isEmpty()) {
            // The vertex objects are snapshotted before apply writes the widgets into them and
            // again after. m_changed makes postRender write them into the graph after the frame.
            recordHandles(BeforeChange);
            applyHandles();
            recordHandles(AfterChange);
            m_changed = 1;
        }
        break;
    case LeftUp:
        m_currentX = x;
        m_currentY = y;
        // A left release after a drag applies the handles; without a drag it is a click. A right
        // release always applies them.
        if (m_dragged) {
            recordHandles(BeforeChange);
            applyHandles();
            recordHandles(AfterChange);
            m_changed = 1;
        } else {
            clickHandles();
        }
        m_dragged = 0;
        break;
    default:
        break;
    }
}

// A click in a manipulation mode: on nothing it drops every handle; on a
// vertex or its handle it makes that vertex the one handled (with shift: adds
// the vertex, or drops the handle).
void SceneNavigator::clickHandles()
{
    OVXobject* hit = pick();
    // Objects other than vertices and widgets are ignored, as are widgets not made by this
    // navigator.
    if (hit && hit->getType() != OVX_SHAPE && hit->getType() != OVX_WIDGET)
        return;
    if (!hit) {
        unwrapAll();
        dropSelection();
        return;
    }
    NavigatorTransform* record = hit->getType() == OVX_WIDGET ? recordOf(hit) : nullptr;
    if (hit->getType() == OVX_WIDGET && !record)
        return;
    if (m_handles.isEmpty() || !m_shift) {
        // A click on a handle stands for its vertex. The first handle takes the camera's place as
        // target; otherwise unwrapAll removes the old handles before the new one is made.
        if (record)
            hit = record->m_target;
        if (m_handles.isEmpty())
            removeTarget(camera());
        else
            unwrapAll();
        wrap(hit);
        m_selectedVertex = hit;
        m_selectedEdge = nullptr;
        m_hasSelection = 1;
    } else if (record) {
        // Shift click on a handle drops it. Two handles minus one leaves one, whose vertex becomes
        // the selection.
        unwrap(hit);
        bool single = m_handles.count() == 1;
        m_selectedVertex = single ? m_handles.first()->m_target : nullptr;
        m_selectedEdge = nullptr;
        m_hasSelection = single ? 1 : 0;
    } else {
        // Shift click on an unhandled vertex adds a handle, while an already handled vertex gets
        // no second one. Either way the selection is emptied.
        removeTarget(camera());
        bool wrapped = false;
        for (auto* n = m_handles.headNode(); n; n = n->next)
            wrapped = wrapped || n->item->m_target == hit;
        if (!wrapped)
            wrap(hit);
        m_selectedVertex = m_selectedEdge = nullptr;
        m_hasSelection = 0;
    }
}

// The handles follow the cursor's offset from the press point, recomputed
// from their state at the press on every frame.
void SceneNavigator::dragStep()
{
    // dy grows upwards. Only targets that are this navigator's widgets move, and holding both
    // buttons moves nothing in Translate or Rotate.
    double dx = m_currentX - m_pressX;
    double dy = m_pressY - m_currentY;
    int buttons = m_buttons & 3;
    int c = m_constraints;
    OVXobject* eye = camera();
    double heading = eye ? eye->getOrientation(1).getEuler().y : 0.0;
    for (auto* n = m_targets.headNode(); n; n = n->next) {
        NavigatorTransform* r = recordOf(*n->item);
        if (!r)
            continue;
        OVXwidget* w = r->m_widget;
        if (m_mode == Translate && buttons == 1) {
            // 0.025 units per pixel across the ground plane, turned by the camera's heading so a
            // drag follows the view: dx 40 moves 1 unit.
            OVXp3 d(0.025 * dx, 0, -0.025 * dy);
            if (c & LockTranslateX)
                d.x = 0;
            if (c & LockTranslateZ)
                d.z = 0;
            w->setPosition(r->m_startPosition + d.rotate(0, heading, 0));
        } else if (m_mode == Translate && buttons == 2) {
            OVXp3 d(0, 0.025 * dy, 0);
            if (c & LockTranslateY)
                d.y = 0;
            w->setPosition(r->m_startPosition + d);
        } else if (m_mode == Rotate && buttons == 1) {
            // Half a unit of angle per pixel: dx 20 turns the handle by -10 about Y, applied
            // before its orientation at the press.
            OVXp3 angles(dy / 2, -dx / 2, 0);
            if (c & LockRotateX)
                angles.x = 0;
            if (c & LockRotateY)
                angles.y = 0;
            w->setOrientation(OVXquaternion(angles) * r->m_startOrientation);
        } else if (m_mode == Rotate && buttons == 2) {
            if (!(c & LockRotateZ))
                w->setOrientation(OVXquaternion(0, 0, -dx / 2) * r->m_startOrientation);
        } else if (m_mode == Scale) {
            // 20 pixels per unit of scale, and the constraint bits are not read. With both buttons
            // every axis grows by dx/20: dx 40 adds 2 to each axis.
            OVXp3 s = r->m_startScale;
            if (buttons == 1) {
                s.x += dx / 20;
                s.z += dy / 20;
            } else if (buttons == 2) {
                s.y += dy / 20;
            } else {
                s += dx / 20;
            }
            w->setScale(s);
        }
    }
}

void SceneNavigator::applyHandles()
{
    for (auto* n = m_handles.headNode(); n; n = n->next) {
        // Each target is listed once in m_applied, however many releases happen before the
        // write-back.
        n->item->m_widget->apply();
        if (std::find(m_applied.begin(), m_applied.end(), n->item->m_target) == m_applied.end())
            m_applied.push_back(n->item->m_target);
    }
}

void SceneNavigator::wrap(OVXobject* node)
{
    // Only vertex shapes are wrapped, and only while the navigator has a scene.
    if (!m_scene || node->getType() != OVX_SHAPE)
        return;
    node->setSelected(1);
    auto* widget = new OVXwidget(static_cast<OVXshape*>(node), m_handleKind);
    m_scene->add(widget, nullptr, 1);
    addTarget(widget);
    NavigatorTransform record;
    record.m_widget = widget;
    record.m_target = node;
    m_handles.append(record);
}

void SceneNavigator::unwrap(OVXobject* widget)
{
    // Only the first record of that widget is removed.
    for (NavigatorTransform* r = m_handles.first(); r; r = m_handles.next())
        if (r->m_widget == widget) {
            dropTarget(r->m_widget);
            m_scene->remove(r->m_widget);
            r->m_target->setSelected(0);
            delete r->m_widget;
            m_handles.removeCurrent();
            return;
        }
}

void SceneNavigator::unwrapAll()
{
    // Every widget is removed from the scene and deleted before the records are cleared in one
    // step.
    for (NavigatorTransform* r = m_handles.first(); r; r = m_handles.next()) {
        dropTarget(r->m_widget);
        m_scene->remove(r->m_widget);
        r->m_target->setSelected(0);
        delete r->m_widget;
    }
    m_handles.clear();
    releaseTargets();
}

void SceneNavigator::releaseTargets()
{
    // In Select the camera stays a target, so navigation goes on.
    if (m_mode != Select)
        m_targets.clear();
}

NavigatorTransform* SceneNavigator::recordOf(const OVXobject* widget)
{
    for (auto* n = m_handles.headNode(); n; n = n->next)
        if (n->item->m_widget == widget)
            return n->item;
    return nullptr;
}
