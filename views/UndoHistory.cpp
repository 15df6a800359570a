/*
 * Records element snapshots and re-applies them through a bounded undo history. VertexState holds
 * the chosen parts of one numbered vertex, and apply writes them back into the element's
 * attributes and its scene object through the GraphView. UndoGroup bundles snapshots that are
 * applied in order. UndoHistory keeps its snapshots newest first, with m_current marking how far
 * undo has gone back. add trims the undone snapshots and the oldest one past capacity, while
 * addChange folds each change's "before" snapshot into the one that stands for what is shown.
 */
#include "views/UndoHistory.h"

#include <cmath>

#include "graph/DirectedGraph.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"

namespace EA = ElementAttributes;

// ---- snapshots --------------------------------------------------------------------------------

int UndoState::apply(SceneDocument*) { return 0; }

UndoGroup::~UndoGroup()
{
    // Walks the list with its internal cursor (first/next) and deletes every member, as the group
    // owns them.
    for (UndoState** s = m_members.first(); s; s = m_members.next())
        delete *s;
}

void UndoGroup::append(UndoState* state)
{
    m_members.append(state);
}

int UndoGroup::apply(SceneDocument* target)
{
    for (auto* n = m_members.headNode(); n; n = n->next)
        (*n->item)->apply(target);
    return 0;
}

// Every vector starts with three components, and m_present 0 means no part counts until a setter
// sets its bit.
VertexState::VertexState(int id)
    : UndoState(id), m_position(3), m_orientation(3), m_scale(3), m_color(3), m_present(0)
{
}

VertexState::~VertexState()
{
    for (Attribute** a = m_attributes.first(); a; a = m_attributes.next())
        delete *a;
}

void VertexState::setPosition(const Vector<double>& v)
{
    m_position = v;
    m_present |= PositionPart;
}

void VertexState::setOrientation(const Vector<double>& v)
{
    m_orientation = v;
    m_present |= OrientationPart;
}

void VertexState::setScale(const Vector<double>& v)
{
    m_scale = v;
    m_present |= ScalePart;
}

void VertexState::setColor(const Vector<double>& v)
{
    m_color = v;
    m_present |= ColorPart;
}

void VertexState::setRepresentation(const String& representation)
{
    m_representation = representation;
    m_present |= RepresentationPart;
}

void VertexState::setAttributes(const List<Attribute*>& attributes)
{
    for (auto* n = attributes.headNode(); n; n = n->next)
        m_attributes.append((*n->item)->clone());
    m_present |= AttributesPart;
}

void VertexState::setLabel(const String& label)
{
    m_label = label;
    m_present |= LabelPart;
}

namespace {

bool samePoint(const Vector<double>& a, const Vector<double>& b)
{
    // Vectors of different lengths never match.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); i++)
        if (std::fabs(a[i] - b[i]) > 1e-9)
            return false;
    return true;
}

// Expressions count too: a rule's right-hand side edits them.
bool sameAttributes(const List<Attribute*>& a, const List<Attribute*>& b)
{
    // Lists are compared position by position, so the same attributes in another order count as
    // different.
    if (a.count() != b.count())
        return false;
    for (auto *x = a.headNode(), *y = b.headNode(); x && y; x = x->next, y = y->next) {
        const Attribute* p = *x->item;
        const Attribute* q = *y->item;
        if (p->getType() != q->getType() || !p->equals(q) || p->getExpression() != q->getExpression())
            return false;
    }
    return true;
}

}  // namespace

bool VertexState::sameAs(const VertexState& other) const
{
    // Different part sets never match, even when the parts both record agree.
    if (m_id != other.m_id || m_present != other.m_present)
        return false;
    return (!(m_present & PositionPart) || samePoint(m_position, other.m_position))
           && (!(m_present & OrientationPart) || samePoint(m_orientation, other.m_orientation))
           && (!(m_present & ScalePart) || samePoint(m_scale, other.m_scale))
           && (!(m_present & ColorPart) || samePoint(m_color, other.m_color))
           && (!(m_present & RepresentationPart) || m_representation == other.m_representation)
           && (!(m_present & AttributesPart) || sameAttributes(m_attributes, other.m_attributes))
           && (!(m_present & LabelPart) || m_label == other.m_label);
}

namespace {

// The vertex's vector attribute of that name takes value; false when it has none.
bool assignVector(DirectedGraphVertex* v, const String& name, const Vector<double>& value)
{
    auto* a = static_cast<VectorAttribute*>(EA::find(v, name, Attribute::VectorType));
    if (!a)
        return false;
    a->getValue() = value;
    return true;
}

// The vertex object takes the geometry of a new built-in or file shape.
void replaceGeometry(GraphView* view, OVXshape* object, const String& representation, const OVXcolor& colour)
{
    // The temporary shape, at the origin with unit scale, exists only to supply the geometry; it
    // is then removed from the world and deleted.
    OVXshape* temporary = view->createShape(representation, OVXp3(), OVXp3(), OVXp3(1, 1, 1), colour);
    object->setGeometry(temporary->getGeometry());
    view->getWorld()->remove(temporary);
    delete temporary;
}

}  // namespace

int VertexState::apply(SceneDocument* target)
{
    auto* view = dynamic_cast<GraphView*>(target);
    if (!view)
        return 0;
    // The element is looked up by its integer "number" attribute holding m_id.
    IntegerAttribute key(EA::number, m_id);
    if (DirectedGraphVertex* v = view->getGraph()->findVertexByAttribute(&key)) {
        OVXobject* object = view->objectOf(v);
        // A vertex without a scene object gets nothing applied, and the edge lookup below is
        // skipped as well.
        if (!object)
            return 0;
        // Each part writes the attribute first and then the object. An early return leaves the
        // parts already written in place and skips view->update.
        if (m_present & PositionPart) {
            if (!assignVector(v, EA::position, m_position))
                return 0;
            object->setPosition(SceneDocument::vectorToPoint(m_position));
        }
        if (m_present & OrientationPart) {
            if (!assignVector(v, EA::orientation, m_orientation))
                return 0;
            object->setOrientation(SceneDocument::vectorToPoint(m_orientation));
        }
        auto* shape = object->getType() == OVX_SHAPE ? static_cast<OVXshape*>(object) : nullptr;
        if (m_present & ScalePart) {
            if (!assignVector(v, EA::scale, m_scale))
                return 0;
            if (shape)
                shape->setScale(SceneDocument::vectorToPoint(m_scale, 1.0));
        }
        // Colour is written only to the attribute here. The scene object sees it only through the
        // representation branch, which reads it back for the new shape.
        if ((m_present & ColorPart) && !assignVector(v, EA::color, m_color))
            return 0;
        if (m_present & RepresentationPart) {
            auto* a = static_cast<StringAttribute*>(EA::find(v, EA::representation, Attribute::StringType));
            if (!a)
                return 0;
            a->getValue() = m_representation;
            // Without a recorded colour the temporary shape is made black.
            OVXcolor colour(0, 0, 0);
            if (m_present & ColorPart)
                EA::readColor(v, EA::color, colour);
            if (shape)
                replaceGeometry(view, shape, m_representation, colour);
        }
        if (m_present & AttributesPart)
            v->setAttributes(&m_attributes);
        if (m_present & LabelPart)
            v->setLabel(m_label);
        // The label, and placement attributes that came with the list, show.
        view->update(v);
    }
    // Runs whether or not a vertex matched. An edge carrying the same number takes only the
    // attribute list; the other parts are ignored for edges.
    if (DirectedGraphEdge* e = view->getGraph()->findEdgeByAttribute(&key))
        if (m_present & AttributesPart) {
            e->setAttributes(&m_attributes);
            view->update(e);
        }
    return 0;
}

// ---- the history --------------------------------------------------------------------------------

UndoHistory::UndoHistory(SceneDocument* target, int capacity) : m_current(0), m_document(target), m_capacity(capacity) {}

UndoHistory::~UndoHistory() { clear(); }

void UndoHistory::addChange(UndoState* before, UndoState* after)
{
    // On the first change "before" lands at index 1 and "after" at index 0, so the first undo
    // applies "before".
    if (m_states.isEmpty()) {
        add(before);
        add(after);
        return;
    }
    // An undo to the state shown now must put back what this change alters,
    // a redo to it what the change before did: one snapshot does both.
    UndoState** shown = m_states.at(m_current ? m_current - 1 : 0);
    auto* group = dynamic_cast<UndoGroup*>(*shown);
    if (!group) {
        group = new UndoGroup;
        group->append(*shown);
    }
    group->append(before);
    if (m_current == 0) {
        *shown = group;
    } else {
        // add drops the undone snapshots, this one's old place among them.
        *shown = new UndoState(-1);
        add(group);
    }
    add(after);
}

void UndoHistory::add(UndoState* state)
{
    // Deletes the m_current newest snapshots, including the one at index m_current - 1; addChange
    // relies on this to drop its placeholder.
    for (; m_current > 0 && !m_states.isEmpty(); m_current--) {
        delete *m_states.first();
        m_states.removeFirst();
    }
    m_current = 0;
    m_states.prepend(state);
    // The check runs after the prepend, so with capacity 3 the third snapshot pushes the count to
    // 3 and the oldest goes, leaving 2.
    if (m_states.count() == m_capacity) {
        delete *m_states.last();
        m_states.removeLast();
    }
}

int UndoHistory::undo()
{
    // From 0 or 1 the first undo applies index 1. With [after, before], p is 1 and m_current
    // becomes 2; the next undo finds p 2, not below the count of 2, and returns 0.
    int p = m_current ? m_current : 1;
    if (p >= m_states.count())
        return 0;
    m_current = p + 1;
    return (*m_states.at(p))->apply(m_document);
}

int UndoHistory::redo()
{
    // From m_current 2, redo steps to 1 and applies index 0, the newest.
    if (m_current < 2)
        return 0;
    m_current--;
    return (*m_states.at(m_current - 1))->apply(m_document);
}

void UndoHistory::clear()
{
    // Deletes through the list's cursor, then empties the list and resets the position, so canUndo
    // and canRedo both turn false.
    for (UndoState** s = m_states.first(); s; s = m_states.next())
        delete *s;
    m_states.clear();
    m_current = 0;
}
